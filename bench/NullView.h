#pragma once

#include "model/FormView.h"

// The screen of a benchmark: messages go to the warning log, questions are answered Yes.
class TNullView : public IFormView {
public:
    void ShowMessage(const QString& text) override { qWarning("%s", qPrintable(text)); }
    bool AskYesNo(const QString&) override { return true; }
    void SetButtonEnabled(TFormButton, bool) override {}
    void SetListRowCount(int) override {}
    void SetStatusText(const QString&) override {}
};

// A screen that answers Yes and keeps only the last message, for runs without a window.
class TSilentView : public IFormView {
public:
    void ShowMessage(const QString& text) override { Last = text; }
    bool AskYesNo(const QString&) override { return true; }
    void SetButtonEnabled(TFormButton, bool) override {}
    void SetListRowCount(int) override {}
    void SetStatusText(const QString&) override {}
    QString Last;
};
