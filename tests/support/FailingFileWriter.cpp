#include "FailingFileWriter.h"

#include <cerrno>

TFailingFileWriter::TFailingFileWriter(TStep failing)
    : m_failing(failing), m_previous(SetFileWriter(this)) {}

TFailingFileWriter::~TFailingFileWriter() {
    SetFileWriter(m_previous);
}

long TFailingFileWriter::Write(int fd, const char* data, size_t size) {
    if (m_failing != TStep::Write)
        return SystemFileWriter().Write(fd, data, size);
    ++Failures;
    errno = ENOSPC;
    return -1;
}

int TFailingFileWriter::Rename(const char* from, const char* to) {
    if (m_failing != TStep::Rename)
        return SystemFileWriter().Rename(from, to);
    ++Failures;
    errno = EACCES;
    return -1;
}
