// The main window by keyboard: the zoom key, the review queue after Esc, the Tab order, the
// duplicate check, the calibration boxes, message boxes and an area-code run stopped or closed.

#include "TestWindow.h"
#include "core/EventWait.h"
#include "core/KData.h"
#include "model/IAreaCodeLookup.h"
#include "widgets/TDuplicateSpotsForm.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QScrollArea>
#include <QTreeView>
#include <QTreeWidget>

namespace {
// The reverse-geocoding dialog's stand-in: each lookup answers after `AnswerMs` (area code 350,
// prefecture 35) unless Stop ends it first, as the dialog's wait does.
class TSlowLookup : public IAreaCodeLookup {
public:
    TSlowLookup(int answerMs, int& stops) : m_answerMs(answerMs), m_stops(stops) {}
    void ShowLookup() override {}
    bool Ready() const override { return true; }
    bool DoNow(const QString&, const QString&, int32_t& areaCode, int32_t& prefCode) override {
        WaitForEvents([this] { return m_stopped; }, m_answerMs);
        if (m_stopped)
            return false;
        areaCode = 350;
        prefCode = 35;
        m_last = {TLookupOutcome::loFound, QStringLiteral("東京都千代田区")};
        return true;
    }
    TLookupOutcome LastOutcome() const override { return m_last; }
    void Stop() override {
        m_stopped = true;
        ++m_stops;
    }

private:
    int m_answerMs;
    int& m_stops;
    bool m_stopped = false;
    TLookupOutcome m_last;
};

// Runs `step` once, `ms` after it is made, from the event loop of whatever runs then; never
// after it is gone.
class TAfter {
public:
    TAfter(int ms, const std::function<void()>& step) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, step);
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

// A table whose stations all lack their area code, as a start workflow leaves it.
void ShowUncoded(TWindow& w, int count) {
    for (int i = 0; i < count; ++i)
        w.Add(QString("s%1").arg(i), 10 + i, 10,
              [i](TKDataRec& r) { r.SKeido = QString("139.%1").arg(i) + "000"; });
    w.Show();
    w.Model().SetTableCounts(w.Model().Table().T100Proccessed(), count);
    w.form->SetButtonEnabled(TFormButton::AreaCode, true);
}
} // namespace

class TstWindowKeys : public QObject {
    Q_OBJECT
private slots:
    void zoomKeyEveryTime();
    void escapeThenF3ComesBack();
    void tabOrderOfSecondRow();
    void checkShownAtOnce_data();
    void checkShownAtOnce();
    void calibrationBoxKeys_data();
    void calibrationBoxKeys();
    void calibrationBoxMessages_data();
    void calibrationBoxMessages();
    void messageTitleKeptWhole();
    void areaCodeRunStoppedAtOnce_data();
    void areaCodeRunStoppedAtOnce();
    void closingDuringAreaCodeRun_data();
    void closingDuringAreaCodeRun();
    void rowAndDotInSightOnSmallScreen();
    void largerWindowScalesTheMap_data();
    void largerWindowScalesTheMap();
    void areaCodeRunKeepsSavingInReach();
    void greyedButtonSaysWhy_data();
    void greyedButtonSaysWhy();
    void editingLinesFollowTheTable();
    void enterOnSuspendedRowEditsNothing();
    void zoomKeyEndsTheDotEdit();
    void longStatusLineElided();
    void resizeKeepsTheSelectedRow();
};

void TstWindowKeys::zoomKeyEveryTime() {
    TWindow w;
    w.Add("a", 100, 100);
    w.Show();
    const TMapViewState& v = w.form->Editor().View;
    // From the map and from the list, as often as it is pressed; the caption follows.
    for (const char* focus : {"PaintBox1", "ListView1"}) {
        w.Get<QWidget>(focus)->setFocus();
        for (int press = 1; press <= 4; ++press) {
            Key(w.form.get(), Qt::Key_Z);
            QCOMPARE(v.Large, press % 2 == 1);
            QCOMPARE(w.Get("Button5")->text(),
                     v.Large ? QStringLiteral("標準") : QStringLiteral("拡大"));
        }
    }
    QVERIFY(w.Get("Button5")->toolTip().contains("(Z)"));
}

void TstWindowKeys::escapeThenF3ComesBack() {
    TWindow w;
    const TKDataRec* a = w.Add("a", 20, 20);
    const TKDataRec* b = w.Add("b", 100, 100);
    const TKDataRec* c = w.Add("c", 200, 200);
    w.Show();
    QCOMPARE(w.form->Editor().ReviewCount(), 3);
    auto* list = w.Get<QTreeView>("ListView1");
    Key(w.form.get(), Qt::Key_F3);
    QCOMPARE(w.Model().EditingRec(), a);
    // Esc pauses on a: the keyboard is in the list, on its row, and F3 comes back to it.
    Key(w.form.get(), Qt::Key_Escape);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(w.form->focusWidget(), list);
    QCOMPARE(list->currentIndex().row(), 0);
    Key(w.form.get(), Qt::Key_F3);
    QCOMPARE(w.Model().EditingRec(), a);
    Key(w.form.get(), Qt::Key_Return);
    QCOMPARE(w.Model().EditingRec(), b);
    // "終" pauses as Esc does; then N comes back, and F3 after that goes on.
    w.Get("Button8")->click();
    Key(w.form.get(), Qt::Key_N);
    QCOMPARE(w.Model().EditingRec(), b);
    Key(w.form.get(), Qt::Key_F3);
    QCOMPARE(w.Model().EditingRec(), c);
    // Back from a pause goes to the one before.
    Key(w.form.get(), Qt::Key_Escape);
    Key(w.form.get(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.Model().EditingRec(), b);
    // A pause on a station outside the queue changes nothing of the queue's way.
    Key(w.form.get(), Qt::Key_Escape);
    QCOMPARE(w.form->Editor().ReviewCount(), 2);
}

void TstWindowKeys::tabOrderOfSecondRow() {
    TWindow w;
    w.Add("a", 10, 10);
    w.Show();
    // Left to right, after the first row's last button.
    QWidget* f = w.Get("Button2");
    QStringList order;
    while (order.size() < 6) {
        f = f->nextInFocusChain();
        if (f->focusPolicy() & Qt::TabFocus)
            order << f->objectName();
    }
    QCOMPARE(order,
             (QStringList{"BtnPrev", "BtnNext", "BtnAutoFit", "BtnUndo", "BtnRedo", "BtnMore"}));
}

void TstWindowKeys::checkShownAtOnce_data() {
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("status");
    QTest::newRow("one shared pixel") << true << 1 << "重複チェック: 重複する画素 1 か所";
    QTest::newRow("none") << false << 0 << "重複チェック: 重複はありません";
}

void TstWindowKeys::checkShownAtOnce() {
    QFETCH(bool, shared);
    QFETCH(int, rows);
    QFETCH(QString, status);
    TWindow w;
    w.Add("a", 50, 50);
    w.Add("b", shared ? 50 : 60, 50);
    w.Add("c", 90, 90);
    w.Show();
    TModalDriver driver;
    int shownRows = -1;
    bool noneShown = false;
    int rowsAfterEnter = -1;
    driver.OnDialog = [&](QDialog* d) {
        auto* groups = d->findChild<QTreeWidget*>("ListView1");
        shownRows = groups->topLevelItemCount();
        noneShown = d->findChild<QLabel*>("LabelNone")->isVisible();
        // Enter runs the check again: a station switched off meanwhile leaves no shared pixel.
        EditTable(w.Model(), [](TSpotTable& t) { t.Record(*t[1]).Enabled = false; });
        QTest::keyClick(groups, Qt::Key_Return);
        rowsAfterEnter = groups->topLevelItemCount();
        EditTable(w.Model(), [](TSpotTable& t) { t.Record(*t[1]).Enabled = true; });
        d->accept();
    };
    Key(w.form.get(), Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(driver.Dialogs, 1);
    QCOMPARE(shownRows, rows);
    QCOMPARE(noneShown, rows == 0);
    QCOMPARE(rowsAfterEnter, 0);
    // The status line counts what the list shows.
    QCOMPARE(w.Get<QLabel>("StatusLine")->text(), status);
}

void TstWindowKeys::calibrationBoxKeys_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed"); // the box after the keys
    QTest::newRow("a letter over the selected value") << "EditX0"
                                                      << "z"
                                                      << "128.6";
    QTest::newRow("a digit replaces it") << "EditX0"
                                         << "1"
                                         << "1";
    QTest::newRow("a fitted value") << "EditY1"
                                    << "46.3125"
                                    << "46.3125";
    QTest::newRow("a second point") << "EditY0"
                                    << "3.0.1"
                                    << "3.01";
    QTest::newRow("a sign") << "EditOffY"
                            << "-3"
                            << "-3";
    QTest::newRow("no decimals in an offset") << "EditOffX"
                                              << "1.5"
                                              << "15";
}

void TstWindowKeys::calibrationBoxKeys() {
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    TWindow w;
    auto* edit = w.Get<QLineEdit>(qPrintable(box));
    const QString before = edit->text();
    // Tab selects the box's text, so the first key replaces it, or is refused.
    Activate(w.form.get());
    edit->setFocus(Qt::TabFocusReason);
    QVERIFY(edit->hasSelectedText());
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), typed);
    // Esc gives the value back, to the model too.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), before);
    const QMap<QString, QString TCalibrationTexts::*> field{{"EditX0", &TCalibrationTexts::X0},
                                                            {"EditY0", &TCalibrationTexts::Y0},
                                                            {"EditY1", &TCalibrationTexts::Y1},
                                                            {"EditOffX", &TCalibrationTexts::OffX},
                                                            {"EditOffY", &TCalibrationTexts::OffY}};
    QCOMPARE(w.Model().Table().CalibrationTexts().*field.value(box), before);
}

void TstWindowKeys::calibrationBoxMessages_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    // Empty: "再計算" takes the boxes, as it does not read this one.
    QTest::addColumn<QString>("recalcMessage");
    QTest::addColumn<QString>("message");
    const QString number =
        "座標変換の「X0:」の「」は数ではありません。128.6 のように入れてください。";
    const QString east = "座標変換の「X1:」は「X0:」より大きくしてください (地図の東端の経度)。";
    const QString north = "座標変換の「Y1:」は「Y0:」より大きくしてください (地図の北端の緯度)。";
    QTest::newRow("empty") << "EditX0"
                           << "" << number << number;
    QTest::newRow("no width") << "EditX1"
                              << "128.6" << east << east;
    QTest::newRow("east below west") << "EditX1"
                                     << "120" << east << east;
    QTest::newRow("north below south") << "EditY1"
                                       << "29.5" << north << north;
    // Only the station import reads OFF_Y, and nothing reads OFF_X.
    QTest::newRow("a sign alone in OFF_Y")
        << "EditOffY"
        << "-"
        << ""
        << "座標変換の「OFF_Y:」の「-」は整数ではありません。-2 のように入れてください。";
}

void TstWindowKeys::calibrationBoxMessages() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, recalcMessage);
    QFETCH(QString, message);
    TWindow w;
    const TCalibration before = w.Model().Table().Calibration();
    auto* edit = w.Get<QLineEdit>(qPrintable(box));
    edit->setText(text);
    TModalDriver driver;
    auto* status = w.Get<QLabel>("StatusLine");
    // "再計算" says what is wrong and goes not on, or says what it did.
    Key(w.form.get(), Qt::Key_R, Qt::ControlModifier);
    if (recalcMessage.isEmpty()) {
        QVERIFY2(w.form->StatusLineText().startsWith("座標変換を再計算しました: 経度 128.6 - "
                                                     "145.9、緯度 30.0 - 46.3"),
                 qPrintable(w.form->StatusLineText()));
        QCOMPARE(status->toolTip(), w.form->StatusLineText());
        QVERIFY(driver.Texts.isEmpty());
    } else {
        QTRY_COMPARE(driver.Texts.size(), 1);
        QCOMPARE(driver.Texts[0], recalcMessage);
        QCOMPARE(w.Model().Table().Calibration().CNVKeido, before.CNVKeido);
        QCOMPARE(w.Model().Table().Calibration().OrgKeido, before.OrgKeido);
        QVERIFY(w.form->focusWidget() == edit);
        driver.Texts.clear();
    }
    // "新規" and the update place stations with the boxes: neither goes on.
    w.form->findChild<QAction*>("CreateNewData")->trigger();
    QTRY_COMPARE(driver.Texts.size(), 1);
    QCOMPARE(driver.Texts[0], message);
    QVERIFY(w.form->focusWidget() == edit);
    QVERIFY(w.Model().Table().Count() == 0);
    w.form->findChild<QAction*>("UpdateData")->trigger();
    QTRY_COMPARE(driver.Texts.size(), 2);
    QCOMPARE(driver.Texts[1], message);
    QVERIFY(w.Model().Table().Count() == 0);
    QVERIFY(w.Get("Button1")->isEnabled());
}

void TstWindowKeys::messageTitleKeptWhole() {
    TWindow w;
    int width = 0;
    int least = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            least = TVarneloForm::MessageMinimumWidth(
                box->fontMetrics().horizontalAdvance(box->windowTitle()));
            box->accept();
        }
    });
    poll.start(5);
    // The Trace100 import's message is this short.
    w.form->ShowMessage(QStringLiteral("インポート数: 100"));
    QVERIFY(least > 160);
    QVERIFY2(width >= least, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(least)));
}

void TstWindowKeys::areaCodeRunStoppedAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("中止") << "button";
    QTest::newRow("Ctrl+.") << "key";
}

void TstWindowKeys::areaCodeRunStoppedAtOnce() {
    QFETCH(QString, how);
    TWindow w;
    ShowUncoded(w, 3);
    int stops = 0;
    // A geocoder that says nothing for a minute.
    w.Model().SetAreaCodeLookupMaker([&] { return std::make_unique<TSlowLookup>(60000, stops); });
    auto* status = w.Get<QLabel>("StatusLine");
    TModalDriver driver;
    QElapsedTimer stopped;
    QString said;
    bool running = false;
    TAfter step(300, [&] {
        running = w.Model().AreaCodeRunning();
        QVERIFY(w.Get("Button13")->isEnabled());
        stopped.start();
        if (how == "button")
            w.Get("Button13")->click();
        else
            Key(w.form.get(), Qt::Key_Period, Qt::ControlModifier);
        // A button's key clicks it a moment later, as it shows the press.
        const QString before = status->text();
        (void)QTest::qWaitFor([&] { return status->text() != before; }, 500);
        said = status->text();
    });
    Key(w.form.get(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(stopped.isValid() && !w.Model().AreaCodeRunning());
    QVERIFY(running);
    QCOMPARE(stops, 1);
    const qint64 ms = stopped.elapsed();
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    // Acknowledged at once on the status line, and at the end in the message.
    QCOMPARE(said, QStringLiteral("地域コード: 中止します。調べた分は残します"));
    QCOMPARE(driver.Texts,
             QStringList{"地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました"});
    QVERIFY(!w.Get("Button13")->isEnabled());
    QVERIFY(w.Get("Button9")->isEnabled());
    QVERIFY(!w.Model().FProcessing());
}

void TstWindowKeys::closingDuringAreaCodeRun_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("はい: the window goes") << true;
    QTest::newRow("いいえ: it stays, the run stopped") << false;
}

void TstWindowKeys::closingDuringAreaCodeRun() {
    QFETCH(bool, yes);
    TWindow w;
    ShowUncoded(w, 4);
    int stops = 0;
    w.Model().SetAreaCodeLookupMaker([&] { return std::make_unique<TSlowLookup>(50, stops); });
    TModalDriver driver;
    driver.Answers = {QMessageBox::Ok, yes ? QMessageBox::Yes : QMessageBox::No};
    // Closed in the pause after the first lookup.
    TAfter step(400, [&] { w.form->close(); });
    w.Get("Button9")->click();
    QVERIFY(!w.Model().AreaCodeRunning());
    QTRY_COMPARE(driver.Texts.size(), 2);
    QTRY_COMPARE(w.form->isVisible(), !yes);
    if (!yes) {
        // A later close asks again, once, with no run to stop.
        driver.Answers = {QMessageBox::Yes};
        w.form->close();
        QTRY_VERIFY(!w.form->isVisible());
        QCOMPARE(driver.Texts.size(), 3);
        QCOMPARE(stops, 1);
    }
    driver.Texts = driver.Texts.mid(0, 2);
    // The run stopped, kept what it learnt, said so, then the usual question came.
    QCOMPARE(driver.Texts,
             (QStringList{"地域コード: 見つかった 1、見つからない 0、失敗 0。中止しました",
                          "リストが変更されています。このまま終了しますか"}));
    QCOMPARE(w.Model().Table()[0]->AreaCode, 350);
    QCOMPARE(w.Model().Table()[1]->AreaCode, 0);
    QCOMPARE(w.dir.Read("NewCodeList.dat"), QByteArray("350,35,139.0000,35.0000\r\n"));
    QCOMPARE(w.Get<QLabel>("Label8")->text(), QStringLiteral("(残り: 3)"));
    QCOMPARE(stops, 1);
}

void TstWindowKeys::rowAndDotInSightOnSmallScreen() {
    TWindow w;
    // Stations all over the map, every one in the queue (switched on, no dot on the image).
    for (int i = 0; i < 60; ++i)
        w.Add(QString("s%1").arg(i, 2, 10, QChar('0')), 10 + (i * 37) % 330, 10 + (i * 53) % 380);
    w.Show();
    // 1280 x 800 at 200 %, as the window places itself there.
    w.form->resize(632, 340);
    QApplication::processEvents();
    auto* list = w.Get<QTreeView>("ListView1");
    auto* scroll = w.Get<QScrollArea>("ScrollArea");
    const QRect inSight(scroll->viewport()->mapTo(w.form.get(), QPoint(0, 0)),
                        scroll->viewport()->size());
    Key(w.form.get(), Qt::Key_F3);
    for (int step = 0; step < 60; ++step) {
        QVERIFY(w.Model().DotEditing());
        const int row = w.Model().EditingRec()->Index;
        QCOMPARE(w.SelectedRow(), row);
        const QRect r = list->visualRect(list->model()->index(row, 0));
        const QRect rowRect(list->viewport()->mapTo(w.form.get(), r.topLeft()), r.size());
        QVERIFY2(inSight.contains(rowRect), qPrintable(QString("row %1").arg(row)));
        QVERIFY(list->viewport()->rect().contains(r));
        const TMapViewState& v = w.form->Editor().View;
        const TKDataRec& rec = *w.Model().EditingRec();
        const QPoint dot = w.map->mapTo(w.form.get(), QPoint(v.ViewX(rec.XPos), v.ViewY(rec.YPos)));
        QVERIFY2(inSight.contains(dot), qPrintable(QString("dot of row %1").arg(row)));
        Key(w.form.get(), Qt::Key_Return);
    }
    QVERIFY(!w.Model().DotEditing());
}

void TstWindowKeys::largerWindowScalesTheMap_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scale");
    QTest::newRow("as it opens") << QSize(700, 489) << 1;
    QTest::newRow("too low for twice") << QSize(1400, 800) << 1;
    QTest::newRow("maximised on 1920 x 1080") << QSize(1920, 1040) << 2;
    QTest::newRow("maximised on 2560 x 1440") << QSize(2560, 1400) << 3;
    QTest::newRow("too narrow for three times") << QSize(1300, 1400) << 2;
}

void TstWindowKeys::largerWindowScalesTheMap() {
    QFETCH(QSize, size);
    QFETCH(int, scale);
    TWindow w;
    w.Add("a", 100, 120);
    w.Add("long name of a station in the list", 300, 50);
    w.Show();
    w.form->resize(size);
    QApplication::processEvents();
    const TMapViewState& v = w.form->Editor().View;
    QCOMPARE(v.Scale, scale);
    // The map as wide as its whole factor; the list right beside it takes the rest.
    QCOMPARE(w.map->width(), 352 * scale);
    QCOMPARE(w.map->height(), size.height() - 20 - 65 - 4);
    auto* list = w.Get<QTreeView>("ListView1");
    QCOMPARE(list->mapTo(w.form.get(), QPoint(0, 0)).x(), 352 * scale + 14);
    QCOMPARE(list->mapTo(w.form.get(), QPoint(0, 0)).x() + list->width(), size.width() - 9);
    // Each map pixel a sharp square of scale x scale view pixels, the spots' colours unmixed.
    const QImage shot = w.Grab();
    const QRgb spot = shot.pixel(100 * scale, 120 * scale);
    QCOMPARE(spot & 0xFFFFFF, 0x8000FFu);
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            QCOMPARE(shot.pixel(100 * scale + dx, 120 * scale + dy), spot);
    QVERIFY(shot.pixel(100 * scale - 1, 120 * scale) != spot);
    QVERIFY(shot.pixel(100 * scale + scale, 120 * scale) != spot);
    // A click on the standard view zooms in on the clicked map pixel, four times larger again.
    Click(w.map, QPoint(100 * scale + scale - 1, 120 * scale + scale - 1), Qt::LeftButton);
    QVERIFY(v.Large);
    QCOMPARE(v.Zoom(), 4 * scale);
    QCOMPARE(v.SourceWidth(), 88);
    QCOMPARE(v.DispX + v.SourceWidth() / 2, 100);
    // Picking in the zoomed view finds the station under the mouse.
    const QPoint at((100 - v.DispX) * v.Zoom() + v.Zoom() - 1, (120 - v.DispY) * v.Zoom() + 1);
    Click(w.map, at, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(w.SelectedRow(), 0);
    const QImage zoomed = w.Grab();
    QCOMPARE(zoomed.pixel(at) & 0xFFFFFF, 0x8000FFu);
    QVERIFY(zoomed.pixel(at + QPoint(1, 0)) != zoomed.pixel(at));
    // The list's columns stay together: the numbers right after the longest name.
    const int nameEnd = list->header()->sectionSize(0);
    const int longest = list->fontMetrics().horizontalAdvance(
        QStringLiteral("東京都long name of a station in the list"));
    // At the opening size the list is narrower than that: the name gives way to the numbers.
    if (size.width() > 700)
        QVERIFY2(nameEnd >= longest && nameEnd <= longest + 60,
                 qPrintable(QStringLiteral("%1 for %2").arg(nameEnd).arg(longest)));
    const int end = list->header()->sectionViewportPosition(5) + list->header()->sectionSize(5);
    QVERIFY(end <= list->viewport()->width());
}

void TstWindowKeys::areaCodeRunKeepsSavingInReach() {
    TWindow w;
    ShowUncoded(w, 4);
    int stops = 0;
    w.Model().SetAreaCodeLookupMaker([&] { return std::make_unique<TSlowLookup>(50, stops); });
    w.form->JsonFileAsker = [&](bool) { return w.dir.File("shared.json"); };
    TModalDriver driver;
    QStringList said;
    bool autoFitGreyed = false, undoGreyed = false, checkGreyed = false;
    int found = -1;
    // In the pause after the first lookup: what an operator presses mid-batch.
    TAfter step(400, [&] {
        QVERIFY(w.Model().AreaCodeRunning());
        found = 4 - CountNoneAreaCode(w.Model().Table().Spots());
        // The saves write what is there.
        Key(w.form.get(), Qt::Key_S, Qt::ControlModifier);
        said << w.form->StatusLineText();
        Key(w.form.get(), Qt::Key_T, Qt::ControlModifier);
        said << w.form->StatusLineText();
        w.form->findChild<QAction*>("ActExportJson")->trigger();
        // What would change the table under the run is greyed, and says why when pressed.
        autoFitGreyed = !w.Get("BtnAutoFit")->isEnabled();
        checkGreyed = !w.Get("Button11")->isEnabled();
        undoGreyed = !w.Get("BtnUndo")->isEnabled();
        Key(w.form.get(), Qt::Key_F, Qt::ControlModifier);
        said << w.form->StatusLineText();
        Click(w.Get("Button11"), QPoint(5, 5), Qt::LeftButton);
        said << w.form->StatusLineText();
        Key(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
        said << w.form->StatusLineText();
        w.Model().RequestStop();
    });
    w.Get("Button9")->click();
    QVERIFY(!w.Model().AreaCodeRunning());
    QVERIFY(found >= 1);
    const QString busy = QStringLiteral("地域コードを調べている間はできません (中止: Ctrl+.)");
    QCOMPARE(said, (QStringList{QStringLiteral("Kansokuten.dat に 4 点を保存しました"),
                                QStringLiteral("Kansokuten.tmp に 4 点を保存しました"),
                                "自動補正: " + busy, "Check: " + busy, "元に戻す: " + busy}));
    QVERIFY(autoFitGreyed && checkGreyed && undoGreyed);
    // The files hold the codes found before the save.
    QCOMPARE(QString::fromLatin1(w.dir.Read("Kansokuten.dat")).count(",350,35,"), found);
    // The export ran too (this table has no station codes to export, and it says so).
    QVERIFY2(driver.Texts.filter("公開観測点表の書き出し: 観測点コードは").size() == 1,
             qPrintable(driver.Texts.join("|")));
    // Afterwards: the buttons are back, and the table counts as changed (the run's step is
    // not the saved state, nor is the state before it).
    QVERIFY(w.Get("BtnAutoFit")->isEnabled());
    QVERIFY(w.Get("Button11")->isEnabled());
    QVERIFY(w.Model().FDirty());
    Key(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.Model().FDirty());
}

void TstWindowKeys::greyedButtonSaysWhy_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("line");
    const int ctrl = int(Qt::ControlModifier);
    const QString noTable = "表がありません。開始 (Ctrl+O) から表を作るか開いてください";
    QTest::newRow("データ保存") << "Button2" << int(Qt::Key_S) << ctrl << "データ保存: " + noTable;
    QTest::newRow("一時保存") << "Button3" << int(Qt::Key_T) << ctrl << "一時保存: " + noTable;
    QTest::newRow("自動補正") << "BtnAutoFit" << int(Qt::Key_F) << ctrl << "自動補正: " + noTable;
    QTest::newRow("Trace100") << "Button12" << int(Qt::Key_I) << ctrl << "Trace100: " + noTable;
    QTest::newRow("地域コード") << "Button9" << int(Qt::Key_K) << ctrl << "地域コード: " + noTable;
    QTest::newRow("中止") << "Button13" << int(Qt::Key_Period) << ctrl
                          << "中止: 中止するのは地域コードの調べです。今は調べていません";
    QTest::newRow("元に戻す") << "BtnUndo" << int(Qt::Key_Z) << ctrl << "元に戻す操作はありません";
    QTest::newRow("次へ") << "BtnNext" << int(Qt::Key_F3) << 0 << "次へ: " + noTable;
}

void TstWindowKeys::greyedButtonSaysWhy() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, line);
    TWindow w;
    QAbstractButton* b = w.Get(qPrintable(button));
    QVERIFY(!b->isEnabled());
    // By key and by mouse; nothing else happens.
    Key(w.form.get(), Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(w.form->StatusLineText(), line);
    w.form->SetStatusLine(QString());
    Click(b, QPoint(5, 5), Qt::LeftButton);
    QVERIFY2(w.form->StatusLineText().endsWith(line.mid(line.indexOf(u':') + 1)),
             qPrintable(w.form->StatusLineText()));
    QVERIFY(w.dir.Read("Kansokuten.dat").isEmpty());
}

void TstWindowKeys::editingLinesFollowTheTable() {
    TWindow w;
    w.Add("a", 20, 20);
    w.Add("b", 100, 100);
    w.Show();
    Key(w.form.get(), Qt::Key_F3);
    const int before = w.form->Editor().ReviewCount();
    // Space: the line says the switch and where the queue stands after it.
    Key(w.form.get(), Qt::Key_Space);
    QVERIFY2(w.form->StatusLineText().startsWith("東京都a をオフにしました — "),
             qPrintable(w.form->StatusLineText()));
    QVERIFY2(
        w.form->StatusLineText().contains(
            QString("要確認 残り %1").arg(w.form->Editor().ReviewCount())) ||
            w.form->StatusLineText().contains(QString("/%1:").arg(w.form->Editor().ReviewCount())),
        qPrintable(w.form->StatusLineText()));
    QVERIFY(w.form->Editor().ReviewCount() != before);
    Key(w.form.get(), Qt::Key_Escape);
    // A Trace100 import says what it did.
    w.dir.Write("Trace100.dat", "");
    TModalDriver driver;
    w.form->SetButtonEnabled(TFormButton::Trace100, true);
    Key(w.form.get(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(w.form->StatusLineText(), QStringLiteral("Trace100.dat は空でした"));
    // An area-code run says it starts, not what the last one found.
    int stops = 0;
    QString atStart;
    w.Model().SetAreaCodeLookupMaker([&] {
        atStart = w.form->StatusLineText();
        return std::make_unique<TSlowLookup>(10, stops);
    });
    w.form->SetStatusLine("地域コード: 見つかった 9、見つからない 0、失敗 0");
    w.Model().SetTableCounts(w.Model().Table().T100Proccessed(), 2);
    w.form->SetButtonEnabled(TFormButton::AreaCode, true);
    Key(w.form.get(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(atStart, QStringLiteral("地域コード: 2 点を調べます (中止: Ctrl+.)"));
}

void TstWindowKeys::enterOnSuspendedRowEditsNothing() {
    TWindow w;
    w.Add("a", 20, 20);
    w.Add("b", 100, 100, [](TKDataRec& r) { r.Active = false; });
    w.Show();
    auto* list = w.Get<QTreeView>("ListView1");
    list->setFocus();
    w.form->SelectRow(1);
    Key(w.form.get(), Qt::Key_Return);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(
        w.form->StatusLineText(),
        QStringLiteral("東京都b は休止中の観測点です。地図に描かれないため、点は編集しません"));
    w.form->SelectRow(0);
    Key(w.form.get(), Qt::Key_Return);
    QVERIFY(w.Model().DotEditing());
}

void TstWindowKeys::zoomKeyEndsTheDotEdit() {
    TWindow w;
    w.Add("a", 20, 20);
    w.Show();
    Key(w.form.get(), Qt::Key_F3);
    QVERIFY(w.Model().DotEditing());
    QVERIFY(w.form->Editor().View.Large);
    // The button keeps out of the edit and says why; the key ends it and switches.
    w.Get("Button5")->click();
    QVERIFY(w.form->Editor().View.Large);
    QVERIFY(w.form->StatusLineText().startsWith("点編集の最中は拡大と標準を切り替えません"));
    Key(w.form.get(), Qt::Key_Z);
    QVERIFY(!w.Model().DotEditing());
    QVERIFY(!w.form->Editor().View.Large);
    QCOMPARE(w.Get("Button5")->text(), QStringLiteral("拡大"));
    // F3 comes back to the station, in the zoomed view.
    Key(w.form.get(), Qt::Key_F3);
    QVERIFY(w.Model().DotEditing());
    QVERIFY(w.form->Editor().View.Large);
}

void TstWindowKeys::longStatusLineElided() {
    TWindow w;
    auto* status = w.Get<QLabel>("StatusLine");
    const QString text = QString("自動補正が終わりました: ") + QString(200, u'長');
    w.form->SetStatusLine(text);
    QCOMPARE(w.form->StatusLineText(), text);
    QCOMPARE(status->toolTip(), text);
    QVERIFY(status->text().endsWith(u'…'));
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->width());
    // A wider window shows more of it.
    const qsizetype shown = status->text().size();
    w.form->resize(1400, 600);
    QTRY_VERIFY(status->text().size() > shown);
    // A short line is shown whole.
    w.form->SetStatusLine("短い");
    QCOMPARE(status->text(), QStringLiteral("短い"));
}

void TstWindowKeys::resizeKeepsTheSelectedRow() {
    TWindow w;
    for (int i = 0; i < 200; ++i)
        w.Add(QString("s%1").arg(i, 3, 10, QChar('0')), 10 + i % 300, 10 + i);
    w.Show();
    auto* list = w.Get<QTreeView>("ListView1");
    auto* scroll = w.Get<QScrollArea>("ScrollArea");
    const auto rowInSight = [&](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        const QRect inSight(scroll->viewport()->mapTo(w.form.get(), QPoint(0, 0)),
                            scroll->viewport()->size());
        const QRect at(list->viewport()->mapTo(w.form.get(), r.topLeft()), r.size());
        return list->viewport()->rect().contains(r) && inSight.contains(at);
    };
    for (const QSize size :
         {QSize(1100, 700), QSize(700, 489), QSize(640, 360), QSize(1100, 700)}) {
        // A station edited far down the list, then the window resized.
        list->setFocus();
        w.form->SelectRow(150);
        Key(w.form.get(), Qt::Key_Return);
        QVERIFY(w.Model().DotEditing());
        w.form->resize(size);
        QTRY_VERIFY2(rowInSight(150),
                     qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
        Key(w.form.get(), Qt::Key_Escape);
    }
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TVarneloForm::InitApplication();
    TstWindowKeys t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowkeys.moc"
