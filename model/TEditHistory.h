#pragma once

#include <QString>
#include <QUndoStack>

#include <functional>

class TSpotEditCommand;
class TVarneloModel;

// The undo history of the table: a QUndoStack of TSpotEditCommand steps, with the model's
// FDirty following it (clear exactly at the step of the last save).
class TEditHistory {
public:
    explicit TEditHistory(TVarneloModel& model);
    ~TEditHistory();
    TEditHistory(const TEditHistory&) = delete;
    TEditHistory& operator=(const TEditHistory&) = delete;

    static constexpr int Limit = 200;

    // Runs `edit` and records what it changed as one step; see TVarneloModel::RunUndoable.
    bool Run(const QString& text, const std::function<void()>& edit);
    // Adds a step made elsewhere (the command has done its change already).
    void Push(QUndoCommand* command) { m_stack.push(command); }
    // Nothing while the model runs an operation or an edit is being recorded. The step taken
    // back or made again, or null when there was none.
    const QUndoCommand* Undo();
    const QUndoCommand* Redo();
    // Forgets every step; FDirty is left as it is.
    void Clear();
    // The current step is the saved state.
    void MarkSaved();
    QUndoStack& Stack() { return m_stack; }
    const QUndoStack& Stack() const { return m_stack; }

private:
    bool IsBusy() const;
    void Follow();

    TVarneloModel& m_model;
    QUndoStack m_stack;
    int m_depth = 0;
    bool m_clearing = false;
};
