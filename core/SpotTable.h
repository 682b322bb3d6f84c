#pragma once

#include "core/Calibration.h"
#include "core/KData.h"

#include <memory>

// The values of the table that an edit may change besides the spots.
struct TTableFlags {
    TCalibrationTexts CalibrationTexts;
    TCalibration Calibration;
    bool T100Proccessed = false;
    int32_t NoneAreaCodeCount = 0;

    bool operator==(const TTableFlags&) const = default;
};

// The station table being made or edited: its spots, the calibration that places them (the
// "座標変換" boxes and the values computed from them), whether Trace100 was applied, how many
// spots lack an area code, where the spots came from, and the stations the operator accepted in
// the review queue.
//
// The records are edited in place (a record's own fields carry its review marks, pixel source
// and the fit's doubt); the set of records changes only through the table (Add, Replace,
// Reset), so that an acceptance never names a record that is gone. Spots() hands out the list
// for the operations that edit or reorder records; they keep every record.
class TSpotTable {
public:
    TSpotTable() = default;
    TSpotTable(const TSpotTable&) = delete;
    TSpotTable& operator=(const TSpotTable&) = delete;

    // ---- spots ----
    const TKDataList& Spots() const { return m_spots; }
    TKDataList& Spots() { return m_spots; }
    int Count() const { return m_spots.Count(); }
    bool IsEmpty() const { return m_spots.IsEmpty(); }
    PKDataRec operator[](int i) { return m_spots[i]; }
    const TKDataRec* operator[](int i) const { return m_spots[i]; }
    TKDataList::iterator begin() { return m_spots.begin(); }
    TKDataList::iterator end() { return m_spots.end(); }
    TKDataList::const_iterator begin() const { return m_spots.begin(); }
    TKDataList::const_iterator end() const { return m_spots.end(); }
    // Appends `rec` as it is (its Index included).
    PKDataRec Add(std::unique_ptr<TKDataRec> rec) { return m_spots.Add(std::move(rec)); }
    void Reserve(int n) { m_spots.Reserve(n); }
    // Makes `spots` the records of the table; the old ones go, and every acceptance with them.
    void Replace(TKDataList spots);
    // Empties the table: no spots, no acceptances, not from the station lists. The flags stay:
    // the calibration is the window's, a Trace100 import once complete stays so for the run,
    // and the count is the one last shown.
    void Reset();

    // ---- flags ----
    const TCalibrationTexts& CalibrationTexts() const { return m_flags.CalibrationTexts; }
    void SetCalibrationTexts(const TCalibrationTexts& texts) { m_flags.CalibrationTexts = texts; }
    void SetCalibrationText(QString TCalibrationTexts::*box, const QString& text) {
        m_flags.CalibrationTexts.*box = text;
    }
    const TCalibration& Calibration() const { return m_flags.Calibration; }
    void SetCalibration(const TCalibration& calibration) { m_flags.Calibration = calibration; }
    // The calibration computed from the boxes; raises on a box that is no number (the fields
    // before it keep their new values, as ::Recalc leaves them).
    void Recalc() { ::Recalc(m_flags.CalibrationTexts, m_flags.Calibration); }
    bool T100Proccessed() const { return m_flags.T100Proccessed; }
    void SetT100Proccessed(bool on) { m_flags.T100Proccessed = on; }
    int32_t NoneAreaCodeCount() const { return m_flags.NoneAreaCodeCount; }
    void SetNoneAreaCodeCount(int32_t n) { m_flags.NoneAreaCodeCount = n; }
    // What the undo steps record and restore besides the spots.
    const TTableFlags& Flags() const { return m_flags; }
    void SetFlags(const TTableFlags& flags) { m_flags = flags; }
    // The spots come from the station lists of this run, not from a table file.
    bool FromStationLists() const { return m_fromStationLists; }
    void SetFromStationLists(bool on) { m_fromStationLists = on; }

    // ---- the operator's acceptances in the review queue ----
    bool IsReviewed(const TKDataRec& rec) const { return m_reviewed.count(&rec) != 0; }
    // `rec` is one of the table's records.
    void SetReviewed(const TKDataRec& rec, bool accepted);
    const TReviewedSet& Reviewed() const { return m_reviewed; }

private:
    TKDataList m_spots;
    TTableFlags m_flags;
    bool m_fromStationLists = false;
    TReviewedSet m_reviewed;
};
