#pragma once

#include "core/KData.h"
#include "render/SpotPicking.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// The spot picker: lists the spots drawn on one map pixel and lets the operator choose one.
// Made once for the whole run; its rows point into the spot list, read-only, without owning
// anything.
class TSelectSpotForm : public QDialog, public ISpotPicker {
    Q_OBJECT
public:
    // `kyoshinSite` gives the selected monitor site, which decides the display row shift.
    TSelectSpotForm(const TKDataList& list, std::function<int()> kyoshinSite,
                    QWidget* parent = nullptr);

    int SetXY(int x, int y) override;
    const TKDataRec* Selected() const override;
    bool Execute() override;
    // Drops every row, before the spots they point to are freed.
    void ClearRows();

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QPushButton* Button2;
    QTreeWidget* ListView1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectFirstRow();

    const TKDataList& m_list;
    std::function<int()> m_kyoshinSite;
    // The spot of each row of ListView1, row for row.
    std::vector<const TKDataRec*> m_rows;
};
