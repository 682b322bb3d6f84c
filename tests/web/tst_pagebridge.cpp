#include "Recorder.h"
#include "TestDir.h"
#include "TestServer.h"
#include "WebTestMain.h"
#include "app/AreaCodeDialog.h"
#include "app/TVarneloForm.h"
#include "areacode/AutomationObjects.h"
#include "areacode/TAddressToAreaCodeForm.h"
#include "areacode/TWebBrowser.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>

namespace {
// A program directory whose PosToAddress.html is the stand-in page, with the shipped table.
struct TDialog {
    // The order matters: members are destroyed last to first, so the form goes before the recorder
    // it prompts through and the directory it was given.
    TTestDir dir;
    TRecorder view;
    std::unique_ptr<TAddressToAreaCodeForm> form;

    explicit TDialog(const QString& mode) {
        dir.CopyIn(QStringLiteral(VARNELO_TEST_DATA "/web/report.html"), "PosToAddress.html");
        dir.CopyIn(QStringLiteral(VARNELO_SOURCE_DIR "/data/AddressToAreaCode.txt"));
        QUrlQuery q;
        q.addQueryItem("mode", mode);
        form = std::make_unique<TAddressToAreaCodeForm>(nullptr, dir.Path(), PromptsOf(view), q);
        TAddressToAreaCodeForm::SetCurrent(form.get());
        form->ShowLookup();
    }
    // Returns the result instead of checking it: QVERIFY leaves only the function it stands in, so
    // each test has to wrap this call itself.
    bool Loaded() { return form->WebBrowser1->WaitLoaded(20000); }
    // The page's own array of the functions called on it, with their arguments, in order.
    QStringList Calls() { return Eval(form->WebBrowser1, "calls").toStringList(); }
};
} // namespace

// Qt Test runs each private slot as a test, and a slot once for every row of the _data slot of the
// same name. No slot leans on another: each builds its own form.
class TstPageBridge : public QObject {
    Q_OBJECT
private slots:
    void formLooksAsDesigned();
    void reportAtOnceOrLate_data();
    void reportAtOnceOrLate();
    void resultsNameTheStation();
    void lookupRightAfterShowingWaitsForThePage();
    void pageThatNeverReportsGivesNoCode();
    void pageReportsEndTheLookupAtOnce_data();
    void pageReportsEndTheLookupAtOnce();
    void closingDuringARunAsksToStop_data();
    void closingDuringARunAsksToStop();
    void dialogOpensBesideTheMainWindow();
    void positionReportFillsTheBoxes();
    void pageReadsAndWritesTheCaption();
    void scriptErrorsCarrySourceAndDescription();
    void nonNumericPositionRunsNoScript();
    void missingScriptFunctionFailsTheLookup();
    void otherOriginsGetNoExternal();
    void subFramesGetNoExternal();
};

// The directory is left empty on purpose, so this covers both the layout and a start without the
// address table. The title changes only once the form is shown.
void TstPageBridge::formLooksAsDesigned() {
    TTestDir dir;
    TRecorder view;
    TAddressToAreaCodeForm form(nullptr, dir.Path(), PromptsOf(view));
    QCOMPARE(form.windowTitle(), QString("AddressToAreaCode"));
    QCOMPARE(form.size(), QSize(705, 455));
    // Inside the panel's single border.
    QCOMPARE(form.Base->geometry(), QRect(0, 8, 358, 442));
    QCOMPARE(form.WebBrowser1->geometry(), QRect(1, 1, 352, 436));
    QCOMPARE(form.LookupSeconds, 20);
    QCOMPARE(form.BtnSNGetDetails->text(), QString("詳細取得"));
    QCOMPARE(form.ListView1->headerItem()->text(3), QString("住所"));
    // The address table is missing: the matcher says so and is made all the same.
    QCOMPARE(view.Errors.size(), 1);
    QVERIFY(view.Errors[0].startsWith("TAreaCode.Create: "));
    form.show();
    QCOMPARE(form.windowTitle(), QString("AreaCode の取得"));
}

void TstPageBridge::reportAtOnceOrLate_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("at once") << "now";
    QTest::newRow("late") << "late";
}

void TstPageBridge::reportAtOnceOrLate() {
    QFETCH(QString, mode);
    TDialog d(mode);
    QVERIFY(d.Loaded());
    // Start values that no lookup gives, so that codes left untouched cannot pass for a result.
    int32_t area = -5, pref = -5;
    QVERIFY(d.form->DoNow("139.7", "35.7", area, pref));
    QCOMPARE(d.view.Errors, QStringList{});
    // DoNow takes the longitude first, while gotoHere gets the latitude first: "139.7", "35.7"
    // becomes gotoHere(35.7,139.7). The position has to be set before codeLatLng() asks for its
    // address.
    QCOMPARE(d.Calls(), (QStringList{"gotoHere(35.7,139.7)", "codeLatLng()"}));
    // "日本, " and the postal code go, the minus sign becomes a full-width hyphen.
    QCOMPARE(d.form->AddressBox->text(), QString("東京都千代田区千代田1－1"));
    QCOMPARE(area, 350);
    QCOMPARE(pref, 35);
    QCOMPARE(d.form->ListView1->topLevelItemCount(), 1);
    QTreeWidgetItem* row = d.form->ListView1->topLevelItem(0);
    QCOMPARE(row->text(0), QString("139.7 35.7"));
    QCOMPARE(row->text(1), QString("350"));
    QCOMPARE(row->text(3), QString("東京都千代田区千代田1－1"));
}

void TstPageBridge::resultsNameTheStation() {
    TDialog d("now");
    QVERIFY(d.Loaded());
    // A station whose name another shares, as the batch names it.
    const QString station = "愛知県尾西 (Kik-net AICH04)";
    // Has to come before the lookup, whose result row and label take the station name from here.
    d.form->ShowStation(3, 12, station, "愛知県");
    int32_t area = 0, pref = 0;
    QVERIFY(d.form->DoNow("139.7", "35.7", area, pref));
    QTreeWidgetItem* row = d.form->ListView1->topLevelItem(0);
    QCOMPARE(d.form->ListView1->headerItem()->text(4), QString("観測点"));
    QCOMPARE(row->text(4), station);
    // No text is cut: the columns take their longest text, the labels keep it in the tooltip.
    for (int c : {3, 4})
        QVERIFY(d.form->ListView1->columnWidth(c) >=
                d.form->ListView1->fontMetrics().horizontalAdvance(row->text(c)));
    QCOMPARE(d.form->StationLabel->toolTip(), "3 / 12: " + station);
    QCOMPARE(d.form->ResultLabel->toolTip(),
             "前回: " + station + ": 東京都千代田区千代田1－1 → 350, 35");
    // A label too narrow for its text shows a shortened one ending in a single ellipsis character.
    // Chopping that character must leave a beginning of the tooltip: "3 / 12: 愛…" gives "3 / 12:
    // 愛". A text that fits equals its tooltip.
    for (QLabel* label : {d.form->StationLabel, d.form->ResultLabel}) {
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(label->toolTip().startsWith(label->text().chopped(1)) ||
                label->text() == label->toolTip());
    }
    // The prefecture is not given twice when the name carries it.
    d.form->ShowStation(4, 12, "尾西", "愛知県");
    // "尾西" lacks the prefecture, so it follows in brackets; "愛知県尾西 (Kik-net AICH04)" above already
    // contains 愛知県 and stays as it is.
    QCOMPARE(d.form->StationLabel->toolTip(), QString("4 / 12: 尾西 (愛知県)"));
}

void TstPageBridge::lookupRightAfterShowingWaitsForThePage() {
    TDialog d("now");
    // No wait for the load here: the script calls wait for it themselves.
    int32_t area = 0, pref = 0;
    // DoNow has to hold its script calls back until the page is there, or gotoHere would not be
    // defined yet and the lookup would fail with an error.
    QVERIFY(d.form->DoNow("139.7", "35.7", area, pref));
    QCOMPARE(d.view.Errors, QStringList{});
    QCOMPARE(area, 350);
}

void TstPageBridge::pageThatNeverReportsGivesNoCode() {
    TDialog d("now");
    QVERIFY(d.Loaded());
    int32_t area = 0, pref = 0;
    // A successful lookup comes first so that the form has a code, an address and an outcome that
    // could leak into the next one.
    QVERIFY(d.form->DoNow("139.7000", "35.7000", area, pref));
    QCOMPARE(area, 350);
    QCOMPARE(int(d.form->LastOutcome().Kind), int(TLookupOutcome::loFound));
    // From now on the page never reports: the lookup gives up and leaves the caller's codes
    // as they were (a spot's prefecture code among them), rather than 0 or the codes of the
    // lookup before.
    Eval(d.form->WebBrowser1, "codeLatLng = function () {}");
    d.form->LookupSeconds = 1; // the wait itself is the same
    area = 0;
    pref = 46;
    // True although nothing was found: the return value says that the lookup ran to its end, and
    // LastOutcome() says how it ended. False is for a lookup that could not be carried out, as
    // with a position that is no number.
    QVERIFY(d.form->DoNow("139.8000", "35.8000", area, pref));
    QCOMPARE(area, 0);
    QCOMPARE(pref, 46);
    QCOMPARE(int(d.form->LastOutcome().Kind), int(TLookupOutcome::loTimedOut));
    QVERIFY(d.form->LastOutcome().Text.startsWith("時間切れ"));
    QCOMPARE(d.form->AddressBox->text(), QString());
    // A lookup that timed out still gets its row, with code 0, so the list keeps one row for each
    // of the two lookups.
    QCOMPARE(d.form->ListView1->topLevelItemCount(), 2);
    QCOMPARE(d.form->ListView1->topLevelItem(1)->text(0), QString("139.8000 35.8000"));
    QCOMPARE(d.form->ListView1->topLevelItem(1)->text(1), QString("0"));
    // The address column holds the address box, empty here; the row's tooltip says why.
    QCOMPARE(d.form->ListView1->topLevelItem(1)->text(3), QString());
    QVERIFY(d.form->ListView1->topLevelItem(1)->toolTip(3).contains("時間切れ"));
}

void TstPageBridge::pageReportsEndTheLookupAtOnce_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Both kinds leave the codes alone; they differ in whether the page could not get an answer or
    // got one without an address.
    QTest::newRow("failure") << "fail" << int(TLookupOutcome::loFailed) << "HTTP 503";
    QTest::newRow("no address") << "sea" << int(TLookupOutcome::loNotFound) << "no address";
}

void TstPageBridge::pageReportsEndTheLookupAtOnce() {
    QFETCH(QString, mode);
    QFETCH(int, kind);
    QFETCH(QString, text);
    TDialog d(mode);
    QVERIFY(d.Loaded());
    QVERIFY(d.form->Ready());
    QCOMPARE(d.form->GeocoderAddress(), QString("stand-in"));
    // The prefecture code starts at 46, as a spot might bring it, to tell "left alone" from "set
    // to 0".
    int32_t area = 0, pref = 46;
    QElapsedTimer t;
    t.start();
    QVERIFY(d.form->DoNow("139.7", "35.7", area, pref));
    // The report ends the wait: not the 20 s of a page that says nothing.
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    // A failure reported by the page is an outcome of the lookup and raises no error box; it shows
    // in the result label and the row's tooltip instead.
    QCOMPARE(d.view.Errors, QStringList{});
    QCOMPARE(int(d.form->LastOutcome().Kind), kind);
    QCOMPARE(d.form->LastOutcome().Text, text);
    QCOMPARE(area, 0);
    QCOMPARE(pref, 46);
    QVERIFY(d.form->ResultLabel->text().contains(text));
    QCOMPARE(d.form->ListView1->topLevelItem(0)->text(3), QString());
    // The reason is the tooltip's last line, since the address column itself stays empty.
    QVERIFY(d.form->ListView1->topLevelItem(0)->toolTip(3).endsWith("\n" + text));
}

void TstPageBridge::closingDuringARunAsksToStop_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("answer");
    // Escape and the window's close button reach the form by different ways, so each is tried with
    // both answers.
    QTest::newRow("Escape, Yes") << true << true;
    QTest::newRow("Escape, No") << true << false;
    QTest::newRow("close, Yes") << false << true;
    QTest::newRow("close, No") << false << false;
}

void TstPageBridge::closingDuringARunAsksToStop() {
    QFETCH(bool, escape);
    QFETCH(bool, answer);
    TTestDir dir;
    TRecorder view;
    TAddressToAreaCodeForm form(nullptr, dir.Path(), PromptsOf(view));
    form.show();
    int stops = 0;
    // A handler set here is what tells the form that a run is going on.
    form.StopRequested = [&] { ++stops; };
    // One scripted answer for the one question expected; without it the recorder would say Yes and
    // the "No" rows would test nothing.
    view.Answers = {answer};
    if (escape)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        form.close();
    QCOMPARE(view.Questions, QStringList{"地域コードの取得を中止しますか"});
    // Yes only asks the run to stop, once; No leaves it alone. Neither closes the form.
    QCOMPARE(stops, answer ? 1 : 0);
    // The run goes on in sight until it ends and frees the dialog.
    QVERIFY(form.isVisible());
    // Outside a run it closes as any dialog.
    form.StopRequested = {};
    form.close();
    QVERIFY(!form.isVisible());
}

void TstPageBridge::positionReportFillsTheBoxes() {
    TDialog d("never");
    QVERIFY(d.Loaded());
    // Leftover text, to show that a new position clears the address that belonged to the old one.
    d.form->AddressBox->setText("x");
    // A position report gives the longitude before the latitude, unlike gotoHere.
    Eval(d.form->WebBrowser1, "external.Caption = 'p:139.7000,35.7000'");
    QCOMPARE(d.form->LongitudeBox->text(), QString("139.7000"));
    QCOMPARE(d.form->LatitudeBox->text(), QString("35.7000"));
    QCOMPARE(d.form->AddressBox->text(), QString());
    // Two characters are no report.
    Eval(d.form->WebBrowser1, "external.Caption = 'p:'");
    QCOMPARE(d.form->LongitudeBox->text(), QString("139.7000"));
}

void TstPageBridge::pageReadsAndWritesTheCaption() {
    TDialog d("never");
    QVERIFY(d.Loaded());
    // Reading gives the window title, but a report written to the same property goes to the boxes
    // and leaves the title as it was, which the check after the next write confirms.
    QCOMPARE(Eval(d.form->WebBrowser1, "external.Caption").toString(), QString("AreaCode の取得"));
    // Names resolve without regard to case.
    Eval(d.form->WebBrowser1, "external.caption = 'a: 東京都港区芝公園4−2−8 '");
    // The blanks around the address are trimmed and each minus sign becomes a full-width hyphen: "
    // 東京都港区芝公園4−2−8 " ends as "東京都港区芝公園4－2－8".
    QCOMPARE(d.form->AddressBox->text(), QString("東京都港区芝公園4－2－8"));
    QCOMPARE(d.form->windowTitle(), QString("AreaCode の取得"));
    QCOMPARE(Eval(d.form->WebBrowser1, "external.Application.ClassName").toString(),
             QString("QApplication"));
    QCOMPARE(
        Eval(d.form->WebBrowser1, "external.Application.InheritsFrom('tapplication')").toBool(),
        true);
    // An unknown name has to read as undefined and not throw, so that a page can test for a member
    // before using it.
    QCOMPARE(Eval(d.form->WebBrowser1, "typeof external.NoSuchName").toString(),
             QString("undefined"));
}

void TstPageBridge::scriptErrorsCarrySourceAndDescription() {
    TDialog d("never");
    QVERIFY(d.Loaded());
    // A script's result is the value of its last expression, here inside try or catch. Should the
    // call not throw, "no error" comes back and the comparison shows it.
    const QString r =
        Eval(d.form->WebBrowser1, "try { external.Application.GetComponent(99); 'no error' } "
                                  "catch (e) { e.source + '|' + e.description }")
            .toString();
    QCOMPARE(r, QString("TAutoObjectDispatch|List index out of bounds (99)"));
    const QString ro =
        Eval(d.form->WebBrowser1,
             "try { external.Application = 1; 'no error' } catch (e) { e.description }")
            .toString();
    QCOMPARE(ro, QString("Property 'Application' is read-only"));
}

void TstPageBridge::nonNumericPositionRunsNoScript() {
    TDialog d("now");
    QVERIFY(d.Loaded());
    // Keeps the test short should a wait begin after all.
    d.form->LookupSeconds = 1;
    int32_t area = 7, pref = 7;
    // Pasted into a call of gotoHere, this longitude would close the call and run a statement of
    // its own, leaving "injected" in calls. An empty list therefore shows that neither this text
    // nor gotoHere was run.
    QVERIFY(!d.form->DoNow("139.7);calls.push('injected');(1", "35.7", area, pref));
    QCOMPARE(d.Calls(), QStringList{});
    QCOMPARE(area, 7);
    // Two steps report: the button's handler turns the position down, and DoNow then finds an
    // empty text where it expects the code. The second error is why DoNow returns false and the
    // caller's 7 stays.
    QCOMPARE(d.view.Errors.size(), 2);
    QVERIFY(d.view.Errors[0].startsWith("TAddressToAreaCodeForm.BtnSNGetDetailsClick: '139.7);"));
    QVERIFY(d.view.Errors[0].contains("は10進の数値ではないため、位置をページに送りませんでした"));
    QCOMPARE(d.view.Errors[1],
             QString("TAddressToAreaCodeForm.DoNow: '' is not a valid integer value"));
    QCOMPARE(d.form->ListView1->topLevelItemCount(), 0);
}

void TstPageBridge::missingScriptFunctionFailsTheLookup() {
    TDialog d("now");
    QVERIFY(d.Loaded());
    // The page is loaded but lacks a function, which the script call must report as an error
    // rather than wait for a report that cannot come.
    Eval(d.form->WebBrowser1, "gotoHere = undefined");
    int32_t area = 0, pref = 0;
    QVERIFY(!d.form->DoNow("139.7", "35.7", area, pref));
    // value(0) gives an empty string when no error was recorded, so the check fails with its
    // message where an index would run off the list.
    QVERIFY2(d.view.Errors.value(0).startsWith("TAddressToAreaCodeForm.BtnSNGetDetailsClick: "),
             qPrintable(d.view.Errors.join('\n')));
    QVERIFY(d.view.Errors.value(0).contains("gotoHere"));
}

void TstPageBridge::otherOriginsGetNoExternal() {
    // Declared before the dialog, so the browser is gone before the server stops.
    TWebServer server;
    server.Server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>other</body></html>", "text/html");
    });
    // One request per connection: a kept-alive connection would hold the server's stop.
    server.Server.set_keep_alive_max_count(1);
    server.Start();
    TDialog d("never");
    QVERIFY(d.Loaded());
    // The same view moves from the local page to an http origin; access has to be decided anew for
    // the page now shown. The second Loaded() waits for that page.
    d.form->WebBrowser1->Navigate(QUrl(server.Url("/page")));
    QVERIFY(d.Loaded());
    // Chromium has a window.external of its own, so asking for Caption on it gives undefined
    // instead of throwing.
    QCOMPARE(Eval(d.form->WebBrowser1, "typeof window.external.Caption").toString(),
             QString("undefined"));
    // A page that speaks the protocol is refused too.
    const QVariant forged =
        Eval(d.form->WebBrowser1, "prompt('\\u0001varnelo-external', "
                                  "JSON.stringify({op: 'put', h: 0, n: 'Caption', v: 'a:x'}))");
    QVERIFY(forged.isNull() || !forged.isValid());
    // "a:x" would have put "x" into this box had the write been accepted.
    QCOMPARE(d.form->AddressBox->text(), QString());
}

void TstPageBridge::subFramesGetNoExternal() {
    TDialog d("never");
    QVERIFY(d.Loaded());
    // A srcdoc frame shares its parent's origin, so a check of the origin alone would let it
    // through. The closing "true" makes the script's result a plain value instead of the appended
    // element.
    Eval(d.form->WebBrowser1, "var f = document.createElement('iframe'); f.srcdoc = '<p>x</p>'; "
                              "document.body.appendChild(f); true");
    // The frame loads on its own after being appended, and its first, empty document must not be
    // the one that is checked.
    QVERIFY(WaitFor([&] {
        return Eval(d.form->WebBrowser1, "frames.length === 1 && "
                                         "frames[0].document.readyState === 'complete'")
            .toBool();
    }));
    QCOMPARE(Eval(d.form->WebBrowser1, "typeof frames[0].external.Caption").toString(),
             QString("undefined"));
    // The page around the frame keeps its access: the refusal is for the frame only.
    QCOMPARE(Eval(d.form->WebBrowser1, "typeof external.Caption").toString(), QString("string"));
}

void TstPageBridge::dialogOpensBesideTheMainWindow() {
    TTestDir dir;
    // Messages of this window are modal boxes: none may come.
    dir.CopyIn(QStringLiteral(VARNELO_SOURCE_DIR "/data/AddressToAreaCode.txt"));
    // Declared before the lookup, so the dialog's owner is gone before the window that is the
    // dialog's parent.
    TVarneloForm main(dir.Path());
    main.show();
    std::unique_ptr<IAreaCodeLookup> lookup = main.Model().MakeAreaCodeLookup();
    // The model hands out only the interface; the form behind it is needed to check its place.
    auto* adapter = dynamic_cast<TAreaCodeDialogLookup*>(lookup.get());
    QVERIFY(adapter);
    TAddressToAreaCodeForm* dialog = &adapter->Form();
    QCOMPARE(dialog->parentWidget(), &main);
    lookup->ShowLookup();
    auto* stop = main.findChild<QWidget*>("Button13");
    // The button's place is turned into screen coordinates, since frameGeometry() of a top-level
    // window is in those and includes the title bar and borders. The dialog must leave the button
    // free to be clicked during a run.
    const QRect stopRect(stop->mapToGlobal(QPoint(0, 0)), stop->size());
    QVERIFY(!dialog->frameGeometry().intersects(stopRect));
}

// Supplies main(), because the engine's flags and the shared OpenGL contexts have to be set before
// the QApplication is made.
VARNELO_WEB_TEST_MAIN(TstPageBridge)
#include "tst_pagebridge.moc"
