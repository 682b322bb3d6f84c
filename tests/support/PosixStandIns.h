#pragma once

// The POSIX calls with which tests lay their traps (named pipes, second names, other owners),
// for a Windows build: there each fails, and the rows that need one skip before they call it.

#ifdef _WIN32
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

inline constexpr bool kPosixTraps = false;
inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}
inline int link(const char*, const char*) {
    errno = ENOSYS;
    return -1;
}
inline int chown(const char*, int, int) {
    errno = ENOSYS;
    return -1;
}
inline int lstat(const char* path, struct stat* st) {
    return ::stat(path, st);
}
inline int lchown(const char*, int, int) {
    errno = ENOSYS;
    return -1;
}
inline bool MakeShared(const char*) {
    return false;
}
#ifndef S_ISFIFO
#define S_ISFIFO(m) false
#endif
#else
#include <sys/stat.h>
#include <unistd.h>

inline constexpr bool kPosixTraps = true;
// Makes the folder one that everyone may write to and that keeps each user's entries their own
// (sticky, as /tmp).
inline bool MakeShared(const char* folder) {
    return ::chmod(folder, 01777) == 0;
}
#endif
