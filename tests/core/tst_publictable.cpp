/*
 * Checks how a JSON array of stations is read, judged, edited and written back. Test files are
 * built as bytes and go through ParsePublicTable, which either fills a TPublicTable (points,
 * objects and the original text) or throws an EVarnelo whose message is compared. Edits go through
 * TPublicTableWriter, and the resulting text is compared byte for byte before being parsed again.
 * Further tests cover the coordinate keys, the name and region rules, the limits of the map and
 * the transfer of a point to a spot. Test cases come from the functions ending in _data, and the
 * tests share no state, so they do not depend on one another's order.
 */
#include "core/Errors.h"
#include "core/PublicTable.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// A valid station object; tests change one member at a time.
QJsonObject Station(const QString& code = QStringLiteral("ABSH01")) {
    // The code is put in at %1, the one placeholder. The text must stay valid JSON: fromJson would
    // otherwise yield a null document, and the tests would run on an empty object.
    return QJsonDocument::fromJson(QStringLiteral(R"({"type": "kiK_net", "code": "%1",
        "name": "雄武", "region": "北海道", "is_suspended": false,
        "location": {"latitude": 44.5276, "longitude": 142.8444},
        "point": {"center_point": {"x": 289, "y": 42}, "offset": {"x": 1, "y": -2}}})")
                                       .arg(code)
                                       .toUtf8())
        .object();
}

QByteArray Json(const QJsonArray& a) {
    // QJsonObject keeps its keys sorted, so members come out in alphabetical order, not as written
    // in Station. Tests that depend on layout or on error columns spell out their text by hand
    // instead.
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Returns the message of the refusal, or an empty string when the bytes are accepted. As the
// expected messages in badFiles are not empty, a file wrongly accepted fails there too. Exceptions
// of other types pass through and fail the test.
QString ParseError(const QByteArray& bytes) {
    try {
        ParsePublicTable(bytes);
    } catch (const EVarnelo& e) {
        return e.Message();
    }
    return QString();
}

// The coordinates are held twice, as float and as text. Widened to double, 141.35f is about
// 141.3500061, so the 141.35 expected in writeNewTable does not come from simply widening Keido.
// The pixel 259, 78 with offset 0, -1 is also what applyPoint expects to find untouched.
TKDataRec Spot() {
    return {.Active = true,
            .Enabled = true,
            .KMType = kmtK_net,
            .Name = QStringLiteral("札幌"),
            .Prefecture = QStringLiteral("北海道"),
            .Keido = 141.35f,
            .Ido = 43.06f,
            .SKeido = QStringLiteral("141.3500"),
            .SIdo = QStringLiteral("43.0600"),
            .XPos = 259,
            .YPos = 78,
            .OffX = 0,
            .OffY = -1};
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// the slot with the same name before the suffix. Renaming one of a pair without the other leaves
// QFETCH without its columns.
class TstPublicTable : public QObject {
    Q_OBJECT
private slots:
    void readsStations();
    void acceptsByteOrderMark();
    void badFiles_data();
    void strictNumbersAndStrings_data();
    void strictNumbersAndStrings();
    void badFiles();
    void coordKeys_data();
    void coordKeys();
    void writeNewTable();
    void updateEditsOnlyItsMembers_data();
    void updateEditsOnlyItsMembers();
    void appendInTheFilesLayout_data();
    void appendInTheFilesLayout();
    void conventions_data();
    void conventions();
    void pixelsOnTheMap_data();
    void pixelsOnTheMap();
    void applyPoint_data();
    void applyPoint();
};

void TstPublicTable::readsStations() {
    QJsonObject knet = Station(QStringLiteral("HKD001"));
    knet[QStringLiteral("type")] = QStringLiteral("k_NET");
    // A null point is a valid way to say that the station has no pixel. Leaving the member out is
    // an error, as the "point missing" row of badFiles shows.
    knet[QStringLiteral("point")] = QJsonValue::Null;
    // Only the members the program needs must be there.
    knet.remove(QStringLiteral("name"));
    knet.remove(QStringLiteral("region"));
    knet.remove(QStringLiteral("is_suspended"));
    const TPublicTable t = ParsePublicTable(Json({Station(), knet}));
    QCOMPARE(t.Objects.size(), 2);
    QCOMPARE(t.Points.size(), size_t(2));
    const TPublicPoint& a = t.Points[0];
    QCOMPARE(a.Kind, kmtKik_net);
    QCOMPARE(a.Code, QString("ABSH01"));
    QCOMPARE(a.Latitude, 44.5276);
    QCOMPARE(a.Longitude, 142.8444);
    QVERIFY(a.HasPoint);
    QCOMPARE((std::tuple(a.X, a.Y, a.OffX, a.OffY)), (std::tuple(289, 42, 1, -2)));
    QCOMPARE(t.Points[1].Kind, kmtK_net);
    QVERIFY(!t.Points[1].HasPoint);
    // An empty array is a valid table without stations, unlike an empty file, which badFiles
    // expects to be refused.
    QCOMPARE(ParsePublicTable("[]").Points.size(), size_t(0));
}

void TstPublicTable::acceptsByteOrderMark() {
    const TPublicTable t = ParsePublicTable("\xEF\xBB\xBF" + Json({Station()}));
    QCOMPARE(t.Points.size(), size_t(1));
}

// The faulty station is placed second, after a good one, so the messages have to name element 1,
// counted from zero. Expected texts may be just the start of the message, because badFiles
// compares prefixes.
void TstPublicTable::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Undefined stands for a missing member and removes the key, while a null QJsonValue is stored
    // as JSON null. The two cases lead to different messages.
    auto with = [](const QString& key, const QJsonValue& v) {
        QJsonObject o = Station();
        if (v.isUndefined())
            o.remove(key);
        else
            o[key] = v;
        return Json({Station(QStringLiteral("X")), o});
    };
    // Changes x in either center_point or offset. toObject returns copies, so the changed inner
    // object has to be put back into the point, and the point into the station.
    auto point = [&](const QString& inner, const QJsonValue& v) {
        QJsonObject p = Station()[QStringLiteral("point")].toObject();
        QJsonObject c = p[inner].toObject();
        c[QStringLiteral("x")] = v;
        p[inner] = c;
        return with(QStringLiteral("point"), p);
    };
    const QByteArray whole = Json({Station()});
    QTest::newRow("empty") << QByteArray() << "JSON として正しくありません (1 行 1 列目)";
    // The cut falls at half the byte length, which shifts with the contents of Station, so the
    // expected text stops before the column.
    QTest::newRow("truncated") << whole.left(whole.size() / 2)
                               << "JSON として正しくありません (1 行";
    QTest::newRow("second line") << QByteArray("[\n  {\"type\": tru}]")
                                 << "JSON として正しくありません (2 行 ";
    // Valid JSON, but with an object at the top level: the compact empty array "[]" is turned into
    // "{}".
    QTest::newRow("object") << Json({}).replace("[]", "{}")
                            << "ファイルが観測点の JSON 配列ではありません";
    // mid(1) and chopped(1) strip the brackets from the array text, giving "[{...}, 3]", where
    // element 1 is a number.
    QTest::newRow("element not object")
        << QByteArray("[" + Json({Station()}).mid(1).chopped(1) + ", 3]")
        << "要素 1 はオブジェクトでなければなりませんが、数値です";
    QTest::newRow("type missing") << with("type", QJsonValue::Undefined)
                                  << "要素 1: メンバー \"type\" がありません";
    QTest::newRow("type unknown")
        << with("type", "s_NET")
        << "要素 1: メンバー \"type\" は \"kiK_net\" か \"k_NET\" でなければ"
           "なりませんが、\"s_NET\" です";
    QTest::newRow("code number")
        << with("code", 12) << "要素 1: メンバー \"code\" は文字列でなければなりませんが、数値です";
    // The name may be left out, as readsStations shows, but when it is there its type is still
    // checked.
    QTest::newRow("name number") << with("name", 1)
                                 << "要素 1: メンバー \"name\" は文字列でなければなりません";
    QTest::newRow("suspended text")
        << with("is_suspended", "no")
        << "要素 1: メンバー \"is_suspended\" は真偽値でなければなりませんが、文字列です";
    QTest::newRow("location missing")
        << with("location", QJsonValue::Undefined) << "要素 1: メンバー \"location\" がありません";
    // A nested member is named by its path from the station, here location.latitude.
    QTest::newRow("latitude text")
        << with("location", QJsonObject{{"latitude", "44.5"}, {"longitude", 142.0}})
        << "要素 1: メンバー \"location.latitude\" は数値でなければなりませんが、文字列です";
    QTest::newRow("point missing")
        << with("point", QJsonValue::Undefined) << "要素 1: メンバー \"point\" がありません";
    QTest::newRow("point array")
        << with("point", QJsonArray{1, 2})
        << "要素 1: メンバー \"point\" はオブジェクトでなければなりませんが、配列です";
    QTest::newRow("x fraction")
        << point("center_point", 2.5)
        << "要素 1: メンバー \"point.center_point.x\" は整数でなければなりませんが、2.5です";
    // 3e9 is a whole number but lies above 2147483647, the largest 32-bit int, so it is refused
    // with the same wording as a fraction.
    QTest::newRow("x too large")
        << point("offset", 3e9) << "要素 1: メンバー \"point.offset.x\" は整数でなければなりません";
    QTest::newRow("x null")
        << point("offset", QJsonValue::Null)
        << "要素 1: メンバー \"point.offset.x\" は数値でなければなりませんが、nullです";
    // What Qt's reader lets through and JSON has not.
    const QByteArray one = R"([{"type": "k_NET", "code": "A", "location": {"latitude": LAT, )"
                           R"("longitude": 2}, "point": null}])";
    // Puts a number literal in place of LAT, which starts at column 58 of the single line. The
    // string rows below leave LAT as it is and expect the earlier fault, at column 29 or 30, to be
    // the one reported.
    auto at = [&](const QByteArray& lat) { return QByteArray(one).replace("LAT", lat); };
    // The opening quote of the code is at column 28 and the A at 29, so the control character sits
    // at column 30.
    QTest::newRow("raw control character in a string")
        << QByteArray(one).replace("\"A\"", "\"A\x01\"")
        << "JSON として正しくありません (1 行 30 列目): 文字列の中に制御文字があります";
    QTest::newRow("raw line break in a string")
        << QByteArray(one).replace("\"A\"", "\"A\nB\"")
        << "JSON として正しくありません (1 行 30 列目): 文字列の中に制御文字があります";
    // The raw string literal keeps the backslash, so the file itself contains the escape. The
    // column is that of the backslash, 29.
    QTest::newRow("\\x escape")
        << QByteArray(one).replace("\"A\"", R"("\x41")")
        << "JSON として正しくありません (1 行 29 列目): JSON にないエスケープが"
           "あります";
    QTest::newRow("\\u with three digits")
        << QByteArray(one).replace("\"A\"", R"("\u041")")
        << "JSON として正しくありません (1 行 29 列目): JSON にないエスケープがあります";
    // JSON wants a digit on both sides of a decimal point and at least one digit in an exponent.
    // The message quotes the number as written.
    QTest::newRow("1.")
        << at("1.")
        << "JSON として正しくありません (1 行 58 列目): 数値 '1.' が JSON の書き方ではありません";
    QTest::newRow(".5")
        << at(".5")
        << "JSON として正しくありません (1 行 58 列目): 数値 '.5' が JSON の書き方ではありません";
    QTest::newRow("+1") << at("+1") << "JSON として正しくありません (1 行";
    QTest::newRow("1e")
        << at("1e")
        << "JSON として正しくありません (1 行 58 列目): 数値 '1e' が JSON の書き方ではありません";
    QTest::newRow("offset missing")
        << with("point", QJsonObject{{"center_point", QJsonObject{{"x", 1}, {"y", 2}}}})
        << "要素 1: メンバー \"point.offset\" がありません";
}

void TstPublicTable::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString got = ParseError(bytes);
    QVERIFY2(got.startsWith(message), qPrintable(got));
}

// Width counts characters, including the decimal point: 7 fits 44.5276 and 8 fits 142.8444. Short
// values are filled with zeros to four decimals, so 139.5 gives 139.5000.
void TstPublicTable::coordKeys_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("key");
    QTest::newRow("four decimals") << 44.5276 << 7 << "44.5276";
    QTest::newRow("longitude") << 142.8444 << 8 << "142.8444";
    QTest::newRow("short") << 139.5 << 8 << "139.5000";
    // Rounding would give 35.1235 here and 36.0000 in the next row; the key takes the first seven
    // characters instead.
    QTest::newRow("cut, not rounded") << 35.123456 << 7 << "35.1234";
    QTest::newRow("cut nines") << 35.99999 << 7 << "35.9999";
    QTest::newRow("whole degree") << 140.0 << 8 << "140.0000";
    // A shortest-form conversion could give 1e-05. The result has five decimals, which shows that
    // the cut is made by width and not after the fourth decimal.
    QTest::newRow("no exponent") << 0.00001 << 7 << "0.00001";
}

void TstPublicTable::coordKeys() {
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(QString, key);
    QCOMPARE(PublicCoordKey(value, width), key);
}

void TstPublicTable::writeNewTable() {
    TPublicRow a = PublicRowOf(Spot());
    a.Code = QStringLiteral("HKD001");
    TKDataRec off = Spot();
    // Both switches are turned off together, and the row is expected with a null point and
    // is_suspended true.
    off.Enabled = false;
    off.Active = false;
    off.KMType = kmtKik_net;
    off.Name = QStringLiteral("a \"b\"\\\n");
    // This region is written as "-", the file's sign for no prefecture; SamePublicRegion treats
    // the two as equal.
    off.Prefecture = QStringLiteral("その他");
    TPublicRow b = PublicRowOf(off);
    b.Code = QStringLiteral("X");
    // The braces matter: with round brackets the line would declare a function taking a function,
    // not a writer.
    TPublicTableWriter w{TPublicTable()};
    QCOMPARE(w.Text(), QByteArray("[]"));
    w.Append(a);
    w.Append(b);
    // The shared table's layout: two-space steps, its order of members, no final line break.
    const QByteArray expected = R"([
  {
    "type": "k_NET",
    "code": "HKD001",
    "name": "札幌",
    "region": "北海道",
    "is_suspended": false,
    "location": {
      "latitude": 43.06,
      "longitude": 141.35
    },
    "point": {
      "center_point": {
        "x": 259,
        "y": 78
      },
      "offset": {
        "x": 0,
        "y": -1
      }
    }
  },
  {
    "type": "kiK_net",
    "code": "X",
    "name": "a \"b\"\\\u000a",
    "region": "-",
    "is_suspended": true,
    "location": {
      "latitude": 43.06,
      "longitude": 141.35
    },
    "point": null
  }
])";
    QCOMPARE(w.Text(), expected);
    const TPublicTable back = ParsePublicTable(w.Text());
    QCOMPARE(back.Points[1].Name, off.Name);
    // The file holds 141.35 without its trailing zeros; the key fills them in again, so it matches
    // the spot's text 141.3500.
    QCOMPARE(PublicCoordKey(back.Points[0].Longitude, 8), Spot().SKeido);
}

void TstPublicTable::updateEditsOnlyItsMembers_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("pixel"); // x, y, offset x, offset y; empty: switched off
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<QByteArray>("expected");

    // The byte-order mark and the trailing zero of 39.07180 would be lost if the file were rebuilt
    // from parsed values, so they reveal an update that does more than edit the text in place.
    const QByteArray head = "\xEF\xBB\xBF[\n  {\n    \"type\": \"k_NET\",\n"
                            "    \"code\": \"A\",\n    \"name\": \"鳥海\",\n"
                            "    \"region\": \"-\",\n    \"is_suspended\": false,\n"
                            "    \"location\": {\n      \"latitude\": 39.07180,\n"
                            "      \"longitude\": 140.3185\n    },\n    \"point\": ";
    const QByteArray point = "{\n      \"center_point\": {\n        \"x\": 10,\n"
                             "        \"y\": 20\n      },\n      \"offset\": {\n"
                             "        \"x\": 5,\n        \"y\": -4\n      }\n    }";
    const QByteArray tail = "\n  }\n]";
    const QByteArray indented = head + point + tail;
    // All four numbers differ from the wanted pixel 11, 18 with offset 2, -2, so all four are
    // replaced while the layout around them stays.
    QByteArray moved = indented;
    moved.replace("\"x\": 10", "\"x\": 11");
    moved.replace("\"y\": 20", "\"y\": 18");
    moved.replace("\"x\": 5", "\"x\": 2");
    moved.replace("\"y\": -4", "\"y\": -2");
    const QByteArray off = head + "null" + tail;
    QByteArray suspended = indented;
    suspended.replace("\"is_suspended\": false", "\"is_suspended\": true");

    // Offsets beyond two pixels are the file's way of writing the spot's dot: no change.
    QTest::newRow("same dot, file's offsets")
        << indented << QList<int>{13, 18, 2, -2} << false << indented;
    // The file's dot is at 10 + 5, 20 - 4, which is 15, 16. The row before asks for 13 + 2, 18 -
    // 2, the same dot, so nothing changes. Here 11 + 2, 18 - 2 gives 13, 16, so the point is
    // rewritten.
    QTest::newRow("moved: only the numbers that differ")
        << indented << QList<int>{11, 18, 2, -2} << false << moved;
    QTest::newRow("switched off") << indented << QList<int>{} << false << off;
    // With no point in the file to compare against, the pixel and offsets are written as given,
    // even though the offset is larger than two.
    QTest::newRow("switched on: in the file's indentation")
        << off << QList<int>{10, 20, 5, -4} << false << indented;
    QTest::newRow("suspended") << indented << QList<int>{13, 18, 2, -2} << true << suspended;

    // Members that are not the program's stay as written, numbers and duplicates included.
    const QByteArray compact =
        R"([{"type":"kiK_net","code":"A","big":18446744073709551615,"name":"n","name":"m",)"
        R"("location":{"latitude":1.50000,"longitude":2e1},"point":{"center_point":)"
        R"({"x":1,"y":2,"x":3},"offset":{"x":0,"y":0},"z":[1,{"point":null}]},)"
        R"("po\u0069nt":null}])";
    // The integer is 2^64 - 1, which a double cannot hold exactly. The second point is spelled
    // with an escape for the letter i, and as the later duplicate it is the one read. It is null,
    // so switching off changes nothing, and a missing is_suspended is not added for a running
    // station.
    QTest::newRow("compact, unchanged") << compact << QList<int>{} << false << compact;
    QByteArray compactOn = compact;
    // Only the escaped member changes, and its spelling is kept. The earlier point object and the
    // null point nested inside "z" are left alone.
    compactOn.replace(R"("po\u0069nt":null)",
                      R"("po\u0069nt":{"center_point":{"x":7,"y":8},"offset":{"x":0,"y":1}})");
    QTest::newRow("compact: the member the reader reads")
        << compact << QList<int>{7, 8, 0, 1} << false << compactOn;
    QByteArray compactSuspended = compact;
    // A missing is_suspended is inserted just before location, with the file's own spacing: none
    // here, but a line break and two blanks in the spaced text below.
    compactSuspended.replace(R"("location")", R"("is_suspended":true,"location")");
    QTest::newRow("compact: suspension added")
        << compact << QList<int>{} << true << compactSuspended;
    const QByteArray spaced = "[ { \"type\": \"k_NET\", \"code\": \"A\",\n"
                              "  \"location\": {\"latitude\": 1, \"longitude\": 2},"
                              " \"point\": null } ]";
    QByteArray spacedSuspended = spaced;
    spacedSuspended.replace("\"location\"", "\"is_suspended\": true,\n  \"location\"");
    QTest::newRow("suspension added before the location")
        << spaced << QList<int>{} << true << spacedSuspended;
}

void TstPublicTable::updateEditsOnlyItsMembers() {
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, pixel);
    QFETCH(bool, suspended);
    QFETCH(QByteArray, expected);
    const TPublicTable table = ParsePublicTable(file);
    TPublicRow row;
    row.Kind = table.Points[0].Kind;
    row.Code = table.Points[0].Code;
    // The table's name, region and place never reach a station of the file.
    row.Name = QStringLiteral("烏海");
    row.Region = QStringLiteral("その他");
    row.Latitude = 9;
    row.Longitude = 9;
    row.Suspended = suspended;
    // An empty pixel list means switched off; the row then carries no point.
    row.HasPoint = !pixel.isEmpty();
    if (row.HasPoint) {
        row.X = pixel[0];
        row.Y = pixel[1];
        row.OffX = pixel[2];
        row.OffY = pixel[3];
    }
    TPublicTableWriter w(table);
    w.Update(0, row);
    const QByteArray got = w.Text();
    // The exact comparison catches any change outside the edited members, including the row's
    // name, region and coordinates, which differ from the file on purpose.
    QCOMPARE(got, expected);
    const TPublicTable back = ParsePublicTable(got);
    QCOMPARE(back.Points[0].HasPoint, row.HasPoint);
    if (row.HasPoint) {
        const TPublicPoint& p = back.Points[0];
        // The dot is compared as pixel plus offset, since an unchanged file may split it
        // differently from the row, for example 10 + 5 against 13 + 2. The outer brackets are
        // needed because braces do not shield commas from the macro.
        QCOMPARE((QList<int>{p.X + p.OffX, p.Y + p.OffY}),
                 (QList<int>{pixel[0] + pixel[2], pixel[1] + pixel[3]}));
    }
}

void TstPublicTable::strictNumbersAndStrings_data() {
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<double>("value");
    // 1e-400 lies below the smallest positive double, about 4.9e-324, so it has to read as zero
    // and not as an error. QCOMPARE is tolerant with doubles, but against 0.0 nothing but a zero
    // passes; negative zero does.
    QTest::newRow("too small for a double") << QByteArray("1e-400") << 0.0;
    QTest::newRow("negative, too small") << QByteArray("-2.5E-999") << 0.0;
    QTest::newRow("exponent") << QByteArray("4.45e1") << 44.5;
    QTest::newRow("zero") << QByteArray("-0") << 0.0;
}

// Valid JSON reads, whatever Qt's reader makes of it, and the text stays as it was.
void TstPublicTable::strictNumbersAndStrings() {
    QFETCH(QByteArray, latitude);
    QFETCH(double, value);
    // In the raw literal the escapes reach the file as written. The code must come out decoded as
    // "AA" plus a line break, while Text keeps the escaped form.
    const QByteArray text = R"([{"type": "k_NET", "code": "A\u0041\n", "location": {"latitude": )" +
                            latitude + R"(, "longitude": 2}, "point": null}])";
    const TPublicTable t = ParsePublicTable(text);
    QCOMPARE(t.Points.size(), size_t(1));
    QCOMPARE(t.Points[0].Latitude, value);
    QCOMPARE(t.Points[0].Code, QString("AA\n"));
    QCOMPARE(t.Text, text);
}

void TstPublicTable::appendInTheFilesLayout_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    // The expected new station in two-space steps. Its first line has no indentation, because the
    // rows below add that in front of it.
    const QByteArray row4 = "{\n    \"type\": \"k_NET\",\n    \"code\": \"N\",\n"
                            "    \"name\": \"n\",\n    \"region\": \"-\",\n"
                            "    \"is_suspended\": false,\n    \"location\": {\n"
                            "      \"latitude\": 1.5,\n      \"longitude\": 2\n    },\n"
                            "    \"point\": null\n  }";
    // The blank between the brackets gives way to the new layout, while the byte-order mark stays.
    // With no station to copy a layout from, two-space steps are used.
    QTest::newRow("empty array") << QByteArray("\xEF\xBB\xBF[ ]")
                                 << "\xEF\xBB\xBF[\n  " + row4 + "\n]";
    // The reader drops one mark and the JSON parser another.
    QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[]")
                                          << "\xEF\xBB\xBF\xEF\xBB\xBF[\n  " + row4 + "\n]";
    const QByteArray one = "[\n  {\n    \"type\": \"k_NET\", \"code\": \"A\",\n"
                           "    \"location\": {\"latitude\": 1, \"longitude\": 2},\n"
                           "    \"point\": null\n  }\n]\n";
    // The comma goes directly after the last closing brace, and the line break after the array
    // survives. The new station has one member per line even though its neighbour keeps several on
    // one.
    QTest::newRow("after the last station")
        << one << QByteArray(one).replace("  }\n]", "  },\n  " + row4 + "\n]");
    // The members of this file are in alphabetical order; the appended station still uses the
    // writer's own order and takes over just the indentation.
    const QByteArray qtIndented = "[\n    {\n        \"code\": \"A\",\n"
                                  "        \"location\": {\"latitude\": 1, \"longitude\": 2},\n"
                                  "        \"point\": null,\n        \"type\": \"k_NET\"\n"
                                  "    }\n]\n";
    // The same row with every indentation doubled.
    QByteArray row8;
    for (const QByteArray& line : row4.split('\n')) {
        // The difference in length is the leading indentation, as the lines of row4 have no blanks
        // at their ends. Four blanks before "type" become eight.
        const qsizetype blanks = line.size() - line.trimmed().size();
        row8 += (row8.isEmpty() ? "" : "\n") + QByteArray(2 * blanks, ' ') + line.trimmed();
    }
    QTest::newRow("four-space steps")
        << qtIndented << QByteArray(qtIndented).replace("    }\n]", "    },\n    " + row8 + "\n]");
    const QByteArray compact =
        R"([{"type":"k_NET","code":"A","location":{"latitude":1,"longitude":2},"point":null}])";
    // The station is inserted before the line ends are converted, so the breaks inside the new
    // station are expected as CR LF as well.
    QTest::newRow("CR LF lines")
        << QByteArray(one).replace("\n", "\r\n")
        << QByteArray(one).replace("  }\n]", "  },\n  " + row4 + "\n]").replace("\n", "\r\n");
    QTest::newRow("compact")
        << compact
        << QByteArray(compact).replace(
               "null}]", R"(null},{"type":"k_NET","code":"N","name":"n","region":"-",)"
                         R"("is_suspended":false,"location":{"latitude":1.5,"longitude":2},)"
                         R"("point":null}])");
}

void TstPublicTable::appendInTheFilesLayout() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    const TPublicTable table = ParsePublicTable(file);
    // HasPoint and Suspended are left at their defaults, which the expected text shows as a null
    // point and is_suspended false.
    TPublicRow row;
    row.Kind = kmtK_net;
    row.Code = QStringLiteral("N");
    row.Name = QStringLiteral("n");
    row.Region = QStringLiteral("-");
    row.Latitude = 1.5;
    row.Longitude = 2;
    TPublicTableWriter w(table);
    w.Append(row);
    QCOMPARE(w.Text(), expected);
    // Reading the result again proves that the comma and brackets still form valid JSON and that
    // the new station is last.
    QCOMPARE(ParsePublicTable(w.Text()).Points.back().Code, QString("N"));
}

void TstPublicTable::conventions_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("sameName");
    QTest::addColumn<bool>("sameRegion");
    QTest::newRow("equal") << "秋田県"
                           << "秋田県" << true << true;
    // The rule has a direction: the file's 鳥海 matches the table's 烏海, but the next row, with the
    // two swapped, must not match. The region rule has no such exception.
    QTest::newRow("base data file's 烏海") << "鳥海"
                                           << "烏海" << true << false;
    QTest::newRow("a real 烏海 is no 鳥海") << "烏海"
                                            << "鳥海" << false << false;
    // "-" stands for その他 as a region only; as names the two texts differ.
    QTest::newRow("no prefecture") << "-"
                                   << "その他" << false << true;
    QTest::newRow("other text") << "平塚"
                                << "平塚ST1" << false << false;
}

void TstPublicTable::conventions() {
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(bool, sameName);
    QFETCH(bool, sameRegion);
    QCOMPARE(SamePublicName(file, table), sameName);
    QCOMPARE(SamePublicRegion(file, table), sameRegion);
}

void TstPublicTable::pixelsOnTheMap_data() {
    QTest::addColumn<QList<qint64>>("point"); // x, y, offset x, offset y
    QTest::addColumn<QString>("message");     // empty: accepted
    // The 32-bit limits are kept as 64-bit values, like the column they are put into. Each passes
    // the parser alone, but their sums do not fit in 32 bits.
    const qint64 big = std::numeric_limits<int32_t>::max();
    const qint64 small = std::numeric_limits<int32_t>::min();
    QTest::newRow("on the map") << QList<qint64>{351, 399, 0, 0} << QString();
    // The margin is inclusive. The last row of a map 400 high is 399, so 399 + 32 = 431 is still
    // accepted, as is -32, while -33 is refused.
    QTest::newRow("at the margin") << QList<qint64>{-32, 431, 0, 0} << QString();
    // The limit applies to the sum: x = 400 alone would be too far out, but 400 - 60 = 340 is on
    // the map.
    QTest::newRow("offset brings it back") << QList<qint64>{400, 10, -60, 0} << QString();
    QTest::newRow("past the margin")
        << QList<qint64>{0, 0, -33, 0}
        << "要素 1: メンバー \"point\" は B の点を (-33, 0) に置きますが、352 x 400 の地図から "
           "32 ピクセルより外です";
    QTest::newRow("far off") << QList<qint64>{100000, -5, 0, 0} << "の点を (100000, -5) に";
    // 2147483647 twice makes 4294967294. Seeing that number in the message shows that the sum did
    // not wrap round to -2, which would have been within the margin.
    QTest::newRow("sum beyond 32 bits")
        << QList<qint64>{big, 0, big, 0} << "の点を (4294967294, 0) に";
    QTest::newRow("two smallest") << QList<qint64>{small, small, small, small}
                                  << "の点を (-4294967296, -4294967296) に";
}

void TstPublicTable::pixelsOnTheMap() {
    QFETCH(QList<qint64>, point);
    QFETCH(QString, message);
    QJsonObject bad = Station(QStringLiteral("B"));
    bad[QStringLiteral("point")] =
        QJsonObject{{"center_point", QJsonObject{{"x", point[0]}, {"y", point[1]}}},
                    {"offset", QJsonObject{{"x", point[2]}, {"y", point[3]}}}};
    // Parsing stands outside the try block on purpose: far-off pixels must be readable, and the
    // refusal has to come from CheckPublicPixels.
    const TPublicTable t = ParsePublicTable(Json({Station(), bad}));
    QString got;
    try {
        CheckPublicPixels(t);
    } catch (const EVarnelo& e) {
        got = e.Message();
    }
    // An accepted point must give no message at all. The others are searched for a part of the
    // message, since some rows give just the coordinates.
    if (message.isEmpty())
        QVERIFY2(got.isEmpty(), qPrintable(got));
    else
        QVERIFY2(got.contains(message), qPrintable(got));
}

void TstPublicTable::applyPoint_data() {
    QTest::addColumn<bool>("hasPoint");
    QTest::addColumn<QList<int>>("file");     // x, y, offset x, offset y
    QTest::addColumn<QList<int>>("expected"); // XPos, YPos, OffX, OffY
    QTest::addColumn<bool>("enabled");
    QTest::newRow("pixel and offsets")
        << true << QList<int>{10, 20, -2, 2} << QList<int>{10, 20, -2, 2} << true;
    // The dot stays at x + offset; the offset keeps to the arrow pad's two pixels.
    QTest::newRow("large offsets")
        << true << QList<int>{10, 20, 5, -4} << QList<int>{13, 18, 2, -2} << true;
    // The zeros of the point must not be copied. The spot keeps its own 259, 78 and 0, -1 and is
    // merely switched off. In the row before, 10 + 5 and 20 - 4 put the dot at 15, 16, so offsets
    // held to 2 and -2 need the pixel 13, 18.
    QTest::newRow("no pixel") << false << QList<int>{0, 0, 0, 0} << QList<int>{259, 78, 0, -1}
                              << false;
    // A sum that does not fit stops at the end of the range instead of wrapping round.
    const int big = std::numeric_limits<int32_t>::max();
    const int small = std::numeric_limits<int32_t>::min();
    // The x sum is 4294967294; less the offset 2 it is still above the range, so XPos stops at the
    // largest int. YPos stops at the smallest in the same way.
    QTest::newRow("sums beyond 32 bits")
        << true << QList<int>{big, small, big, small} << QList<int>{big, small, 2, -2} << true;
}

void TstPublicTable::applyPoint() {
    QFETCH(bool, hasPoint);
    QFETCH(QList<int>, file);
    QFETCH(QList<int>, expected);
    QFETCH(bool, enabled);
    TKDataRec s = Spot();
    // Starts from the opposite of the expected state, so the test fails if ApplyPublicPoint leaves
    // Enabled alone.
    s.Enabled = !enabled;
    s.PixelSource = psLoaded;
    TPublicPoint p;
    p.HasPoint = hasPoint;
    p.X = file[0];
    p.Y = file[1];
    p.OffX = file[2];
    p.OffY = file[3];
    ApplyPublicPoint(s, p);
    QCOMPARE((QList<int>{s.XPos, s.YPos, s.OffX, s.OffY}), expected);
    QCOMPARE(s.Enabled, enabled);
    // Only a pixel of the file is the file's: a station without one keeps where its pixel came
    // from, so that the fit places it.
    QCOMPARE(s.PixelSource, hasPoint ? psPublicTable : psLoaded);
}

// Supplies a main function with a QCoreApplication, so the tests need no display. The include that
// follows brings in the moc output, which is needed here because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TstPublicTable)
#include "tst_publictable.moc"
