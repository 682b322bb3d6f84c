#pragma once

// Links and special files for the file tests, made as the system makes them (QFile::link makes
// a shortcut on Windows, which is no link to the system).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

// A symbolic link at `link` to `target`, which may be relative to the link's folder and need not
// exist. False where the system makes none: wine and a Windows user without the right.
inline bool MakeSymLink(const QString& target, const QString& link) {
#ifdef _WIN32
    // wine's call says it made one and makes nothing.
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    const std::wstring at = QDir::toNativeSeparators(link).toStdWString();
    const QString absolute = QDir(QFileInfo(link).absolutePath()).absoluteFilePath(target);
    const DWORD folder = QFileInfo(absolute).isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    return CreateSymbolicLinkW(at.c_str(), to.c_str(),
                               folder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
           QFileInfo(link).isSymLink();
#else
    return QFile::link(target, link);
#endif
}

// Makes a link for a test, or skips the test where the system makes none (a Linux that cannot
// is a failure).
#ifdef _WIN32
#define VERIFY_SYMLINK(target, link)                                                               \
    do {                                                                                           \
        if (!MakeSymLink(target, link))                                                            \
            QSKIP("No symbolic link can be made here (wine makes none)");                          \
    } while (false)
#else
#define VERIFY_SYMLINK(target, link) QVERIFY(MakeSymLink(target, link))
#endif

// A second name of the file `existing`.
inline bool MakeHardLink(const QString& existing, const QString& link) {
#ifdef _WIN32
    return CreateHardLinkW(QDir::toNativeSeparators(link).toStdWString().c_str(),
                           QDir::toNativeSeparators(existing).toStdWString().c_str(), nullptr) != 0;
#else
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) ==
           0;
#endif
}

#ifndef _WIN32
// A named pipe; Windows has none in its folders.
inline bool MakeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
#endif
