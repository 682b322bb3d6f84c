/*
 * Checks how rows of the K-NET and KiK-net station lists become map spots, and how a downloaded
 * list is judged before use. ImportRegistryLines and ImportRegistryText turn rows of two layouts
 * into spots: coordinates are cut to fixed texts, converted to pixels through a calibration, and
 * matched with area codes. An import stops with EVarnelo at the first bad row and keeps the spots
 * made before it. The two checks take raw bytes instead: CheckStationList asks for one usable row,
 * while CheckStationListRows refuses a body for a single bad one.
 */
#include "TestDir.h"
#include "core/Calibration.h"
#include "core/Errors.h"
#include "monitor/Registry.h"

#include <QtTest>

class TstRegistry : public QObject {
    Q_OBJECT
private slots:
    void kikLine();
    void knetPrefecture_data();
    void knetPrefecture();
    void lines_data();
    void lines();
    void codesFromCodeList();
    void badLatitudeKeepsEarlierSpots();
    void bothLayoutsInOneText();
    void headerLineOfTheDownloadPage();
    void downloadRowsCheck_data();
    void downloadRowsCheck();
    void rowOfTheOtherNetworkStopsTheImport();
    void stationListCheck_data();
    void stationListCheck();
};

namespace {
// The pixels expected below follow from this calibration, for instance (221, 273) for 35.1, 139.5.
// A change to the default texts shifts them.
TCalibration DefaultCalibration() {
    TCalibration cal;
    Recalc(TCalibrationTexts(), cal);
    return cal;
}

// For rows that should import. Tests of a failing import call the function directly with a list of
// their own, since this local one would be lost when the exception leaves.
TKDataList Import(const QStringList& lines, TKMType kind, const TCodeList& codes = {}) {
    TKDataList list;
    ImportRegistryLines(lines, kind, DefaultCalibration(), QStringLiteral("-2"), codes, list);
    return list;
}
} // namespace

void TstRegistry::kikLine() {
    const TKDataList list = Import({"IBRH01,名前,romaji,35.1,139.5,10,100,茨城県,x"}, kmtKik_net);
    QCOMPARE(list.Count(), 1);
    const TKDataRec& r = *list[0];
    QCOMPARE(r.Name, QString("名前"));
    // Rows give latitude before longitude, in columns 4 and 5 of the older layout. Mixing them up
    // would show here.
    QCOMPARE(r.SIdo, QString("35.1000"));
    QCOMPARE(r.SKeido, QString("139.5000"));
    QCOMPARE(r.Ido, 35.1f);
    QCOMPARE(r.Keido, 139.5f);
    QCOMPARE(r.Prefecture, QString("茨城県"));
    QVERIFY(r.Active);
    // An imported station is active, meaning not suspended, but it is not yet enabled.
    QVERIFY(!r.Enabled && !r.OnColor);
    QCOMPARE(r.KMType, kmtKik_net);
    QCOMPARE(r.OffX, 0);
    QCOMPARE(r.T100Index, 255);
    QCOMPARE(r.AreaCode, 0);
}

void TstRegistry::knetPrefecture_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("prefecture");
    // The text is cut at the first blank, and that comes before any look at the letters.
    QTest::newRow("blank cuts") << "北海道 石狩郡"
                                << "北海道";
    // Without a blank nothing is cut, so the city stays attached to the prefecture.
    QTest::newRow("whole text kept") << "京都府京都市"
                                     << "京都府京都市";
    QTest::newRow("tokyo") << "東京都"
                           << "東京都";
    QTest::newRow("latin") << "Sagami-Bay"
                           << "その他";
    QTest::newRow("seafloor dash") << "-"
                                   << "その他";
    // The blank decides here: "Sagami Bay" is cut to "Sagami" and kept, whereas "Sagami-Bay" has
    // no blank to cut at and becomes その他.
    QTest::newRow("latin with blank") << "Sagami Bay"
                                      << "Sagami";
}

void TstRegistry::knetPrefecture() {
    QFETCH(QString, column);
    QFETCH(QString, prefecture);
    QCOMPARE(KnetPrefecture(column), prefecture);
    // The column text lands in column 8, so the same rule is checked once by direct call and once
    // through a K-NET import.
    const TKDataList list = Import({"C,n,r,35.1,139.5,,," + column}, kmtK_net);
    QCOMPARE(list[0]->Prefecture, prefecture);
}

void TstRegistry::lines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("sIdo");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("prefecture");
    const int kik = kmtKik_net, knet = kmtK_net;
    // The word 休止 makes a station inactive in any column, here the thirteenth, far behind the
    // prefecture.
    QTest::newRow("suspended anywhere") << "C,n,r,35.1,139.5,,,茨城県,,,,,休止,suspension" << kik
                                        << 1 << false << "35.1000" << 221 << 273 << "茨城県";
    // In 休休止 the first character is followed by itself. A search that gives up after the first 休
    // would miss the word that starts at the second.
    QTest::newRow("suspended after a lone first character")
        << "C,休み,r,35.1,139.5,,,茨城県,休休止" << kik << 1 << false << "35.1000" << 221 << 273
        << "茨城県";
    // 休 and 止 both occur, but never side by side in that order, so the station stays active.
    QTest::newRow("first character alone is no suspension")
        << "C,休み,r,35.1,139.5,,,茨城県,止,休" << kik << 1 << true << "35.1000" << 221 << 273
        << "茨城県";
    // Cut and not rounded: 35.123456 gives 35.1234, where rounding would give 35.1235.
    QTest::newRow("six decimals cut")
        << "C,n,r,35.123456,139.5,,,p" << kik << 1 << true << "35.1234" << 221 << 273 << "p";
    QTest::newRow("kik latin prefecture kept")
        << "C,n,r,35.1,139.5,,,Ibaraki" << kik << 1 << true << "35.1000" << 221 << 273 << "Ibaraki";
    // A K-NET station whose pixel row reaches 400 is moved into the inset. The same coordinates
    // give (-2, 400) in the KiK-net case below and (122, 53) here.
    QTest::newRow("knet inset at row 400")
        << "C,n,r,29.9,128.5,,,沖縄県" << knet << 1 << true << "29.9000" << 122 << 53 << "沖縄県";
    // Row 399 is the last one that is not moved, so this row and the one before it pin the limit
    // from both sides.
    QTest::newRow("knet row 399 stays")
        << "C,n,r,29.93,135.0,,,p県" << knet << 1 << true << "29.9300" << 130 << 399 << "p県";
    QTest::newRow("kik row 400 stays")
        << "C,n,r,29.9,128.5,,,p" << kik << 1 << true << "29.9000" << -2 << 400 << "p";
    QTest::newRow("origin") << "C,n,r,30.0,128.6,,,p" << kik << 1 << true << "30.0000" << 0 << 398
                            << "p";
    // Missing columns count as empty texts. The padding turns an empty coordinate into "0000",
    // which converts to zero, so the row is imported far off the map instead of being refused.
    QTest::newRow("few columns read as 0000")
        << "C,n" << kik << 1 << true << "0000" << -2616 << 1134 << "";
    QTest::newRow("kik blanks imported")
        << "   " << kik << 1 << true << "0000" << -2616 << 1134 << "";
    // K-NET lines are trimmed first, which leaves this one empty, and empty lines are skipped.
    // KiK-net lines are not trimmed, so blanks there still make a spot.
    QTest::newRow("knet blanks skipped") << " \t " << knet << 0 << true << "" << 0 << 0 << "";
    QTest::newRow("knet trimmed") << "  C,n,r,35.1,139.5,,,p県 \t" << knet << 1 << true << "35.1000"
                                  << 221 << 273 << "p県";
    QTest::newRow("empty skipped") << "" << kik << 0 << true << "" << 0 << 0 << "";
    // The network in the first field shifts the other columns by one, so the latitude is read from
    // column 5.
    QTest::newRow("new layout kik") << "KiK-net,IBRH01,名前,romaji,35.1,139.5,10,100,茨城県,x,"
                                    << kik << 1 << true << "35.1000" << 221 << 273 << "茨城県";
    QTest::newRow("new layout suspended")
        << "K-NET,HKD001,n,r,43.06,141.35,1,,北海道,K-NET95,休止" << knet << 1 << false << "43.0600"
        << 259 << 78 << "北海道";
    // Trimming has to come before the layout is recognised, or the leading blank would hide K-NET.
    // The row then goes through the prefecture rule and the inset like an older one.
    QTest::newRow("new layout knet trimmed, latin prefecture")
        << " K-NET,C,n,r,29.9,128.5,,,Okinawa,, \t" << knet << 1 << true << "29.9000" << 122 << 53
        << "その他";
    // The spelling must match exactly: "K-net" is not "K-NET" and is therefore read as a station
    // code of the older layout.
    QTest::newRow("other first field is the old layout")
        << "K-net,n,r,35.1,139.5,,,p" << kik << 1 << true << "35.1000" << 221 << 273 << "p";
}

void TstRegistry::lines() {
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(bool, active);
    QFETCH(QString, sIdo);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, prefecture);
    const TKDataList list = Import({line}, TKMType(kind));
    QCOMPARE(list.Count(), count);
    // Rows that expect no spot have filler in the remaining columns.
    if (!count)
        return;
    const TKDataRec& r = *list[0];
    QCOMPARE(r.Active, active);
    QCOMPARE(r.SIdo, sIdo);
    QCOMPARE(r.XPos, x);
    QCOMPARE(r.YPos, y);
    QCOMPARE(r.Prefecture, prefecture);
}

void TstRegistry::codesFromCodeList() {
    TCodeList codes;
    // Code list rows hold area code, prefecture code, longitude and latitude, the reverse of the
    // coordinate order in the station rows below.
    ReadCodeListLines(
        {"100,10,139.5000,35.1000", "200,20,139.5000,35.1000", "-1,91,139.8393,34.7396"}, codes);
    const TKDataList list = Import({"C,a,r,35.1,139.5,,,p", "C,b,r,35.10,139.50,,,p",
                                    "C,c,r,34.7396,139.8393,,,p", "C,d,r,35.2,139.5,,,p"},
                                   kmtKik_net, codes);
    QCOMPARE(list[0]->AreaCode, 100); // first of two entries wins
    QCOMPARE(list[0]->PrefCode, 10);
    QCOMPARE(list[1]->AreaCode, 100); // normal form makes the texts equal
    QCOMPARE(list[2]->AreaCode, -1);
    // A station at a place missing from the code list gets 0, while -1 can come from the list
    // itself, as for the third station.
    QCOMPARE(list[3]->AreaCode, 0);
    QCOMPARE(list[3]->PrefCode, 0);
}

void TstRegistry::badLatitudeKeepsEarlierSpots() {
    TKDataList list;
    try {
        ImportRegistryLines({"C,a,r,35.1,139.5,,,p", "C,b,r,abc,139.5,,,p", "C,c,r,35.1,139.5,,,p"},
                            kmtKik_net, DefaultCalibration(), "-2", {}, list);
        QFAIL("should fail");
    } catch (const EVarnelo& e) {
        // The message shows the padded text, "abc" with four zeros, and counts lines from 1.
        QCOMPARE(e.Message(), QString("2 行目: 'abc0000' is not a valid floating point value"));
    }
    // The first spot stays, and the good third row is never reached.
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list[0]->Name, QString("a"));
}

void TstRegistry::bothLayoutsInOneText() {
    TKDataList list;
    // The layout is decided row by row, so both may be mixed. The text also mixes line ends, has
    // an empty line in the middle and no line end after the last row, and none of this may add or
    // lose a spot.
    ImportRegistryText(QString("C1,旧,r,35.1,139.5,,,p県\r\n"
                               "K-NET,C2,新,r,35.7,139.7,5,,東京都,x,\n"
                               "\r"
                               "C3,旧2,r,43.06,141.35,,,北海道 札幌市"),
                       kmtK_net, DefaultCalibration(), "-2", {}, list);
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list[0]->Name, QString("旧"));
    QCOMPARE(list[1]->Name, QString("新"));
    QCOMPARE(list[1]->SKeido, QString("139.7000"));
    QCOMPARE(list[1]->XPos, 225);
    QCOMPARE(list[1]->YPos, 259);
    QCOMPARE(list[1]->Prefecture, QString("東京都"));
    QCOMPARE(list[2]->Prefecture, QString("北海道"));
}

void TstRegistry::headerLineOfTheDownloadPage() {
    // The column names above the rows are skipped; anywhere else such a line is a bad row.
    const QString header =
        "観測網,観測点コード,観測点名,観測点名(ローマ字),緯度,経度,標高(m),深さ(m),"
        "都道府県,観測点種別,備考\r\n";
    TKDataList list;
    ImportRegistryText(header + "K-NET,C2,新,r,35.7,139.7,5,,東京都,x,\r\n", kmtK_net,
                       DefaultCalibration(), "-2", {}, list);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list[0]->Name, QString("新"));
    TKDataList second;
    QVERIFY_THROWS_EXCEPTION(
        EVarnelo, ImportRegistryText("K-NET,C2,新,r,35.7,139.7,5,,東京都,x,\r\n" + header, kmtK_net,
                                     DefaultCalibration(), "-2", {}, second));
    // The row above the misplaced header was imported before the failure and remains.
    QCOMPARE(second.Count(), 1);
    // The older layout has no header: a first line of its fourteen columns without a digit is
    // a row that does not import, not a line to skip.
    const QString oldHeader =
        "コード,観測点名,ローマ字,緯度,経度,標高,種別,都道府県,a,b,c,d,e,f\r\n";
    TKDataList old;
    QVERIFY_THROWS_EXCEPTION(EVarnelo,
                             ImportRegistryText(oldHeader + "HKD001,乙,r,43.06,141.35,,,北海道 "
                                                            "札幌市\r\n",
                                                kmtK_net, DefaultCalibration(), "-2", {}, old));
    QCOMPARE(old.Count(), 0);
}

void TstRegistry::downloadRowsCheck_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    const int knet = kmtK_net, kik = kmtKik_net;
    // An accepted row in Shift_JIS, reused below so that the faulty row is the second one and the
    // line number in the message can be checked.
    const QByteArray good = Sjis("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\n");
    QTest::newRow("old layout") << good << knet << "";
    QTest::newRow("today's layout, column names above")
        << Sjis("観測網,観測点コード,観測点名,ローマ字,緯度,経度,標高,深さ,都道府県,種別,備考\r\n"
                "KiK-net,TKYH01,甲,r,35.7,139.7,1,100,東京都,x,\r\n")
        << kik << "";
    // Column names are skipped in today's layout only. Here they are read as a station, and 緯度 in
    // the latitude column becomes the text 緯度0000, which is no number.
    QTest::newRow("old layout, column names above")
        << Sjis("観測点コード,観測点名,ローマ字,緯度,経度,標高,深さ,住所\r\n") + good << knet
        << "sitepub_knet_sj.csv の応答は読み込めません: 1 行目: '緯度0000' is not a valid "
           "floating point value";
    // With the mark at its start the body is taken as UTF-8. The same kind of text without it is
    // refused further down.
    QTest::newRow("UTF-8 with a mark")
        << ("\xEF\xBB\xBF" + QByteArray("C,東,r,35.1,139.5\n")) << kik << "";
    QTest::newRow("blank K-NET lines") << (good + " \t \r\n\r\n" + good) << knet << "";
    QTest::newRow("coordinates of letters")
        << (good + Sjis("HKD002,丁,r,abc,141.3,,,北海道\r\n")) << knet
        << "sitepub_knet_sj.csv の応答は読み込めません: 2 行目: 'abc0000' is not a valid "
           "floating point value";
    QTest::newRow("UTF-8 without a mark")
        << (QByteArray("C,n,r,35.1,139.5\r\n\r\n") + QByteArray("C,東,r,35.1,139.5\r\n")) << kik
        << "sitepub_kik_sj.csv の応答は読み込めません: 3 行目: テキストが Shift_JIS ではなく "
           "UTF-8 です";
    QTest::newRow("a byte that is no Shift_JIS")
        << (good + "HKD002,\x85\x40,r,43.0,141.3,,,p\r\n") << knet
        << "sitepub_knet_sj.csv の応答は読み込めません: 2 行目: Shift_JIS の文字でないバイトが"
           "あります";
    QTest::newRow("K-NET rows in the KiK-net list")
        << Sjis("K-NET,HKD001,乙,r,43.06,141.35,1,,北海道,x,\r\n") << kik
        << "sitepub_kik_sj.csv の応答は読み込めません: 1 行目: "
           "KiK-net の一覧に K-NET の観測点の行があります";
    // The older layout names the network in column 12, with a number.
    const QByteArray olderKnet =
        Sjis("AIC001,尾西,aic001,35.2974,136.7505,NA,NA,愛知県,,35.2944,136.753,K-NET02,,\r\n");
    const QByteArray olderKik = Sjis("ABSH01,雄武,absh01,44.5276,142.8444,NA,100,北海道,,44.5253,"
                                     "142.8483,KiK-net06,,,N.ABSH,2000/01/01\r\n");
    // The KiK-net row is copied because replace() changes the array it is called on. With K-NET06
    // in column 12 it belongs to this list.
    QTest::newRow("older layout, each in its own list")
        << (olderKnet + QByteArray(olderKik).replace("KiK-net06", "K-NET06")) << knet << "";
    QTest::newRow("older layout, a KiK-net row in the K-NET list")
        << (olderKnet + olderKik) << knet
        << "sitepub_knet_sj.csv の応答は読み込めません: 2 行目: "
           "K-NET の一覧に KiK-net の観測点の行があります";
    QTest::newRow("older layout, a K-NET row in the KiK-net list")
        << olderKnet << kik
        << "sitepub_kik_sj.csv の応答は読み込めません: 1 行目: "
           "KiK-net の一覧に K-NET の観測点の行があります";
    // The network name must be followed by a number to count. KiK-netX is not, so the row names no
    // network and passes in either list's check by that rule.
    QTest::newRow("older layout, column 12 names no network")
        << QByteArray(olderKnet).replace("K-NET02", "KiK-netX") << kik << "";
    QTest::newRow("KiK-net rows in the K-NET list")
        << (good + Sjis("KiK-net,TKYH01,甲,r,35.7,139.7,1,100,東京都,x,\r\n")) << knet
        << "sitepub_knet_sj.csv の応答は読み込めません: 2 行目: "
           "K-NET の一覧に KiK-net の観測点の行があります";
}

void TstRegistry::downloadRowsCheck() {
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, error);
    QString got;
    try {
        // A check that passes returns quietly, so got stays empty and matches the empty error of
        // the good rows.
        CheckStationListRows(body, kind == kmtK_net ? KnetRegistry : KikRegistry);
    } catch (const EVarnelo& e) {
        got = e.Message();
    }
    QCOMPARE(got, error);
}

void TstRegistry::rowOfTheOtherNetworkStopsTheImport() {
    TKDataList list;
    try {
        ImportRegistryText("KiK-net,A,甲,r,35.7,139.7,1,100,東京都,x,\r\n"
                           "K-NET,B,乙,r,43.06,141.35,1,,北海道,x,\r\n",
                           kmtKik_net, DefaultCalibration(), "-2", {}, list);
        QFAIL("should fail");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), QString("2 行目: KiK-net の一覧に K-NET の観測点の行があります"));
    }
    // The KiK-net row before the foreign one was already added, as with any other bad row.
    QCOMPARE(list.Count(), 1);
}

void TstRegistry::stationListCheck_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    const QString noRow = "緯度と経度のある行がありません";
    QTest::newRow("old layout") << Sjis("C,名,r,35.1,139.5,,,p\r\n") << "";
    QTest::newRow("new layout") << Sjis("KiK-net,C,名,r,35.1,139.5,,,p,,\r\n") << "";
    // Enough for this check, although CheckStationListRows refuses a body with one bad row among
    // good ones.
    QTest::newRow("one good row among bad ones")
        << QByteArray("x\r\n,,,,\r\nC,n,r,35.1,139.5\r\n") << "";
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF"
                                                   "C,n,r,35.1,139.5\n")
                                     << "";
    QTest::newRow("empty") << QByteArray() << noRow;
    QTest::newRow("commas") << QByteArray(",,,,,,,,\r\n,,,,,,,,\r\n") << noRow;
    QTest::newRow("long line") << QByteArray(1 << 20, 'a') << noRow;
    // K-NET in the first field selects today's layout, so latitude and longitude are taken from
    // columns 5 and 6. Those hold 139.5 and nothing, and the row does not count.
    QTest::newRow("new layout columns of the old one")
        << QByteArray("K-NET,C,n,35.1,139.5,,,p\r\n") << noRow;
    // The page contains the text of a good row, so it has to be recognised as a web page and not
    // merely as a list without rows.
    QTest::newRow("html page")
        << QByteArray("<!DOCTYPE html>\n<html><body>C,n,r,35.1,139.5</body></html>\n")
        << "ウェブページです";
    // One row above the limit fails, and the next case shows that exactly 100000 still pass.
    QTest::newRow("too many rows")
        << QByteArray("C,n,r,35.1,139.5\n").repeated(100001) << "観測点一覧の 100000 行を超えます";
    QTest::newRow("as many rows as allowed")
        << QByteArray("C,n,r,35.1,139.5\n").repeated(100000) << "";
}

void TstRegistry::stationListCheck() {
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QString got;
    try {
        CheckStationList(body);
    } catch (const EVarnelo& e) {
        got = e.Message();
    }
    // An empty expected text must be compared in full, since contains() is true for an empty
    // string and would hide an unexpected error.
    if (error.isEmpty())
        QCOMPARE(got, QString());
    else
        QVERIFY2(got.contains(error), qPrintable(got));
}

// Runs without an application object, so nothing tested here may depend on one, such as an event
// loop.
QTEST_APPLESS_MAIN(TstRegistry)
#include "tst_registry.moc"
