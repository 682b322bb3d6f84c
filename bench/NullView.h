#pragma once

#include "core/FormView.h"

// The screen of a benchmark: messages go to the warning log, questions are answered Yes.
class TNullView : public IFormView {
public:
    void ShowMessage(const QString& text) override { qWarning("%s", qPrintable(text)); }
    bool AskYesNo(const QString&) override { return true; }
    void SetButtonEnabled(TFormButton, bool) override {}
    void SetListRowCount(int) override {}
    void SetStatusText(const QString&) override {}
};
