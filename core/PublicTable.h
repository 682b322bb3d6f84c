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

// What the program reads from one station object.
struct TPublicPoint {
    TKMType Kind = kmtNone;
    QString Code;
    double Latitude = 0;
    double Longitude = 0;
    bool HasPoint = false;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t OffX = 0;
    int32_t OffY = 0;
};

// A table as read: the objects as they stand, for rewriting, and what was read from each.
struct TPublicTable {
    QJsonArray Objects;
    std::vector<TPublicPoint> Points;
};

// "kiK_net" / "k_NET"; empty for any other kind.
QString PublicTypeName(TKMType kind);

// Parses and checks a whole file. Raises EVarnelo naming the place of the first fault: the
// line and column of a syntax error, or the element and member of a wrong or missing value.
TPublicTable ParsePublicTable(const QByteArray& bytes);

// Reads and parses a file; errors name the file.
TPublicTable ReadPublicTableFile(const QString& path);

// A position value as the station-list import cuts its text (width 8 for longitudes, 7 for
// latitudes), so that a table position and a file position can be compared as text.
QString PublicCoordKey(double value, int width);

// Sets the station members of `obj` from the spot, leaving every other member (and every
// other member of the nested objects) as it is. A location that already cuts to the spot's
// position texts is left as written, so that its extra decimals survive.
void FillPublicObject(QJsonObject& obj, const TKDataRec& spot, const QString& code);

// Gives the spot the file's pixel and offsets and switches it on; a station without a pixel
// (point null) is switched off and keeps its pixel.
void ApplyPublicPoint(TKDataRec& spot, const TPublicPoint& p);

// The array as UTF-8 JSON without a byte-order mark.
QByteArray WritePublicTable(const QJsonArray& objects);
