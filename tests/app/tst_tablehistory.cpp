// The undo history on a bare table: what it tells its listener, with no model around it.

#include "Spots.h"
#include "core/SpotTable.h"
#include "model/SpotEditCommand.h"
#include "model/TEditHistory.h"
#include "model/TTableReplaceCommand.h"

#include <QtTest>

namespace {
// Writes down what the history tells, and how many records the table had at each word.
struct TListener : ITableStepListener {
    // Keeps a reference, so the table must outlive the listener; the counts it writes down are
    // read from that table at the moment of each call.
    explicit TListener(const TSpotTable& table) : Table(table) {}
    const TSpotTable& Table;
    bool Blocked = false;
    QStringList Heard;

    bool StepsBlocked() const override { return Blocked; }
    void RecordsGoing() override { Heard << QStringLiteral("going %1").arg(Table.Count()); }
    void StepApplied(const TStepApplied& step) override {
        // The three digits are 0 or 1 for records replaced, flags changed and calibration changed,
        // in that order. "applied 3 011" means three records in the table, the same records kept,
        // and both the flags and the calibration changed.
        Heard << QStringLiteral("applied %1 %2%3%4")
                     .arg(Table.Count())
                     .arg(int(step.RecordsReplaced))
                     .arg(int(step.FlagsChanged))
                     .arg(int(step.CalibrationChanged));
    }
};

struct TFixture {
    // The order of these members matters: the listener binds to the table and the history to both,
    // so the table must be built first and destroyed last.
    TSpotTable table;
    TListener listener{table};
    TEditHistory history{table, listener};
    TFixture() {
        // Enabled is left at its default, which the switch tests below expect to be off.
        for (const char* name : {"a", "b", "c"})
            AddSpot(table, {.Active = true, .Name = name, .XPos = 10});
    }
};
} // namespace

class TstTableHistory : public QObject {
    Q_OBJECT
private slots:
    void stepOnTheTableTellsWhatItChanged_data();
    void stepOnTheTableTellsWhatItChanged();
    void blockedListenerKeepsTheStep();
    void unsavedFollowsTheSavedStep();
    void replaceTellsBeforeTheRecordsGo();
};

void TstTableHistory::stepOnTheTableTellsWhatItChanged_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("heard");
    QTest::newRow("a spot") << 0 << "applied 3 000";
    QTest::newRow("a flag") << 1 << "applied 3 010";
    // A calibration text raises the flags digit as well as the calibration digit.
    QTest::newRow("a calibration box") << 2 << "applied 3 011";
    // An acceptance raises none of the three digits, so a listener learns of it only from the call
    // itself.
    QTest::newRow("an acceptance") << 3 << "applied 3 000";
}

void TstTableHistory::stepOnTheTableTellsWhatItChanged() {
    QFETCH(int, edit);
    QFETCH(QString, heard);
    TFixture f;
    // Taken before the edit so that spots, flags and acceptances can each be compared after the
    // undo.
    const TTableState before = CaptureState(f.table, true);
    QVERIFY(f.history.Run("edit", [&] {
        switch (edit) {
        case 0:
            f.table.Records()[1]->OffX = 2;
            break;
        case 1:
            f.table.SetT100Proccessed(true);
            break;
        case 2:
            f.table.SetCalibrationText(&TCalibrationTexts::X0, QStringLiteral("128.7"));
            break;
        default:
            f.table.SetReviewed(*f.table[2], true);
        }
    }));
    QVERIFY(f.history.Undo());
    // One entry after an edit and an undo: running the edit told the listener nothing.
    QCOMPARE(f.listener.Heard, QStringList{heard});
    const TTableState undone = CaptureState(f.table, true);
    QVERIFY(undone.Spots == before.Spots);
    QVERIFY(undone.Flags == before.Flags);
    QCOMPARE(undone.Reviewed, before.Reviewed);
    QVERIFY(f.history.Redo());
    // A redo gives the same word as the undo, so the list holds it twice. The parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    QCOMPARE(f.listener.Heard, (QStringList{heard, heard}));
}

void TstTableHistory::blockedListenerKeepsTheStep() {
    TFixture f;
    QVERIFY(f.history.Run("switch", [&] { f.table.Records()[0]->Enabled = true; }));
    f.listener.Blocked = true;
    // A refused undo returns false and must leave the step where it was, since the same step is
    // undone once the listener is free again.
    QVERIFY(!f.history.Undo());
    QVERIFY(f.table[0]->Enabled);
    QVERIFY(f.listener.Heard.isEmpty());
    f.listener.Blocked = false;
    QVERIFY(f.history.Undo());
    QVERIFY(!f.table[0]->Enabled);
}

void TstTableHistory::unsavedFollowsTheSavedStep() {
    TFixture f;
    QVERIFY(f.history.Run("switch", [&] { f.table.Records()[0]->Enabled = true; }));
    QVERIFY(f.history.Unsaved());
    f.history.MarkSaved();
    QVERIFY(!f.history.Unsaved());
    QVERIFY(f.history.Undo());
    QVERIFY(f.history.Unsaved());
    QVERIFY(f.history.Redo());
    QVERIFY(!f.history.Unsaved());
    // An edit that adds records cannot be taken back: the table counts as changed.
    f.history.Run("add", [&] { AddSpot(f.table, {.Name = "d"}); });
    // The table went from three records to four, and the earlier "switch" step is gone from the
    // stack along with the chance to undo the addition.
    QVERIFY(!f.history.Stack().canUndo());
    QVERIFY(f.history.Unsaved());
    // A change outside the history is unsaved until the next save, and a step to the saved
    // state decides again.
    f.history.MarkSaved();
    f.history.MarkChanged();
    QVERIFY(f.history.Unsaved());
    f.history.MarkSaved();
    QVERIFY(!f.history.Unsaved());
    QVERIFY(f.history.Run("switch", [&] { f.table.Records()[1]->Enabled = true; }));
    f.history.MarkChanged();
    QVERIFY(f.history.Undo());
    QVERIFY(!f.history.Unsaved());
}

void TstTableHistory::replaceTellsBeforeTheRecordsGo() {
    TFixture f;
    f.table.SetReviewed(*f.table[0], true);
    // Captured before Replace, while a, b and c are still in the table. It is not const because
    // the command takes it over by move.
    TTableState before = CaptureState(f.table, false);
    TKDataList today;
    AddSpot(today, {.Name = "x"});
    f.table.Replace(std::move(today));
    f.history.Push(new TTableReplaceCommand(f.table, f.listener, "update", std::move(before),
                                            CaptureState(f.table, false), nullptr));
    QVERIFY(f.listener.Heard.isEmpty()); // the push changes nothing
    QVERIFY(f.history.Undo());
    // "going" comes while the one record of today is still there, giving 1; "applied" comes when
    // the three old ones are back. A listener that holds record pointers has to drop them at the
    // first word.
    QCOMPARE(f.listener.Heard, (QStringList{"going 1", "applied 3 110"}));
    QCOMPARE(f.table[0]->Name, QStringLiteral("a"));
    // The records are new: the acceptance of the old first one is not carried to them.
    QVERIFY(f.table.Reviewed().empty());
    QVERIFY(f.history.Redo());
    // mid(2) skips the two words of the undo and leaves those of the redo, where the counts run
    // the other way: 3 before, 1 after.
    QCOMPARE(f.listener.Heard.mid(2), (QStringList{"going 3", "applied 1 110"}));
}

QTEST_GUILESS_MAIN(TstTableHistory)
#include "tst_tablehistory.moc"
