#pragma once

#include "core/KData.h"
#include "render/DuplicateGroups.h"

#include <QDialog>

#include <exception>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The duplicate check: lists every pixel shared by switched-on spots and lets the operator
// switch single spots off or on. Its rows are read-only: a switch is reported (SwitchSpot), and
// it holds no pointer that outlives the spots: the window calls ClearLists before they are freed.
class TDuplicateSpotsForm : public QDialog {
    Q_OBJECT
public:
    explicit TDuplicateSpotsForm(const TKDataList& list, QWidget* parent = nullptr);
    ~TDuplicateSpotsForm() override;

    // Empties both lists and drops every reference to a spot.
    void ClearLists();
    // Called after "Off に変更する" or "On に変更する" changed a spot's Enabled flag.
    std::function<void()> OnSpotSwitched;
    // Makes the switch that "Off に変更する" or "On に変更する" chose (the window: one undo step
    // of the model); true when the spot's Enabled flag changed. Unset, nothing is switched.
    std::function<bool(const TKDataRec& spot, bool enabled)> SwitchSpot;

    void Button1Click();
    void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
    void PopupMenu1Popup();
    void Off1Click();
    void On1Click();

private:
    void FreeGroupLists();
    // Brings the rows' counts of switched-on spots up to date after a switch.
    void RecountGroups();
    void AddGroupRow(const TDuplicateGroup& group);
    // The spot of the selected detail row, or null when there is none or it left the list.
    const TKDataRec* SelectedSpot() const;
    void SwitchSelected(bool enabled);
    void ShowError(const QString& prefix, const std::exception& e);

    const TKDataList& m_list;
    // The groups of the last check, one per row of ListView1.
    std::vector<TDuplicateGroup> m_groups;
    struct TDetailRow {
        int position;
        const TKDataRec* spot;
    };
    // One per row of ListView2.
    std::vector<TDetailRow> m_details;
    TDuplicateMenuState m_menuState;

    QPushButton* Button1;
    QProgressBar* ProgressBar1;
    QLabel* Label1;
    // Says so when a check found no shared pixel.
    QLabel* LabelNone;
    QTreeWidget* ListView1;
    QLabel* Label2;
    QTreeWidget* ListView2;
    QMenu* PopupMenu1;
    QAction* Off1;
    QAction* On1;
    // The group row the check is filling; null outside a check.
    QTreeWidgetItem* FCurrentItem = nullptr;
};
