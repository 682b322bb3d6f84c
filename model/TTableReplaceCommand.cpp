#include "model/TTableReplaceCommand.h"

#include "model/TVarneloModel.h"

#include <utility>

TTableReplaceCommand::TTableReplaceCommand(TVarneloModel& model, const QString& text,
                                           TTableState before, TTableState after,
                                           std::function<void(bool)> applied)
    : QUndoCommand(text), m_model(model), m_before(std::move(before)), m_after(std::move(after)),
      m_applied(std::move(applied)) {}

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
    m_model.ReplaceSpots(state.Spots);
    m_model.SetTableFlags(state.Flags);
    if (m_applied)
        m_applied(after);
    m_model.ShowHistoryStep(true);
}
