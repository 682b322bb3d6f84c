#include "core/FileLock.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The run that holds a lock, from what its file says: "pid\nprogram\nhost\n".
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
} // namespace

QString TFileLock::LockFileOf(const QString& path, TScope scope) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    return scope == lsFolder ? QDir(abs).filePath(QStringLiteral(".varnelo.lock"))
                             : abs + QStringLiteral(".lock");
}

TFileLock::TFileLock(const QString& path, TScope scope, int waitMs)
    : m_lockFile(QFile::encodeName(LockFileOf(path, scope))) {
    const QString what = scope == lsFolder ? QStringLiteral("The program folder \"%1\"").arg(path)
                                           : QStringLiteral("\"%1\"").arg(path);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const int fd = ::open(m_lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int err = errno;
            throw EVarnelo(
                QStringLiteral("%1 cannot be locked: the lock file %2 cannot be made (%3).")
                    .arg(what, QFile::decodeName(m_lockFile),
                         err == ENOENT ? QStringLiteral("no such folder")
                                       : QString::fromLocal8Bit(std::strerror(err))));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The run before may have removed the file between our open and our lock: then
            // the lock is on a file that nobody else will see, and we start again.
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && ::stat(m_lockFile.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                const QByteArray info = QByteArray::number(QCoreApplication::applicationPid()) +
                                        '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                                        QSysInfo::machineHostName().toUtf8() + '\n';
                // Only a name for the messages of others: a failure to write it changes nothing.
                const bool written =
                    ::ftruncate(fd, 0) == 0 &&
                    ::pwrite(fd, info.constData(), size_t(info.size()), 0) == info.size();
                Q_UNUSED(written);
                m_fd = fd;
                return;
            }
            ::close(fd);
            continue;
        }
        const int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            ::close(fd);
            throw EVarnelo(QStringLiteral("%1 cannot be locked: %2.")
                               .arg(what, QString::fromLocal8Bit(std::strerror(err))));
        }
        if (deadline.hasExpired()) {
            const QString holder = Holder(fd);
            ::close(fd);
            if (scope == lsFolder)
                throw EVarnelo(QStringLiteral("%1 is in use by %2.").arg(what, holder));
            throw EVarnelo(QStringLiteral("%1 is being changed by %2; nothing was changed. Try "
                                          "again when it has finished.")
                               .arg(what, holder));
        }
        ::close(fd);
        QThread::msleep(20);
    }
}

TFileLock::~TFileLock() {
    // Removed while still held, so that a run waiting on this file finds it gone and makes a
    // new one rather than holding a lock that the next run cannot see.
    ::unlink(m_lockFile.constData());
    ::close(m_fd);
}
