#include "ModelFixture.h"
#include "Recorder.h"
#include "TestDir.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"
#include "monitor/KyoshinSites.h"

#include <QDir>
#include <QImage>
#include <QtTest>

namespace {
// 2026-03-01 00:00:31 gives the image time 2026-02-28 23:59:30.
const QDateTime kNow(QDate(2026, 3, 1), QTime(0, 0, 31));
// The model puts the image time in place of (datetime), so a change of kNow needs a new name here.
const QString kImageName = QStringLiteral("20260228235930.png");

// A program directory with two tiny station lists and a monitor image, all over file://.
struct TWorld {
    // Members are destroyed from last to first, so the model goes before the recorder and the
    // directory it was built on.
    TTestDir dir;
    TRecorder view;
    std::unique_ptr<TVarneloModel> model;

    // Creates no model, so a test can still replace, add or remove files before Start.
    TWorld(bool withIni = true) {
        QDir(dir.Path()).mkpath("server/kyoshin/pubdata/kik/sitedb");
        QDir(dir.Path()).mkpath("server/kyoshin/pubdata/knet/sitedb");
        QDir(dir.Path()).mkpath("img");
        // Latitude comes before longitude, and the prefecture is the eighth field. The bytes must
        // be Shift_JIS, as a UTF-8 list is refused.
        dir.Write("server/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv",
                  Sjis("TKYH01,甲,r,35.7,139.7,,,東京都,,\r\n"));
        dir.Write("server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv",
                  Sjis("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\n"
                       "KYT001,丙,r,35.0,135.0,,,京都府,,,,,休止,suspension\r\n"));
        // A whole dot at Tokyo, one pixel at Sapporo, a dot where the suspended station is.
        QImage img(352, 400, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so they are cleared before the dots go in.
        img.fill(0);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The columns follow from the longitude, with map edges 128.6 and 145.9 over 352
                // pixels: 139.7 gives 11.1 * 352 / 17.3 = 225.8, so 225, and 135.0 gives 130.2, so
                // 130.
                img.setPixel(225 + dx, 259 + dy, qRgb(0, 200, 0));
                img.setPixel(130 + dx, 298 + dy, qRgb(0, 200, 0));
            }
        img.setPixel(259, 78, qRgb(250, 0, 0));
        img.save(dir.File("img/" + kImageName), "PNG");
        if (withIni) {
            const QString base = QUrl::fromLocalFile(dir.Path()).toString();
            QString ini;
            // The model starts on site index 2, so it needs the third section to find an image.
            // The URL is filled in after the number, so that a percent sign in it is not taken for
            // a marker.
            for (int i = 1; i <= 3; ++i)
                ini += QStringLiteral("[Site_%1]\r\nName=s%1\r\nBaseURL=%2/\r\n"
                                      "ImageFile=(BaseURL)img/(datetime).png\r\nImageType=png\r\n")
                           .arg(i)
                           .arg(base);
            ini += QStringLiteral("[StationList]\r\nBaseURL=%1/server\r\n").arg(base);
            dir.Write("Kyoshin.ini", ini.toUtf8());
        }
    }

    // Replaces the former model, so a reference from an earlier call is dead afterwards. The
    // recorder is cleared after Create, so a test sees only what its own calls caused.
    TVarneloModel& Start() {
        model = std::make_unique<TVarneloModel>(view, dir.Path());
        model->SetClock([] { return kNow; });
        // Counts instead of sleeping, so long waits cost no time and can be checked by steps. The
        // lambda holds this, so a TWorld must stay where it was built.
        model->SetSleep([this](int) { ++sleeps; });
        model->Create();
        view.Reset();
        return *model;
    }
    int sleeps = 0;
};

// The list keeps ownership of the record. Callers dereference the result directly, so they ask
// only for names that are in the lists.
const TKDataRec* Find(const TKDataList& list, const QString& name) {
    for (auto* r : list)
        if (r->Name == name)
            return r;
    return nullptr;
}
} // namespace

// Every test makes its own TWorld, so none depends on what another left behind. A slot ending in
// _data supplies rows, and Qt Test runs its partner once for each.
class TstWorkflows : public QObject {
    Q_OBJECT
private slots:
    void newTable();
    void newTableTakesTheBoxesAsShown();
    void countZeroLeavesAreaCodeDisabled();
    void failedStationDownloadGivesStartBack();
    void missingIniFailsFetchAndGoesOn();
    void downloadThatIsNoListKeepsOldFile_data();
    void downloadThatIsNoListKeepsOldFile();
    void resumeAndReedit();
    void missingFilesGiveStartBack_data();
    void missingFilesGiveStartBack();
    void workflowInsideAnOperationKeepsItsFlag_data();
    void workflowInsideAnOperationKeepsItsFlag();
    void waitSteps_data();
    void waitSteps();
    void waitStopsInTheStepOfTheStop();
    void closeQuestion();
    void refetchAndRecalcMoveNoSpot();
    void badSelectedRowIsReported();
    void corruptImageEndsWhite();
};

void TstWorkflows::newTable() {
    TWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(m.CreateDat());
    QCOMPARE(w.view.Messages, QStringList{});
    QCOMPARE(m.Table().Count(), 3);
    // Sorted by prefecture: 京都府, 北海道, 東京都.
    QCOMPARE(m.Table()[0]->Name, QString("丙"));
    // The order matches the code points of the first characters, 京 U+4EAC, 北 U+5317 and 東 U+6771,
    // and Index follows the sorted position.
    QCOMPARE(m.Table()[2]->Name, QString("甲"));
    QCOMPARE(m.Table()[2]->Index, 2);
    const TKDataRec* tokyo = Find(m.Table().Spots(), "甲");
    const TKDataRec* sapporo = Find(m.Table().Spots(), "乙");
    const TKDataRec* kyoto = Find(m.Table().Spots(), "丙");
    // Nine coloured pixels make Tokyo enabled, a single one makes Sapporo only coloured, and the
    // suspended station stays off in spite of a full dot at its place.
    QVERIFY(tokyo->Enabled && tokyo->OnColor);
    QVERIFY(!sapporo->Enabled && sapporo->OnColor);
    QVERIFY(!kyoto->Enabled && !kyoto->OnColor && !kyoto->Active);
    // Downloaded lists are kept in the program directory byte for byte.
    QCOMPARE(w.dir.Read("sitepub_kik_sj.csv"),
             w.dir.Read("server/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv"));
    // The directory has no area code list, so all three stations still lack a code and the
    // AreaCode button has work to offer.
    QCOMPARE(w.view.StatusTexts, QStringList{"(残り: 3)"});
    QVERIFY(w.view.Enabled(TFormButton::AreaCode));
    QVERIFY(!w.view.Enabled(TFormButton::Start));
    QVERIFY(w.view.Enabled(TFormButton::Trace100));
    QCOMPARE(w.view.RowCounts, QList<int>{3});
    QVERIFY(!m.FProcessing());
    QVERIFY(m.Repaint_OK());
    QVERIFY(w.view.Repaints >= 1);
    QCOMPARE(m.Table().NoneAreaCodeCount(), 3);
    // The final redraw shows the spots over the image.
    QCOMPARE(m.Images().DisplayBitmap.pixel(225, 259) & 0xFFFFFF, 0xFF0000u);
    QCOMPARE(m.Images().DisplayBitmap.pixel(259, 78) & 0xFFFFFF, 0x808000u);
    QCOMPARE(m.Images().Background, 0xFFFFFFFFu);
    // Nothing was edited: the window closes without a question.
    QVERIFY(m.CanClose());
    QVERIFY(w.view.Questions.isEmpty());
}

void TstWorkflows::newTableTakesTheBoxesAsShown() {
    TWorld w;
    TVarneloModel& m = w.Start();
    // X0 typed, no "再計算": the stations go where the boxes say, not where the last one did.
    m.SetCalibrationText(&TCalibrationTexts::X0, "129.6");
    QVERIFY(m.CreateDat());
    const TKDataRec* tokyo = Find(m.Table().Spots(), "甲");
    // (139.7 - 129.6) * 352 / (145.9 - 129.6) = 218.1; with 128.6 it would be 225.
    QCOMPARE(tokyo->XPos, 218);
    QCOMPARE(m.Table().Calibration().OrgKeido, 129.6f);
}

void TstWorkflows::countZeroLeavesAreaCodeDisabled() {
    TWorld w;
    // The rows carry no station name: 甲 gets 350 because its coordinates match the first row.
    // Longitude comes first here, the reverse of the station lists.
    w.dir.Write("NewCodeList.dat", "350,35,139.7000,35.7000\r\n100,10,141.3500,43.0600\r\n"
                                   "400,40,135.0000,35.0000\r\n");
    TVarneloModel& m = w.Start();
    QVERIFY(m.CreateDat());
    QCOMPARE(w.view.StatusTexts, QStringList{"(残り: 0)"});
    QVERIFY(!w.view.Enabled(TFormButton::AreaCode));
    QCOMPARE(Find(m.Table().Spots(), "甲")->AreaCode, 350);
}

void TstWorkflows::failedStationDownloadGivesStartBack() {
    TWorld w;
    QFile::remove(w.dir.File("server/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv"));
    w.dir.Write("sitepub_kik_sj.csv", "old kik list");
    TVarneloModel& m = w.Start();
    QVERIFY(!m.CreateDat());
    QCOMPARE(w.view.Errors.size(), 1);
    QVERIFY(w.view.Errors[0].startsWith("TVarneloForm.DownloadFromSite: "));
    // The K-net list came first and stays; the old Kik-net list is kept.
    QVERIFY(w.dir.Exists("sitepub_knet_sj.csv"));
    QCOMPARE(w.dir.Read("sitepub_kik_sj.csv"), QByteArray("old kik list"));
    QVERIFY(w.view.Enabled(TFormButton::Start));
    // The workflow stops at the download, before the remaining count and the redraw.
    QVERIFY(w.view.StatusTexts.isEmpty());
    QVERIFY(!m.FProcessing());
    QCOMPARE(w.view.Repaints, 0);
    // The start button is back, so the operator can try again.
    QDir(w.dir.Path()).mkpath("server/kyoshin/pubdata/kik/sitedb");
    w.dir.Write("server/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv",
                Sjis("TKYH02,丁,r,35.6,139.6,,,東京都\r\n"));
    QVERIFY(m.CreateDat());
    QCOMPARE(m.Table().Count(), 3);
}

void TstWorkflows::downloadThatIsNoListKeepsOldFile_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("html page") << QByteArray("<html><body>Not here</body></html>");
    QTest::newRow("empty") << QByteArray();
    // Fifty rows with the commas of a list but only empty fields, so the shape alone must not
    // pass.
    QTest::newRow("commas") << QByteArray(",,,,,,,\r\n").repeated(50);
    QTest::newRow("1 MB line") << QByteArray(1 << 20, 'x');
    // Lists that pass the first look but would not import as they stand.
    QTest::newRow("one good row, one without coordinates")
        << Sjis("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\nHKD002,丁,r,abc,141.3,,,北海道\r\n");
    QTest::newRow("UTF-8 text") << QByteArray("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\n");
    QTest::newRow("a byte that is no Shift_JIS")
        << (Sjis("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\n") +
            "HKD002,\x85\x40,r,43.0,141.3,,,p\r\n");
    // The leading network name shifts the fields by one, so the latitude's place holds "r".
    QTest::newRow("KiK-net rows in the K-NET list")
        << Sjis("KiK-net,TKYH01,甲,r,35.7,139.7,1,100,東京都,x,\r\n");
}

void TstWorkflows::downloadThatIsNoListKeepsOldFile() {
    QFETCH(QByteArray, body);
    TWorld w;
    w.dir.Write("server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv", body);
    // The old file is a valid list, yet the workflow does not fall back to it: the table stays
    // empty.
    const QByteArray old = Sjis("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\n");
    w.dir.Write("sitepub_knet_sj.csv", old);
    TVarneloModel& m = w.Start();
    QVERIFY(!m.CreateDat());
    QCOMPARE(w.view.Errors.size(), 1);
    QVERIFY2(w.view.Errors[0].startsWith("TVarneloForm.DownloadFromSite: ") &&
                 w.view.Errors[0].contains("応答は"),
             qPrintable(w.view.Errors[0]));
    QCOMPARE(w.dir.Read("sitepub_knet_sj.csv"), old);
    QVERIFY(m.Table().IsEmpty());
}

void TstWorkflows::missingIniFailsFetchAndGoesOn() {
    TWorld w(false);
    TVarneloModel& m = w.Start();
    QVERIFY(m.KyoshinSiteInfo().empty());
    // Without a Kyoshin.ini the station lists come from the public server; point them here.
    m.SetStationListBaseURL(QUrl::fromLocalFile(w.dir.File("server")).toString());
    QVERIFY(m.CreateDat());
    // One message for the one cause: the fetch's, with what it means for the table; the
    // detection waits for an image instead of failing on none.
    QCOMPARE(w.view.Errors.size(), 1);
    // The message counts sites from 1, so the starting index 2 appears as 3.
    QVERIFY2(w.view.Errors[0].startsWith("TVarneloForm.DownloadKyoshinData: Kyoshin.ini に 3 "
                                         "番目のサイトがありません\n\n画像がないため"),
             qPrintable(w.view.Errors[0]));
    QVERIFY(m.DetectionPending());
    QCOMPARE(m.Table().Count(), 3);
    QCOMPARE(w.view.StatusTexts, QStringList{"(残り: 3)"});
    for (auto* r : m.Table())
        QVERIFY(!r->Enabled && !r->OnColor);
}

// Each block starts a new model, and only the files pass from one to the next. EditTempData needs
// Kansokuten.tmp and EditData needs Kansokuten.dat, so the first block saves both.
void TstWorkflows::resumeAndReedit() {
    TWorld w;
    {
        TVarneloModel& m = w.Start();
        QVERIFY(m.CreateDat());
        m.SaveWork();
        m.SetTableCounts(true, 0);
        m.SaveData();
    }
    // Read before the second model's SaveWork writes the file again; equal bytes then show that
    // loading and saving change nothing.
    const QByteArray tmp = w.dir.Read("Kansokuten.tmp");
    {
        TVarneloModel& m = w.Start();
        QVERIFY(m.EditTempData());
        QCOMPARE(w.view.Messages, QStringList{});
        QCOMPARE(m.Table().Count(), 3);
        QVERIFY(Find(m.Table().Spots(), "乙")->OnColor);
        QCOMPARE(w.view.StatusTexts, QStringList{"(残り: 3)"});
        m.SaveWork();
        QCOMPARE(w.dir.Read("Kansokuten.tmp"), tmp);
    }
    {
        TVarneloModel& m = w.Start();
        QVERIFY(m.EditData());
        QCOMPARE(w.view.Messages, QStringList{});
        const TKDataRec* sapporo = Find(m.Table().Spots(), "乙");
        // OnColor is not in the base data file; the fresh image gives it back.
        QVERIFY(sapporo->OnColor);
        QVERIFY(!sapporo->Enabled);
        QVERIFY(Find(m.Table().Spots(), "甲")->Enabled);
        QVERIFY(!Find(m.Table().Spots(), "丙")->OnColor);
    }
}

void TstWorkflows::missingFilesGiveStartBack_data() {
    QTest::addColumn<bool>("temp");
    QTest::newRow("resume") << true;
    QTest::newRow("re-edit") << false;
}

// A new TWorld holds neither work file, so both workflows end early and must leave the window
// ready for another try.
void TstWorkflows::missingFilesGiveStartBack() {
    QFETCH(bool, temp);
    TWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(!(temp ? m.EditTempData() : m.EditData()));
    QCOMPARE(w.view.Messages, QStringList{temp ? "Kansokuten.tmp ファイルがありません"
                                               : "Kansokuten.dat ファイルがありません"});
    QVERIFY(w.view.Enabled(TFormButton::Start));
    QVERIFY(!m.FProcessing());
    QCOMPARE(w.view.Repaints, 0);
}

void TstWorkflows::workflowInsideAnOperationKeepsItsFlag_data() {
    QTest::addColumn<int>("workflow");
    QTest::newRow("new table") << 0;
    QTest::newRow("resume") << 1;
    QTest::newRow("re-edit") << 2;
}

// Resume and re-edit find no file here and end early, while the new table runs through, so both
// ways out of a workflow are covered.
void TstWorkflows::workflowInsideAnOperationKeepsItsFlag() {
    // A workflow started from the events of a running operation (the menu during a batch's
    // wait) ends before it: the flag must stay set until the outer one ends too.
    QFETCH(int, workflow);
    TWorld w;
    TVarneloModel& m = w.Start();
    bool held = false;
    QVERIFY(m.RunOperation([&] {
        if (workflow == 0)
            m.CreateDat();
        else if (workflow == 1)
            m.EditTempData();
        else
            m.EditData();
        // Read after the inner workflow but inside the outer operation, the moment at which a flag
        // cleared too early would show.
        held = m.FProcessing();
    }));
    QVERIFY(held);
    QVERIFY(!m.FProcessing());
}

// The step count is ms / 10, cut toward zero, plus 1: 9 gives 0 + 1, 10 gives 1 + 1, 5000 gives
// 501, -5 gives 0 + 1 and -10 gives -1 + 1 = 0.
void TstWorkflows::waitSteps_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<int>("steps");
    QTest::newRow("0") << 0 << false << 1;
    QTest::newRow("9") << 9 << false << 1;
    QTest::newRow("10") << 10 << false << 2;
    QTest::newRow("-5") << -5 << false << 1;
    QTest::newRow("-10") << -10 << false << 0;
    QTest::newRow("5000") << 5000 << false << 501;
    // One step still runs before the stop takes effect, and the wait does not clear a stop
    // requested before it.
    QTest::newRow("5000, already stopped") << 5000 << true << 1;
}

void TstWorkflows::waitSteps() {
    QFETCH(int, ms);
    QFETCH(bool, stopFirst);
    QFETCH(int, steps);
    TWorld w;
    TVarneloModel& m = w.Start();
    if (stopFirst)
        m.RequestStop();
    m.WaitWithMessages(ms);
    QCOMPARE(w.sleeps, steps);
    QCOMPARE(w.view.EventPumps, steps);
}

void TstWorkflows::waitStopsInTheStepOfTheStop() {
    TWorld w;
    TVarneloModel& m = w.Start();
    // The operator presses "中止" while the events of the seventh step are handled.
    w.view.OnEvents = [&](int pump) {
        if (pump == 7)
            m.RequestStop();
    };
    // Pumps count from 1, so the stop falls in step 7 and the other 494 of the 501 steps are
    // dropped.
    m.WaitWithMessages(5000);
    QCOMPARE(w.sleeps, 7);
}

void TstWorkflows::closeQuestion() {
    TWorld w;
    TVarneloModel& m = w.Start();
    m.MarkChanged();
    // The answers are used in order. A refusal leaves the change mark set, so the second CanClose
    // asks again.
    w.view.Answers = {false, true};
    QVERIFY(!m.CanClose());
    QVERIFY(m.CanClose());
    QCOMPARE(w.view.Questions, (QStringList{"リストが変更されています。このまま終了しますか",
                                            "リストが変更されています。このまま終了しますか"}));
}

void TstWorkflows::refetchAndRecalcMoveNoSpot() {
    TWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(m.CreateDat());
    // Holds copies, since pointers into the table would show any change on both sides of the
    // comparison.
    TKDataList before;
    for (auto* r : m.Table())
        before.Add(std::make_unique<TKDataRec>(*r));
    // Another site button changes nothing until the next fetch.
    m.SetSiteButton(0);
    QCOMPARE(m.FKyoshinSite(), 2);
    // With the left edge at 120 Tokyo would land at 19.7 * 352 / 25.9 = 267.7 instead of 225, so a
    // moved spot would show below.
    m.SetCalibrationText(&TCalibrationTexts::X0, "120");
    m.Recalc();
    m.FetchImageAgain();
    QCOMPARE(m.FKyoshinSite(), 0);
    QCOMPARE(w.view.Messages, QStringList{});
    // The status line says what the fetch did, not what the workflow did before it.
    QCOMPARE(w.view.StatusLines.last(),
             ImageTime(kNow).toString("HH:mm:ss") +
                 QStringLiteral(" の画像を取得しました (自動補正の画像 %1 枚)")
                     .arg(m.FitImages().size()));
    for (int i = 0; i < before.Count(); ++i)
        QCOMPARE(*m.Table()[i], *before[i]);
}

void TstWorkflows::badSelectedRowIsReported() {
    TWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(m.CreateDat());
    // Clears what CreateDat recorded, so the counts below belong to this redraw. Row 99 lies
    // outside the table of three; the drawing error is reported once and the redraw still ends
    // with a repaint.
    w.view.Reset();
    w.view.Selected = 99;
    m.MarkSelectedSpot();
    m.RedrawMap(true);
    QCOMPARE(w.view.Errors.size(), 1);
    QVERIFY(w.view.Errors[0].startsWith("TVarneloForm.DrawSpots: "));
    QVERIFY(m.Repaint_OK());
    QCOMPARE(w.view.Repaints, 1);
    QVERIFY(!m.SpotSelected());
}

void TstWorkflows::corruptImageEndsWhite() {
    TWorld w;
    // Overwritten before Start, so the fetch finds a file and only its decoding fails. The
    // workflow still succeeds.
    w.dir.Write("img/" + kImageName, "not an image at all");
    TVarneloModel& m = w.Start();
    QVERIFY(m.CreateDat());
    QCOMPARE(w.view.Errors.size(), 1);
    QVERIFY2(w.view.Errors[0].startsWith("CnvPng2Bmp: "), qPrintable(w.view.Errors[0]));
    // The fetch goes on with a white map, so nothing is detected.
    for (auto* r : m.Table())
        QVERIFY(!r->OnColor);
    QCOMPARE(m.Images().BaseBitmap.pixel(0, 0), 0xFFFFFFFFu);
}

// QImage works without a GUI application, so a QCoreApplication is enough. The moc include is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstWorkflows)
#include "tst_workflows.moc"
