#pragma once

#include "core/KData.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>

#include <functional>

// The spot list as a virtual list: it stores only a row count and reads the spot of a row
// each time the row is painted, so edits made elsewhere show at the next repaint.
class TSpotListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSpotListModel(const TKDataList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Empties the rows and sets their number in one reset.
    void SetRowCount(int count);
    // Tells the views that every row may show other values now.
    void RefreshRows();

    // Whether the operator has accepted a station in the review queue: its moved dot then
    // shows "✓" instead of "!". Unset: none has been.
    std::function<bool(const TKDataRec&)> Reviewed;
    // Reports a failure while a row is read; the row stays as far as it was filled.
    std::function<void(const QString&)> OnError;

private:
    const TKDataList& m_list;
    int m_rows = 0;
    std::array<QIcon, 4> m_icons;
};
