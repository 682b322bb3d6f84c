#pragma once

#include <QString>

#include <exception>
#include <string>

// The error every operation raises inside and catches at its outermost level, where its
// message is shown after the operation's qualified name.
class EVarnelo : public std::exception {
public:
    explicit EVarnelo(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The message of any exception, for showing after a qualified name.
QString ErrorText(const std::exception& e);

// The error of a bad row, naming the row: "line N: " + the error's own message. `index` is
// the row's position in the file's lines, from 0.
EVarnelo ErrorAtLine(qsizetype index, const std::exception& e);
// The error of a file's reader, naming the file: "PATH, " + the error's own message.
EVarnelo ErrorInFile(const QString& path, const std::exception& e);
