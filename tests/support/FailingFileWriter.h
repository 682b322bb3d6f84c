#pragma once

#include "core/TextFile.h"

// Stands in for the disk under WriteFileAtomic while it lives: the chosen step fails as a full
// disk or a refused rename would, every other call goes to the system.
class TFailingFileWriter : public IFileWriter {
public:
    enum class TStep { Write, Rename };
    explicit TFailingFileWriter(TStep failing);
    ~TFailingFileWriter() override;
    TFailingFileWriter(const TFailingFileWriter&) = delete;
    TFailingFileWriter& operator=(const TFailingFileWriter&) = delete;

    long Write(const Platform::TFile& file, const char* data, size_t size) override;
    int Rename(const QString& from, const QString& to) override;
    // How often the failing step was tried.
    int Failures = 0;

private:
    TStep m_failing;
    IFileWriter* m_previous;
};

// Stands in for the disk as a kill -9 in the middle of a write would: the first write of
// exactly `size` bytes writes half of them, then the run "ends" by the exception TKilled, which
// no clean-up of the writer catches. Every other call goes to the system.
class TDyingFileWriter : public IFileWriter {
public:
    struct TKilled {};
    explicit TDyingFileWriter(qsizetype size);
    ~TDyingFileWriter() override;
    TDyingFileWriter(const TDyingFileWriter&) = delete;
    TDyingFileWriter& operator=(const TDyingFileWriter&) = delete;

    long Write(const Platform::TFile& file, const char* data, size_t size) override;
    int Rename(const QString& from, const QString& to) override;

private:
    qsizetype m_size;
    IFileWriter* m_previous;
};
