#include "Trace100.h"

#include "Convert.h"

PKDataRec FindTraceSpot(const TKDataList& list, int kind, const QString& name,
                        const QString& prefecture, const QString& lon, const QString& lat) {
    const QString sLon = NormalizeCoord(lon, 8);
    const QString sLat = NormalizeCoord(lat, 7);
    for (const auto& r : list) {
        if (r->KMType == kind && r->Name == name && r->Prefecture == prefecture &&
            r->SKeido == sLon && r->SIdo == sLat)
            return r.get();
    }
    return nullptr;
}

int ApplyTrace100Lines(const QStringList& lines, TKDataList& list) {
    // The table spells 鳥海 as 烏海.
    static const QString kUkai = QStringLiteral("\u70CF\u6D77");
    static const QString kChokai = QStringLiteral("\u9CE5\u6D77");
    int count = 0;
    for (const QString& l : lines) {
        if (l.isEmpty())
            continue;
        QString line = l;
        const QString fIndex = NextField(line);
        const QString fKind = NextField(line);
        QString name = NextField(line);
        const QString pref = NextField(line);
        const QString lon = NextField(line);
        const QString lat = NextField(line);
        const int32_t index = StrToInt(fIndex);
        const int kind = StrToInt(fKind) & 0xFF;
        if (name == kUkai)
            name = kChokai;
        if (PKDataRec spot = FindTraceSpot(list, kind, name, pref, lon, lat)) {
            spot->T100Index = index;
            ++count;
        }
    }
    return count;
}
