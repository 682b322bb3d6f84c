#include "core/TextFile.h"

#include "core/Errors.h"
#include "core/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iconv.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

class TSystemFileWriter : public IFileWriter {
public:
    long Write(int fd, const char* data, size_t size) override { return ::write(fd, data, size); }
    int Rename(const char* from, const char* to) override { return std::rename(from, to); }
};

IFileWriter* g_fileWriter = nullptr;

IFileWriter& FileWriter() {
    return g_fileWriter ? *g_fileWriter : SystemFileWriter();
}

struct IconvHandle {
    iconv_t cd;
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        // iconv's own failure value. NOLINTNEXTLINE(performance-no-int-to-ptr)
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw EVarnelo(QStringLiteral("No converter from %1 to %2")
                               .arg(QString::fromLatin1(from), QString::fromLatin1(to)));
    }
    ~IconvHandle() { iconv_close(cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
};

} // namespace

namespace {
constexpr char16_t kNoChar = 0xFFFF; // no CP932 character ends here

// Code page 932 as glibc's iconv reads it, as tables: every single byte and every pair after
// a lead byte, asked of iconv once per process. Decoding a station list then costs a table
// read per character instead of a trip through iconv.
struct TCp932Tables {
    std::array<char16_t, 256> Single;
    std::array<bool, 256> Lead;
    std::vector<char16_t> Pair; // [lead << 8 | trail]

    TCp932Tables() : Pair(65536, kNoChar) {
        IconvHandle h("UTF-16LE", "CP932");
        auto convert = [&](const char* bytes, size_t n, char16_t& out) {
            iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(bytes);
            size_t inLeft = n;
            char16_t buf[4];
            char* outPtr = reinterpret_cast<char*>(buf);
            size_t outLeft = sizeof buf;
            const size_t r = iconv(h.cd, &in, &inLeft, &outPtr, &outLeft);
            const bool one = r != size_t(-1) && inLeft == 0 && outLeft == sizeof buf - 2;
            out = one ? buf[0] : kNoChar;
            return r == size_t(-1) ? errno : 0;
        };
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            Lead[size_t(b)] = convert(&c, 1, Single[size_t(b)]) == EINVAL;
            if (!Lead[size_t(b)])
                continue;
            for (int t = 0; t < 256; ++t) {
                const char pair[2] = {c, char(t)};
                convert(pair, 2, Pair[size_t(b << 8 | t)]);
            }
        }
    }
};
} // namespace

QString DecodeCp932(QByteArrayView bytes) {
    static const TCp932Tables tables;
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype o = 0;
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        char16_t c = tables.Single[b];
        if (c != kNoChar) {
            ++i;
        } else if (tables.Lead[b] && i + 1 < n &&
                   (c = tables.Pair[size_t(b) << 8 | p[i + 1]]) != kNoChar) {
            i += 2;
        } else {
            // A byte that is no code page 932 character becomes U+FFFD and reading goes on,
            // as a Windows text reader does; saving such text later reports it.
            c = 0xFFFD;
            ++i;
        }
        dst[o++] = c;
    }
    out.truncate(o);
    return out;
}

// What iconv makes of each character is asked once per character and process: a table line
// is mostly ASCII digits, and the same few hundred characters of the names come back every
// time. An entry is 0 when not yet asked, else its byte count in the high half and the bytes.
char* PutCp932(QStringView text, char* dst) {
    static std::vector<uint32_t> cache(65536, 0);
    static IconvHandle h("CP932", "UTF-16LE");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Code page 932 keeps ASCII as it is.
        if (u < 0x80) {
            *dst++ = char(u);
            continue;
        }
        uint32_t& e = cache[u];
        if (e == 0) {
            iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
            char* in = reinterpret_cast<char*>(const_cast<char16_t*>(&u));
            size_t inLeft = 2;
            char buf[8];
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            const size_t r = iconv(h.cd, &in, &inLeft, &outPtr, &outLeft);
            const size_t n = sizeof buf - outLeft;
            e = r == size_t(-1) || n == 0 || n > 2
                    ? 0xFFFFFFFFu
                    : (uint32_t(n) << 16) | uchar(buf[0]) |
                          (n == 2 ? uint32_t(uchar(buf[1])) << 8 : 0);
        }
        if (e == 0xFFFFFFFFu) {
            const QChar c = text[i];
            throw EVarnelo(
                QStringLiteral("The character '%1' (U+%2) cannot be written in Shift_JIS")
                    .arg(QString(c))
                    .arg(c.unicode(), 4, 16, QLatin1Char('0')));
        }
        *dst++ = char(e & 0xFF);
        if ((e >> 16) == 2)
            *dst++ = char((e >> 8) & 0xFF);
    }
    return dst;
}

QByteArray EncodeCp932(const QString& text) {
    QByteArray out(2 * text.size(), Qt::Uninitialized);
    out.truncate(PutCp932(text, out.data()) - out.constData());
    return out;
}

QString DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    return DecodeCp932(bytes);
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool IsFile(const QString& path) {
    return QFileInfo(path).isFile();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EVarnelo(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EVarnelo(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return bytes;
}

QStringList ReadTextFile(const QString& path) {
    return SplitLines(DecodeText(ReadFileBytes(path)));
}

// Reads a regular file of at most `limit` bytes. Opened without blocking, so that a pipe
// without a writer is refused rather than waited for, and checked on the open descriptor, so
// that what was checked is what is read.
QByteArray ReadRegularFile(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EVarnelo(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct TCloser {
        int fd;
        ~TCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EVarnelo(QStringLiteral("Cannot read file \"%1\". %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        throw EVarnelo(QStringLiteral("\"%1\" is not a regular file.").arg(path));
    const auto tooLarge = [&] {
        return EVarnelo(
            QStringLiteral("The file \"%1\" is larger than %2 bytes.").arg(path).arg(limit));
    };
    if (st.st_size > limit)
        throw tooLarge();
    // The file may grow while it is read: one byte more than the limit tells.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                throw tooLarge();
            bytes.resize(std::min<qsizetype>(qsizetype(limit) + 1, 2 * got + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EVarnelo(QStringLiteral("Cannot read file \"%1\". %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        throw tooLarge();
    bytes.truncate(got);
    return bytes;
}

namespace {
QString KindOfFile(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}
} // namespace

QString WriteTarget(const QString& path) {
    auto refuse = [&](const QString& why) {
        return EVarnelo(QStringLiteral("Cannot create file \"%1\". %2").arg(path, why));
    };
    QString target = QFileInfo(path).absoluteFilePath();
    // A lock or a temporary of this program is no file to write, through a link or not.
    auto own = [&](const QString& file) {
        if (IsOwnName(QFileInfo(file).fileName()))
            throw refuse(
                QStringLiteral("Its name is one that Varnelo keeps for its own temporary files "
                               "and locks; nothing was written."));
    };
    own(target);
    // Links are followed by hand so that a dangling one still names the file to make; a
    // loop ends like the system's own resolution does.
    for (int hops = 0;; ++hops) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(target);
        if (::stat(name.constData(), &st) == 0) {
            // A pipe, device or folder would be replaced by a regular file, and a process
            // substitution's /dev/fd/N names a pipe that no rename can reach.
            if (!S_ISREG(st.st_mode))
                throw refuse(QStringLiteral("It is %1, not a regular file; nothing was written.")
                                 .arg(KindOfFile(st.st_mode)));
            QString real = QFileInfo(target).canonicalFilePath();
            if (real.isEmpty())
                throw refuse(QStringLiteral("Its real place cannot be found."));
            own(real);
            return real;
        }
        if (errno != ENOENT)
            throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
        struct stat lst {};
        if (::lstat(name.constData(), &lst) != 0 || !S_ISLNK(lst.st_mode)) {
            own(target);
            return target;
        }
        if (hops >= 40)
            throw refuse(QString::fromLocal8Bit(std::strerror(ELOOP)));
        target = QFileInfo(target).symLinkTarget();
        if (target.isEmpty())
            throw refuse(QStringLiteral("Its link cannot be read."));
    }
}

IFileWriter& SystemFileWriter() {
    static TSystemFileWriter writer;
    return writer;
}

IFileWriter* SetFileWriter(IFileWriter* writer) {
    return std::exchange(g_fileWriter, writer);
}

namespace {
// Writes all of `bytes` to `fd` and makes them durable; an empty text on success, else why not.
QString WriteAllAndSync(int fd, const QByteArray& bytes) {
    // Straight to the descriptor: QFile reports a short write on a full disk as "Unknown
    // error", having lost the errno that says why.
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const long n = FileWriter().Write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
        p += n;
        left -= n;
    }
    // A finished table must survive a power cut that follows the rename.
    if (::fsync(fd) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

namespace {
QString SystemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Six letters or digits for a temporary's name.
QByteArray RandomEnding() {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray ending(6, '0');
    for (char& c : ending)
        c = kDigits[QRandomGenerator::global()->bounded(62)];
    return ending;
}

// Gives the replacement what the old file has (mode, owner and group); false when it cannot
// have them, so that only a write in place keeps them. A new file keeps what the umask gave.
bool TakeOver(int fd, const struct stat* old) {
    if (!old)
        return true;
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0)
        return false;
    return ::fchmod(fd, old->st_mode & 07777) == 0;
}

// Writes the file through a temporary in its folder, renamed over it; false (and nothing
// written) when the replacement could not have the old file's owner. Raises with the reason
// on a failure, leaving the old file as it was.
bool ReplaceAtomically(const QFileInfo& info, const QByteArray& bytes, const struct stat* old,
                       const std::function<EVarnelo(const QString&)>& fail) {
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    auto temporary = [&] {
        return QFile::encodeName(
            OwnTemporaryFile(info.absolutePath(), info.fileName(), RandomEnding()));
    };
    // The bytes go to a file without a name, which gets one only when it is whole and is then
    // renamed at once: a run killed while it writes leaves nothing behind. It is held with
    // flock(2) until then, so that a clean-up of left temporaries passes it by. New files get
    // what the umask leaves of 0666, as every editor's do.
    TFd unnamed{::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)};
    if (unnamed.fd >= 0) {
        if (!TakeOver(unnamed.fd, old))
            return false;
        ::flock(unnamed.fd, LOCK_EX);
        const QString why = WriteAllAndSync(unnamed.fd, bytes);
        if (!why.isEmpty())
            throw fail(why);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed.fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporary();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST)
                    continue;
                break; // no /proc, or a file system that cannot link it: the named way
            }
            if (FileWriter().Rename(name.constData(), to.constData()) != 0) {
                const int err = errno;
                ::unlink(name.constData());
                throw fail(SystemText(err));
            }
            return true;
        }
    }

    QByteArray name;
    TFd named;
    for (int attempt = 0; attempt < 100 && named.fd < 0; ++attempt) {
        name = temporary();
        named.fd =
            ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (named.fd < 0 && errno != EEXIST)
            throw fail(SystemText(errno));
    }
    if (named.fd < 0)
        throw fail(SystemText(EEXIST));
    ::flock(named.fd, LOCK_EX);
    auto drop = [&] { ::unlink(name.constData()); };
    if (!TakeOver(named.fd, old)) {
        drop();
        return false;
    }
    const QString why = WriteAllAndSync(named.fd, bytes);
    if (!why.isEmpty()) {
        drop();
        throw fail(why);
    }
    // rename(2) replaces the old file atomically.
    if (FileWriter().Rename(name.constData(), to.constData()) != 0) {
        const int err = errno;
        drop();
        throw fail(SystemText(err));
    }
    return true;
}

// Writes the file in place, keeping its links and owner. Not atomic: on a failure the old
// bytes are written back.
void WriteInPlace(const QFileInfo& info, const QByteArray& bytes, const struct stat& old,
                  const std::function<EVarnelo(const QString&)>& fail) {
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    TFd fd{::open(to.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (fd.fd < 0)
        throw fail(SystemText(errno));
    struct stat now {};
    if (::fstat(fd.fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        throw fail(QStringLiteral("It changed while it was written; nothing was written."));
    QByteArray before(qsizetype(now.st_size), Qt::Uninitialized);
    if (::pread(fd.fd, before.data(), size_t(before.size()), 0) != before.size())
        throw fail(SystemText(errno));
    QString why =
        ::lseek(fd.fd, 0, SEEK_SET) == 0 ? WriteAllAndSync(fd.fd, bytes) : SystemText(errno);
    if (why.isEmpty() && (::ftruncate(fd.fd, bytes.size()) != 0 || ::fsync(fd.fd) != 0))
        why = SystemText(errno);
    if (why.isEmpty())
        return;
    const bool restored =
        ::pwrite(fd.fd, before.constData(), size_t(before.size()), 0) == before.size() &&
        ::ftruncate(fd.fd, before.size()) == 0 && ::fsync(fd.fd) == 0;
    throw fail(why + (restored ? QStringLiteral("; the old file was written back")
                               : QStringLiteral("; the file may be incomplete")));
}
} // namespace

void WriteFileAtomic(const QString& path, const QByteArray& bytes) {
    // The real file is replaced in its own folder; a link to it stays a link.
    const QFileInfo info(WriteTarget(path));
    auto fail = [&](const QString& why) {
        return EVarnelo(QStringLiteral("Cannot create file \"%1\". %2").arg(path, why));
    };
    // What a killed write left in this folder goes before the next one starts.
    RemoveLeftOwnFiles(info.absolutePath());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    struct stat old {};
    const bool exists = ::stat(to.constData(), &old) == 0;
    if (exists && ((old.st_mode & 0222) == 0 || ::access(to.constData(), W_OK) != 0))
        throw fail(QStringLiteral("It is read-only; nothing was written."));
    // A file with other links keeps them, and one of another owner keeps its owner, as careful
    // editors keep them: such a file is written in place.
    if (exists && old.st_nlink > 1)
        return WriteInPlace(info, bytes, old, fail);
    if (!ReplaceAtomically(info, bytes, exists ? &old : nullptr, fail))
        WriteInPlace(info, bytes, old, fail);
}

void WriteTextFile(const QString& path, const QStringList& lines) {
    // Line by line into one buffer, without a whole text in between.
    qsizetype size = 0;
    for (const QString& l : lines)
        size += 2 * l.size() + 2;
    QByteArray bytes(size, Qt::Uninitialized);
    char* dst = bytes.data();
    for (const QString& l : lines) {
        dst = PutCp932(l, dst);
        *dst++ = '\r';
        *dst++ = '\n';
    }
    bytes.truncate(dst - bytes.constData());
    WriteFileAtomic(path, bytes);
}

QByteArray TabSeparatedLine(const QStringList& fields) {
    QByteArray line;
    for (const QString& field : fields) {
        QByteArray bytes = field.toUtf8();
        for (char& c : bytes)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        line += bytes;
        line += '\t';
    }
    if (line.isEmpty())
        line += '\n';
    else
        line[line.size() - 1] = '\n';
    return line;
}
