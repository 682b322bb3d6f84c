#include "model/TEditHistory.h"

#include "model/SpotEditCommand.h"

#include <memory>

TEditHistory::TEditHistory(TSpotTable& table, ITableStepListener& listener)
    : m_table(table), m_listener(listener) {
    m_stack.setUndoLimit(Limit);
    QObject::connect(&m_stack, &QUndoStack::indexChanged, [this](int) { Follow(); });
    QObject::connect(&m_stack, &QUndoStack::cleanChanged, [this](bool) { Follow(); });
}

TEditHistory::~TEditHistory() {
    // The stack reports its own clearing while it is destroyed; nobody listens by then.
    m_stack.disconnect();
}

bool TEditHistory::Run(const QString& text, const std::function<void()>& edit) {
    if (m_depth > 0) {
        edit();
        return false;
    }
    const TTableState before = CaptureState(m_table, true);
    const auto record = [&]() -> bool {
        if (static_cast<size_t>(m_table.Count()) != before.Spots.size()) {
            // The edit replaced the spots themselves: no step can bring the old ones back.
            Clear();
            m_stack.resetClean();
            m_unsaved = true;
            return false;
        }
        auto cmd = std::make_unique<TSpotEditCommand>(m_table, m_listener, text, before);
        if (cmd->IsEmpty())
            return false;
        m_stack.push(cmd.release());
        return true;
    };
    ++m_depth;
    try {
        edit();
    } catch (...) {
        // What the edit changed before it failed is still one step.
        --m_depth;
        record();
        throw;
    }
    --m_depth;
    return record();
}

bool TEditHistory::IsBusy() const {
    // An edit being recorded (one that shows a dialog, say) would take the step into its own.
    return m_listener.StepsBlocked() || m_depth > 0;
}

const QUndoCommand* TEditHistory::Undo() {
    if (IsBusy() || !m_stack.canUndo())
        return nullptr;
    m_stack.undo();
    return m_stack.command(m_stack.index());
}

const QUndoCommand* TEditHistory::Redo() {
    if (IsBusy() || !m_stack.canRedo())
        return nullptr;
    m_stack.redo();
    return m_stack.command(m_stack.index() - 1);
}

void TEditHistory::Clear() {
    m_clearing = true;
    m_stack.clear();
    m_clearing = false;
}

void TEditHistory::MarkSaved() {
    m_unsaved = false;
    m_stack.setClean();
}

void TEditHistory::Follow() {
    if (m_clearing)
        return;
    m_unsaved = !m_stack.isClean();
}
