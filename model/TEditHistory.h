#pragma once

#include <QString>
#include <QUndoStack>

#include <functional>

class ITableStepListener;
class TSpotTable;

// The undo history of a table: a QUndoStack of TSpotEditCommand steps. The listener hears what
// each step did. It is the one owner of "unsaved": the table differs from the saved one when the
// history left the step of the last save, or something changed outside a step since.
class TEditHistory {
public:
    TEditHistory(TSpotTable& table, ITableStepListener& listener);
    ~TEditHistory();
    TEditHistory(const TEditHistory&) = delete;
    TEditHistory& operator=(const TEditHistory&) = delete;

    static constexpr int Limit = 200;

    // Runs `edit` and records what it changed as one step; see TVarneloModel::RunUndoable.
    bool Run(const QString& text, const std::function<void()>& edit);
    // Adds a step made elsewhere (the command has done its change already).
    void Push(QUndoCommand* command) { m_stack.push(command); }
    // Nothing while the listener blocks steps or an edit is being recorded. The step taken
    // back or made again, or null when there was none.
    const QUndoCommand* Undo();
    const QUndoCommand* Redo();
    // Forgets every step; the listener hears nothing of it.
    void Clear();
    // The current step is the saved state.
    void MarkSaved();
    // Unsaved changes: a step away from the saved state, or a change outside the history.
    bool Unsaved() const { return m_unsaved; }
    // The table counts as changed without a step (a dot edit begun, an area code found); a
    // step to or from the saved state decides again.
    void MarkChanged() { m_unsaved = true; }
    // Nothing is unsaved, whatever the history holds (a new run of the window).
    void ForgetChanges() { m_unsaved = false; }
    QUndoStack& Stack() { return m_stack; }
    const QUndoStack& Stack() const { return m_stack; }

private:
    bool IsBusy() const;
    void Follow();

    TSpotTable& m_table;
    ITableStepListener& m_listener;
    QUndoStack m_stack;
    int m_depth = 0;
    bool m_clearing = false;
    bool m_unsaved = false;
};
