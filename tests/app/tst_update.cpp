/*
 * Checks the update of last month's table with today's station lists, from the model and from the
 * command line. A world is built in a test folder: today's table is made from the demo data,
 * altered record by record into last month's, and written as Kansokuten.dat. Each test then starts
 * a fresh model on that folder, runs the update, and compares the table, the report and the files
 * with what the world remembers. The bytes of last month's file are kept, so a test can tell
 * whether the update or a later save touched it.
 */
#include "CliRun.h"
#include "DemoData.h"
#include "Recorder.h"
#include "TestDir.h"
#include "core/ReviewMarksFile.h"
#include "core/SpotFiles.h"
#include "core/TableUpdate.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Built from the coordinate texts and not the floats, so rounding cannot part two equal places.
// The test of the update builds the same form from the report's entries; the two must stay alike.
QString Key(const TKDataRec& r) {
    return QString::number(int(r.KMType)) + u'|' + r.SKeido + u'|' + r.SIdo;
}

// The offline demo and, as Kansokuten.dat, last month's table: the demo's new table less three
// stations (new today), with two that are gone today, two re-surveyed since (their latitude
// was 0.0012 degrees less), and the operator's work: two stations switched off, two area
// codes and a dot changed, Trace100 indexes.
struct TUpdateWorld {
    // The folder and the view are declared before the model, so they are still there when the
    // model, which uses both, is destroyed.
    TTestDir dir;
    TRecorder view;
    std::unique_ptr<TVarneloModel> model;
    std::vector<TKDataRec> lastMonth;
    QStringList newKeys, goneNames, movedKeys;
    QByteArray lastMonthBytes;

    TUpdateWorld() {
        // A failed QVERIFY in a constructor would only leave the constructor, and the test would
        // go on with half a world; qFatal stops the run.
        if (!MakeDemo(dir))
            qFatal("the demo data was not copied");
        TVarneloModel& m = Start();
        if (!m.CreateDat())
            qFatal("the demo table was not made");
        // i is raised before it is tested, so it counts from 1: i == 7 is the record at index 6.
        int on = 0, codes = 0, i = 0;
        for (auto* r : m.Table()) {
            TKDataRec s = *r;
            s.Code.clear(); // the table file holds no code
            ++i;
            // Left out of last month's table, so the update finds these three as new.
            if (i == 7 || i == 507 || i == 1007) {
                newKeys << Key(s);
                continue;
            }
            if (i == 11 || i == 611) {
                // The key is taken before the latitude is lowered, so it holds today's place,
                // which is what the report gives.
                movedKeys << Key(s);
                s.Ido = float(s.Ido - 0.0012);
                // The text must follow the number, as both describe the place: a latitude of
                // 35.1012 becomes 35.1000 in each.
                s.SIdo = NormalizeCoord(QString::number(double(s.Ido), 'f', 4), 7);
            } else if (s.Enabled && on < 2 && i % 100 == 3) {
                // Candidates are i = 3, 103, 203 and so on; the first two that are switched on are
                // taken, because switching off a station that is already off would be no work to
                // carry.
                s.Enabled = false;
                ++on;
            } else if (i == 105 || i == 205) {
                // The two stations get different codes, 900 and 901, so a mix-up between them
                // would show.
                s.AreaCode = 900 + codes++;
                s.PrefCode = 47;
            } else if (i == 42) {
                s.OffX = 2;
                s.OffY = -1;
            }
            // Stands outside the chain above, so a station may have this index along with another
            // change. Station 50 gets 1, station 100 gets 2.
            if (i % 50 == 0)
                s.T100Index = i / 50;
            lastMonth.push_back(s);
        }
        for (const char* name : {"閉局一", "閉局二"}) {
            // A copy, since push_back below may move the records of the vector. The two stations
            // share one place and differ only in name.
            TKDataRec gone = lastMonth.front();
            gone.Name = QString::fromUtf8(name);
            gone.SKeido = QStringLiteral("130.0001");
            gone.Keido = 130.0001f;
            goneNames << gone.Name;
            lastMonth.push_back(gone);
        }
        // The places above are fixed numbers, so other demo data could skip a case without notice.
        // This stops the run before a test could pass on too little.
        if (newKeys.size() != 3 || movedKeys.size() != 2 || on != 2 || codes != 2)
            qFatal("the demo table has changed: pick other stations");
        TKDataList list;
        for (const TKDataRec& s : lastMonth)
            list.Add(std::make_unique<TKDataRec>(s));
        lastMonthBytes = MakeDataFile(list);
        dir.Write(QStringLiteral("Kansokuten.dat"), lastMonthBytes);
        view.Reset();
    }

    // Replaces the model like a new run of the program on the same folder. The reference from an
    // earlier call is dead afterwards. The view is reset last, so a test sees only what its own
    // calls bring about.
    TVarneloModel& Start() {
        model = std::make_unique<TVarneloModel>(view, dir.Path());
        model->Create();
        view.Reset();
        return *model;
    }
};

} // namespace

class TstUpdate : public QObject {
    Q_OBJECT
private slots:
    void carriesTheOperatorsWork();
    void writesNothingButTheReportWithASave();
    void aReportThatCannotBeWrittenIsReported();
    void undoShowsLastMonthsTableAsLoaded();
    void fitKeepsTheCarriedStations();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void commandLine();
    void resumedWorkKeepsTheCarriedStations();
    void aCodeChangedAtLastMonthsPlaceIsReported();
};

void TstUpdate::carriesTheOperatorsWork() {
    TUpdateWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(m.UpdateDat());
    QVERIFY(w.view.Errors.isEmpty());
    const TTableUpdate* u = m.UpdateReport();
    QVERIFY(u);
    QCOMPARE(std::tuple(u->New, u->Gone, u->Resurveyed, u->Renamed), std::tuple(3, 2, 2, 0));
    // The stations not carried unchanged are the 3 new and the 2 re-surveyed ones: of 1749, 1744
    // remain.
    QCOMPARE(u->Carried, m.Table().Count() - 5);
    QVERIFY(w.view.Messages.join('\n').contains(m.UpdateSummary()));
    QVERIFY(m.UpdateSummary().contains(QStringLiteral("新しい観測点 3 点")));

    QStringList newKeys, movedKeys, goneNames;
    for (const TUpdateChange& c : u->Changes) {
        const QString key = QString::number(int(c.Network)) + u'|' + c.SKeido + u'|' + c.SIdo;
        if (c.Kind == TUpdateKind::New)
            newKeys << key;
        else if (c.Kind == TUpdateKind::Coordinates)
            movedKeys << key;
        else if (c.Kind == TUpdateKind::Gone)
            goneNames << c.Name;
        // Only a station that is gone has no code, as today's lists no longer name it.
        QCOMPARE(c.Code.isEmpty(), c.Kind == TUpdateKind::Gone);
    }
    // These lists are compared in order, so the report must name the stations in the order in
    // which the world met them.
    QCOMPARE(newKeys, w.newKeys);
    QCOMPARE(movedKeys, w.movedKeys);
    QCOMPARE(goneNames, w.goneNames);

    int carried = 0;
    for (auto* r : m.Table()) {
        QVERIFY(!r->Code.isEmpty()); // today's lists give every spot its code
        if (w.newKeys.contains(Key(*r))) {
            QCOMPARE(r->ReviewMarks, uint8_t(rmNewStation));
            QCOMPARE(r->PixelSource, psComputed);
            continue;
        }
        const bool moved = w.movedKeys.contains(Key(*r));
        QCOMPARE(r->ReviewMarks, uint8_t(moved ? rmResurveyed : 0));
        QCOMPARE(r->PixelSource, psCarried);
        // Looks for the station as it was last month, by network, name and prefecture. The
        // longitude must agree as well unless the station was re-surveyed.
        const TKDataRec* last = nullptr;
        for (const TKDataRec& s : w.lastMonth)
            if (s.KMType == r->KMType && s.Name == r->Name && s.Prefecture == r->Prefecture &&
                (moved || s.SKeido == r->SKeido))
                last = &s;
        QVERIFY(last);
        QCOMPARE(r->Enabled, last->Enabled);
        // Only the sum has to match, because that is where the dot is drawn; how it is divided
        // between position and offset is left open.
        QCOMPARE(r->XPos + r->OffX, last->XPos + last->OffX);
        QCOMPARE(r->YPos + r->OffY, last->YPos + last->OffY);
        QCOMPARE(r->AreaCode, last->AreaCode);
        QCOMPARE(r->PrefCode, last->PrefCode);
        QCOMPARE(r->T100Index, last->T100Index);
        ++carried;
    }
    // 1744 carried and 2 re-surveyed give 1746 stations that took over last month's work.
    QCOMPARE(carried, u->Carried + u->Resurveyed);

    // The queue shows the new and the re-surveyed stations until they are settled.
    int marked = 0;
    for (const TReviewItem& item : m.ReviewItems())
        marked +=
            item.Reason == TReviewReason::NewStation || item.Reason == TReviewReason::Resurveyed;
    int active = 0;
    // Marks on inactive stations do not count, so the queue is compared with the active ones only.
    for (auto* r : m.Table())
        active += r->Active && r->ReviewMarks != 0;
    QCOMPARE(marked, active);
    // Keeps the comparison above from passing with zero on both sides.
    QVERIFY(marked > 0);
}

void TstUpdate::writesNothingButTheReportWithASave() {
    TUpdateWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(m.UpdateDat());
    QVERIFY(m.FDirty());
    // Up to here the update lives in memory alone: last month's file is the same byte for byte,
    // and there is neither a report nor a work file.
    QCOMPARE(w.dir.Read(QStringLiteral("Kansokuten.dat")), w.lastMonthBytes);
    QVERIFY(!w.dir.Exists(UpdateReportFileName));
    QVERIFY(!w.dir.Exists(QStringLiteral("Kansokuten.tmp")));

    m.SaveWork(); // "一時保存" writes the report with the work file
    const QByteArray report = w.dir.Read(UpdateReportFileName);
    QCOMPARE(report, MakeUpdateReport(*m.UpdateReport()));
    QCOMPARE(w.dir.Read(QStringLiteral("Kansokuten.dat")), w.lastMonthBytes);
    // Removed so that the report found after SaveData must have been written by that save.
    QFile::remove(w.dir.File(UpdateReportFileName));
    m.SaveData();
    QVERIFY(w.view.Errors.isEmpty());
    QVERIFY(!m.FDirty());
    QCOMPARE(w.dir.Read(UpdateReportFileName), report);
    QCOMPARE(w.view.StatusLines.last(),
             QStringLiteral("Kansokuten.dat に 1,749 点を保存しました、更新の報告は "
                            "Kansokuten.update.txt に"));
    const QStringList lines = QString::fromUtf8(report).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(),
             QStringLiteral("kind\tnetwork\tcode\tname\tprefecture\tlongitude\tlatitude"));
    // The header, 3 new, 2 gone and 2 re-surveyed stations make 8 lines.
    QCOMPARE(lines.size(), 1 + 3 + 2 + 2);
    // The gone stations copy the network of the first record, which may be either one, so both
    // spellings are accepted. The two tabs in a row are the empty code.
    QVERIFY(lines.contains(QStringLiteral("gone\tK-NET\t\t閉局一\t") +
                           w.lastMonth.front().Prefecture + QStringLiteral("\t130.0001\t") +
                           w.lastMonth.front().SIdo) ||
            lines.contains(QStringLiteral("gone\tKiK-net\t\t閉局一\t") +
                           w.lastMonth.front().Prefecture + QStringLiteral("\t130.0001\t") +
                           w.lastMonth.front().SIdo));
    // The saved table reads back as today's.
    const std::optional<TSpotRows> saved =
        ReadDataFile(w.dir.Read(QStringLiteral("Kansokuten.dat")));
    QVERIFY(saved);
    QCOMPARE(int(saved->size()), m.Table().Count());
}

void TstUpdate::aReportThatCannotBeWrittenIsReported() {
    TUpdateWorld w;
    // A folder with the report's name makes it impossible to open a file there for writing, while
    // the table beside it can still be saved.
    QVERIFY(QDir(w.dir.Path()).mkdir(UpdateReportFileName));
    TVarneloModel& m = w.Start();
    QVERIFY(m.UpdateDat());
    w.view.Reset();
    m.SaveData();
    // The table is saved; the report's failure is said, and the status line names no report.
    QCOMPARE(w.view.Errors.size(), 1);
    QVERIFY2(w.view.Errors[0].startsWith(QStringLiteral("TVarneloForm.Button2Click: ")) &&
                 w.view.Errors[0].contains(UpdateReportFileName),
             qPrintable(w.view.Errors[0]));
    QVERIFY(w.dir.Read(QStringLiteral("Kansokuten.dat")) != w.lastMonthBytes);
    QVERIFY(!m.FDirty());
    QCOMPARE(w.view.StatusLines.last(), QStringLiteral("Kansokuten.dat に 1,749 点を保存しました"));
}

void TstUpdate::undoShowsLastMonthsTableAsLoaded() {
    TUpdateWorld w;
    std::vector<TKDataRec> loaded;
    {
        // A view and a model of their own load last month's table the plain way, so w.view stays
        // unused and the values can serve as the measure for the undo.
        TRecorder view;
        TVarneloModel reedit(view, w.dir.Path());
        reedit.Create();
        QVERIFY(reedit.LoadData());
        loaded = Snapshot(reedit.Table().Spots());
    }
    TVarneloModel& m = w.Start();
    QVERIFY(m.UpdateDat());
    const std::vector<TKDataRec> updated = Snapshot(m.Table().Spots());
    const int32_t updatedCount = m.Table().NoneAreaCodeCount();
    QVERIFY(m.CanUndo());

    m.Undo();
    QCOMPARE(Snapshot(m.Table().Spots()), loaded);
    // The status line says which step went.
    QCOMPARE(w.view.StatusLines.last(), QStringLiteral("元に戻しました: 今日のリストで更新"));
    // The undone state is the one Kansokuten.dat holds, so nothing is unsaved. The report goes
    // with the step, so a pointer from before the undo must not be used.
    QVERIFY(!m.FDirty());
    QVERIFY(!m.UpdateReport());
    QVERIFY(!m.CanUndo());
    QCOMPARE(m.Table().NoneAreaCodeCount(), CountNoneAreaCode(m.Table().Spots()));
    // Saving last month's table writes no report of an update it does not hold.
    m.SaveData();
    QVERIFY(!w.dir.Exists(UpdateReportFileName));

    m.Redo();
    QCOMPARE(Snapshot(m.Table().Spots()), updated);
    QCOMPARE(m.Table().NoneAreaCodeCount(), updatedCount);
    // The save above was made with the update undone, so the redo leads away from the saved state.
    QVERIFY(m.FDirty());
    QVERIFY(m.UpdateReport());
    // Edits after the update are steps of their own.
    const int switched = m.SwitchSpot(m.Table()[0]);
    m.Undo();
    QCOMPARE(Snapshot(m.Table().Spots()), updated);
    QCOMPARE(switched, 0);
}

void TstUpdate::fitKeepsTheCarriedStations() {
    TUpdateWorld w;
    TVarneloModel& m = w.Start();
    QVERIFY(m.UpdateDat());
    const std::vector<TKDataRec> before = Snapshot(m.Table().Spots());
    m.AutoFit();
    QVERIFY(w.view.Errors.isEmpty());
    int carried = 0;
    for (int i = 0; i < m.Table().Count(); ++i) {
        const TKDataRec& r = *m.Table()[i];
        const TKDataRec& b = before[size_t(i)];
        // The source is read from the snapshot, so a station counts as carried by what it was
        // before the fit, whatever the fit does to it.
        if (b.PixelSource != psCarried)
            continue;
        ++carried;
        QCOMPARE(std::tuple(r.Enabled, r.XPos, r.YPos, r.OffX, r.OffY),
                 std::tuple(b.Enabled, b.XPos, b.YPos, b.OffX, b.OffY));
    }
    // Proves that the loop did compare stations: 1744 and 2 make 1746.
    QCOMPARE(carried, m.UpdateReport()->Carried + m.UpdateReport()->Resurveyed);
}

void TstUpdate::badInputChangesNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("no Kansokuten.dat") << "missing"
                                       << "Kansokuten.dat ファイルがありません";
    QTest::newRow("an empty Kansokuten.dat") << "empty"
                                             << "TVarneloForm.LoadData: ";
    QTest::newRow("a row of 13 fields") << "short"
                                        << "TVarneloForm.LoadData: ";
    QTest::newRow("no station list on the server") << "nolist"
                                                   << "TVarneloForm.DownloadFromSite: ";
}

void TstUpdate::badInputChangesNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    TUpdateWorld w;
    if (fault == "missing")
        QFile::remove(w.dir.File("Kansokuten.dat"));
    else if (fault == "empty")
        w.dir.Write("Kansokuten.dat", QByteArray());
    else if (fault == "short")
        w.dir.Write("Kansokuten.dat",
                    w.lastMonthBytes + "1,1,2,x,y,0,0,141.0000,43.0000,1,2,0,0\r\n");
    else
        QFile::remove(w.dir.File("server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv"));
    // Both files are read before the update, so the checks at the end show that a failed one
    // replaced neither the table nor the local station list.
    const QByteArray table = w.dir.Read("Kansokuten.dat");
    const QByteArray lists = w.dir.Read("sitepub_knet_sj.csv");
    TVarneloModel& m = w.Start();
    QVERIFY(!m.UpdateDat());
    QCOMPARE(w.view.Errors.size(), 1);
    QVERIFY2(w.view.Errors[0].startsWith(message), qPrintable(w.view.Errors[0]));
    // The failure leaves an empty table and not one half filled. Start stays enabled and SaveData
    // disabled, so the empty table cannot be saved over the file by its button.
    QVERIFY(m.Table().IsEmpty());
    QVERIFY(!m.UpdateReport());
    QVERIFY(!m.FDirty());
    QVERIFY(!m.CanUndo());
    QVERIFY(w.view.Enabled(TFormButton::Start));
    QVERIFY(!w.view.Enabled(TFormButton::SaveData));
    QCOMPARE(w.dir.Read("Kansokuten.dat"), table);
    QCOMPARE(w.dir.Read("sitepub_knet_sj.csv"), lists);
    QVERIFY(!w.dir.Exists(UpdateReportFileName));
}

void TstUpdate::commandLine() {
    TUpdateWorld w;
    const TCliRun r =
        RunCli({"--dir", w.dir.Path(), "update", "--fit", "--trace100", "--save", "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The counts on stdout, as the message gives them.
    const QStringList out =
        r.out.split(u'\n', Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^今日のリストで更新: ")));
    QVERIFY2(out.size() == 1, qPrintable(r.out));
    QVERIFY(out[0].contains(
        QStringLiteral("座標の変更 2 点, 新しい観測点 3 点, なくなった観測点 2 点")));
    // The same summary line goes to the error stream too, where the view's messages would be
    // looked for.
    QVERIFY(r.err.contains(out[0]));
    const QByteArray dat = w.dir.Read("Kansokuten.dat");
    QVERIFY(dat != w.lastMonthBytes);
    // One line comes before the 1749 rows, and each line ends with CR LF.
    QCOMPARE(dat.count("\r\n"), 1 + 1749);
    QCOMPARE(w.dir.Read(UpdateReportFileName).count('\n'), 1 + 3 + 2 + 2);

    // Without a table to update the command says so and fails.
    QFile::remove(w.dir.File("Kansokuten.dat"));
    const TCliRun none = RunCli({"--dir", w.dir.Path(), "update", "--save"});
    QCOMPARE(none.code, 1);
    QVERIFY(none.err.contains(QStringLiteral("Kansokuten.dat ファイルがありません")));
    QVERIFY(!w.dir.Exists("Kansokuten.dat"));
}

void TstUpdate::resumedWorkKeepsTheCarriedStations() {
    // An update saved as work and resumed the next day: the carried stations are still known
    // to the fit, the new ones still wait in the queue.
    TUpdateWorld w;
    std::vector<TKDataRec> updated;
    {
        // Kept in a block because the next Start destroys this model; the snapshot is what remains
        // of it.
        TVarneloModel& m = w.Start();
        QVERIFY(m.UpdateDat());
        m.SaveWork();
        updated = Snapshot(m.Table().Spots());
    }
    TVarneloModel& m = w.Start();
    QVERIFY(m.EditTempData());
    QCOMPARE(m.Table().Count(), int(updated.size()));
    for (int i = 0; i < m.Table().Count(); ++i) {
        QCOMPARE(m.Table()[i]->PixelSource, updated[size_t(i)].PixelSource);
        QCOMPARE(m.Table()[i]->ReviewMarks, updated[size_t(i)].ReviewMarks);
    }
    int waiting = 0;
    for (const TReviewItem& item : m.ReviewItems())
        waiting += item.Reason == TReviewReason::NewStation;
    QCOMPARE(waiting, 3);
}

void TstUpdate::aCodeChangedAtLastMonthsPlaceIsReported() {
    // Last month's codes are in its marks: one station had another code there.
    TUpdateWorld w;
    TKDataList list;
    for (const TKDataRec& s : w.lastMonth)
        list.Add(std::make_unique<TKDataRec>(s));
    // The codes were cleared when last month's records were made, so this is the only one the
    // marks can give.
    list[20]->Code = QStringLiteral("XXX999");
    // The marks are made with the bytes of the table file they belong to, so they must be the very
    // bytes written as Kansokuten.dat. They have to be in place before the update reads the table.
    WriteTextFile(w.dir.File("Kansokuten.dat.review"),
                  MakeReviewMarksLines(w.lastMonthBytes, list, {}));
    TVarneloModel& m = w.Start();
    QVERIFY(m.UpdateDat());
    QVERIFY(w.view.Errors.isEmpty());
    QStringList recoded;
    for (const TUpdateChange& c : m.UpdateReport()->Changes)
        if (c.Kind == TUpdateKind::Code)
            recoded << c.SKeido + u' ' + c.SIdo;
    // Only this station is reported: one without a known code last month does not count as
    // changed.
    QCOMPARE(recoded, QStringList{list[20]->SKeido + u' ' + list[20]->SIdo});
    m.SaveData();
    // Both network names begin with K, so the check holds whichever network the station is in.
    QVERIFY(w.dir.Read("Kansokuten.update.txt").contains("\ncode\tK"));
}

QTEST_GUILESS_MAIN(TstUpdate)
#include "tst_update.moc"
