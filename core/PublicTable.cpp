#include "core/PublicTable.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QString kKik = QStringLiteral("kiK_net");
const QString kKnet = QStringLiteral("k_NET");

// The place of a value inside element `index`, for messages: "element 12: member "point.x"".
class TWhere {
public:
    explicit TWhere(qsizetype index) : m_index(index) {}
    EVarnelo Fail(const QString& path, const QString& why) const {
        return EVarnelo(QStringLiteral("element %1: member \"%2\" %3").arg(m_index).arg(path, why));
    }

private:
    qsizetype m_index;
};

QString TypeName(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

QJsonValue Member(const QJsonObject& obj, const QString& key, const QString& path,
                  QJsonValue::Type type, const TWhere& where) {
    const QJsonValue v = obj.value(key);
    if (v.isUndefined())
        throw where.Fail(path, QStringLiteral("is missing"));
    if (v.type() != type)
        throw where.Fail(
            path, QStringLiteral("must be %1, not %2").arg(TypeName(type), TypeName(v.type())));
    return v;
}

// A member that may be absent but, when present, has the given type.
void OptionalMember(const QJsonObject& obj, const QString& key, QJsonValue::Type type,
                    const TWhere& where) {
    if (obj.contains(key))
        (void)Member(obj, key, key, type, where);
}

int32_t IntMember(const QJsonObject& obj, const QString& key, const QString& path,
                  const TWhere& where) {
    const double d = Member(obj, key, path, QJsonValue::Double, where).toDouble();
    if (d != std::trunc(d) || d < std::numeric_limits<int32_t>::min() ||
        d > std::numeric_limits<int32_t>::max())
        throw where.Fail(path, QStringLiteral("must be an integer, not %1")
                                   .arg(QString::number(d, 'g', QLocale::FloatingPointShortest)));
    return static_cast<int32_t>(d);
}

// "x" and "y" of a nested pixel object.
void PixelMember(const QJsonObject& obj, const QString& key, const QString& path,
                 const TWhere& where, int32_t& x, int32_t& y) {
    const QJsonObject p = Member(obj, key, path, QJsonValue::Object, where).toObject();
    x = IntMember(p, QStringLiteral("x"), path + QStringLiteral(".x"), where);
    y = IntMember(p, QStringLiteral("y"), path + QStringLiteral(".y"), where);
}

TPublicPoint ReadPoint(const QJsonObject& obj, const TWhere& where) {
    TPublicPoint p;
    const QString type =
        Member(obj, QStringLiteral("type"), QStringLiteral("type"), QJsonValue::String, where)
            .toString();
    if (type == kKik)
        p.Kind = kmtKik_net;
    else if (type == kKnet)
        p.Kind = kmtK_net;
    else
        throw where.Fail(QStringLiteral("type"),
                         QStringLiteral("is \"%1\", not \"%2\" or \"%3\"").arg(type, kKik, kKnet));
    p.Code = Member(obj, QStringLiteral("code"), QStringLiteral("code"), QJsonValue::String, where)
                 .toString();
    OptionalMember(obj, QStringLiteral("name"), QJsonValue::String, where);
    OptionalMember(obj, QStringLiteral("region"), QJsonValue::String, where);
    OptionalMember(obj, QStringLiteral("is_suspended"), QJsonValue::Bool, where);
    const QJsonObject loc = Member(obj, QStringLiteral("location"), QStringLiteral("location"),
                                   QJsonValue::Object, where)
                                .toObject();
    p.Latitude = Member(loc, QStringLiteral("latitude"), QStringLiteral("location.latitude"),
                        QJsonValue::Double, where)
                     .toDouble();
    p.Longitude = Member(loc, QStringLiteral("longitude"), QStringLiteral("location.longitude"),
                         QJsonValue::Double, where)
                      .toDouble();
    const QJsonValue point = obj.value(QStringLiteral("point"));
    if (point.isNull())
        return p;
    const QJsonObject pt =
        Member(obj, QStringLiteral("point"), QStringLiteral("point"), QJsonValue::Object, where)
            .toObject();
    p.HasPoint = true;
    PixelMember(pt, QStringLiteral("center_point"), QStringLiteral("point.center_point"), where,
                p.X, p.Y);
    PixelMember(pt, QStringLiteral("offset"), QStringLiteral("point.offset"), where, p.OffX,
                p.OffY);
    return p;
}

// 1-based line and column of a byte offset, for syntax errors.
QString LineColumn(const QByteArray& bytes, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    const QByteArray before = bytes.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}
} // namespace

QString PublicTypeName(TKMType kind) {
    switch (kind) {
    case kmtKik_net:
        return kKik;
    case kmtK_net:
        return kKnet;
    case kmtNone:
        break;
    }
    return QString();
}

TPublicTable ParsePublicTable(const QByteArray& bytes) {
    QByteArray text = bytes;
    // Files edited on Windows may carry a UTF-8 byte-order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        throw EVarnelo(QStringLiteral("not valid JSON at %1: %2")
                           .arg(LineColumn(text, err.offset), err.errorString()));
    if (!doc.isArray())
        throw EVarnelo(QStringLiteral("the file is not a JSON array of stations"));
    TPublicTable table;
    table.Objects = doc.array();
    table.Points.reserve(static_cast<size_t>(table.Objects.size()));
    for (qsizetype i = 0; i < table.Objects.size(); ++i) {
        const QJsonValue v = table.Objects.at(i);
        if (!v.isObject())
            throw EVarnelo(QStringLiteral("element %1 must be an object, not %2")
                               .arg(i)
                               .arg(TypeName(v.type())));
        table.Points.push_back(ReadPoint(v.toObject(), TWhere(i)));
    }
    return table;
}

TPublicTable ReadPublicTableFile(const QString& path) {
    const QByteArray bytes = ReadFileBytes(path);
    try {
        return ParsePublicTable(bytes);
    } catch (const EVarnelo& e) {
        throw EVarnelo(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
}

QString PublicCoordKey(double value, int width) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole degree is written "140" in JSON but "140.0" in a station list.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return NormalizeCoord(text, width);
}

namespace {
double CoordValue(const QString& text, float fallback) {
    try {
        return StrToFloat(text);
    } catch (const EVarnelo&) {
        return fallback;
    }
}

QJsonObject Pixel(QJsonObject obj, int32_t x, int32_t y) {
    obj[QStringLiteral("x")] = x;
    obj[QStringLiteral("y")] = y;
    return obj;
}
} // namespace

void FillPublicObject(QJsonObject& obj, const TKDataRec& spot, const QString& code) {
    obj[QStringLiteral("type")] = PublicTypeName(spot.KMType);
    obj[QStringLiteral("code")] = code;
    obj[QStringLiteral("name")] = spot.Name;
    obj[QStringLiteral("region")] = spot.Prefecture;
    obj[QStringLiteral("is_suspended")] = !spot.Active;

    QJsonObject loc = obj.value(QStringLiteral("location")).toObject();
    const QJsonValue lat = loc.value(QStringLiteral("latitude"));
    const QJsonValue lon = loc.value(QStringLiteral("longitude"));
    const bool samePlace = lat.isDouble() && lon.isDouble() &&
                           PublicCoordKey(lat.toDouble(), 7) == spot.SIdo &&
                           PublicCoordKey(lon.toDouble(), 8) == spot.SKeido;
    if (!samePlace) {
        loc[QStringLiteral("latitude")] = CoordValue(spot.SIdo, spot.Ido);
        loc[QStringLiteral("longitude")] = CoordValue(spot.SKeido, spot.Keido);
    }
    obj[QStringLiteral("location")] = loc;

    if (!spot.Enabled) {
        obj[QStringLiteral("point")] = QJsonValue::Null;
        return;
    }
    QJsonObject point = obj.value(QStringLiteral("point")).toObject();
    point[QStringLiteral("center_point")] =
        Pixel(point.value(QStringLiteral("center_point")).toObject(), spot.XPos, spot.YPos);
    point[QStringLiteral("offset")] =
        Pixel(point.value(QStringLiteral("offset")).toObject(), spot.OffX, spot.OffY);
    obj[QStringLiteral("point")] = point;
}

void ApplyPublicPoint(TKDataRec& spot, const TPublicPoint& p) {
    if (!p.HasPoint) {
        spot.Enabled = false;
        return;
    }
    // The arrow pad keeps offsets within two pixels; a larger offset goes into the pixel, so
    // the dot stays where the file puts it.
    spot.OffX = std::clamp(p.OffX, -2, 2);
    spot.OffY = std::clamp(p.OffY, -2, 2);
    spot.XPos = static_cast<int32_t>(int64_t(p.X) + p.OffX - spot.OffX);
    spot.YPos = static_cast<int32_t>(int64_t(p.Y) + p.OffY - spot.OffY);
    spot.Enabled = true;
}

QByteArray WritePublicTable(const QJsonArray& objects) {
    return QJsonDocument(objects).toJson(QJsonDocument::Indented);
}
