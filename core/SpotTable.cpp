#include "core/SpotTable.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

void TSpotTable::Replace(TKDataList spots) {
    Reset();
    m_spots = std::move(spots);
}

void TSpotTable::Reset() {
    // The acceptances first: they point into the records.
    m_reviewed.clear();
    ClearSpotList(m_spots);
    m_fromStationLists = false;
}

void TSpotTable::SetReviewed(const TKDataRec& rec, bool accepted) {
    Q_ASSERT(std::find(m_spots.begin(), m_spots.end(), &rec) != m_spots.end());
    if (accepted)
        m_reviewed.insert(&rec);
    else
        m_reviewed.erase(&rec);
}
