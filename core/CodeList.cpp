/*
 * Keeps area and prefecture codes by position, as lines of text and as records, and finds the
 * codes for a given position. Lines are parsed into a list, which is searched directly or through
 * a hash index; newly learnt rows go back into the file by a locked read, merge and write.
 * Positions are compared as text throughout, so "139.70" does not find "139.7".
 */
#include "core/CodeList.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/KData.h"
#include "core/TextFile.h"

#include <QFile>

void ReadCodeListLines(const QStringList& lines, TCodeList& list) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = TrimBlanks(lines[i]);
        if (line.isEmpty())
            continue;
        // NextField takes each field off the front of the line, so these calls must stay in column
        // order.
        const QString area = NextField(line);
        const QString pref = NextField(line);
        const QString lon = NextField(line);
        const QString lat = NextField(line);
        auto rec = std::make_unique<TCodeRec>();
        try {
            rec->AreaCode = StrToInt(area);
            rec->PrefCode = StrToInt(pref);
        } catch (const std::exception& e) {
            // Reports the index of the bad line; records of earlier lines stay in the list.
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
    // The output codes are left untouched when nothing matches.
    return false;
}

QString CodeListLine(const TCodeRec& rec) {
    return IntToStr(rec.AreaCode) + u',' + IntToStr(rec.PrefCode) + u',' + rec.SLon + u',' +
           rec.SLat;
}

namespace {
// The position of a code-list line, as the reader sees it; false for a blank line.
bool LinePosition(const QString& text, QString& lon, QString& lat) {
    QString line = TrimBlanks(text);
    if (line.isEmpty())
        return false;
    // Drops the two codes, which come before the position.
    NextField(line);
    NextField(line);
    lon = NextField(line);
    lat = NextField(line);
    return true;
}
} // namespace

// Replaces the first line at a row's position, removes later lines at the same position and
// appends the row if there was none. Blank lines and other positions stay as they are.
void MergeLearntRows(QStringList& lines, const std::vector<TCodeRec>& rows) {
    for (const TCodeRec& row : rows) {
        // Area code 0 means that no code was found, so such a row must not overwrite a known one.
        if (row.AreaCode == 0)
            continue;
        const QString text = CodeListLine(row);
        bool placed = false;
        for (qsizetype i = 0; i < lines.size();) {
            QString lon, lat;
            if (!LinePosition(lines[i], lon, lat) || lon != row.SLon || lat != row.SLat) {
                ++i;
            } else if (!placed) {
                lines[i++] = text;
                placed = true;
            } else {
                // The next line moves into index i, so i is not advanced here.
                lines.removeAt(i);
            }
        }
        if (!placed)
            lines << text;
    }
}

void UpdateLearntCodeList(const QString& path, const std::vector<TCodeRec>& rows) {
    // Other runs learn into the same file: each merges into what the last one wrote.
    const TFileLock lock(path);
    QStringList lines;
    // A missing file counts as an empty list, and one is created only if there is something to
    // write.
    if (IsFile(path))
        lines = ReadTextFile(path);
    MergeLearntRows(lines, rows);
    if (!lines.isEmpty())
        WriteTextFile(path, lines);
}

// The index points at the list's records instead of copying them, so they must outlive it.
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
