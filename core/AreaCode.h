#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// How a lookup ended.
struct TLookupOutcome {
    enum TKind {
        loFound,    // an address with a code: the codes were set
        loNotFound, // no address there (a point at sea), or one that the address table cannot code
        loFailed,   // the page reported a failure
        loTimedOut  // the page did not report in time
    };
    TKind Kind = loFound;
    // The address found; the page's words or the reason otherwise.
    QString Text;
};

// One row of the address table: the beginning of an address and its codes.
struct TAreaNameRec {
    QString Name;
    int32_t AreaCode = 0;
    int32_t PrefCode = 0;
};

// Turns an address into codes: the first row with the longest common beginning among the
// rows that the scan reaches (it ends at the first row whose common beginning is shorter than
// the best so far, so the table must keep rows of one beginning together).
class TAreaCode {
public:
    // Reads the address table at `path`. A failure leaves the matcher with the rows read so
    // far and its text in LoadError().
    explicit TAreaCode(const QString& path);

    // "TAreaCode.Create: " and the reason the table was not read whole; empty when it was.
    const QString& LoadError() const { return m_loadError; }
    // Matches `address`; false with "TAreaCode.setAddress: " and the reason in `error` (when
    // given) when the match failed.
    bool setAddress(const QString& address, QString* error = nullptr);
    int32_t AreaCode() const { return FAreaCode; }
    int32_t PrefCode() const { return FPrefCode; }
    int RowCount() const { return static_cast<int>(AreaNameList.size()); }

private:
    void Match(const QString& address);

    std::vector<std::unique_ptr<TAreaNameRec>> AreaNameList;
    int32_t FAreaCode = 0;
    int32_t FPrefCode = 0;
    QString m_loadError;
};
