#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <version>

// clang 14 with this C++ library has no std::source_location yet, only its forerunner.
#if defined(__cpp_lib_source_location)
#include <source_location>
using TSourceLocation = std::source_location;
#else
#include <experimental/source_location>
using TSourceLocation = std::experimental::source_location;
#endif

// A fresh program directory for one test. A fixture that cannot be made fails the test that
// asked for it, at the line that asked, with the path and the system's reason.
class TTestDir {
public:
    explicit TTestDir(TSourceLocation at = TSourceLocation::current());
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    // False, the test failed, when the file cannot be written whole.
    bool Write(const QString& name, const QByteArray& bytes,
               TSourceLocation at = TSourceLocation::current()) const;
    QByteArray Read(const QString& name) const;
    bool Exists(const QString& name) const;
    // Copies a file of tests/data (or an absolute path) into the directory.
    bool CopyIn(const QString& source, const QString& name = QString(),
                TSourceLocation at = TSourceLocation::current()) const;

private:
    QTemporaryDir m_dir;
};

// Fails the running test at `at` with `why`; false, for the callers' returns.
bool FailFixture(const QString& why, TSourceLocation at);

// Shift_JIS bytes of a text, for building fixtures.
QByteArray Sjis(const QString& text);
