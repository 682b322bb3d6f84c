// The window on the demo, by keyboard: what the status line says follows what happened; keys
// act in the order pressed; a start without its image is no dead end.

#include "DemoData.h"
#include "TestWindow.h"

#include <QFile>
#include <QUndoStack>

namespace {
const QString kDemoMap = QStringLiteral("server/map/acmap_s.png");

// The demo's program folder with its window shown, and a driver that answers its boxes.
struct TDemoWindow {
    TTestDir dir;
    std::unique_ptr<TVarneloForm> form;
    TModalDriver driver;
    QByteArray map;

    explicit TDemoWindow(bool withImage = true) {
        if (!MakeDemo(dir))
            qFatal("no demo");
        map = dir.Read(kDemoMap);
        if (!withImage)
            QFile::remove(dir.File(kDemoMap));
        form = std::make_unique<TVarneloForm>(dir.Path());
        form->CreateDialogs();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was not shown");
    }
    TVarneloModel& Model() { return form->Model(); }
    void New() { form->findChild<QAction*>("CreateNewData")->trigger(); }
    QString Status() const { return form->StatusLineText(); }
    QAbstractButton* Button(const char* name) const {
        return form->findChild<QAbstractButton*>(QLatin1String(name));
    }
    // Switches the first station on or off, as a right click would: one step to undo.
    void SwitchFirst() { Model().SwitchSpot(Model().Table()[0]); }
};
} // namespace

class TstWindowSays : public QObject {
    Q_OBJECT
private slots:
    void fitKeyDuringDotEditEndsItAndFits();
    void keysActInTheOrderPressed_data();
    void keysActInTheOrderPressed();
    void startWithoutImageIsNoDeadEnd();
};

void TstWindowSays::fitKeyDuringDotEditEndsItAndFits() {
    TDemoWindow w;
    w.New();
    Key(w.form.get(), Qt::Key_F3);
    QVERIFY(w.Model().DotEditing());
    const QUndoStack& stack = w.Model().UndoStack();
    const int steps = stack.count();
    w.driver.Texts.clear();
    Key(w.form.get(), Qt::Key_F, Qt::ControlModifier);
    // The edit ended and the fit ran: its step, its message, its line.
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(stack.count(), steps + 1);
    QCOMPARE(stack.undoText(), QStringLiteral("自動補正"));
    QCOMPARE(w.driver.Texts.size(), 1);
    QVERIFY2(w.Status().startsWith("自動補正が終わりました: 要確認 "), qPrintable(w.Status()));

    // A fit that cannot run says why, and nothing claims it ran.
    w.Model().EmptyTable();
    w.form->SetListRowCount(0);
    Key(w.form.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w.Status(), QStringLiteral("自動補正: 表がありません。開始 (Ctrl+O) から表を作るか"
                                        "開いてください"));
}

void TstWindowSays::keysActInTheOrderPressed_data() {
    QTest::addColumn<int>("first");
    QTest::newRow("Ctrl+F, Ctrl+Z: the fit is undone") << int(Qt::Key_F);
    QTest::newRow("Ctrl+T, Ctrl+Z: the switch is saved, then undone") << int(Qt::Key_T);
}

void TstWindowSays::keysActInTheOrderPressed() {
    QFETCH(int, first);
    TDemoWindow w;
    w.New();
    w.SwitchFirst();
    const std::vector<TKDataRec> switched = Snapshot(w.Model().Table().Spots());
    Activate(w.form.get());
    // Both keys before any event of the first is handled.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.form.get();
    QTest::keyClick(target, Qt::Key(first), Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.form.get(),
                    Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(300);
    const QUndoStack& stack = w.Model().UndoStack();
    if (first == Qt::Key_F) {
        // The fit ran on the switched table, after the switch: had the undo come first, the
        // switch would be gone from the history. The undo then went to the fit's message box
        // or took the fit back, never the switch.
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.text(0), QStringLiteral("観測点の切り替え"));
        QCOMPARE(stack.text(1), QStringLiteral("自動補正"));
        QVERIFY(stack.index() >= 1);
        if (stack.index() == 1)
            QCOMPARE(Snapshot(w.Model().Table().Spots()), switched);
    } else {
        // What was saved is the switched table; the undo came after it.
        QVERIFY(w.Model().Table()[0]->Enabled != switched[0].Enabled);
        // The work file's second field is Enabled.
        const QList<QByteArray> fields =
            w.dir.Read("Kansokuten.tmp").split('\n').value(0).split(',');
        QCOMPARE(fields.value(1) != "0", switched[0].Enabled);
        QVERIFY(w.Model().FDirty());
    }
}

void TstWindowSays::startWithoutImageIsNoDeadEnd() {
    TDemoWindow w(false);
    w.New();
    // One message for the one cause, and it says what to do.
    QCOMPARE(w.driver.Texts.size(), 1);
    QVERIFY2(w.driver.Texts[0].contains("再取得 (F5)"), qPrintable(w.driver.Texts[0]));
    QVERIFY(w.Button("Button1")->isEnabled());
    for (const char* name : {"Button2", "Button3", "BtnAutoFit", "Button11"})
        QVERIFY2(!w.Button(name)->isEnabled(), name);
    // Pressed all the same, a greyed save says why.
    Key(w.form.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(w.Status().startsWith("データ保存: 画像がないため、観測点の検出がまだです。"),
             qPrintable(w.Status()));
    QVERIFY(!QFile::exists(w.dir.File("Kansokuten.dat")));

    // The image is back: F5 completes the start, and the table can be saved.
    w.dir.Write(kDemoMap, w.map);
    Key(w.form.get(), Qt::Key_F5);
    QVERIFY2(w.Status().contains("観測点を検出しました"), qPrintable(w.Status()));
    QVERIFY(!w.Button("Button1")->isEnabled());
    QVERIFY(w.Button("Button2")->isEnabled());
    QVERIFY(w.Button("BtnAutoFit")->isEnabled());
    w.driver.Texts.clear();
    Key(w.form.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(QFile::exists(w.dir.File("Kansokuten.dat")));
    QVERIFY2(w.Status().startsWith("Kansokuten.dat に "), qPrintable(w.Status()));
}

QTEST_MAIN(TstWindowSays)
#include "tst_windowsays.moc"
