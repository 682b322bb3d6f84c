#include "core/OwnFiles.h"

#include "core/Platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace {
// The longest name most file systems take, in bytes.
constexpr qsizetype kNameMax = 255;

const QString kTemporaryEnding = QStringLiteral(".varnelo-tmp-");
const QString kLockEnding = QStringLiteral(".varnelo-lock");
const QString kOldBytesEnding = QStringLiteral(".varnelo-old");
// An empty temporary younger than this may be between its making and its lock.
constexpr qint64 kYoungMs = qint64(60) * 1000;

const QRegularExpression& TemporaryName() {
    static const QRegularExpression re(QStringLiteral("^\\.(.+\\.)?varnelo-tmp-[A-Za-z0-9]{6}$"));
    return re;
}

const QRegularExpression& LockName() {
    static const QRegularExpression re(QStringLiteral("^\\..+\\.varnelo-lock$"));
    return re;
}

const QRegularExpression& OldBytesName() {
    static const QRegularExpression re(QStringLiteral("^\\..+\\.varnelo-old$"));
    return re;
}

bool Fits(const QString& name) {
    return QFile::encodeName(name).size() <= kNameMax;
}

// ".NAME" + ending beside `path`, or ".HASH" + ending for a name too long to take it.
QString Beside(const QString& path, const QString& ending) {
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    QString name = QLatin1Char('.') + info.fileName() + ending;
    if (!Fits(name))
        name = QLatin1Char('.') +
               QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(info.fileName()),
                                                            QCryptographicHash::Sha256)
                                       .toHex()
                                       .left(16)) +
               ending;
    return QDir(info.absolutePath()).filePath(name);
}
} // namespace

QString OwnTemporaryFile(const QString& folder, const QString& fileName, const QByteArray& random) {
    const QString ending = kTemporaryEnding + QString::fromLatin1(random);
    QString name = QLatin1Char('.') + fileName + ending;
    if (!Fits(name))
        name = ending;
    return QDir(folder).filePath(name);
}

QString OwnLockFile(const QString& path) {
    return Beside(path, kLockEnding);
}

QString OwnOldBytesFile(const QString& path) {
    return Beside(path, kOldBytesEnding);
}

bool IsOwnName(const QString& fileName) {
    return fileName == QLatin1StringView(FolderLockName) ||
           TemporaryName().match(fileName).hasMatch() || LockName().match(fileName).hasMatch() ||
           OldBytesName().match(fileName).hasMatch();
}

QByteArray LockFileText() {
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + "\nvarnelo lock\n";
}

bool IsLockFileText(const QByteArray& text) {
    static const QRegularExpression re(
        QStringLiteral("^([0-9]+\\n[^\\n]*\\n[^\\n]*\\n(varnelo lock\\n)?)?$"));
    return text.size() < 1024 && re.match(QString::fromUtf8(text)).hasMatch();
}

int RemoveLeftOwnFiles(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList({QStringLiteral(".*varnelo-tmp-*"), QStringLiteral(".*.varnelo-lock")},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        const bool lock = LockName().match(entry).hasMatch();
        if (!lock && !TemporaryName().match(entry).hasMatch())
            continue;
        const QString name = dir.filePath(entry);
        const Platform::TFile file = Platform::OpenFile(name, Platform::TAccess::Read, false);
        if (!file.IsOpen())
            continue;
        Platform::TFileStatus held, named;
        bool left = Platform::StatusOf(file, held) && held.Kind == Platform::TKind::Regular &&
                    held.Links == 1;
        // Between its making and its lock, a run's temporary looks left over: an empty one of
        // the last minute (either way, for a file server's clock) is spared. One with bytes was
        // locked before they were written, so its run is gone.
        if (left && !lock && held.Size == 0 &&
            qAbs(QDateTime::currentMSecsSinceEpoch() - held.ModifiedMs) < kYoungMs)
            left = false;
        if (left && lock) {
            char text[1024];
            const qint64 n = Platform::ReadAt(file, 0, text, sizeof text);
            left = n >= 0 && IsLockFileText(QByteArray(text, qsizetype(n)));
        }
        // A run that uses the file holds it; one that is gone has let go.
        left = left && Platform::Lock(file, false) && Platform::StatusAt(name, false, named) &&
               Platform::SameFile(named, held);
        if (left && Platform::RemoveFile(name))
            ++removed;
    }
    return removed;
}
