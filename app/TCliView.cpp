/*
 * Stands in for the window on the command line: it prints messages, answers questions with a fixed
 * choice and counts errors, a count that decides whether later steps run.
 */
#include "app/TCliView.h"

#include <QCoreApplication>

namespace {
QString OneLine(QString text) {
    // The pair goes first, so that "a\r\nb" becomes "a b" with one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}
} // namespace

TCliView::TCliView(QTextStream& out, QTextStream& err, bool answerYes)
    : m_answerYes(answerYes), m_out(out), m_err(err) {}

void TCliView::ShowMessage(const QString& text) {
    m_err << OneLine(text) << Qt::endl;
}

void TCliView::ShowError(const QString& text) {
    ++m_errors;
    ShowMessage(text);
}

bool TCliView::AskYesNo(const QString& text) {
    m_err << OneLine(text) << (m_answerYes ? " [Yes]" : " [No]") << Qt::endl;
    return m_answerYes;
}

void TCliView::SetStatusText(const QString& text) {
    // Compares the text before flattening. An empty first status prints nothing, since m_status
    // starts empty.
    if (text == m_status)
        return;
    m_status = text;
    m_out << OneLine(text) << Qt::endl;
}

void TCliView::ProcessEvents() {
    QCoreApplication::processEvents();
}
