#include "core/FileLock.h"

#include "core/Errors.h"
#include "core/EventWait.h"
#include "core/OwnFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString SystemText(Platform::TError err) {
    return Platform::ErrorText(err);
}

bool LastErrorIs(Platform::TErrorKind kind) {
    return Platform::IsError(Platform::LastError(), kind);
}

// The run that holds a lock, from what its file says: "pid\nprogram\nhost\n...".
QString Holder(const Platform::TFile& file) {
    char buf[512];
    const qint64 n = Platform::ReadAt(file, 0, buf, sizeof buf - 1);
    const QStringList lines =
        QString::fromUtf8(buf, n > 0 ? qsizetype(n) : 0).split(u'\n', Qt::SkipEmptyParts);
    QString holder = QStringLiteral("別の Varnelo");
    if (lines.size() >= 3)
        holder += QStringLiteral(" (%1、%3 のプロセス %2)").arg(lines[1], lines[0], lines[2]);
    return holder;
}

// Why the file at a lock's name is no lock of the program, or empty when it is one.
QString NotOwnLock(const Platform::TFile& file) {
    Platform::TFileStatus st;
    if (!Platform::StatusOf(file, st))
        return SystemText(Platform::LastError());
    if (st.Kind == Platform::TKind::Folder)
        return QStringLiteral("フォルダです");
    if (st.Kind != Platform::TKind::Regular)
        return QStringLiteral("通常のファイルではありません");
    if (st.Links != 1)
        return QStringLiteral("ほかのリンクがあります");
    char text[1024];
    const qint64 n = Platform::ReadAt(file, 0, text, sizeof text);
    if (n < 0 || !IsLockFileText(QByteArray(text, qsizetype(n))))
        return QStringLiteral("別の内容が入っています");
    return {};
}

// A new lock file, held and with its text, before it gets its name: no run ever sees it empty,
// and it never replaces or follows what is at the name. Not open, with the system's error set,
// when it cannot be made; TErrorKind::Exists when something is at the name.
Platform::TFile MakeLockFile(const QString& name) {
    const QString folder = QFileInfo(name).absolutePath();
    const QByteArray text = LockFileText();
    Platform::TFile file = Platform::CreateUnnamedFile(folder, Platform::TAccess::ReadWrite, 0644);
    if (file.IsOpen()) {
        if (Platform::Lock(file, true) &&
            Platform::WriteAt(file, 0, text.constData(), text.size()) == text.size() &&
            Platform::NameFile(file, name))
            return file;
        const Platform::TError err = Platform::LastError();
        file.Close();
        if (!Platform::IsError(err, Platform::TErrorKind::NoUnnamed)) {
            Platform::SetLastError(err);
            return {};
        }
    }
    // No unnamed files here: made empty, then filled (an empty lock file is one of ours too).
    file = Platform::CreateNewFile(name, Platform::TAccess::ReadWrite, 0644);
    if (!file.IsOpen())
        return {};
    if (Platform::Lock(file, false)) {
        const bool written =
            Platform::WriteAt(file, 0, text.constData(), text.size()) == text.size();
        Q_UNUSED(written); // only a name for the messages of others
    }
    return file;
}
} // namespace

QString TFileLock::LockFileOf(const QString& path, TScope scope) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    return scope == lsFolder ? QDir(abs).filePath(QString::fromLatin1(FolderLockName))
                             : OwnLockFile(abs);
}

TFileLock::TFileLock(const QString& path, TScope scope, int waitMs, const TWaiting& waiting)
    : m_lockFile(LockFileOf(path, scope)) {
    const QString what = scope == lsFolder ? QStringLiteral("プログラムフォルダ \"%1\"").arg(path)
                                           : QStringLiteral("\"%1\"").arg(path);
    auto refuse = [&](const QString& why) {
        return EVarnelo(QStringLiteral("%1 をロックできません。ロックファイル %2 は%3。")
                            .arg(what, m_lockFile, why));
    };
    const QDeadlineTimer deadline(waitMs);
    bool told = false;
    for (;;) {
        // Never through a link, and never waiting on a pipe.
        Platform::TFile file = Platform::OpenFile(m_lockFile, Platform::TAccess::ReadWrite, false);
        bool made = false;
        if (!file.IsOpen() && LastErrorIs(Platform::TErrorKind::Link))
            throw refuse(QStringLiteral("リンクなので、そのままにしています"));
        if (!file.IsOpen() && !LastErrorIs(Platform::TErrorKind::NotFound))
            throw refuse(QStringLiteral("開けません (%1)").arg(SystemText(Platform::LastError())));
        if (!file.IsOpen()) {
            file = MakeLockFile(m_lockFile);
            if (!file.IsOpen() && LastErrorIs(Platform::TErrorKind::Exists))
                continue;
            if (!file.IsOpen())
                throw refuse(QStringLiteral("作れません (%1)")
                                 .arg(LastErrorIs(Platform::TErrorKind::NotFound)
                                          ? QStringLiteral("フォルダがありません")
                                          : SystemText(Platform::LastError())));
            made = true;
        }
        if (!made) {
            const QString why = NotOwnLock(file);
            if (!why.isEmpty())
                throw refuse(QStringLiteral("Varnelo のものではないので、そのままにしています (%1)")
                                 .arg(why));
        }
        if (made || Platform::Lock(file, false)) {
            // The run before may have removed the file between our open and our lock: then
            // the lock is on a file that nobody else will see, and we start again.
            Platform::TFileStatus held, named;
            if (Platform::StatusOf(file, held) && Platform::StatusAt(m_lockFile, false, named) &&
                Platform::SameFile(held, named)) {
                if (!made) {
                    // Only a name for the messages of others: a failure to write it changes
                    // nothing.
                    const QByteArray text = LockFileText();
                    const bool written =
                        Platform::Truncate(file, 0) &&
                        Platform::WriteAt(file, 0, text.constData(), text.size()) == text.size();
                    Q_UNUSED(written);
                }
                m_file = std::move(file);
                return;
            }
            continue;
        }
        const Platform::TError err = Platform::LastError();
        if (!Platform::IsError(err, Platform::TErrorKind::Busy) &&
            !Platform::IsError(err, Platform::TErrorKind::Interrupted))
            throw EVarnelo(
                QStringLiteral("%1 をロックできません: %2。").arg(what, SystemText(err)));
        const QString holder = Holder(file);
        file.Close();
        if (deadline.hasExpired()) {
            if (scope == lsFolder)
                throw EVarnelo(QStringLiteral("%1 は%2 が使用中です。").arg(what, holder));
            throw EVarnelo(QStringLiteral("%1 は%2 が変更中です。何も変更していません。"
                                          "終わってからもう一度試してください。")
                               .arg(what, holder));
        }
        if (!told && waiting)
            waiting(QStringLiteral("%1 は%2 が変更中です: 最大 %3 秒待ちます")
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
    Platform::RemoveFile(m_lockFile);
    m_file.Close();
}
