#include "monitor/StationCodes.h"

#include "core/Convert.h"
#include "core/PublicTable.h"
#include "core/TextFile.h"
#include "monitor/Registry.h"

#include <QFileInfo>

QString StationPlaceKey(TKMType kind, const QString& sKeido, const QString& sIdo) {
    return QString::number(kind) + u'|' + sKeido + u'|' + sIdo;
}

void TStationCodes::AddLines(const QStringList& lines, TKMType fileKind) {
    for (const QString& raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty())
            continue;
        const TRegistryRow f = SplitRegistryRow(line);
        TKMType kind = fileKind;
        if (!f.Network.isEmpty())
            kind = f.Network == u"K-NET" ? kmtK_net : kmtKik_net;
        const QString name = f.Name.toString();
        // The import's cut of the coordinate texts (NormalizeCoord with widths 7 and 8).
        const QString sIdo = NormalizeCoord(f.Latitude, 7);
        const QString sKeido = NormalizeCoord(f.Longitude, 8);
        const QString code = f.Code.trimmed().toString();
        const QString prefecture = f.Prefecture.toString();
        if (!code.isEmpty())
            m_byPlace[StationPlaceKey(kind, sKeido, sIdo)].append(
                {code, name, kind == kmtK_net ? KnetPrefecture(prefecture) : prefecture,
                 line.contains(QStringLiteral("休止"))});
    }
}

int TStationCodes::Load(const QString& dir) {
    int read = 0;
    for (const TRegistryFile* f : {&KikRegistry, &KnetRegistry}) {
        const QString path = dir + u'/' + f->FileName;
        if (!IsFile(path))
            continue;
        AddLines(ReadTextFile(path), f->Kind);
        ++read;
    }
    return read;
}

QString TStationCodes::Find(TKMType kind, const QString& sKeido, const QString& sIdo,
                            const QString& name) const {
    const TEntry* e = FindEntry(kind, sKeido, sIdo, name);
    return e ? e->Code : QString();
}

const TStationCodes::TEntry* TStationCodes::FindEntry(TKMType kind, const QString& sKeido,
                                                      const QString& sIdo,
                                                      const QString& name) const {
    const auto it = m_byPlace.constFind(StationPlaceKey(kind, sKeido, sIdo));
    if (it == m_byPlace.constEnd())
        return nullptr;
    // A re-edited table spells 鳥海 as its base data file does.
    for (const TEntry& e : *it)
        if (SamePublicName(e.Name, name))
            return &e;
    return &it->first();
}
