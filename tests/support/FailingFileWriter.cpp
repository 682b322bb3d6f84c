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
