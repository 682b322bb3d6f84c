#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh program directory for one test.
class TTestDir {
public:
    TTestDir();
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;
    bool Exists(const QString& name) const;
    // Copies a file of tests/data (or an absolute path) into the directory.
    void CopyIn(const QString& source, const QString& name = QString()) const;

private:
    QTemporaryDir m_dir;
};

// Shift_JIS bytes of a text, for building fixtures.
QByteArray Sjis(const QString& text);
