#pragma once

#include "core/KData.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

// The station table that many monitor viewers share (intensity-points.json): a JSON array of
// one object per station with its network, code, name, region, position and the pixel of its
// dot on the monitor image (center_point + offset; point null for a station without one).

// The largest file that is read as such a table; the whole table is under 1 MB.
constexpr qint64 MaxPublicTableBytes = 32LL * 1024 * 1024;

// How far outside the map a dot of an imported table may lie, in pixels: enough for a dot
// that hangs over the edge, far too little for a pixel from another image or a wrapped sum.
constexpr int PublicPixelMargin = 32;

// What the program reads from one station object.
struct TPublicPoint {
    TKMType Kind = kmtNone;
    QString Code;
    QString Name;   // empty when the member is absent
    QString Region; // likewise
    double Latitude = 0;
    double Longitude = 0;
    bool HasPoint = false;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t OffX = 0;
    int32_t OffY = 0;
};

// Byte range [Begin, End) of a value in the file's text; Begin < 0 when there is none.
struct TTextSpan {
    qsizetype Begin = -1;
    qsizetype End = -1;
    bool IsSet() const { return Begin >= 0; }
};

// Where the members that the export may change stand in the text of one station object. Of
// members given twice, the last counts, as for the reader.
struct TPublicPlaces {
    TTextSpan Object;
    TTextSpan Suspended;        // the value of is_suspended
    qsizetype LocationKey = -1; // where the key of "location" begins
    QByteArray Colon;           // what stands between that key and its value
    TTextSpan Point;
    TTextSpan CenterX, CenterY, OffsetX, OffsetY; // inside an object point
    // The blanks before the first key of the object when it stands on a line of its own:
    // the indentation of the members; empty for a compact object.
    QByteArray MemberIndent;
};

// A table as read: the text as it stands, for rewriting, the objects, and what was read from
// each and where.
struct TPublicTable {
    QByteArray Text; // the whole file, byte-order mark included
    QJsonArray Objects;
    std::vector<TPublicPoint> Points;
    std::vector<TPublicPlaces> Places; // empty until LocatePublicStations
    qsizetype ArrayEnd = -1;           // the closing bracket of the array
};

// "kiK_net" / "k_NET"; empty for any other kind.
QString PublicTypeName(TKMType kind);

// Parses and checks a whole file. Raises EVarnelo naming the place of the first fault: the
// line and column of a syntax error, or the element and member of a wrong or missing value.
TPublicTable ParsePublicTable(const QByteArray& bytes);

// Finds where the members that the export may change stand in the table's text (Places,
// ArrayEnd). Raises EVarnelo if the text cannot be followed as the reader read it.
void LocatePublicStations(TPublicTable& table);

// Reads and parses a file; errors name the file. Only a regular file of at most
// MaxPublicTableBytes is read: a pipe or a device would block or never end.
TPublicTable ReadPublicTableFile(const QString& path);

// Raises EVarnelo, naming the element, for a dot that lies more than PublicPixelMargin pixels
// outside the map: no monitor image has it, and it would carry on into every later sum.
void CheckPublicPixels(const TPublicTable& table);

// A position value as the station-list import cuts its text (width 8 for longitudes, 7 for
// latitudes), so that a table position and a file position can be compared as text.
QString PublicCoordKey(double value, int width);

// The region as the shared table writes it: "-" for a station of no prefecture, which the
// station-list import calls "その他".
QString PublicRegion(const QString& prefecture);
// True when a name or region of the file and one of the table say the same under the two
// files' own conventions (烏海 of the base data file for 鳥海, "その他" for "-").
bool SamePublicName(const QString& file, const QString& table);
bool SamePublicRegion(const QString& file, const QString& table);

// Gives the spot the file's pixel and offsets and switches it on, as a pixel of the public
// table; a station without a pixel (point null) is switched off and keeps its pixel and where
// that came from.
void ApplyPublicPoint(TKDataRec& spot, const TPublicPoint& p);

// A station as the export writes it: what the reader takes of one, and its suspension.
struct TPublicRow : TPublicPoint {
    bool Suspended = false;
};

// The row of a spot: its pixel, or none when it is switched off.
TPublicRow PublicRowOf(const TKDataRec& spot);

// Rewrites a table by editing its text: a station of the file changes only in its pixel and
// its suspension, and only where these differ; every other byte stays as it was, numbers,
// duplicate members and blanks included. New stations go at the end, in the file's layout
// (for a new file that of the shared table: two-space indents, members in the shared order,
// no line break after the closing bracket).
class TPublicTableWriter {
public:
    // Raises EVarnelo as LocatePublicStations does.
    explicit TPublicTableWriter(const TPublicTable& existing);
    void Update(qsizetype element, const TPublicRow& row);
    void Append(const TPublicRow& row);
    QByteArray Text() const;

private:
    struct TEdit {
        qsizetype Begin, End;
        QByteArray Text;
    };
    void Replace(TTextSpan span, const QByteArray& text);
    QByteArray PointText(const TPublicRow& row, const QByteArray& indent) const;

    TPublicTable m_table;
    std::vector<TEdit> m_edits;
    std::vector<QByteArray> m_appended;
    QByteArray m_unit;      // one step of indentation; empty for a compact file
    QByteArray m_element;   // the indentation of an element's line
    bool m_ownLines = true; // each element begins a line
};
