#pragma once

#include "core/Platform.h"

#include <QString>

#include <functional>

// An advisory lock that one run of the program holds while it reads a shared file, changes it
// and writes it back, so that two runs never both start from the same old file and one of them
// loses the other's update. The lock is a file beside the file, held locked: the system
// lets go of it when its run ends in any way, kill -9 included, so a lock is never stale. The
// file names the run that holds it and goes when the lock is let go. Every run that changes
// such a file must take it.
//
// A lock file is only ever made new (never through a link, never over a file that is there) and
// only one that is plainly the program's own is taken over or removed: whatever else stands at
// its name (a link, a file with other links, a pipe, another program's file) is refused and
// left as it is.
class TFileLock {
public:
    // What is locked: a file (".NAME.varnelo-lock" beside it) or a whole program folder
    // ("DIR/.varnelo.lock" inside it).
    enum TScope { lsFile, lsFolder };
    static constexpr int DefaultWaitMs = 5000;
    // Told once, when the lock is held by another run and is waited for, what is waited for.
    using TWaiting = std::function<void(const QString& what)>;

    // Waits up to `waitMs` for another run to let go, handling this thread's events meanwhile;
    // raises EVarnelo, naming the file or folder and the run that holds it, when it does not
    // (or the lock cannot be made).
    explicit TFileLock(const QString& path, TScope scope = lsFile, int waitMs = DefaultWaitMs,
                       const TWaiting& waiting = {});
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    static QString LockFileOf(const QString& path, TScope scope);

private:
    QString m_lockFile;
    Platform::TFile m_file;
};
