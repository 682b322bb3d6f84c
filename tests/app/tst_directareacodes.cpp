/*
 * Checks how positions become area codes through a geocoder: first with a lookup object alone,
 * then with a window model, then with whole command-line runs. The tests that look something up
 * start a local TCaseGeocoder that plays one canned answer, and put the address table or the
 * settings naming its URL into a temporary directory. They then compare the outcome, the errors
 * shown and the queries the geocoder received, so that a request too many or too few is noticed as
 * well as a wrong code.
 */
#include "CliRun.h"
#include "GeocoderAnswers.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "model/TDirectAreaCodeLookup.h"
#include "model/TVarneloModel.h"

#include <QtTest>

class TstDirectAreaCodes : public QObject {
    Q_OBJECT
private slots:
    void answersAsThePageReadsThem_data();
    void answersAsThePageReadsThem();
    void positionThatIsNoNumberIsNotSent();
    void settingsChooseTheGeocoder_data();
    void settingsChooseTheGeocoder();
    void stopEndsTheLookupAtOnce();
    void commandLineBatchAssignsCodes();
};

void TstDirectAreaCodes::answersAsThePageReadsThem_data() {
    QTest::addColumn<int>("index");
    // A row carries just the index into the shared cases, so the case struct needs no registration
    // as a Qt metatype.
    for (size_t i = 0; i < GeocoderAnswerCases().size(); ++i)
        QTest::newRow(GeocoderAnswerCases()[i].Name) << int(i);
}

// The table that tests/web/tst_postoaddress.cpp holds the page to.
void TstDirectAreaCodes::answersAsThePageReadsThem() {
    QFETCH(int, index);
    const TGeocoderAnswerCase& c = GeocoderAnswerCases()[size_t(index)];
    TCaseGeocoder geocoder(c);
    TTestDir dir;
    dir.Write("AddressToAreaCode.txt", AnswerAddressTable());
    QStringList errors;
    int pumps = 0;
    QList<int> waits;
    TDirectAreaCodeLookup lookup(
        dir.Path(), geocoder.Url(), [&](const QString& t) { errors << t; },
        [&] {
            ++pumps;
            QCoreApplication::processEvents();
        });
    lookup.Waiting = [&](int s) { waits << s; };
    QElapsedTimer t;
    t.start();
    // p starts at a value other than 0, so a lookup that clears it can be told from one that
    // leaves it alone.
    int32_t a = 0, p = 46;
    // DoNow returns true for failed answers too, even for the geocoder that stays silent. The
    // outcome's kind tells the cases apart, and no error is shown.
    QVERIFY(lookup.DoNow(kAnswerLon, kAnswerLat, a, p));
    const qint64 ms = t.elapsed();
    QCOMPARE(errors, QStringList{});
    QCOMPARE(int(lookup.LastOutcome().Kind), int(c.Kind));
    QVERIFY2(lookup.LastOutcome().Text.contains(c.Text), qPrintable(lookup.LastOutcome().Text));
    QCOMPARE(a, c.AreaCode);
    QCOMPARE(p, c.PrefCode);
    QCOMPARE(lookup.LastAddress(), c.Address);
    // One query for each case: a bad or missing answer is not asked for again.
    QCOMPARE(geocoder.Queries(), QStringList{kAnswerQuery});
    if (c.Status != 0)
        return;
    // A geocoder that never answers is given up after the page's 15 seconds, not sooner, and
    // the wait counts them down while it handles events.
    QVERIFY2(ms >= 15000 && ms < 17000, qPrintable(QString::number(ms)));
    QCOMPARE(waits.first(), 15);
    QVERIFY(waits.contains(1));
    // More than 100 calls within at most 17 seconds means events are handled at least every 170 ms
    // on average.
    QVERIFY(pumps > 100);
}

void TstDirectAreaCodes::positionThatIsNoNumberIsNotSent() {
    TCaseGeocoder geocoder(GeocoderAnswerCases()[0]);
    TTestDir dir;
    dir.Write("AddressToAreaCode.txt", AnswerAddressTable());
    QStringList errors;
    TDirectAreaCodeLookup lookup(dir.Path(), geocoder.Url(), [&](const QString& t) { errors << t; },
                                 {});
    int32_t a = 0, p = 0;
    // Put into the query as it stands, this text would add a second lat parameter. The lookup has
    // to refuse before it sends anything.
    QVERIFY(!lookup.DoNow("139.7&lat=1", "35.68", a, p));
    QCOMPARE(errors, QStringList{"地域コードの検索: '139.7&lat=1' は10進の数値ではないため、"
                                 "位置をジオコーダに送りませんでした"});
    QCOMPARE(geocoder.Queries(), QStringList{});
}

void TstDirectAreaCodes::settingsChooseTheGeocoder_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("geocoder");
    QTest::newRow("no file")
        << QByteArray()
        << QString("https://mreversegeocoder.gsi.go.jp/reverse-geocoder/LonLatToAddress");
    QTest::newRow("no key")
        << QByteArray("[AreaCode]\r\nTiles=\r\n")
        << QString("https://mreversegeocoder.gsi.go.jp/reverse-geocoder/LonLatToAddress");
    // A semicolon after blanks starts a comment, while the one inside k=a;b belongs to the value,
    // as does the second equals sign.
    QTest::newRow("with a comment")
        << QByteArray("[AreaCode]\r\nGeocoder=http://127.0.0.1:9/g?k=a;b   ; ours\r\n")
        << "http://127.0.0.1:9/g?k=a;b";
}

void TstDirectAreaCodes::settingsChooseTheGeocoder() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, geocoder);
    TTestDir dir;
    // Empty bytes stand for a missing file, so nothing is written for that row.
    if (!ini.isEmpty())
        dir.Write("Kyoshin.ini", ini);
    QCOMPARE(GeocoderOf(dir.File("Kyoshin.ini")), geocoder);
}

// "中止" while the geocoder keeps the batch waiting: the run ends at once, says so, and learns
// nothing.
void TstDirectAreaCodes::stopEndsTheLookupAtOnce() {
    TCaseGeocoder silent(GeocoderAnswerCases().back());
    // The test needs the case that never answers; with another one in last place there would be no
    // wait to stop.
    QCOMPARE(GeocoderAnswerCases().back().Status, 0);
    TTestDir dir;
    dir.Write("Kyoshin.ini", "[AreaCode]\r\nGeocoder=" + silent.Url().toUtf8() + "\r\n");
    dir.Write("AddressToAreaCode.txt", AnswerAddressTable());
    TRecorder view;
    TVarneloModel model(view, dir.Path());
    UseDirectAreaCodeLookup(model, view);
    model.Create();
    // With two spots one is still to do when the stop comes, and the final counts show that
    // neither was reckoned as found, missing or failed.
    for (int i = 0; i < 2; ++i)
        AddSpot(model, {.Name = "S" + QString::number(i),
                        .Prefecture = "東京都",
                        .SKeido = "139.7000",
                        .SIdo = "35.6800"});
    model.SetTableCounts(model.Table().T100Proccessed(), 2);
    QElapsedTimer stopped;
    // AssignAreaCodes returns only when the batch ends, so the stop has to come from inside its
    // event handling. The isValid check keeps it to a single request.
    view.OnEvents = [&](int pumps) {
        // Well into the first lookup's wait.
        if (pumps == 50 && !stopped.isValid()) {
            stopped.start();
            model.RequestStop();
        }
    };
    model.AssignAreaCodes();
    // If the wait never reached 50 pumps, the timer was not started and the time below would mean
    // nothing.
    QVERIFY(stopped.isValid());
    const qint64 ms = stopped.elapsed();
    // One second is far below the 15 the lookup would wait by itself.
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QCOMPARE(view.StatusLines.last(),
             QStringLiteral("地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました"));
    QCOMPARE(view.Errors, QStringList{});
    QVERIFY(!dir.Exists("NewCodeList.dat"));
    QCOMPARE(model.Table()[0]->AreaCode, 0);
    QVERIFY(!model.FProcessing());
    QVERIFY(!model.AreaCodeRunning());
}

void TstDirectAreaCodes::commandLineBatchAssignsCodes() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    QCOMPARE(RunCli({"--dir", dir.Path(), "new", "--save", "--yes"}).code, 0);
    // Two spots of the table lose their codes (work file field 7).
    QStringList lines = QString::fromLatin1(dir.Read("Kansokuten.tmp")).split("\r\n");
    QStringList positions;
    for (int i : {0, 5}) {
        QStringList f = lines[i].split(',');
        f[6] = "0";
        lines[i] = f.join(',');
        positions << f[8] + "," + f[9];
    }
    dir.Write("Kansokuten.tmp", lines.join("\r\n").toLatin1());
    TCaseGeocoder geocoder(GeocoderAnswerCases()[0]);
    // The section is appended, so the demo's own settings stay in force.
    dir.Write("Kyoshin.ini", dir.Read("Kyoshin.ini") +
                                 "\r\n[AreaCode]\r\nGeocoder=" + geocoder.Url().toUtf8() + "\r\n");
    const TCliRun run =
        RunCli({"--dir", dir.Path(), "resume", "--areacodes-direct", "--save", "--yes"});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The count goes down with each code found.
    QCOMPARE(run.out, QString("(残り: 2)\n(残り: 1)\n(残り: 0)\n"));
    QVERIFY2(run.err.contains("地域コード: 見つかった 2、見つからない 0、失敗 0"),
             qPrintable(run.err));
    // One query for each spot that lost its code; the spots that kept theirs are not asked about.
    QCOMPARE(geocoder.Queries().size(), 2);
    QCOMPARE(QString::fromLatin1(dir.Read("NewCodeList.dat")),
             "350,35," + positions[0] + "\r\n350,35," + positions[1] + "\r\n");
    const QStringList saved = QString::fromLatin1(dir.Read("Kansokuten.tmp")).split("\r\n");
    QCOMPARE(saved[0].split(',')[6], QString("350"));
}

QTEST_GUILESS_MAIN(TstDirectAreaCodes)
#include "tst_directareacodes.moc"
