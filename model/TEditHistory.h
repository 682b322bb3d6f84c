#pragma once

#include <QString>
#include <QUndoStack>

#include <functional>

class ITableStepListener;
class TSpotTable;

// The undo history of a table: a QUndoStack of TSpotEditCommand steps. The listener hears what
// each step did, and whether the table is the saved one (exactly at the step of the last save).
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
};
