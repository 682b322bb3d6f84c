/*
 * Feeds the spot list to Qt views cell by cell, taking text, icon and alignment from the live
 * records at the moment a view asks. The owner sets the number of rows with SetRowCount and calls
 * RefreshRows after changing records, since the model does not watch the list itself. Callbacks
 * supply the review state and receive read errors.
 */
#include "render/TSpotListModel.h"

#include "core/Errors.h"
#include "render/SpotIcons.h"

namespace {
// The values are the column positions and index the captions in headerData; colCount has to stay
// last.
enum TColumn { colName, colKeido, colIdo, colX, colY, colMoved, colCount };
} // namespace

// Only a reference to the list is kept, so the list must outlive the model.
TSpotListModel::TSpotListModel(const TKDataList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {
    for (int i = 0; i < 4; ++i)
        m_icons[size_t(i)] = SpotIcon(i);
}

int TSpotListModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rows;
}

int TSpotListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colCount;
}

QVariant TSpotListModel::data(const QModelIndex& index, int role) const {
    // The list can be shorter than m_rows until the next SetRowCount; such rows read as empty.
    if (!index.isValid() || index.row() >= m_list.Count())
        return QVariant();
    try {
        const TKDataRec& spot = *m_list[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case colName:
                return spot.Prefecture + spot.Name;
            case colKeido:
                return spot.SKeido;
            case colIdo:
                return spot.SIdo;
            case colX:
                return QString::number(spot.XPos);
            case colY:
                return QString::number(spot.YPos);
            // Doubt comes first: a doubtful spot shows "!" even when it was not moved or has been
            // accepted.
            case colMoved:
                // Also the spots that the automatic fit was not sure of.
                if (spot.FitDoubt)
                    return QStringLiteral("!");
                if (spot.OffX == 0 && spot.OffY == 0)
                    return QStringLiteral(" ");
                // A moved dot the operator has accepted in the review queue.
                return Reviewed && Reviewed(spot) ? QStringLiteral("✓") : QStringLiteral("!");
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == colName)
                return m_icons[size_t(SpotIconIndex(spot))];
            break;
        case Qt::TextAlignmentRole:
            return index.column() == colName ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                             : int(Qt::AlignRight | Qt::AlignVCenter);
        }
    } catch (const std::exception& e) {
        // The exception stops here instead of passing through the view's paint code; the cell
        // comes out empty.
        if (OnError)
            OnError(QStringLiteral("TVarneloForm.ListView1Data: ") + ErrorText(e));
    }
    return QVariant();
}

QVariant TSpotListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        static const char* const captions[colCount] = {"観測点", "経度", "緯度", "X", "Y", "c"};
        if (section >= 0 && section < colCount)
            return QString::fromUtf8(captions[section]);
    } else if (role == Qt::TextAlignmentRole) {
        return section == colName ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                  : int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

Qt::ItemFlags TSpotListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TSpotListModel::SetRowCount(int count) {
    beginResetModel();
    m_rows = count < 0 ? 0 : count;
    endResetModel();
}

void TSpotListModel::RefreshRows() {
    // Without rows there is no last cell to name in the signal.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, colCount - 1));
}
