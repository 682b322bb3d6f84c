/*
 * Lets the operator pick one of several spots that lie on the same point. SetXY fills the list and
 * returns the number of matches, Execute shows the dialog, and Selected then gives the chosen
 * spot. Rows map to spots through m_rows by index, and those pointers come from m_list, so its
 * spots must stay alive from SetXY until the result has been used.
 */
#include "widgets/TSelectSpotForm.h"

#include "core/Errors.h"
#include "render/SpotIcons.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

// These window flags give a title bar without a close button, which leaves OK, Cancel and Escape
// as ways out.
TSelectSpotForm::TSelectSpotForm(const TKDataList& list, std::function<int()> kyoshinSite,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_list(list),
      m_kyoshinSite(std::move(kyoshinSite)) {
    setObjectName(QStringLiteral("SelectSpotForm"));
    setWindowTitle(QStringLiteral("観測点の選択"));
    setFixedSize(337, 169);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("複数の観測点があります。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 8);
    Label2 = new QLabel(QStringLiteral("1 観測点を選択してください。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(8, 24);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(8, 42, 321, 88);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("経緯度"), QStringLiteral("移動済")});
    ListView1->setColumnWidth(0, 120);
    ListView1->setColumnWidth(1, 100);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setIconSize(QSize(22, 12));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(168, 138, 75, 25);
    // Enter accepts at once, since the first row is already selected.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(254, 138, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns 0 both when nothing matches and after an error, even if some rows were added before it.
int TSelectSpotForm::SetXY(int x, int y) {
    ClearRows();
    try {
        // Asked once, so every spot is tested with the same value; 2 is used when no function was
        // given.
        const int site = m_kyoshinSite ? m_kyoshinSite() : 2;
        for (const TKDataRec* spot : m_list) {
            if (!SpotIsAt(*spot, x, y, site))
                continue;
            auto* item = new QTreeWidgetItem(ListView1);
            item->setText(0, spot->Name);
            item->setText(1, spot->SKeido + QLatin1Char('/') + spot->SIdo);
            // One offset is enough: OffX 0 with OffY 3 is marked too.
            item->setText(2,
                          (spot->OffX != 0 || spot->OffY != 0) ? QStringLiteral("!") : QString());
            item->setIcon(0, SpotIcon(SpotIconIndex(*spot)));
            m_rows.push_back(spot);
        }
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                        QStringLiteral("TSelectSpotForm.SetXY: ") + ErrorText(e), QMessageBox::Ok,
                        this);
        box.exec();
        return 0;
    }
    const int n = ListView1->topLevelItemCount();
    if (n >= 1)
        SelectFirstRow();
    return n;
}

// Null when no row is selected. The spot still belongs to the list.
const TKDataRec* TSelectSpotForm::Selected() const {
    const QList<QTreeWidgetItem*> items = ListView1->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = ListView1->indexOfTopLevelItem(items.first());
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : nullptr;
}

bool TSelectSpotForm::Execute() {
    // Cancelling leaves the row selected, so test this result before using Selected.
    return exec() == QDialog::Accepted;
}

void TSelectSpotForm::ClearRows() {
    ListView1->clear();
    m_rows.clear();
}

void TSelectSpotForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts again at the first row. An empty list must be skipped, because
    // SelectFirstRow dereferences that row.
    if (ListView1->topLevelItemCount() > 0)
        SelectFirstRow();
}

void TSelectSpotForm::SelectFirstRow() {
    QTreeWidgetItem* first = ListView1->topLevelItem(0);
    // The current row is where the arrow keys start from.
    ListView1->setCurrentItem(first);
    first->setSelected(true);
}
