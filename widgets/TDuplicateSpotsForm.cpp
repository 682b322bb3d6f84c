/*
 * Lists the pixels that several spots share and, for the selected pixel, its spots. A check fills
 * m_groups along with ListView1; selecting a group row fills m_details along with ListView2; the
 * context menu then switches the selected spot through the SwitchSpot callback and the group
 * counts are redone. Rows are matched to the vectors by index alone, so each list and its vector
 * must be filled in the same order and cleared together. Groups store positions in m_list, which
 * is why later steps check them again before use.
 */
#include "widgets/TDuplicateSpotsForm.h"

#include "core/Errors.h"
#include "render/SpotIcons.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Both lists are built here. `captions` needs at least as many entries as `widths`; a column
// without a width keeps the header's default, so the fourth column of ListView1, being the last,
// stretches over the space the first three leave.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& captions,
                      const QList<int>& widths) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(captions);
    list->header()->setSectionsMovable(false);
    for (int c = 0; c < widths.size(); ++c)
        // Never narrower than the caption, so that no header is cut off.
        list->setColumnWidth(
            c, std::max(widths[c], list->fontMetrics().horizontalAdvance(captions[c]) + 16));
    // The selected row stays highlighted while another control has the focus.
    QPalette pal = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);
    return list;
}

// The badge of a detail row. A selected row shows it untinted, so that on and off stay
// apart under the highlight.
QIcon RowIcon(const TKDataRec& spot) {
    const int index = SpotIconIndex(spot);
    // QIcon is implicitly shared and detaches on change, so the pixmap added below goes into this
    // copy alone.
    QIcon icon = SpotIcon(index);
    icon.addPixmap(QPixmap::fromImage(SpotIconImage(index)), QIcon::Selected);
    return icon;
}
} // namespace

// The list is held by reference and must outlive the dialog. All controls have fixed places, which
// fit the fixed window size.
TDuplicateSpotsForm::TDuplicateSpotsForm(const TKDataList& list, QWidget* parent)
    : QDialog(parent), m_list(list) {
    setObjectName(QStringLiteral("DuplicateSpotsForm"));
    setWindowTitle(QStringLiteral("重複観測点のチェック"));
    setFixedSize(328, 321);

    Button1 = new QPushButton(QStringLiteral("チェック"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 8, 75, 25);
    Button1->setAutoDefault(false);
    // Enter runs the check again.
    Button1->setDefault(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(92, 12, 228, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);

    Label1 = new QLabel(QStringLiteral("一覧"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 40, 312, 14);

    ListView1 = MakeList(this, QStringLiteral("ListView1"),
                         {QStringLiteral("都道府県"), QStringLiteral("X"), QStringLiteral("Y"),
                          QStringLiteral("重複数")},
                         {80, 40, 40});
    ListView1->setGeometry(8, 55, 312, 110);
    // As a child of the viewport, the label lies over the empty rows area, below the header.
    LabelNone = new QLabel(QStringLiteral("重複はありません"), ListView1->viewport());
    LabelNone->setObjectName(QStringLiteral("LabelNone"));
    LabelNone->setGeometry(8, 8, 280, 16);
    LabelNone->setVisible(false);

    Label2 = new QLabel(QStringLiteral("詳細  (右クリックで 1 観測点だけを ON  に - Kik-net 優先)"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 172, 312, 14);

    ListView2 = MakeList(this, QStringLiteral("ListView2"),
                         {QStringLiteral("観測点名"), QStringLiteral("X"), QStringLiteral("Y"),
                          QStringLiteral("Off X"), QStringLiteral("Off Y")},
                         {115, 40, 40, 40, 40});
    ListView2->setGeometry(8, 187, 312, 126);
    // Matches the badge's own size, so the icons are not scaled.
    ListView2->setIconSize(SpotIconImage(0).size());
    ListView2->header()->setStretchLastSection(false);
    ListView2->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Off1 = PopupMenu1->addAction(QStringLiteral("Off に変更する"));
    Off1->setObjectName(QStringLiteral("Off1"));
    On1 = PopupMenu1->addAction(QStringLiteral("On に変更する"));
    On1->setObjectName(QStringLiteral("On1"));

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The selection model also reports changes made by keyboard. It gives one index per column, so
    // only column 0 is acted on and the details are filled once per row.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0)
                        ListView1SelectItem(ListView1->topLevelItem(index.row()), true);
            });
    connect(ListView2, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The position comes in viewport coordinates, so the viewport, not the list with its
        // header, maps it to the screen.
        PopupMenu1->popup(ListView2->viewport()->mapToGlobal(pos));
    });
    // aboutToShow comes before the menu is drawn, so the entries are enabled or greyed in time.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(Off1, &QAction::triggered, this, [this] { Off1Click(); });
    connect(On1, &QAction::triggered, this, [this] { On1Click(); });
}

TDuplicateSpotsForm::~TDuplicateSpotsForm() {
    FreeGroupLists();
}

// Rows and vectors go together, since a row left without its group would point at nothing.
// FCurrentItem is reset because clearing ListView1 deletes the row it may point to.
void TDuplicateSpotsForm::ClearLists() {
    FreeGroupLists();
    ListView1->clear();
    ListView2->clear();
    LabelNone->setVisible(false);
    m_details.clear();
    FCurrentItem = nullptr;
}

void TDuplicateSpotsForm::FreeGroupLists() {
    m_groups.clear();
}

// The TDuplicateGroups object does the whole search when it is constructed; the loop afterwards
// only turns its result into rows and bar positions.
void TDuplicateSpotsForm::Button1Click() {
    try {
        ProgressBar1->setRange(0, m_list.Count());
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
        // The old result goes before the new search, so a check that fails cannot leave outdated
        // groups on show.
        ClearLists();

        const TDuplicateGroups check(m_list);
        const auto& groups = check.Groups();
        const auto& progress = check.Progress();
        // Index of the next group to show. It only moves forward, so the groups must be sorted by
        // their first spot: with first spots 2 and 5, rows are added at i = 2 and i = 5, while a
        // group out of order would block those after it.
        size_t next = 0;
        for (int i = 0; i < m_list.Count(); ++i) {
            if (next < groups.size() && groups[next].Spots.front() == i)
                AddGroupRow(groups[next++]);
            ProgressBar1->setValue(progress[size_t(i)]);
        }
        FCurrentItem = nullptr;
        // Reached only by a check that ran to its end; after an error the label stays hidden, as
        // ClearLists left it.
        LabelNone->setVisible(groups.empty());
    } catch (const std::exception& e) {
        FCurrentItem = nullptr;
        ShowError(QStringLiteral("TDuplicateSpotsForm.Button1Click: "), e);
    }
}

void TDuplicateSpotsForm::AddGroupRow(const TDuplicateGroup& group) {
    FCurrentItem =
        new QTreeWidgetItem({m_list[group.Spots.front()]->Prefecture, QString::number(group.X),
                             QString::number(group.Y), QString::number(group.Spots.size())});
    // Copied, because the check's own groups are gone when Button1Click returns. Pushed in step
    // with the row, so row r belongs to m_groups[r].
    m_groups.push_back(group);
    ListView1->addTopLevelItem(FCurrentItem);
}

void TDuplicateSpotsForm::ListView1SelectItem(QTreeWidgetItem* item, bool selected) {
    if (!selected || !item)
        return;
    try {
        // Emptied before the row is looked up, so details of another group do not remain if the
        // lookup fails.
        ListView2->clear();
        m_details.clear();
        const int row = ListView1->indexOfTopLevelItem(item);
        if (row < 0 || size_t(row) >= m_groups.size())
            return;
        for (const int position : m_groups[size_t(row)].Spots) {
            // The list may have become shorter since the check. The exception is caught below and
            // shown, and the details added before it stay.
            if (position >= m_list.Count())
                throw EVarnelo(QStringLiteral("List index out of bounds (%1)").arg(position));
            const TKDataRec* s = m_list[position];
            auto* detail =
                new QTreeWidgetItem({s->Name, QString::number(s->XPos), QString::number(s->YPos),
                                     QString::number(s->OffX), QString::number(s->OffY)});
            detail->setIcon(0, RowIcon(*s));
            m_details.push_back({position, s});
            ListView2->addTopLevelItem(detail);
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TDuplicateSpotsForm.ListView1SelectItem: "), e);
    }
}

// Goes from the selected row to its m_details entry and then checks that entry against the list as
// it is now.
const TKDataRec* TDuplicateSpotsForm::SelectedSpot() const {
    const auto items = ListView2->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = ListView2->indexOfTopLevelItem(items.front());
    if (row < 0 || size_t(row) >= m_details.size())
        return nullptr;
    // Compared, never read: a spot that left the list is not touched.
    const TDetailRow& d = m_details[size_t(row)];
    // For a detail stored at position 7, null results both when the list has only 7 spots left and
    // when another spot now stands at 7.
    if (d.position >= m_list.Count() || m_list[d.position] != d.spot)
        return nullptr;
    return d.spot;
}

void TDuplicateSpotsForm::PopupMenu1Popup() {
    m_menuState.Popup(SelectedSpot());
    Off1->setEnabled(m_menuState.Off1);
    On1->setEnabled(m_menuState.On1);
}

void TDuplicateSpotsForm::Off1Click() {
    SwitchSelected(false);
}

void TDuplicateSpotsForm::On1Click() {
    SwitchSelected(true);
}

void TDuplicateSpotsForm::SwitchSelected(bool enabled) {
    try {
        // Looked up anew instead of being kept from the menu's opening, as the list may have
        // changed in between.
        const TKDataRec* s = SelectedSpot();
        if (!s || !SwitchSpot)
            return;
        // The dialog does not write to the spot itself. The callback must leave the spot alive and
        // the detail row selected, because the next line uses both.
        const bool changed = SwitchSpot(*s, enabled);
        ListView2->selectedItems().front()->setIcon(0, RowIcon(*s));
        RecountGroups();
        // The window counts this as unsaved work.
        if (changed && OnSpotSwitched)
            OnSpotSwitched();
    } catch (const std::exception& e) {
        ShowError(enabled ? QStringLiteral("TDuplicateSpotsForm.On1Click: ")
                          : QStringLiteral("TDuplicateSpotsForm.Off1Click: "),
                  e);
    }
}

void TDuplicateSpotsForm::RecountGroups() {
    // A row keeps its spots (so a switch can be undone here), but its count follows them: a
    // pixel left with one switched-on spot shows 1, greyed.
    for (int r = 0; r < ListView1->topLevelItemCount() && size_t(r) < m_groups.size(); ++r) {
        int on = 0;
        // The range test comes first, so a position past the end is not read and counts as
        // switched off.
        for (const int position : m_groups[size_t(r)].Spots)
            on += position < m_list.Count() && m_list[position]->Enabled;
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        row->setText(3, QString::number(on));
        // One spot alone is no duplicate: a group of three with one switched off shows 2 in the
        // normal colour, and with two off it shows 1 in grey.
        const QBrush text = on >= 2 ? ListView1->palette().text() : ListView1->palette().mid();
        for (int c = 0; c < row->columnCount(); ++c)
            row->setForeground(c, text);
    }
}

void TDuplicateSpotsForm::ShowError(const QString& prefix, const std::exception& e) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    prefix + ErrorText(e), QMessageBox::Ok, this);
    // Blocks until the operator closes the box, which is why it can live on the stack.
    box.exec();
}
