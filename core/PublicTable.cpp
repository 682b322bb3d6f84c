#include "core/PublicTable.h"

#include "core/Calibration.h"
#include "core/Convert.h"
#include "core/Errors.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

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
    if (type == kKik)
        p.Kind = kmtKik_net;
    else if (type == kKnet)
        p.Kind = kmtK_net;
    else
        throw where.Fail(QStringLiteral("type"),
                         QStringLiteral("is \"%1\", not \"%2\" or \"%3\"").arg(type, kKik, kKnet));
    p.Code = Member(obj, QStringLiteral("code"), QStringLiteral("code"), QJsonValue::String, where)
                 .toString();
    p.Name = OptionalString(obj, QStringLiteral("name"), where);
    p.Region = OptionalString(obj, QStringLiteral("region"), where);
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

// Finds where values stand in a text that the JSON reader has accepted. It walks the text
// without building values, so that the export can change a few of them in place; every step
// stays inside the text whatever it holds.
class TScanner {
public:
    explicit TScanner(const QByteArray& text) : m_s(text.constData()), m_n(text.size()) {}

    qsizetype Blanks(qsizetype i) const {
        while (i < m_n && IsBlank(m_s[i]))
            ++i;
        return i;
    }
    bool At(qsizetype i, char c) const { return i < m_n && m_s[i] == c; }

    // `i` at the opening quote; the position after the closing one.
    qsizetype StringEnd(qsizetype i) const {
        for (qsizetype from = i + 1; from < m_n;) {
            const void* q = std::memchr(m_s + from, '"', size_t(m_n - from));
            if (!q)
                break;
            const qsizetype quote = static_cast<const char*>(q) - m_s;
            // A quote after an odd number of backslashes is part of the text.
            qsizetype b = quote;
            while (b > i + 1 && m_s[b - 1] == '\\')
                --b;
            if ((quote - b) % 2 == 0)
                return quote + 1;
            from = quote + 1;
        }
        return m_n;
    }

    qsizetype ValueEnd(qsizetype i) const {
        if (i >= m_n)
            return m_n;
        if (m_s[i] == '"')
            return StringEnd(i);
        if (m_s[i] == '{' || m_s[i] == '[') {
            int depth = 0;
            for (; i < m_n; ++i) {
                const char c = m_s[i];
                if (c == '"') {
                    i = StringEnd(i) - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return i + 1;
                }
            }
            return m_n;
        }
        while (i < m_n && !IsBlank(m_s[i]) && m_s[i] != ',' && m_s[i] != ']' && m_s[i] != '}')
            ++i;
        return i;
    }

    // Calls f(key, keyBegin, value) for each member of the object whose brace is at `i`;
    // returns the position after its closing brace.
    template <typename F> qsizetype Members(qsizetype i, F&& f) const {
        i = Blanks(i + 1);
        if (At(i, '}'))
            return i + 1;
        while (i < m_n && At(i, '"')) {
            const qsizetype keyEnd = StringEnd(i);
            QByteArray decoded;
            const QByteArrayView key = Key(i, keyEnd, decoded);
            qsizetype v = Blanks(keyEnd);
            if (At(v, ':'))
                v = Blanks(v + 1);
            const qsizetype valueEnd = ValueEnd(v);
            f(key, i, TTextSpan{v, valueEnd});
            i = Blanks(valueEnd);
            if (!At(i, ','))
                break;
            i = Blanks(i + 1);
        }
        return At(i, '}') ? i + 1 : m_n;
    }

    QByteArray Bytes(qsizetype begin, qsizetype end) const {
        return QByteArray(m_s + begin, end - begin);
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The key's text between its quotes; one with escapes is decoded into `decoded`.
    QByteArrayView Key(qsizetype begin, qsizetype end, QByteArray& decoded) const {
        const QByteArrayView raw(m_s + begin + 1, std::max<qsizetype>(0, end - begin - 2));
        if (!raw.contains('\\'))
            return raw;
        decoded = QJsonDocument::fromJson("[" + Bytes(begin, end) + "]")
                      .array()
                      .at(0)
                      .toString()
                      .toUtf8();
        return decoded;
    }

    const char* m_s;
    qsizetype m_n;
};

// The spans of "x" and "y" of a pixel object.
void ScanPixel(const TScanner& sc, TTextSpan value, TTextSpan& x, TTextSpan& y) {
    x = y = TTextSpan();
    if (!sc.At(value.Begin, '{'))
        return;
    sc.Members(value.Begin, [&](QByteArrayView key, qsizetype, TTextSpan v) {
        if (key == QByteArrayView("x"))
            x = v;
        else if (key == QByteArrayView("y"))
            y = v;
    });
}

TPublicPlaces ScanStation(const TScanner& sc, TTextSpan object) {
    TPublicPlaces p;
    p.Object = object;
    if (!sc.At(object.Begin, '{'))
        return p;
    bool first = true;
    sc.Members(object.Begin, [&](QByteArrayView key, qsizetype keyBegin, TTextSpan v) {
        if (first) {
            const QByteArray lead = sc.Bytes(object.Begin + 1, keyBegin);
            const qsizetype nl = lead.lastIndexOf('\n');
            if (nl >= 0)
                p.MemberIndent = lead.mid(nl + 1);
            first = false;
        }
        if (key == QByteArrayView("is_suspended")) {
            p.Suspended = v;
        } else if (key == QByteArrayView("location")) {
            p.LocationKey = keyBegin;
            p.Colon = sc.Bytes(sc.StringEnd(keyBegin), v.Begin);
        } else if (key == QByteArrayView("point")) {
            p.Point = v;
            p.CenterX = p.CenterY = p.OffsetX = p.OffsetY = TTextSpan();
            if (!sc.At(v.Begin, '{'))
                return;
            sc.Members(v.Begin, [&](QByteArrayView inner, qsizetype, TTextSpan iv) {
                if (inner == QByteArrayView("center_point"))
                    ScanPixel(sc, iv, p.CenterX, p.CenterY);
                else if (inner == QByteArrayView("offset"))
                    ScanPixel(sc, iv, p.OffsetX, p.OffsetY);
            });
        }
    });
    return p;
}

// The places of every element of the array.
void ScanTable(TPublicTable& table) {
    table.Places.clear();
    const TScanner sc(table.Text);
    // The reader drops a byte-order mark, and the JSON parser one more.
    qsizetype i = 0;
    for (int mark = 0; mark < 2 && QByteArrayView(table.Text).sliced(i).startsWith("\xEF\xBB\xBF");
         ++mark)
        i += 3;
    i = sc.Blanks(i);
    if (!sc.At(i, '['))
        return;
    i = sc.Blanks(i + 1);
    while (i < table.Text.size() && !sc.At(i, ']')) {
        const qsizetype end = sc.ValueEnd(i);
        table.Places.push_back(ScanStation(sc, TTextSpan{i, end}));
        i = sc.Blanks(end);
        if (!sc.At(i, ','))
            break;
        i = sc.Blanks(i + 1);
    }
    table.ArrayEnd = sc.At(i, ']') ? i : -1;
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
    // Files edited on Windows, and the shared table itself, carry a UTF-8 byte-order mark.
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray text = bytes.mid(from);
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
    table.Text = bytes;
    return table;
}

void LocatePublicStations(TPublicTable& table) {
    if (table.Text.isEmpty())
        return; // a table that was not read from a file
    ScanTable(table);
    // The scan follows the reader; should they ever part, no edit of the text can be trusted.
    if (table.Places.size() != table.Points.size() || table.ArrayEnd < 0)
        throw EVarnelo(QStringLiteral("the file's layout of the array could not be followed"));
}

namespace {
// Reads a regular file of at most `limit` bytes. Opened without blocking, so that a pipe
// without a writer is refused rather than waited for, and checked on the open descriptor, so
// that what was checked is what is read.
QByteArray ReadRegularFile(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EVarnelo(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct TCloser {
        int fd;
        ~TCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EVarnelo(QStringLiteral("Cannot read file \"%1\". %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        throw EVarnelo(QStringLiteral("\"%1\" is not a regular file.").arg(path));
    const auto tooLarge = [&] {
        return EVarnelo(
            QStringLiteral("The file \"%1\" is larger than %2 bytes.").arg(path).arg(limit));
    };
    if (st.st_size > limit)
        throw tooLarge();
    // The file may grow while it is read: one byte more than the limit tells.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                throw tooLarge();
            bytes.resize(std::min<qsizetype>(qsizetype(limit) + 1, 2 * got + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EVarnelo(QStringLiteral("Cannot read file \"%1\". %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        throw tooLarge();
    bytes.truncate(got);
    return bytes;
}
} // namespace

TPublicTable ReadPublicTableFile(const QString& path) {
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
        const int64_t x = int64_t(p.X) + p.OffX;
        const int64_t y = int64_t(p.Y) + p.OffY;
        if (x < -m || x >= MapWidth + m || y < -m || y >= MapHeight + m)
            throw EVarnelo(QStringLiteral("element %1: member \"point\" puts the dot of %2 at "
                                          "(%3, %4), more than %5 pixels outside the %6 x %7 map")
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

QString PublicRegion(const QString& prefecture) {
    return prefecture == kNoPrefecture ? kPublicNoPrefecture : prefecture;
}

bool SamePublicName(const QString& file, const QString& table) {
    return file == table || (file == kChokai && table == kUkai);
}

bool SamePublicRegion(const QString& file, const QString& table) {
    return file == PublicRegion(table);
}

void ApplyPublicPoint(TKDataRec& spot, const TPublicPoint& p) {
    spot.PixelSource = psPublicTable;
    spot.FitDoubt = false;
    if (!p.HasPoint) {
        spot.Enabled = false;
        return;
    }
    // The arrow pad keeps offsets within two pixels; a larger offset goes into the pixel, so
    // the dot stays where the file puts it.
    const auto narrow = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    spot.OffX = std::clamp(p.OffX, -2, 2);
    spot.OffY = std::clamp(p.OffY, -2, 2);
    spot.XPos = narrow(int64_t(p.X) + p.OffX - spot.OffX);
    spot.YPos = narrow(int64_t(p.Y) + p.OffY - spot.OffY);
    spot.Enabled = true;
}

namespace {
double CoordValue(const QString& text, float fallback) {
    double v = 0;
    return TryStrToFloat(QStringView(text), v) ? v : double(fallback);
}

// A value to be written: a scalar's text, or the members of an object.
struct TMember;
struct TOut {
    QByteArray Scalar;
    std::vector<TMember> Members;
};
struct TMember {
    const char* Key;
    TOut Value;
};

TOut Obj(std::vector<TMember> members) {
    TOut o;
    o.Members = std::move(members);
    return o;
}
TOut Num(int64_t v) {
    return TOut{QByteArray::number(v), {}};
}
TOut Num(double v) {
    return TOut{QString::number(v, 'f', QLocale::FloatingPointShortest).toUtf8(), {}};
}
TOut Bool(bool v) {
    return TOut{v ? "true" : "false", {}};
}
TOut Str(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[uchar(c) >> 4];
            out += "0123456789abcdef"[uchar(c) & 15];
        } else {
            out += c;
        }
    }
    return TOut{out + '"', {}};
}

// `indent` is where the value's line begins; an empty `unit` writes it compact.
QByteArray Write(const TOut& v, const QByteArray& indent, const QByteArray& unit) {
    if (v.Members.empty())
        return v.Scalar.isEmpty() ? QByteArray("{}") : v.Scalar;
    const QByteArray inner = indent + unit;
    QByteArray out = "{";
    for (size_t i = 0; i < v.Members.size(); ++i) {
        if (!unit.isEmpty())
            out += '\n' + inner;
        out += '"';
        out += v.Members[i].Key;
        out += unit.isEmpty() ? "\":" : "\": ";
        out += Write(v.Members[i].Value, inner, unit);
        if (i + 1 < v.Members.size())
            out += ',';
    }
    if (!unit.isEmpty())
        out += '\n' + indent;
    return out + '}';
}

TOut PointOut(const TPublicRow& row) {
    if (!row.HasPoint)
        return TOut{"null", {}};
    return Obj({{"center_point", Obj({{"x", Num(int64_t(row.X))}, {"y", Num(int64_t(row.Y))}})},
                {"offset", Obj({{"x", Num(int64_t(row.OffX))}, {"y", Num(int64_t(row.OffY))}})}});
}

// The blanks from the start of the line up to `pos`; empty when other text stands before it.
QByteArray LineIndent(const QByteArray& text, qsizetype pos) {
    qsizetype b = pos;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    if (b > 0 && text[b - 1] != '\n')
        return QByteArray();
    return text.mid(b, pos - b);
}

const QByteArray kFreshText = "[]";
} // namespace

TPublicRow PublicRowOf(const TKDataRec& spot) {
    TPublicRow r;
    r.Kind = spot.KMType;
    r.Name = spot.Name;
    r.Region = PublicRegion(spot.Prefecture);
    r.Suspended = !spot.Active;
    r.Latitude = CoordValue(spot.SIdo, spot.Ido);
    r.Longitude = CoordValue(spot.SKeido, spot.Keido);
    r.HasPoint = spot.Enabled;
    r.X = spot.XPos;
    r.Y = spot.YPos;
    r.OffX = spot.OffX;
    r.OffY = spot.OffY;
    return r;
}

TPublicTableWriter::TPublicTableWriter(const TPublicTable& existing) : m_table(existing) {
    if (m_table.ArrayEnd < 0)
        LocatePublicStations(m_table);
    m_unit = m_element = "  ";
    if (m_table.Places.empty())
        return;
    // The file's own steps: from the first element's line to its members' lines.
    const TPublicPlaces& first = m_table.Places.front();
    const qsizetype begin = first.Object.Begin;
    m_ownLines = begin > 0 &&
                 (m_table.Text[begin - 1] == '\n' || !LineIndent(m_table.Text, begin).isEmpty());
    m_element = m_ownLines ? LineIndent(m_table.Text, begin) : QByteArray();
    if (!m_ownLines || first.MemberIndent.isEmpty())
        m_unit.clear(); // compact stations
    else if (first.MemberIndent.size() > m_element.size() &&
             first.MemberIndent.startsWith(m_element))
        m_unit = first.MemberIndent.mid(m_element.size());
}

void TPublicTableWriter::Replace(TTextSpan span, const QByteArray& text) {
    m_edits.push_back({span.Begin, span.End, text});
}

QByteArray TPublicTableWriter::PointText(const TPublicRow& row, const QByteArray& indent) const {
    return Write(PointOut(row), indent, indent.isEmpty() ? QByteArray() : m_unit);
}

void TPublicTableWriter::Update(qsizetype element, const TPublicRow& row) {
    const TPublicPlaces& at = m_table.Places[size_t(element)];
    const TPublicPoint& file = m_table.Points[size_t(element)];
    const QByteArray& text = m_table.Text;

    // A missing is_suspended reads as false.
    const bool suspended =
        at.Suspended.IsSet() &&
        text.mid(at.Suspended.Begin, at.Suspended.End - at.Suspended.Begin) == "true";
    if (suspended != row.Suspended) {
        if (at.Suspended.IsSet()) {
            Replace(at.Suspended, Bool(row.Suspended).Scalar);
        } else if (at.LocationKey >= 0) {
            // Before "location", with the blanks that stand before it.
            qsizetype b = at.LocationKey;
            while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\n' ||
                             text[b - 1] == '\r'))
                --b;
            const QByteArray lead = text.mid(b, at.LocationKey - b);
            Replace({at.LocationKey, at.LocationKey},
                    "\"is_suspended\"" + at.Colon + Bool(row.Suspended).Scalar + ',' + lead);
        }
    }

    if (!row.HasPoint) {
        if (file.HasPoint)
            Replace(at.Point, "null");
        return;
    }
    if (!file.HasPoint) {
        Replace(at.Point, PointText(row, at.MemberIndent));
        return;
    }
    // The file's pixel stands as long as it gives the spot's pixel: offsets beyond the arrow
    // pad's two pixels are the file's way of writing the same dot.
    TKDataRec probe;
    ApplyPublicPoint(probe, file);
    if (std::tuple(probe.XPos, probe.YPos, probe.OffX, probe.OffY) ==
        std::tuple(row.X, row.Y, row.OffX, row.OffY))
        return;
    const std::pair<TTextSpan, std::pair<int32_t, int32_t>> numbers[] = {
        {at.CenterX, {file.X, row.X}},
        {at.CenterY, {file.Y, row.Y}},
        {at.OffsetX, {file.OffX, row.OffX}},
        {at.OffsetY, {file.OffY, row.OffY}}};
    for (const auto& [span, values] : numbers)
        if (values.first != values.second)
            Replace(span, QByteArray::number(values.second));
}

void TPublicTableWriter::Append(const TPublicRow& row) {
    const QByteArray& indent = m_element;
    const TOut out = Obj(
        {{"type", Str(PublicTypeName(row.Kind))},
         {"code", Str(row.Code)},
         {"name", Str(row.Name)},
         {"region", Str(row.Region)},
         {"is_suspended", Bool(row.Suspended)},
         {"location", Obj({{"latitude", Num(row.Latitude)}, {"longitude", Num(row.Longitude)}})},
         {"point", PointOut(row)}});
    m_appended.push_back(Write(out, indent, m_unit));
}

QByteArray TPublicTableWriter::Text() const {
    const bool fresh = m_table.Text.isEmpty();
    const QByteArray& text = fresh ? kFreshText : m_table.Text;
    std::vector<TEdit> edits = m_edits;
    if (!m_appended.empty()) {
        const QByteArray lead = m_ownLines ? '\n' + m_element : QByteArray();
        QByteArray rows;
        for (const QByteArray& r : m_appended)
            rows += (rows.isEmpty() ? QByteArray() : ',' + lead) + r;
        if (!fresh && !m_table.Places.empty()) {
            const qsizetype end = m_table.Places.back().Object.End;
            edits.push_back({end, end, ',' + lead + rows});
        } else {
            // An empty array: its blanks give way to the rows.
            const qsizetype open = fresh ? 0 : text.lastIndexOf('[', m_table.ArrayEnd);
            const qsizetype close = fresh ? 1 : m_table.ArrayEnd;
            edits.push_back({open + 1, close, lead + rows + (m_ownLines ? "\n" : "")});
        }
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TEdit& a, const TEdit& b) { return a.Begin < b.Begin; });
    QByteArray out;
    out.reserve(text.size() + 256 * qsizetype(m_appended.size()));
    qsizetype pos = 0;
    for (const TEdit& e : edits) {
        out.append(text.constData() + pos, e.Begin - pos);
        out += e.Text;
        pos = e.End;
    }
    out.append(text.constData() + pos, text.size() - pos);
    return out;
}
