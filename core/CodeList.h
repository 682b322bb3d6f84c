#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One position of the code list with its area and prefecture codes.
struct TCodeRec {
    QString SLon;
    QString SLat;
    int32_t AreaCode = 0;
    int32_t PrefCode = 0;
};

using TCodeList = std::vector<std::unique_ptr<TCodeRec>>;

// Appends the rows of a code-list text; raises EVarnelo at a bad row, keeping the rows before.
void ReadCodeListLines(const QStringList& lines, TCodeList& list);

// The first entry with exactly these position texts; leaves the codes alone when there is none.
bool LookupCodeList(const TCodeList& list, const QString& lon, const QString& lat,
                    int32_t& areaCode, int32_t& prefCode);

// A row of a code-list text: "area,pref,lon,lat".
QString CodeListLine(const TCodeRec& rec);

// Puts learnt rows into the lines of the learnt code list. Only rows with a code (AreaCode not
// 0) are learnt. A row for a position that a line already holds replaces the first such line
// in place, and further lines of that position go, so the list never holds a position twice
// from then on (the first entry of a position wins on lookup); a row for a new position is
// appended. Other lines are kept as they stand.
void MergeLearntRows(QStringList& lines, const std::vector<TCodeRec>& rows);

// The whole update of the learnt code list at `path`, in one function so that one lock can
// hold the read, the merge and the write: reads the file when it exists, merges `rows`, and
// writes it back atomically when it then holds any line.
void UpdateLearntCodeList(const QString& path, const std::vector<TCodeRec>& rows);

// A hash of a code list on its two position texts, for the import of a whole station list:
// the same answers as LookupCodeList, the first entry of equal texts winning. It points into
// the list, so the list must neither change nor go while the index is in use.
class TCodeIndex {
public:
    explicit TCodeIndex(const TCodeList& list);
    bool Lookup(const QString& lon, const QString& lat, int32_t& areaCode, int32_t& prefCode) const;

private:
    struct TKey {
        QStringView Lon;
        QStringView Lat;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& k) const noexcept { return qHashMulti(0, k.Lon, k.Lat); }
    };
    std::unordered_map<TKey, const TCodeRec*, THash> m_index;
};

// The default code list carried inside the program.
QByteArray DefaultCodeListBytes();
