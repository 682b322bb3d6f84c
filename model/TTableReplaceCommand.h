#pragma once

#include "model/SpotEditCommand.h"

#include <QUndoCommand>

#include <functional>

// One step that replaced the whole table, records and all (last month's table brought to
// today's station lists): undo puts the spots of before back, redo those of after. Each step
// makes new records, so nothing may keep pointers to the old ones across it.
class TTableReplaceCommand : public QUndoCommand {
public:
    // `applied` runs after each step with true for the state after; the push runs none.
    TTableReplaceCommand(TSpotTable& table, ITableStepListener& listener, const QString& text,
                         TTableState before, TTableState after,
                         std::function<void(bool after)> applied);

    void undo() override;
    void redo() override;

private:
    void Apply(bool after);

    TSpotTable& m_table;
    ITableStepListener& m_listener;
    TTableState m_before;
    TTableState m_after;
    std::function<void(bool)> m_applied;
    bool m_skipFirstRedo = true;
};
