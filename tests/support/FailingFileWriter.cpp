/*
 * Each writer installs itself when built and puts back the one it replaced when destroyed, so
 * nested writers must end in reverse order.
 */
#include "FailingFileWriter.h"

TFailingFileWriter::TFailingFileWriter(TStep failing)
    : m_failing(failing), m_previous(SetFileWriter(this)) {}

TFailingFileWriter::~TFailingFileWriter() {
    SetFileWriter(m_previous);
}

long TFailingFileWriter::Write(const Platform::TFile& file, const char* data, size_t size) {
    if (m_failing != TStep::Write)
        return SystemFileWriter().Write(file, data, size);
    ++Failures;
    // The error is set right before the return, so that the caller finds a full disk as the reason
    // for the -1.
    Platform::SetLastError(Platform::ErrorOf(Platform::TErrorKind::DiskFull));
    return -1;
}

int TFailingFileWriter::Rename(const QString& from, const QString& to) {
    if (m_failing != TStep::Rename)
        return SystemFileWriter().Rename(from, to);
    ++Failures;
    Platform::SetLastError(Platform::ErrorOf(Platform::TErrorKind::AccessDenied));
    return -1;
}

TDyingFileWriter::TDyingFileWriter(qsizetype size)
    : m_size(size), m_previous(SetFileWriter(this)) {}

TDyingFileWriter::~TDyingFileWriter() {
    SetFileWriter(m_previous);
}

long TDyingFileWriter::Write(const Platform::TFile& file, const char* data, size_t size) {
    if (qsizetype(size) != m_size)
        return SystemFileWriter().Write(file, data, size);
    // Disarmed before the throw, since no size equals -1: later writes go through. Of 101 bytes,
    // 50 reach the file first.
    m_size = -1;
    SystemFileWriter().Write(file, data, size / 2);
    throw TKilled{};
}

int TDyingFileWriter::Rename(const QString& from, const QString& to) {
    return SystemFileWriter().Rename(from, to);
}
