#pragma once

#include "model/FormView.h"

#include <QTextStream>

// The window stand-in of the command-line program: message boxes go to stderr, one line each,
// the status label to stdout whenever it changes, the notes of the status line about the data
// to stderr; questions are answered by a fixed choice.
class TCliView : public IFormView {
public:
    TCliView(QTextStream& out, QTextStream& err, bool answerYes);
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    void SetButtonEnabled(TFormButton, bool) override {}
    void SetListRowCount(int) override {}
    void SetStatusText(const QString& text) override;
    // To stderr, as a message: there is no status line to show it.
    void ShowDataNote(const QString& text) override { ShowMessage(text); }
    // Lets the reverse-geocoding page run during the waits of a batch.
    void ProcessEvents() override;
    int ErrorCount() const { return m_errors; }

private:
    bool m_answerYes;
    int m_errors = 0;
    QString m_status;
    QTextStream& m_out;
    QTextStream& m_err;
};
