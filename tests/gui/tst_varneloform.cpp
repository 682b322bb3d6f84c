// The main window driven through its widgets on the offscreen platform.

#include "DemoData.h"
#include "GuiDriver.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "TestWindow.h"
#include "app/TVarneloForm.h"
#include "core/SpotFiles.h"
#include "render/SpotIcons.h"
#include "widgets/TDuplicateSpotsForm.h"
#include "widgets/TSelectSpotForm.h"
#include "widgets/TUpdateReportForm.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsEffect>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    // Counting starts with the construction, so paints before it are not in Paints. The tests keep
    // the counter on the stack without a parent; Qt drops a destroyed filter object from the
    // widget by itself.
    explicit TPaintCounter(QWidget* w) { w->installEventFilter(this); }
    int Paints = 0;

protected:
    // Watches the events on their way to the widget, so update() and repaint() are counted once a
    // paint event is really delivered, not when it is asked for.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++Paints;
        // False passes the event on. With true the paint would be swallowed and the widget would
        // stay undrawn while it is being counted.
        return false;
    }
};

// The pixels of `area` that `c` alone draws, in the window.
QRegion Ink(QWidget* window, QWidget* c, const QRect& area) {
    // The control is drawn alone on a transparent image, so a pixel with alpha above 0 is one it
    // painted itself. A grab of the window would mix in its neighbours and the background behind
    // it.
    QImage image(c->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A see-through effect changes how strong the ink is, not where it is; render() leaves out
    // what it draws.
    QGraphicsEffect* effect = c->graphicsEffect();
    if (effect)
        effect->setEnabled(false);
    // The empty flags replace the defaults DrawWindowBackground and DrawChildren. The background
    // could fill the whole image, and the children of a group box would count as ink of the group
    // itself.
    c->render(&image, QPoint(), QRegion(), {});
    if (effect)
        effect->setEnabled(true);
    // Clipped to the image, as pixel() must not be asked for a position outside it. A style may
    // give a caption rectangle that reaches past the widget.
    const QRect in = area & image.rect();
    QRegion ink;
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            // Neighbouring pixels are joined into one run before they go into the region. Ink at x
            // = 3, 4 and 5 gives the rectangle from 3 with width 5 - 3 + 1 = 3, instead of three
            // rectangles of one pixel.
            int end = x;
            while (end < in.right() && qAlpha(image.pixel(end + 1, y)) != 0)
                ++end;
            ink += QRect(x, y, end - x + 1, 1);
            // Set to the last pixel of the run; the loop's own step then goes on behind it, so no
            // pixel is added twice.
            x = end;
        }
    // From the control's coordinates to those of the window, where the regions of different
    // controls can be compared. mapTo needs the window to be an ancestor of the control.
    return ink.translated(c->mapTo(window, QPoint(0, 0)));
}

// What of a control the eye sees, in the window: the ink of a label and of a button (check and
// radio buttons have blank margins that may reach over a neighbour), the whole of any other
// control. Nothing of what is hidden.
QRegion Shown(QWidget* window, QWidget* c) {
    // isVisible() is also false when a parent is hidden. The empty region intersects nothing, and
    // layoutFits passes over it.
    if (!c->isVisible())
        return {};
    if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c))
        return Ink(window, c, c->rect());
    return QRect(c->mapTo(window, QPoint(0, 0)), c->size());
}

// The caption of a group box, in the window.
QRegion CaptionInk(QWidget* window, QGroupBox* g) {
    // initStyleOption is protected in QGroupBox, so the option is filled here by hand. The title
    // has to be in it before the style is asked, since the label's rectangle depends on the text.
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = g->title();
    o.subControls = QStyle::SC_GroupBoxLabel;
    const QRect label =
        g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
    return Ink(window, g, label);
}

// The widest counts the top bar shows: every spot of the demo without a code, and all of them
// to be reviewed.
void ShowLongestCounts(TWindow& w) {
    // The texts are set directly, without a table of that size. A later recount of the review
    // queue would write over the second one, so both callers do this last, after EditADot.
    w.form->SetStatusText(QStringLiteral("(残り: 1749)"));
    w.Get<QLabel>("LabelReview")->setText(QStringLiteral("要確認 1749"));
}

// A dot being edited, which shows the dot-edit pad.
void EditADot(TWindow& w) {
    // Shift and a click starts editing in the zoomed view alone, so Zoom comes before the click.
    // The spot is 10 and 20 map pixels from the origin (90, 100), well inside the 88 by 100 pixels
    // shown.
    w.Add("a", 100, 120);
    w.Show();
    w.Zoom(90, 100);
    Click(w.map, w.At(100, 120), Qt::LeftButton, Qt::ShiftModifier);
    // A QVERIFY here would leave this helper and not the test, which would then measure a window
    // whose pad is hidden. qFatal ends the run instead.
    if (!w.Model().DotEditing())
        qFatal("no dot edited");
    // Showing the pad can leave layout and paint events waiting. They are handled now, so that the
    // caller measures the final positions.
    QApplication::processEvents();
}

// The text a user reads on a control, whatever its type calls it. Other widgets give an empty
// string, which is what layout_data expects for Panel2, PaintBox1 and ListView1.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QString();
}
} // namespace

// The class has no fields: a slot builds what it needs itself, so slots can run alone and in
// another order. A slot whose name ends in _data fills the rows that QFETCH reads in its namesake.
// The three placing tests call static functions and need no window.
class TstVarneloForm : public QObject {
    Q_OBJECT
private slots:
    void window();
    void layout_data();
    void layout();
    void layoutLines_data();
    void layoutLines();
    void layoutFits_data();
    void layoutFits();
    void mapLayout();
    void legendColours_data();
    void legendColours();
    void listColumns();
    void startMenu();

    void paintsNothingBeforeFirstRedraw();
    void paintsOpaqueRgb();
    void zoomedViewEnlargesWithoutSmoothing();
    void zoomButtonSwitchesCaption();

    void mapPixelOfMousePosition_data();
    void mapPixelOfMousePosition();
    void clickBesideSpotTakesNearest_data();
    void clickBesideSpotTakesNearest();
    void standardViewClickZooms();
    void twoSpotsOpenPicker_data();
    void twoSpotsOpenPicker();
    void rightClickSwitchesAndClosingAsks();
    void closingUnchangedTableAsksNothing();
    void arrowPadStopsAtTwo();
    void mapAndZoomStillDuringDotEditing();
    void dragBySevenPixelsMovesOrigin();
    void doubleClickShowsMarkerOnce();
    void listRowsFollowSpots();

    void optionsShowAtNextRedraw();
    void siteAndCalibrationControls();
    void checkButton();
    void undoRedoEachEdit_data();
    void undoRedoEachEdit();
    void undoBackToSavedStateAsksNothing();
    void undoDuringOperationDoesNothing();
    void extrasLeaveFixedLayout();
    void areaCodeButton();
    void trace100WithoutFile();
    void newTableOnDemo();
    void updateOnDemo();

    void reviewQueueByKeys();
    void zoomOpensCentred_data();
    void zoomOpensCentred();
    void enterOnRowStartsEditing();
    void arrowPadGreysAtLimit();
    void saveSaysWhatItWrote();
    void everyButtonByTabAndKey();
    void windowGrows();
    void placeOnScreen_data();
    void placeOnScreen();
    void frameKeptOnScreen_data();
    void frameKeptOnScreen();
    void updateReportPlace_data();
    void updateReportPlace();
    void demoSettledByKeyboard();
};

void TstVarneloForm::window() {
    TWindow w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("強震モニタの観測点データ作成"));
    // The layout's 700 x 469 and the status line under it; the window can grow and shrink.
    QCOMPARE(w.form->size(), QSize(700, 489));
    // resize() clamps to the minimum and maximum size, so these limits decide whether windowGrows
    // can make the window larger and smaller than the layout.
    QVERIFY(w.form->minimumWidth() < 700 && w.form->minimumHeight() < 469);
    QVERIFY(w.form->maximumWidth() > 2000 && w.form->maximumHeight() > 2000);
    QVERIFY(!(w.form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
    QCOMPARE(w.Get("Button11")->toolTip(), QStringLiteral("重複のチェック (Ctrl+D)"));
    // The spot picker is made once, hidden, with its caption.
    TSelectSpotForm* picker = w.form->SelectSpotForm();
    // The picker has to exist before the first click on the map, since two spots on one pixel
    // bring it up from there.
    QVERIFY(picker);
    QVERIFY(!picker->isVisible());
    QCOMPARE(picker->windowTitle(), QStringLiteral("観測点の選択"));
    QCOMPARE(picker->size(), QSize(337, 169));
}

void TstVarneloForm::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    // The object name is also the name of the data row, so a failure names its control. Rows that
    // leave out e and v expect an enabled and visible control; Button9 passes false for e, and the
    // dot-edit pad false for v, as no dot is being edited yet.
    auto row = [](const char* n, const QString& t, bool e = true, bool v = true) {
        QTest::newRow(n) << QString::fromLatin1(n) << t << e << v;
    };
    row("Button1", "開始");
    row("Button9", "地域コード", false);
    row("Button13", "中止", false);
    row("Button12", "Trace100", false);
    // Buttons that need a table wait for one.
    row("Button11", "Check", false);
    row("Button3", "一時保存", false);
    row("Button2", "データ保存", false);
    row("BtnAutoFit", "自動補正", false);
    row("BtnPrev", "前へ", false);
    row("BtnNext", "次へ", false);
    // Until a table is made, the status line says how to begin.
    row("StatusLine", TVarneloForm::StartHelp);
    row("Label8", "");
    row("Label3", "■Kik-net On");
    row("Label4", "■Kik-net Off");
    row("Label5", "■K-net On");
    row("Label7", "■K-net Off");
    row("Panel2", "");
    row("PaintBox1", "");
    row("Label6", "点編集", true, false);
    row("BtnDotEditUp", "↑", true, false);
    row("BtnDotEditLeft", "←", true, false);
    row("Button8", "終", true, false);
    row("BtnDotEditRight", "→", true, false);
    row("BtnDotEditDown", "↓", true, false);
    row("Button5", "拡大");
    row("GroupBox1", "座標変換");
    // The calibration texts a window starts with. siteAndCalibrationControls changes X1 alone and
    // compares with a default TCalibrationTexts, so the boxes and the defaults of that type have
    // to stay in step.
    row("EditX0", "128.6");
    row("EditY0", "30.0");
    row("EditX1", "145.9");
    row("EditY1", "46.3");
    row("EditOffX", "0");
    row("EditOffY", "-2");
    row("Button6", "再計算");
    row("GroupBox2", "強震モニタ サイト");
    row("KMSite1", "#1");
    row("KMSite2", "#2");
    row("KMSite3", "新強震モニタ");
    row("Button4", "再取得");
    row("GroupBox3", "描画");
    row("Button7", "再描画");
    row("ListView1", "");
}

// Checks one control of a fresh window per row. The window is built anew for each, so no row sees
// a change made by another.
void TstVarneloForm::layout() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    TWindow w;
    QWidget* c = w.form->findChild<QWidget*>(name);
    QVERIFY(c);
    QCOMPARE(TextOf(c), text);
    QCOMPARE(c->isEnabled(), enabled);
    QCOMPARE(c->isVisible(), visible);
    // The caption is shown whole.
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(), qPrintable(name));
    // Check and radio buttons have already passed the check of the bare text as buttons. Their
    // size hint adds the indicator and its spacing, so this is the stricter bound for them.
    if (qobject_cast<QLabel*>(c) || qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c))
        QVERIFY2(c->sizeHint().width() <= c->width(), qPrintable(name));
}

void TstVarneloForm::layoutLines_data() {
    // Controls as the eye reads them: across, left to right on one line; down, top to bottom in
    // one column. Captions of the calibration boxes are named by their text.
    QTest::addColumn<bool>("across");
    // Names in reading order. layoutLines compares neighbours alone, so a row of seven controls
    // gives six checks, and a control left out of the row is not looked at.
    QTest::addColumn<QStringList>("controls");
    // The two helpers differ in the flag they put into the first column: true for a line read
    // across, false for a column read down.
    auto across = [](const char* n, const QStringList& c) { QTest::newRow(n) << true << c; };
    auto down = [](const char* n, const QStringList& c) { QTest::newRow(n) << false << c; };
    across("top bar buttons",
           {"Button1", "Button9", "Button13", "Button12", "Button11", "Button3", "Button2"});
    across("top bar, second line", {"Label8", "LabelReview", "BtnPrev", "BtnNext", "BtnAutoFit",
                                    "BtnUndo", "BtnRedo", "BtnMore"});
    across("legend", {"Label3", "Label4", "Label5", "Label7"});
    // Neighbours in a row that goes down must also share some x range. A name put in here has to
    // lie under the one before it and above the one after it, and overlap both sideways.
    down("window", {"Button9", "Label8", "Label4", "Panel2", "StatusLine"});
    down("top bar into the right side", {"Button11", "BtnAutoFit", "GroupBox1"});
    across("map beside the right side", {"Panel2", "GroupBox1"});
    across("map beside the list", {"Panel2", "ListView1"});
    down("right side", {"GroupBox1", "GroupBox2", "GroupBox3", "ListView1", "StatusLine"});
    // The captions have no object name to look for here; layoutLines finds them by their text when
    // the search by name gives nothing.
    across("calibration, first line", {"X0:", "EditX0", "X1:", "EditX1", "OFF_X:", "EditOffX"});
    across("calibration, second line",
           {"Y0:", "EditY0", "Y1:", "EditY1", "OFF_Y:", "EditOffY", "Button6"});
    down("calibration, X0 over Y0", {"EditX0", "EditY0"});
    down("calibration, X1 over Y1", {"EditX1", "EditY1"});
    down("calibration, OFF_X over OFF_Y", {"EditOffX", "EditOffY"});
    across("sites", {"KMSite1", "KMSite2", "KMSite3", "Button4"});
    across("drawing, Kik-net", {"Label1", "CheckBox1", "CheckBox2", "CheckBox7", "CheckBox3"});
    across("drawing, K-net", {"Label2", "CheckBox5", "CheckBox4", "CheckBox6", "Button7"});
    down("drawing, network names", {"Label1", "Label2"});
    down("drawing, Enabled", {"CheckBox1", "CheckBox5"});
    down("drawing, OnColor", {"CheckBox2", "CheckBox4"});
    down("drawing, Off", {"CheckBox7", "CheckBox6"});
    // The dot-edit pad is a cross around "終".
    across("dot edit, left to right", {"BtnDotEditLeft", "Button8", "BtnDotEditRight"});
    down("dot edit, up to down", {"BtnDotEditUp", "Button8", "BtnDotEditDown"});
    across("dot edit, caption beside the pad", {"BtnDotEditUp", "Label6"});
}

// Turns the names of a row into rectangles and compares each with the one before it. What is
// compared is the visible part from Shown, so blank margins of labels and buttons do not count as
// overlap.
void TstVarneloForm::layoutLines() {
    QFETCH(bool, across);
    QFETCH(QStringList, controls);
    TWindow w;
    // Three rows name controls of the dot-edit pad. Shown gives an empty region for a hidden
    // control, and its bounding rectangle would be compared as if it stood at the window's corner,
    // so a dot is being edited for all rows.
    EditADot(w);
    ShowLongestCounts(w);
    QList<QRect> rects;
    for (const QString& name : controls) {
        QWidget* c = w.form->findChild<QWidget*>(name);
        // No widget has this object name, so it is taken as a caption such as "X0:". The loop does
        // not stop at a match: of several labels with the same text the last one found would be
        // used.
        if (!c) {
            const QList<QLabel*> labels = w.form->findChildren<QLabel*>();
            for (QLabel* l : labels)
                if (l->text() == name)
                    c = l;
        }
        QVERIFY2(c, qPrintable(name));
        rects << Shown(w.form.get(), c).boundingRect();
    }
    for (int i = 1; i < rects.size(); ++i) {
        const QRect& a = rects[i - 1];
        const QRect& b = rects[i];
        const QString pair = controls[i - 1] + " then " + controls[i];
        if (across) {
            // right() is the last column inside the rectangle, so controls that touch still pass:
            // one over columns 0 to 9 and the next from column 10. One shared column fails.
            QVERIFY2(a.right() < b.left(), qPrintable(pair));
            // Two ranges overlap when each starts no later than the other ends. A single shared
            // row is enough to be level, so controls of different heights may stand on one line.
            QVERIFY2(a.top() <= b.bottom() && b.top() <= a.bottom(),
                     qPrintable(pair + ": not level"));
        } else {
            QVERIFY2(a.bottom() < b.top(), qPrintable(pair));
            // The same test of overlapping ranges as for a line, here on the columns. Sharing one
            // column is enough, the edges need not be flush.
            QVERIFY2(a.left() <= b.right() && b.left() <= a.right(),
                     qPrintable(pair + ": not in one column"));
        }
    }
}

void TstVarneloForm::layoutFits_data() {
    QTest::addColumn<bool>("editing");
    QTest::newRow("at the start") << false;
    QTest::newRow("a dot being edited") << true;
}

// Collects the controls a user sees, checks that each lies inside the window and its own parent,
// and then that no two cover each other. The second data row repeats this with the dot-edit pad
// shown.
void TstVarneloForm::layoutFits() {
    QFETCH(bool, editing);
    TWindow w;
    if (editing)
        EditADot(w);
    ShowLongestCounts(w);
    QWidget* form = w.form.get();
    // Walks up the parents by class name. It is used to leave out the inner parts of lists and
    // line edits, such as viewports and headers, which lie inside their owner by design.
    auto within = [](QWidget* c, const char* kind) {
        for (QWidget* p = c->parentWidget(); p; p = p->parentWidget())
            if (p->inherits(kind))
                return true;
        return false;
    };
    // The captions of the calibration boxes can be without an object name, and an empty name in a
    // failure would not tell which one it was.
    auto nameOf = [](QWidget* c) {
        return c->objectName().isEmpty() ? TextOf(c) : c->objectName();
    };
    // Every control of the window.
    QList<QWidget*> controls;
    const QList<QWidget*> all = form->findChildren<QWidget*>();
    for (QWidget* c : all) {
        // findChildren also returns what belongs to dialogs that have the form as parent. Those
        // are windows of their own, and their coordinates have nothing to do with this layout.
        if (c->window() != form || within(c, "QAbstractItemView") || within(c, "QLineEdit"))
            continue;
        const QString name = c->objectName();
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
            qobject_cast<QLineEdit*>(c) || qobject_cast<QGroupBox*>(c) ||
            qobject_cast<QAbstractItemView*>(c) || name == "Panel1" || name == "Panel2" ||
            name == "PaintBox1")
            controls << c;
    }
    // Guards the checks below: a filter that matched nothing would leave the loops empty and the
    // test would pass without having looked at a control.
    QVERIFY(controls.size() > 40);
    // The regions are made once per control, as Ink renders the control and reads its pixels. The
    // pair loop further down would otherwise repeat that for each pair.
    QList<QRegion> shown;
    for (QWidget* c : controls)
        shown << Shown(form, c);
    for (int i = 0; i < controls.size(); ++i) {
        QWidget* c = controls[i];
        if (shown[i].isEmpty())
            continue; // hidden, or an empty label
        // In the window at its first size, and in the group or panel it belongs to, clear of
        // the group's caption.
        const QString name = nameOf(c);
        const QRect box = shown[i].boundingRect();
        QVERIFY2(form->rect().contains(box), qPrintable(name + " outside the window"));
        QWidget* parent = c->parentWidget();
        // The parent's whole rectangle, moved to window coordinates to match the region. For a
        // control directly in the form this is the form itself.
        const QRect room(parent->mapTo(form, QPoint(0, 0)), parent->size());
        QVERIFY2(room.contains(box), qPrintable(name + " outside " + nameOf(parent)));
        // Compared as ink and not as rectangles: a control may reach into the line of the caption
        // beside the letters, but not touch them.
        if (auto* g = qobject_cast<QGroupBox*>(parent))
            QVERIFY2(!CaptionInk(form, g).intersects(shown[i]),
                     qPrintable(name + " over the caption"));
    }
    // No two overlap, but for a group and what it holds, and the map's own controls, which lie
    // over the map view.
    QWidget* map = w.map;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            // Because j starts at i + 1, a pair is met once and a control is not compared with
            // itself.
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // The pad and the "拡大" button are siblings of the map in Panel2, as mapLayout checks,
            // so isAncestorOf does not excuse them. They are still compared with one another.
            if ((a == map || b == map) && a->parentWidget() == b->parentWidget())
                continue;
            QVERIFY2(!shown[i].intersects(shown[j]), qPrintable(nameOf(a) + " over " + nameOf(b)));
        }
}

void TstVarneloForm::mapLayout() {
    TWindow w;
    // The map shows its image pixel for pixel, and fills its panel.
    QCOMPARE(w.map->size(), QSize(352, 400));
    auto* panel = w.Get<QFrame>("Panel2");
    // Equal to the inside of the frame: the map neither covers the border nor leaves a gap, so a
    // mouse position in the map needs no margin taken off.
    QCOMPARE(w.map->geometry(), panel->contentsRect());
    // The dot-edit pad lies over the map's upper left corner, "拡大" in its lower right one.
    const QRect upperLeft(w.map->geometry().topLeft(), w.map->size() / 2);
    for (const char* name : {"Label6", "BtnDotEditUp", "BtnDotEditLeft", "Button8",
                             "BtnDotEditRight", "BtnDotEditDown"}) {
        QWidget* c = w.Get<QWidget>(name);
        // With the same parent, geometry() of the control and of the map are in the same
        // coordinates, and contains() can compare them without mapTo. The quarter tested is 352 /
        // 2 = 176 by 400 / 2 = 200 pixels.
        QCOMPARE(c->parentWidget(), panel);
        QVERIFY2(upperLeft.contains(c->geometry()), name);
    }
    QWidget* zoom = w.Get("Button5");
    QCOMPARE(zoom->parentWidget(), panel);
    const QRect lowerRight(w.map->geometry().center(), w.map->geometry().bottomRight());
    QVERIFY(lowerRight.contains(zoom->geometry()));
}

void TstVarneloForm::legendColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Kik-net On") << "Label3" << QColor(255, 0, 0);
    QTest::newRow("Kik-net Off") << "Label4" << QColor(255, 128, 128);
    // The same colours come up as pixels elsewhere: (128, 0, 255) is the 0x8000FF of a K-net spot
    // that is on, and (128, 128, 0) below is the 0x808000 after it is switched off. Legend and map
    // have to change together.
    QTest::newRow("K-net On") << "Label5" << QColor(128, 0, 255);
    QTest::newRow("K-net Off") << "Label7" << QColor(128, 128, 0);
}

void TstVarneloForm::legendColours() {
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    TWindow w;
    auto* label = w.form->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
}

void TstVarneloForm::listColumns() {
    TWindow w;
    auto* list = w.Get<QTreeView>("ListView1");
    const QStringList captions = {"観測点", "経度", "緯度", "X", "Y", "c"};
    QCOMPARE(list->model()->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    // Columns as wide as their content; the name takes the rest, and "c" ends inside the
    // visible part of the list, with and without a scroll bar.
    const QFontMetrics fm(list->font());
    // The widest text expected in each column, in column order. The first entry is not used: the
    // name column has no fixed widest text and is checked for at least 110 pixels instead.
    const char* widest[] = {"", "139.4789", "35.6789", "-123", "-123", "!"};
    for (int c = 1; c < 6; ++c)
        QVERIFY2(list->header()->sectionSize(c) > fm.horizontalAdvance(widest[c]), widest[c]);
    QVERIFY(list->header()->sectionSize(0) >= 110);
    QCOMPARE(list->model()->rowCount(), 0);
    // The first pass looks at an empty list, the second adds 60 spots to it, enough to bring up
    // the scroll bar. The bar narrows the viewport, so the last column is checked against both
    // widths.
    for (int spots : {0, 60}) {
        for (int i = 0; i < spots; ++i)
            w.Add(QString("s%1").arg(i), i, i);
        w.Show();
        QApplication::processEvents();
        // The view lays its rows out on a zero timer, which Windows' event loop may run only
        // in a later pass.
        QTRY_COMPARE(list->verticalScrollBar()->isVisible(), spots > 0);
        // The right end of the last column in viewport coordinates. The section position already
        // takes sideways scrolling into account.
        const int end = list->header()->sectionViewportPosition(5) + list->header()->sectionSize(5);
        QVERIFY2(end <= list->viewport()->width(), qPrintable(QString::number(end)));
    }
    // A spot's icon is shown at its own size, and a click on any cell selects the whole row.
    const QIcon icon = list->model()->index(7, 0).data(Qt::DecorationRole).value<QIcon>();
    // Images of different formats do not compare equal even with the same picture, and a pixmap
    // comes back in the platform's format, so it is converted to the format of the drawn icon
    // first.
    QCOMPARE(icon.pixmap(list->iconSize()).toImage().convertToFormat(SpotIconImage(0).format()),
             SpotIconImage(SpotIconIndex(*w.Model().Table()[7])));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(7, 3)).center());
    QCOMPARE(w.SelectedRow(), 7);
    // One row times six columns. A view that selected single cells would give 1 here although the
    // row is right.
    QCOMPARE(list->selectionModel()->selectedIndexes().size(), 6);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Check boxes and site buttons as the window starts.
    for (const char* on : {"CheckBox1", "CheckBox2", "CheckBox4", "CheckBox5", "KMSite3"})
        QVERIFY2(w.Get(on)->isChecked(), on);
    for (const char* off : {"CheckBox3", "CheckBox6", "CheckBox7", "KMSite1", "KMSite2"})
        QVERIFY2(!w.Get(off)->isChecked(), off);
}

void TstVarneloForm::startMenu() {
    TWindow w;
    auto* start = w.Get<QToolButton>("Button1");
    // In this mode the large face and the arrow are separate: the arrow opens the menu, while the
    // face sends clicked(). The click further down therefore checks that clicked() is connected to
    // the menu as well.
    QCOMPARE(start->popupMode(), QToolButton::MenuButtonPopup);
    QVERIFY(start->menu());
    QStringList captions;
    for (QAction* a : start->menu()->actions())
        captions << a->objectName() + "=" + a->text();
    QCOMPARE(captions, QStringList({"CreateNewData=新規", "EditTempData=Kansokuten.tmpで継続",
                                    "EditData=Kansokuten.datを再編集",
                                    "UpdateData=Kansokuten.datを今日のリストで更新"}));
    // The large face opens the menu too, and so does its key.
    TModalDriver driver;
    QWidget* popup = nullptr;
    QTimer closer;
    // An open menu runs its own event loop, and the click does not return until it is closed. The
    // timer fires inside that loop, notes which popup is up and closes it; without it the test
    // would hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            popup = p;
            p->close();
        }
    });
    closer.start(10);
    start->click();
    QCOMPARE(popup, static_cast<QWidget*>(start->menu()));
    // Cleared so that the check after the key cannot pass on the menu that the click opened.
    popup = nullptr;
    Activate(w.form.get());
    QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier);
    // The key may open the menu in a later pass of the event loop, so the result is waited for,
    // unlike after click(), where the menu has been opened and closed by the time it returns.
    QTRY_COMPARE(popup, static_cast<QWidget*>(start->menu()));
    closer.stop();
    QVERIFY(start->isEnabled());
    QVERIFY(driver.Texts.isEmpty());
    // Resuming without a work file reports it and gives the start button back.
    w.form->findChild<QAction*>("EditTempData")->trigger();
    QCOMPARE(driver.Texts, QStringList{"Kansokuten.tmp ファイルがありません"});
    QVERIFY(start->isEnabled());
}

// Until the first redraw the map shows neither of the two images behind it. Green marks the
// monitor image and white the display image, so the grabbed pixel tells which of them was painted,
// if one was.
void TstVarneloForm::paintsNothingBeforeFirstRedraw() {
    TWindow w;
    QVERIFY(!w.Model().Repaint_OK());
    QImage green = w.Model().Images().BaseBitmap;
    green.fill(qRgb(10, 200, 30));
    w.Model().SetMonitorImage(green);
    // Neither the monitor image nor the white display image is shown before the first redraw.
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(100, 100), 0xFFFFFFFFu);
    const QImage before = w.Grab();
    QVERIFY(before.pixel(100, 100) != qRgb(10, 200, 30));
    QVERIFY(before.pixel(100, 100) != qRgb(255, 255, 255));
    // Show makes the first redraw, which copies the monitor image into the display image. From
    // then on the same pixel is green.
    w.Show();
    QCOMPARE(w.Grab().pixel(100, 100), qRgb(10, 200, 30));
}

void TstVarneloForm::paintsOpaqueRgb() {
    TWindow w;
    w.Add("a", 40, 50); // K-net, on: 0x008000FF, fourth byte 0
    w.Show();
    // The spot's colour is stored with alpha 0. Drawn as an image with alpha it would not be seen
    // at all, so the grab below proves that painting ignores the fourth byte.
    QCOMPARE(qAlpha(w.Model().Images().DisplayBitmap.pixel(40, 50)), 0);
    const QImage shot = w.Grab();
    QCOMPARE(shot.pixel(40, 50), qRgb(128, 0, 255));
    QCOMPARE(shot.pixel(41, 50), qRgb(255, 255, 255));
}

void TstVarneloForm::zoomedViewEnlargesWithoutSmoothing() {
    TWindow w;
    w.Add("a", 20, 30);
    w.Show();
    // The origin is the map pixel in the view's top left corner. With (10, 20) the spot at (20,
    // 30) comes to ((20 - 10) * 4, (30 - 20) * 4) = (40, 40).
    w.Zoom(10, 20);
    w.map->repaint();
    const QImage shot = w.Grab();
    // Image pixel (20, 30) is the 4 x 4 block at view (40, 40), its neighbours stay white.
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            QCOMPARE(shot.pixel(40 + dx, 40 + dy), qRgb(128, 0, 255));
    // One view pixel outside the block on the left, on the right and below. Smooth scaling would
    // mix the spot's colour into these.
    QCOMPARE(shot.pixel(39, 40), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(44, 43), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(40, 44), qRgb(255, 255, 255));

    // Dragged past the top left corner: blank where the source lies outside the image.
    w.Add("corner", 0, 0);
    // The new spot is in the table but not yet in the display image, which is what the view
    // enlarges.
    w.Model().RedrawMap(true);
    w.form->Editor().View.DispX = -2;
    w.form->Editor().View.DispY = -1;
    // The origin is set directly in the view state, which asks for no paint. With (-2, -1) map
    // pixel (0, 0) is drawn from ((0 + 2) * 4, (0 + 1) * 4) = (8, 4) to (11, 7); above and left of
    // that there is no image.
    w.map->repaint();
    const QImage outside = w.Grab();
    QCOMPARE(outside.pixel(7, 3), qRgb(255, 255, 255));
    QCOMPARE(outside.pixel(8, 4), qRgb(128, 0, 255));
    QCOMPARE(outside.pixel(11, 7), qRgb(128, 0, 255));
    QCOMPARE(outside.pixel(12, 8), qRgb(255, 255, 255));
}

// The table is empty and no row is selected, so there is no place to centre on and the origin set
// by hand has to survive both clicks. zoomOpensCentred has the cases in which the button moves it.
void TstVarneloForm::zoomButtonSwitchesCaption() {
    TWindow w;
    auto* zoom = w.Get("Button5");
    w.form->Editor().View.DispX = 7;
    zoom->click();
    QCOMPARE(zoom->text(), QStringLiteral("標準"));
    QVERIFY(w.form->Editor().View.Large);
    zoom->click();
    QCOMPARE(zoom->text(), QStringLiteral("拡大"));
    QVERIFY(!w.form->Editor().View.Large);
    QCOMPARE(w.form->Editor().View.DispX, 7);
}

void TstVarneloForm::mapPixelOfMousePosition_data() {
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QPoint>("pixel");
    // A view pixel is divided by 4 without rounding up and added to the origin: 100 + 5 / 4 = 101
    // and 200 + 9 / 4 = 202. The next row has the last view pixel of a block, 3 / 4 = 0.
    QTest::newRow("(5, 9) at (100, 200)") << QPoint(100, 200) << QPoint(5, 9) << QPoint(101, 202);
    QTest::newRow("(3, 3) at (0, 0)") << QPoint(0, 0) << QPoint(3, 3) << QPoint(0, 0);
    QTest::newRow("(351, 399) at (264, 300)")
        << QPoint(264, 300) << QPoint(351, 399) << QPoint(351, 399);
}

void TstVarneloForm::mapPixelOfMousePosition() {
    QFETCH(QPoint, origin);
    QFETCH(QPoint, mouse);
    QFETCH(QPoint, pixel);
    TWindow w;
    // Takes row 0, so that row 1 as the result means the target was found and not just the first
    // spot of the table. It is more than two pixels away from the three places tried.
    w.Add("other", 10, 10);
    w.Add("target", pixel.x(), pixel.y());
    w.Show();
    w.Zoom(origin.x(), origin.y());
    // Ctrl and a click selects the spot drawn there in the list.
    Click(w.map, mouse, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(w.SelectedRow(), 1);
    QVERIFY(!w.Model().FDirty());
    // A plain press in the zoomed view starts a drag. With Ctrl held the same button must select
    // and leave the view where it is.
    QVERIFY(!w.form->Editor().View.Moving);
}

void TstVarneloForm::clickBesideSpotTakesNearest_data() {
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<bool>("found");
    // The reach is two pixels, but not as a square. Two below is still found, while two right and
    // two up, which a square of two pixels each way would include, is not.
    QTest::newRow("on it") << QPoint(50, 60) << true;
    QTest::newRow("one right") << QPoint(51, 60) << true;
    QTest::newRow("one up, one left") << QPoint(49, 59) << true;
    QTest::newRow("two below") << QPoint(50, 62) << true;
    QTest::newRow("three left") << QPoint(47, 60) << false;
    QTest::newRow("two right, two up") << QPoint(52, 58) << false;
}

void TstVarneloForm::clickBesideSpotTakesNearest() {
    QFETCH(QPoint, click);
    QFETCH(bool, found);
    TWindow w;
    // A spot in row 0 that is out of reach of the clicks, so a hit must give row 1 and a miss must
    // leave -1, not the nearest spot at whatever distance.
    w.Add("far", 10, 10);
    const TKDataRec* spot = w.Add("a", 50, 60);
    w.Show();
    w.Zoom(30, 40);
    TModalDriver driver;
    auto* status = w.Get<QLabel>("StatusLine");
    Click(w.map, w.At(click.x(), click.y()), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(w.SelectedRow(), found ? 1 : -1);
    if (!found)
        QCOMPARE(
            status->text(),
            QString("(%1, %2) から 2 画素以内に観測点はありません").arg(click.x()).arg(click.y()));
    Click(w.map, w.At(click.x(), click.y()), Qt::RightButton);
    // The same place is now tried with the right button: a hit switches the spot off and changes
    // the table, a miss leaves both as they were. The two buttons must agree on what counts as
    // near.
    QCOMPARE(spot->Enabled, !found);
    QCOMPARE(w.Model().FDirty(), found);
    if (found)
        QCOMPARE(status->text(), QStringLiteral("東京都a をオフにしました"));
    // With one candidate there is nothing to choose, and a miss is told on the status line, so
    // neither way opens a dialog.
    QCOMPARE(driver.Dialogs, 0);
}

void TstVarneloForm::standardViewClickZooms() {
    TWindow w;
    const TKDataRec* spot = w.Add("a", 1, 2);
    w.Show();
    // In the standard view view pixel (5, 9) would be map pixel (1, 2) of the zoomed view:
    // switching, editing and selecting need the zoomed view.
    Click(w.map, QPoint(5, 9), Qt::RightButton);
    Click(w.map, QPoint(5, 9), Qt::LeftButton, Qt::ShiftModifier);
    Click(w.map, QPoint(5, 9), Qt::LeftButton, Qt::ControlModifier);
    QVERIFY(spot->Enabled);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(w.SelectedRow(), -1);
    QVERIFY(!w.form->Editor().View.Large);
    QVERIFY(!w.Model().FDirty());
    // The standard view outlines the part the zoomed view shows.
    w.form->Editor().View.DispX = 100;
    w.form->Editor().View.DispY = 150;
    w.map->repaint();
    // The zoomed view shows 352 / 4 = 88 by 400 / 4 = 100 map pixels, so from the origin (100,
    // 150) the outline's left side runs down x = 100. The next check is a point inside it, which
    // must stay white.
    QVERIFY(w.Grab().pixel(100, 200) != qRgb(255, 255, 255));
    QCOMPARE(w.Grab().pixel(120, 200), qRgb(255, 255, 255));
    // A plain click zooms on the clicked place, centred as far as the map allows.
    Click(w.map, QPoint(200, 150), Qt::LeftButton);
    const TMapViewState& v = w.form->Editor().View;
    QVERIFY(v.Large);
    // Half of the 88 by 100 pixels shown is taken off the clicked place: 200 - 44 = 156 and 150 -
    // 50 = 100.
    QCOMPARE(QPoint(v.DispX, v.DispY), QPoint(156, 100));
    QCOMPARE(w.Get("Button5")->text(), QStringLiteral("標準"));
    w.Get("Button5")->click();
    Click(w.map, QPoint(340, 390), Qt::LeftButton);
    // Here the centred origin would be (340 - 44, 390 - 50) = (296, 340). The largest origin that
    // keeps the view inside the map is 352 - 88 = 264 and 400 - 100 = 300, so both are cut back.
    QCOMPARE(QPoint(v.DispX, v.DispY), QPoint(264, 300));
}

void TstVarneloForm::twoSpotsOpenPicker_data() {
    QTest::addColumn<int>("row"); // picker row chosen before OK; -1 for キャンセル
    QTest::newRow("OK on the first row") << 0;
    QTest::newRow("OK on the second row") << 1;
    QTest::newRow("キャンセル") << -1;
}

// A right click on a shared pixel leaves the choice to the picker. The chosen spot is switched off
// and selected; after キャンセル the table, its changed state and the selection are as before.
void TstVarneloForm::twoSpotsOpenPicker() {
    QFETCH(int, row);
    TWindow w;
    w.Add("first", 70, 80);
    w.Add("second", 70, 80, kmtKik_net);
    // Lies on the same pixel but is not active, so the picker must show two rows and not three,
    // and the spot must stay on in every case.
    w.Add("inactive", 70, 80, [](TKDataRec& r) { r.Active = false; });
    w.Show();
    w.Zoom(60, 60);
    TModalDriver driver;
    int rows = 0;
    bool firstSelected = false;
    QStringList captions;
    // Runs while the picker is open, inside the click below, which returns after the dialog is
    // closed. What is seen in the dialog is kept in local variables and checked afterwards, when
    // the dialog is gone.
    driver.OnDialog = [&](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>("ListView1");
        rows = list->topLevelItemCount();
        firstSelected =
            list->currentItem() == list->topLevelItem(0) && list->topLevelItem(0)->isSelected();
        for (int i = 0; i < rows; ++i)
            captions << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        // The handler has to close the dialog on both paths, by the cancel button here or by OK
        // below, or the click on the map would not return.
        if (row < 0) {
            d->findChild<QAbstractButton*>("Button2")->click();
            return;
        }
        list->setCurrentItem(list->topLevelItem(row));
        d->findChild<QAbstractButton*>("Button1")->click();
    };
    Click(w.map, w.At(70, 80), Qt::RightButton);
    QCOMPARE(driver.Dialogs, 1);
    QCOMPARE(rows, 2);
    QVERIFY(firstSelected);
    QCOMPARE(captions, QStringList({"first|139.0000/35.0000", "second|139.0000/35.0000"}));
    const TKDataList& list = w.Model().Table().Spots();
    // Row 0 switches the first spot off and row 1 the second; -1 equals neither, so both stay on
    // after the cancel.
    QCOMPARE(list[0]->Enabled, row != 0);
    QCOMPARE(list[1]->Enabled, row != 1);
    QVERIFY(list[2]->Enabled);
    QCOMPARE(w.Model().FDirty(), row >= 0);
    // The picker's rows and the table's rows have the same numbers here, as the two candidates
    // were added first and in this order. The value -1 also means no selection, which fits the
    // cancel.
    QCOMPARE(w.SelectedRow(), row);
}

void TstVarneloForm::rightClickSwitchesAndClosingAsks() {
    TWindow w;
    w.Add("before", 5, 5);
    const TKDataRec* spot = w.Add("a", 100, 120);
    w.Show();
    w.Zoom(90, 100);
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(100, 120) & 0xFFFFFF, 0x8000FFu);
    // Made after Show and Zoom, so their paints are not counted and the one asked for below comes
    // from the click.
    TPaintCounter paints(w.map);
    Click(w.map, w.At(100, 120), Qt::RightButton);
    QVERIFY(!spot->Enabled);
    QVERIFY(w.Model().FDirty());
    QCOMPARE(w.SelectedRow(), 1);
    // The list shows the switched-off icon, the map the OnColor colour after the redraw.
    auto* list = w.Get<QTreeView>("ListView1");
    const QIcon icon = list->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
    // The pixmap comes back in the platform's image format. The expected icon is converted to the
    // same one, or equal pictures would compare as different.
    QCOMPARE(icon.pixmap(22, 12).toImage(),
             SpotIconImage(3).convertToFormat(icon.pixmap(22, 12).toImage().format()));
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(100, 120) & 0xFFFFFF, 0x808000u);
    QVERIFY(paints.Paints >= 1);

    // Closing now asks; No keeps the window.
    TModalDriver driver;
    driver.Answers = {QMessageBox::No};
    // close() returns false when the window refuses the close event, here because the question was
    // answered with No.
    QVERIFY(!w.form->close());
    QVERIFY(w.form->isVisible());
    QCOMPARE(driver.Texts, QStringList{"リストが変更されています。このまま終了しますか"});
    QCOMPARE(driver.Icons.value(0), QMessageBox::Warning);

    // A second right click switches it on again; Yes closes.
    Click(w.map, w.At(100, 120), Qt::RightButton);
    QVERIFY(spot->Enabled);
    // The spot is on again as at the start, but two switches have been made since the clean state
    // and the table still counts as changed. So the question comes a second time, and Texts holds
    // two entries.
    driver.Answers = {QMessageBox::Yes};
    QVERIFY(w.form->close());
    QCOMPARE(driver.Texts.size(), 2);
}

void TstVarneloForm::closingUnchangedTableAsksNothing() {
    TWindow w;
    w.Add("a", 1, 1);
    w.Show();
    TModalDriver driver;
    QVERIFY(w.form->close());
    QVERIFY(driver.Texts.isEmpty());
}

// The offset of a dot goes from -2 to 2 in both directions. The pad changes the offset alone and
// leaves the computed position XPos and YPos; the dot is drawn at the sum of the two.
void TstVarneloForm::arrowPadStopsAtTwo() {
    TWindow w;
    const TKDataRec* spot = w.Add("a", 100, 120);
    w.Show();
    w.Zoom(90, 100);
    Click(w.map, w.At(100, 120), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(w.Model().DotEditing());
    QCOMPARE(w.Model().EditingRec(), spot);
    // Starting to edit already marks the table as changed, before a dot has moved.
    QVERIFY(w.Model().FDirty());
    QCOMPARE(w.SelectedRow(), 0);
    for (const char* name :
         {"Button8", "BtnDotEditUp", "BtnDotEditDown", "BtnDotEditLeft", "BtnDotEditRight"})
        QVERIFY2(w.Get(name)->isVisible(), name);
    QVERIFY(w.Get<QLabel>("Label6")->isVisible());
    // The red ring around the spot.
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(98, 118) & 0xFFFFFF, 0xFF0000u);

    // Clears the changed state, so that FDirty further down can come from nothing but the presses.
    w.Model().SaveWork();
    QVERIFY(!w.Model().FDirty());
    TPaintCounter paints(w.map);
    auto* right = w.Get("BtnDotEditRight");
    right->click();
    QCOMPARE(spot->OffX, 1);
    right->click();
    QCOMPARE(spot->OffX, 2);
    // Taken at the limit. The next press must leave both the offset and this count as they are,
    // which shows that a refused move does not redraw the map.
    const int paintsAtTwo = paints.Paints;
    right->click();
    QCOMPARE(spot->OffX, 2);
    QCOMPARE(paints.Paints, paintsAtTwo); // no redraw
    w.Get("BtnDotEditLeft")->click();
    QCOMPARE(spot->OffX, 1);
    // Three presses from 0 reach -1 and -2; the third is refused. One press down then gives -1, so
    // the refused one was not remembered.
    for (int i = 0; i < 3; ++i)
        w.Get("BtnDotEditUp")->click();
    QCOMPARE(spot->OffY, -2);
    w.Get("BtnDotEditDown")->click();
    QCOMPARE(spot->OffY, -1);
    // Each press is an undo step, so the table is a step away from its saved state.
    QVERIFY(w.Model().FDirty());
    QCOMPARE(spot->XPos, 100);
    QCOMPARE(spot->YPos, 120);
    // The list marks the moved spot.
    auto* list = w.Get<QTreeView>("ListView1");
    QCOMPARE(list->model()->index(0, 5).data().toString(), QStringLiteral("!"));

    w.Get("Button8")->click();
    QVERIFY(!w.Model().DotEditing());
    QVERIFY(!w.Model().EditingRec());
    QVERIFY(!w.Get("Button8")->isVisible());
    QVERIFY(!w.Get<QLabel>("Label6")->isVisible());
    // "終" ends the editing and keeps the moves. The dot is then drawn at (100 + 1, 120 - 1) =
    // (101, 119), and the red ring is gone.
    QCOMPARE(spot->OffX, 1);
    QCOMPARE(spot->OffY, -1);
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(101, 119) & 0xFFFFFF, 0x8000FFu);
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(98, 118) & 0xFFFFFF, 0xFFFFFFu);
}

void TstVarneloForm::mapAndZoomStillDuringDotEditing() {
    TWindow w;
    const TKDataRec* edited = w.Add("edited", 100, 120);
    // Four pixels from the edited spot in both directions, beyond the reach of a click, so the
    // clicks on it below cannot be taken for clicks on the edited one.
    const TKDataRec* other = w.Add("other", 104, 124);
    w.Show();
    w.Zoom(90, 100);
    Click(w.map, w.At(100, 120), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(w.Model().DotEditing());
    Click(w.map, w.At(104, 124), Qt::RightButton);
    Click(w.map, w.At(104, 124), Qt::LeftButton, Qt::ControlModifier);
    Click(w.map, w.At(104, 124), Qt::LeftButton, Qt::ShiftModifier);
    // A whole drag, press, move and release. Without an edited dot, 100 view pixels would move the
    // origin by 25 map pixels.
    SendMouse(w.map, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w.map, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::LeftButton);
    SendMouse(w.map, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    auto* zoom = w.Get("Button5");
    zoom->click();
    QVERIFY(other->Enabled);
    QCOMPARE(w.Model().EditingRec(), edited);
    // Row 0 is the edited spot. Had the click with Ctrl been taken, row 1 would be selected here.
    QCOMPARE(w.SelectedRow(), 0);
    QCOMPARE(w.form->Editor().View.DispX, 90);
    QCOMPARE(w.form->Editor().View.DispY, 100);
    QVERIFY(w.form->Editor().View.Large);
    QCOMPARE(zoom->text(), QStringLiteral("標準"));
}

// Dragging moves the origin by whole map pixels, four view pixels each, and against the mouse.
// PosX remembers the mouse position of the last move that had an effect.
void TstVarneloForm::dragBySevenPixelsMovesOrigin() {
    TWindow w;
    w.Show();
    w.Zoom(50, 60);
    TPaintCounter paints(w.map);
    SendMouse(w.map, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(w.form->Editor().View.Moving);
    SendMouse(w.map, QEvent::MouseMove, {107, 100}, Qt::NoButton, Qt::LeftButton);
    // 7 / 4 is one whole map pixel, so the origin goes from 50 to 49. PosX becomes 107, the mouse
    // position itself, so the three view pixels left over are not carried into the next move.
    QCOMPARE(w.form->Editor().View.DispX, 49);
    QCOMPARE(w.form->Editor().View.DispY, 60);
    QCOMPARE(w.form->Editor().View.PosX, 107);
    QVERIFY(paints.Paints >= 1);
    // One view pixel at a time moves the origin at every fourth.
    for (int x = 106; x >= 100; --x)
        SendMouse(w.map, QEvent::MouseMove, {x, 100}, Qt::NoButton, Qt::LeftButton);
    // From 107 the moves to 106, 105 and 104 are too short and leave PosX alone; at 103 the
    // distance is 4 and the origin goes back to 50. The last three moves reach a distance of 3, so
    // PosX stays at 103.
    QCOMPARE(w.form->Editor().View.DispX, 50);
    QCOMPARE(w.form->Editor().View.PosX, 103);
    SendMouse(w.map, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!w.form->Editor().View.Moving);
    // The event still reports the left button as held. It is the release that ended the drag, and
    // a later move must not go on with it.
    SendMouse(w.map, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w.form->Editor().View.DispX, 50);
}

void TstVarneloForm::doubleClickShowsMarkerOnce() {
    TWindow w;
    w.Add("a", 10, 10);
    w.Add("b", 200, 150);
    w.Show();
    auto* list = w.Get<QTreeView>("ListView1");
    // A copy of its own, independent of the bitmap into which the marker is drawn.
    const QImage plain = w.Model().Images().DisplayBitmap.copy();
    // Without a selected row nothing happens.
    emit list->doubleClicked(QModelIndex());
    QCOMPARE(w.Model().Images().DisplayBitmap, plain);
    const QRect row = list->visualRect(list->model()->index(1, 0));
    // A real double click sends press, release, double click and release. Click makes the first
    // pair and selects the row; the two events after it finish the sequence, as the view takes the
    // row to mark from the selection.
    Click(list->viewport(), row.center(), Qt::LeftButton);
    SendMouse(list->viewport(), QEvent::MouseButtonDblClick, row.center(), Qt::LeftButton,
              Qt::LeftButton);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, row.center(), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(w.SelectedRow(), 1);
    // The marker's red diagonal at the spot.
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(198, 148) & 0xFFFFFF, 0xFF0000u);
    // The request for the marker is used up by the redraw that drew it, so the next redraw gives
    // the plain picture again.
    QVERIFY(!w.Model().SpotSelected());
    w.Get("Button7")->click();
    QCOMPARE(w.Model().Images().DisplayBitmap, plain);
}

void TstVarneloForm::listRowsFollowSpots() {
    TWindow w;
    const TKDataRec* spot =
        w.Add("札幌", 12, 34, [](TKDataRec& r) { r.Prefecture = QStringLiteral("北海道"); });
    w.Show();
    auto* list = w.Get<QTreeView>("ListView1");
    QAbstractItemModel* m = list->model();
    QCOMPARE(m->rowCount(), 1);
    QStringList cells;
    for (int c = 0; c < 6; ++c)
        cells << m->index(0, c).data().toString();
    // The first cell joins prefecture and name without a space. The last is a blank and not an
    // empty string as long as the spot is neither moved nor reviewed.
    QCOMPARE(cells, QStringList({"北海道札幌", "139.0000", "35.0000", "12", "34", " "}));
    QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
             int(Qt::AlignRight));
    // Changes show without refilling the list.
    EditTable(w.Model(), [spot](TSpotTable& t) {
        // The records are changed through the table and the model is then read again without a
        // reset, so its cells must come from the records and not from stored texts. The negative X
        // also checks that the sign is shown.
        t.Record(*spot).OffY = -1;
        t.Record(*spot).XPos = -3;
    });
    QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("!"));
    QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("-3"));
}

void TstVarneloForm::optionsShowAtNextRedraw() {
    TWindow w;
    // Off and without OnColor: with the options a window starts with, such a spot is not drawn at
    // all, which gives the first check its white pixel.
    const TKDataRec* spot = w.Add("kik", 30, 40, [](TKDataRec& r) {
        r.KMType = kmtKik_net;
        r.Enabled = false;
        r.OnColor = false;
    });
    w.Show();
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(30, 40) & 0xFFFFFF, 0xFFFFFFu);
    w.Get("CheckBox7")->click(); // Kik-net "Off"
    // The click stores the option and leaves the picture alone. The colour appears with "再描画", as
    // the checks before and after that click show.
    QVERIFY(w.Model().DrawOptions().CheckBox7);
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(30, 40) & 0xFFFFFF, 0xFFFFFFu);
    w.Get("Button7")->click(); // "再描画"
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(30, 40) & 0xFFFFFF, 0x008080u);
    QCOMPARE(w.Grab().pixel(30, 40), qRgb(0, 128, 128));
    // The grey block under switched-on Kik-net spots.
    EditTable(w.Model(), [spot](TSpotTable& t) { t.Record(*spot).Enabled = true; });
    w.Get("CheckBox3")->click();
    w.Get("Button7")->click();
    // One pixel right and one below the spot, where nothing but the block is drawn.
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(31, 41) & 0xFFFFFF, 0xDDDDDDu);
    // Clicked once each from the state a window starts with: the first four are on and go off,
    // CheckBox6 is off and goes on. The check at the end has to follow if a start state changes.
    const char* const others[] = {"CheckBox1", "CheckBox2", "CheckBox4", "CheckBox5", "CheckBox6"};
    for (const char* name : others)
        w.Get(name)->click();
    const TDrawOptions& o = w.Model().DrawOptions();
    QVERIFY(!o.CheckBox1 && !o.CheckBox2 && !o.CheckBox4 && !o.CheckBox5 && o.CheckBox6);
}

void TstVarneloForm::siteAndCalibrationControls() {
    TWindow w;
    w.Get("KMSite1")->click();
    // The index counts from 0, while the names of the buttons count from 1.
    QCOMPARE(w.Model().SiteButton(), 0);
    w.Get("KMSite2")->click();
    QCOMPARE(w.Model().SiteButton(), 1);
    auto* x1 = w.Get<QLineEdit>("EditX1");
    x1->clear();
    // Typed key by key, as a user does, so the table's calibration texts must follow the box
    // without the focus leaving it.
    QTest::keyClicks(x1, "146.9");
    QCOMPARE(w.Model().Table().CalibrationTexts().X1, QStringLiteral("146.9"));
    w.Get("Button6")->click(); // "再計算"
    TCalibrationTexts texts;
    // The expected value comes from the same Recalc on default texts with X1 replaced, so the test
    // holds no computed number of its own.
    TCalibration defaults, expected;
    ::Recalc(texts, defaults);
    texts.X1 = QStringLiteral("146.9");
    ::Recalc(texts, expected);
    QCOMPARE(w.Model().Table().Calibration().CNVKeido, expected.CNVKeido);
    // Shows that the changed X1 has an effect on the result. Without this the comparison above
    // would also pass if the button did nothing.
    QVERIFY(expected.CNVKeido != defaults.CNVKeido);
    // A box that is no number is named in the operator's words, and nothing is recalculated.
    TModalDriver driver;
    w.Get<QLineEdit>("EditY0")->setText("abc");
    w.Get("Button6")->click();
    QCOMPARE(
        driver.Texts,
        QStringList{"座標変換の「Y0:」の「abc」は数ではありません。30.0 のように入れてください。"});
    // Still the value from before: the texts are checked before anything is calculated, and the
    // bad box gets the focus so it can be corrected.
    QCOMPARE(w.Model().Table().Calibration().CNVKeido, expected.CNVKeido);
    QCOMPARE(w.form->focusWidget(), w.Get<QLineEdit>("EditY0"));
}

void TstVarneloForm::checkButton() {
    TWindow w;
    const TKDataRec* spot = w.Add("a", 10, 10);
    w.Show();
    auto* check = w.Get("Button11");
    // The window's own dialog is made with the window; switching a spot there is unsaved work.
    QVERIFY(w.form->DuplicateSpotsForm());
    QVERIFY(w.form->DuplicateSpotsForm()->SwitchSpot);
    QVERIFY(!w.Model().FDirty());
    // Called directly, without opening the dialog. The switch must go through the model as one
    // undo step, which the count and the undo below confirm.
    QVERIFY(w.form->DuplicateSpotsForm()->SwitchSpot(*spot, !spot->Enabled));
    QVERIFY(w.Model().FDirty());
    QCOMPARE(w.Model().UndoStack().count(), 1);
    w.Model().Undo();
    QVERIFY(!w.Model().FDirty());
    // No dialog: the click does nothing.
    w.form->DuplicateDialog = nullptr;
    // A null DuplicateDialog must be seen before the operation starts, so FProcessing stays false
    // after the click.
    check->click();
    QVERIFY(!w.Model().FProcessing());

    // On the stack and a child of the form. Declared after w, it is destroyed first and leaves the
    // form's list of children, so the form does not delete it again.
    QDialog dialog(w.form.get());
    bool processingInside = false;
    int opened = 0;
    w.form->DuplicateDialog = [&] {
        ++opened;
        return &dialog;
    };
    TModalDriver driver;
    // Runs while the dialog is open. The state is read here because FProcessing is true only for
    // the time the button's operation lasts; the dialog must be closed for the click to return.
    driver.OnDialog = [&](QDialog* d) {
        processingInside = w.Model().FProcessing();
        w.Model().SetSpotEnabled(spot, false); // as the dialog's Off menu does
        d->accept();
    };
    check->click();
    QCOMPARE(opened, 1);
    QVERIFY(processingInside);
    QVERIFY(!w.Model().FProcessing());
    // The map is redrawn with the switched spot.
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(10, 10) & 0xFFFFFF, 0x808000u);
    // A running operation keeps it shut.
    QVERIFY(w.Model().RunOperation([&] { check->click(); }));
    // The click inside RunOperation came while another operation was running. The counter still at
    // 1 shows that it was refused and not put off until later.
    QCOMPARE(opened, 1);
}

namespace {
// Shortcuts go to the active window, so the window is activated before the key is sent. The same
// helper serves the forms that are built without TWindow.
void KeyUndo(QWidget* w) {
    Activate(w);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
}
// Redo has two shortcuts; y picks Ctrl+Y, otherwise Ctrl+Shift+Z is sent, so that callers can try
// both.
void KeyRedo(QWidget* w, bool y) {
    Activate(w);
    if (y)
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    else
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}
} // namespace

// One edit of undoRedoEachEdit on the window with two spots on one pixel, `first` the one the
// picker chooses; the steps it makes and whether the map shows its undo.
struct TWindowEdit {
    // Makes the edit and checks its direct effect. A failed QVERIFY in here returns from this
    // function alone, so the caller has to ask QTest whether the test has failed.
    std::function<void(TWindow& w, TModalDriver& driver, const TKDataRec* first,
                       const TKDataRec* second)>
        Run;
    // How many undo steps Run leaves behind. The test undoes exactly this many and then expects
    // the undo button to be disabled, so a wrong number fails there.
    int Steps = 1;
    // False where the edit leaves the picture unchanged, so a comparison of pictures would prove
    // nothing.
    bool MapShowsUndo = true;
};

void TstVarneloForm::undoRedoEachEdit_data() {
    QTest::addColumn<TWindowEdit>("edit");
    QTest::newRow("right click") << TWindowEdit{
        [](TWindow& w, TModalDriver& driver, const TKDataRec* first, const TKDataRec*) {
            // Two spots on the pixel: the picker chooses the first.
            driver.OnDialog = [](QDialog* d) { d->accept(); };
            Click(w.map, w.At(100, 120), Qt::RightButton);
            QVERIFY(!first->Enabled);
        }};
    // Two presses of the arrow pad are two steps: the first undo leaves the first press.
    QTest::newRow("arrow pad") << TWindowEdit{
        [](TWindow& w, TModalDriver& driver, const TKDataRec* first, const TKDataRec*) {
            driver.OnDialog = [](QDialog* d) { d->accept(); };
            Click(w.map, w.At(100, 120), Qt::LeftButton, Qt::ShiftModifier);
            QVERIFY(w.Model().DotEditing());
            w.Get("BtnDotEditRight")->click();
            w.Get("BtnDotEditRight")->click();
            // Ends the editing before the undo, so that the two moves are undone as steps of the
            // table and not from within the editing.
            w.Get("Button8")->click();
            QCOMPARE(first->OffX, 2);
            // Undo and redo once inside the edit: the offset goes 2, 1, 2, which shows the presses
            // as separate steps. Afterwards both are done again, as Steps = 2 expects.
            KeyUndo(w.form.get());
            QCOMPARE(first->OffX, 1);
            KeyRedo(w.form.get(), true);
            QCOMPARE(first->OffX, 2);
        },
        2};
    // On the shared pixel the other spot keeps the colour, so the map looks the same.
    QTest::newRow("duplicate check") << TWindowEdit{
        [](TWindow& w, TModalDriver& driver, const TKDataRec*, const TKDataRec* second) {
            // The order matters: the button fills the list of groups, the chosen group fills the
            // details, and the second row there is the spot b, which Off1 then switches off.
            driver.OnDialog = [&](QDialog* d) {
                d->findChild<QPushButton*>("Button1")->click();
                auto* groups = d->findChild<QTreeWidget*>("ListView1");
                groups->setCurrentItem(groups->topLevelItem(0));
                auto* details = d->findChild<QTreeWidget*>("ListView2");
                details->setCurrentItem(details->topLevelItem(1));
                d->findChild<QAction*>("Off1")->trigger();
                d->accept();
            };
            w.Get("Button11")->click();
            QVERIFY(!second->Enabled);
        },
        1, false};
    QTest::newRow("public table import") << TWindowEdit{
        [](TWindow& w, TModalDriver& driver, const TKDataRec* first, const TKDataRec*) {
            // A directory apart from the window's own, removed when Run returns. The import must
            // have finished reading by then, which trigger() ensures by returning after it.
            TTestDir files;
            QFile f(files.File("points.json"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Name, region and coordinates are those the test gives to the first spot, while the
            // second keeps other coordinates. So the imported place (50, 60) and the offset (1,
            // -1) go to the first one.
            f.write(R"([{"type": "k_NET", "code": "XYZ001", "name": "a", "region": "東京都",
                    "is_suspended": false, "location": {"latitude": 35.1234, "longitude": 139.1234},
                    "point": {"center_point": {"x": 50, "y": 60}, "offset": {"x": 1, "y": -1}}}])");
            f.close();
            const QString path = f.fileName();
            // Takes the place of the file dialog: the path for opening, an empty string for
            // saving. It captures the path by value, as the file object is gone once Run has
            // returned.
            w.form->JsonFileAsker = [path](bool save) { return save ? QString() : path; };
            w.Get<QToolButton>("BtnMore");
            w.form->findChild<QAction*>("ActImportJson")->trigger();
            QCOMPARE(driver.Texts.size(), 1);
            QCOMPARE(first->XPos, 50);
            QCOMPARE(first->OffX, 1);
        }};
}

// Takes one edit through undo and redo, first by key and then by button, and compares whole
// tables. Snapshot copies the records, so later changes to the table do not reach before and
// after.
void TstVarneloForm::undoRedoEachEdit() {
    QFETCH(TWindowEdit, edit);
    TWindow w;
    const TKDataRec* first = w.Add("a", 100, 120, [](TKDataRec& r) {
        r.SKeido = QStringLiteral("139.1234");
        r.SIdo = QStringLiteral("35.1234");
    });
    const TKDataRec* second = w.Add("b", 100, 120);
    w.Show();
    w.Zoom(90, 100);
    const std::vector<TKDataRec> before = Snapshot(w.Model().Table().Spots());
    TModalDriver driver;
    auto* undoButton = w.Get("BtnUndo");
    // The spots were added without undo steps, so what can be undone later is what the edit itself
    // made.
    QVERIFY(!undoButton->isEnabled());

    edit.Run(w, driver, first, second);
    // The edit's own checks stop Run but not this function. Going on would report differences that
    // merely follow from the first failure.
    if (QTest::currentTestFailed())
        return;
    const std::vector<TKDataRec> after = Snapshot(w.Model().Table().Spots());
    QVERIFY(after != before);
    QVERIFY(w.Model().FDirty());
    QVERIFY(undoButton->isEnabled());
    const QImage drawnAfter = w.Model().Images().DisplayBitmap.copy();
    const int steps = edit.Steps;

    for (int i = 0; i < steps; ++i)
        KeyUndo(w.form.get());
    QCOMPARE(Snapshot(w.Model().Table().Spots()), before);
    // Undoing back to the starting point is more than equal records: the table must also count as
    // unchanged and have no step left.
    QVERIFY(!w.Model().FDirty());
    QVERIFY(!undoButton->isEnabled());
    QVERIFY(w.Get("BtnRedo")->isEnabled());
    // The map shows the state after the step at once.
    if (edit.MapShowsUndo)
        QVERIFY(w.Model().Images().DisplayBitmap != drawnAfter);

    // Alternates the two redo shortcuts: the first step uses Ctrl+Shift+Z, the second, where there
    // is one, Ctrl+Y.
    for (int i = 0; i < steps; ++i)
        KeyRedo(w.form.get(), i % 2 == 1);
    QCOMPARE(Snapshot(w.Model().Table().Spots()), after);
    // The whole picture must be the same as right after the edit, so the redo has to redraw the
    // map and may not leave a trace of the state in between.
    QCOMPARE(w.Model().Images().DisplayBitmap, drawnAfter);
    QVERIFY(w.Model().FDirty());
    // The list shows the redone state too.
    auto* list = w.Get<QTreeView>("ListView1");
    QCOMPARE(list->model()->index(0, 3).data().toString(), QString::number(first->XPos));
    QCOMPARE(list->model()->index(0, 5).data().toString(),
             QString(first->OffX || first->OffY ? "!" : " "));

    // The small buttons step as the keys do.
    for (int i = 0; i < steps; ++i)
        w.Get("BtnUndo")->click();
    QCOMPARE(Snapshot(w.Model().Table().Spots()), before);
    for (int i = 0; i < steps; ++i)
        w.Get("BtnRedo")->click();
    QCOMPARE(Snapshot(w.Model().Table().Spots()), after);
}

void TstVarneloForm::undoBackToSavedStateAsksNothing() {
    TWindow w;
    const TKDataRec* spot = w.Add("a", 100, 120);
    w.Show();
    w.Zoom(90, 100);
    Click(w.map, w.At(100, 120), Qt::RightButton);
    QVERIFY(!spot->Enabled);
    KeyUndo(w.form.get());
    QVERIFY(spot->Enabled);
    TModalDriver driver;
    // If closing did ask, No would keep the window open, and close() would fail as well as the
    // check for texts.
    driver.Answers = {QMessageBox::No};
    QVERIFY(w.form->close());
    QVERIFY(driver.Texts.isEmpty());
}

void TstVarneloForm::undoDuringOperationDoesNothing() {
    TWindow w;
    const TKDataRec* spot = w.Add("a", 100, 120);
    w.Show();
    w.Zoom(90, 100);
    Click(w.map, w.At(100, 120), Qt::RightButton);
    // While the operation runs, both the key and the button are tried. Had either worked, the spot
    // would be on again at the check that follows.
    QVERIFY(w.Model().RunOperation([&] {
        KeyUndo(w.form.get());
        w.Get("BtnUndo")->click();
    }));
    QVERIFY(!spot->Enabled);
    // The same key works once the operation is over, so the refusal came from the running
    // operation and not from a key that missed the window.
    KeyUndo(w.form.get());
    QVERIFY(spot->Enabled);
}

void TstVarneloForm::extrasLeaveFixedLayout() {
    TWindow w;
    // The added controls sit in the free part of the top bar and overlap none of the fixed ones.
    const QStringList fixed = {"Button1", "Button9", "Button13", "Button12", "Button11",
                               "Button3", "Button2", "Label8",   "Label3",   "Label4",
                               "Label5",  "Label7",  "Panel2",   "GroupBox1"};
    for (const char* extra : {"BtnAutoFit", "BtnUndo", "BtnRedo", "BtnMore"}) {
        QWidget* e = w.Get<QWidget>(extra);
        const QRect r(e->mapTo(w.form.get(), QPoint(0, 0)), e->size());
        // 65 is the lower edge of the strip at the top that the added controls must stay within.
        QVERIFY2(r.bottom() < 65, extra);
        for (const QString& name : fixed) {
            QWidget* f = w.form->findChild<QWidget*>(name);
            if (!f)
                continue;
            const QRect fr(f->mapTo(w.form.get(), QPoint(0, 0)), f->size());
            QVERIFY2(!r.intersects(fr), qPrintable(QString("%1 over %2").arg(extra, name)));
        }
    }
    // The menu names the program folder in use.
    w.form->ProgramFolderLine = QStringLiteral("program folder: ") + w.dir.Path();
    auto* menu = w.form->findChild<QMenu*>("PopupMenuMore");
    // The text is filled in when the menu is about to open. Sending the signal by name does that
    // without showing a popup, which would have to be closed again.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QCOMPARE(w.form->findChild<QAction*>("ActProgramFolder")->text(),
             QStringLiteral("program folder: ") + w.dir.Path());
}

void TstVarneloForm::areaCodeButton() {
    TWindow w;
    int runs = 0;
    w.form->AreaCodeBatch = [&] { ++runs; };
    auto* button = w.Get("Button9");
    // The button starts disabled, and click() does nothing on a disabled button. Enabling it by
    // hand stands for the table it waits for.
    button->setEnabled(true);
    button->click();
    QCOMPARE(runs, 1);
}

void TstVarneloForm::trace100WithoutFile() {
    TWindow w;
    auto* button = w.Get("Button12");
    // Enabled by hand, as without a table the button is disabled and the click would be ignored.
    // The test directory holds no Trace100.dat, so the message about the missing file follows.
    button->setEnabled(true);
    TModalDriver driver;
    button->click();
    QCOMPARE(driver.Texts, QStringList{"Trace100.dat がカレントフォルダに見つかりませんでした。"});
    QCOMPARE(driver.Icons.value(0), QMessageBox::NoIcon);
}

// Updates a table that lacks one station and follows that station through the message, the report,
// the list and undo. Its index 10 is known from the way the file is built, so the row it comes
// back in can be checked.
void TstVarneloForm::updateOnDemo() {
    // Last month's table: the demo's, saved, less one station, with one switched off.
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    QString dropped;
    {
        // The model that builds the file lives in this block alone and is gone before the form
        // opens the same directory.
        TRecorder view;
        TVarneloModel made(view, dir.Path());
        made.Create();
        QVERIFY(made.CreateDat());
        dropped = made.Table()[10]->Code;
        QByteArray dat = MakeDataFile(made.Table().Spots());
        const int line = int(dat.indexOf("\r\n", 0)); // the header
        int from = line;
        // Starts at the line end of the header, and ten steps lead to the line end of record 9.
        // What lies between there and the next line end is one line break and record 10, so
        // removing it leaves the lines around it whole.
        for (int i = 0; i < 10; ++i)
            from = int(dat.indexOf("\r\n", from + 2));
        const int to = int(dat.indexOf("\r\n", from + 2));
        dat.remove(from, to - from);
        dir.Write("Kansokuten.dat", dat);
    }
    const QByteArray lastMonth = dir.Read("Kansokuten.dat");
    TVarneloForm form(dir.Path());
    form.CreateDialogs();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TModalDriver driver;
    form.findChild<QAction*>("UpdateData")->trigger();
    QCOMPARE(driver.Texts.size(), 1);
    QVERIFY2(driver.Texts[0].startsWith(QStringLiteral("今日のリストで更新: ")) &&
                 driver.Texts[0].contains(QStringLiteral("新しい観測点 1 点")),
             qPrintable(driver.Texts[0]));
    auto* list = form.findChild<QTreeView*>("ListView1");
    // One more than the file holds: the list of today brings the removed station back. The undo
    // below goes back to 1748.
    QCOMPARE(list->model()->rowCount(), 1749);
    QVERIFY(!form.findChild<QAbstractButton*>("Button1")->isEnabled());
    // The update changes the table in memory; the file on disk stays as it was until the user
    // saves.
    QCOMPARE(dir.Read("Kansokuten.dat"), lastMonth);

    // "その他" > "更新の報告...": one row, the new station; a double click finds it.
    QAction* report = form.findChild<QAction*>("ActUpdateReport");
    // The action's enabled state is brought up to date when the menu is about to open, so the
    // signal has to come before the check.
    emit form.findChild<QMenu*>("PopupMenuMore")->aboutToShow();
    QVERIFY(report->isEnabled());
    report->trigger();
    TUpdateReportForm* shown = form.UpdateReportForm();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->Rows->rowCount(), 1);
    QCOMPARE(shown->Rows->item(0, 0)->text(), QStringLiteral("new"));
    QCOMPARE(shown->Rows->item(0, 2)->text(), dropped);
    emit shown->Rows->cellDoubleClicked(0, 0);
    // The new station is put back in its old place, index 10, and not at the end of the table.
    QCOMPARE(form.SelectedRow(), 10);
    // Beside the window where the screen has room, never over its map and list.
    const QRect screen = form.screen()->availableGeometry();
    const QRect main = form.frameGeometry();
    const QRect beside = shown->frameGeometry();
    QVERIFY(screen.contains(beside.topLeft()));
    // Whether there is room depends on the screen the test runs on. Without this condition the
    // check would fail on a narrow one, where the report has to cover part of the window.
    if (screen.width() >= main.width() + beside.width())
        QVERIFY2(!beside.intersects(main), qPrintable(QStringLiteral("%1,%2 over %3,%4 %5")
                                                          .arg(beside.x())
                                                          .arg(beside.y())
                                                          .arg(main.x())
                                                          .arg(main.y())
                                                          .arg(main.width())));
    // Heads in the window's language; the file keeps its own.
    QCOMPARE(shown->Rows->horizontalHeaderItem(0)->text(), QStringLiteral("種類"));
    QCOMPARE(shown->Rows->horizontalHeaderItem(2)->text(), QStringLiteral("コード"));
    // Enter on the row goes to its station too, and the report stays.
    form.SelectRow(0);
    // The double click had already selected row 10, so row 0 was selected first. The key goes to
    // the report, which therefore needs to be the active window with the focus in its table.
    shown->activateWindow();
    shown->Rows->setFocus();
    shown->Rows->setCurrentCell(0, 0);
    QTest::keyClick(shown->Rows, Qt::Key_Return);
    QVERIFY(shown->isVisible());
    QCOMPARE(form.SelectedRow(), 10);

    // Ctrl+Z: last month's table as it was loaded; the report goes with the update.
    KeyUndo(&form);
    QCOMPARE(list->model()->rowCount(), 1748);
    // The table as loaded is the clean state, so undoing the update leaves nothing to save. The
    // redo makes it unsaved again.
    QVERIFY(!form.Model().FDirty());
    QVERIFY(!shown->isVisible());
    emit form.findChild<QMenu*>("PopupMenuMore")->aboutToShow();
    QVERIFY(!report->isEnabled());
    KeyRedo(&form, false);
    QCOMPARE(list->model()->rowCount(), 1749);
    QVERIFY(form.Model().FDirty());
}

// Runs the usual way of working on the demo data in order: new table, automatic fit, Trace100
// import, temporary save, save, close. Each part starts from the state the one before it left.
void TstVarneloForm::newTableOnDemo() {
    // The demo's station lists and image, served over file://, as scripts/make-demo lays them.
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    TVarneloForm form(dir.Path());
    form.CreateDialogs();
    form.show();
    // Made before the first action. A message box opened without the driver would wait for an
    // answer and stop the test.
    TModalDriver driver;
    form.findChild<QAction*>("CreateNewData")->trigger();
    QVERIFY2(driver.Texts.isEmpty(), qPrintable(driver.Texts.join("\n")));
    auto* list = form.findChild<QTreeView*>("ListView1");
    QCOMPARE(list->model()->rowCount(), form.Model().Table().Count());
    QVERIFY(form.Model().Table().Count() > 1000);
    QVERIFY(!form.findChild<QAbstractButton*>("Button1")->isEnabled());
    QVERIFY(form.findChild<QAbstractButton*>("Button12")->isEnabled());
    QVERIFY(form.findChild<QLabel*>("Label8")->text().startsWith("(残り: "));
    QVERIFY2(form.findChild<QLabel*>("StatusLine")
                 ->text()
                 .startsWith(QStringLiteral("観測点 %1 点、要確認 ")
                                 .arg(TVarneloModel::Grouped(form.Model().Table().Count()))),
             qPrintable(form.findChild<QLabel*>("StatusLine")->text()));
    // The map shows the image with the spots.
    const QImage shot = form.findChild<QWidget*>("PaintBox1")->grab().toImage();
    // Counts the pixels that are not white, as the comparison adds 0 or 1. The exact picture
    // depends on the demo data, so the test asks for a lower bound.
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            coloured += (shot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    QVERIFY(coloured > 1000);

    // The automatic fit: one step, the boxes show the fitted calibration, undo restores both.
    const std::vector<TKDataRec> built = Snapshot(form.Model().Table().Spots());
    // The fit changes both the spots and the calibration. The text from before is kept to show
    // that one undo brings both back together.
    const QString x0 = form.findChild<QLineEdit*>("EditX0")->text();
    driver.Texts.clear();
    form.findChild<QAbstractButton*>("BtnAutoFit")->click();
    QCOMPARE(driver.Texts.size(), 1);
    QVERIFY2(driver.Texts[0].startsWith("自動補正: "), qPrintable(driver.Texts[0]));
    QVERIFY(Snapshot(form.Model().Table().Spots()) != built);
    QCOMPARE(form.findChild<QLineEdit*>("EditX0")->text(),
             form.Model().Table().CalibrationTexts().X0);
    const std::vector<TKDataRec> fitted = Snapshot(form.Model().Table().Spots());
    KeyUndo(&form);
    QCOMPARE(Snapshot(form.Model().Table().Spots()), built);
    QCOMPARE(form.findChild<QLineEdit*>("EditX0")->text(), x0);
    KeyRedo(&form, false);
    QCOMPARE(Snapshot(form.Model().Table().Spots()), fitted);
    driver.Texts.clear();

    // Trace100 finds its 100 stations and is then done.
    form.findChild<QAbstractButton*>("Button12")->click();
    QCOMPARE(driver.Texts, QStringList{"インポート数: 100"});
    QVERIFY(!form.findChild<QAbstractButton*>("Button12")->isEnabled());
    QVERIFY(form.Model().Table().T100Proccessed());
    // The import is one undo step, the button's state with it.
    auto indexed = [&] {
        // A T100Index of 255 stands for a spot without an index: after the undo the count is 0,
        // after the import it is 100.
        int n = 0;
        for (auto* r : form.Model().Table())
            n += r->T100Index != 255;
        return n;
    };
    QCOMPARE(indexed(), 100);
    // The step holds more than the records: the flag that the import has been done goes back with
    // it, and the button is enabled again so that the import can be repeated.
    KeyUndo(&form);
    QCOMPARE(indexed(), 0);
    QVERIFY(!form.Model().Table().T100Proccessed());
    QVERIFY(form.findChild<QAbstractButton*>("Button12")->isEnabled());
    KeyRedo(&form, true);
    QCOMPARE(indexed(), 100);
    QVERIFY(!form.findChild<QAbstractButton*>("Button12")->isEnabled());
    form.findChild<QAbstractButton*>("Button3")->click(); // "一時保存"
    QVERIFY(QFileInfo::exists(dir.File("Kansokuten.tmp")));
    // Saving writes the table; the unchanged window then closes without a question.
    form.findChild<QAbstractButton*>("Button2")->click();
    QVERIFY(QFileInfo::exists(dir.File("Kansokuten.dat")));
    QVERIFY(form.close());
    // Texts was cleared before the import, so its one message is the whole content: neither the
    // saves nor the closing asked a question.
    QCOMPARE(driver.Texts.size(), 1);
}

// Goes through the review queue by keyboard. The five spots are laid out so that one needs no
// review and the other four are in the queue for a doubt, a shared pixel and a missing dot.
void TstVarneloForm::reviewQueueByKeys() {
    TWindow w;
    const TKDataRec* plain = w.Add("plain", 20, 20);
    // The fit put it on the dot at (101, 120), not sure.
    const TKDataRec* moved = w.Add("moved", 100, 120, [](TKDataRec& r) {
        r.OffX = 1;
        r.FitDoubt = true;
    });
    const TKDataRec* twinA = w.Add("twinA", 200, 200);
    const TKDataRec* twinB = w.Add("twinB", 200, 200);
    const TKDataRec* nodot = w.Add("nodot", 300, 300);
    // Dots are drawn where the spots are, for the fitted one at its moved place (101, 120). The
    // pixel (300, 300) is left out, and that puts nodot into the queue.
    PutDots(w.Model(), {{20, 20}, {101, 120}, {200, 200}});
    w.Show();
    auto* count = w.Get<QLabel>("LabelReview");
    QCOMPARE(count->text(), QStringLiteral("要確認 4"));
    QVERIFY(w.Get("BtnNext")->isEnabled());
    auto* status = w.Get<QLabel>("StatusLine");
    const TMapViewState& v = w.form->Editor().View;

    // F3: the fit's doubt first, in the zoomed view centred on it, its dot being edited.
    Key(w.form.get(), Qt::Key_F3);
    QCOMPARE(w.SelectedRow(), 1);
    QVERIFY(v.Large);
    QCOMPARE(w.Get("Button5")->text(), QStringLiteral("標準"));
    // Centred on the dot as drawn, not on the computed pixel: 101 - 44 = 57 and 120 - 50 = 70.
    // With XPos alone the first would be 56.
    QCOMPARE(QPoint(v.DispX, v.DispY), QPoint(101 - 44, 120 - 50));
    QVERIFY(w.Model().DotEditing());
    QCOMPARE(w.Model().EditingRec(), moved);
    QVERIFY2(status->text().startsWith(QStringLiteral("要確認 1/4: 東京都moved")),
             qPrintable(status->text()));
    // The arrow keys move the dot; Enter accepts it and goes on to the next.
    Key(w.form.get(), Qt::Key_Right);
    // Right and then left bring the offset back to 1. The station stays the current one in spite
    // of the moves, and Enter accepts it with the offset it has then.
    QCOMPARE(moved->OffX, 2);
    Key(w.form.get(), Qt::Key_Left);
    QCOMPARE(moved->OffX, 1);
    Key(w.form.get(), Qt::Key_Return);
    QVERIFY(w.Model().IsReviewed(*moved));
    QCOMPARE(w.Model().EditingRec(), twinA);
    QCOMPARE(count->text(), QStringLiteral("要確認 3"));
    // The list's "c" of an accepted station no longer shows "!".
    auto* list = w.Get<QTreeView>("ListView1");
    QCOMPARE(list->model()->index(1, 5).data().toString(), QStringLiteral("✓"));
    // Space switches the shared pixel's first station off: the pixel is no longer shared.
    Key(w.form.get(), Qt::Key_Space);
    QVERIFY(!twinA->Enabled);
    // Of the three left, twinA is off and twinB no longer shares its pixel with a switched-on
    // spot, so nodot remains.
    QCOMPARE(count->text(), QStringLiteral("要確認 1"));
    // N goes on (twinB left the queue with twinA), P and Shift+F3 go back.
    Key(w.form.get(), Qt::Key_N);
    QCOMPARE(w.Model().EditingRec(), nodot);
    // With one station in the queue there is nothing to go back to, so the step stays on it and
    // the editing continues.
    Key(w.form.get(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.Model().EditingRec(), nodot);
    Key(w.form.get(), Qt::Key_Return);
    // Accepting the last station ends the editing as there is none to go on to, and the status
    // line says so.
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(count->text(), QStringLiteral("要確認 0"));
    QCOMPARE(status->text(),
             QStringLiteral("東京都nodot を確認しました。要確認の観測点はもうありません"));
    Key(w.form.get(), Qt::Key_F3);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(status->text(), QStringLiteral("要確認の観測点はありません"));
    QVERIFY(plain->Enabled && twinB->Enabled);
    // Esc ends an editing like "終".
    Click(w.map, w.At(20, 20), Qt::LeftButton, Qt::ShiftModifier);
    // The spot clicked here was not in the queue. Editing by mouse works for it all the same, and
    // Esc ends both kinds.
    QVERIFY(w.Model().DotEditing());
    Key(w.form.get(), Qt::Key_Escape);
    QVERIFY(!w.Model().DotEditing());
    QVERIFY(!w.Get("Button8")->isVisible());
}

void TstVarneloForm::zoomOpensCentred_data() {
    // Three ways to choose the centre, in order of precedence: the selected row, the mouse over
    // the map, the part with the most stations. The first data row sets the mouse as well, to show
    // that the selection wins.
    QTest::addColumn<int>("row");      // selected row, -1 for none
    QTest::addColumn<QPoint>("hover"); // mouse over the standard view, (-1, -1) for none
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("selected station") << 1 << QPoint(10, 10) << QPoint(300 - 44, 380 - 50);
    QTest::newRow("mouse") << -1 << QPoint(150, 160) << QPoint(150 - 44, 160 - 50);
    // Two of the three stations lie in the lower right.
    QTest::newRow("busiest part") << -1 << QPoint(-1, -1) << QPoint(310 - 87, 390 - 99);
}

void TstVarneloForm::zoomOpensCentred() {
    QFETCH(int, row);
    QFETCH(QPoint, hover);
    QFETCH(QPoint, origin);
    TWindow w;
    w.Add("a", 20, 30);
    w.Add("b", 300, 380);
    w.Add("c", 310, 390);
    w.Show();
    w.form->SelectRow(row);
    // A move without a pressed button, as when the mouse passes over the map. Where hover is (-1,
    // -1) no event is sent, so there is no last mouse position to use.
    if (hover.x() >= 0)
        SendMouse(w.map, QEvent::MouseMove, hover, Qt::NoButton, Qt::NoButton);
    w.Get("Button5")->click();
    const TMapViewState& v = w.form->Editor().View;
    QVERIFY(v.Large);
    // The wanted origins are given before the limits. For the selected station (256, 330) becomes
    // (256, 300), since 400 - 100 = 300 is the lowest origin. The busiest part starts at (223,
    // 291) and ends at (310, 390), which holds the stations b and c.
    QCOMPARE(QPoint(v.DispX, v.DispY),
             QPoint(std::clamp(origin.x(), 0, 264), std::clamp(origin.y(), 0, 300)));
}

// Enter in the list starts editing in two ways. For a station outside the queue it edits that dot
// alone; for one in the queue it joins the review, so the next Enter accepts the station.
void TstVarneloForm::enterOnRowStartsEditing() {
    TWindow w;
    w.Add("a", 10, 10);
    // Looked at already: outside the queue.
    const TKDataRec* b = w.Add("b", 200, 150);
    // Marked as reviewed before the window is shown. Otherwise this station would be in the queue,
    // and the first Enter would take the other way.
    EditTable(w.Model(), [b](TSpotTable& t) { t.SetReviewed(*b, true); });
    w.Show();
    w.Zoom(0, 0);
    auto* list = w.Get<QTreeView>("ListView1");
    // Enter is first pressed with the focus in the list. The arrow keys must then move the dot and
    // not the list's current row, and Esc gives the focus back to the list.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    // Enter on a row outside the queue zooms in on the station and starts editing its dot.
    Key(w.form.get(), Qt::Key_Return);
    const TMapViewState& v = w.form->Editor().View;
    QVERIFY(v.Large);
    QCOMPARE(QPoint(v.DispX, v.DispY), QPoint(156, 100));
    QCOMPARE(w.Model().EditingRec(), w.Model().Table()[1]);
    QVERIFY(w.Get<QLabel>("StatusLine")->text().startsWith(QStringLiteral("点編集: 東京都b (")));
    Key(w.form.get(), Qt::Key_Right);
    QCOMPARE(w.Model().Table()[1]->OffX, 1);
    Key(w.form.get(), Qt::Key_Escape);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(w.form->focusWidget(), list);
    // A station of the queue is visited as the queue does, so Enter then goes on from it.
    list->setCurrentIndex(list->model()->index(0, 0));
    Key(w.form.get(), Qt::Key_Return);
    QCOMPARE(w.Model().EditingRec(), w.Model().Table()[0]);
    QVERIFY2(
        w.Get<QLabel>("StatusLine")->text().startsWith(QStringLiteral("要確認 1/1: 東京都a (")),
        qPrintable(w.Get<QLabel>("StatusLine")->text()));
    // The same key now accepts station a. It was the last in the queue, so the editing ends and
    // the count drops to 0.
    Key(w.form.get(), Qt::Key_Return);
    QVERIFY(!w.Model().DotEditing());
    QCOMPARE(w.form->Editor().ReviewCount(), 0);
    list->setCurrentIndex(list->model()->index(1, 0));
    // A double click marks the station on the map.
    w.form->Editor().ListView1DblClick();
    QCOMPARE(w.Model().Images().DisplayBitmap.pixel(198, 148) & 0xFFFFFF, 0xFF0000u);
    // In the standard view the marker is ringed so it can be found among the dots.
    w.Get("Button5")->click();
    QVERIFY(!v.Large);
    QVERIFY(w.Model().MarkerAt());
    const QImage shot = w.Grab();
    // Eight pixels to the right of the marked station at (200, 150), on the ring. The check looks
    // at the red part alone, so a blended edge of the ring still passes when its red is full.
    QCOMPARE(shot.pixel(208, 150) & 0xFF0000, 0xFF0000u);
    w.Get("Button7")->click();
    QVERIFY(!w.Model().MarkerAt());
}

void TstVarneloForm::arrowPadGreysAtLimit() {
    TWindow w;
    const TKDataRec* spot = w.Add("a", 100, 120, [](TKDataRec& r) {
        r.OffX = 1;
        r.OffY = -2;
    });
    w.Show();
    w.Zoom(90, 100);
    // Clicked at the drawn dot, (100 + 1, 120 - 2) = (101, 118), since that is where the spot is
    // found.
    Click(w.map, w.At(101, 118), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(w.Model().DotEditing());
    // The offset -2 is at the limit before a button has been pressed, so the pad's state must be
    // set when the editing starts and not just after a move.
    QVERIFY(!w.Get("BtnDotEditUp")->isEnabled());
    QVERIFY(w.Get("BtnDotEditDown")->isEnabled());
    QVERIFY(w.Get("BtnDotEditRight")->isEnabled());
    w.Get("BtnDotEditRight")->click();
    QVERIFY(!w.Get("BtnDotEditRight")->isEnabled());
    QVERIFY(w.Get("BtnDotEditLeft")->isEnabled());
    // A key at the limit moves nothing either.
    Key(w.form.get(), Qt::Key_Right);
    // The key does not go through the disabled button, so the limit has to hold for it separately.
    QCOMPARE(spot->OffX, 2);
    Key(w.form.get(), Qt::Key_Down);
    QCOMPARE(spot->OffY, -1);
    // One step down leaves the limit, and the button for going up must come back with it.
    QVERIFY(w.Get("BtnDotEditUp")->isEnabled());
}

void TstVarneloForm::saveSaysWhatItWrote() {
    TWindow w;
    // One station has an area code and the other has none. Together with the missing Trace100
    // import this gives the two entries in the list of what is missing.
    w.Add("a", 10, 10, [](TKDataRec& r) { r.AreaCode = 101; });
    w.Add("b", 20, 20, [](TKDataRec& r) { r.AreaCode = 0; });
    w.Show();
    w.Model().SetTableCounts(w.Model().Table().T100Proccessed(), 1);
    auto* status = w.Get<QLabel>("StatusLine");
    TModalDriver driver;
    driver.Answers = {QMessageBox::Yes};
    Key(w.form.get(), Qt::Key_S, Qt::ControlModifier);
    // The save by key may start in a later pass of the event loop, so the question is waited for
    // before its text is compared.
    QTRY_COMPARE(driver.Texts.size(), 1);
    QCOMPARE(driver.Texts, QStringList{"データが不完全です。データを保存しますか？\n"
                                       "不足: 地域コードのない観測点 1 点、Trace100 の取り込み"});
    QCOMPARE(status->text(), QStringLiteral("Kansokuten.dat に 2 点を保存しました"));
    QVERIFY(QFileInfo::exists(w.dir.File("Kansokuten.dat")));
    w.Get("Button3")->click();
    QCOMPARE(status->text(), QStringLiteral("Kansokuten.tmp に 2 点を保存しました"));
}

// Checks that each push and tool button can be reached with Tab and tells its key in the tooltip.
// Check and radio buttons are left out, and so are buttons of the dialogs.
void TstVarneloForm::everyButtonByTabAndKey() {
    TWindow w;
    w.Add("a", 10, 10);
    w.Show();
    // Walk the focus chain from the start button once round.
    QSet<QWidget*> reached;
    QWidget* start = w.Get("Button1");
    QWidget* f = start;
    // The focus chain is a ring through the window's widgets and comes back to where it began. It
    // also holds hidden and disabled widgets, so buttons that still wait for a table are found.
    do {
        reached.insert(f);
        f = f->nextInFocusChain();
    } while (f != start && reached.size() < 1000);
    for (QAbstractButton* b : w.form->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) ||
            b->window() != w.form.get())
            continue;
        const QString name = b->objectName();
        QVERIFY2(b->focusPolicy() & Qt::TabFocus, qPrintable(name));
        QVERIFY2(reached.contains(b), qPrintable(name));
        // A tooltip must have something in brackets, which is where the key is given, as in
        // "(Ctrl+D)". For a button with a shortcut of its own, the next check compares the key
        // itself.
        QVERIFY2(b->toolTip().contains(QRegularExpression(R"(\(.+\))")), qPrintable(name));
        if (!b->shortcut().isEmpty())
            QVERIFY2(b->toolTip().contains(b->shortcut().toString(QKeySequence::NativeText)),
                     qPrintable(name));
    }
}

void TstVarneloForm::windowGrows() {
    TWindow w;
    for (int i = 0; i < 40; ++i)
        w.Add(QString("s%1").arg(i), 10 + i, 10 + i);
    w.Show();
    auto* list = w.Get<QTreeView>("ListView1");
    const QRect listBefore = list->geometry();
    // 500 pixels wider and 311 higher than the first size, 700 by 489. The checks below name the
    // control that takes each part.
    w.form->resize(1200, 800);
    QApplication::processEvents();
    // Too low for the map at twice its size: the map takes the extra height (the zoomed view
    // shows more), the list the extra width, and its columns stay beside the names.
    QCOMPARE(list->height(), listBefore.height() + 800 - 489);
    QCOMPARE(list->width(), listBefore.width() + 1200 - 700);
    QVERIFY(w.map->width() == 352 && w.map->height() == 400 + 800 - 489);
    const TMapViewState& v = w.form->Editor().View;
    // One map pixel takes four view pixels, so the higher map shows 711 / 4 = 177 map pixels from
    // top to bottom instead of 100.
    QCOMPARE(v.SourceWidth(), w.map->width() / 4);
    QCOMPARE(v.SourceHeight(), w.map->height() / 4);
    QCOMPARE(w.Get<QLabel>("StatusLine")->geometry().bottom(), 799);
    const int end = list->header()->sectionViewportPosition(5) + list->header()->sectionSize(5);
    QVERIFY(end < 400 && end < list->viewport()->width());
    // The zoomed part stays inside the map when the view grows at the bottom right.
    w.form->resize(700, 489);
    // The farthest origin the small window allows. When the view grows to 177 map pixels in
    // height, 300 + 177 would pass the map's 400, so DispY has to go back to 223.
    w.Zoom(264, 300);
    w.form->resize(1200, 800);
    QApplication::processEvents();
    QCOMPARE(v.DispX + v.SourceWidth(), 352);
    QCOMPARE(v.DispY + v.SourceHeight(), 400);
    // Smaller than the layout, the window scrolls rather than hiding controls.
    w.form->resize(500, 300);
    QApplication::processEvents();
    // The map keeps its size, and so the dot under a given view position stays the same. The
    // scroll area gives access to what does not fit.
    QCOMPARE(w.map->size(), QSize(352, 400));
    QVERIFY(w.Get<QScrollArea>("ScrollArea")->verticalScrollBar()->isVisible());
    // The status line stays in sight, and the queue scrolls the edited dot into sight.
    const QRect line(w.Get<QLabel>("StatusLine")->mapTo(w.form.get(), QPoint(0, 0)),
                     w.Get<QLabel>("StatusLine")->size());
    QVERIFY(w.form->rect().contains(line));
    // Row 39 gets an offset and with it a place in the review queue, where the step below must
    // come to it first.
    EditTable(w.Model(), [](TSpotTable& t) { t.Record(*t[39]).OffY = 1; });
    w.form->Editor().StepReview(true);
    QCOMPARE(w.Model().EditingRec(), w.Model().Table()[39]);
    QVERIFY(w.Get<QScrollArea>("ScrollArea")->verticalScrollBar()->value() > 0);
}

void TstVarneloForm::placeOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("placed");
    // The frame is centred, not the window inside it: (1920 - 708) / 2 = 606 and (1040 - 525) / 2
    // = 257, where the frame adds 8 and 36 pixels to 700 by 489. The third row adds the screen's
    // own left edge: 1920 + (800 - 700) / 2 = 1970.
    QTest::newRow("roomy screen") << QRect(0, 0, 1920, 1040) << QSize(8, 36)
                                  << QRect(606, 257, 700, 489);
    // 1280 x 800 at 200 %: 640 x 400 logical pixels, less a 24-pixel panel.
    QTest::newRow("1280 x 800 at 200 %")
        << QRect(0, 24, 640, 376) << QSize(8, 36) << QRect(0, 24, 632, 340);
    QTest::newRow("offset screen")
        << QRect(1920, 0, 800, 600) << QSize(0, 0) << QRect(1970, 55, 700, 489);
}

void TstVarneloForm::placeOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QRect, placed);
    const QRect r = TVarneloForm::PlaceOnScreen(QSize(700, 489), available, frame);
    QCOMPARE(r, placed);
    // The rectangle gives the frame's top left corner with the size of the window inside it. With
    // the frame added it must still lie within the available area, also on a screen that is too
    // small for the full size.
    QVERIFY(available.contains(QRect(r.topLeft(), r.size() + frame)));
}

void TstVarneloForm::frameKeptOnScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("at");
    const QRect scaled(0, 0, 960, 540); // 1920 x 1080 at a scale factor of 2
    QTest::newRow("inside stays") << QRect(100, 20, 708, 511) << scaled << QPoint(100, 20);
    QTest::newRow("title bar above the screen")
        << QRect(126, -6, 708, 540) << scaled << QPoint(126, 0);
    // Moved back by just as much as is needed: 960 - 708 = 252 and 540 - 511 = 29.
    QTest::newRow("past the right and bottom")
        << QRect(400, 100, 708, 511) << scaled << QPoint(252, 29);
    // The bottom edge alone would ask for 540 - 600 = -60. The top edge has the last word, so the
    // title bar stays in reach and the lower end is cut off instead.
    QTest::newRow("taller than the screen: the title bar shows")
        << QRect(10, 5, 708, 600) << scaled << QPoint(10, 0);
    // The limits are those of the given screen, not of the whole desktop: 1900 is moved to 1920,
    // where this screen begins.
    QTest::newRow("second screen")
        << QRect(1900, 10, 708, 511) << QRect(1920, 0, 1280, 1024) << QPoint(1920, 10);
}

void TstVarneloForm::frameKeptOnScreen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, at);
    QCOMPARE(TVarneloForm::FrameInside(frame, available), at);
}

void TstVarneloForm::updateReportPlace_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("at");
    const QRect fullHd(0, 0, 1920, 1050);
    // The report stands directly beside the frame, 607 + 708 = 1315, at the same height.
    QTest::newRow("right of the window")
        << QRect(607, 270, 708, 515) << fullHd << QPoint(1315, 270);
    // On the right the report would end at 1908 + 570 = 2478, past 1920, so it goes to the left at
    // 1200 - 570 = 630.
    QTest::newRow("left when the right is full")
        << QRect(1200, 100, 708, 515) << fullHd << QPoint(630, 100);
    // Neither 758 + 570 nor 50 - 570 is on a screen 1024 wide. The report then goes to the right
    // edge, 1024 - 570 = 454, and covers part of the window.
    QTest::newRow("at the screen's edge when neither side has room")
        << QRect(50, 0, 708, 515) << QRect(0, 0, 1024, 768) << QPoint(454, 0);
    // At the window's height the report would end at 700 + 515 = 1215. It is moved up to 1050 -
    // 515 = 535.
    QTest::newRow("kept above the bottom") << QRect(0, 700, 708, 515) << fullHd << QPoint(708, 535);
}

void TstVarneloForm::updateReportPlace() {
    QFETCH(QRect, window);
    QFETCH(QRect, available);
    QFETCH(QPoint, at);
    QCOMPARE(TUpdateReportForm::PlaceBeside(window, QSize(570, 515), available), at);
}

// Settles the whole demo table after an automatic fit with Enter alone. One press must settle one
// station, so the number of presses has to equal the length of the queue at the start.
void TstVarneloForm::demoSettledByKeyboard() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    TVarneloForm form(dir.Path());
    form.CreateDialogs();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TModalDriver driver;
    form.findChild<QAction*>("CreateNewData")->trigger();
    form.findChild<QAbstractButton*>("BtnAutoFit")->click();
    QCOMPARE(driver.Texts.size(), 1);
    TVarneloModel& m = form.Model();
    // The stations marked "!" in the list's column "c".
    auto* list = form.findChild<QTreeView*>("ListView1");
    auto moved = [&] {
        // Read from the list model and not from the records, so the count is that of the marks a
        // user sees. Inactive spots are left out.
        int n = 0;
        for (auto* s : m.Table())
            n += s->Active && list->model()->index(s->Index, 5).data().toString() == "!";
        return n;
    };
    const int before = moved();
    QVERIFY(before > 10);
    // Counted from the records and compared with the number in the status line, which the fit has
    // written.
    int doubts = 0;
    for (auto* s : m.Table())
        doubts += s->Active && s->FitDoubt;
    QVERIFY(doubts > 0);
    QVERIFY(form.findChild<QLabel*>("StatusLine")
                ->text()
                .contains(QStringLiteral("不確か %1,").arg(doubts)));
    auto* count = form.findChild<QLabel*>("LabelReview");
    const int queued = form.Editor().ReviewCount();
    QCOMPARE(count->text(), QStringLiteral("要確認 %1").arg(queued));
    QVERIFY(form.findChild<QLabel*>("StatusLine")->text().contains(QString::number(queued)));
    // F3 goes to the first station; Enter accepts each and goes on, until none is left.
    Activate(&form);
    QTest::keyClick(&form, Qt::Key_F3);
    QVERIFY(m.DotEditing());
    int presses = 0;
    // The bound lets the loop run once more than the queue is long. If Enter stopped shortening
    // the queue, the loop would still end, and the comparison of presses after it would fail.
    while (m.DotEditing() && presses <= queued) {
        QVERIFY(m.EditingRec());
        // The list follows the queue: the row selected is that of the station whose dot is being
        // edited, before it is accepted.
        QCOMPARE(form.SelectedRow(), m.EditingRec()->Index);
        QTest::keyClick(&form, Qt::Key_Return);
        ++presses;
    }
    QCOMPARE(presses, queued);
    qInfo(
        "\"!\" stations after the fit: %d (the fit's doubts: %d); settled with %d presses of Enter",
        before, doubts, presses);
    // What keeps its "!" is exactly the dots the fit moved while sure of them: no reason to look.
    int sureMoves = 0;
    // Built from the records' own fields: moved from the computed pixel, sure, and not reviewed. A
    // station accepted with Enter is reviewed, so it is not counted even if the fit had moved it.
    for (auto* s : m.Table())
        sureMoves += s->Active && s->FitSure && s->PixelSource == psComputed && !m.IsReviewed(*s) &&
                     (s->OffX != 0 || s->OffY != 0);
    // Without a sure move the comparison below could pass as 0 and 0 and prove nothing.
    QVERIFY(sureMoves > 0);
    QCOMPARE(moved(), sureMoves);
    QCOMPARE(count->text(), QStringLiteral("要確認 0"));
    // The one text is the report of the fit. Going through the queue must not bring up a message
    // box.
    QVERIFY(driver.Texts.size() == 1);
}

// Written out because QTEST_MAIN leaves no place for InitApplication between the making of
// QApplication and the first test. The object with the tests is destroyed before the application,
// as it is declared after it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TVarneloForm::InitApplication();
    TstVarneloForm t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_varneloform.moc"
