#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IFormView;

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
    // Reads the address table at `path`; failures are shown through `view` and the matcher is
    // made all the same with the rows read so far.
    TAreaCode(const QString& path, IFormView* view);

    void setAddress(const QString& address);
    int32_t AreaCode() const { return FAreaCode; }
    int32_t PrefCode() const { return FPrefCode; }
    int RowCount() const { return static_cast<int>(AreaNameList.size()); }

private:
    void Match(const QString& address);

    std::vector<std::unique_ptr<TAreaNameRec>> AreaNameList;
    int32_t FAreaCode = 0;
    int32_t FPrefCode = 0;
    IFormView* m_view;
};
