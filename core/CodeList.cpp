#include "core/CodeList.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/KData.h"

#include <QFile>

void ReadCodeListLines(const QStringList& lines, TCodeList& list) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = TrimBlanks(lines[i]);
        if (line.isEmpty())
            continue;
        const QString area = NextField(line);
        const QString pref = NextField(line);
        const QString lon = NextField(line);
        const QString lat = NextField(line);
        auto rec = std::make_unique<TCodeRec>();
        try {
            rec->AreaCode = StrToInt(area);
            rec->PrefCode = StrToInt(pref);
        } catch (const std::exception& e) {
            throw ErrorAtLine(i, e);
        }
        rec->SLon = lon;
        rec->SLat = lat;
        list.push_back(std::move(rec));
    }
}

bool LookupCodeList(const TCodeList& list, const QString& lon, const QString& lat,
                    int32_t& areaCode, int32_t& prefCode) {
    for (const auto& r : list) {
        if (r->SLon == lon && r->SLat == lat) {
            areaCode = r->AreaCode;
            prefCode = r->PrefCode;
            return true;
        }
    }
    return false;
}

TCodeIndex::TCodeIndex(const TCodeList& list) {
    m_index.reserve(list.size());
    // emplace keeps the entry already there: the first of equal positions wins.
    for (const auto& r : list)
        m_index.emplace(TKey{r->SLon, r->SLat}, r.get());
}

bool TCodeIndex::Lookup(const QString& lon, const QString& lat, int32_t& areaCode,
                        int32_t& prefCode) const {
    const auto it = m_index.find(TKey{lon, lat});
    if (it == m_index.end())
        return false;
    areaCode = it->second->AreaCode;
    prefCode = it->second->PrefCode;
    return true;
}

QByteArray DefaultCodeListBytes() {
    QFile f(QStringLiteral(":/CODELIST"));
    if (!f.open(QIODevice::ReadOnly))
        throw EVarnelo(QStringLiteral("Resource CodeList not found"));
    return f.readAll();
}
