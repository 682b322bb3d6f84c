/*
 * Swaps the whole table between two stored states; undo and redo both go through Apply, which
 * tells the listener before the old records go and again once the new ones stand.
 */
#include "model/TTableReplaceCommand.h"

#include <memory>
#include <utility>

TTableReplaceCommand::TTableReplaceCommand(TSpotTable& table, ITableStepListener& listener,
                                           const QString& text, TTableState before,
                                           TTableState after, std::function<void(bool)> applied)
    : QUndoCommand(text), m_table(table), m_listener(listener), m_before(std::move(before)),
      m_after(std::move(after)), m_applied(std::move(applied)) {}

void TTableReplaceCommand::undo() {
    Apply(false);
}

void TTableReplaceCommand::redo() {
    // Pushing runs redo(); the table is already replaced then.
    if (m_skipFirstRedo) {
        m_skipFirstRedo = false;
        return;
    }
    Apply(true);
}

void TTableReplaceCommand::Apply(bool after) {
    const TTableState& state = after ? m_after : m_before;
    // Must come before Replace, while pointers to the old records are still valid.
    m_listener.RecordsGoing();
    TKDataList records;
    records.Reserve(static_cast<int>(state.Spots.size()));
    // Copies are handed over, since the stored state is needed again at the next undo or redo.
    for (const TKDataRec& s : state.Spots)
        records.Add(std::make_unique<TKDataRec>(s));
    m_table.Replace(std::move(records));
    m_table.SetFlags(state.Flags);
    if (m_applied)
        m_applied(after);
    TStepApplied step;
    step.RecordsReplaced = true;
    step.FlagsChanged = true;
    m_listener.StepApplied(step);
}
