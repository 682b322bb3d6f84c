/*
 * Orders, copies and counts spots, and cuts and pads the text fields they are read from. SortSpots
 * sorts small keys instead of records: it ranks the prefectures, sorts by rank, name and network
 * kind, and hands the resulting positions to Reorder, which moves only the owning pointers.
 * Sorting leaves Index alone, so RenumberSpots has to follow wherever Index must equal the
 * position.
 */
#include "core/KData.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

PKDataRec TKDataList::Add(std::unique_ptr<TKDataRec> rec) {
    m_items.push_back(std::move(rec));
    return m_items.back().get();
}

void TKDataList::Sort(const std::function<int(const TKDataRec&, const TKDataRec&)>& compare) {
    // `compare` must give 0 for equal records and opposite signs when its arguments swap, or
    // std::sort has no valid order to work with.
    std::sort(m_items.begin(), m_items.end(),
              [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
}

void TKDataList::Reorder(const std::vector<int>& order) {
    // With `order` {2, 0, 1}, A, B, C become C, A, B. A position given twice would find its
    // pointer already moved out and leave a null entry, and the record left out would be freed
    // below.
    TItems items(m_items.size());
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = std::move(m_items.at(size_t(order.at(i))));
    m_items = std::move(items);
}

void NextField(QString& line, QString& field) {
    // A used-up line keeps giving empty fields, so a missing field reads like an empty one: "a,,b"
    // gives "a", "", "b", then "" for good.
    if (line.isEmpty()) {
        field.clear();
        return;
    }
    const qsizetype p = line.indexOf(u',');
    if (p >= 0) {
        field = line.left(p);
        // In place: no new string for the rest of the line at every field.
        line.remove(0, p + 1);
    } else {
        field = line;
        line.clear();
    }
}

QString NextField(QString& line) {
    QString field;
    NextField(line, field);
    return field;
}

QStringView NextField(QStringView& line) {
    // The field points into the caller's text, which must outlive it.
    const qsizetype p = line.indexOf(u',');
    if (p < 0) {
        const QStringView field = line;
        line = QStringView();
        return field;
    }
    const QStringView field = line.left(p);
    line = line.mid(p + 1);
    return field;
}

QString NormalizeCoord(QStringView text, int width) {
    // (text + "0000").left(width), made in one string.
    const qsizetype full = text.size() + 4;
    // "139.7" with width 7 has `full` 9 and `n` 7: five characters are copied over seven zeros,
    // giving "139.700". Width 3 cuts it to "139"; a negative width or one above 9 gives all nine.
    const qsizetype n = width < 0 || width > full ? full : width;
    QString out(n, u'0');
    const qsizetype copied = std::min(n, text.size());
    std::copy_n(text.data(), copied, out.data());
    return out;
}

namespace {
int CompareOrdinal(const QString& a, const QString& b) {
    // QString::compare with Qt::CaseSensitive compares UTF-16 code units, no locale.
    const int r = a.compare(b, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
} // namespace

int CompareSpots(const TKDataRec& a, const TKDataRec& b) {
    if (int r = CompareOrdinal(a.Prefecture, b.Prefecture))
        return r;
    if (int r = CompareOrdinal(a.Name, b.Name))
        return r;
    return static_cast<int>(a.KMType) - static_cast<int>(b.KMType);
}

void SortSpots(TKDataList& list) {
    // The prefectures once each; a list read from a file gives a run of spots one string.
    std::vector<QStringView> prefectures;
    // For each spot, in list order, the index of its prefecture in `prefectures`.
    std::vector<int> prefectureOf;
    prefectureOf.reserve(size_t(list.Count()));
    const QChar* last = nullptr;
    for (const TKDataRec* spot : std::as_const(list)) {
        const QStringView p = spot->Prefecture;
        // The same address and length mean the same characters, so the search is skipped. The
        // emptiness test comes first because back() needs an element.
        if (!prefectureOf.empty() && p.data() == last &&
            p.size() == prefectures[size_t(prefectureOf.back())].size()) {
            prefectureOf.push_back(prefectureOf.back());
            continue;
        }
        const auto known = std::find(prefectures.begin(), prefectures.end(), p);
        // For a new prefecture this is the old size, the very index push_back then gives it. It is
        // taken first, as push_back may invalidate `known`.
        prefectureOf.push_back(int(known - prefectures.begin()));
        if (known == prefectures.end())
            prefectures.push_back(p);
        last = p.data();
    }
    // Their ranks in the ordinal order of CompareSpots.
    std::vector<int> byName(prefectures.size());
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = int(i);
    std::sort(byName.begin(), byName.end(), [&](int a, int b) {
        return prefectures[size_t(a)].compare(prefectures[size_t(b)], Qt::CaseSensitive) < 0;
    });
    // The inverse of `byName`: prefectures met as C, A, B give `byName` {1, 2, 0} and `rank` {2,
    // 0, 1}.
    std::vector<int> rank(prefectures.size());
    for (size_t i = 0; i < byName.size(); ++i)
        rank[size_t(byName[i])] = int(i);

    struct TKey {
        int Rank;
        // A view into the record's own string, so no name may change until the keys are sorted.
        std::u16string_view Name;
        int Kind;
        int Position;
    };
    std::vector<TKey> keys;
    keys.reserve(prefectureOf.size());
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& spot = *std::as_const(list)[i];
        keys.push_back({rank[size_t(prefectureOf[size_t(i)])],
                        std::u16string_view(reinterpret_cast<const char16_t*>(spot.Name.utf16()),
                                            size_t(spot.Name.size())),
                        int(spot.KMType), i});
    }
    // The same comparisons as CompareSpots: UTF-16 code units, then the network kind. std::sort
    // then makes the same moves as on the list itself.
    std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
        if (a.Rank != b.Rank)
            return a.Rank < b.Rank;
        if (const int r = a.Name.compare(b.Name))
            return r < 0;
        // Position is left out on purpose: as a tie-break it could order equal spots differently
        // from Sort(CompareSpots).
        return a.Kind < b.Kind;
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const TKey& k : keys)
        order.push_back(k.Position);
    list.Reorder(order);
}

void RenumberSpots(TKDataRecords& list) {
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Index = i;
}

// Frees the records, so plain pointers to them, as in a TReviewedSet, must not be used afterwards.
void ClearSpotList(TKDataList& list) {
    list.Clear();
}

int CountNoneAreaCode(const TKDataList& list) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const auto& r) { return r->AreaCode == 0; }));
}

// The copies have addresses of their own: a pointer into `list` does not lead into the copy. The
// fields kept only in memory are copied too.
TKDataList CopyOf(const TKDataList& list) {
    TKDataList copy;
    copy.Reserve(list.Count());
    for (const TKDataRec* rec : list)
        copy.Add(std::make_unique<TKDataRec>(*rec));
    return copy;
}
