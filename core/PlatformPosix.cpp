/*
 * Carries out the program's file, error and code page 932 calls on Linux. A TFile wraps a
 * descriptor that the open and create calls return and the other calls take; paths go through
 * Name, and both status calls share Fill. A failed system call leaves its reason in errno, which
 * LastError reads and IsError sorts into kinds, so callers ask before another call can overwrite
 * it. The two code page functions each keep one iconv handle from their first use to the end of
 * the program.
 */
#include "core/Platform.h"

#include "core/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

TError LastError() {
    return errno;
}

void SetLastError(TError error) {
    errno = error;
}

QString ErrorText(TError error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// One errno can answer to two kinds: ELOOP is both Link and Loop, ENOENT both NotFound and
// NoUnnamed. The caller asks about the kind that fits the call it just made.
bool IsError(TError error, TErrorKind kind) {
    switch (kind) {
    case TErrorKind::NotFound:
        return error == ENOENT;
    case TErrorKind::Exists:
        return error == EEXIST;
    case TErrorKind::Link:
    case TErrorKind::Loop:
        // O_NOFOLLOW at a link fails as a loop does.
        return error == ELOOP;
    case TErrorKind::Busy:
        return error == EWOULDBLOCK;
    case TErrorKind::Interrupted:
        return error == EINTR;
    // Either half of the unnamed route may fail: open gives EOPNOTSUPP where the file system has
    // no unnamed files, linkat gives EXDEV across mounts, ENOENT without /proc and EPERM where
    // hard links are refused.
    case TErrorKind::NoUnnamed:
        return error == EXDEV || error == ENOENT || error == EOPNOTSUPP || error == EPERM;
    case TErrorKind::Io:
        return error == EIO;
    case TErrorKind::DiskFull:
        return error == ENOSPC;
    case TErrorKind::AccessDenied:
        return error == EACCES;
    }
    return false;
}

// The value given for a kind satisfies IsError for that same kind, so an error set by hand is
// sorted like a real one.
TError ErrorOf(TErrorKind kind) {
    switch (kind) {
    case TErrorKind::NotFound:
        return ENOENT;
    case TErrorKind::Exists:
        return EEXIST;
    case TErrorKind::Link:
    case TErrorKind::Loop:
        return ELOOP;
    case TErrorKind::Busy:
        return EWOULDBLOCK;
    case TErrorKind::Interrupted:
        return EINTR;
    case TErrorKind::NoUnnamed:
        return EOPNOTSUPP;
    case TErrorKind::Io:
        return EIO;
    case TErrorKind::DiskFull:
        return ENOSPC;
    case TErrorKind::AccessDenied:
        return EACCES;
    }
    return EIO;
}

// The result of close is not looked at; a caller that must know its data reached the disk calls
// Sync first.
void TFile::Close() {
    if (IsOpen())
        ::close(Release());
}

namespace {
int Flags(TAccess access) {
    switch (access) {
    case TAccess::Read:
        return O_RDONLY;
    case TAccess::Write:
        return O_WRONLY;
    case TAccess::ReadWrite:
        return O_RDWR;
    }
    return O_RDONLY;
}

QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

TKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return TKind::Regular;
    if (S_ISDIR(mode))
        return TKind::Folder;
    if (S_ISFIFO(mode))
        return TKind::Pipe;
    if (S_ISCHR(mode))
        return TKind::CharDevice;
    if (S_ISBLK(mode))
        return TKind::BlockDevice;
    if (S_ISSOCK(mode))
        return TKind::Socket;
    // Reached only for a status from lstat, since stat follows links.
    if (S_ISLNK(mode))
        return TKind::Link;
    return TKind::Other;
}

void Fill(const struct stat& st, TFileStatus& status) {
    status.Kind = KindOf(st.st_mode);
    status.Size = qint64(st.st_size);
    status.Links = qint64(st.st_nlink);
    // Set only when nobody has a write bit: 0444 counts, 0644 does not. Whether this user may
    // write is MayWrite's question.
    status.ReadOnly = (st.st_mode & 0222) == 0;
    status.Device = quint64(st.st_dev);
    status.Id = quint64(st.st_ino);
    status.Owner = quint32(st.st_uid);
    status.Group = quint32(st.st_gid);
    status.Mode = quint32(st.st_mode);
    // The nanoseconds count forward even before 1970: -1 s and 500000000 ns give -500.
    status.ModifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}
} // namespace

// O_NONBLOCK keeps the open of a pipe without a writer from hanging, so that StatusOf can then
// tell what was opened. O_NOFOLLOW minds only the last part of the path.
TFile OpenFile(const QString& path, TAccess access, bool followLinks) {
    return TFile(::open(Name(path).constData(),
                        Flags(access) | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
}

// O_EXCL makes the check and the creation one step: a name already there, even a dangling link,
// fails with EEXIST. The umask still narrows the mode.
TFile CreateNewFile(const QString& path, TAccess access, int mode) {
    return TFile(::open(Name(path).constData(),
                        O_CREAT | O_EXCL | Flags(access) | O_NOFOLLOW | O_CLOEXEC, mode));
}

// O_TMPFILE needs Write or ReadWrite access. The file disappears when closed unless NameFile has
// linked it.
TFile CreateUnnamedFile(const QString& folder, TAccess access, int mode) {
    return TFile(::open(Name(folder).constData(), O_TMPFILE | Flags(access) | O_CLOEXEC, mode));
}

// Descriptor 7 is linked through /proc/self/fd/7; without AT_SYMLINK_FOLLOW the link in /proc
// itself would be meant. An existing name is never replaced.
bool NameFile(const TFile& file, const QString& path) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Native());
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, Name(path).constData(),
                    AT_SYMLINK_FOLLOW) == 0;
}

// Inode numbers repeat between file systems, so the device must match too. Two hard links to one
// file compare equal.
bool SameFile(const TFileStatus& a, const TFileStatus& b) {
    return a.Device == b.Device && a.Id == b.Id;
}

bool StatusOf(const TFile& file, TFileStatus& status) {
    struct stat st {};
    if (::fstat(file.Native(), &st) != 0)
        return false;
    Fill(st, status);
    return true;
}

bool StatusAt(const QString& path, bool followLinks, TFileStatus& status) {
    struct stat st {};
    const QByteArray name = Name(path);
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return false;
    Fill(st, status);
    return true;
}

// In a sticky folder that all may write, such as /tmp with mode 1777, an entry passes only if it
// belongs to the effective user or the folder's owner. With user 1000 and a folder of user 0, an
// entry of user 1001 fails.
bool TrustedEntry(const QString& path, const TFileStatus& entry) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return false;
    const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return !shared || entry.Owner == quint32(::geteuid()) || entry.Owner == quint32(st.st_uid);
}

bool MayWrite(const QString& path) {
    return ::access(Name(path).constData(), W_OK) == 0;
}

bool TakeOver(const TFile& file, const TFileStatus& old) {
    struct stat now {};
    if (::fstat(file.Native(), &now) != 0)
        return false;
    // The owner goes first because fchown may clear the set-id bits that fchmod then restores. It
    // is skipped when nothing differs, and the mask drops the file type: 0100644 becomes 0644.
    if ((now.st_uid != old.Owner || now.st_gid != old.Group) &&
        ::fchown(file.Native(), old.Owner, old.Group) != 0)
        return false;
    return ::fchmod(file.Native(), old.Mode & 07777) == 0;
}

// Without waiting, a held lock fails as Busy; a wait can end as Interrupted when a signal comes.
bool Lock(const TFile& file, bool wait) {
    return ::flock(file.Native(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0;
}

// May return fewer bytes than asked, 0 at the end and -1 on failure, so callers loop for a full
// read.
qint64 Read(const TFile& file, char* data, qint64 size) {
    return ::read(file.Native(), data, size_t(size));
}

qint64 Write(const TFile& file, const char* data, qint64 size) {
    return ::write(file.Native(), data, size_t(size));
}

qint64 ReadAt(const TFile& file, qint64 offset, char* data, qint64 size) {
    return ::pread(file.Native(), data, size_t(size), off_t(offset));
}

qint64 WriteAt(const TFile& file, qint64 offset, const char* data, qint64 size) {
    return ::pwrite(file.Native(), data, size_t(size), off_t(offset));
}

bool Rewind(const TFile& file) {
    return ::lseek(file.Native(), 0, SEEK_SET) == 0;
}

bool Truncate(const TFile& file, qint64 size) {
    return ::ftruncate(file.Native(), off_t(size)) == 0;
}

bool Sync(const TFile& file) {
    return ::fsync(file.Native()) == 0;
}

bool RemoveFile(const QString& path) {
    return ::unlink(Name(path).constData()) == 0;
}

bool ReplaceFile(const QString& from, const QString& to) {
    // rename(2) replaces the old file atomically.
    return std::rename(Name(from).constData(), Name(to).constData()) == 0;
}

// rename works on an open file, so nothing is closed here; the Windows version does close it, so
// callers must not use the file afterwards.
void ReadyToReplace(TFile& /*file*/) {}

namespace {
// Code page 932 is glibc's iconv's, part of the C library.
struct TIconv {
    iconv_t cd;
    // A throw here leaves no object, so the destructor never closes the failed handle.
    TIconv(const char* to, const char* from) : cd(iconv_open(to, from)) {
        // iconv's own failure value. NOLINTNEXTLINE(performance-no-int-to-ptr)
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw EVarnelo(QStringLiteral("%1 から %2 への変換がありません")
                               .arg(QString::fromLatin1(from), QString::fromLatin1(to)));
    }
    ~TIconv() { iconv_close(cd); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
};
} // namespace

TCp932 DecodeCp932Bytes(const char* bytes, int size, char16_t& out) {
    static TIconv h("UTF-16LE", "CP932");
    // Clears any state an earlier call left in the shared handle.
    iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = size_t(size);
    char16_t buf[4];
    char* outPtr = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    const size_t r = iconv(h.cd, &in, &inLeft, &outPtr, &outLeft);
    // EINVAL means the bytes end inside a character, as a lone 0x81 does; other failures mean no
    // character at all.
    if (r == size_t(-1))
        return errno == EINVAL ? TCp932::Incomplete : TCp932::None;
    // Exactly one UTF-16 unit must come out: 0x41 leaves 6 of 8 bytes free and passes, while "AB"
    // leaves 4 and is refused.
    if (inLeft != 0 || outLeft != sizeof buf - 2)
        return TCp932::None;
    out = buf[0];
    return TCp932::Char;
}

// Returns the number of bytes, or 0 when the character has no form, as with half a surrogate pair.
// For a single byte out[1] is left unset.
int EncodeCp932Char(char16_t c, char out[2]) {
    static TIconv h("CP932", "UTF-16LE");
    iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(&c);
    size_t inLeft = 2;
    char buf[8];
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    const size_t r = iconv(h.cd, &in, &inLeft, &outPtr, &outLeft);
    const size_t n = sizeof buf - outLeft;
    if (r == size_t(-1) || n == 0 || n > 2)
        return 0;
    out[0] = buf[0];
    if (n == 2)
        out[1] = buf[1];
    return int(n);
}

bool IsSuperuser() {
    return ::geteuid() == 0;
}

// By default SIGXFSZ ends the process; ignored, a write past the size limit fails with EFBIG,
// which matches none of IsError's kinds.
void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace Platform
