#include "app/TCliView.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
QString OneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}
} // namespace

TCliView::TCliView(bool answerYes) : m_answerYes(answerYes), m_out(stdout), m_err(stderr) {
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
}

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
    if (text == m_status)
        return;
    m_status = text;
    m_out << OneLine(text) << Qt::endl;
}

void TCliView::ProcessEvents() {
    QCoreApplication::processEvents();
}
