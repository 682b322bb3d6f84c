#pragma once

#include <QString>

// An advisory lock that one run of the program holds while it reads a shared file, changes it
// and writes it back, so that two runs never both start from the same old file and one of them
// loses the other's update. The lock is a file beside the file, held with flock(2): the system
// lets go of it when its run ends in any way, kill -9 included, so a lock is never stale. The
// file names the run that holds it and goes when the lock is let go. Every run that changes
// such a file must take it.
class TFileLock {
public:
    // What is locked: a file ("FILE.lock" beside it) or a whole program folder
    // ("DIR/.varnelo.lock" inside it).
    enum TScope { lsFile, lsFolder };
    static constexpr int DefaultWaitMs = 5000;

    // Waits up to `waitMs` for another run to let go; raises EVarnelo, naming the file or
    // folder and the run that holds it, when it does not (or the lock cannot be made).
    explicit TFileLock(const QString& path, TScope scope = lsFile, int waitMs = DefaultWaitMs);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    static QString LockFileOf(const QString& path, TScope scope);

private:
    QByteArray m_lockFile;
    int m_fd = -1;
};
