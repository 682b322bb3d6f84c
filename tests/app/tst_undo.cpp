/*
 * Runs undo and redo through the whole model, with a recording view in place of the window. A test
 * builds a table, edits it through RunUndoable or a model operation, and compares value snapshots
 * of the spots taken before and after the steps. The recorder's counters and texts show what the
 * operator would see, and are reset just before the step under test so that they count that step
 * alone. Other tests follow the unsaved state across saves, and the ways in which edits, undo and
 * long operations may nest.
 */
#include "DemoTable.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"
#include "model/SpotEditCommand.h"
#include "model/TVarneloModel.h"

#include <QtTest>

#include <functional>
#include <utility>

namespace {
// A table of `n` spots, each with its own values, and a Trace100.dat that names them all.
struct TTable : TModelFixture {

    // `adjust` changes each spot before it is added.
    explicit TTable(int n = 100, const std::function<void(int, TKDataRec&)>& adjust = {}) {
        QStringList trace;
        for (int i = 0; i < n; ++i) {
            // Adding 1000 keeps four decimals and makes the texts distinct: spot 7 gets 139.1007
            // and, in a table of 1749, the last spot gets 139.2748. A bare index would make 139.7
            // and 139.70 the same place.
            const QString lon = QStringLiteral("139.%1").arg(1000 + i);
            const QString lat = QStringLiteral("35.%1").arg(1000 + i);
            // Tests rely on this pattern: spots with an even index start switched on and those
            // with an odd index off, and the area code is 100 plus the index.
            TKDataRec spot{.Active = true,
                           .Enabled = i % 2 == 0,
                           .KMType = i % 3 ? kmtK_net : kmtKik_net,
                           .Name = QStringLiteral("観測点%1").arg(i),
                           .Prefecture = QStringLiteral("県"),
                           .AreaCode = 100 + i,
                           .PrefCode = 10,
                           .Keido = lon.toFloat(),
                           .Ido = lat.toFloat(),
                           .SKeido = lon,
                           .SIdo = lat,
                           .XPos = 10 + i,
                           .YPos = 20 + i,
                           .T100Index = 255};
            // The default is an empty std::function, and calling one throws
            // std::bad_function_call.
            if (adjust)
                adjust(i, spot);
            // The spot is moved into the table here, so the trace line below reads the stored
            // record and no longer the local one. It also picks up what `adjust` changed.
            const TKDataRec* r = AddSpot(model, std::move(spot));
            trace << QStringLiteral("%1,%2,%3,県,%4,%5")
                         .arg(i)
                         .arg(int(r->KMType))
                         .arg(r->Name, r->SKeido, r->SIdo);
        }
        WriteTextFile(dir.File("Trace100.dat"), trace);
    }

    // One operator edit: spot `i` switched.
    bool Switch(int i) {
        // Returns whether a step was made. The switch is a toggle, so a second call on the same
        // spot sets it back but is a further step.
        return model.RunUndoable("switch", [&](TSpotTable& table) {
            TKDataRec& r = table.Record(*table[i]);
            r.Enabled = !r.Enabled;
        });
    }
};
} // namespace

class TstUndo : public QObject {
    Q_OBJECT
private slots:
    void trace100ImportIsOneStep();
    void publicImportIsOneStep();
    void stepsKeepOnlyTheChangedSpots();
    void nothingChangedNoStep();
    void moreThanAHundredSteps();
    void dirtyFollowsTheHistory_data();
    void dirtyFollowsTheHistory();
    void savedStateLostByANewBranch();
    void historyClearedWhenATableIsMadeOrLoaded_data();
    void historyClearedWhenATableIsMadeOrLoaded();
    void busyOperationBlocksUndo();
    void undoDuringAnEditIsIgnored();
    void editDuringAnEditJoinsIt();
    void calibrationAndCountsAreRestored();
    void failedEditIsStillAStep();
    void editThatReplacesTheSpotsClearsTheHistory();
    void acceptIsAStep_data();
    void acceptIsAStep();
};

void TstUndo::trace100ImportIsOneStep() {
    TTable t;
    // A copy of the values, not a view of the table, so it stays as it was while the import
    // changes the records.
    const auto before = Snapshot(t.model.Table().Spots());
    t.model.ImportTrace100();
    QCOMPARE(t.view.Messages, QStringList{"インポート数: 100"});
    QVERIFY(t.model.Table().T100Proccessed());
    const auto after = Snapshot(t.model.Table().Spots());
    QVERIFY(after != before);
    // A hundred spots and the import flag together make one step.
    QCOMPARE(t.model.UndoStack().count(), 1);
    QCOMPARE(t.model.UndoStack().undoText(), QString("Trace100"));

    // Clears the counters, so the one repaint below belongs to the undo. They are not cleared
    // before the redo, which is why the count is 2 there.
    t.view.Reset();
    t.model.Undo();
    QVERIFY(Snapshot(t.model.Table().Spots()) == before);
    // Without the complete import the save warns again and the button is back.
    QVERIFY(!t.model.Table().T100Proccessed());
    QVERIFY(t.view.Enabled(TFormButton::Trace100));
    QCOMPARE(t.view.Repaints, 1);
    QCOMPARE(t.view.ListRefreshes, 1);

    t.model.Redo();
    QVERIFY(Snapshot(t.model.Table().Spots()) == after);
    QVERIFY(t.model.Table().T100Proccessed());
    QVERIFY(!t.view.Enabled(TFormButton::Trace100));
    QCOMPARE(t.view.Repaints, 2);
}

void TstUndo::publicImportIsOneStep() {
    TDemoTable d;
    TVarneloModel& model = d.model;
    // The history must be empty here, or the count of one step after the import would prove
    // nothing.
    QVERIFY(!model.CanUndo());
    d.dir.Write("public.json", DotPixelsJson());
    const auto before = Snapshot(model.Table().Spots());
    QVERIFY(model.ImportPublicTable(d.dir.File("public.json")));
    const auto after = Snapshot(model.Table().Spots());
    QCOMPARE(model.UndoStack().count(), 1);
    QVERIFY(model.FDirty());
    model.Undo();
    QVERIFY(Snapshot(model.Table().Spots()) == before);
    // The undo returns to the state the demo table started from, which counts as saved, so the
    // model is no longer dirty.
    QVERIFY(!model.FDirty());
    // The map shows the state after the step at once.
    QCOMPARE(model.Images().DisplayBitmap, [&] {
        QImage img = model.Images().DisplayBitmap.copy();
        model.RedrawMap(false);
        return img;
    }());
    model.Redo();
    QVERIFY(Snapshot(model.Table().Spots()) == after);
    QVERIFY(model.FDirty());
}

void TstUndo::stepsKeepOnlyTheChangedSpots() {
    // In a table of 1749 spots, each of the two steps must hold one spot and not a copy of the
    // whole table.
    TTable t(1749);
    QVERIFY(t.Switch(7));
    QVERIFY(
        t.model.RunUndoable("move", [&](TSpotTable& table) { table.Record(*table[8]).OffX = 1; }));
    // Index 0 is the oldest step. The cast gives null for another kind of command, so both
    // pointers are checked before they are used.
    const auto* a = dynamic_cast<const TSpotEditCommand*>(t.model.UndoStack().command(0));
    const auto* b = dynamic_cast<const TSpotEditCommand*>(t.model.UndoStack().command(1));
    QVERIFY(a && b);
    QCOMPARE(a->SpotCount(), 1);
    QCOMPARE(b->SpotCount(), 1);
    QCOMPARE(t.model.UndoStack().undoText(), QString("move"));
}

void TstUndo::nothingChangedNoStep() {
    TTable t;
    bool ran = false;
    // The result is false although the edit ran: the history decides by comparing the table and
    // not by the call having been made.
    QVERIFY(!t.model.RunUndoable("nothing", [&](TSpotTable&) { ran = true; }));
    QVERIFY(ran);
    QVERIFY(!t.model.CanUndo());
    QVERIFY(!t.model.FDirty());
    // Setting a value to what it was is no change either.
    QVERIFY(
        !t.model.RunUndoable("same", [&](TSpotTable& table) { table.Record(*table[0]).OffX = 0; }));
}

void TstUndo::moreThanAHundredSteps() {
    TTable t;
    const auto start = Snapshot(t.model.Table().Spots());
    const int steps = 150;
    int runs = 0;
    for (int i = 0; i < steps; ++i)
        QVERIFY(t.model.RunUndoable("move", [&](TSpotTable& table) {
            ++runs;
            TKDataRec& r = table.Record(*table[i % 10]);
            // The offset runs 0, 1, 2, -2, -1 and back to 0. It stays within -2 to 2 and differs
            // from the value before in each run, so each run makes a step.
            r.OffX = r.OffX == 2 ? -2 : r.OffX + 1;
        }));
    // Pushing a step does not run the edit again.
    QCOMPARE(runs, steps);
    const auto end = Snapshot(t.model.Table().Spots());
    int undone = 0;
    while (t.model.CanUndo()) {
        t.model.Undo();
        ++undone;
    }
    // All 150 steps can be taken back, so none was dropped from the bottom of the stack. Limit
    // must therefore be at least 150, or 0, which QUndoStack reads as no limit.
    QCOMPARE(undone, steps);
    QVERIFY(Snapshot(t.model.Table().Spots()) == start);
    while (t.model.CanRedo())
        t.model.Redo();
    QVERIFY(Snapshot(t.model.Table().Spots()) == end);
    QCOMPARE(t.model.UndoStack().undoLimit(), TEditHistory::Limit);
}

void TstUndo::dirtyFollowsTheHistory_data() {
    QTest::addColumn<bool>("baseFile");
    QTest::newRow("Kansokuten.dat") << true;
    QTest::newRow("Kansokuten.tmp") << false;
}

void TstUndo::dirtyFollowsTheHistory() {
    QFETCH(bool, baseFile);
    TTable t;
    // Marks the Trace100 import as complete, since a save warns without it. This is a step too, so
    // the stack holds three steps when the table is saved.
    t.model.RunUndoable("trace100", [](TSpotTable& table) { table.SetT100Proccessed(true); });
    // Either kind of save must set the saved state, so the same checks run for both files.
    auto save = [&] {
        if (baseFile)
            t.model.SaveData();
        else
            t.model.SaveWork();
    };
    t.Switch(0);
    t.Switch(1);
    QVERIFY(t.model.FDirty());
    save();
    QVERIFY(!t.model.FDirty());
    QVERIFY(t.model.CanClose());
    // One step below the saved state the table differs from the file and counts as changed; the
    // redo further down reaches the saved state again.
    t.model.Undo();
    QVERIFY(t.model.FDirty());
    // The recorder answers the question with no, so closing is refused.
    t.view.Answers = {false};
    QVERIFY(!t.model.CanClose());
    QCOMPARE(t.view.Questions, QStringList{"リストが変更されています。このまま終了しますか"});
    t.model.Redo();
    QVERIFY(!t.model.FDirty());
    // Emptied so that the check below proves that an unchanged table closes without a question.
    t.view.Questions.clear();
    QVERIFY(t.model.CanClose());
    QVERIFY(t.view.Questions.isEmpty());
    t.model.Redo(); // nothing to redo
    QVERIFY(!t.model.FDirty());
    t.Switch(2);
    QVERIFY(t.model.FDirty());
}

void TstUndo::savedStateLostByANewBranch() {
    TTable t;
    t.Switch(0);
    t.model.SaveWork();
    t.model.Undo();
    t.Switch(5); // the saved step is gone from the history now
    QVERIFY(t.model.FDirty());
    // The save was made at one step on the stack, and the new branch also reached one step.
    // Comparing the number of steps would take that for the saved state, so the table must stay
    // changed both there and after this undo.
    t.model.Undo();
    QVERIFY(t.model.FDirty());
}

void TstUndo::historyClearedWhenATableIsMadeOrLoaded_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("new table") << "new";
    QTest::newRow("resume") << "resume";
    QTest::newRow("re-edit") << "reedit";
    QTest::newRow("station import") << "import";
    QTest::newRow("load of the work file") << "loadtemp";
}

void TstUndo::historyClearedWhenATableIsMadeOrLoaded() {
    QFETCH(QString, how);
    TDemoTable d;
    TVarneloModel& model = d.model;
    TRecorder& view = d.view;
    const TTestDir& dir = d.dir;
    // The work file is written first, from the table as the demo made it. The table is then marked
    // as complete and saved as Kansokuten.dat, so that both files are there for the rows that open
    // one.
    model.SaveWork();
    model.RunUndoable("complete", [](TSpotTable& table) {
        table.SetT100Proccessed(true);
        table.SetNoneAreaCodeCount(0);
    });
    model.SaveData();
    QVERIFY(dir.Exists("Kansokuten.tmp") && dir.Exists("Kansokuten.dat"));
    // A later run of the program: an edit, then the table is made or opened.
    TVarneloModel later(view, dir.Path());
    later.Create();
    // The count alone makes a step, so no spots need to be loaded before it.
    later.RunUndoable("count", [](TSpotTable& table) { table.SetNoneAreaCodeCount(5); });
    // Without a step to lose, the checks at the end would pass for a history that was never
    // cleared.
    QVERIFY(later.CanUndo());
    // The words must match those of the data rows; one that is not listed here falls through to
    // LoadTemp.
    if (how == "new")
        QVERIFY(later.CreateDat());
    else if (how == "resume")
        QVERIFY(later.EditTempData());
    else if (how == "reedit")
        QVERIFY(later.EditData());
    else if (how == "import")
        QVERIFY(later.AddDataToList());
    else
        QVERIFY(later.LoadTemp());
    QVERIFY(!later.CanUndo());
    QVERIFY(!later.CanRedo());
}

void TstUndo::busyOperationBlocksUndo() {
    TTable t;
    t.Switch(3);
    const auto after = Snapshot(t.model.Table().Spots());
    // RunOperation itself succeeds; it is the undo inside it that does nothing, and the same undo
    // works once the operation is over.
    QVERIFY(t.model.RunOperation([&] { t.model.Undo(); }));
    QVERIFY(Snapshot(t.model.Table().Spots()) == after);
    t.model.Undo();
    QVERIFY(Snapshot(t.model.Table().Spots()) != after);
    QVERIFY(t.model.RunOperation([&] { t.model.Redo(); }));
    QVERIFY(Snapshot(t.model.Table().Spots()) != after);
    // The ignored redo must not use up its step.
    QVERIFY(t.model.CanRedo());
}

void TstUndo::undoDuringAnEditIsIgnored() {
    TTable t;
    t.Switch(1);
    // An edit that waits for the operator (the spot picker, say), who presses undo meanwhile.
    QVERIFY(t.model.RunUndoable("switch", [&](TSpotTable& table) {
        // Both calls must do nothing. The edit is compared with the table as it was at its start,
        // and an undo in the middle would mix the switch of spot 1 into this step.
        t.model.Undo();
        t.model.Redo();
        TKDataRec& r = table.Record(*table[2]);
        r.Enabled = !r.Enabled;
    }));
    QCOMPARE(t.model.UndoStack().count(), 2);
    const auto* last = dynamic_cast<const TSpotEditCommand*>(t.model.UndoStack().command(1));
    // The step holds spot 2 alone, which shows that the undo and redo inside it touched no other
    // spot.
    QCOMPARE(last->SpotCount(), 1);
    QVERIFY(t.model.Table()[1]->Enabled); // spot 1 was off: the first step stands
}

void TstUndo::editDuringAnEditJoinsIt() {
    TTable t;
    const auto before = Snapshot(t.model.Table().Spots());
    // A long edit that pumps events, during which the operator presses undo and switches a spot.
    t.Switch(9);
    const int stepsBefore = t.model.UndoStack().count();
    // Runs when the model pumps events, here from WaitWithMessages inside the batch. The undo is
    // dropped, while the switch is carried out and becomes part of the batch.
    t.view.OnEvents = [&](int) {
        t.model.Undo();
        t.Switch(4);
    };
    t.model.RunUndoable("batch", [&](TSpotTable& table) {
        t.model.RunOperation([&] {
            table.Record(*table[0]).AreaCode = 999;
            t.model.WaitWithMessages(0);
        });
    });
    // The handler would otherwise switch spot 4 again at the next pump of events, and it refers to
    // a local of this test.
    t.view.OnEvents = nullptr;
    // The batch and the switch made during it add one step, so the stack goes from 1 to 2.
    QCOMPARE(t.model.UndoStack().count(), stepsBefore + 1);
    QCOMPARE(t.model.Table()[9]->Enabled, !before[9].Enabled); // that undo was ignored
    QCOMPARE(t.model.Table()[4]->Enabled, !before[4].Enabled);
    // One undo takes back both: the area code of spot 0 goes from 999 to 100, and spot 4 is
    // switched back. The next undo takes back spot 9.
    t.model.Undo();
    QCOMPARE(t.model.Table()[0]->AreaCode, before[0].AreaCode);
    QCOMPARE(t.model.Table()[4]->Enabled, before[4].Enabled);
    t.model.Undo();
    QVERIFY(Snapshot(t.model.Table().Spots()) == before);
}

void TstUndo::calibrationAndCountsAreRestored() {
    TTable t;
    // Gives the count a value to return to: the undo of the fit must bring back 3, in the flags as
    // well as in the status text.
    t.model.RunUndoable("count", [](TSpotTable& table) { table.SetNoneAreaCodeCount(3); });
    const TTableFlags before = t.model.Table().Flags();
    const auto spots = Snapshot(t.model.Table().Spots());
    // An edit like the automatic fit: new calibration, every spot moved, codes found.
    QVERIFY(t.model.RunUndoable("fit", [&](TSpotTable& table) {
        // These model calls are made inside a running edit, so their changes belong to the "fit"
        // step and make none of their own.
        t.model.SetCalibrationText(&TCalibrationTexts::X0, "128.5");
        t.model.Recalc();
        for (auto* r : table.Records())
            ++r->XPos;
        table.SetNoneAreaCodeCount(0);
    }));
    const TTableFlags after = t.model.Table().Flags();
    t.view.Reset();
    t.model.Undo();
    QVERIFY(t.model.Table().Flags() == before);
    QCOMPARE(t.model.Table().CalibrationTexts().X0, QString("128.6"));
    QVERIFY(Snapshot(t.model.Table().Spots()) == spots);
    QCOMPARE(t.view.CalibrationRefreshes, 1);
    QCOMPARE(t.view.StatusTexts, QStringList{"(残り: 3)"});
    // The button follows the count: on again with 3 codes left after the undo, off with 0 after
    // the redo.
    QVERIFY(t.view.Enabled(TFormButton::AreaCode));
    t.model.Redo();
    QVERIFY(t.model.Table().Flags() == after);
    QVERIFY(!t.view.Enabled(TFormButton::AreaCode));
    QCOMPARE(t.view.StatusTexts.last(), QString("(残り: 0)"));
}

void TstUndo::failedEditIsStillAStep() {
    TTable t;
    const auto before = Snapshot(t.model.Table().Spots());
    // The exception must reach the caller, yet what was changed before the throw is kept as a
    // step. Otherwise the half-done edit would stay in the table with no way back.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             t.model.RunUndoable("fails", [&](TSpotTable& table) {
                                 table.Record(*table[1]).OffY = 2;
                                 throw std::runtime_error("stopped");
                             }));
    QVERIFY(t.model.CanUndo());
    t.model.Undo();
    QVERIFY(Snapshot(t.model.Table().Spots()) == before);
}

void TstUndo::editThatReplacesTheSpotsClearsTheHistory() {
    TTable t;
    t.Switch(0);
    t.model.SaveWork();
    QVERIFY(!t.model.FDirty());
    // False here does not mean that nothing changed, as it does for an edit without effect. The
    // spots were added to, the history was emptied, and only FDirty tells the two cases apart.
    QVERIFY(!t.model.RunUndoable(
        "add", [](TSpotTable& table) { table.Add(std::make_unique<TKDataRec>()); }));
    QVERIFY(!t.model.CanUndo());
    QVERIFY(t.model.FDirty());
}

void TstUndo::acceptIsAStep_data() {
    QTest::addColumn<bool>("doubt");
    // In this row the accept changes no value of the spot; in the other one it also clears
    // FitDoubt, which the undo must set again.
    QTest::newRow("a dot the fit moved") << false;
    QTest::newRow("the fit's doubt") << true;
}

void TstUndo::acceptIsAStep() {
    // Even an accept that changes no value of the spot: the station leaves the queue, and an
    // undo puts it back, as the table's marks file would keep it.
    QFETCH(bool, doubt);
    // Three spots, of which spot 1 is given an offset, and in one row a doubt too, so that it
    // waits in the queue.
    TTable t(3, [doubt](int i, TKDataRec& spot) {
        if (i == 1) {
            spot.OffX = 1;
            spot.FitDoubt = doubt;
        }
    });
    // The pointer is used across the accept, the undo and the redo, which works because these
    // steps change the record in place and do not replace it.
    const TKDataRec* rec = t.model.Table()[1];
    const auto queued = [&] {
        const std::vector<TReviewItem> q = t.model.ReviewItems();
        return std::any_of(q.begin(), q.end(), [&](const TReviewItem& i) { return i.Index == 1; });
    };
    QVERIFY(queued());
    QString line;
    // Starts at a value the callback is not expected to send, since -1 already stands for no spot
    // to go to.
    int spot = -2;
    t.model.SetHistoryStepShown([&](const QString& l, int s) {
        line = l;
        spot = s;
    });
    t.model.AcceptSpot(rec);
    QVERIFY(t.model.IsReviewed(*rec) && !rec->FitDoubt && !queued());
    QVERIFY(t.model.FDirty());
    QCOMPARE(t.model.UndoStack().undoText(), QStringLiteral("確認"));
    t.model.Undo();
    QVERIFY(!t.model.IsReviewed(*rec));
    QCOMPARE(rec->FitDoubt, doubt);
    QVERIFY(queued());
    QVERIFY(!t.model.FDirty());
    // The text is made of the direction, the name of the step and, in brackets, the prefecture and
    // name of its one spot: 県 and 観測点1.
    QCOMPARE(line, QStringLiteral("元に戻しました: 確認 (県観測点1)"));
    QCOMPARE(spot, 1);
    QCOMPARE(t.view.StatusLines.last(), line);
    t.model.Redo();
    QVERIFY(t.model.IsReviewed(*rec) && !queued());
    QCOMPARE(line, QStringLiteral("やり直しました: 確認 (県観測点1)"));
    // A step that changes no acceptance names its one spot, and leads nowhere.
    t.Switch(2);
    t.model.Undo();
    QCOMPARE(line, QStringLiteral("元に戻しました: switch (県観測点2)"));
    // The callback gives -1, where the accept gave index 1: only a step that changes an acceptance
    // leads to its spot.
    QCOMPARE(spot, -1);
}

QTEST_GUILESS_MAIN(TstUndo)
#include "tst_undo.moc"
