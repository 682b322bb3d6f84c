#pragma once

#include "core/KData.h"
#include "core/SpotTable.h"

#include <QUndoCommand>

#include <optional>
#include <vector>

// What a step of the undo history did to the table, for whoever shows it.
struct TStepApplied {
    // Every record was replaced (the update's step).
    bool RecordsReplaced = false;
    // The flags changed: the calibration, the Trace100 state, the count of missing codes.
    bool FlagsChanged = false;
    // The "座標変換" boxes changed.
    bool CalibrationChanged = false;
};

// What the undo history tells about the table it works on; the model installs one.
class ITableStepListener {
public:
    virtual ~ITableStepListener() = default;
    // An operation is running: no step may be taken back or made again now.
    virtual bool StepsBlocked() const = 0;
    // A step is about to replace every record: nothing may keep pointing at the old ones.
    virtual void RecordsGoing() = 0;
    // A step was taken back or made again.
    virtual void StepApplied(const TStepApplied& step) = 0;
};

// What the table looked like before an edit: every spot by list position, the flags, and which
// spots the operator had accepted in the review queue (none recorded: left as they are).
struct TTableState {
    std::vector<TKDataRec> Spots;
    TTableFlags Flags;
    std::vector<bool> Reviewed{};
};

// The state of `table` now; with `acceptances`, also which spots are accepted.
TTableState CaptureState(const TSpotTable& table, bool acceptances);

// One operator edit of the table, as one step of the undo history. It keeps only what the
// edit changed: the spots whose values differ, by list position, and the flags when they do.
class TSpotEditCommand : public QUndoCommand {
public:
    struct TSpotChange {
        int Position;
        TKDataRec Before;
        TKDataRec After;
    };

    // The difference between `before` and the table as it is now; empty when nothing changed.
    TSpotEditCommand(TSpotTable& table, ITableStepListener& listener, const QString& text,
                     const TTableState& before);
    bool IsEmpty() const { return m_spots.empty() && m_reviewed.empty() && !m_flagsBefore; }
    int SpotCount() const { return static_cast<int>(m_spots.size()); }
    // The list position of the one spot the step changed (values or acceptance); -1 when it
    // changed several or none.
    int Focus() const { return m_focus; }
    // Whether the step accepted a station in the review queue (or took that back).
    bool ChangesAcceptance() const { return !m_reviewed.empty(); }

    void undo() override;
    // Pushing runs redo(); the edit has already been made then, so the first call does nothing.
    void redo() override;

private:
    void Apply(bool after);

    TSpotTable& m_table;
    ITableStepListener& m_listener;
    std::vector<TSpotChange> m_spots;
    // Spots whose acceptance changed: position, and whether accepted after the edit.
    std::vector<std::pair<int, bool>> m_reviewed;
    int m_focus = -1;
    std::optional<TTableFlags> m_flagsBefore;
    std::optional<TTableFlags> m_flagsAfter;
    bool m_skipFirstRedo = true;
};
