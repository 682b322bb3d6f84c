/*
 * Edits the station table's records in place, beside a set of pointers that remembers which of
 * them the operator accepted. Replace and Reset drop that set together with the records. Switch,
 * SetEnabled and MoveDot reach the writable record through Record and make its pixel the
 * operator's, while Accept leaves the pixel's source alone.
 */
#include "core/SpotTable.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

void TSpotTable::Replace(TKDataList spots) {
    Reset();
    // Reset has also cleared the station-list flag, so it has to be set after this call, not
    // before.
    m_spots = std::move(spots);
}

void TSpotTable::Reset() {
    // The acceptances first: they point into the records.
    m_reviewed.clear();
    ClearSpotList(m_spots);
    m_fromStationLists = false;
}

TKDataRec& TSpotTable::Record(const TKDataRec& rec) {
    Q_ASSERT(std::find(m_spots.begin(), m_spots.end(), &rec) != m_spots.end());
    // The table owns its records as writable ones; the view it handed out was const.
    return const_cast<TKDataRec&>(rec);
}

void TSpotTable::Switch(const TKDataRec& rec) {
    TKDataRec& r = Record(rec);
    r.Enabled = !r.Enabled;
    r.PixelSource = psOperator;
    r.FitDoubt = false;
    r.ReviewMarks = 0;
}

bool TSpotTable::SetEnabled(const TKDataRec& rec, bool on) {
    if (rec.Enabled == on)
        return false;
    TKDataRec& r = Record(rec);
    r.Enabled = on;
    // Unlike Switch, this leaves the review marks as they are.
    r.PixelSource = psOperator;
    r.FitDoubt = false;
    return true;
}

bool TSpotTable::MoveDot(const TKDataRec& rec, int dx, int dy) {
    TKDataRec& r = Record(rec);
    auto step = [](int32_t& offset, int d) {
        // An offset of 3 may step down to 2 but not up to 4.
        if (d == 0 || (d > 0 && offset >= 2) || (d < 0 && offset <= -2))
            return false;
        offset += d > 0 ? 1 : -1;
        return true;
    };
    // Each axis steps by itself: with OffX at 2, a press of (1, 1) still moves OffY.
    const bool movedX = step(r.OffX, dx);
    const bool movedY = step(r.OffY, dy);
    if (!movedX && !movedY)
        return false;
    r.PixelSource = psOperator;
    r.FitDoubt = false;
    r.ReviewMarks = 0;
    return true;
}

void TSpotTable::Accept(const TKDataRec& rec) {
    SetReviewed(rec, true);
    TKDataRec& r = Record(rec);
    r.FitDoubt = false;
    r.ReviewMarks = 0;
}

void TSpotTable::SetReviewed(const TKDataRec& rec, bool accepted) {
    Q_ASSERT(std::find(m_spots.begin(), m_spots.end(), &rec) != m_spots.end());
    if (accepted)
        m_reviewed.insert(&rec);
    else
        m_reviewed.erase(&rec);
}

void TSpotTable::ApplyFitSpots(const std::vector<TKDataRec>& spots) {
    Q_ASSERT(spots.size() == size_t(m_spots.Count()));
    // Assigned into the existing record, so the pointers in m_reviewed stay valid.
    for (int i = 0; i < m_spots.Count(); ++i)
        *m_spots[i] = spots[size_t(i)];
}
