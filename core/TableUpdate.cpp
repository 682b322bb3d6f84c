/*
 * Carries last month's work on the station table over to today's freshly made one and writes the
 * differences as a tab-separated report. CarryTable pairs the stations in two steps, first by
 * identical place, then by name within a short distance, and no station is used twice. It then
 * changes today's spots in place according to their pairs. The changes it collects are what
 * MakeUpdateReport prints.
 */
#include "core/TableUpdate.h"

#include "core/SpotFiles.h"
#include "core/TextFile.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

const QString UpdateReportFileName = QStringLiteral("Kansokuten.update.txt");

const char* UpdateKindWord(TUpdateKind kind) {
    switch (kind) {
    case TUpdateKind::New:
        return "new";
    case TUpdateKind::Gone:
        return "gone";
    case TUpdateKind::Coordinates:
        return "coordinates";
    case TUpdateKind::Name:
        return "name";
    case TUpdateKind::Code:
        return "code";
    }
    return "";
}

double DistanceKm(double lon1, double lat1, double lon2, double lat2) {
    // Equirectangular: at a few km its error is far below the coordinates' own.
    constexpr double kmPerDegree = 6371.0 * std::numbers::pi / 180.0;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is about
    // 55.6 km, against 111.2 km for a degree of latitude.
    const double midLat = (lat1 + lat2) / 2 * std::numbers::pi / 180.0;
    const double dx = (lon2 - lon1) * std::cos(midLat);
    const double dy = lat2 - lat1;
    return kmPerDegree * std::sqrt(dx * dx + dy * dy);
}

namespace {

// Last month's name as today's list spells it: the table writes 鳥海 as 烏海.
bool SameName(const QString& today, const QString& lastMonth) {
    // The respelling counts in this direction only.
    return today == lastMonth || (today == ChokaiName && lastMonth == UkaiName);
}

QString CoordKey(TKMType kind, const QString& lon, const QString& lat) {
    // The coordinates are compared as text, so "135.1" and "135.10" are different places here and
    // such a station can pair only by its name.
    return QString::number(int(kind)) + u'|' + lon + u'|' + lat;
}

TUpdateChange ChangeOf(TUpdateKind kind, const TKDataRec& spot) {
    return {kind,      spot.KMType,     kind == TUpdateKind::Gone ? QString() : spot.Code,
            spot.Name, spot.Prefecture, spot.SKeido,
            spot.SIdo};
}

void CarryCodes(const TKDataRec& last, TKDataRec& spot) {
    // An area code looked up last month is the operator's work; a missing one may be in
    // today's code list.
    if (last.AreaCode != 0) {
        // Both codes move together, so that an area code never stands beside the other list's
        // prefecture code.
        spot.AreaCode = last.AreaCode;
        spot.PrefCode = last.PrefCode;
    }
    spot.T100Index = last.T100Index;
}

// The dot at (x, y) from the spot's own pixel: offsets within the arrow pad's reach, the rest
// in the pixel.
void PutDot(TKDataRec& spot, int64_t x, int64_t y) {
    // Pixel plus offset always equals the dot. From pixel 97 to dot 102 the difference 5 is
    // clamped to offset 2 and the pixel becomes 100; to dot 98 the offset is 1 and the pixel stays
    // 97.
    const auto split = [](int64_t dot, int32_t& pixel, int32_t& offset) {
        offset = int32_t(std::clamp<int64_t>(dot - pixel, -2, 2));
        pixel = int32_t(dot - offset);
    };
    split(x, spot.XPos, spot.OffX);
    split(y, spot.YPos, spot.OffY);
}

} // namespace

TTableUpdate CarryTable(const TKDataList& lastMonth, TKDataList& today) {
    TTableUpdate u;
    const int oldCount = lastMonth.Count(), newCount = today.Count();
    // For each of today's spots the index of its station last month, or -1; oldUsed keeps one old
    // station from serving two spots.
    std::vector<int> matchOf(size_t(newCount), -1);
    std::vector<bool> oldUsed(size_t(oldCount), false);

    // Same network and coordinate texts; a station of the same name first, so that two
    // stations at one place do not swap.
    QMultiHash<QString, int> byPlace;
    // Inserted from the end, so that the lowest index of a shared place is tried first.
    for (int i = oldCount - 1; i >= 0; --i) // values() of a key come newest first
        byPlace.insert(CoordKey(lastMonth[i]->KMType, lastMonth[i]->SKeido, lastMonth[i]->SIdo), i);
    // The name pass must finish for all spots before the second one starts. With A and B at one
    // place last month and B listed first today, a single pass would give B the work done on A.
    for (const bool sameNameOnly : {true, false})
        for (int t = 0; t < newCount; ++t) {
            if (matchOf[size_t(t)] >= 0)
                continue;
            const TKDataRec& spot = *today[t];
            for (auto it = byPlace.constFind(CoordKey(spot.KMType, spot.SKeido, spot.SIdo));
                 it != byPlace.cend() && it.key() == CoordKey(spot.KMType, spot.SKeido, spot.SIdo);
                 ++it) {
                const int o = it.value();
                if (oldUsed[size_t(o)] ||
                    (sameNameOnly && !SameName(spot.Name, lastMonth[o]->Name)))
                    continue;
                matchOf[size_t(t)] = o;
                oldUsed[size_t(o)] = true;
                break;
            }
        }

    // Re-surveyed: same network, name and prefecture, moved a little; the nearest pairs first.
    QMultiHash<QString, int> byName;
    // Only stations still unpaired enter, with the table's spelling turned back into the list's so
    // that the keys can meet.
    for (int o = 0; o < oldCount; ++o)
        if (!oldUsed[size_t(o)])
            byName.insert(QString::number(int(lastMonth[o]->KMType)) + u'|' +
                              (lastMonth[o]->Name == UkaiName ? ChokaiName : lastMonth[o]->Name) +
                              u'|' + lastMonth[o]->Prefecture,
                          o);
    std::vector<std::tuple<double, int, int>> pairs;
    for (int t = 0; t < newCount; ++t) {
        if (matchOf[size_t(t)] >= 0)
            continue;
        const TKDataRec& spot = *today[t];
        const QString key =
            QString::number(int(spot.KMType)) + u'|' + spot.Name + u'|' + spot.Prefecture;
        for (auto it = byName.constFind(key); it != byName.cend() && it.key() == key; ++it) {
            const TKDataRec& last = *lastMonth[it.value()];
            const double d = DistanceKm(spot.Keido, spot.Ido, last.Keido, last.Ido);
            if (d < ResurveyKm)
                pairs.emplace_back(d, t, it.value());
        }
    }
    // Tuples sort by distance, then by today's index, then by the old one, so equal distances give
    // the same result each run. If t0-o1 is nearest, it is taken, and later pairs holding t0 or o1
    // are skipped.
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> resurveyed(size_t(newCount), false);
    for (const auto& [d, t, o] : pairs) {
        if (matchOf[size_t(t)] >= 0 || oldUsed[size_t(o)])
            continue;
        matchOf[size_t(t)] = o;
        oldUsed[size_t(o)] = true;
        resurveyed[size_t(t)] = true;
    }

    std::vector<TUpdateChange> added, gone, moved, renamed, recoded;
    for (int t = 0; t < newCount; ++t) {
        TKDataRec& spot = *today[t];
        spot.FitDoubt = false;
        const int o = matchOf[size_t(t)];
        if (o < 0) {
            // A new station keeps the pixel and switch it came with; the mark is added to those
            // already set.
            spot.ReviewMarks |= rmNewStation;
            ++u.New;
            added.push_back(ChangeOf(TUpdateKind::New, spot));
            continue;
        }
        const TKDataRec& last = *lastMonth[o];
        spot.PixelSource = psCarried;
        spot.Enabled = last.Enabled;
        CarryCodes(last, spot);
        if (resurveyed[size_t(t)]) {
            // The dot stays where it was last month. PutDot measures from today's own pixel, so
            // XPos and YPos must not be overwritten before this. The sums are made in 64 bits
            // because two 32-bit values could overflow.
            PutDot(spot, int64_t(last.XPos) + last.OffX, int64_t(last.YPos) + last.OffY);
            spot.ReviewMarks |= rmResurveyed;
            ++u.Resurveyed;
            moved.push_back(ChangeOf(TUpdateKind::Coordinates, spot));
            // A re-surveyed station is not counted as carried, and a new code for it is not
            // listed. New, Resurveyed and Carried thus add up to today's count.
            continue;
        }
        spot.XPos = last.XPos;
        spot.YPos = last.YPos;
        spot.OffX = last.OffX;
        spot.OffY = last.OffY;
        ++u.Carried;
        if (!SameName(spot.Name, last.Name) || spot.Prefecture != last.Prefecture) {
            // Renamed stations are also among the carried ones, and one station can be listed both
            // here and under its code.
            ++u.Renamed;
            renamed.push_back(ChangeOf(TUpdateKind::Name, spot));
        }
        // Another station at last month's place, or the same one under a new code.
        if (!last.Code.isEmpty() && last.Code != spot.Code)
            recoded.push_back(ChangeOf(TUpdateKind::Code, spot));
    }
    for (int o = 0; o < oldCount; ++o)
        if (!oldUsed[size_t(o)]) {
            ++u.Gone;
            gone.push_back(ChangeOf(TUpdateKind::Gone, *lastMonth[o]));
        }
    // The report's order is set here: groups by kind, each in the order of its table, the gone
    // ones in last month's.
    for (auto* part : {&added, &gone, &moved, &renamed, &recoded})
        u.Changes.insert(u.Changes.end(), part->begin(), part->end());
    return u;
}

QByteArray MakeUpdateReport(const TTableUpdate& update) {
    QByteArray text("kind\tnetwork\tcode\tname\tprefecture\tlongitude\tlatitude\n");
    for (const TUpdateChange& c : update.Changes) {
        const QString network = c.Network == kmtK_net     ? QStringLiteral("K-NET")
                                : c.Network == kmtKik_net ? QStringLiteral("KiK-net")
                                                          : QString();
        // The fields must keep the order of the heading's seven columns. The code is empty for a
        // gone station, and the network for a kind other than the two named.
        text += TabSeparatedLine({QString::fromLatin1(UpdateKindWord(c.Kind)), network, c.Code,
                                  c.Name, c.Prefecture, c.SKeido, c.SIdo});
    }
    return text;
}
