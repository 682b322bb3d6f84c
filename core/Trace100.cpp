/*
 * Carries station indexes from table rows into the spot list: each non-empty row is split into
 * fields, its spot is sought by a linear search, and the index is stored there.
 */
#include "core/Trace100.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/SpotFiles.h"

PKDataRec FindTraceSpot(TKDataRecords& list, int kind, const QString& name,
                        const QString& prefecture, const QString& lon, const QString& lat) {
    // Only the arguments are normalized; SKeido and SIdo of the spots are compared as they stand,
    // so they must already be in the same key form.
    const QString sLon = NormalizeCoord(lon, 8);
    const QString sLat = NormalizeCoord(lat, 7);
    for (auto* r : list) {
        if (r->KMType == kind && r->Name == name && r->Prefecture == prefecture &&
            r->SKeido == sLon && r->SIdo == sLat)
            return r;
    }
    return nullptr;
}

int ApplyTrace100Lines(const QStringList& lines, TKDataRecords& list) {
    int count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        QString line = lines[i];
        const QString fIndex = NextField(line);
        const QString fKind = NextField(line);
        QString name = NextField(line);
        const QString pref = NextField(line);
        const QString lon = NextField(line);
        const QString lat = NextField(line);
        int32_t index = 0;
        int kind = 0;
        try {
            index = StrToInt(fIndex);
            // Only the low byte is kept, so 257 selects kind 1.
            kind = StrToInt(fKind) & 0xFF;
        } catch (const std::exception& e) {
            throw ErrorAtLine(i, e);
        }
        // The search compares names exactly, so this one is replaced beforehand.
        if (name == UkaiName)
            name = ChokaiName;
        // A row without a spot is passed over silently; if two rows find the same spot, the later
        // index stays and both count.
        if (PKDataRec spot = FindTraceSpot(list, kind, name, pref, lon, lat)) {
            spot->T100Index = index;
            ++count;
        }
    }
    return count;
}
