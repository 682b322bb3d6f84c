// The review in the main window by keyboard: saving while a dot is edited, the calibration
// boxes, the list's mark, the status line and undo in the queue.

#include "GuiDriver.h"
#include "ModelFixture.h"
#include "Spots.h"
#include "TestDir.h"
#include "app/TVarneloForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

namespace {
// A main window on a program directory that may hold files before it opens, with a table of
// four switched-on spots, each on a dot: "doubt" (the fit's doubt), "moved" (a dot the fit
// moved), "shared" and "twin" on one pixel.
struct TQueueWindow {
    TTestDir dir;
    std::unique_ptr<TVarneloForm> form;
    const TKDataRec *doubt = nullptr, *moved = nullptr, *shared = nullptr, *twin = nullptr;

    void Open() {
        form = std::make_unique<TVarneloForm>(dir.Path());
        form->CreateDialogs();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was not shown");
    }
    void Fill() {
        doubt = Add("doubt", 50, 60, [](TKDataRec& r) { r.FitDoubt = true; });
        moved = Add("moved", 100, 120, [](TKDataRec& r) { r.OffX = 1; });
        shared = Add("shared", 200, 200);
        twin = Add("twin", 200, 200);
        // A wide blob under each spot: every dot within a pixel of its place is whole.
        QImage image = Model().Images().BaseBitmap;
        image.fill(0xFFFFFFFF);
        for (const TKDataRec* s : Model().Table())
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    image.setPixel(s->XPos + s->OffX + dx, s->YPos + dy, qRgb(0, 0, 200));
        Model().SetMonitorImage(image);
        form->SetListRowCount(Model().Table().Count());
        Model().ShowTableButtons();
        Model().RedrawMap(true);
    }
    TVarneloModel& Model() { return form->Model(); }
    // A spot, changed by `adjust` before it is added.
    const TKDataRec* Add(const QString& name, int x, int y,
                         const std::function<void(TKDataRec&)>& adjust = {}) {
        TKDataRec spot{.Active = true,
                       .Enabled = true,
                       .OnColor = true,
                       .KMType = kmtK_net,
                       .Name = name,
                       .Prefecture = QStringLiteral("東京都"),
                       .AreaCode = 100,
                       .Ido = 35,
                       .SKeido = QStringLiteral("139.0000"),
                       .SIdo = QStringLiteral("35.0000"),
                       .XPos = x,
                       .YPos = y,
                       .T100Index = 255};
        if (adjust)
            adjust(spot);
        return AddSpot(Model(), std::move(spot));
    }
    template <class T = QWidget> T* Get(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString Status() { return Get<QLabel>("StatusLine")->text(); }
    QString Mark(const TKDataRec* rec) {
        return Get<QTreeView>("ListView1")->model()->index(rec->Index, 5).data().toString();
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        form->activateWindow();
        // A shortcut typed before the platform's focus is on the window would go nowhere.
        QVERIFY(QTest::qWaitFor([&] {
            return QApplication::activeWindow() == form.get() &&
                   QGuiApplication::focusWindow() == form->windowHandle();
        }));
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(to, Qt::Key(key), mods);
    }
};
} // namespace

class TstReviewWindow : public QObject {
    Q_OBJECT
private slots:
    void savesWhileEditing_data();
    void savesWhileEditing();
    void boxesShowStoredCalibration();
    void undoOfEnterGoesBack();
    void statusLineFollows();
    void markFollowsTheArrows();
};

void TstReviewWindow::savesWhileEditing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ""
                            << "Kansokuten.tmp";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ""
                            << "Kansokuten.dat";
    QTest::newRow("一時保存") << 0 << "Button3"
                              << "Kansokuten.tmp";
    QTest::newRow("データ保存") << 0 << "Button2"
                                << "Kansokuten.dat";
}

void TstReviewWindow::savesWhileEditing() {
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(QString, file);
    TQueueWindow w;
    w.Open();
    w.Fill();
    // The queue edits a dot all the time.
    w.Key(Qt::Key_F3);
    QVERIFY(w.Model().DotEditing());
    w.Key(Qt::Key_Right);
    QCOMPARE(w.doubt->OffX, 1);
    TModalDriver driver; // データ保存 asks, as Trace100 was not imported
    if (key)
        w.Key(key, Qt::ControlModifier);
    else
        w.Get<QAbstractButton>(qPrintable(button))->click();
    // A button's key clicks it a moment later.
    QTRY_VERIFY(w.dir.Exists(file + ".review"));
    QVERIFY(w.dir.Exists(file));
    QVERIFY2(w.dir.Read(file).contains(",50,60,1,0,255\r\n"), w.dir.Read(file).constData());
    QVERIFY2(w.Status().startsWith(file + " に 4 点を保存しました"), qPrintable(w.Status()));
    QVERIFY(!w.Model().FDirty());
    // The editing goes on.
    QVERIFY(w.Model().DotEditing());
    w.Key(Qt::Key_Right);
    QCOMPARE(w.doubt->OffX, 2);
}

void TstReviewWindow::boxesShowStoredCalibration() {
    TQueueWindow w;
    w.dir.Write("Calibration.ini",
                "[Calibration]\r\nX0=128.7000\r\nY0=30.1000\r\nX1=146.2000\r\nY1=46.1000\r\n"
                "OFF_Y=0\r\n");
    w.Open();
    QCOMPARE(w.Get<QLineEdit>("EditX0")->text(), QStringLiteral("128.7000"));
    QCOMPARE(w.Get<QLineEdit>("EditY1")->text(), QStringLiteral("46.1000"));
    const TCalibration stored = w.Model().Table().Calibration();
    // "再計算" takes what the boxes say.
    QLineEdit* x0 = w.Get<QLineEdit>("EditX0");
    x0->setFocus();
    x0->selectAll();
    QTest::keyClicks(x0, "128.5");
    QCOMPARE(w.Model().Table().CalibrationTexts().X0, QStringLiteral("128.5"));
    w.Key(Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY(w.Model().Table().Calibration().OrgKeido != stored.OrgKeido);
    QCOMPARE(w.Model().Table().Calibration().OrgIdo, stored.OrgIdo);
}

void TstReviewWindow::undoOfEnterGoesBack() {
    TQueueWindow w;
    w.Open();
    w.Fill();
    w.Key(Qt::Key_F3);
    QCOMPARE(w.Model().EditingRec(), w.doubt);
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Model().EditingRec(), w.moved);
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Model().EditingRec(), w.shared);
    QVERIFY(w.Model().IsReviewed(*w.moved));
    QCOMPARE(w.Mark(w.moved), QStringLiteral("✓"));

    // Ctrl+Z: the last Enter is taken back, and the queue is on that station again.
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.Model().IsReviewed(*w.moved));
    QCOMPARE(w.Model().EditingRec(), w.moved);
    QCOMPARE(w.form->SelectedRow(), w.moved->Index);
    QCOMPARE(w.Mark(w.moved), QStringLiteral("!"));
    QVERIFY2(w.Status().startsWith("元に戻しました: 確認 (東京都moved) — 要確認 1/"),
             qPrintable(w.Status()));
    // Once more: the doubt is back, and so is the station.
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.doubt->FitDoubt);
    QCOMPARE(w.Model().EditingRec(), w.doubt);
    QVERIFY2(w.Status().contains("要確認 1/4: 東京都doubt"), qPrintable(w.Status()));
    // Enter accepts it again and goes on from there.
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Model().EditingRec(), w.moved);
    // A redo after that finds no step: the accept replaced it.
    QVERIFY(!w.Model().CanRedo());
    // A redo of an undone Enter accepts the station again where the queue now is.
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Model().EditingRec(), w.doubt);
    w.Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(w.Model().IsReviewed(*w.doubt));
    QVERIFY2(w.Status().startsWith("やり直しました: 確認 (東京都doubt)"), qPrintable(w.Status()));
}

void TstReviewWindow::statusLineFollows() {
    TQueueWindow w;
    w.Open();
    w.Fill();
    const auto left = [&] { return int(w.Model().ReviewItems().size()); };
    w.Key(Qt::Key_F3);
    QVERIFY2(w.Status().startsWith("要確認 1/4: 東京都doubt"), qPrintable(w.Status()));
    // A move settles the station: the line says what is left, as the count does.
    w.Key(Qt::Key_Down);
    QCOMPARE(left(), 3);
    QVERIFY2(w.Status().startsWith("点編集: 東京都doubt (50, 61)、要確認 残り 3 — "),
             qPrintable(w.Status()));
    QCOMPARE(w.Get<QLabel>("LabelReview")->text(), QStringLiteral("要確認 3"));
    // Undo of the move says so, and the station is in the queue again.
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(left(), 4);
    QVERIFY2(w.Status().startsWith("元に戻しました: 点の移動 (東京都doubt)"),
             qPrintable(w.Status()));
    // Esc ends the editing, and the line no longer gives the editing keys.
    w.Key(Qt::Key_Escape);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(w.Status(),
             QStringLiteral("東京都doubt の点編集を終えました。要確認 残り 4 (F3 で次へ)"));
    // A switch undone by Ctrl+Z is not reported as done.
    w.Key(Qt::Key_F3);
    QCOMPARE(w.Model().EditingRec(), w.doubt);
    w.Key(Qt::Key_Space);
    QVERIFY(!w.doubt->Enabled);
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.doubt->Enabled);
    QVERIFY2(w.Status().startsWith("元に戻しました: 観測点の切り替え (東京都doubt)"),
             qPrintable(w.Status()));
}

void TstReviewWindow::markFollowsTheArrows() {
    // A doubt at the computed pixel shows "!"; the arrows clear the doubt, and the row says so
    // at once: " " back at the pixel, "!" (moved by hand) beside it.
    TQueueWindow w;
    w.Open();
    w.Fill();
    QCOMPARE(w.Mark(w.doubt), QStringLiteral("!"));
    QSignalSpy repaint(w.Get<QTreeView>("ListView1")->model(), &QAbstractItemModel::dataChanged);
    w.Key(Qt::Key_F3);
    repaint.clear();
    w.Key(Qt::Key_Left);
    QVERIFY(!w.doubt->FitDoubt);
    QCOMPARE(w.Mark(w.doubt), QStringLiteral("!"));
    QVERIFY(!repaint.isEmpty());
    repaint.clear();
    w.Key(Qt::Key_Right);
    QCOMPARE(w.doubt->OffX, 0);
    QCOMPARE(w.Mark(w.doubt), QStringLiteral(" "));
    QVERIFY(!repaint.isEmpty());
}

QTEST_MAIN(TstReviewWindow)
#include "tst_reviewwindow.moc"
