#pragma once

#include "core/Platform.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>

// Text files of the program: a byte-order mark selects UTF-8 or UTF-16 (either byte order),
// otherwise code page 932. Lines end at CR, LF or CR LF. Writing uses code page 932 without a
// mark and ends every line with CR LF.

QString DecodeCp932(QByteArrayView bytes);
// Raises EVarnelo when a character has no code page 932 form.
QByteArray EncodeCp932(const QString& text);
// Writes the code page 932 bytes of `text` at `dst`, which has room for two bytes a character,
// and returns their end; for writers that build a whole file in one buffer. Raises EVarnelo as
// EncodeCp932 does.
char* PutCp932(QStringView text, char* dst);

QString DecodeText(const QByteArray& bytes);
// Splits at CR, LF and CR LF; a final line break adds no empty line.
QStringList SplitLines(const QString& text);
// One line of the program's own tab-separated UTF-8 files: the fields joined by tabs and ended
// by LF; a tab or line break inside a field is written as a blank, so every line keeps its fields.
QByteArray TabSeparatedLine(const QStringList& fields);

// True when `path` is a regular file or a link to one: a folder, pipe or device of that name is
// no file of the program.
bool IsFile(const QString& path);

// Raises EVarnelo when the file cannot be read.
QByteArray ReadFileBytes(const QString& path);
QStringList ReadTextFile(const QString& path);
// Reads a regular file (or a link to one) of at most `limit` bytes; raises EVarnelo, naming the
// file, for anything else: a pipe or a device would block or never end, a huge file would take
// its size in memory.
QByteArray ReadRegularFile(const QString& path, qint64 limit);

// The file that a write to `path` replaces: links followed to the file they name (which may not
// exist yet). Raises EVarnelo, naming `path`, when what stands there is no regular file: a
// folder, a pipe, a device or a socket, which a write must never turn into a file.
QString WriteTarget(const QString& path);

// Replaces the file atomically: the bytes go to a temporary file in the folder of the real file
// (WriteTarget), which is then renamed over it. On any failure the old file is left as it was.
// The replacement keeps the old file's mode, owner and group; a new file gets what the umask
// leaves of 0666. A read-only file is refused. A file with other (hard) links, or one whose
// owner the replacement cannot have, is written in place so that it keeps them: that write is
// not atomic, so its old bytes first wait, whole, beside it; on a failure they are written back,
// and a run killed meanwhile leaves them for PutBackOldBytes (and for the next write of the file).
void WriteFileAtomic(const QString& path, const QByteArray& bytes);
// Puts back what a run killed during a write in place left half written in `folder`: each such
// file gets the old bytes that waited beside it (OwnOldBytesFile), which then go. Only whole
// copies made by this user or the folder's owner are used. Returns the files put back.
QStringList PutBackOldBytes(const QString& folder);
void WriteTextFile(const QString& path, const QStringList& lines);

// The calls by which WriteFileAtomic reaches the disk, so that a test can put a writer that
// fails in their place; the program always uses the system's.
class IFileWriter {
public:
    virtual ~IFileWriter() = default;
    // As write(2): the bytes written, or -1 with Platform::LastError() set.
    virtual long Write(const Platform::TFile& file, const char* data, size_t size) = 0;
    // As rename(2), the finished temporary `from` put over `to`: 0, or -1 with
    // Platform::LastError() set.
    virtual int Rename(const QString& from, const QString& to) = 0;
};
// The system's calls.
IFileWriter& SystemFileWriter();
// Makes `writer` the one WriteFileAtomic uses (null: the system's) and returns the one before.
IFileWriter* SetFileWriter(IFileWriter* writer);
