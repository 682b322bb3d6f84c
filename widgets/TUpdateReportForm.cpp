/*
 * Builds a non-modal dialog that lists the changes of a table update, and works out where to put
 * it beside another window. The constructor lays out the widgets and wires row activation to the
 * Locate callback. Each Show call then refills the same table by splitting the text from
 * MakeUpdateReport, so the dialog can be reused for later updates.
 */
#include "widgets/TUpdateReportForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The report's columns, in the file's order (its header keeps its own words).
const QStringList kColumns{"種類", "観測網", "コード", "観測点名", "都道府県", "経度", "緯度"};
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
    // Enter on a row goes to its station, as a double click does; it does not close the report.
    CloseButton->setAutoDefault(false);
    // Column 2 holds the station code (コード). Locate is read at click time, so it may be set after
    // construction; while it is unset, or the code cell is empty, nothing happens.
    const auto locate = [this](int row) {
        const QTableWidgetItem* item = Rows->item(row, 2);
        if (Locate && item && !item->text().isEmpty())
            Locate(item->text());
    };
    connect(Rows, &QTableWidget::cellDoubleClicked, this, [locate](int row, int) { locate(row); });
    connect(Rows, &QAbstractItemView::activated, this,
            [locate](const QModelIndex& index) { locate(index.row()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(Rows);
    layout->addLayout(buttons);
    resize(560, 480);
}

// QRect::right() and bottom() are the last pixel inside, hence the + 1. With a screen 0 to 1919
// wide and a frame of 560, a window spanning 1000 to 1899 fails on the right (1900 + 560 > 1920)
// and gets x = 1000 - 560 = 440. The inner std::max keeps the clamp bounds in order when the frame
// is taller than the screen; the top edge then wins.
QPoint TUpdateReportForm::PlaceBeside(const QRect& window, QSize frame, const QRect& available) {
    // Right of the window, else left of it, else as far right as the screen allows.
    const int top = std::clamp(window.top(), available.top(),
                               std::max(available.top(), available.bottom() + 1 - frame.height()));
    if (window.right() + 1 + frame.width() <= available.right() + 1)
        return QPoint(window.right() + 1, top);
    if (window.left() - frame.width() >= available.left())
        return QPoint(window.left() - frame.width(), top);
    return QPoint(std::max(available.left(), available.right() + 1 - frame.width()), top);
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
