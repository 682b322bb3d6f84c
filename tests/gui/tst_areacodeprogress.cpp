/*
 * Runs the main window's area code batch over spots without a code and checks what its progress
 * dialog shows and how a stop ends it. The click that starts the batch returns only when the batch
 * is over, so a timer set up beforehand reads or operates the dialog meanwhile. What it captures
 * in local variables is compared after the run. A modal driver must also be alive by then, to
 * close the message box that reports the result.
 */
#include "GeocoderAnswers.h"
#include "GuiDriver.h"
#include "ModelFixture.h"
#include "Spots.h"
#include "TestDir.h"
#include "app/AreaCodeLookups.h"
#include "app/TVarneloForm.h"
#include "widgets/TAreaCodeProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The window with `count` spots that lack a code, its batch asking `geocoder` directly.
struct TDirectWindow {
    // Declared before the form, so the directory outlives the window that uses it.
    TTestDir dir;
    std::unique_ptr<TVarneloForm> form;

    TDirectWindow(const QString& geocoder, int count) {
        // Both files are in place before the form gets the directory, whenever it reads them.
        dir.Write("Kyoshin.ini", "[AreaCode]\r\nGeocoder=" + geocoder.toUtf8() + "\r\n");
        dir.Write("AddressToAreaCode.txt", AnswerAddressTable());
        form = std::make_unique<TVarneloForm>(dir.Path());
        // A build with the web engine uses the page unless asked; one without, the direct
        // lookup by itself.
        if (HaveWebEngine)
            UseAreaCodeLookup(form->Model(), *form, true);
        form->CreateDialogs();
        form->show();
        for (int i = 0; i < count; ++i)
            AddSpot(form->Model(), {.Active = true,
                                    .Name = "S" + QString::number(i),
                                    .Prefecture = "東京都",
                                    .SKeido = kAnswerLon,
                                    .SIdo = kAnswerLat});
        form->SetListRowCount(count);
        form->Model().ShowTableButtons();
        form->Model().SetTableCounts(form->Model().Table().T100Proccessed(), count);
        // Needed because click() on a disabled button does nothing, and the spots did not come
        // through a workflow.
        form->SetButtonEnabled(TFormButton::AreaCode, true);
    }
    // Null while no dialog exists, which the polls test first and the last check of each test
    // expects.
    TAreaCodeProgressForm* Dialog() const { return form->findChild<TAreaCodeProgressForm*>(); }
    void Run() const { form->findChild<QAbstractButton*>("Button9")->click(); }
    QString StatusLine() const { return form->findChild<QLabel*>("StatusLine")->text(); }
};
} // namespace

class TstAreaCodeProgress : public QObject {
    Q_OBJECT
private slots:
    void showsEachLookup();
    void silentGeocoderStoppedAtOnce_data();
    void silentGeocoderStoppedAtOnce();
};

// The dialog shows the geocoder, the station, the pause and each result as the page's does.
void TstAreaCodeProgress::showsEachLookup() {
    TCaseGeocoder geocoder(GeocoderAnswerCases()[0]);
    TDirectWindow w(geocoder.Url(), 2);
    TModalDriver driver;
    QString geocoderText, station, pause, result, row;
    int progress = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        TAreaCodeProgressForm* d = w.Dialog();
        // Captures once, in the pause after the first lookup: a filled `pause` turns later polls
        // away. With two spots the dialog then shows 1 done and the result of S0.
        if (!d || !pause.isEmpty() || !d->CountdownLabel->text().startsWith("次の検索まで"))
            return;
        geocoderText = d->GeocoderLabel->toolTip();
        station = d->StationLabel->toolTip();
        pause = d->CountdownLabel->text();
        result = d->ResultLabel->toolTip();
        progress = d->Progress->value();
        QTreeWidgetItem* r = d->ListView1->topLevelItem(0);
        // Without a row the text stays empty, so the comparison after the run fails instead of a
        // null item being read.
        for (int c = 0; r && c < r->columnCount(); ++c)
            row += (c ? "|" : "") + r->text(c);
        QVERIFY(d->isVisible());
    });
    poll.start(20);
    w.Run();
    poll.stop();
    QCOMPARE(geocoderText, "ジオコーダー: " + geocoder.Url());
    QCOMPARE(station, QString("1 / 2: 東京都S0"));
    QCOMPARE(pause, QString("次の検索まで 2 秒"));
    QCOMPARE(result, QString("前回: 東京都S0: 東京都千代田区千代田 → 350, 35"));
    QCOMPARE(progress, 1);
    QCOMPARE(row, QString("139.7000 35.6800|350|35|東京都千代田区千代田|東京都S0"));
    QCOMPARE(driver.Texts, QStringList{"地域コード: 見つかった 2、見つからない 0、失敗 0"});
    QCOMPARE(w.form->Model().Table()[1]->AreaCode, 350);
    QVERIFY(!w.Dialog());
}

void TstAreaCodeProgress::silentGeocoderStoppedAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("中止 in the dialog") << "dialog";
    QTest::newRow("Esc in the dialog, はい") << "escape";
    QTest::newRow("中止 in the window") << "window";
}

void TstAreaCodeProgress::silentGeocoderStoppedAtOnce() {
    QFETCH(QString, how);
    TCaseGeocoder silent(GeocoderAnswerCases().back());
    TDirectWindow w(silent.Url(), 2);
    TModalDriver driver;
    QElapsedTimer stopped;
    QString said;
    bool stopShut = false;
    // Once the first lookup waits for its answer, stop the run.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        TAreaCodeProgressForm* d = w.Dialog();
        if (stopped.isValid() || !d || !d->CountdownLabel->text().startsWith("応答待ち"))
            return;
        // Started before the stop itself, so the time limit covers the whole way out; a valid
        // timer also keeps later polls from stopping twice.
        stopped.start();
        if (how == "dialog") {
            d->StopButton->click();
        } else if (how == "escape") {
            // Queued before the key press, because the question is asked and answered before
            // keyClick returns.
            driver.Answers = {QMessageBox::Yes};
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            w.form->findChild<QAbstractButton*>("Button13")->click();
        }
        // Read in the same timer call, before the run can end and take the dialog away.
        said = d->CountdownLabel->text();
        stopShut = !d->StopButton->isEnabled();
    });
    poll.start(20);
    w.Run();
    poll.stop();
    // Fails here if no poll ever saw the waiting state, as the elapsed time would then mean
    // nothing.
    QVERIFY(stopped.isValid());
    const qint64 ms = stopped.elapsed();
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QCOMPARE(said, QStringLiteral("中止します。調べた分は残します"));
    QVERIFY(stopShut);
    // All three counts are 0: the lookup cut short does not count as failed.
    const QString end =
        QStringLiteral("地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました");
    QCOMPARE(w.StatusLine(), end);
    QCOMPARE(driver.Texts.last(), end);
    // Esc adds its question ahead of the closing message, giving 2 boxes; the buttons stop without
    // asking.
    QCOMPARE(driver.Texts.size(), how == "escape" ? 2 : 1);
    QVERIFY(!w.form->Model().FProcessing());
    QVERIFY(!w.Dialog());
}

QTEST_MAIN(TstAreaCodeProgress)
#include "tst_areacodeprogress.moc"
