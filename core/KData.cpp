#include "core/KData.h"

#include <algorithm>

PKDataRec TKDataList::Add(std::unique_ptr<TKDataRec> rec) {
    m_items.push_back(std::move(rec));
    return m_items.back().get();
}

void TKDataList::Sort(const std::function<int(const TKDataRec&, const TKDataRec&)>& compare) {
    std::sort(m_items.begin(), m_items.end(),
              [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
}

void NextField(QString& line, QString& field) {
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

void RenumberSpots(TKDataList& list) {
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Index = i;
}

void ClearSpotList(TKDataList& list) {
    list.Clear();
}

int CountNoneAreaCode(const TKDataList& list) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const auto& r) { return r->AreaCode == 0; }));
}
