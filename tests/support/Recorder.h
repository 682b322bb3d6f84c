#pragma once

#include "model/FormView.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// A window stand-in that records every call and answers questions from a script.
class TRecorder : public IFormView {
public:
    void ShowMessage(const QString& text) override { Messages.append(text); }
    void ShowError(const QString& text) override {
        Messages.append(text);
        Errors.append(text);
    }
    bool AskYesNo(const QString& text) override;
    void SetButtonEnabled(TFormButton button, bool enabled) override;
    void SetListRowCount(int count) override { RowCounts.append(count); }
    void SetStatusText(const QString& text) override { StatusTexts.append(text); }
    void SetStatusLine(const QString& text) override { StatusLines.append(text); }
    void ShowDataNote(const QString& text) override { DataNotes.append(text); }
    int SelectedRow() override { return Selected; }
    void RepaintMap() override { ++Repaints; }
    void ProcessEvents() override;
    void RefreshList() override { ++ListRefreshes; }
    void RefreshCalibration() override { ++CalibrationRefreshes; }

    // Answers for the coming questions, first to last; Yes when the script runs out.
    QList<bool> Answers;
    QStringList Questions;
    // Every message box, errors included, in order.
    QStringList Messages;
    QStringList Errors;
    QList<int> RowCounts;
    QStringList StatusTexts;
    QStringList StatusLines;
    QStringList DataNotes;
    QMap<TFormButton, bool> Buttons;
    QList<QPair<TFormButton, bool>> ButtonCalls;
    int Selected = -1;
    int Repaints = 0;
    int EventPumps = 0;
    int ListRefreshes = 0;
    int CalibrationRefreshes = 0;
    // Runs at each event pump, to act as the operator during a wait.
    std::function<void(int pump)> OnEvents;

    bool Enabled(TFormButton b) const { return Buttons.value(b, false); }
    void Reset();
};
