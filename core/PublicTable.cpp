/*
 * Turns a JSON array of kiK_net and k_NET stations into typed points and carries them over to the
 * program's own station records. ReadPublicTableFile loads the bytes and ParsePublicTable runs
 * them through StrictJson, then Qt's reader, then ReadPoint for each element; the first thing
 * wrong throws an EVarnelo naming its place. Parsing does not judge where a pixel lies:
 * CheckPublicPixels is a step of its own, which callers run on the parsed table. The remaining
 * functions compare the file's names, regions and coordinates with the program's spelling, and
 * ApplyPublicPoint writes a point into a station.
 */
#include "core/PublicTable.h"

#include "core/Calibration.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kKik = QStringLiteral("kiK_net");
const QString kKnet = QStringLiteral("k_NET");

// The place of a value inside element `index`, for messages: "element 12: member "point.x"".
class TWhere {
public:
    explicit TWhere(qsizetype index) : m_index(index) {}
    // Builds the exception and leaves the throw to the caller. The path and the reason go into one
    // arg call, so a "%" in either is not taken for a placeholder.
    EVarnelo Fail(const QString& path, const QString& why) const {
        return EVarnelo(QStringLiteral("要素 %1: メンバー \"%2\" %3").arg(m_index).arg(path, why));
    }

private:
    qsizetype m_index;
};

QString TypeName(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("真偽値");
    case QJsonValue::Double:
        return QStringLiteral("数値");
    case QJsonValue::String:
        return QStringLiteral("文字列");
    case QJsonValue::Array:
        return QStringLiteral("配列");
    case QJsonValue::Object:
        return QStringLiteral("オブジェクト");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("なし");
}

// The key finds the value, while the path is only for the message: key "x" may be reported as
// "point.center_point.x".
QJsonValue Member(const QJsonObject& obj, const QString& key, const QString& path,
                  QJsonValue::Type type, const TWhere& where) {
    QJsonValue v = obj.value(key);
    // Absent and null are different here: a missing member is reported as missing, a null one as
    // having the wrong type.
    if (v.isUndefined())
        throw where.Fail(path, QStringLiteral("がありません"));
    if (v.type() != type)
        throw where.Fail(path, QStringLiteral("は%1でなければなりませんが、%2です")
                                   .arg(TypeName(type), TypeName(v.type())));
    return v;
}

// A member that may be absent but, when present, has the given type.
void OptionalMember(const QJsonObject& obj, const QString& key, QJsonValue::Type type,
                    const TWhere& where) {
    // Only checks: the value is dropped, and a null that is present fails unless null is the type
    // asked for.
    if (obj.contains(key))
        (void)Member(obj, key, key, type, where);
}

int32_t IntMember(const QJsonObject& obj, const QString& key, const QString& path,
                  const TWhere& where) {
    const double d = Member(obj, key, path, QJsonValue::Double, where).toDouble();
    // JSON numbers arrive as doubles, so 12.0 passes as 12 while 12.5 and 2147483648 are refused.
    // The range must be tested before the cast, which is undefined for a value that does not fit.
    if (d != std::trunc(d) || d < std::numeric_limits<int32_t>::min() ||
        d > std::numeric_limits<int32_t>::max())
        throw where.Fail(path, QStringLiteral("は整数でなければなりませんが、%1です")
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

// An absent member reads as an empty string, but one that is present must be a string; null is
// refused.
QString OptionalString(const QJsonObject& obj, const QString& key, const TWhere& where) {
    if (!obj.contains(key))
        return QString();
    return Member(obj, key, key, QJsonValue::String, where).toString();
}

TPublicPoint ReadPoint(const QJsonObject& obj, const TWhere& where) {
    TPublicPoint p;
    const QString type =
        Member(obj, QStringLiteral("type"), QStringLiteral("type"), QJsonValue::String, where)
            .toString();
    // The spelling must match to the letter, including case.
    if (type == kKik)
        p.Kind = kmtKik_net;
    else if (type == kKnet)
        p.Kind = kmtK_net;
    else
        throw where.Fail(QStringLiteral("type"),
                         QStringLiteral("は \"%2\" か \"%3\" でなければなりませんが、\"%1\" です")
                             .arg(type, kKik, kKnet));
    p.Code = Member(obj, QStringLiteral("code"), QStringLiteral("code"), QJsonValue::String, where)
                 .toString();
    p.Name = OptionalString(obj, QStringLiteral("name"), where);
    p.Region = OptionalString(obj, QStringLiteral("region"), where);
    // Checked for its type but not kept in the point; the value lives on only in the table's
    // Objects.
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
    // An explicit null means a station without a pixel and returns before HasPoint is set. A
    // missing "point" is Undefined, not null, so it goes on to Member and is refused.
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
    // A reported offset may lie at or past the end, as when the text breaks off, so it is held
    // within the text.
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    const QByteArray before = bytes.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("%1 行 %2 列目").arg(line).arg(column);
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

namespace {
// The text as Qt's reader is to read it, checked against the JSON grammar where that reader is
// lenient: a raw control character or an unknown escape in a string, and numbers such as "1."
// or ".5", are refused, as every other reader refuses them. A number too small for a double
// ("1e-400"), which Qt refuses, reads as 0: it is blanked to "0" in the copy, which keeps
// every offset.
QByteArray StrictJson(const QByteArray& text) {
    // The scan reads the original and only the copy is changed, always byte for byte, so positions
    // agree in both.
    QByteArray copy = text;
    auto fail = [&](qsizetype at, const QString& why) {
        return EVarnelo(
            QStringLiteral("JSON として正しくありません (%1): %2").arg(LineColumn(text, at), why));
    };
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            // Leaves i on the closing quote, which the outer loop then steps over. A string that
            // never closes runs to the end and is left for Qt's reader to refuse.
            for (++i; i < n && text[i] != '"'; ++i) {
                // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
                // signed, and so pass for control characters.
                const uchar s = uchar(text[i]);
                if (s < 0x20)
                    throw fail(i, QStringLiteral("文字列の中に制御文字があります"));
                if (s != '\\')
                    continue;
                const char e = i + 1 < n ? text[i + 1] : 0;
                if (!e || !QByteArrayView("\"\\/bfnrtu").contains(e))
                    throw fail(i, QStringLiteral("JSON にないエスケープがあります"));
                // Steps onto the escaped character, so that the quote in \" does not end the
                // string.
                ++i;
                if (e == 'u') {
                    // Here i stands on the "u" and the four digits follow it; an error is reported
                    // at i - 1, the backslash.
                    for (int h = 1; h <= 4; ++h)
                        if (i + h >= n || !std::isxdigit(uchar(text[i + h])))
                            throw fail(i - 1, QStringLiteral("JSON にないエスケープがあります"));
                    i += 4;
                }
            }
            continue;
        }
        // Anything else outside a string, such as brackets, words or a leading "+", is left for
        // Qt's reader to judge.
        if (c != '-' && c != '.' && !std::isdigit(uchar(c)))
            continue;
        qsizetype end = i;
        // Takes the whole run of number characters, so that "1." or "1-2" is judged as one token
        // and not as a good number with something after it.
        while (end < n &&
               (std::isdigit(uchar(text[end])) || QByteArrayView("+-.eE").contains(text[end])))
            ++end;
        const QByteArray token = text.mid(i, end - i);
        if (!number.match(QString::fromLatin1(token)).hasMatch())
            throw fail(i, QStringLiteral("数値 '%1' が JSON の書き方ではありません")
                              .arg(QString::fromLatin1(token)));
        // strtod sets errno only on trouble and never clears it, so an old ERANGE would be
        // mistaken for this number's.
        errno = 0;
        const double v = std::strtod(token.constData(), nullptr);
        // ERANGE is also set for numbers too large, whose result is huge; those stay as written
        // for Qt's reader. "1e-400" becomes "0" and five spaces, and a minus sign is overwritten
        // as well.
        if (errno == ERANGE && std::fabs(v) < 1) {
            copy[i] = '0';
            for (qsizetype k = i + 1; k < end; ++k)
                copy[k] = ' ';
        }
        // The loop's own step then lands on the first character after the number.
        i = end - 1;
    }
    return copy;
}
} // namespace

TPublicTable ParsePublicTable(const QByteArray& bytes) {
    // Files edited on Windows, and the shared table itself, carry a UTF-8 byte-order mark.
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Positions in messages count from after the mark, so the first character is at column 1 with
    // or without it.
    const QByteArray text = bytes.mid(from);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(StrictJson(text), &err);
    // Qt's offset refers to the checked copy, which is as long as the text, so it can be looked up
    // in the text.
    if (err.error != QJsonParseError::NoError)
        throw EVarnelo(QStringLiteral("JSON として正しくありません (%1): %2")
                           .arg(LineColumn(text, err.offset), err.errorString()));
    if (!doc.isArray())
        throw EVarnelo(QStringLiteral("ファイルが観測点の JSON 配列ではありません"));
    TPublicTable table;
    table.Objects = doc.array();
    table.Points.reserve(static_cast<size_t>(table.Objects.size()));
    // One point is added for each object, in order, so Points[i] always comes from Objects[i].
    // Messages count elements from 0.
    for (qsizetype i = 0; i < table.Objects.size(); ++i) {
        const QJsonValue v = table.Objects.at(i);
        if (!v.isObject())
            throw EVarnelo(QStringLiteral("要素 %1 はオブジェクトでなければなりませんが、%2です")
                               .arg(i)
                               .arg(TypeName(v.type())));
        table.Points.push_back(ReadPoint(v.toObject(), TWhere(i)));
    }
    // Keeps the bytes exactly as given, byte-order mark included, not the checked copy.
    table.Text = bytes;
    return table;
}

TPublicTable ReadPublicTableFile(const QString& path) {
    // Outside the try, so an error from the reading itself goes out as it is; only parse errors
    // get the path put in front.
    const QByteArray bytes = ReadRegularFile(path, MaxPublicTableBytes);
    try {
        return ParsePublicTable(bytes);
    } catch (const EVarnelo& e) {
        throw EVarnelo(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
}

void CheckPublicPixels(const TPublicTable& table) {
    constexpr int64_t m = PublicPixelMargin;
    for (size_t i = 0; i < table.Points.size(); ++i) {
        const TPublicPoint& p = table.Points[i];
        if (!p.HasPoint)
            continue;
        // Widened first, as the sum of two int32_t values can overflow.
        const int64_t x = int64_t(p.X) + p.OffX;
        const int64_t y = int64_t(p.Y) + p.OffY;
        // The upper bound is exclusive: were the map 100 wide and the margin 10, x from -10 to 109
        // would pass.
        if (x < -m || x >= MapWidth + m || y < -m || y >= MapHeight + m)
            throw EVarnelo(QStringLiteral("要素 %1: メンバー \"point\" は %2 の点を (%3, %4) に"
                                          "置きますが、%6 x %7 の地図から %5 ピクセルより外です")
                               .arg(i)
                               .arg(p.Code)
                               .arg(x)
                               .arg(y)
                               .arg(m)
                               .arg(MapWidth)
                               .arg(MapHeight));
    }
}

QString PublicCoordKey(double value, int width) {
    // The shortest digits that read back as the same double, never with an exponent: 35.6895 stays
    // "35.6895", not a long binary tail.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole degree is written "140" in JSON but "140.0" in a station list.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return NormalizeCoord(text, width);
}

namespace {
const QString kNoPrefecture = QStringLiteral("その他"); // the station-list import's word
const QString kPublicNoPrefecture = QStringLiteral("-");
const QString kChokai = QStringLiteral("\u9CE5\u6D77"); // 鳥海
const QString kUkai = QStringLiteral("\u70CF\u6D77");   // 烏海, its spelling in Kansokuten.dat
} // namespace

// Goes one way, from the station list's word to the file's; other prefectures pass unchanged.
QString PublicRegion(const QString& prefecture) {
    return prefecture == kNoPrefecture ? kPublicNoPrefecture : prefecture;
}

// The order of arguments matters: the file's 鳥海 matches the table's 烏海, but not the other way
// round.
bool SamePublicName(const QString& file, const QString& table) {
    return file == table || (file == kChokai && table == kUkai);
}

// Only the table's side is translated: "-" in the file matches その他 in the table, while その他 in the
// file does not.
bool SamePublicRegion(const QString& file, const QString& table) {
    return file == PublicRegion(table);
}

// Without a point only FitDoubt and Enabled change; the old pixel, offsets and PixelSource stay in
// the record.
void ApplyPublicPoint(TKDataRec& spot, const TPublicPoint& p) {
    spot.FitDoubt = false;
    if (!p.HasPoint) {
        // No pixel to keep: the fit places it among the free stations.
        spot.Enabled = false;
        return;
    }
    spot.PixelSource = psPublicTable;
    // The arrow pad keeps offsets within two pixels; a larger offset goes into the pixel, so
    // the dot stays where the file puts it.
    const auto narrow = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    // The offsets must be set before the pixel, which takes up what they leave over. With X 100
    // and OffX 5, the offset becomes 2 and XPos 100 + 5 - 2 = 103, so the dot stays at 105.
    spot.OffX = std::clamp(p.OffX, -2, 2);
    spot.OffY = std::clamp(p.OffY, -2, 2);
    spot.XPos = narrow(int64_t(p.X) + p.OffX - spot.OffX);
    spot.YPos = narrow(int64_t(p.Y) + p.OffY - spot.OffY);
    spot.Enabled = true;
}
