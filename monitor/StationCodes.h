#pragma once

#include "core/KData.h"

#include <QHash>
#include <QList>
#include <QStringList>

// The key of a station's place: network and the position texts as the import cuts them.
QString StationPlaceKey(TKMType kind, const QString& sKeido, const QString& sIdo);

// Station codes from the station lists in the program directory, found by network and by the
// position texts as the station-list import cuts them. Both layouts are read: the older one
// (code in column 1, latitude 4, longitude 5; the network is the file's) and today's rows that
// begin with "K-NET" or "KiK-net" (code in column 2, latitude 5, longitude 6).
class TStationCodes {
public:
    // A station as its list gives it: the prefecture as the station-list import makes it,
    // suspended when the row says "休止".
    struct TEntry {
        QString Code;
        QString Name;
        QString Prefecture;
        bool Suspended = false;
    };

    // Adds the rows of one list; `fileKind` is the network of the older layout's rows.
    void AddLines(const QStringList& lines, TKMType fileKind);
    // Reads whichever of the two station lists exist in `dir`; the number of lists read.
    int Load(const QString& dir);

    // The code of the station at these position texts; of several, the one with this name,
    // else the first listed. Empty when none is listed there.
    QString Find(TKMType kind, const QString& sKeido, const QString& sIdo,
                 const QString& name) const;
    QString Find(const TKDataRec& spot) const {
        return Find(spot.KMType, spot.SKeido, spot.SIdo, spot.Name);
    }
    // The same station's whole entry; null when none is listed there.
    const TEntry* FindEntry(TKMType kind, const QString& sKeido, const QString& sIdo,
                            const QString& name) const;
    const TEntry* FindEntry(const TKDataRec& spot) const {
        return FindEntry(spot.KMType, spot.SKeido, spot.SIdo, spot.Name);
    }
    bool IsEmpty() const { return m_byPlace.isEmpty(); }

private:
    QHash<QString, QList<TEntry>> m_byPlace;
};
