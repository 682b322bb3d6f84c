#pragma once

#include <QByteArray>
#include <QString>

// The files that the program makes beside the user's for a while: the temporary file of an
// atomic write and the lock of a shared file. Their names are the program's own, so that none
// is ever taken for a user's file or a user's file for one of them:
//   ".NAME.varnelo-tmp-XXXXXX"   the replacement of NAME while it is written
//   ".NAME.varnelo-lock"         the lock of NAME
//   ".NAME.varnelo-old"          NAME's bytes before a write in place, until it has ended
// For a NAME too long to take the ending, ".varnelo-tmp-XXXXXX", ".HASH.varnelo-lock" and
// ".HASH.varnelo-old" (HASH 16 hexadecimal digits of the name's SHA-256). Each is held locked as
// long as it is in use, so that one that nobody holds is known to be left over.

// The temporary's name in `folder` for a write of `fileName`, with `random` (6 letters or
// digits) as its ending.
QString OwnTemporaryFile(const QString& folder, const QString& fileName, const QByteArray& random);
// The lock file of `path`, beside it.
QString OwnLockFile(const QString& path);
// Where the old bytes of `path` wait while it is written in place, beside it.
QString OwnOldBytesFile(const QString& path);
// The folder lock's name inside a program folder.
inline constexpr char FolderLockName[] = ".varnelo.lock";

// True when `fileName` (no folder) is one of the names above, or the folder lock's.
bool IsOwnName(const QString& fileName);

// What a lock file of the program holds: "pid\nprogram\nhost\nvarnelo lock\n". A lock file
// of an earlier version holds the first three lines only, or nothing when its run was killed
// while making it; both are the program's own too.
QByteArray LockFileText();
bool IsLockFileText(const QByteArray& text);

// Removes from `folder` the temporaries and file locks that no run holds: what a run killed in
// the middle of a write or an export left. An empty temporary of the last minute stays: its
// run may have made it and not yet locked it. Links, files with other links and files of other
// names are never touched. Returns how many were removed.
int RemoveLeftOwnFiles(const QString& folder);
