#include "core/FileLock.h"

#include "core/Errors.h"
#include "core/EventWait.h"
#include "core/OwnFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The run that holds a lock, from what its file says: "pid\nprogram\nhost\n...".
QString Holder(int fd) {
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    const QStringList lines =
        QString::fromUtf8(buf, n > 0 ? qsizetype(n) : 0).split(u'\n', Qt::SkipEmptyParts);
    QString holder = QStringLiteral("another run of Varnelo");
    if (lines.size() >= 3)
        holder += QStringLiteral(" (%1, process %2 on %3)").arg(lines[1], lines[0], lines[2]);
    return holder;
}

// Why the file at a lock's name is no lock of the program, or empty when it is one.
QString NotOwnLock(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return SystemText(errno);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is no regular file");
    if (st.st_nlink != 1)
        return QStringLiteral("it has other links");
    char text[1024];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    if (n < 0 || !IsLockFileText(QByteArray(text, qsizetype(n))))
        return QStringLiteral("it holds something else");
    return {};
}

// A new lock file, held and with its text, before it gets its name: no run ever sees it empty,
// and it never replaces or follows what is at the name. -1 with errno set when it cannot be
// made; EEXIST when something is at the name.
int MakeLockFile(const QByteArray& name) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(name)).absolutePath());
    const QByteArray text = LockFileText();
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::flock(fd, LOCK_EX) == 0 &&
            ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size() &&
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
                0)
            return fd;
        const int err = errno;
        ::close(fd);
        if (err != EXDEV && err != ENOENT && err != EOPNOTSUPP && err != EPERM) {
            errno = err;
            return -1;
        }
    }
    // No unnamed files here: made empty, then filled (an empty lock file is one of ours too).
    fd = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const bool written = ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
        Q_UNUSED(written); // only a name for the messages of others
    }
    return fd;
}
} // namespace

QString TFileLock::LockFileOf(const QString& path, TScope scope) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    return scope == lsFolder ? QDir(abs).filePath(QString::fromLatin1(FolderLockName))
                             : OwnLockFile(abs);
}

TFileLock::TFileLock(const QString& path, TScope scope, int waitMs, const TWaiting& waiting)
    : m_lockFile(QFile::encodeName(LockFileOf(path, scope))) {
    const QString what = scope == lsFolder ? QStringLiteral("The program folder \"%1\"").arg(path)
                                           : QStringLiteral("\"%1\"").arg(path);
    auto refuse = [&](const QString& why) {
        return EVarnelo(QStringLiteral("%1 cannot be locked: the lock file %2 %3.")
                            .arg(what, QFile::decodeName(m_lockFile), why));
    };
    const QDeadlineTimer deadline(waitMs);
    bool told = false;
    for (;;) {
        // Never through a link, and never waiting on a pipe.
        int fd = ::open(m_lockFile.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        bool made = false;
        if (fd < 0 && errno == ELOOP)
            throw refuse(QStringLiteral("is a link, which is left as it is"));
        if (fd < 0 && errno != ENOENT)
            throw refuse(QStringLiteral("cannot be opened (%1)").arg(SystemText(errno)));
        if (fd < 0) {
            fd = MakeLockFile(m_lockFile);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                throw refuse(QStringLiteral("cannot be made (%1)")
                                 .arg(errno == ENOENT ? QStringLiteral("no such folder")
                                                      : SystemText(errno)));
            made = true;
        }
        if (!made) {
            const QString why = NotOwnLock(fd);
            if (!why.isEmpty()) {
                ::close(fd);
                throw refuse(
                    QStringLiteral("is not one of Varnelo (%1), and is left as it is").arg(why));
            }
        }
        if (made || ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The run before may have removed the file between our open and our lock: then
            // the lock is on a file that nobody else will see, and we start again.
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && ::lstat(m_lockFile.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                if (!made) {
                    // Only a name for the messages of others: a failure to write it changes
                    // nothing.
                    const QByteArray text = LockFileText();
                    const bool written =
                        ::ftruncate(fd, 0) == 0 &&
                        ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
                    Q_UNUSED(written);
                }
                m_fd = fd;
                return;
            }
            ::close(fd);
            continue;
        }
        const int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            ::close(fd);
            throw EVarnelo(QStringLiteral("%1 cannot be locked: %2.").arg(what, SystemText(err)));
        }
        const QString holder = Holder(fd);
        ::close(fd);
        if (deadline.hasExpired()) {
            if (scope == lsFolder)
                throw EVarnelo(QStringLiteral("%1 is in use by %2.").arg(what, holder));
            throw EVarnelo(QStringLiteral("%1 is being changed by %2; nothing was changed. Try "
                                          "again when it has finished.")
                               .arg(what, holder));
        }
        if (!told && waiting)
            waiting(QStringLiteral("%1 is being changed by %2: waiting up to %3 s")
                        .arg(what, holder)
                        .arg((waitMs + 999) / 1000));
        told = true;
        // In the event dispatcher, so that a window repaints and answers meanwhile.
        HandleEventsFor(20);
    }
}

TFileLock::~TFileLock() {
    // Removed while still held, so that a run waiting on this file finds it gone and makes a
    // new one rather than holding a lock that the next run cannot see.
    ::unlink(m_lockFile.constData());
    ::close(m_fd);
}
