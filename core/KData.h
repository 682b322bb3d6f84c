#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Network of a station, written to files as its ordinal.
enum TKMType : uint8_t { kmtNone = 0, kmtKik_net = 1, kmtK_net = 2 };

// Where a spot's pixel (and its state) came from since the start workflow. Kept in memory
// only; no file holds it.
enum TPixelSource : uint8_t {
    psComputed = 0, // from the coordinates, at most detected on the image
    psPublicTable,  // from the public station table
    psLoaded,       // from a saved table
    psOperator,     // moved, switched or chosen by the operator
};

// One station as the monitor viewer sees it.
struct TKDataRec {
    int32_t Index = 0;
    bool Active = false;
    bool Enabled = false;
    bool OnColor = false;
    TKMType KMType = kmtNone;
    QString Name;
    QString Prefecture;
    int32_t AreaCode = 0;
    int32_t PrefCode = 0;
    float Keido = 0;
    float Ido = 0;
    QString SKeido;
    QString SIdo;
    int32_t XPos = 0;
    int32_t YPos = 0;
    int32_t OffX = 0;
    int32_t OffY = 0;
    int32_t T100Index = 0;
    // In memory only: the source of the pixel, and whether the last automatic fit was not
    // sure of this spot (the list marks it).
    TPixelSource PixelSource = psComputed;
    bool FitDoubt = false;

    bool operator==(const TKDataRec&) const = default;
};
using PKDataRec = TKDataRec*;

// The one ordered list of spots. It owns its records; a record keeps its address for as long
// as it is in the list, so views and dialogs may hold plain pointers to it.
class TKDataList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    PKDataRec operator[](int i) const { return m_items.at(static_cast<size_t>(i)).get(); }
    PKDataRec Add(std::unique_ptr<TKDataRec> rec);
    void Reserve(int n) { m_items.reserve(static_cast<size_t>(n)); }
    // Frees every record.
    void Clear() { m_items.clear(); }
    // Stable order is not required; std::sort on the owning pointers keeps identities.
    void Sort(const std::function<int(const TKDataRec&, const TKDataRec&)>& compare);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TKDataRec>> m_items;
};

// Cuts the first comma-separated field off `line`; neither trims nor unquotes.
void NextField(QString& line, QString& field);
// Convenience form returning the field.
QString NextField(QString& line);
// The same on a view: the field is a view into the line, nothing is copied.
QStringView NextField(QStringView& line);

// Appends "0000" and keeps the first `width` characters: the coordinate key form.
QString NormalizeCoord(QStringView text, int width);
inline QString NormalizeCoord(const QString& text, int width) {
    return NormalizeCoord(QStringView(text), width);
}

// Prefecture, then name (UTF-16 code units, ordinal), then network kind.
int CompareSpots(const TKDataRec& a, const TKDataRec& b);
void RenumberSpots(TKDataList& list);
void ClearSpotList(TKDataList& list);
int CountNoneAreaCode(const TKDataList& list);
