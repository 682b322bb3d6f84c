/*
 * Covers the text side of reverse geocoding: it reads the settings, builds the request address for
 * a position, turns the JSON answer into a Japanese address and words the outcome of coding that
 * address. Nothing here sends the request; the caller passes the body of the answer to
 * ReadGeocoderAnswer and an address to CodeAddress. The answer is read by JavaScript's conversion
 * rules, which the helpers at the top reproduce. The only state kept between calls is the
 * municipality table, filled on first use and constant afterwards.
 */
#include "core/Geocoder.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/TextFile.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <utility>

namespace {
// The municipal codes of the national reverse geocoder: code -> prefecture, municipality.
using TMunicipalities = QHash<QString, std::pair<QString, QString>>;

// Built once, on the first call, and never changed later, so iterators into it stay valid. If the
// resource does not open, the table stays empty and every code is reported as not in the table.
const TMunicipalities& Municipalities() {
    static const TMunicipalities table = [] {
        TMunicipalities t;
        QFile f(QStringLiteral(":/muni.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        // The first line names the columns.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // trimmed() also takes off the carriage return of a CRLF line. It removes outer tabs
            // too, so a row whose last columns are empty can fall below three fields and be
            // skipped.
            const QStringList fields = lines[i].trimmed().split(u'\t');
            if (fields.size() >= 3)
                t.insert(fields[0], {fields[1], fields[2]});
        }
        return t;
    }();
    return table;
}

// A value as script turns it into text (String(value)).
QString ScriptText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return ScriptNumberText(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Object:
        return QStringLiteral("[object Object]");
    case QJsonValue::Array: {
        QStringList parts;
        const QJsonArray items = v.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonValue e = items.at(i);
            // Inside an array, null turns into an empty text, unlike a null on its own: [1,null,2]
            // gives "1,,2".
            parts << (e.isNull() || e.isUndefined() ? QString() : ScriptText(e));
        }
        return parts.join(u',');
    }
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// A value that script takes for true in a condition.
bool ScriptTruth(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0 && !std::isnan(v.toDouble());
    case QJsonValue::String:
        return !v.toString().isEmpty();
    // Objects and arrays count as true even when empty.
    default:
        return true;
    }
}

// parseInt(text, 10) as script reads it, written as script writes a number; empty for NaN.
QString ParseIntText(const QString& text) {
    // Reading stops at the first character that is no digit, so "13101.9" and "13101abc" both give
    // "13101". Leading zeros are lost ("01101" gives "1101"), which is why ReadGeocoderAnswer pads
    // the result again.
    qsizetype i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == u'\uFEFF'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const qsizetype start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == start)
        return QString();
    const double value = text.mid(start, i - start).toDouble();
    return ScriptNumberText(negative ? -value : value);
}
} // namespace

// Takes an optional minus, at least one digit, and optionally a point with at least one digit
// after it. "-5" and "139.75" pass; "+5", ".5", "5.", "1e3", the empty text and anything with
// blanks do not.
bool IsPlainDecimal(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-')
        ++i;
    const qsizetype intStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == intStart)
        return false;
    if (i < n && text[i] == u'.') {
        const qsizetype fracStart = ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == fracStart)
            return false;
    }
    return i == n;
}

QString DefaultGeocoder() {
    return QStringLiteral("https://mreversegeocoder.gsi.go.jp/reverse-geocoder/LonLatToAddress");
}

// A semicolon starts a comment only at the very beginning or after a blank or tab, because an
// address may contain one itself: "a;b ; note" gives "a;b".
QString WithoutTrailingComment(const QString& value) {
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value[i] == u';' && (i == 0 || value[i - 1] == u' ' || value[i - 1] == u'\t'))
            return TrimBlanks(value.left(i));
    return TrimBlanks(value);
}

TGeocoderSettings ReadGeocoderSettings(const QString& iniPath) {
    TGeocoderSettings s;
    if (!IsFile(iniPath))
        return s;
    const TIniFile f = TIniFile::Load(iniPath);
    // Marks a missing key, so that the setting then keeps its initial value instead of being
    // overwritten with an empty text.
    const QString absent = QStringLiteral("\x01");
    for (auto [key, value] : {std::pair{"Geocoder", &s.Geocoder}, std::pair{"Tiles", &s.Tiles}}) {
        const QString v = f.Read(QStringLiteral("AreaCode"), QString::fromLatin1(key), absent);
        if (v == absent)
            continue;
        // The page gets the value in its address, which no browser takes at any length.
        constexpr qsizetype kLongest = 2048;
        // The comment goes first, so its length does not count towards the limit.
        const QString clean = WithoutTrailingComment(v);
        if (clean.size() > kLongest)
            throw EVarnelo(QStringLiteral("%1: [AreaCode] %2= は %3 文字あります。読むのは %4 文字"
                                          "までの住所です")
                               .arg(iniPath, QString::fromLatin1(key))
                               .arg(clean.size())
                               .arg(kLongest));
        *value = clean;
    }
    return s;
}

// Follows JavaScript's Number-to-text rules, which differ from QString::number in where the
// exponent form starts.
QString ScriptNumberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // Also catches negative zero, which script writes without a sign.
    if (value == 0)
        return QStringLiteral("0");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest digits that read back as the value, and where the point goes.
    const QString e = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype at = e.indexOf(u'e');
    const QString digits = QString(e.left(at)).remove(u'.');
    const int k = static_cast<int>(digits.size());
    // n is the number of digits before the decimal point, and zero or less for values below 0.1.
    // For 139.75 the text is "1.3975e+02", so digits is "13975", k is 5 and n is 3, and the second
    // branch gives "139.75". 1500 has digits "15" and n 4, so the first branch adds two zeros.
    // 0.00035 has digits "35" and n -3, giving "0." with three zeros and "35". 1e21 has n 22 and
    // becomes "1e+21".
    const int n = e.mid(at + 1).toInt() + 1;
    QString out;
    if (k <= n && n <= 21)
        out = digits + QString(n - k, u'0');
    else if (0 < n && n <= 21)
        out = digits.left(n) + u'.' + digits.mid(n);
    else if (-6 < n && n <= 0)
        out = QStringLiteral("0.") + QString(-n, u'0') + digits;
    else
        out = digits.left(1) + (k > 1 ? u'.' + digits.mid(1) : QString()) + u'e' +
              (n - 1 >= 0 ? u'+' : u'-') + QString::number(std::abs(n - 1));
    return value < 0 ? u'-' + out : out;
}

QString GeocoderRequestUrl(const QString& geocoder, const QString& lon, const QString& lat) {
    auto number = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(ScriptNumberText(text.toDouble())));
    };
    return geocoder + (geocoder.contains(u'?') ? u'&' : u'?') + QStringLiteral("lat=") +
           number(lat) + QStringLiteral("&lon=") + number(lon);
}

TGeocoderReading ReadGeocoderAnswer(const QByteArray& body) {
    // As one element of an array, any JSON value reads, and nothing but one.
    QByteArray text = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text + ']', &error);
    // An empty body parses as [] and "1,2" as two elements, neither with a parse error, so the
    // count has to be checked as well.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return {TGeocoderReading::grFailed,
                QStringLiteral("答えが JSON ではありません (%1)")
                    .arg(error.error != QJsonParseError::NoError ? error.errorString()
                         : doc.array().isEmpty()                 ? QStringLiteral("空")
                                                 : QStringLiteral("値が一つではありません"))};
    const QJsonValue json = doc.array().at(0);
    const QJsonValue results = ScriptTruth(json) && json.isObject()
                                   ? json.toObject().value(QStringLiteral("results"))
                                   : QJsonValue(QJsonValue::Undefined);
    // Only the presence of muniCd is tested here. A null code passes, yields no digits below and
    // ends as grFailed rather than grNoAddress.
    if (!ScriptTruth(results) || !results.isObject() ||
        !results.toObject().contains(QStringLiteral("muniCd")))
        return {TGeocoderReading::grNoAddress,
                QStringLiteral("この位置の住所はありません (海上など)")};
    const QJsonObject res = results.toObject();
    const QJsonValue code = res.value(QStringLiteral("muniCd"));
    const QString n = ParseIntText(ScriptText(code));
    const auto& table = Municipalities();
    // Pads to five characters to match the table's keys: "1101" becomes "000001101", whose last
    // five are "01101". A longer code keeps only its last five digits.
    const auto m =
        n.isEmpty() ? table.cend() : table.constFind((QStringLiteral("00000") + n).right(5));
    if (m == table.cend())
        return {TGeocoderReading::grFailed,
                QStringLiteral("市区町村コード %1 が表にありません").arg(ScriptText(code))};
    const QJsonValue place = res.value(QStringLiteral("lv01Nm"));
    // A missing or empty place name, or one that is just the full-width dash, is left out, so the
    // address ends with the municipality.
    const bool withPlace =
        ScriptTruth(place) && !(place.isString() && place.toString() == QStringLiteral("－"));
    return {TGeocoderReading::grAddress,
            m->first + m->second + (withPlace ? ScriptText(place) : QString())};
}

QString NoAnswerText(int seconds) {
    return QStringLiteral("%1 秒応答なし").arg(seconds);
}

// The minus sign U+2212 and the full-width hyphen U+FF0D look alike; using one of them makes
// addresses that differ only in this compare equal.
QString NormalAddress(const QString& address) {
    return TrimBlanks(address).replace(QStringLiteral("\u2212"), QStringLiteral("\uFF0D"));
}

// The matcher keeps the new address, so the caller can read the codes from it afterwards. An area
// code of 0 means no match.
TLookupOutcome CodeAddress(TAreaCode& matcher, const QString& address, QString* matchError) {
    matcher.setAddress(address, matchError);
    if (matcher.AreaCode() == 0)
        return {TLookupOutcome::loNotFound,
                QStringLiteral("「%1」のコードが住所の表にありません").arg(address)};
    return {TLookupOutcome::loFound, address};
}

QString LastResultText(const QString& station, const TLookupOutcome& o, const QString& areaCode,
                       const QString& prefCode) {
    QString text;
    switch (o.Kind) {
    case TLookupOutcome::loFound:
        // All three texts go into one arg() call, so a "%2" inside the address is not taken for a
        // placeholder, as it would be with chained calls.
        text = QStringLiteral("%1 → %2, %3").arg(o.Text, areaCode, prefCode);
        break;
    case TLookupOutcome::loNotFound:
        text = QStringLiteral("見つかりません: ") + o.Text;
        break;
    case TLookupOutcome::loFailed:
        text = QStringLiteral("失敗: ") + o.Text;
        break;
    case TLookupOutcome::loTimedOut:
        // Shown without a prefix, as this text has to say by itself what happened; NoAnswerText
        // gives such a wording.
        text = o.Text;
        break;
    }
    return QStringLiteral("前回: ") +
           (station.isEmpty() ? text : station + QStringLiteral(": ") + text);
}
