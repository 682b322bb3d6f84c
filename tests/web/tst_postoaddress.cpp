/*
 * Drives the map page that turns a position into an address and an area code, in a web view and
 * through the command-line program, with local servers in place of the public geocoder and tile
 * service. A typical test fills a temporary directory with the page files, hands the local
 * addresses over as a page query or through Kyoshin.ini, runs lookups, then compares the form, the
 * page's own text, the files written and the requests received. The fake geocoder chooses its
 * answer by the first digits of the latitude, so a test selects success, no address or failure by
 * position. Its handlers run on server threads, so what they share with the test sits behind a
 * mutex or is atomic.
 */
#include "DemoData.h"
#include "GeocoderAnswers.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "TestServer.h"
#include "WebTestMain.h"
#include "app/AreaCodeDialog.h"
#include "app/TVarneloForm.h"
#include "areacode/AutomationObjects.h"
#include "areacode/TAddressToAreaCodeForm.h"
#include "areacode/TWebBrowser.h"
#include "core/Errors.h"
#include "core/KData.h"
#include "tests/gui/GuiDriver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <atomic>
#include <mutex>

namespace {
const char* const kPageFiles[] = {"PosToAddress.html", "leaflet.js", "leaflet.css", "muni.js"};

// Page files come from the build directory, the code table from the source tree. A test that needs
// another table writes it after this call, under the same name.
void CopyPage(const TTestDir& dir) {
    for (const char* f : kPageFiles)
        dir.CopyIn(QStringLiteral(VARNELO_BIN_DIR "/") + f);
    dir.CopyIn(QStringLiteral(VARNELO_SOURCE_DIR "/data/AddressToAreaCode.txt"));
}

// The national reverse geocoder as a fake: 千代田 unless the latitude begins with 30 (the sea),
// 31 (a failure) or 43 (札幌); map tiles are not found. It sends CORS headers as the real service
// does.
struct TFakeGeocoder {
    // Declared first, so destroyed last, after the lock and the list its handlers use; hence the
    // explicit stop in the destructor.
    TWebServer server;
    std::mutex lock;
    // Guarded by lock; tests read it through Queries().
    QStringList queries;
    std::atomic<int> tiles{0};
    // Every lookup fails while set.
    std::atomic<bool> failing{false};

    TFakeGeocoder() {
        server.Server.Get("/reverse-geocoder/LonLatToAddress", [this](const httplib::Request& req,
                                                                      httplib::Response& res) {
            const std::string lat = req.get_param_value("lat");
            {
                // Noted before the answer is chosen, so failed requests count too. The text puts
                // latitude first, whatever the order in the request.
                std::lock_guard<std::mutex> g(lock);
                queries << QString::fromStdString("lat=" + lat +
                                                  "&lon=" + req.get_param_value("lon"));
            }
            // Set ahead of the failure return: without it the browser would hide the status from
            // the page's script, and the tests expect to read "HTTP 500" there.
            res.set_header("Access-Control-Allow-Origin", "*");
            // rfind with start 0 is a prefix test: "31.0000" fails here, while "35.3100" does not.
            if (failing || lat.rfind("31", 0) == 0) {
                res.status = 500;
                return;
            }
            std::string body = R"({"results":{"muniCd":"13101","lv01Nm":"千代田"}})";
            if (lat.rfind("30", 0) == 0)
                body = "{}";
            else if (lat.rfind("43", 0) == 0)
                body = R"({"results":{"muniCd":"1101","lv01Nm":"北一条西二丁目"}})";
            res.set_content(body, "application/json");
        });
        server.Server.Get(R"(/tiles/.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++tiles;
            res.status = 404;
        });
        // One request per connection: a kept-alive connection would hold the server's stop.
        server.Server.set_keep_alive_max_count(1);
        server.Start();
    }
    // The handlers use the members below: the server stops before they go.
    ~TFakeGeocoder() { server.Stop(); }
    QString Geocoder() const { return server.Url("/reverse-geocoder/LonLatToAddress"); }
    // The braces stay as they are: Leaflet fills in zoom, column and row for each tile.
    QString Tiles() const { return server.Url("/tiles/{z}/{x}/{y}.png"); }
    // Copies under the lock, so the caller can compare the list while requests still arrive.
    QStringList Queries() {
        std::lock_guard<std::mutex> g(lock);
        return queries;
    }
};

// The form is the last member and so goes first, while the directory, recorder and geocoder it was
// given still exist.
struct TRealPage {
    TTestDir dir;
    TRecorder view;
    TFakeGeocoder geocoder;
    std::unique_ptr<TAddressToAreaCodeForm> form;

    // Returning does not mean the page has loaded; tests wait on Loaded() or Ready() before they
    // use it.
    TRealPage() {
        CopyPage(dir);
        QUrlQuery q;
        q.addQueryItem("geocoder", geocoder.Geocoder());
        q.addQueryItem("tiles", geocoder.Tiles());
        form = std::make_unique<TAddressToAreaCodeForm>(nullptr, dir.Path(), PromptsOf(view), q);
        TAddressToAreaCodeForm::SetCurrent(form.get());
        form->ShowLookup();
    }
    bool Loaded() { return form->WebBrowser1->WaitLoaded(20000); }
    // Reads the text out of the page itself, so a test can check it apart from what the form
    // reports.
    QString Status() {
        return Eval(form->WebBrowser1, "document.getElementById('status').textContent").toString();
    }
};
} // namespace

// Qt Test runs the private slots in order of declaration; one ending in _data supplies the rows
// for the test of the same name.
class TstPosToAddress : public QObject {
    Q_OBJECT
private slots:
    void answersAsTheDirectLookupReadsThem_data();
    void answersAsTheDirectLookupReadsThem();
    void addressIsCodedByTheTable_data();
    void addressIsCodedByTheTable();
    void noAddressIsReported_data();
    void noAddressIsReported();
    void clickReportsThePosition();
    void commandLineBatchAssignsCodes();
    void pageSaysItIsReady();
    void settingsReachThePage_data();
    void overlongSettingIsRefused();
    void settingsReachThePage();
    void failedLookupThenGoodOneIsLearnt();
    void silentGeocoderStoppedAtOnce_data();
    void silentGeocoderStoppedAtOnce();
};

void TstPosToAddress::answersAsTheDirectLookupReadsThem_data() {
    QTest::addColumn<int>("index");
    // A row carries just the index, and the test fetches the case again by it, so the case type
    // need not be known to Qt's meta-type system.
    for (size_t i = 0; i < GeocoderAnswerCases().size(); ++i)
        QTest::newRow(GeocoderAnswerCases()[i].Name) << int(i);
}

// The table that tests/app/tst_directareacodes.cpp holds the direct lookup to.
void TstPosToAddress::answersAsTheDirectLookupReadsThem() {
    QFETCH(int, index);
    const TGeocoderAnswerCase& c = GeocoderAnswerCases()[size_t(index)];
    TCaseGeocoder geocoder(c);
    TTestDir dir;
    CopyPage(dir);
    // Must follow CopyPage, which puts the source tree's table under this name.
    dir.Write("AddressToAreaCode.txt", AnswerAddressTable());
    TRecorder view;
    QUrlQuery q;
    q.addQueryItem("geocoder", geocoder.Url());
    q.addQueryItem("tiles", "");
    TAddressToAreaCodeForm form(nullptr, dir.Path(), PromptsOf(view), q);
    TAddressToAreaCodeForm::SetCurrent(&form);
    form.ShowLookup();
    QVERIFY(WaitFor([&] { return form.Ready(); }, 20000));
    int32_t a = 0, p = 46;
    // True does not mean that an address was found: noAddressIsReported gets true for a position
    // at sea as well. The result of the lookup is in LastOutcome().
    QVERIFY(form.DoNow(kAnswerLon, kAnswerLat, a, p));
    QCOMPARE(view.Errors, QStringList{});
    QCOMPARE(int(form.LastOutcome().Kind), int(c.Kind));
    QVERIFY2(form.LastOutcome().Text.contains(c.Text), qPrintable(form.LastOutcome().Text));
    QCOMPARE(a, c.AreaCode);
    QCOMPARE(p, c.PrefCode);
    QCOMPARE(form.AddressBox->text(), c.Address);
    // Compares the whole list, so a repeated request fails the test too.
    QCOMPARE(geocoder.Queries(), QStringList{kAnswerQuery});
}

void TstPosToAddress::addressIsCodedByTheTable_data() {
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("pref");
    // "35.6852" has none of the fake's special prefixes, so the answer is 13101 with 千代田. That
    // names no prefecture or ward: 東京都千代田区 has to be worked out from the code.
    QTest::newRow("Chiyoda") << "139.7528"
                             << "35.6852"
                             << "東京都千代田区千代田" << 350 << 35;
    // The service may drop the leading zero of a municipal code.
    QTest::newRow("Sapporo") << "141.3544"
                             << "43.0621"
                             << "北海道札幌市中央区北一条西二丁目" << 101 << 10;
}

void TstPosToAddress::addressIsCodedByTheTable() {
    QFETCH(QString, lon);
    QFETCH(QString, lat);
    QFETCH(QString, address);
    QFETCH(int, area);
    QFETCH(int, pref);
    TRealPage p;
    QVERIFY(p.Loaded());
    int32_t a = 0, c = 0;
    QVERIFY(p.form->DoNow(lon, lat, a, c));
    QCOMPARE(p.view.Errors, QStringList{});
    QCOMPARE(p.form->AddressBox->text(), address);
    QCOMPARE(a, area);
    QCOMPARE(c, pref);
    // The position goes out digit for digit as it was passed in, and once.
    QCOMPARE(p.geocoder.Queries(), QStringList{"lat=" + lat + "&lon=" + lon});
    QCOMPARE(p.Status(), address);
}

void TstPosToAddress::noAddressIsReported_data() {
    // The latitude alone picks the case; the longitude is the same for both rows.
    QTest::addColumn<QString>("lat");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("at sea") << "30.0000" << int(TLookupOutcome::loNotFound) << "住所はありません";
    QTest::newRow("service fails") << "31.0000" << int(TLookupOutcome::loFailed) << "HTTP 500";
}

void TstPosToAddress::noAddressIsReported() {
    QFETCH(QString, lat);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    TRealPage p;
    QVERIFY(p.Loaded());
    // The page says so at once: a lookup that waited out its time would fail the test.
    p.form->LookupSeconds = 60;
    QElapsedTimer t;
    t.start();
    // The non-zero start value tells a code left alone from one reset to zero.
    int32_t a = 0, c = 46;
    QVERIFY(p.form->DoNow("139.0000", lat, a, c));
    // Half of the limit set above, so passing shows that an answer ended the lookup and not the
    // timeout.
    QVERIFY(t.elapsed() < 30000);
    QCOMPARE(int(p.form->LastOutcome().Kind), kind);
    QVERIFY2(p.form->LastOutcome().Text.contains(shown), qPrintable(p.form->LastOutcome().Text));
    // With no address both codes keep what the caller put in, 0 and 46.
    QCOMPARE(a, 0);
    QCOMPARE(c, 46);
    QCOMPARE(p.form->AddressBox->text(), QString());
    QVERIFY2(p.Status().contains(shown), qPrintable(p.Status()));
}

void TstPosToAddress::clickReportsThePosition() {
    TRealPage p;
    QVERIFY(p.Loaded());
    // L.latLng takes latitude first. The values sit just off a four-decimal step: 35.70001 becomes
    // 35.7000 and 139.69996 becomes 139.7000, where cutting digits off would give 139.6999.
    Eval(p.form->WebBrowser1, "map.fire('click', {latlng: L.latLng(35.70001, 139.69996)})");
    QCOMPARE(p.form->LongitudeBox->text(), QString("139.7000"));
    QCOMPARE(p.form->LatitudeBox->text(), QString("35.7000"));
    QVERIFY(p.geocoder.tiles > 0); // the map asked our server, not the real one
}

// One run makes a complete table, the test blanks two codes in the work file, and a second run has
// to find just those two again.
void TstPosToAddress::commandLineBatchAssignsCodes() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    CopyPage(dir);
    QProcess made;
    made.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli"),
               {"--dir", dir.Path(), "new", "--save", "--yes"});
    QVERIFY(made.waitForFinished(120000));
    QCOMPARE(made.exitCode(), 0);
    // Two spots of the table lose their codes (work file field 7).
    QStringList lines = QString::fromLatin1(dir.Read("Kansokuten.tmp")).split("\r\n");
    QStringList positions;
    for (int i : {0, 5}) {
        QStringList f = lines[i].split(',');
        f[6] = "0";
        lines[i] = f.join(',');
        // Fields 9 and 10 hold the position; the same text must come back in NewCodeList.dat.
        positions << f[8] + "," + f[9];
    }
    TFakeGeocoder geocoder;
    dir.Write("Kansokuten.tmp", lines.join("\r\n").toLatin1());
    // Appended, to keep the demo's own settings. The leading line break keeps the section header
    // off an unfinished last line.
    dir.Write("Kyoshin.ini", dir.Read("Kyoshin.ini") +
                                 "\r\n[AreaCode]\r\nGeocoder=" + geocoder.Geocoder().toUtf8() +
                                 "\r\nTiles=" + geocoder.Tiles().toUtf8() + "\r\n");
    QProcess run;
    // As a user starts it: no --no-sandbox of this test's own. As root the program goes
    // without the sandbox by itself, and says so once.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces an inherited value in the child's environment; this process keeps its own.
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli"),
              {"--dir", dir.Path(), "resume", "--areacodes", "--save", "--yes"});
    QVERIFY(run.waitForFinished(120000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(run.exitCode() == 0, qPrintable(err));
    QCOMPARE(err.count("サンドボックスなし (--no-sandbox) で起動します"), geteuid() == 0 ? 1 : 0);
    // The count goes down with each code found.
    QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()),
             QString("(残り: 2)\n(残り: 1)\n(残り: 0)\n"));
    QVERIFY2(err.contains("地域コード: 見つかった 2、見つからない 0、失敗 0"), qPrintable(err));
    QCOMPARE(geocoder.Queries().size(), 2);
    const QString learnt = QString::fromLatin1(dir.Read("NewCodeList.dat"));
    // Both lines start with 350,35 because the fake gives its 千代田 answer for both positions.
    QCOMPARE(learnt, "350,35," + positions[0] + "\r\n350,35," + positions[1] + "\r\n");
    const QStringList saved = QString::fromLatin1(dir.Read("Kansokuten.tmp")).split("\r\n");
    QCOMPARE(saved[0].split(',')[6], QString("350"));
}

void TstPosToAddress::pageSaysItIsReady() {
    TRealPage p;
    // Polled, since ShowLookup() returns while the page is still loading.
    QVERIFY(WaitFor([&] { return p.form->Ready(); }, 20000));
    QCOMPARE(p.form->GeocoderAddress(), p.geocoder.Geocoder());
}

// Each row gives the lines of the ini section, then the two values the page's script must end up
// with.
void TstPosToAddress::settingsReachThePage_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("geocoder");
    QTest::addColumn<QString>("tiles");
    // The value ends before the blanks and the semicolon: ".png   ; empty: no map tiles" must
    // arrive as ".png".
    QTest::newRow("comment after the value")
        << "Geocoder=http://127.0.0.1:9/g\r\nTiles=http://127.0.0.1:9/{z}/{x}/{y}.png   ; empty: "
           "no map tiles"
        << "http://127.0.0.1:9/g"
        << "http://127.0.0.1:9/{z}/{x}/{y}.png";
    // With no Geocoder line the public service's address stays in force, while an empty Tiles
    // value is passed on as empty.
    QTest::newRow("no tiles")
        << "Tiles=   ; empty: no map tiles"
        << "https://mreversegeocoder.gsi.go.jp/reverse-geocoder/LonLatToAddress"
        << "";
    // Characters with a meaning of their own in a query: the plus must not turn into a space, %2F
    // must not be decoded, and neither & nor # may cut the address short.
    QTest::newRow("plus, encoded slash, hash")
        << "Geocoder=http://127.0.0.1:9/g?key=a+b&p=c%2Fd#x\r\nTiles="
        << "http://127.0.0.1:9/g?key=a+b&p=c%2Fd#x"
        << "";
}

// A value no address can carry is refused before the page is opened, naming the key.
void TstPosToAddress::overlongSettingIsRefused() {
    TTestDir dir;
    dir.Write("Kyoshin.ini",
              "[AreaCode]\r\nGeocoder=https://g.example/" + QByteArray(3 << 20, 'x') + "\r\n");
    // Stays empty if nothing is thrown, and the comparison then fails.
    QString why;
    try {
        AreaCodePageQuery(dir.File("Kyoshin.ini"));
    } catch (const EVarnelo& e) {
        why = e.Message();
    }
    // The length reported is that of the whole value: 18 characters of prefix and 3145728 letters
    // make 3145746.
    QCOMPARE(why,
             QStringLiteral("%1: [AreaCode] Geocoder= は %2 文字あります。読むのは 2048 文字までの"
                            "住所です")
                 .arg(dir.File("Kyoshin.ini"))
                 .arg(QString("https://g.example/").size() + (3 << 20)));
}

void TstPosToAddress::settingsReachThePage() {
    QFETCH(QString, lines);
    QFETCH(QString, geocoder);
    QFETCH(QString, tiles);
    TTestDir dir;
    CopyPage(dir);
    TRecorder view;
    dir.Write("Kyoshin.ini", ("[AreaCode]\r\n" + lines + "\r\n").toUtf8());
    // The query comes from the ini reader here, where other tests build it by hand, so the value
    // is followed from file to script.
    TAddressToAreaCodeForm form(nullptr, dir.Path(), PromptsOf(view),
                                AreaCodePageQuery(dir.Path() + "/Kyoshin.ini"));
    form.ShowLookup();
    QVERIFY(form.WebBrowser1->WaitLoaded(20000));
    // GEOCODER and TILES are read inside the page, after all encoding and decoding on the way.
    QCOMPARE(Eval(form.WebBrowser1, "GEOCODER").toString(), geocoder);
    QCOMPARE(Eval(form.WebBrowser1, "TILES").toString(), tiles);
}

// Three runs over one directory: a lookup that fails, a resumed one that succeeds and is learnt,
// and a new table that needs no lookup.
void TstPosToAddress::failedLookupThenGoodOneIsLearnt() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    CopyPage(dir);
    // One station stands where the default code list has no position (尾西, moved a little).
    const QString list = "server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv";
    QByteArray knet = dir.Read(list);
    // replace() does nothing when the text is absent, so a changed demo list has to stop the test
    // here.
    QVERIFY(knet.contains("35.2974,136.7505,NA,NA,"));
    knet.replace("35.2974,136.7505,NA,NA,", "35.2977,136.7509,NA,NA,");
    // The same station's other position gets the new values too, so the two agree.
    knet.replace("35.2944,136.753,", "35.2977,136.7509,");
    dir.Write(list, knet);
    TFakeGeocoder geocoder;
    dir.Write("Kyoshin.ini", dir.Read("Kyoshin.ini") + "\r\n[AreaCode]\r\nGeocoder=" +
                                 geocoder.Geocoder().toUtf8() + "\r\nTiles=\r\n");
    // Gives -1 when the program does not end within two minutes, which matches no expected exit
    // code; leaving then kills the process, as QProcess does on destruction.
    auto cli = [&](const QStringList& args, QString& out, QString& err) {
        QProcess p;
        p.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli"),
                QStringList{"--dir", dir.Path()} + args);
        if (!p.waitForFinished(120000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    // The geocoder fails: the run says so and ends with 1, the table is saved all the same,
    // and nothing is learnt.
    geocoder.failing = true;
    QCOMPARE(cli({"new", "--areacodes", "--save", "--yes"}, out, err), 1);
    // The count drops for a code found, not for a failed try, so the opening line stands alone.
    QCOMPARE(out, QString("(残り: 1)\n"));
    QVERIFY2(err.contains("失敗 1") && err.contains(geocoder.Geocoder()) &&
                 err.contains("HTTP 500"),
             qPrintable(err));
    QVERIFY(dir.Exists("Kansokuten.dat"));
    QVERIFY(!dir.Exists("NewCodeList.dat"));
    // Then it answers: one good row.
    geocoder.failing = false;
    QCOMPARE(cli({"resume", "--areacodes", "--save", "--yes"}, out, err), 0);
    QCOMPARE(out, QString("(残り: 1)\n(残り: 0)\n"));
    // Longitude comes first here, the reverse of the station list's 35.2977,136.7509.
    QCOMPARE(dir.Read("NewCodeList.dat"), QByteArray("350,35,136.7509,35.2977\r\n"));
    // The next new table has the code without a lookup.
    const qsizetype asked = geocoder.Queries().size();
    // One request from the failed run and one from the good run. The third run must leave this
    // number as it is.
    QCOMPARE(asked, 2);
    QCOMPARE(cli({"new", "--save", "--yes"}, out, err), 0);
    QCOMPARE(out, QString("(残り: 0)\n"));
    QCOMPARE(geocoder.Queries().size(), asked);
    QVERIFY(QString::fromLatin1(dir.Read("Kansokuten.dat")).contains(",350,35,"));
}

void TstPosToAddress::silentGeocoderStoppedAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+. in the dialog") << "stop key";
    QTest::newRow("Esc in the dialog, はい") << "escape";
    QTest::newRow("中止 in the window") << "button";
}

void TstPosToAddress::silentGeocoderStoppedAtOnce() {
    QFETCH(QString, how);
    // A geocoder that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TTestDir dir;
    CopyPage(dir);
    dir.Write("Kyoshin.ini", QStringLiteral("[AreaCode]\r\nGeocoder=http://127.0.0.1:%1/reverse\r\n"
                                            "Tiles=\r\n")
                                 .arg(silent.serverPort())
                                 .toUtf8());
    TVarneloForm form(dir.Path());
    form.CreateDialogs();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Two spots, so that one is still to do when the first lookup is stopped.
    for (int i = 0; i < 2; ++i)
        AddSpot(form.Model(), {.Active = true,
                               .Name = "S" + QString::number(i),
                               .Prefecture = "東京都",
                               .SKeido = "139.7000",
                               .SIdo = "35.7000"});
    // The spots went straight into the model, so the row count, the totals and the button are set
    // by hand before the run.
    form.SetListRowCount(2);
    form.Model().ShowTableButtons();
    form.Model().SetTableCounts(form.Model().Table().T100Proccessed(), 2);
    form.SetButtonEnabled(TFormButton::AreaCode, true);
    TModalDriver driver;
    QElapsedTimer stopped;
    QString said;
    // Taken inside the timer callback, because the dialog no longer exists once the run is over;
    // -1 would mean that it was never read.
    int rows = -1;
    // Once the first lookup waits for its answer, stop the run.
    QTimer poll;
    // The click on Button9 returns only when the run has ended, so the stop has to come from a
    // timer served by the event loop inside the run.
    connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = form.findChild<TAddressToAreaCodeForm*>();
        // A valid timer means that the stop was already sent; later ticks must not send another.
        if (stopped.isValid() || !dialog ||
            !dialog->CountdownLabel->text().startsWith(QStringLiteral("応答待ち")))
            return;
        // Started before the key or click, so that the measured time includes its handling.
        stopped.start();
        if (how == "stop key") {
            QTest::keyClick(dialog, Qt::Key_Period, Qt::ControlModifier);
        } else if (how == "escape") {
            // Queued before the key press, because the question opens while keyClick is still
            // running.
            driver.Answers = {QMessageBox::Yes};
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            form.findChild<QAbstractButton*>("Button13")->click();
        }
        said = dialog->CountdownLabel->text();
        rows = dialog->ListView1->topLevelItemCount();
    });
    poll.start(20);
    form.findChild<QAbstractButton*>("Button9")->click();
    poll.stop();
    QVERIFY(stopped.isValid());
    const qint64 ms = stopped.elapsed();
    // The server would never end the wait, so a short time shows that the stop broke off the
    // pending lookup.
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    qInfo("stopped by %s: the run ended %lld ms later", qPrintable(how), ms);
    // Said in the dialog and on the status line at once, and in the end message.
    QCOMPARE(said, QStringLiteral("中止します。調べた分は残します"));
    // The lookup that was cut off leaves no row in the list, and the totals below count it under
    // no heading.
    QCOMPARE(rows, 0);
    QCOMPARE(form.findChild<QLabel*>("StatusLine")->text(),
             QStringLiteral("地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました"));
    QCOMPARE(driver.Texts.last(),
             QStringLiteral("地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました"));
    // Escape first asks for confirmation, which makes two messages; the other ways bring the end
    // message alone.
    QCOMPARE(driver.Texts.size(), how == "escape" ? 2 : 1);
    QVERIFY(!form.Model().FProcessing());
    QVERIFY(!form.findChild<TAddressToAreaCodeForm*>());
}

VARNELO_WEB_TEST_MAIN(TstPosToAddress)
#include "tst_postoaddress.moc"
