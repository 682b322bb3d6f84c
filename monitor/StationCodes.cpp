#include "StationCodes.h"

#include "Convert.h"
#include "Registry.h"
#include "TextFile.h"

#include <QFileInfo>

QString StationPlaceKey(TKMType kind, const QString& sKeido, const QString& sIdo) {
    return QString::number(kind) + u'|' + sKeido + u'|' + sIdo;
}

void TStationCodes::AddLines(const QStringList& lines, TKMType fileKind) {
    for (const QString& raw : lines) {
        QString line = TrimBlanks(raw);
        if (line.isEmpty())
            continue;
        TKMType kind = fileKind;
        QString code = NextField(line);
        if (code == QLatin1String("K-NET") || code == QLatin1String("KiK-net")) {
            kind = code == QLatin1String("K-NET") ? kmtK_net : kmtKik_net;
            code = NextField(line);
        }
        const QString name = NextField(line);
        NextField(line);
        // The import's cut of the coordinate texts (NormalizeCoord with widths 7 and 8).
        const QString sIdo = NormalizeCoord(NextField(line), 7);
        const QString sKeido = NormalizeCoord(NextField(line), 8);
        code = code.trimmed();
        if (!code.isEmpty())
            m_byPlace[StationPlaceKey(kind, sKeido, sIdo)].append({code, name});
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
    const auto it = m_byPlace.constFind(StationPlaceKey(kind, sKeido, sIdo));
    if (it == m_byPlace.constEnd())
        return QString();
    for (const TEntry& e : *it)
        if (e.Name == name)
            return e.Code;
    return it->first().Code;
}
