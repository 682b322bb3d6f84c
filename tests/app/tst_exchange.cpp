#include "DemoTable.h"
#include "core/PublicTable.h"
#include "core/TextFile.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
struct TDemo : TDemoTable {
    QString Json() const { return dir.File("public.json"); }
};

using TPixel = std::tuple<int, int, int, int>;
TPixel PixelOf(const TKDataRec& r) {
    return {r.XPos, r.YPos, r.OffX, r.OffY};
}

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
    void commandLine();
};

void TstExchange::exportThenImportIntoFreshTable() {
    TDemo a;
    // Operator's work on the table: offsets, moved pixels, switches both ways.
    for (int i = 0; i < a.model.KDataList.Count(); ++i) {
        TKDataRec& r = *a.model.KDataList[i];
        if (i % 5 == 0) {
            r.OffX = i % 3 - 1;
            r.OffY = (i / 5) % 5 - 2;
        }
        if (i % 11 == 0)
            r.XPos += 3;
        if (i % 7 == 0)
            r.Enabled = !r.Enabled;
    }
    QVERIFY(a.model.ExportPublicTable(a.Json()));
    QCOMPARE(a.view.Messages, QStringList{"エクスポート数: 1749"});

    TDemo b;
    int moved = 0;
    for (int i = 0; i < b.model.KDataList.Count(); ++i) {
        const TKDataRec& ra = *a.model.KDataList[i];
        moved += ra.Enabled && PixelOf(ra) != PixelOf(*b.model.KDataList[i]);
    }
    QVERIFY(moved > 100);
    QVERIFY(b.model.ImportPublicTable(a.Json()));
    QCOMPARE(b.view.Messages, QStringList{ImportMessage(1749, moved, 0, 0)});
    for (int i = 0; i < b.model.KDataList.Count(); ++i) {
        const TKDataRec& ra = *a.model.KDataList[i];
        const TKDataRec& rb = *b.model.KDataList[i];
        QCOMPARE(rb.Name, ra.Name);
        QCOMPARE(rb.Enabled, ra.Enabled);
        if (ra.Enabled)
            QCOMPARE(PixelOf(rb), PixelOf(ra));
    }
    // The map and the list show the result.
    QVERIFY(b.view.Repaints > 0);
    QVERIFY(b.view.ListRefreshes > 0);
    QVERIFY(b.model.FDirty);
}

void TstExchange::importGivesTheRealPixels() {
    TDemo d;
    const QList<TDotPixel> dots = DotPixels();
    QCOMPARE(dots.size(), 1563);
    d.dir.Write("public.json", DotPixelsJson());
    const std::vector<TKDataRec> before = Snapshot(d.model.KDataList);
    QHash<QString, TDotPixel> byPlace;
    for (const TDotPixel& p : dots)
        byPlace.insert(QString::number(p.Kind) + p.SKeido + p.SIdo, p);
    int moved = 0;
    for (const TKDataRec& r : before) {
        const auto it = byPlace.constFind(QString::number(r.KMType) + r.SKeido + r.SIdo);
        moved += it != byPlace.constEnd() && PixelOf(r) != TPixel(it->X, it->Y, 0, 0);
    }
    QVERIFY(d.model.ImportPublicTable(d.Json()));
    QCOMPARE(d.view.Messages, QStringList{ImportMessage(1563, moved, 1749 - 1563, 0)});
    for (int i = 0; i < d.model.KDataList.Count(); ++i) {
        const TKDataRec& r = *d.model.KDataList[i];
        const auto it = byPlace.constFind(QString::number(r.KMType) + r.SKeido + r.SIdo);
        if (it == byPlace.constEnd()) {
            QVERIFY(r == before[size_t(i)]);
        } else {
            QCOMPARE(PixelOf(r), TPixel(it->X, it->Y, 0, 0));
            QVERIFY(r.Enabled);
        }
    }
}

void TstExchange::badFilesChangeNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = DotPixelsJson();
    QTest::newRow("no file") << QByteArray() << "Cannot open file";
    QTest::newRow("not an array") << QByteArray(R"({"type": "k_NET"})")
                                  << "the file is not a JSON array of stations";
    QTest::newRow("truncated") << good.left(good.size() - 40) << "not valid JSON at line";
    QByteArray wrong = good;
    // A later station with a text pixel: the earlier ones must not have been applied.
    wrong.replace(wrong.lastIndexOf("\"x\": 0"), 6, "\"x\": \"0\"");
    QTest::newRow("wrong type late in the file")
        << wrong << "element 1562: member \"point.offset.x\" must be a number, not a string";
}

void TstExchange::badFilesChangeNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TDemo d;
    if (!bytes.isEmpty())
        d.dir.Write("public.json", bytes);
    const std::vector<TKDataRec> before = Snapshot(d.model.KDataList);
    QVERIFY(!d.model.ImportPublicTable(d.Json()));
    QCOMPARE(d.view.Errors.size(), 1);
    const QString prefix = QStringLiteral("TVarneloForm.ImportPublicTable: ");
    QVERIFY2(d.view.Errors[0].startsWith(prefix) && d.view.Errors[0].contains(message),
             qPrintable(d.view.Errors[0]));
    QVERIFY(Snapshot(d.model.KDataList) == before);
    QVERIFY(!d.model.CanUndo());
    QVERIFY(!d.model.FDirty);
    QVERIFY(!d.model.FProcessing);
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
    QCOMPARE(out.Objects.size(), 1 + 1749);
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
    QVERIFY(!d.model.ExportPublicTable(d.Json()));
    QCOMPARE(d.view.Errors.size(), 1);
    QVERIFY2(d.view.Errors[0].startsWith("TVarneloForm.ExportPublicTable: " + d.Json() +
                                         ": not valid JSON at line 1, column "),
             qPrintable(d.view.Errors[0]));
    QCOMPARE(d.dir.Read("public.json"), QByteArray("not json"));
}

void TstExchange::exportReportsUnlistedSpots() {
    TDemo d;
    d.model.KDataList[0]->SKeido = "100.0000";
    d.model.KDataList[1]->SIdo = "10.0000";
    const QString a = d.model.KDataList[0]->Name, b = d.model.KDataList[1]->Name;
    QVERIFY(d.model.ExportPublicTable(d.Json()));
    QCOMPARE(
        d.view.Messages,
        QStringList{
            QString("エクスポート数: 1747, 観測点リストに無いため除外: 2 (%1, %2)").arg(a, b)});
    QCOMPARE(ReadPublicTableFile(d.Json()).Points.size(), size_t(1747));
}

void TstExchange::exportNeedsTheStationLists() {
    TDemo d;
    QFile::remove(d.dir.File("sitepub_knet_sj.csv"));
    QFile::remove(d.dir.File("sitepub_kik_sj.csv"));
    QVERIFY(!d.model.ExportPublicTable(d.Json()));
    QCOMPARE(d.view.Errors.size(), 1);
    QVERIFY(d.view.Errors[0].startsWith(
        "TVarneloForm.ExportPublicTable: the station codes come from sitepub_knet_sj.csv and "
        "sitepub_kik_sj.csv"));
    QVERIFY(!d.dir.Exists("public.json"));
    // The import goes by the places instead.
    d.dir.Write("public.json", DotPixelsJson());
    d.view.Reset();
    QVERIFY(d.model.ImportPublicTable(d.Json()));
    QVERIFY2(d.view.Messages[0].startsWith(QStringLiteral("インポート: 一致 1563, ")),
             qPrintable(d.view.Messages[0]));
}

void TstExchange::busyDoesNothing() {
    TDemo d;
    d.dir.Write("public.json", DotPixelsJson());
    const std::vector<TKDataRec> before = Snapshot(d.model.KDataList);
    d.model.FProcessing = true;
    QVERIFY(!d.model.ImportPublicTable(d.Json()));
    QVERIFY(!d.model.ExportPublicTable(d.dir.File("out.json")));
    d.model.FProcessing = false;
    d.model.DotEditing = true;
    QVERIFY(!d.model.ImportPublicTable(d.Json()));
    QVERIFY(d.model.ExportPublicTable(d.dir.File("out.json")));
    QCOMPARE(d.view.Messages.size(), 1);
    QVERIFY(Snapshot(d.model.KDataList) == before);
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
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("インポート: 一致 1563, ")));
    QCOMPARE(lines[1], QStringLiteral("インポート数: 100"));
    QCOMPARE(lines[2], QStringLiteral("エクスポート数: 1749"));

    const TCliRun rb = RunCli(
        {"--dir", b.Path(), "new", "--import-json", exported, "--trace100", "--save", "--yes"});
    QVERIFY2(rb.code == 0, qPrintable(rb.err));
    QVERIFY(rb.err.startsWith(QStringLiteral("インポート: 一致 1749, ")));
    // The same table from the exchanged file: the same base data file.
    QCOMPARE(b.Read("Kansokuten.dat"), a.Read("Kansokuten.dat"));

    const TCliRun bad = RunCli({"--dir", a.Path(), "reedit", "--import-json", a.File("none.json")});
    QCOMPARE(bad.code, 1);
    QVERIFY(bad.err.contains("TVarneloForm.ImportPublicTable: Cannot open file"));
    QCOMPARE(RunCli({"--dir", a.Path(), "new", "--export-json"}).code, 2);
}

QTEST_GUILESS_MAIN(TstExchange)
#include "tst_exchange.moc"
