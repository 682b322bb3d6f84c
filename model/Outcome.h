#pragma once

// What an entry point of the window did: done, or why it left the table as it was. The window
// says what happened from this, never from the click.
enum class TOutcome {
    Done,
    // It ran into an error, which it has shown.
    Failed,
    // The operator answered No.
    Declined,
    NoTable,
    // Another operation is running.
    Busy,
    AreaCodeRun,
    DotEditing,
    // Making or opening the table has not finished (an image's detection is missing).
    Incomplete,
    // There was nothing to do (no step to undo, say).
    NothingToDo,
};
