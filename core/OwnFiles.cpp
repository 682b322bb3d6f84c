#include "core/OwnFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The longest name most file systems take, in bytes.
constexpr qsizetype kNameMax = 255;

const QString kTemporaryEnding = QStringLiteral(".varnelo-tmp-");
const QString kLockEnding = QStringLiteral(".varnelo-lock");

const QRegularExpression& TemporaryName() {
    static const QRegularExpression re(QStringLiteral("^\\.(.+\\.)?varnelo-tmp-[A-Za-z0-9]{6}$"));
    return re;
}

const QRegularExpression& LockName() {
    static const QRegularExpression re(QStringLiteral("^\\..+\\.varnelo-lock$"));
    return re;
}

bool Fits(const QString& name) {
    return QFile::encodeName(name).size() <= kNameMax;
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
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    QString name = QLatin1Char('.') + info.fileName() + kLockEnding;
    if (!Fits(name))
        name = QLatin1Char('.') +
               QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(info.fileName()),
                                                            QCryptographicHash::Sha256)
                                       .toHex()
                                       .left(16)) +
               kLockEnding;
    return QDir(info.absolutePath()).filePath(name);
}

bool IsOwnName(const QString& fileName) {
    return fileName == QLatin1StringView(FolderLockName) ||
           TemporaryName().match(fileName).hasMatch() || LockName().match(fileName).hasMatch();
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
        const QByteArray name = QFile::encodeName(dir.filePath(entry));
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {
        }, named{};
        bool left = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1;
        if (left && lock) {
            char text[1024];
            const ssize_t n = ::pread(fd, text, sizeof text, 0);
            left = n >= 0 && IsLockFileText(QByteArray(text, qsizetype(n)));
        }
        // A run that uses the file holds it; one that is gone has let go.
        left = left && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
               ::lstat(name.constData(), &named) == 0 && named.st_dev == held.st_dev &&
               named.st_ino == held.st_ino;
        if (left && ::unlink(name.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
