/*
 * Logs the calls made to the window in public lists for a test to compare, and takes the replies
 * to questions from a queue.
 */
#include "Recorder.h"

bool TRecorder::AskYesNo(const QString& text) {
    Questions.append(text);
    return Answers.isEmpty() ? true : Answers.takeFirst();
}

void TRecorder::SetButtonEnabled(TFormButton button, bool enabled) {
    Buttons[button] = enabled;
    ButtonCalls.append({button, enabled});
}

void TRecorder::ProcessEvents() {
    ++EventPumps;
    if (OnEvents)
        OnEvents(EventPumps);
}

// Clears logs and counters only: unused Answers, Buttons, Selected and OnEvents stay.
void TRecorder::Reset() {
    Questions.clear();
    Messages.clear();
    Errors.clear();
    RowCounts.clear();
    StatusTexts.clear();
    StatusLines.clear();
    DataNotes.clear();
    ButtonCalls.clear();
    Repaints = 0;
    EventPumps = 0;
    ListRefreshes = 0;
    CalibrationRefreshes = 0;
}
