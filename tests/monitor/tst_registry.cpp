#include "Calibration.h"
#include "Errors.h"
#include "Registry.h"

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
};

namespace {
TCalibration DefaultCalibration() {
    TCalibration cal;
    Recalc(TCalibrationTexts(), cal);
    return cal;
}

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
    QCOMPARE(r.SIdo, QString("35.1000"));
    QCOMPARE(r.SKeido, QString("139.5000"));
    QCOMPARE(r.Ido, 35.1f);
    QCOMPARE(r.Keido, 139.5f);
    QCOMPARE(r.Prefecture, QString("茨城県"));
    QVERIFY(r.Active);
    QVERIFY(!r.Enabled && !r.OnColor);
    QCOMPARE(r.KMType, kmtKik_net);
    QCOMPARE(r.OffX, 0);
    QCOMPARE(r.T100Index, 255);
    QCOMPARE(r.AreaCode, 0);
}

void TstRegistry::knetPrefecture_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("prefecture");
    QTest::newRow("blank cuts") << "北海道 石狩郡"
                                << "北海道";
    QTest::newRow("whole text kept") << "京都府京都市"
                                     << "京都府京都市";
    QTest::newRow("tokyo") << "東京都"
                           << "東京都";
    QTest::newRow("latin") << "Sagami-Bay"
                           << "その他";
    QTest::newRow("seafloor dash") << "-"
                                   << "その他";
    QTest::newRow("latin with blank") << "Sagami Bay"
                                      << "Sagami";
}

void TstRegistry::knetPrefecture() {
    QFETCH(QString, column);
    QFETCH(QString, prefecture);
    QCOMPARE(KnetPrefecture(column), prefecture);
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
    QTest::newRow("suspended anywhere") << "C,n,r,35.1,139.5,,,茨城県,,,,,休止,suspension" << kik
                                        << 1 << false << "35.1000" << 221 << 273 << "茨城県";
    QTest::newRow("six decimals cut")
        << "C,n,r,35.123456,139.5,,,p" << kik << 1 << true << "35.1234" << 221 << 273 << "p";
    QTest::newRow("kik latin prefecture kept")
        << "C,n,r,35.1,139.5,,,Ibaraki" << kik << 1 << true << "35.1000" << 221 << 273 << "Ibaraki";
    QTest::newRow("knet inset at row 400")
        << "C,n,r,29.9,128.5,,,沖縄県" << knet << 1 << true << "29.9000" << 122 << 53 << "沖縄県";
    QTest::newRow("knet row 399 stays")
        << "C,n,r,29.93,135.0,,,p県" << knet << 1 << true << "29.9300" << 130 << 399 << "p県";
    QTest::newRow("kik row 400 stays")
        << "C,n,r,29.9,128.5,,,p" << kik << 1 << true << "29.9000" << -2 << 400 << "p";
    QTest::newRow("origin") << "C,n,r,30.0,128.6,,,p" << kik << 1 << true << "30.0000" << 0 << 398
                            << "p";
    QTest::newRow("few columns read as 0000")
        << "C,n" << kik << 1 << true << "0000" << -2616 << 1134 << "";
    QTest::newRow("kik blanks imported")
        << "   " << kik << 1 << true << "0000" << -2616 << 1134 << "";
    QTest::newRow("knet blanks skipped") << " \t " << knet << 0 << true << "" << 0 << 0 << "";
    QTest::newRow("knet trimmed") << "  C,n,r,35.1,139.5,,,p県 \t" << knet << 1 << true << "35.1000"
                                  << 221 << 273 << "p県";
    QTest::newRow("empty skipped") << "" << kik << 0 << true << "" << 0 << 0 << "";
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
    ReadCodeListLines(
        {"100,10,139.5000,35.1000", "200,20,139.5000,35.1000", "-1,91,139.8393,34.7396"}, codes);
    const TKDataList list = Import({"C,a,r,35.1,139.5,,,p", "C,b,r,35.10,139.50,,,p",
                                    "C,c,r,34.7396,139.8393,,,p", "C,d,r,35.2,139.5,,,p"},
                                   kmtKik_net, codes);
    QCOMPARE(list[0]->AreaCode, 100); // first of two entries wins
    QCOMPARE(list[0]->PrefCode, 10);
    QCOMPARE(list[1]->AreaCode, 100); // normal form makes the texts equal
    QCOMPARE(list[2]->AreaCode, -1);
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
        QCOMPARE(e.Message(), QString("line 2: 'abc0000' is not a valid floating point value"));
    }
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list[0]->Name, QString("a"));
}

QTEST_APPLESS_MAIN(TstRegistry)
#include "tst_registry.moc"
