#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <source_location>

// A fresh program directory for one test. A fixture that cannot be made fails the test that
// asked for it, at the line that asked, with the path and the system's reason.
class TTestDir {
public:
    explicit TTestDir(std::source_location at = std::source_location::current());
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    // False, the test failed, when the file cannot be written whole.
    bool Write(const QString& name, const QByteArray& bytes,
               std::source_location at = std::source_location::current()) const;
    QByteArray Read(const QString& name) const;
    bool Exists(const QString& name) const;
    // Copies a file of tests/data (or an absolute path) into the directory.
    bool CopyIn(const QString& source, const QString& name = QString(),
                std::source_location at = std::source_location::current()) const;

private:
    QTemporaryDir m_dir;
};

// Fails the running test at `at` with `why`; false, for the callers' returns.
bool FailFixture(const QString& why, std::source_location at);

// Shift_JIS bytes of a text, for building fixtures.
QByteArray Sjis(const QString& text);
