/*
 * Checks the writers and readers of the two station file layouts, the base data file with its
 * heading line and the work file with one more flag in a line. Fixed records pin the written bytes
 * and the error messages, and a round trip feeds the writers' output to the readers. The readers
 * are also held against a second, plainer one kept here: ReadAsText gives the expected rows or
 * error, Read the actual ones, and CompareWithReference sets them side by side for chosen and for
 * random bodies. The last two tests check the decoding and number rules by themselves.
 */
#include "Spots.h"
#include "TestDir.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"

#include <QRandomGenerator>
#include <QtTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// addColumn and QFETCH carry a record through the test's data table, which needs the type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(TKDataRec)

namespace {
// The lowest value is also the longest number text a field can get: -2147483648 has 11 characters.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Builds a record as a reader would: the floats come from the coordinate texts by the same
// conversion as in ReadAsText, so a record read back can compare equal. The three flags are fixed
// at on, off, on, which a work file line shows as 1,0,1. Both coordinate texts must be valid
// numbers.
TKDataRec Spot(TKMType kind, QString name, QString pref, int32_t area, int32_t prefCode,
               const QString& lon, const QString& lat, int32_t x, int32_t y, int32_t offX,
               int32_t offY, int32_t t100) {
    return {.Active = true,
            .Enabled = false,
            .OnColor = true,
            .KMType = kind,
            .Name = std::move(name),
            .Prefecture = std::move(pref),
            .AreaCode = area,
            .PrefCode = prefCode,
            .Keido = float(StrToFloat(lon)),
            .Ido = float(StrToFloat(lat)),
            .SKeido = lon,
            .SIdo = lat,
            .XPos = x,
            .YPos = y,
            .OffX = offX,
            .OffY = offY,
            .T100Index = t100};
}

TKDataList ListOf(const TKDataRec& r) {
    TKDataList list;
    AddSpot(list, r);
    return list;
}

// How the reader worked on the decoded text, line by line, before it read the bytes: the
// reference for every rule it keeps. Rows, or the message of the error.
struct TReference {
    // Unset for a file without lines and after an error. Only the second case also sets the error
    // text, which keeps the two apart.
    std::optional<TSpotRows> rows;
    QString error;
};
// Takes the fields off the front of each line, so the order of the NextField calls is the column
// order of the file. It also decides which error is reported when a line has several bad fields:
// the first one converted.
TReference ReadAsText(const QByteArray& bytes, bool workFile) {
    TReference out;
    const QStringList lines = SplitLines(DecodeText(bytes));
    // No lines at all gives no rows and no error. A heading with nothing below it gives a list
    // that exists but is empty.
    if (lines.isEmpty())
        return out;
    out.rows.emplace();
    for (qsizetype i = workFile ? 0 : 1; i < lines.size(); ++i) {
        const QString text = TrimBlanks(lines[i]);
        if (text.isEmpty())
            continue;
        try {
            // A view into text, which NextField moves on past each field it returns. The string
            // has to stay alive and unchanged until the last field is taken.
            QStringView line = text;
            // Only the exact text 0 means off. An empty field or 00 counts as on and is no error.
            auto flag = [&] { return NextField(line) != u"0"; };
            auto r = std::make_unique<TKDataRec>();
            r->Active = flag();
            r->Enabled = flag();
            // The order of the operands matters: flag() takes a field from the line, and the base
            // data file has none for this flag. Called there, it would swallow the kind, and all
            // later fields would be read one place off.
            r->OnColor = workFile && flag();
            const QStringView kindText = NextField(line);
            const int32_t kind = StrToInt(kindText);
            // The range is checked before the cast, so no record gets a kind outside the
            // enumeration.
            if (kind < 0 || kind > 2)
                throw EVarnelo(QStringLiteral("'%1' は観測網の種別 (0, 1, 2) ではありません")
                                   .arg(kindText.toString()));
            r->KMType = TKMType(kind);
            r->Name = NextField(line).toString();
            r->Prefecture = NextField(line).toString();
            r->AreaCode = StrToInt(NextField(line));
            r->PrefCode = StrToInt(NextField(line));
            r->SKeido = NextField(line).toString();
            r->SIdo = NextField(line).toString();
            // Both texts are taken before either is converted, so of two bad coordinates the
            // longitude is the one reported. The texts are kept beside the floats because a float
            // cannot give back a spelling such as 141.3500.
            r->Keido = float(StrToFloat(r->SKeido));
            r->Ido = float(StrToFloat(r->SIdo));
            r->XPos = StrToInt(NextField(line));
            r->YPos = StrToInt(NextField(line));
            r->OffX = StrToInt(NextField(line));
            r->OffY = StrToInt(NextField(line));
            // Whatever is left in the line after this field is ignored, so extra fields are no
            // error.
            r->T100Index = StrToInt(NextField(line));
            out.rows->push_back(std::move(r));
        } catch (const std::exception& e) {
            // One bad line voids the whole file: the rows read before it are dropped, and no later
            // line is looked at.
            out.rows.reset();
            out.error = ErrorAtLine(i, e).Message();
            return out;
        }
    }
    return out;
}

// The reader's result in the reference's terms.
TReference Read(const QByteArray& bytes, bool workFile) {
    TReference out;
    try {
        // Only EVarnelo is turned into a result. Any other exception leaves this function and
        // shows up as a failure of the running test.
        out.rows = workFile ? ReadTempFile(bytes) : ReadDataFile(bytes);
    } catch (const EVarnelo& e) {
        out.error = e.Message();
    }
    return out;
}

// Same rows or the same error; a float compared by its bits, so -0 is not 0.
void CompareWithReference(const QByteArray& bytes, bool workFile) {
    // A failing check below returns from this function only; a caller that loops must ask for the
    // failure itself.
    const TReference want = ReadAsText(bytes, workFile);
    const TReference got = Read(bytes, workFile);
    // Percent encoding keeps control bytes and broken characters visible in the message, while the
    // characters common in these lines stay readable.
    const QByteArray what = bytes.toPercentEncoding(" ,.+-");
    QVERIFY2(got.error == want.error,
             qPrintable(what + ": " + got.error + " / expected " + want.error));
    // With this equal, a look at the wanted rows is enough to know that both sides have some, and
    // the sizes are compared before the loop indexes both lists.
    QVERIFY2(got.rows.has_value() == want.rows.has_value(), what.constData());
    if (!want.rows)
        return;
    QVERIFY2(got.rows->size() == want.rows->size(), what.constData());
    for (size_t i = 0; i < want.rows->size(); ++i) {
        const TKDataRec& g = *(*got.rows)[i];
        const TKDataRec& w = *(*want.rows)[i];
        QVERIFY2(g == w, qPrintable(what + " row " + QString::number(i)));
        // Equal values can still differ in the sign of a zero, since -0.0 == 0.0 holds.
        QVERIFY2(std::signbit(g.Keido) == std::signbit(w.Keido) &&
                     std::signbit(g.Ido) == std::signbit(w.Ido),
                 what.constData());
    }
}

// A line of the base data file around one field's text, for the cases below.
QByteArray DataLine(int field, const QByteArray& text) {
    // The fields count from 0 to 13: 2 is the kind, 5 the area code, 7 the longitude, 13 the last.
    // A text with a comma in it adds a field and shifts those after it.
    QList<QByteArray> f = QByteArray("1,1,2,n,p,100,1,141.3500,43.0600,259,78,0,-1,255").split(',');
    f[field] = text;
    return f.join(',');
}
} // namespace

// Qt Test runs the private slots in this order. A slot ending in _data fills the table first, and
// its namesake then runs once for each row.
class TstSpotFormat : public QObject {
    Q_OBJECT
private slots:
    void writtenLines_data();
    void writtenLines();
    void unmappableTextFails_data();
    void unmappableTextFails();
    void roundTrip();
    void readsAsTheTextReader_data();
    void readsAsTheTextReader();
    void randomFilesReadAsTheTextReader();
    void separatorBytesAreAlwaysCharacters();
    void shortDecimalsMatchFromChars();
};

void TstSpotFormat::writtenLines_data() {
    QTest::addColumn<TKDataRec>("spot");
    QTest::addColumn<QByteArray>("dataLine");
    QTest::addColumn<QByteArray>("tempLine");
    // The lines differ in one place: 1,0,2 is active, not enabled, kind 2, while the work file's
    // 1,0,1,2 has the colour flag before the kind.
    QTest::newRow("plain") << Spot(kmtK_net, "n", "p", 100, 1, "141.3500", "43.0600", 259, 78, 0,
                                   -1, 255)
                           << QByteArray("1,0,2,n,p,100,1,141.3500,43.0600,259,78,0,-1,255")
                           << QByteArray("1,0,1,2,n,p,100,1,141.3500,43.0600,259,78,0,-1,255");
    // Coordinates are written from their texts, not from the floats: -0 and -.5 come out as they
    // went in. Empty names leave nothing between their commas.
    QTest::newRow("lowest numbers")
        << Spot(kmtNone, "", "", kMin, kMin, "-0", "-.5", kMin, kMin, kMin, kMin, kMin)
        << QByteArray("1,0,0,,,-2147483648,-2147483648,-0,-.5,-2147483648,-2147483648,"
                      "-2147483648,-2147483648,-2147483648")
        << QByteArray("1,0,1,0,,,-2147483648,-2147483648,-0,-.5,-2147483648,-2147483648,"
                      "-2147483648,-2147483648,-2147483648");
    // Blanks and tabs inside the fields are kept, at their ends as well.
    QTest::newRow("highest numbers")
        << Spot(kmtKik_net, " a b ", "\t", kMax, kMax, " 1e3", "5.", kMax, kMax, kMax, kMax, kMax)
        << QByteArray("1,0,1, a b ,\t,2147483647,2147483647, 1e3,5.,2147483647,2147483647,"
                      "2147483647,2147483647,2147483647")
        << QByteArray("1,0,1,1, a b ,\t,2147483647,2147483647, 1e3,5.,2147483647,2147483647,"
                      "2147483647,2147483647,2147483647");
    // 東京 and a half-width katakana: two bytes a character and one.
    QTest::newRow("code page 932")
        << Spot(kmtK_net, QStringLiteral("東京ｱ"), QStringLiteral("北海道"), -1, 0, "0", "0", 0, 0,
                0, 0, 0)
        << ("1,0,2,\x93\x8C\x8B\x9E\xB1," + Sjis(QStringLiteral("北海道")) + ",-1,0,0,0,0,0,0,0,0")
        << ("1,0,1,2,\x93\x8C\x8B\x9E\xB1," + Sjis(QStringLiteral("北海道")) +
            ",-1,0,0,0,0,0,0,0,0");
    QTest::newRow("鳥海 is written 烏海 in the base data only")
        << Spot(kmtKik_net, ChokaiName, "p", 1, 1, "1", "1", 1, 1, 1, 1, 1)
        << Sjis("1,0,1," + UkaiName + ",p,1,1,1,1,1,1,1,1,1")
        << Sjis("1,0,1,1," + ChokaiName + ",p,1,1,1,1,1,1,1,1,1");
    // Every text two bytes a character and every number at its longest: the whole room.
    const QString wide(300, QChar(0x6771));
    // 300 characters of two bytes each make 600 bytes for the name and as many for the prefecture.
    const QByteArray wideBytes = Sjis(wide);
    // Begins and ends with a comma. Where the next piece brings its own leading comma, chopped(1)
    // drops the last one, so that no empty field arises.
    const QByteArray longest = ",-2147483648,-2147483648,";
    QTest::newRow("longest line") << Spot(kmtK_net, wide, wide, kMin, kMin, "1", "1", kMin, kMin,
                                          kMin, kMin, kMin)
                                  << ("1,0,2," + wideBytes + "," + wideBytes + longest + "1,1" +
                                      longest.chopped(1) + longest + "-2147483648")
                                  << ("1,0,1,2," + wideBytes + "," + wideBytes + longest + "1,1" +
                                      longest.chopped(1) + longest + "-2147483648");
}

void TstSpotFormat::writtenLines() {
    QFETCH(TKDataRec, spot);
    QFETCH(QByteArray, dataLine);
    QFETCH(QByteArray, tempLine);
    const TKDataList one = ListOf(spot);
    QCOMPARE(MakeDataFile(one), "v5 Kyoshin Monitor Base Data for Zintro\r\n" + dataLine + "\r\n");
    QCOMPARE(MakeTempFile(one), tempLine + "\r\n");
    // Lines follow each other, each with its own break.
    TKDataList three;
    for (int i = 0; i < 3; ++i)
        AddSpot(three, spot);
    QCOMPARE(MakeTempFile(three), (tempLine + "\r\n").repeated(3));
    // An empty table still gives the heading line; without it the first station of a later reading
    // would be taken for the heading.
    QCOMPARE(MakeDataFile(TKDataList()), QByteArray("v5 Kyoshin Monitor Base Data for Zintro\r\n"));
}

void TstSpotFormat::unmappableTextFails_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sIdo");
    // The brackets hold prefecture, network, longitude and latitude, so the coordinate row shows
    // its bad text twice: in the station's description and as the character that failed.
    QTest::addColumn<QString>("message");
    // The message names the station, so that the operator can find it in the station list.
    QTest::newRow("coordinate text") << "n"
                                     << "1\u00E9"
                                     << "観測点 \"n\" (p, K-NET, 1, 1\u00E9): 文字 "
                                        "'\u00E9' (U+00e9) は Shift_JIS で書けません";
    // U+FFFD is what a decoder puts in place of bytes it cannot read. It has no Shift_JIS code, so
    // such a name can be read but not written back.
    QTest::newRow("a name read from a byte that is no Shift_JIS")
        << "\u4E59\uFFFD"
        << "1"
        << "観測点 \"\u4E59\uFFFD\" (p, K-NET, 1, 1): 文字 '\uFFFD' (U+fffd) は "
           "Shift_JIS で書けません";
}

void TstSpotFormat::unmappableTextFails() {
    QFETCH(QString, name);
    QFETCH(QString, sIdo);
    QFETCH(QString, message);
    TKDataRec r = Spot(kmtK_net, "n", "p", 1, 1, "1", "1", 1, 1, 1, 1, 1);
    // Set after Spot has built the record, because Spot converts its coordinate texts and would be
    // given 1é, which is no number. Ido therefore stays at 1.
    r.Name = name;
    r.SIdo = sIdo;
    for (const bool workFile : {false, true}) {
        try {
            (void)(workFile ? MakeTempFile(ListOf(r)) : MakeDataFile(ListOf(r)));
            QFAIL("no error");
        } catch (const EVarnelo& e) {
            QCOMPARE(e.Message(), message);
        }
    }
}

// The work file has to bring back every compared field of these records. The base data file loses
// two things, which the second half allows for: the colour flag and the spelling of one name.
void TstSpotFormat::roundTrip() {
    TKDataList list;
    const QList<TKDataRec> spots{
        Spot(kmtK_net, QStringLiteral("札幌ｻｯﾎﾟﾛ"), QStringLiteral("北海道"), kMin, kMax,
             "141.3500", "-43.0600", kMin, kMax, -1, 1, 255),
        Spot(kmtNone, QString(), QString(), 0, 0, "-0", " +.5", 0, 0, 0, 0, 0),
        Spot(kmtKik_net, QStringLiteral("①髙﨑 ～"), QStringLiteral("北海道"), -5, 5,
             "123456789012345678", "0.1234567890123456", 1, 2, 3, 4, 5),
        Spot(kmtK_net, ChokaiName, " ", 1, 1, "1e-3", "5.", 1, 1, 1, 1, 1),
    };
    for (const TKDataRec& r : spots)
        AddSpot(list, r);

    const std::optional<TSpotRows> temp = ReadTempFile(MakeTempFile(list));
    QVERIFY(temp);
    QCOMPARE(int(temp->size()), spots.size());
    for (int i = 0; i < spots.size(); ++i)
        QCOMPARE(*(*temp)[size_t(i)], spots[i]);
    // The comparison above takes -0 for 0, so the sign of the second spot's longitude is checked
    // by itself.
    QVERIFY(std::signbit((*temp)[1]->Keido));

    const std::optional<TSpotRows> data = ReadDataFile(MakeDataFile(list));
    QVERIFY(data);
    QCOMPARE(int(data->size()), spots.size());
    for (int i = 0; i < spots.size(); ++i) {
        TKDataRec want = spots[i];
        // The base data file has no field for this flag, so it reads as off. The name written in
        // the other spelling is not turned back on reading.
        want.OnColor = false;
        if (want.Name == ChokaiName)
            want.Name = UkaiName;
        QCOMPARE(*(*data)[size_t(i)], want);
    }
}

void TstSpotFormat::readsAsTheTextReader_data() {
    QTest::addColumn<QByteArray>("body");
    const QByteArray ok = DataLine(0, "1");
    const QByteArray jp = Sjis(QStringLiteral("東京都"));
    auto row = [](const char* name, const QByteArray& body) { QTest::newRow(name) << body; };
    row("empty", "");
    row("one break", "\r\n");
    // CR, LF and CRLF are mixed and stand next to each other, so both readers must agree on where
    // one break ends and the next begins.
    row("breaks", "h\r" + ok + "\n\n" + ok + "\r\n\r" + ok + "\r\r\n" + ok);
    // The zero byte is added as a single char, because a string literal given to QByteArray would
    // end at it.
    row("blank lines of blanks",
        QByteArray("h\r\n \t\f\r\n\x01") + '\0' + "\x1F\r\n" + ok + "\r\n \r\n");
    row("blanks around a line", "h\r\n \t" + ok + " \t\x0B\r\n");
    row("short line ending in blanks", "h\r\n1,1,2,n,p  \r\n");
    row("short line ending in a comma", "h\r\n1,1,2,n,\r\n");
    // The message is made from the line's index, so blank lines have to be counted although they
    // give no row.
    row("error after blank lines", "h\r\n\r\n\r" + ok + "\n\n" + DataLine(5, "x"));
    row("extra fields", "h\r\n" + ok + ",junk, ,\r\n");
    row("texts", "h\r\n" + DataLine(3, jp + "\xB1 x ") + "\r\n" + DataLine(4, " " + jp));
    // 0x82 starts a two-byte character in Shift_JIS, but a comma (0x2C) cannot be its second byte.
    // The comma must still end the field, and not vanish into a broken character.
    row("a lead byte before a comma", "h\r\n" + DataLine(3, "ab\x82"));
    row("a lead byte before a break", "h\r\n1,1,2,n,p\x82\r\n");
    row("bytes that are no character", "h\r\n" + DataLine(3, "\x80\xA0\xFD\xFF"));
    row("an invalid byte in a number", "h\r\n" + DataLine(5, "1\xFF"));
    row("a lead byte in a number", "h\r\n" + DataLine(12, "1\x82"));
    row("full-width digits", "h\r\n" + DataLine(9, Sjis(QStringLiteral("１２"))));
    // Each text is tried in the middle of a line and at its end, where blanks after it belong to
    // the end of the line. As the area code, 1,5 shifts the rest by one: the longitude becomes 1,
    // the latitude 141.3500, and the pixel column meets 43.0600, which is no integer.
    for (const char* n : {"+5",
                          " 5",
                          "  -5",
                          "- 5",
                          "--5",
                          "+-5",
                          "5 ",
                          "",
                          " ",
                          "-",
                          "+",
                          "2147483647",
                          "2147483648",
                          "-2147483648",
                          "-2147483649",
                          "000000000000000000123",
                          "99999999999999999999",
                          "1e3",
                          "0x10",
                          "5.",
                          "-0",
                          "1,5"}) {
        QTest::newRow(qPrintable(QStringLiteral("area code '%1'").arg(n)))
            << ("h\r\n" + DataLine(5, n));
        QTest::newRow(qPrintable(QStringLiteral("last field '%1'").arg(n)))
            << ("h\r\n" + DataLine(13, n) + "\r\n" + ok);
    }
    // The long texts lie around the precision of a double: integers are exact up to 2^53 =
    // 9007199254740992, so every 15-digit one fits but not every 16-digit one. 1e400 is beyond the
    // range of a double.
    for (const char* n : {"1e3",
                          "-1E-3",
                          "+.5",
                          ".5",
                          "5.",
                          ".",
                          "-.",
                          "1.2.3",
                          "inf",
                          "nan",
                          "1e400",
                          "1e",
                          " 141.35",
                          "141.35 ",
                          "-0.0",
                          "0.1234567890123456",
                          "123456789012345",
                          "1234567890123456",
                          "00000000000000001.5",
                          "-2147483649.25"})
        QTest::newRow(qPrintable(QStringLiteral("longitude '%1'").arg(n)))
            << ("h\r\n" + DataLine(7, n));
    // 4294967298 is 2^32 + 2: cut to 32 bits it would pass for kind 2.
    for (const char* k : {"0", "1", "2", "3", "-1", "-0", "+2", " 2", "300", "4294967298"})
        QTest::newRow(qPrintable(QStringLiteral("kind '%1'").arg(k))) << ("h\r\n" + DataLine(2, k));
    for (const char* f : {"0", " 0", "00", "", "x"})
        QTest::newRow(qPrintable(QStringLiteral("flag '%1'").arg(f))) << ("h\r\n" + DataLine(1, f));
    // The ü does not exist in Shift_JIS, so it comes through only if the mark at the start
    // switches the decoding to UTF-8.
    QTest::newRow("utf8 bom") << ("\xEF\xBB\xBFh\r\n" +
                                  DataLine(3, QStringLiteral("ü東").toUtf8()));
    // The same text in both byte orders: h (U+0068) becomes 68 00 in the first and 00 68 in the
    // second. The last line stops after the prefecture, so its numbers are missing.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : QStringLiteral("h\r\n") + QString::fromLatin1(DataLine(12, " -7 ")) +
                       QStringLiteral("\n1,1,2,é,p")) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf16 le bom") << le;
    QTest::newRow("utf16 be bom") << be;
}

void TstSpotFormat::readsAsTheTextReader() {
    QFETCH(QByteArray, body);
    // Each body as a base data file and as a work file, whose lines have one field more.
    CompareWithReference(body, false);
    CompareWithReference(body, true);
}

void TstSpotFormat::randomFilesReadAsTheTextReader() {
    // Lines near the format, with the bytes that the rules turn on.
    static const char* const pieces[] = {"0",    "1",    "2",   "7",      "-",         "+",
                                         " ",    "\t",   ",",   ",",      ",",         ".",
                                         "e",    "\r",   "\n",  "\r\n",   "\x82",      "\x93\x8C",
                                         "\xB1", "\xFF", "255", "141.35", "2147483648"};
    // A fixed seed gives the same files on every run, so a failure can be repeated.
    QRandomGenerator gen(932);
    for (int n = 0; n < 400; ++n) {
        // Every second body starts without the heading. Read as base data, its first made-up line
        // is then the one skipped.
        QByteArray body = n % 2 ? "h\r\n" : "";
        // One field more than a base data line has, so a line that loses a comma below can still
        // have fourteen.
        const QByteArray base = DataLine(0, "1") + ",9";
        const int lines = gen.bounded(1, 5);
        for (int l = 0; l < lines; ++l) {
            QByteArray line = base;
            for (int k = gen.bounded(1, 4); k > 0; --k) {
                // The position may be one past the last byte, so a piece can also land at the very
                // end.
                const qsizetype at = gen.bounded(line.size() + 1);
                // The comma stands in the list three times among 23 pieces, which makes shifted
                // fields more frequent.
                const QByteArray piece = pieces[gen.bounded(int(std::size(pieces)))];
                if (gen.bounded(2))
                    line.insert(at, piece);
                else
                    line.replace(at, gen.bounded(1, 4), piece);
            }
            body += line + (gen.bounded(4) ? "\r\n" : "\n");
        }
        CompareWithReference(body, false);
        CompareWithReference(body, true);
        // A failed check has only ended CompareWithReference. Without this the loop would go on
        // and report further bodies.
        if (QTest::currentTestFailed())
            return;
    }
}

// The reader splits the file's bytes: no byte below 0x40 is ever the second byte of a
// character, ASCII bytes are their own characters, and no other byte starts one below 0x80.
void TstSpotFormat::separatorBytesAreAlwaysCharacters() {
    for (int b = 0; b < 256; ++b) {
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {char(b), char(t)};
            const QString d = DecodeCp932(QByteArrayView(pair, 2));
            // The size is tested first, so d[1] is read only when there is a second character. For
            // 0x82 and a comma the result must be two characters, the second being the comma.
            if (t < 0x40)
                QVERIFY(d.size() == 2 && d[1] == QChar(t));
            if (b < 0x80)
                QVERIFY(d.size() == 2 && d[0] == QChar(b));
            else
                QVERIFY(d[0].unicode() >= 0x80);
        }
    }
}

// Plain decimals take a short way; it must give what from_chars gives, to the bit.
void TstSpotFormat::shortDecimalsMatchFromChars() {
    QRandomGenerator gen(4326);
    for (int n = 0; n < 20000; ++n) {
        // One to 15 digits: as an integer such a number is below 2^53, so a double holds it
        // exactly.
        const int digits = gen.bounded(1, 16);
        QByteArray text;
        for (int i = 0; i < digits; ++i)
            text += char('0' + gen.bounded(10));
        // Three texts in four get a point, at the front or the end too, as in .5 and 5. but never
        // without a digit.
        if (gen.bounded(4))
            text.insert(gen.bounded(text.size() + 1), '.');
        double want = 0;
        const auto [ptr, ec] = std::from_chars(text.constData(), text.constEnd(), want);
        QVERIFY(ec == std::errc() && ptr == text.constEnd());
        double got = 0;
        QVERIFY2(TryStrToFloat(QByteArrayView(text), got), text.constData());
        // Compared as bit patterns, so a difference in the last place counts.
        QVERIFY2(std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want), text.constData());
    }
}

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TstSpotFormat)
#include "tst_spotformat.moc"
