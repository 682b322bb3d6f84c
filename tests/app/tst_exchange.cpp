/*
 * Exercises the import and export of a station table as JSON, through the window model on a demo
 * table and through command-line runs. A model test builds a fresh TDemo, calls ImportPublicTable
 * or ExportPublicTable on a file, and reads the result from the recorded view, the table's records
 * and the bytes on disk. Refused files are expected to leave one error and an unchanged table, and
 * refused exports an unchanged file. The later tests also hold the export to the exact bytes of
 * what was in the file before.
 */
#include "CliRun.h"
#include "DemoTable.h"
#include "ModelFixture.h"
#include "PosixStandIns.h"
#include "core/FileLock.h"
#include "core/PublicTable.h"
#include "core/TextFile.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// The path only; the file does not exist until a test writes it or an export creates it.
struct TDemo : TDemoTable {
    QString Json() const { return dir.File("public.json"); }
};

using TPixel = std::tuple<int, int, int, int>;
// Position and offset are compared together, since a spot counts as moved when either of them
// differs.
TPixel PixelOf(const TKDataRec& r) {
    return {r.XPos, r.YPos, r.OffX, r.OffY};
}

// The four counts that open the import's message; remarks on pixels or names may follow them,
// which is why several callers compare only the start. Matched and not in the file add up to the
// table's size, as in 1563 + 186 = 1749.
QString ImportMessage(int matched, int moved, int notInFile, int notInTable) {
    return QStringLiteral(
               "インポート: 一致 %1, 移動 %2, ファイルに無い観測点 %3, 表に無い観測点 %4")
        .arg(matched)
        .arg(moved)
        .arg(notInFile)
        .arg(notInTable);
}

} // namespace

// The shared public station table through the window model and the command line.
class TstExchange : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportIntoFreshTable();
    void importGivesTheRealPixels();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void exportUpdatesAnExistingFile();
    void exportOverABadFileKeepsIt();
    void exportReportsUnlistedSpots();
    void exportNeedsTheStationLists();
    void busyDoesNothing();
    void exportWaitsForAnotherRunAndSaysSo();
    void commandLine();
    void importReadsRegularFilesOnly_data();
    void importReadsRegularFilesOnly();
    void exportKeepsWhatItDoesNotOwn();
    void roundTripOfTheSharedTable();
};

void TstExchange::exportThenImportIntoFreshTable() {
    TDemo a;
    // Operator's work on the table: offsets, moved pixels, switches both ways.
    EditTable(a.model, [](TSpotTable& t) {
        // The offsets run from -1 to 1 across and from -2 to 2 down: spot 5 gets 5 % 3 - 1 = 1 and
        // 1 % 5 - 2 = -1. The steps 5, 11 and 7 share no factor, so the edits occur alone and
        // combined; spot 385 gets all three.
        for (int i = 0; i < t.Count(); ++i) {
            TKDataRec& r = *t.Records()[i];
            if (i % 5 == 0) {
                r.OffX = i % 3 - 1;
                r.OffY = (i / 5) % 5 - 2;
            }
            if (i % 11 == 0)
                r.XPos += 3;
            if (i % 7 == 0)
                r.Enabled = !r.Enabled;
        }
    });
    QVERIFY(a.model.ExportPublicTable(a.Json()));
    QCOMPARE(a.view.Messages, QStringList{"エクスポート数: 1749"});

    TDemo b;
    int moved = 0;
    for (int i = 0; i < b.model.Table().Count(); ++i) {
        const TKDataRec& ra = *a.model.Table()[i];
        // Spots switched off in a are left out: for them the import is held to the switch alone,
        // not to the pixel. The bool adds 0 or 1.
        moved += ra.Enabled && PixelOf(ra) != PixelOf(*b.model.Table()[i]);
    }
    // Makes sure that the edits give the import real work; with nothing moved the comparisons
    // below would prove little.
    QVERIFY(moved > 100);
    QVERIFY(b.model.ImportPublicTable(a.Json()));
    // The pixels moved above are not those of the demo's image, and the import says so.
    QCOMPARE(b.view.Messages.size(), 1);
    QVERIFY2(
        b.view.Messages[0].startsWith(ImportMessage(1749, moved, 0, 0) + ", 画像と合わない位置 "),
        qPrintable(b.view.Messages[0]));
    for (int i = 0; i < b.model.Table().Count(); ++i) {
        const TKDataRec& ra = *a.model.Table()[i];
        const TKDataRec& rb = *b.model.Table()[i];
        QCOMPARE(rb.Name, ra.Name);
        QCOMPARE(rb.Enabled, ra.Enabled);
        if (ra.Enabled)
            QCOMPARE(PixelOf(rb), PixelOf(ra));
    }
    // The map and the list show the result.
    QVERIFY(b.view.Repaints > 0);
    QVERIFY(b.view.ListRefreshes > 0);
    // An import is an edit of the table, so the model must count it as unsaved.
    QVERIFY(b.model.FDirty());
}

void TstExchange::importGivesTheRealPixels() {
    TDemo d;
    const QList<TDotPixel> dots = DotPixels();
    // The messages and row numbers in this class rest on this count, so a change of the test data
    // shows up here first.
    QCOMPARE(dots.size(), 1563);
    d.dir.Write("public.json", DotPixelsJson());
    const std::vector<TKDataRec> before = Snapshot(d.model.Table().Spots());
    QHash<QString, TDotPixel> byPlace;
    // The kind is part of the key, so two stations of different kinds at one place stay apart. The
    // position is matched as text, so it must be spelled alike on both sides.
    for (const TDotPixel& p : dots)
        byPlace.insert(QString::number(p.Kind) + p.SKeido + p.SIdo, p);
    int moved = 0;
    for (const TKDataRec& r : before) {
        const auto it = byPlace.constFind(QString::number(r.KMType) + r.SKeido + r.SIdo);
        // The file's pixels carry a zero offset, so a spot at the right position but with an
        // offset left over counts as moved too.
        moved += it != byPlace.constEnd() && PixelOf(r) != TPixel(it->X, it->Y, 0, 0);
    }
    QVERIFY(d.model.ImportPublicTable(d.Json()));
    // The demo image draws the southern inset's four stations without the third site's row
    // shift, so that on this site their pixels are off their dots.
    QCOMPARE(d.view.Messages,
             QStringList{ImportMessage(1563, moved, 1749 - 1563, 0) + ", 画像と合わない位置 4"});
    for (int i = 0; i < d.model.Table().Count(); ++i) {
        const TKDataRec& r = *d.model.Table()[i];
        const auto it = byPlace.constFind(QString::number(r.KMType) + r.SKeido + r.SIdo);
        if (it == byPlace.constEnd()) {
            // A spot the file does not mention keeps its whole record, not just its pixel.
            QVERIFY(r == before[size_t(i)]);
        } else {
            QCOMPARE(PixelOf(r), TPixel(it->X, it->Y, 0, 0));
            // A pixel in the file also switches the spot on, whatever the table had.
            QVERIFY(r.Enabled);
        }
    }
}

void TstExchange::badFilesChangeNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = DotPixelsJson();
    // Empty bytes mean that no file is written. The path is known only once the test has its
    // directory, so the row holds {file} in its place.
    QTest::newRow("no file") << QByteArray() << "ファイル \"{file}\" を開けません。";
    QTest::newRow("not an array") << QByteArray(R"({"type": "k_NET"})")
                                  << "ファイルが観測点の JSON 配列ではありません";
    // Cutting 40 bytes takes away the closing bracket, so the array never ends.
    QTest::newRow("truncated") << good.left(good.size() - 40) << "JSON として正しくありません (";
    QByteArray wrong = good;
    // A later station with a text pixel: the earlier ones must not have been applied.
    wrong.replace(wrong.lastIndexOf("\"x\": 0"), 6, "\"x\": \"0\"");
    // Elements are counted from 0, so 1562 is the last of the 1563 stations and the file is good
    // up to there.
    QTest::newRow("wrong type late in the file")
        << wrong
        << "要素 1562: メンバー \"point.offset.x\" は数値でなければなりませんが、文字列です";
    // A pixel of another image, or a sum that wrapped round: refused before anything changes.
    QByteArray offMap = good;
    // The text searched for is five bytes long; the sixth byte replaced is the first digit of the
    // number.
    offMap.replace(offMap.lastIndexOf("\"x\": "), 6, "\"x\": 100000");
    QTest::newRow("dot off the map late in the file")
        << offMap << "要素 1562: メンバー \"point\" は ";
}

void TstExchange::badFilesChangeNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TDemo d;
    if (!bytes.isEmpty())
        d.dir.Write("public.json", bytes);
    const std::vector<TKDataRec> before = Snapshot(d.model.Table().Spots());
    QVERIFY(!d.model.ImportPublicTable(d.Json()));
    QCOMPARE(d.view.Errors.size(), 1);
    const QString prefix = QStringLiteral("公開観測点表の読み込み: ");
    message.replace(QStringLiteral("{file}"), d.Json());
    // Only the start and a part are compared, because the JSON errors go on with the place where
    // reading failed.
    QVERIFY2(d.view.Errors[0].startsWith(prefix) && d.view.Errors[0].contains(message),
             qPrintable(d.view.Errors[0]));
    QVERIFY(Snapshot(d.model.Table().Spots()) == before);
    // A refused import leaves no undo step either; otherwise the operator could undo something
    // that never happened.
    QVERIFY(!d.model.CanUndo());
    QVERIFY(!d.model.FDirty());
    QVERIFY(!d.model.FProcessing());
}

void TstExchange::exportUpdatesAnExistingFile() {
    TDemo d;
    // The shared file: a station this table lacks, and members of other tools.
    const QByteArray shared = R"([
        {"type": "k_NET", "code": "ZZZ999", "name": "new", "region": "x", "is_suspended": false,
         "location": {"latitude": 40.0, "longitude": 140.0},
         "point": {"center_point": {"x": 1, "y": 2}, "offset": {"x": 0, "y": 0}},
         "added_by": "someone"},
        {"type": "kiK_net", "code": "ABSH01", "name": "雄武", "region": "北海道",
         "is_suspended": false, "location": {"latitude": 44.5276, "longitude": 142.8444},
         "point": null, "sort_key": 12}])";
    d.dir.Write("public.json", shared);
    QVERIFY(d.model.ExportPublicTable(d.Json()));
    const TPublicTable out = ReadPublicTableFile(d.Json());
    // ABSH01 is in the table as well and is updated in place, so only the unknown ZZZ999 adds to
    // the 1749.
    QCOMPARE(out.Objects.size(), 1 + 1749);
    // A station that the table lacks is kept whole, with the member added_by that the export knows
    // nothing of.
    QCOMPARE(out.Objects[0], QJsonDocument::fromJson(shared).array()[0]);
    const QJsonObject absh = out.Objects[1].toObject();
    QCOMPARE(absh["code"], QJsonValue("ABSH01"));
    QCOMPARE(absh["sort_key"], QJsonValue(12));
    // Written as UTF-8 without a byte-order mark.
    QVERIFY(d.dir.Read("public.json").startsWith('['));
    // The export is no save of the table and no edit.
    QVERIFY(!d.model.CanUndo());
}

void TstExchange::exportOverABadFileKeepsIt() {
    TDemo d;
    d.dir.Write("public.json", "not json");
    // The export updates what is in the file, so it has to read it first. A file it cannot read is
    // refused rather than replaced.
    QVERIFY(!d.model.ExportPublicTable(d.Json()));
    QCOMPARE(d.view.Errors.size(), 1);
    QVERIFY2(d.view.Errors[0].startsWith("公開観測点表の書き出し: " + d.Json() +
                                         ": JSON として正しくありません (1 行 "),
             qPrintable(d.view.Errors[0]));
    QCOMPARE(d.dir.Read("public.json"), QByteArray("not json"));
}

void TstExchange::exportReportsUnlistedSpots() {
    TDemo d;
    // The two spots are moved to positions where the station lists have no station, so no code can
    // be found for them. They are left out and named, and 1749 - 2 = 1747 go into the file.
    EditTable(d.model, [](TSpotTable& t) {
        t.Records()[0]->SKeido = "100.0000";
        t.Records()[1]->SIdo = "10.0000";
    });
    const QString a = d.model.Table()[0]->Name, b = d.model.Table()[1]->Name;
    QVERIFY(d.model.ExportPublicTable(d.Json()));
    QCOMPARE(
        d.view.Messages,
        QStringList{
            QString("エクスポート数: 1747, 観測点リストに無いため除外: 2 (%1, %2)").arg(a, b)});
    QCOMPARE(ReadPublicTableFile(d.Json()).Points.size(), size_t(1747));
}

void TstExchange::exportNeedsTheStationLists() {
    TDemo d;
    // Both lists have to go, as the message expected below is the one for neither being there.
    QFile::remove(d.dir.File("sitepub_knet_sj.csv"));
    QFile::remove(d.dir.File("sitepub_kik_sj.csv"));
    QVERIFY(!d.model.ExportPublicTable(d.Json()));
    QCOMPARE(d.view.Errors.size(), 1);
    QVERIFY(
        d.view.Errors[0].startsWith("公開観測点表の書き出し: 観測点コードは sitepub_knet_sj.csv と "
                                    "sitepub_kik_sj.csv から取りますが、どちらも "));
    // The refusal comes before anything is written, so no empty or half-made file is left.
    QVERIFY(!d.dir.Exists("public.json"));
    // The import goes by the places instead.
    d.dir.Write("public.json", DotPixelsJson());
    // Clears the export's error, so that what the view holds afterwards comes from the import
    // alone.
    d.view.Reset();
    QVERIFY(d.model.ImportPublicTable(d.Json()));
    QVERIFY2(d.view.Messages[0].startsWith(QStringLiteral("インポート: 一致 1563, ")),
             qPrintable(d.view.Messages[0]));
}

// The window stays responsive while another run holds the shared file, and says what it is
// waiting for; when the wait ends the file is as the other run left it.
void TstExchange::exportWaitsForAnotherRunAndSaysSo() {
    TDemo d;
    d.dir.Write("public.json", "[]");
    // The lock lives until the end of the test, so the export cannot get it however long it waits.
    const TFileLock other(d.Json());
    d.model.SetLockWait(300);
    int ticks = 0;
    // The timer fires only if the export handles events while it waits. A wait of 300 ms has room
    // for about 30 ticks; asking for 10 leaves slack for a slow machine.
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(10);
    QVERIFY(!d.model.ExportPublicTable(d.Json()));
    // The wait, then its end: the line is not left saying that it waits.
    QCOMPARE(d.view.StatusLines.size(), 2);
    QVERIFY2(d.view.StatusLines[0].startsWith("\"" + d.Json() + "\" は別の Varnelo ("),
             qPrintable(d.view.StatusLines[0]));
    QCOMPARE(d.view.StatusLines[1], d.Json() + " は書き出しませんでした");
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(d.view.Errors.size(), 1);
    QVERIFY2(d.view.Errors[0].contains("が変更中です。何も変更していません。"),
             qPrintable(d.view.Errors[0]));
    // The other run's content is still there, although the export had a whole table to write.
    QCOMPARE(d.dir.Read("public.json"), QByteArray("[]"));
}

void TstExchange::busyDoesNothing() {
    TDemo d;
    d.dir.Write("public.json", DotPixelsJson());
    const std::vector<TKDataRec> before = Snapshot(d.model.Table().Spots());
    // Both start as true, so the checks below fail if the operation never runs or if a call inside
    // it succeeds.
    bool imported = true;
    bool exported = true;
    QVERIFY(d.model.RunOperation([&] {
        imported = d.model.ImportPublicTable(d.Json());
        exported = d.model.ExportPublicTable(d.dir.File("out.json"));
    }));
    QVERIFY(!imported);
    QVERIFY(!exported);
    // An open dot edit blocks the import, which would change the table under it, but not the
    // export, which only reads the table.
    d.model.BeginDotEdit(d.model.Table()[0]);
    QVERIFY(!d.model.ImportPublicTable(d.Json()));
    QVERIFY(d.model.ExportPublicTable(d.dir.File("out.json")));
    // The one message is that of the last export; the refused calls report nothing as done.
    QCOMPARE(d.view.Messages.size(), 1);
    QVERIFY(Snapshot(d.model.Table().Spots()) == before);
}

void TstExchange::commandLine() {
    TTestDir a, b;
    QVERIFY(MakeDemo(a) && MakeDemo(b));
    a.Write("truth.json", DotPixelsJson());
    const QString exported = b.File("from-a.json");
    // The import comes right after the start, before the Trace100 import; the export last.
    const TCliRun ra = RunCli({"--dir", a.Path(), "new", "--import-json", a.File("truth.json"),
                               "--trace100", "--save", "--yes", "--export-json", exported});
    QVERIFY2(ra.code == 0, qPrintable(ra.err));
    const QStringList lines = ra.err.split('\n', Qt::SkipEmptyParts);
    // One line for each of the three steps and no more, in the order in which they ran.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("インポート: 一致 1563, ")));
    QCOMPARE(lines[1], QStringLiteral("インポート数: 100"));
    QCOMPARE(lines[2], QStringLiteral("エクスポート数: 1749"));

    // The file was written after the first run's Trace100 import, so it already holds that result.
    // Importing Trace100 again must not lead the second table away from the first.
    const TCliRun rb = RunCli(
        {"--dir", b.Path(), "new", "--import-json", exported, "--trace100", "--save", "--yes"});
    QVERIFY2(rb.code == 0, qPrintable(rb.err));
    QVERIFY(rb.err.startsWith(QStringLiteral("インポート: 一致 1749, ")));
    // The same table from the exchanged file: the same base data file.
    QCOMPARE(b.Read("Kansokuten.dat"), a.Read("Kansokuten.dat"));

    const TCliRun bad = RunCli({"--dir", a.Path(), "reedit", "--import-json", a.File("none.json")});
    QCOMPARE(bad.code, 1);
    QVERIFY(
        bad.err.contains(QStringLiteral("公開観測点表の読み込み: ファイル \"%1\" を開けません。")
                             .arg(a.File("none.json"))));
    // An option without its path is a mistake in the command line and gives 2; an import that
    // fails while running gives 1, as above.
    QCOMPARE(RunCli({"--dir", a.Path(), "new", "--export-json"}).code, 2);
}

void TstExchange::importReadsRegularFilesOnly_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // empty: the file is read
    QTest::newRow("link to a table") << "link" << QString();
    // The messages are compared by their end, since the directory before public.json differs from
    // run to run.
    QTest::newRow("folder") << "folder"
                            << "public.json\" はフォルダで、通常のファイルではありません。";
    // A pipe without a writer would block the window for good.
    QTest::newRow("pipe") << "pipe"
                          << "public.json\" はパイプ (FIFO)で、通常のファイルではありません。";
    // A device without end would take memory until the machine gives out.
    QTest::newRow("endless device")
        << "/dev/zero"
        << "\"/dev/zero\" はキャラクタデバイスで、通常のファイルではありません。";
    // 32 * 1024 * 1024 = 33554432.
    QTest::newRow("larger than 32 MB") << "large"
                                       << "public.json\" は 33554432 バイトより大きいです。";
}

void TstExchange::importReadsRegularFilesOnly() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TDemo d;
    QString path = d.Json();
    if (!kPosixTraps && (kind == "link" || kind == "pipe"))
        QSKIP("Windows has no named pipes in its file system, and QFile::link makes shortcuts");
    // For the plain words a trap is set up at the usual path; any other kind is itself the path to
    // import.
    if (kind == "link") {
        d.dir.Write("table.json", DotPixelsJson());
        QVERIFY(QFile::link(d.dir.File("table.json"), path));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "large") {
        QFile f(path);
        // Resizing gives the file its length without writing the data. One byte over the limit is
        // the smallest size that must be refused.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(MaxPublicTableBytes + 1));
    } else {
        path = kind;
    }
    const std::vector<TKDataRec> before = Snapshot(d.model.Table().Spots());
    const bool done = d.model.ImportPublicTable(path);
    // Only the link has no message: it leads to a regular file, so it is followed and read.
    if (message.isEmpty()) {
        QVERIFY2(done, qPrintable(d.view.Errors.join('\n')));
        return;
    }
    QVERIFY(!done);
    QCOMPARE(d.view.Errors.size(), 1);
    QVERIFY2(d.view.Errors[0].startsWith("公開観測点表の読み込み: ") &&
                 d.view.Errors[0].endsWith(message),
             qPrintable(d.view.Errors[0]));
    QVERIFY(Snapshot(d.model.Table().Spots()) == before);
}

void TstExchange::exportKeepsWhatItDoesNotOwn() {
    TDemo d;
    const TKDataRec* absh = nullptr;
    // The spot is found by kind and position, as the table itself holds no station code to look
    // for here.
    for (auto* r : d.model.Table())
        if (r->KMType == kmtKik_net && r->SKeido == "142.8444" && r->SIdo == "44.5276")
            absh = r;
    QVERIFY(absh);
    // Gives the spot the very pixel that the file has for ABSH01 below. With nothing to change
    // there, the export must leave even the spelling 42.0 and the added note alone.
    EditTable(d.model, [absh](TSpotTable& t) {
        TKDataRec& r = t.Record(*absh);
        r.Enabled = true;
        std::tie(r.XPos, r.YPos, r.OffX, r.OffY) = std::tuple(289, 42, 1, -2);
    });
    // Numbers that no double holds, members given twice, odd blanks, another name and
    // region, finer positions, members of other tools; AICH05 is suspended in its list.
    const QByteArray shared =
        "\xEF\xBB\xBF[\n"
        "  {\"type\": \"k_NET\", \"code\": \"ZZZ999\", \"name\": \"a\", "
        "\"name\": \"b\", \"big\": 18446744073709551615,\n"
        "   \"tiny\": 0.10000000000000000555, \"neg\": -0,\n"
        "   \"location\": {\"latitude\": 40.0, \"longitude\": 140.0},\n"
        "   \"point\": {\"center_point\": {\"x\": 1, \"y\": 2}, "
        "\"offset\": {\"x\": 0, \"y\": 0}}},\n"
        "  {\"type\": \"kiK_net\", \"code\": \"ABSH01\", \"name\": \"雄武町\","
        " \"region\": \"北海道 \",\n"
        "   \"is_suspended\" : false, \"location\": {\"latitude\": "
        "44.527600, \"longitude\": 142.84440, \"datum\": \"JGD2011\"},\n"
        "   \"point\": {\"center_point\": {\"x\": 289, \"y\": 42.0}, "
        "\"offset\": {\"x\": 1, \"y\": -2}, \"note\": [1, 2]}, "
        "\"sort_key\": 12},\n"
        "  {\"type\": \"kiK_net\", \"code\": \"AICH05\", \"is_suspended\":"
        " false, \"location\": {\"latitude\": 34.8886, \"longitude\": "
        "136.8763}, \"point\": null}\n"
        "]";
    d.dir.Write("public.json", shared);
    QVERIFY(d.model.ExportPublicTable(d.Json()));
    QCOMPARE(d.view.Messages, QStringList{"エクスポート数: 1749"});
    QByteArray expected = shared;
    // The latitude in the pattern ties the change to AICH05, the one station whose suspension
    // differs from its list.
    expected.replace("\"is_suspended\": false, \"location\": {\"latitude\": 34.8886",
                     "\"is_suspended\": true, \"location\": {\"latitude\": 34.8886");
    // The end of the last station, just before the line break and the closing bracket; new
    // stations are expected from here on.
    const qsizetype lastStation = expected.lastIndexOf('}') + 1;
    const QByteArray out = d.dir.Read("public.json");
    // The file's stations, byte for byte but for the one suspension; the new ones after them.
    QVERIFY(out.startsWith(expected.left(lastStation)));
    QVERIFY(out.endsWith("\n]"));
    // One station a line, as the file has them.
    QVERIFY(out.mid(lastStation).startsWith(",\n  {\"type\":"));
    // Two of the file's three stations are in the table too, so 1749 - 2 = 1747 are added to the
    // 3.
    QCOMPARE(ReadPublicTableFile(d.Json()).Points.size(), size_t(3 + 1747));
}

void TstExchange::roundTripOfTheSharedTable() {
    TTestDir d;
    QVERIFY(MakeDemo(d));
    const QByteArray shared =
        ReadFileBytes(QStringLiteral(VARNELO_TEST_DATA "/public/intensity-points-excerpt.json"));
    TPublicTable excerpt = ParsePublicTable(shared);
    LocatePublicStations(excerpt);
    QSet<QString> codes;
    for (const TPublicPoint& p : excerpt.Points)
        codes.insert(p.Code);
    // A table of just the excerpt's stations.
    for (const char* list : {"server/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv",
                             "server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv"}) {
        QByteArray kept;
        // A line stays only if its first field is one of the codes, so headings and blank lines
        // drop out with the other stations.
        for (const QByteArray& line : d.Read(list).split('\n'))
            if (codes.contains(QString::fromLatin1(line.left(line.indexOf(',')))))
                kept += line + '\n';
        d.Write(list, kept);
    }
    const QString file = d.File("shared.json");
    d.Write("shared.json", shared);

    // Import and export name the same file. The import runs first and the export last, so the
    // export meets the file from which the table has just been set.
    const TCliRun made = RunCli({"--dir", d.Path(), "new", "--import-json", file, "--save", "--yes",
                                 "--export-json", file});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY2(made.err.startsWith(QStringLiteral("インポート: 一致 10, ")) &&
                 made.err.contains(QStringLiteral("表に無い観測点 0\n")) &&
                 made.err.contains(QStringLiteral("エクスポート数: 10")),
             qPrintable(made.err));
    // The table now agrees with the file, so writing it back must not change a single byte.
    QCOMPARE(d.Read("shared.json"), shared);

    // Re-edited, the table spells 鳥海 as the base data file does: still no difference.
    QVERIFY(d.Read("Kansokuten.dat").contains(Sjis(QStringLiteral("烏海"))));
    const TCliRun again =
        RunCli({"--dir", d.Path(), "reedit", "--import-json", file, "--export-json", file});
    QVERIFY2(again.code == 0, qPrintable(again.err));
    // The whole message is compared here: a remark on differing names after the counts would show
    // that the two spellings are taken for different names.
    QCOMPARE(again.err.split('\n', Qt::SkipEmptyParts),
             (QStringList{ImportMessage(10, 0, 0, 0), QStringLiteral("エクスポート数: 10")}));
    QCOMPARE(d.Read("shared.json"), shared);

    // A real difference is named, and the table keeps its own name and region.
    QByteArray renamed = shared;
    // replace changes each occurrence it finds, so these two edits make four stations differ.
    renamed.replace("\"name\": \"鳥海\"", "\"name\": \"鳥海山\"");
    renamed.replace("\"region\": \"-\"", "\"region\": \"神奈川県\"");
    d.Write("renamed.json", renamed);
    const TCliRun differ =
        RunCli({"--dir", d.Path(), "reedit", "--import-json", d.File("renamed.json"), "--save"});
    QVERIFY2(differ.code == 0, qPrintable(differ.err));
    const QString line = differ.err.split('\n').first();
    // Stations are matched without regard to name and region, so all 10 still match and none
    // counts as moved.
    QVERIFY2(line.startsWith(ImportMessage(10, 0, 0, 0) +
                             QStringLiteral(", 名前か地域が違う観測点 4 (")) &&
                 line.contains("AKTH05") && line.contains("AKT018") && line.contains("KNG201") &&
                 line.contains("KNG206"),
             qPrintable(line));
    // The run saved the table, so a name taken over from the file would have reached the base data
    // file.
    QVERIFY(!d.Read("Kansokuten.dat").contains(Sjis(QStringLiteral("鳥海山"))));

    // Into a new file, each station is written as the shared table writes it, with the list's
    // name and the region "-", but without the old-datum position that no list gives.
    const TCliRun fresh =
        RunCli({"--dir", d.Path(), "reedit", "--export-json", d.File("new.json")});
    QVERIFY2(fresh.code == 0, qPrintable(fresh.err));
    const QByteArray written = d.Read("new.json");
    QVERIFY(written.startsWith("[\n  {\n    \"type\": "));
    QVERIFY(written.endsWith("\n  }\n]"));
    for (const TPublicPlaces& at : excerpt.Places) {
        // Begin and End are byte offsets into the shared file, so the row is the station exactly
        // as it is spelled there.
        QByteArray row = shared.mid(at.Object.Begin, at.Object.End - at.Object.Begin);
        const qsizetype old = row.indexOf("    \"japanese_coordinate_system_location\"");
        // Were the member missing, indexOf would give -1 and the removal below would cut in the
        // wrong place.
        QVERIFY(old > 0);
        // Removes the member from its indentation through the closing brace, comma and line break;
        // the 3 is the length of those last three bytes.
        row.remove(old, row.indexOf("},\n", old) + 3 - old);
        QVERIFY2(written.contains(row), row.constData());
    }
    // The rows were only looked for one by one; the count shows that nothing else was written.
    QCOMPARE(ParsePublicTable(written).Points.size(), size_t(10));
}

// The main without a GUI still creates the application object that the timer and the event
// handling during the lock wait depend on.
QTEST_GUILESS_MAIN(TstExchange)
#include "tst_exchange.moc"
