#pragma once

#include <QString>
#include <QtGlobal>

// What differs between the systems the program runs on: files through the system's own handles
// (their locks, names, links and errors), code page 932, the user and the signals. Each system
// has one implementation (PlatformPosix.cpp, PlatformWin32.cpp); what a save or a lock does,
// and in which order, is written once above this in these terms.
//
// A call that fails returns false (or -1, or a file that is not open) and leaves its reason in
// LastError().
namespace Platform {

#ifdef _WIN32
using TNativeFile = void*; // a HANDLE
#else
using TNativeFile = int; // a file descriptor
#endif

// The system's error number: errno, or GetLastError() on Windows.
using TError = int;
TError LastError();
void SetLastError(TError error);
// The system's own words for an error.
QString ErrorText(TError error);

enum class TErrorKind {
    NotFound,    // nothing at the name
    Exists,      // something at the name of a file to be made
    Link,        // a link where none is followed
    Loop,        // too many links
    Busy,        // a lock that another run holds
    Interrupted, // a call to be made again
    NoUnnamed,   // no file without a name here: make a named one
    Io,          // a write that wrote nothing
    DiskFull,
    AccessDenied,
};
bool IsError(TError error, TErrorKind kind);
// An error of that kind, for a reason to give or a test to fake.
TError ErrorOf(TErrorKind kind);

// An open file, closed with its object.
class TFile {
public:
    TFile() = default;
    explicit TFile(TNativeFile native) : m_native(native) {}
    ~TFile() { Close(); }
    TFile(TFile&& other) noexcept : m_native(other.Release()) {}
    TFile& operator=(TFile&& other) noexcept {
        if (this != &other) {
            Close();
            m_native = other.Release();
        }
        return *this;
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool IsOpen() const { return m_native != kNoFile; }
    TNativeFile Native() const { return m_native; }
    void Close();

private:
#ifdef _WIN32
    static inline TNativeFile const kNoFile = reinterpret_cast<TNativeFile>(-1);
#else
    static constexpr TNativeFile kNoFile = -1;
#endif
    TNativeFile Release() {
        const TNativeFile n = m_native;
        m_native = kNoFile;
        return n;
    }
    TNativeFile m_native = kNoFile;
};

enum class TAccess { Read, Write, ReadWrite };

// Opens a file that is there, never waiting (a pipe without a writer is not waited for). With
// `followLinks` false a link at the name is refused (TErrorKind::Link).
TFile OpenFile(const QString& path, TAccess access, bool followLinks);
// Makes a new file at `path`, never through a link nor over what is there (TErrorKind::Exists).
// `mode` is the POSIX mode before the umask.
TFile CreateNewFile(const QString& path, TAccess access, int mode);
// A new file without a name in `folder`, which gets one only from NameFile, so that a run killed
// meanwhile leaves nothing; not open (TErrorKind::NoUnnamed or another error) where the system
// or the folder's file system has none.
TFile CreateUnnamedFile(const QString& folder, TAccess access, int mode);
// Gives a file of CreateUnnamedFile the name `path`, which must be free (TErrorKind::Exists).
bool NameFile(const TFile& file, const QString& path);

enum class TKind { Regular, Folder, Pipe, CharDevice, BlockDevice, Socket, Link, Other };

struct TFileStatus {
    TKind Kind = TKind::Other;
    qint64 Size = 0;
    qint64 Links = 1;
    // No one may write it, whatever the user's rights.
    bool ReadOnly = false;
    // Equal for the same file, through any name or handle.
    quint64 Device = 0;
    quint64 Id = 0;
    // What a replacement takes over (POSIX: owner, group and mode).
    quint32 Owner = 0;
    quint32 Group = 0;
    quint32 Mode = 0;
    // The last change of its bytes, in milliseconds since 1970 (0 when the system does not say).
    qint64 ModifiedMs = 0;
};
bool SameFile(const TFileStatus& a, const TFileStatus& b);

bool StatusOf(const TFile& file, TFileStatus& status);
// With `followLinks` false a link is told as TKind::Link.
bool StatusAt(const QString& path, bool followLinks, TFileStatus& status);
// False for what another user put in a folder that everyone may write to and that keeps each
// user's entries their own (a sticky, world-writable folder such as /tmp): an entry made there by
// neither this user nor the folder's owner, whose link is not followed and whose bytes are not
// taken for the program's own (what the system's protection of such links does). `entry` is the
// entry's own status (a link's, not what it names), `path` its name.
bool TrustedEntry(const QString& path, const TFileStatus& entry);
// True when this user may write the file at `path`.
bool MayWrite(const QString& path);
// Gives a new file what the replaced file `old` has and a replacement keeps; false when it
// cannot (another owner), so that only a write in place keeps it.
bool TakeOver(const TFile& file, const TFileStatus& old);

// Locks the whole file for this run until it is closed; without `wait` a lock that another run
// holds fails at once (TErrorKind::Busy). The system lets go when the run ends in any way.
bool Lock(const TFile& file, bool wait);

// As read(2) and write(2) at the file's position, and pread(2)/pwrite(2) at `offset`: the bytes
// read or written, or -1.
qint64 Read(const TFile& file, char* data, qint64 size);
qint64 Write(const TFile& file, const char* data, qint64 size);
qint64 ReadAt(const TFile& file, qint64 offset, char* data, qint64 size);
qint64 WriteAt(const TFile& file, qint64 offset, const char* data, qint64 size);
bool Rewind(const TFile& file);
bool Truncate(const TFile& file, qint64 size);
// Makes what was written durable.
bool Sync(const TFile& file);

bool RemoveFile(const QString& path);
// Puts the file `from` at the name `to` in one step, replacing the file there.
bool ReplaceFile(const QString& from, const QString& to);
// Readies a finished temporary (written and synced) for ReplaceFile: on POSIX it stays open
// and held until it has replaced the file; Windows replaces only a file that nobody holds open,
// so there it is closed.
void ReadyToReplace(TFile& file);

enum class TCp932 { Char, Incomplete, None };
// What code page 932 makes of `size` (1 or 2) bytes: one UTF-16 character, the start of one,
// or nothing.
TCp932 DecodeCp932Bytes(const char* bytes, int size, char16_t& out);
// The code page 932 bytes of a character (1 or 2, into `out`), 0 when it has none.
int EncodeCp932Char(char16_t c, char out[2]);

// True when the program runs with the system's highest rights (root).
bool IsSuperuser();
// A write beyond the size limit of the run then fails as a write does, instead of ending it.
void IgnoreFileSizeSignal();

} // namespace Platform
