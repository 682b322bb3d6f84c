// The mouse, pad and list actions of the map on the window model, without widgets.

#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "model/TMapEditor.h"

#include <QtTest>

namespace {
// The recorder, plus what the map actions do to the list and the pad.
class TMapRecorder : public TRecorder {
public:
    void SelectRow(int row) override {
        // Keeps the latest row as well as the whole sequence, so a test can tell one selection
        // from several. The lists and the count of this class are its own members, which the
        // recorder's Reset() does not clear.
        Selected = row;
        SelectedRows.append(row);
    }
    void RefreshList() override { ++ListRefreshes; }
    void ShowDotEditPad(bool shown) override { Pad.append(shown); }
    QList<int> SelectedRows;
    int ListRefreshes = 0;
    QList<bool> Pad;
};

// Stands in for the dialog that asks which of several spots on a pixel is meant. SetXY() gathers
// the candidates, Execute() answers at once with Ok, and Selected() gives the first candidate
// whatever the answer was.
class TFakePicker : public ISpotPicker {
public:
    explicit TFakePicker(const TKDataList& list) : m_list(list) {}
    int SetXY(int x, int y) override {
        // Each call replaces the candidates of the one before. The pointers lead into the table,
        // so they hold only as long as its records do.
        m_rows = SpotsAt(m_list, x, y, 2);
        return int(m_rows.size());
    }
    const TKDataRec* Selected() const override { return m_rows.empty() ? nullptr : m_rows.front(); }
    bool Execute() override {
        ++Shown;
        return Ok;
    }
    // Counts the calls of Execute(), so that a test can prove that the question was asked.
    int Shown = 0;
    bool Ok = true;

private:
    // A reference, not a copy: spots added after the picker was built are found too, and the list
    // has to outlive the picker.
    const TKDataList& m_list;
    std::vector<const TKDataRec*> m_rows;
};

// The member order matters: the model takes the folder's path and the recorder, the editor takes
// the model and the recorder, and the picker refers to the model's table. Members are built from
// top to bottom and destroyed the other way round, so each outlives what uses it.
struct TEditorWorld {
    TTestDir dir;
    TMapRecorder view;
    TVarneloModel model{view, dir.Path()};
    TMapEditor editor{model, view};
    TFakePicker picker{model.Table().Spots()};

    // `second` changes the spot of row 1 before it is added.
    explicit TEditorWorld(const std::function<void(TKDataRec&)>& second = {}) {
        model.Create();
        editor.Picker = &picker;
        // The map ignores presses in the standard view, so the tests start in the large one.
        editor.View.Large = true;
        Add(10, 10);         // row 0
        Add(20, 30, second); // row 1, map pixel (20, 30)
        // Drops what the recorder noted while the model was created and the spots were added, so
        // that repaints and messages count from zero in each test.
        view.Reset();
    }
    const TKDataRec* Add(int x, int y, const std::function<void(TKDataRec&)>& adjust = {}) {
        // Enabled starts as true, so a spot found off later was switched off by the action under
        // test. The adjustment runs before the spot is added and can therefore set up values that
        // the editor itself would not produce.
        TKDataRec spot{
            .Active = true, .Enabled = true, .KMType = kmtK_net, .Ido = 35, .XPos = x, .YPos = y};
        if (adjust)
            adjust(spot);
        return AddSpot(model, std::move(spot));
    }
};
} // namespace

class TstMapEditor : public QObject {
    Q_OBJECT
private slots:
    // Which action a press takes, first match of Ctrl, Shift, left, right.
    void pressPrecedence_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("action");
        const int L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
        const int C = Qt::ControlModifier, S = Qt::ShiftModifier;
        QTest::newRow("Ctrl left") << L << C << "select";
        // Ctrl is looked at before Shift, so both together select and do not edit.
        QTest::newRow("Ctrl Shift left") << L << (C | S) << "select";
        QTest::newRow("Ctrl right") << R << C << "select";
        QTest::newRow("Shift left") << L << S << "edit";
        QTest::newRow("Shift right") << R << S << "edit";
        QTest::newRow("left") << L << 0 << "drag";
        // Left comes before right: with both held the press starts a drag and leaves the spot
        // switched on.
        QTest::newRow("left and right") << (L | R) << 0 << "drag";
        QTest::newRow("right") << R << 0 << "switch";
        QTest::newRow("middle") << M << 0 << "none";
        // Alt is not among the modifiers looked at, so the press counts as a plain right click.
        QTest::newRow("Alt right") << R << int(Qt::AltModifier) << "switch";
    }
    void pressPrecedence() {
        QFETCH(int, buttons);
        QFETCH(int, modifiers);
        QFETCH(QString, action);
        TEditorWorld w;
        // View (80, 120) is map pixel (20, 30) at origin (0, 0).
        w.editor.PaintBox1MouseDown(Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers), 80,
                                    120);
        const TKDataRec* spot = w.model.Table()[1];
        // The action is read back from the state it leaves behind. The row selection has to be
        // looked at last, because switching a spot selects its row too and would otherwise pass
        // for a plain selection.
        QString done = "none";
        if (w.editor.View.Moving)
            done = "drag";
        else if (w.model.DotEditing())
            done = "edit";
        else if (!spot->Enabled)
            done = "switch";
        else if (w.view.SelectedRows == QList<int>{1})
            done = "select";
        QCOMPARE(done, action);
        // Only switching and editing change the table.
        QCOMPARE(w.model.FDirty(), action == "switch" || action == "edit");
        QCOMPARE(w.view.Pad, action == "edit" ? QList<bool>{true} : QList<bool>{});
        // A selection and the start of a drag ask for no redraw of their own; switching and the
        // start of editing ask for exactly one.
        QCOMPARE(w.view.Repaints, (action == "switch" || action == "edit") ? 1 : 0);
        QVERIFY(w.view.Errors.isEmpty());
    }

    void standardViewAndEditingIgnorePresses() {
        TEditorWorld w;
        w.editor.View.Large = false;
        for (auto b : {Qt::LeftButton, Qt::RightButton})
            w.editor.PaintBox1MouseDown(b, Qt::NoModifier, 80, 120);
        w.editor.PaintBox1MouseDown(Qt::LeftButton, Qt::ShiftModifier, 80, 120);
        QVERIFY(w.model.Table()[1]->Enabled);
        QVERIFY(!w.model.DotEditing() && !w.editor.View.Moving && !w.model.FDirty());
        w.editor.View.Large = true;
        // The dot of row 0 is now being edited. Presses on row 1 must neither switch it nor start
        // a drag, and Button5Click() has to refuse and leave the large view on, until the editing
        // ends.
        w.model.BeginDotEdit(w.model.Table()[0]);
        w.editor.PaintBox1MouseDown(Qt::RightButton, Qt::NoModifier, 80, 120);
        w.editor.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, 80, 120);
        QVERIFY(w.model.Table()[1]->Enabled);
        QVERIFY(!w.editor.View.Moving);
        QVERIFY(!w.editor.Button5Click());
        QVERIFY(w.editor.View.Large);
    }

    void switchingOnASharedPixelAsks() {
        TEditorWorld w;
        // Becomes row 2 on the same pixel as row 1, so the press finds two candidates and has to
        // ask.
        w.Add(20, 30);
        // The question is cancelled first: both spots stay on, no row is selected, nothing is
        // redrawn and the table stays unchanged.
        w.picker.Ok = false;
        w.editor.PaintBox1MouseDown(Qt::RightButton, Qt::NoModifier, 80, 120);
        QCOMPARE(w.picker.Shown, 1);
        QVERIFY(w.model.Table()[1]->Enabled && w.model.Table()[2]->Enabled);
        QVERIFY(!w.model.FDirty());
        QVERIFY(w.view.SelectedRows.isEmpty());
        QCOMPARE(w.view.Repaints, 0);
        // The second press is confirmed. The fake picker offers the first candidate, so row 1 is
        // switched off and its row selected.
        w.picker.Ok = true;
        w.editor.PaintBox1MouseDown(Qt::RightButton, Qt::NoModifier, 80, 120);
        QVERIFY(!w.model.Table()[1]->Enabled);
        QCOMPARE(w.view.SelectedRows, QList<int>{1});
        QVERIFY(w.model.FDirty());
    }

    // Each action without a picker reports under its own name and changes nothing.
    void errorsCarryTheirPrefix_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("select") << int(Qt::LeftButton) << int(Qt::ControlModifier)
                                << "TVarneloForm.SelectSpot: ";
        QTest::newRow("edit") << int(Qt::LeftButton) << int(Qt::ShiftModifier)
                              << "TVarneloForm.StartDotEditing: ";
        QTest::newRow("switch") << int(Qt::RightButton) << 0 << "TVarneloForm.CheckKNetPoint: ";
    }
    void errorsCarryTheirPrefix() {
        QFETCH(int, buttons);
        QFETCH(int, modifiers);
        QFETCH(QString, prefix);
        TEditorWorld w;
        // Each of these actions needs the picker to find its spot. Without one the press must end
        // in a single message, with the table, the editing state and the selection untouched.
        w.editor.Picker = nullptr;
        w.editor.PaintBox1MouseDown(Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers), 80,
                                    120);
        QCOMPARE(w.view.Errors.size(), 1);
        QVERIFY2(w.view.Errors[0].startsWith(prefix), qPrintable(w.view.Errors[0]));
        QVERIFY(!w.model.FDirty() && !w.model.DotEditing());
        QVERIFY(w.model.Table()[1]->Enabled);
        QVERIFY(w.view.SelectedRows.isEmpty());
    }

    void arrowPad_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("d");
        QTest::addColumn<QList<int>>("offsets"); // after each of three presses
        // The pad stops at 2 in either direction: the presses give 1, 2 and again 2.
        QTest::newRow("right from 0") << 0 << 1 << QList<int>{1, 2, 2};
        QTest::newRow("left from 0") << 0 << -1 << QList<int>{-1, -2, -2};
        // An offset already beyond the limit is neither raised further nor pulled back by a press
        // outwards. A press inwards moves it by one as usual, so the next row goes from 3 to 2, 1
        // and 0.
        QTest::newRow("right from 3, read from a file") << 3 << 1 << QList<int>{3, 3, 3};
        QTest::newRow("left from 3") << 3 << -1 << QList<int>{2, 1, 0};
    }
    void arrowPad() {
        QFETCH(int, start);
        QFETCH(int, d);
        QFETCH(QList<int>, offsets);
        // The same rows serve both axes; the other offset must stay 0 throughout.
        for (bool vertical : {false, true}) {
            TEditorWorld w([&](TKDataRec& r) { (vertical ? r.OffY : r.OffX) = start; });
            // The offsets are read through this one pointer after each press, so the test counts
            // on the edits changing the record in place.
            const TKDataRec* spot = w.model.Table()[1];
            w.model.BeginDotEdit(spot);
            QList<int> got;
            for (int i = 0; i < 3; ++i) {
                const int before = w.view.Repaints;
                if (vertical)
                    d > 0 ? w.editor.BtnDotEditDownClick() : w.editor.BtnDotEditUpClick();
                else
                    d > 0 ? w.editor.BtnDotEditRightClick() : w.editor.BtnDotEditLeftClick();
                got << (vertical ? spot->OffY : spot->OffX);
                // A press redraws once if it moved the dot and not at all otherwise. From 0 to the
                // right, the third press goes from 2 to 2 and must leave the count alone. The
                // first press is compared with the starting offset.
                QCOMPARE(w.view.Repaints - before, got.last() != (i ? got[i - 1] : start));
            }
            QCOMPARE(got, offsets);
            QCOMPARE(vertical ? spot->OffX : spot->OffY, 0);
            // Each press that moved the dot is an undo step, a step away from the saved state.
            QCOMPARE(w.model.FDirty(), got.last() != start);
            // Comparing the last offset with the start is enough here, because no row of the data
            // comes back to where it began. From 3 to the right nothing moved, so there is nothing
            // to undo.
            QCOMPARE(w.model.CanUndo(), got.last() != start);
        }
    }

    void arrowsWithoutEditedSpot() {
        TEditorWorld w;
        // With no spot in editing the arrows have nothing to move: no redraw, and the offset stays
        // 0.
        w.editor.BtnDotEditRightClick();
        w.editor.BtnDotEditUpClick();
        QCOMPARE(w.view.Repaints, 0);
        QCOMPARE(w.model.Table()[1]->OffX, 0);
    }

    void endOfEditing() {
        TEditorWorld w;
        w.editor.PaintBox1MouseDown(Qt::LeftButton, Qt::ShiftModifier, 80, 120);
        QCOMPARE(w.model.EditingRec(), w.model.Table()[1]);
        w.editor.BtnDotEditRightClick();
        // Saving in the middle of the editing clears the changed mark, so the check after
        // Button8Click() shows that closing the pad is not itself a change of the table.
        w.model.SaveWork();
        QVERIFY(!w.model.FDirty());
        w.editor.Button8Click();
        QVERIFY(!w.model.DotEditing() && !w.model.EditingRec());
        QCOMPARE(w.view.Pad, QList<bool>({true, false}));
        QCOMPARE(w.model.Table()[1]->OffX, 1);
        QVERIFY(!w.model.FDirty());
        QVERIFY(w.view.ListRefreshes >= 1);
        // The spot is now found one column right.
        w.editor.PaintBox1MouseDown(Qt::LeftButton, Qt::ControlModifier, 84, 120);
        // View column 84 is map column 84 / 4 = 21, which is XPos 20 plus the offset 1 left by the
        // arrow press.
        QCOMPARE(w.view.SelectedRows.last(), 1);
    }

    void moveHandlerIsNotReentrant() {
        TEditorWorld w;
        w.editor.View.DispX = 50;
        w.editor.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
        // Set by hand to act as a handler that has not returned yet. The move that arrives
        // meanwhile must be dropped, or one drag would scroll from inside another.
        w.editor.View.Dragging = true; // a move still being handled
        w.editor.PaintBox1MouseMove(Qt::LeftButton, 120, 100);
        QCOMPARE(w.editor.View.DispX, 50);
        w.editor.View.Dragging = false;
        w.editor.PaintBox1MouseMove(Qt::RightButton, 120, 100); // left not held
        QCOMPARE(w.editor.View.DispX, 50);
        w.editor.PaintBox1MouseMove(Qt::LeftButton, 120, 100);
        // The pointer went 20 view pixels to the right, which is 20 / 4 = 5 map pixels, so the
        // origin goes back from 50 to 45. The two ignored moves added nothing, hence the single
        // repaint below.
        QCOMPARE(w.editor.View.DispX, 45);
        QVERIFY(!w.editor.View.Dragging);
        QCOMPARE(w.view.Repaints, 1);
        w.editor.PaintBox1MouseUp();
        QVERIFY(!w.editor.View.Moving);
    }

    void doubleClickMarksOnce() {
        TEditorWorld w;
        w.editor.ListView1DblClick();
        // No row was selected yet, so the double click has no spot to mark.
        QCOMPARE(w.view.Repaints, 0);
        w.view.Selected = 1;
        w.editor.ListView1DblClick();
        QCOMPARE(w.view.Repaints, 1);
        QVERIFY(!w.model.SpotSelected()); // drawn and used up by the redraw
        // The pixel lies two left of and two above the spot at (20, 30) and must carry the red of
        // the mark. The mask takes away the alpha byte before the comparison.
        QCOMPARE(w.model.Images().DisplayBitmap.pixel(18, 28) & 0xFFFFFF, 0xFF0000u);
    }

    // Two stations of one name (one in each network, as many are) are told apart.
    void stationsOfOneNameToldApart_data() {
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        // The full name expected for row 1. The network with the code, or with the pixel where
        // there is no code, is added only if the other spot has the same name.
        QTest::addColumn<QString>("named");
        QTest::newRow("a name of its own") << "津島"
                                           << "AIC001" << int(kmtK_net) << "愛知県尾西";
        QTest::newRow("K-net, with its code")
            << "尾西"
            << "AIC001" << int(kmtK_net) << "愛知県尾西 (K-net AIC001)";
        QTest::newRow("Kik-net, with its code")
            << "尾西"
            << "AICH04" << int(kmtKik_net) << "愛知県尾西 (Kik-net AICH04)";
        QTest::newRow("from a table file: the pixel")
            << "尾西"
            << "" << int(kmtK_net) << "愛知県尾西 (K-net 21, 32)";
    }
    void stationsOfOneNameToldApart() {
        QFETCH(QString, otherName);
        QFETCH(QString, code);
        QFETCH(int, kind);
        QFETCH(QString, named);
        TEditorWorld w;
        const TKDataRec* rec = w.model.Table()[1];
        // The model hands out its records as const, so the changes go through EditTable(). Both
        // spots get the same prefecture, which leaves the name alone to decide whether they can be
        // mixed up.
        EditTable(w.model, [&](TSpotTable& t) {
            TKDataRec& r = t.Record(*rec);
            r.Name = "尾西";
            r.Prefecture = "愛知県";
            r.Code = code;
            r.KMType = TKMType(kind);
            // With these offsets the spot at (20, 30) is drawn at (21, 32). That is the pixel
            // expected in the name and the one pressed below.
            r.OffX = 1;
            r.OffY = 2;
            TKDataRec& other = t.Record(*t[0]);
            other.Name = otherName;
            other.Prefecture = "愛知県";
        });
        QCOMPARE(w.model.StationName(*rec), named);
        // The status line names it so: a switch by the right button.
        w.editor.PaintBox1MouseDown(Qt::RightButton, Qt::NoModifier, 21 * 4, 32 * 4);
        // value(0) gives an empty string if no line was written, so the comparison fails cleanly
        // where an index would stop the whole program.
        QCOMPARE(w.view.StatusLines.value(0), named + " をオフにしました");
    }
};

QTEST_MAIN(TstMapEditor)
#include "tst_mapeditor.moc"
