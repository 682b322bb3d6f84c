#include "widgets/TUpdateReportForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The report's columns, as its header names them.
const QStringList kColumns{"kind",       "network",   "code",    "name",
                           "prefecture", "longitude", "latitude"};
} // namespace

TUpdateReportForm::TUpdateReportForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UpdateReportForm"));
    setWindowTitle(QStringLiteral("更新の報告 (") + UpdateReportFileName + u')');
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setWordWrap(true);
    Rows = new QTableWidget(0, int(kColumns.size()), this);
    Rows->setObjectName(QStringLiteral("Rows"));
    Rows->setHorizontalHeaderLabels(kColumns);
    Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    Rows->setSelectionMode(QAbstractItemView::SingleSelection);
    Rows->verticalHeader()->hide();
    Rows->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Rows->horizontalHeader()->setStretchLastSection(true);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(Rows, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QString code = Rows->item(row, 2)->text();
        if (Locate && !code.isEmpty())
            Locate(code);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(Rows);
    layout->addLayout(buttons);
    resize(560, 480);
}

void TUpdateReportForm::Show(const TTableUpdate& update, const QString& summary) {
    Summary->setText(summary);
    Rows->clearContents();
    Rows->setRowCount(int(update.Changes.size()));
    // The cells say what the file's line says.
    const QStringList lines = QString::fromUtf8(MakeUpdateReport(update)).split(u'\n');
    for (int row = 0; row < Rows->rowCount(); ++row) {
        const QStringList cells = lines.value(row + 1).split(u'\t');
        for (int column = 0; column < Rows->columnCount(); ++column)
            Rows->setItem(row, column, new QTableWidgetItem(cells.value(column)));
    }
    Rows->resizeColumnsToContents();
    show();
    raise();
}
