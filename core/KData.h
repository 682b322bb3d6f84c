#pragma once

#include <QString>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <unordered_set>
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
    psCarried,      // a saved table's, carried over to today's station lists: known like the
                    // operator's, whatever its switch
};

// Why a spot waits for the operator's look besides the fit's doubt, as bits of
// TKDataRec::ReviewMarks. In memory like FitDoubt; the operator's accept, switch or move of the
// spot clears them.
enum TReviewMark : uint8_t {
    rmCentred = 1,    // a known pixel that the fit moved onto the centre of its dot
    rmNewStation = 2, // a station that last month's table did not hold
    rmResurveyed = 4, // a station of last month's table whose coordinates changed
};

// One station as the monitor viewer sees it. Every field has its initializer, so that a spot can
// be written with designated initializers that name only some.
struct TKDataRec {
    int32_t Index = 0;
    bool Active = false;
    bool Enabled = false;
    bool OnColor = false;
    TKMType KMType = kmtNone;
    QString Name{};
    QString Prefecture{};
    int32_t AreaCode = 0;
    int32_t PrefCode = 0;
    float Keido = 0;
    float Ido = 0;
    QString SKeido{};
    QString SIdo{};
    int32_t XPos = 0;
    int32_t YPos = 0;
    int32_t OffX = 0;
    int32_t OffY = 0;
    int32_t T100Index = 0;
    // In memory only: the source of the pixel, and whether the last automatic fit was not
    // sure of this spot (the list marks it).
    TPixelSource PixelSource = psComputed;
    bool FitDoubt = false;
    // In memory only: the last automatic fit placed the spot on its dot and was sure of it (a
    // move it made is then no reason to look), and how likely its doubt is wrong, highest
    // first in the review (0 when it gave none).
    bool FitSure = false;
    uint8_t FitRisk = 0;
    // In memory only: TReviewMark bits, and the station's code in the station list it came
    // from (empty when the spot was read from a table file).
    uint8_t ReviewMarks = 0;
    QString Code{};

    bool operator==(const TKDataRec&) const = default;
};
using PKDataRec = TKDataRec*;

// The records of a spot list, without the means to change which they are. What edits spots in
// place (detection, the fit, an import, a dialog) is given this, so that it can neither add,
// free nor reorder records, and what points at them stays valid.
class TKDataRecords {
protected:
    using TItems = std::vector<std::unique_ptr<TKDataRec>>;

public:
    // Walks the records as pointers, `const TKDataRec*` through const records.
    template <class Rec, class Base> class TIterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = Rec*;
        using reference = Rec*;
        using difference_type = std::ptrdiff_t;

        TIterator() = default;
        explicit TIterator(Base it) : m_it(it) {}
        Rec* operator*() const { return m_it->get(); }
        Rec* operator[](difference_type n) const { return m_it[n].get(); }
        TIterator& operator++() {
            ++m_it;
            return *this;
        }
        TIterator& operator--() {
            --m_it;
            return *this;
        }
        TIterator operator++(int) { return TIterator(m_it++); }
        TIterator operator--(int) { return TIterator(m_it--); }
        TIterator& operator+=(difference_type n) {
            m_it += n;
            return *this;
        }
        TIterator& operator-=(difference_type n) {
            m_it -= n;
            return *this;
        }
        friend TIterator operator+(TIterator i, difference_type n) { return i += n; }
        friend TIterator operator+(difference_type n, TIterator i) { return i += n; }
        friend TIterator operator-(TIterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const TIterator& a, const TIterator& b) {
            return a.m_it - b.m_it;
        }
        auto operator<=>(const TIterator&) const = default;

    private:
        Base m_it{};
    };
    using iterator = TIterator<TKDataRec, TItems::iterator>;
    using const_iterator = TIterator<const TKDataRec, TItems::const_iterator>;

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    PKDataRec operator[](int i) { return m_items.at(static_cast<size_t>(i)).get(); }
    const TKDataRec* operator[](int i) const { return m_items.at(static_cast<size_t>(i)).get(); }

    iterator begin() { return iterator(m_items.begin()); }
    iterator end() { return iterator(m_items.end()); }
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

protected:
    // Only as part of a list: records alone are never copied or moved out of it.
    TKDataRecords() = default;
    ~TKDataRecords() = default;
    TKDataRecords(TKDataRecords&&) = default;
    TKDataRecords& operator=(TKDataRecords&&) = default;

    TItems m_items;
};

// The one ordered list of spots. It owns its records; a record keeps its address for as long
// as it is in the list, so views and dialogs may hold plain pointers to it. A const list hands
// out const records: a function that takes the list by const reference cannot change a spot.
class TKDataList : public TKDataRecords {
public:
    TKDataList() = default;
    ~TKDataList() = default;
    TKDataList(TKDataList&&) = default;
    TKDataList& operator=(TKDataList&&) = default;

    PKDataRec Add(std::unique_ptr<TKDataRec> rec);
    void Reserve(int n) { m_items.reserve(static_cast<size_t>(n)); }
    // Frees every record.
    void Clear() { m_items.clear(); }
    // Stable order is not required; std::sort on the owning pointers keeps identities.
    void Sort(const std::function<int(const TKDataRec&, const TKDataRec&)>& compare);
    // Puts the record at position order[i] at position i; `order` holds every position once.
    void Reorder(const std::vector<int>& order);
};

// Stations the operator has accepted in this run; they leave the review queue. Plain pointers
// into a spot list (TSpotTable keeps them on records that exist).
using TReviewedSet = std::unordered_set<const TKDataRec*>;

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
// The list in the order of CompareSpots, the very order Sort(CompareSpots) gives, equal spots
// included; it compares each prefecture once rather than at every comparison.
void SortSpots(TKDataList& list);
void RenumberSpots(TKDataRecords& list);
void ClearSpotList(TKDataList& list);
// A list of copies of the records of `list`, in its order.
TKDataList CopyOf(const TKDataList& list);
int CountNoneAreaCode(const TKDataList& list);
