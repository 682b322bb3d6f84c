#include "core/FileLock.h"

#include "core/Errors.h"

#include <QDir>
#include <QFileInfo>

QString TFileLock::LockFileOf(const QString& path, TScope scope) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    return scope == lsFolder ? QDir(abs).filePath(QStringLiteral(".varnelo.lock"))
                             : abs + QStringLiteral(".lock");
}

TFileLock::TFileLock(const QString& path, TScope scope, int waitMs)
    : m_lock(LockFileOf(path, scope)) {
    // Only a lock whose run is gone is stale, however long a run holds it.
    m_lock.setStaleLockTime(0);
    if (m_lock.tryLock(waitMs))
        return;
    const QString what = scope == lsFolder ? QStringLiteral("The program folder \"%1\"").arg(path)
                                           : QStringLiteral("\"%1\"").arg(path);
    if (m_lock.error() != QLockFile::LockFailedError)
        throw EVarnelo(QStringLiteral("%1 cannot be locked: the lock file %2 cannot be made (%3).")
                           .arg(what, LockFileOf(path, scope),
                                !QFileInfo(QFileInfo(LockFileOf(path, scope)).path()).isDir()
                                    ? QStringLiteral("no such folder")
                                : m_lock.error() == QLockFile::PermissionError
                                    ? QStringLiteral("permission denied")
                                    : QStringLiteral("unknown error")));
    qint64 pid = 0;
    QString host, app;
    QString holder = QStringLiteral("another run of Varnelo");
    if (m_lock.getLockInfo(&pid, &host, &app))
        holder += QStringLiteral(" (%1, process %2%3)")
                      .arg(app.isEmpty() ? QStringLiteral("?") : app)
                      .arg(pid)
                      .arg(host.isEmpty() ? QString() : QStringLiteral(" on ") + host);
    if (scope == lsFolder)
        throw EVarnelo(QStringLiteral("%1 is in use by %2.").arg(what, holder));
    throw EVarnelo(QStringLiteral("%1 is being changed by %2; nothing was changed. Try again "
                                  "when it has finished.")
                       .arg(what, holder));
}
