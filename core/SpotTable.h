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
// and the fit's doubt) through Records(), which cannot change which records there are; the set
// of records changes only through the table (Add, Replace, Reset), so that an acceptance never
// names a record that is gone.
class TSpotTable {
public:
    TSpotTable() = default;
    TSpotTable(const TSpotTable&) = delete;
    TSpotTable& operator=(const TSpotTable&) = delete;

    // ---- spots ----
    const TKDataList& Spots() const { return m_spots; }
    // The records to edit in place: their fields, never which they are.
    TKDataRecords& Records() { return m_spots; }
    int Count() const { return m_spots.Count(); }
    bool IsEmpty() const { return m_spots.IsEmpty(); }
    const TKDataRec* operator[](int i) const { return m_spots[i]; }
    TKDataList::const_iterator begin() const { return m_spots.begin(); }
    TKDataList::const_iterator end() const { return m_spots.end(); }
    // Appends `rec` as it is (its Index included).
    PKDataRec Add(std::unique_ptr<TKDataRec> rec) { return m_spots.Add(std::move(rec)); }
    // Copies the fit's spots over the records at the same positions; the records stay, and so
    // do the acceptances. `spots` holds one spot for each record.
    void ApplyFitSpots(const std::vector<TKDataRec>& spots);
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

    // ---- named edits of one record; `rec` is one of the table's ----
    // The operator switched it on or off: the pixel is the operator's, the fit's doubt and the
    // review marks go.
    void Switch(const TKDataRec& rec);
    // Sets its switch as the operator chose it in the duplicate check: the pixel is the
    // operator's, the fit's doubt goes; true when the switch changed.
    bool SetEnabled(const TKDataRec& rec, bool on);
    // One press of an arrow of the pad on its dot, (dx, dy) each -1, 0 or 1: never beyond two
    // pixels from its computed position (an offset read from a file beyond that only moves
    // back). A move makes the pixel the operator's and clears the doubt and marks; true when
    // it moved.
    bool MoveDot(const TKDataRec& rec, int dx, int dy);
    // The operator accepts it as it is: it is reviewed, the fit's doubt and the marks go.
    void Accept(const TKDataRec& rec);
    // The record itself, for the model's own edits of its fields.
    TKDataRec& Record(const TKDataRec& rec);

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
