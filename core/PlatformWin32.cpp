#include "core/Platform.h"

#include <QDir>

#include <windows.h>

#include <winioctl.h>

// Windows names its own call so; here the name is the program's.
#undef ReplaceFile

namespace Platform {

namespace {
// A link where none is followed, and a chain of links too long: Windows' own words for them
// (the first, ERROR_STOPPED_ON_SYMLINK, is missing from MinGW's headers).
constexpr DWORD kLinkError = 681;
constexpr DWORD kLoopError = ERROR_CANT_RESOLVE_FILENAME;

HANDLE H(const TFile& file) {
    return static_cast<HANDLE>(file.Native());
}

// The name as the wide calls take it; an absolute one in its long form, so that a path past
// MAX_PATH (a long table name in a deep folder) works as it does on Linux.
std::wstring Name(const QString& path) {
    QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\")))
        ; // already a long or a device name
    else if (native.startsWith(QLatin1String("\\\\")))
        native = QLatin1String("\\\\?\\UNC\\") + native.mid(2);
    else if (native.size() >= 3 && native[1] == u':' && native[2] == u'\\')
        native = QLatin1String("\\\\?\\") + native;
    return native.toStdWString();
}

// A file being deleted keeps its name until its last handle closes, and every open of it is
// refused meanwhile. For the program that name is already gone; one to be made is still there.
bool DeletePending() {
    using TGetStatus = LONG(WINAPI*)();
    static const auto getStatus = reinterpret_cast<TGetStatus>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
    constexpr LONG kStatusDeletePending = LONG(0xC0000056);
    return getStatus && GetLastError() == ERROR_ACCESS_DENIED &&
           getStatus() == kStatusDeletePending;
}

DWORD Rights(TAccess access) {
    switch (access) {
    case TAccess::Read:
        return GENERIC_READ;
    case TAccess::Write:
        return GENERIC_WRITE;
    case TAccess::ReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    }
    return GENERIC_READ;
}

// Every handle of the program lets the others read, write, rename and delete, as a descriptor
// does: a lock is a lock of its own, never a file that cannot be opened.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True for the reparse points that name another place (symbolic links, junctions), which a
// program's file must never be reached through where links are not followed.
bool IsLinkTag(DWORD tag) {
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

bool IsLinkHandle(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(tag.ReparseTag);
}

HANDLE Open(const QString& path, DWORD rights, DWORD disposition, DWORD flags) {
    return CreateFileW(Name(path).c_str(), rights, kShareAll, nullptr, disposition, flags, nullptr);
}

// The part of a file that a lock covers: one byte far past any end, so that a lock never
// stops a read of what the file says (Windows' locks bar reads of what they cover).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
} // namespace

TError LastError() {
    return TError(GetLastError());
}

void SetLastError(TError error) {
    ::SetLastError(DWORD(error));
}

QString ErrorText(TError error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out =
        n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("Error %1").arg(error);
    if (text)
        LocalFree(text);
    // A reason stands inside the program's own sentence, as strerror's do.
    if (out.endsWith(u'.'))
        out.chop(1);
    return out;
}

bool IsError(TError error, TErrorKind kind) {
    const auto e = DWORD(error);
    switch (kind) {
    case TErrorKind::NotFound:
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    case TErrorKind::Exists:
        return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
    case TErrorKind::Link:
        return e == kLinkError;
    case TErrorKind::Loop:
        return e == kLoopError;
    case TErrorKind::Busy:
        return e == ERROR_LOCK_VIOLATION;
    case TErrorKind::Interrupted:
        return false;
    case TErrorKind::NoUnnamed:
        return e == ERROR_NOT_SUPPORTED;
    case TErrorKind::Io:
        return e == ERROR_WRITE_FAULT;
    case TErrorKind::DiskFull:
        return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL;
    case TErrorKind::AccessDenied:
        return e == ERROR_ACCESS_DENIED;
    }
    return false;
}

TError ErrorOf(TErrorKind kind) {
    switch (kind) {
    case TErrorKind::NotFound:
        return ERROR_FILE_NOT_FOUND;
    case TErrorKind::Exists:
        return ERROR_FILE_EXISTS;
    case TErrorKind::Link:
        return kLinkError;
    case TErrorKind::Loop:
        return kLoopError;
    case TErrorKind::Busy:
        return ERROR_LOCK_VIOLATION;
    case TErrorKind::Interrupted:
        return ERROR_OPERATION_ABORTED;
    case TErrorKind::NoUnnamed:
        return ERROR_NOT_SUPPORTED;
    case TErrorKind::Io:
        return ERROR_WRITE_FAULT;
    case TErrorKind::DiskFull:
        return ERROR_DISK_FULL;
    case TErrorKind::AccessDenied:
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_WRITE_FAULT;
}

void TFile::Close() {
    if (IsOpen())
        CloseHandle(static_cast<HANDLE>(Release()));
}

TFile OpenFile(const QString& path, TAccess access, bool followLinks) {
    // A folder opens for reading, as on Linux, so that what it is can be told.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                        (access == TAccess::Read ? FILE_FLAG_BACKUP_SEMANTICS : 0) |
                        (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE h = Open(path, Rights(access), OPEN_EXISTING, flags);
    if (h == INVALID_HANDLE_VALUE) {
        if (DeletePending())
            SetLastError(ERROR_FILE_NOT_FOUND);
        return {};
    }
    if (!followLinks && IsLinkHandle(h)) {
        CloseHandle(h);
        SetLastError(kLinkError);
        return {};
    }
    return TFile(h);
}

TFile CreateNewFile(const QString& path, TAccess access, int /*mode*/) {
    // A new file gets the folder's inherited rights, as every program's does.
    const HANDLE h = Open(path, Rights(access), CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) {
        if (DeletePending())
            SetLastError(ERROR_FILE_EXISTS);
        return {};
    }
    return TFile(h);
}

TFile CreateUnnamedFile(const QString& /*folder*/, TAccess /*access*/, int /*mode*/) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return {};
}

bool NameFile(const TFile& /*file*/, const QString& /*path*/) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool SameFile(const TFileStatus& a, const TFileStatus& b) {
    return a.Device == b.Device && a.Id == b.Id;
}

bool StatusOf(const TFile& file, TFileStatus& status) {
    const HANDLE h = H(file);
    status = TFileStatus{};
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        status.Kind = TKind::CharDevice;
        return true;
    case FILE_TYPE_PIPE:
        status.Kind = TKind::Pipe;
        return true;
    default:
        if (GetLastError() != NO_ERROR)
            return false;
        status.Kind = TKind::Other;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return false;
    if (IsLinkHandle(h))
        status.Kind = TKind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.Kind = TKind::Folder;
    else
        status.Kind = TKind::Regular;
    status.Size = qint64(quint64(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    status.Links = qint64(info.nNumberOfLinks);
    status.ReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.Device = info.dwVolumeSerialNumber;
    status.Id = quint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    status.Mode = info.dwFileAttributes;
    // FILETIME counts 100 ns steps from 1601.
    const quint64 written =
        quint64(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    status.ModifiedMs = written ? qint64((written - 116444736000000000ull) / 10000) : 0;
    return true;
}

bool StatusAt(const QString& path, bool followLinks, TFileStatus& status) {
    const HANDLE h =
        Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
             FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT));
    if (h == INVALID_HANDLE_VALUE) {
        if (DeletePending())
            SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const TFile file(h);
    return StatusOf(file, status);
}

bool TrustedEntry(const QString& /*path*/, const TFileStatus& /*entry*/) {
    // Windows has no folder whose entries are each their maker's own: who may put a file or a
    // link in a folder is the folder's rights, which keep out whom they keep out.
    return true;
}

bool MayWrite(const QString& path) {
    const HANDLE h = Open(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    // Only the user's rights count here: a file that another program holds open is written
    // or refused by the replace itself, which then says why.
    return GetLastError() != ERROR_ACCESS_DENIED;
}

bool TakeOver(const TFile& file, const TFileStatus& old) {
    // ReplaceFileW gives the replacement the old file's rights and attributes; the attributes
    // are set here too, as wine's ReplaceFileW leaves them behind. (A read-only file is never
    // replaced.)
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if ((old.Mode & kKept) == 0)
        return true;
    // Times of 0 stay as they are.
    FILE_BASIC_INFO info{};
    info.FileAttributes = old.Mode & kKept;
    SetFileInformationByHandle(H(file), FileBasicInfo, &info, sizeof info);
    return true;
}

bool Lock(const TFile& file, bool wait) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(H(file), LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0,
                      1, 0, &at) != 0;
}

namespace {
// ReadFile and WriteFile take at most 4 GB a call.
DWORD Chunk(qint64 size) {
    return DWORD(std::min<qint64>(size, 1 << 30));
}

OVERLAPPED At(qint64 offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    return at;
}
} // namespace

qint64 Read(const TFile& file, char* data, qint64 size) {
    DWORD n = 0;
    if (!ReadFile(H(file), data, Chunk(size), &n, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return qint64(n);
}

qint64 Write(const TFile& file, const char* data, qint64 size) {
    DWORD n = 0;
    if (!WriteFile(H(file), data, Chunk(size), &n, nullptr))
        return -1;
    return qint64(n);
}

// At an offset, as pread(2) and pwrite(2); unlike them they move the file's position, which
// the program never reads after them.
qint64 ReadAt(const TFile& file, qint64 offset, char* data, qint64 size) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!ReadFile(H(file), data, Chunk(size), &n, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return qint64(n);
}

qint64 WriteAt(const TFile& file, qint64 offset, const char* data, qint64 size) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!WriteFile(H(file), data, Chunk(size), &n, &at))
        return -1;
    return qint64(n);
}

bool Rewind(const TFile& file) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(H(file), zero, nullptr, FILE_BEGIN) != 0;
}

bool Truncate(const TFile& file, qint64 size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(H(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool Sync(const TFile& file) {
    return FlushFileBuffers(H(file)) != 0;
}

bool RemoveFile(const QString& path) {
    return DeleteFileW(Name(path).c_str()) != 0;
}

bool ReplaceFile(const QString& from, const QString& to) {
    const std::wstring src = Name(from), dst = Name(to);
    // A file that another program holds open without leave to delete it cannot be replaced;
    // asked first, as ReplaceFileW may leave a file of its own in the folder when it fails so.
    const HANDLE probe = CreateFileW(dst.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        return false;
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    // Over a file that is there: it keeps its attributes, rights and creation time.
    if (ReplaceFileW(dst.c_str(), src.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr))
        return true;
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
        return false;
    // No file there yet: the temporary gets its name, on the disk before the call returns.
    return MoveFileExW(src.c_str(), dst.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void ReadyToReplace(TFile& file) {
    // ReplaceFileW opens the replacement sharing nothing.
    file.Close();
}

namespace {
constexpr UINT kCp932 = 932;

// Where Windows' code page 932 and glibc's differ, the program keeps glibc's: the bytes of a
// table are the same on both. glibc writes these nine characters, which Windows refuses...
struct TByteForm {
    char16_t Char;
    char Bytes[2];
    int Size;
};
constexpr TByteForm kGlibcOnly[] = {
    {0x00A2, {'\x81', '\x91'}, 2}, {0x00A3, {'\x81', '\x92'}, 2}, {0x00A5, {'\x5C', 0}, 1},
    {0x00AC, {'\x81', '\xCA'}, 2}, {0x2014, {'\x81', '\x5C'}, 2}, {0x2016, {'\x81', '\x61'}, 2},
    {0x203E, {'\x7E', 0}, 1},      {0x2212, {'\x81', '\x7C'}, 2}, {0x301C, {'\x81', '\x60'}, 2},
};
// ... and refuses these, which Windows writes as the single bytes 0x80, 0xA0, 0xFD, 0xFE and
// 0xFF; glibc reads none of those bytes either.
constexpr char16_t kWindowsOnly[] = {0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3};
constexpr uchar kWindowsOnlyBytes[] = {0x80, 0xA0, 0xFD, 0xFE, 0xFF};
} // namespace

TCp932 DecodeCp932Bytes(const char* bytes, int size, char16_t& out) {
    if (size == 1) {
        for (const uchar b : kWindowsOnlyBytes)
            if (uchar(bytes[0]) == b)
                return TCp932::None;
        if (IsDBCSLeadByteEx(kCp932, BYTE(bytes[0])))
            return TCp932::Incomplete;
    }
    wchar_t buf[4];
    const int n = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes, size, buf, 4);
    if (n != 1)
        return TCp932::None;
    out = char16_t(buf[0]);
    return TCp932::Char;
}

int EncodeCp932Char(char16_t c, char out[2]) {
    for (const TByteForm& f : kGlibcOnly)
        if (f.Char == c) {
            out[0] = f.Bytes[0];
            out[1] = f.Bytes[1];
            return f.Size;
        }
    for (const char16_t w : kWindowsOnly)
        if (w == c)
            return 0;
    const wchar_t in = wchar_t(c);
    char buf[4];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, &in, 1, buf, sizeof buf,
                                      nullptr, &usedDefault);
    if (n <= 0 || n > 2 || usedDefault)
        return 0;
    out[0] = buf[0];
    if (n == 2)
        out[1] = buf[1];
    return n;
}

bool IsSuperuser() {
    // Windows has no user whose rights pass over every file's own: an administrator meets
    // read-only files and rights as everyone does.
    return false;
}

void IgnoreFileSizeSignal() {
    // Windows has no file size signal: a write past a limit fails as a write.
}

} // namespace Platform
