/*
 * Carries station pixels between the spot table and the shared public table, in both directions.
 * Import and export each read the file, work out the result in memory and turn their counts into
 * one message. Stations are matched by network and code; the import can also match by place, while
 * the export needs an entry in the station lists. The export parses its own text back before it
 * writes, so a failed check leaves the file as it was.
 */
#include "monitor/PublicStations.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "monitor/Registry.h"

#include <QFileInfo>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace {
// The network is part of the key, so the same code in both networks stands for two stations.
QString CodeKey(TKMType kind, const QString& code) {
    return QString::number(kind) + u'|' + code;
}

// The first ten of a list for a message line.
QString FirstFew(const QStringList& items) {
    constexpr int kShown = 10;
    QStringList shown = items.mid(0, kShown);
    if (items.size() > kShown)
        shown.append(QStringLiteral("…"));
    return shown.join(QStringLiteral(", "));
}
} // namespace

TPublicImportCounts ApplyPublicTable(const TPublicTable& table, const TStationCodes& codes,
                                     TKDataRecords& list) {
    // The first station of the file under each code and at each place wins.
    QHash<QString, qsizetype> byCode, byPlace;
    for (qsizetype i = 0; i < qsizetype(table.Points.size()); ++i) {
        const TPublicPoint& p = table.Points[size_t(i)];
        const QString code = CodeKey(p.Kind, p.Code);
        if (!byCode.contains(code))
            byCode.insert(code, i);
        // The registry import cuts a spot's longitude and latitude texts to these same lengths, 8
        // and 7. Places are compared as texts, so the lengths must agree.
        const QString place =
            StationPlaceKey(p.Kind, PublicCoordKey(p.Longitude, 8), PublicCoordKey(p.Latitude, 7));
        if (!byPlace.contains(place))
            byPlace.insert(place, i);
    }

    std::vector<qsizetype> match(size_t(list.Count()), -1);
    for (int s = 0; s < list.Count(); ++s) {
        const TKDataRec& spot = *list[s];
        const QString code = codes.Find(spot);
        // A spot with a code is looked up by that code alone: if the file lacks it, the spot stays
        // unmatched even when a station of the file lies at its place.
        match[size_t(s)] =
            code.isEmpty() ? byPlace.value(StationPlaceKey(spot.KMType, spot.SKeido, spot.SIdo), -1)
                           : byCode.value(CodeKey(spot.KMType, code), -1);
    }

    TPublicImportCounts counts;
    std::vector<bool> used(table.Points.size(), false);
    for (int s = 0; s < list.Count(); ++s) {
        const qsizetype m = match[size_t(s)];
        if (m < 0) {
            ++counts.NotInFile;
            continue;
        }
        ++counts.Matched;
        // Two spots may find one point. Both count in Matched but the point is used once, so
        // Matched and NotInTable need not add up to the size of the file.
        used[size_t(m)] = true;
        TKDataRec& spot = *list[s];
        const TPublicPoint& p = table.Points[size_t(m)];
        // A name or region that the file leaves empty is not compared.
        if ((!p.Name.isEmpty() && !SamePublicName(p.Name, spot.Name)) ||
            (!p.Region.isEmpty() && !SamePublicRegion(p.Region, spot.Prefecture)))
            counts.Differ.append(p.Code);
        // The tuple holds copies, so `before` keeps the old values while ApplyPublicPoint changes
        // the spot.
        const auto pixel = [&] { return std::tuple(spot.XPos, spot.YPos, spot.OffX, spot.OffY); };
        const auto before = pixel();
        ApplyPublicPoint(spot, p);
        if (pixel() != before)
            ++counts.Moved;
    }
    counts.NotInTable = int(std::count(used.begin(), used.end(), false));
    return counts;
}

TPublicExport MakePublicTable(const TKDataRecords& list, const TStationCodes& codes,
                              const TPublicTable& existing) {
    TPublicExport out;
    QHash<QString, qsizetype> inFile;
    for (qsizetype i = 0; i < qsizetype(existing.Points.size()); ++i) {
        const TPublicPoint& p = existing.Points[size_t(i)];
        const QString key = CodeKey(p.Kind, p.Code);
        if (!inFile.contains(key))
            inFile.insert(key, i);
    }
    TPublicTableWriter writer(existing);
    QSet<QString> written;
    for (auto* rec : list) {
        const TStationCodes::TEntry* entry = codes.FindEntry(*rec);
        if (!entry) {
            out.NotListed.append(rec->Name);
            continue;
        }
        const QString key = CodeKey(rec->KMType, entry->Code);
        if (written.contains(key)) {
            ++out.Duplicates;
            continue;
        }
        // inFile knows only the rows of the existing file, so without this set a second spot of a
        // new station would append a second row.
        written.insert(key);
        TPublicRow row = PublicRowOf(*rec);
        row.Code = entry->Code;
        // The list's own name and region: 烏海 and "その他" are spellings of our files only.
        row.Name = entry->Name;
        row.Region = PublicRegion(entry->Prefecture);
        row.Suspended = entry->Suspended;
        const qsizetype at = inFile.value(key, -1);
        if (at >= 0)
            writer.Update(at, row);
        else
            writer.Append(row);
        ++out.Written;
    }
    out.Text = writer.Text();
    return out;
}

QString ImportPublicTableFile(const QString& file, const QString& appDir, TKDataRecords& list) {
    const TPublicTable table = ReadPublicTableFile(file);
    try {
        CheckPublicPixels(table);
    } catch (const EVarnelo& e) {
        // The two-argument arg fills both places in one pass, so a "%2" in the file name is not
        // taken for a placeholder.
        throw EVarnelo(QStringLiteral("%1: %2").arg(file, e.Message()));
    }
    TStationCodes codes;
    codes.Load(appDir); // without the lists every spot is matched by its place
    const TPublicImportCounts c = ApplyPublicTable(table, codes, list);
    QString report =
        QStringLiteral("インポート: 一致 %1, 移動 %2, ファイルに無い観測点 %3, 表に無い観測点 %4")
            .arg(c.Matched)
            .arg(c.Moved)
            .arg(c.NotInFile)
            .arg(c.NotInTable);
    if (!c.Differ.isEmpty())
        report += QStringLiteral(", 名前か地域が違う観測点 %1 (%2)")
                      .arg(c.Differ.size())
                      .arg(FirstFew(c.Differ));
    return report;
}

QString ExportPublicTableFile(const QString& file, const QString& appDir,
                              const TKDataRecords& list) {
    TStationCodes codes;
    // The export cannot fall back on places as the import does: a row needs the code, name and
    // region of a list entry.
    if (codes.Load(appDir) == 0)
        throw EVarnelo(
            QStringLiteral("観測点コードは %1 と %2 から取りますが、どちらも %3 にありません")
                .arg(KnetRegistry.FileName, KikRegistry.FileName, appDir));
    // Over an existing file the export updates it, so that what others put there stays.
    const QFileInfo info(file);
    // A file of zero bytes counts as a new table and is not parsed.
    const TPublicTable existing =
        info.exists() && info.size() > 0 ? ReadPublicTableFile(file) : TPublicTable();
    // What is written must read as the same table; a file that others share is not risked on
    // an edit of its text that went astray.
    TPublicExport out;
    try {
        out = MakePublicTable(list, codes, existing);
        // ... and as the import reads it: what the program writes, it must read again.
        if (out.Text.size() > MaxPublicTableBytes)
            throw EVarnelo(QStringLiteral("%1 バイトになり、読み込める %2 バイトを超えます")
                               .arg(out.Text.size())
                               .arg(MaxPublicTableBytes));
        const TPublicTable back = ParsePublicTable(out.Text);
        // Rows are updated or appended, none removed: 100 stations and 3 new ones make 103, and a
        // count below 100 means that the edit lost rows.
        if (back.Points.size() < existing.Points.size())
            throw EVarnelo(QStringLiteral("観測点が失われました"));
        CheckPublicPixels(back);
    } catch (const EVarnelo& e) {
        throw EVarnelo(QStringLiteral("%1: 更新した表を読み戻せません (%2)。ファイルは元の"
                                      "ままです")
                           .arg(file, e.Message()));
    }
    // Stands after every check and outside the try, so a failed write is not reported as a table
    // that could not be read back.
    WriteFileAtomic(file, out.Text);

    QString report = QStringLiteral("エクスポート数: ") + IntToStr(out.Written);
    if (!out.NotListed.isEmpty())
        report += QStringLiteral(", 観測点リストに無いため除外: %1 (%2)")
                      .arg(out.NotListed.size())
                      .arg(FirstFew(out.NotListed));
    if (out.Duplicates > 0)
        report += QStringLiteral(", 同じ観測点の2件目以降のため除外: %1").arg(out.Duplicates);
    return report;
}
