/*
 * Drives the model's file operations in a test folder: saving and loading the spot table,
 * importing Trace100.dat and reading NewCodeList.dat. A test sets up a fixture with a folder
 * (dir), a recording view and the model, puts spots or file bytes in, calls one or more model
 * operations, then compares the bytes on disk, what the view recorded and the model's dirty and
 * processing flags. Loading is checked by feeding saved bytes to a second fixture, or by
 * hand-written rows with one field wrong. Error texts are compared with their file path and line
 * number, so rewording a message in the model breaks tests here.
 */
#include "FailingFileWriter.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"

#include <QtTest>

namespace {
// Spot i of a varied table: every field set, no two spots alike.
TKDataRec MakeSpot(int i, const QString& name = QString()) {
    // The number is added to 3500 so that there are four decimals: spot 1 gets "141.3501" and,
    // below, "43.1001". The float fields are parsed from the same strings, so text and number
    // agree when whole records are compared.
    const QString lon = QStringLiteral("141.%1").arg(3500 + i);
    const QString lat = QStringLiteral("43.%1").arg(1000 + i);
    // Other tests rely on these formulas. Spot 1 comes out as Active and Enabled false, OnColor
    // true, AreaCode -1, pixel (259 - 300, 78 + 1) = (-41, 79) and offset (-1, 1), which
    // saveTempWhileEditing starts from. Spot 2 alone carries a Trace100 index, 17, so a table
    // needs at least three spots to contain one.
    return {.Active = i % 2 == 0,
            .Enabled = i % 3 == 0,
            .OnColor = i % 5 != 0,
            .KMType = i % 2 ? kmtKik_net : kmtK_net,
            .Name = name.isEmpty() ? QStringLiteral("観測点%1").arg(i) : name,
            .Prefecture = QStringLiteral("北海道"),
            .AreaCode = i == 1 ? -1 : 100 + i,
            .PrefCode = 10,
            .Keido = lon.toFloat(),
            .Ido = lat.toFloat(),
            .SKeido = lon,
            .SIdo = lat,
            .XPos = 259 - i * 300,
            .YPos = 78 + i,
            .OffX = (i % 5) - 2,
            .OffY = 2 - (i % 5),
            .T100Index = i == 2 ? 17 : 255};
}

struct TFixture : TModelFixture {
    // Adds spots 0 to n - 1 in order. Spot 1 is named 鳥海 because the base data reader changes that
    // name, which roundTrip checks. Fill(0) leaves the table empty, as the "empty list" rows of
    // saveDataAsks need.
    void Fill(int n) {
        for (int i = 0; i < n; ++i)
            AddSpot(model, MakeSpot(i, i == 1 ? QStringLiteral("鳥海") : QString()));
    }
};

// First line of the question SaveData asks. saveDataAsks adds a second line that lists what is
// lacking.
const QString kIncomplete = QStringLiteral("データが不完全です。データを保存しますか？");
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table of rows for the slot of the same name, which then runs once per
// row.
class TstSpotFiles : public QObject {
    Q_OBJECT
private slots:
    void saveDataWritesExactBytes();
    void roundTrip_data();
    void roundTrip();
    void saveDataAsks_data();
    void saveDataAsks();
    void countsAreGrouped_data();
    void countsAreGrouped();
    void saveDataWhileProcessingDoesNothing();
    void failedSaveKeepsOldFileAndDirty_data();
    void failedSaveKeepsOldFileAndDirty();
    void saveTempSkips();
    void saveTempWhileEditing();
    void loadCases_data();
    void loadCases();
    void workFileKeepsFlags();
    void missingFiles();
    void failedLoadLeavesNoRows();
    void trace100Complete();
    void trace100Cases_data();
    void trace100Cases();
    void trace100MissingFileWhileProcessing();
    void trace100BadRowKeepsEarlier();
    void codeListSources();
};

// Pins the format of the base data file byte by byte: a header line, then one row per spot, with
// CRLF after both. The row starts with Active, Enabled and the network kind (kmtK_net is written
// as 2); OnColor is set above but has no field. The coordinates keep their trailing zeros, as in
// the text fields SKeido and SIdo.
void TstSpotFiles::saveDataWritesExactBytes() {
    TFixture f;
    AddSpot(f.model, {.Active = true,
                      .Enabled = true,
                      .OnColor = true,
                      .KMType = kmtK_net,
                      .Name = "札幌",
                      .Prefecture = "北海道",
                      .AreaCode = 100,
                      .PrefCode = 1,
                      .Keido = 141.35f,
                      .Ido = 43.06f,
                      .SKeido = "141.3500",
                      .SIdo = "43.0600",
                      .XPos = 259,
                      .YPos = 78,
                      .OffX = 0,
                      .OffY = -1,
                      .T100Index = 255});
    // SaveData asks when the first argument is false or the second is above 0. Both have to be
    // settled before the save for Questions to stay empty.
    f.model.SetTableCounts(true, f.model.Table().NoneAreaCodeCount());
    f.model.SaveData();
    QVERIFY(f.view.Questions.isEmpty());
    QCOMPARE(f.dir.Read("Kansokuten.dat"),
             Sjis("v5 Kyoshin Monitor Base Data for Zintro\r\n"
                  "1,1,2,札幌,北海道,100,1,141.3500,43.0600,259,78,0,-1,255\r\n"));
}

void TstSpotFiles::roundTrip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("keepsOnColor");
    QTest::addColumn<QString>("name1"); // spot 1, 鳥海, as it is read back
    // The base data file has no OnColor, and its reader takes the name 鳥海 for 烏海.
    QTest::newRow("base data file") << "Kansokuten.dat" << true << false << "烏海";
    QTest::newRow("work file") << "Kansokuten.tmp" << false << true << "鳥海";
}

// Saves six spots, loads the bytes in a fresh fixture, compares record by record and saves again.
// A field that one side writes and the other reads in a different place shows up as an unequal
// record.
void TstSpotFiles::roundTrip() {
    QFETCH(QString, file);
    QFETCH(bool, header);
    QFETCH(bool, keepsOnColor);
    QFETCH(QString, name1);
    const bool data = file == "Kansokuten.dat";
    // One call for both formats, so that the steps below are the same for the base data file and
    // the work file.
    auto save = [data](TVarneloModel& m) { data ? m.SaveData() : m.SaveWork(); };
    TFixture f;
    f.Fill(6);
    f.model.SetTableCounts(true, f.model.Table().NoneAreaCodeCount());
    // Without this, the check that FDirty is false after the save would prove nothing.
    f.model.MarkChanged();
    save(f.model);
    QVERIFY(f.view.Questions.isEmpty());
    QVERIFY(!f.model.FDirty());
    QVERIFY(!f.model.FProcessing());
    const QByteArray bytes = f.dir.Read(file);
    QCOMPARE(bytes.startsWith("v5 Kyoshin Monitor Base Data for Zintro\r\n"), header);
    QVERIFY(bytes.endsWith("\r\n"));

    // A second fixture has its own folder and model, so what g holds after the load can come from
    // nothing but the copied bytes.
    TFixture g;
    g.dir.Write(file, bytes);
    QVERIFY(data ? g.model.LoadData() : g.model.LoadTemp());
    QCOMPARE(g.model.Table().Count(), 6);
    for (int i = 0; i < 6; ++i) {
        TKDataRec expected = *f.model.Table()[i];
        // This matters for spots 1 to 4, whose OnColor is true (i % 5 != 0). Spots 0 and 5 have it
        // false already.
        if (!keepsOnColor)
            expected.OnColor = false;
        expected.PixelSource = psLoaded; // in memory only: the pixel came from the file
        if (i == 1)
            expected.Name = name1;
        QCOMPARE(*g.model.Table()[i], expected);
    }
    QVERIFY(g.model.Table().T100Proccessed()); // spot 2 has index 17
    // The view is told the row count once, after the load, not once per row.
    QCOMPARE(g.view.RowCounts, QList<int>{6});
    // The button is off after a load that brings in a Trace100 index, here the 17 of spot 2.
    QCOMPARE(g.view.Enabled(TFormButton::Trace100), false);

    // Saved again, the file is what it was: a spot read as 烏海 is written as 烏海 again.
    save(g.model);
    QCOMPARE(g.dir.Read(file), bytes);
}

// The number of missing codes is given as a plain figure and is not counted from the spots, so 3
// can stand beside a table of two. The empty-list rows have the answer "yes" ready, so an
// unwritten file there does not come from a refusal.
void TstSpotFiles::saveDataAsks_data() {
    QTest::addColumn<int>("missing");
    QTest::addColumn<bool>("t100");
    QTest::addColumn<int>("spots");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("complete") << 0 << true << 2 << false << false << true;
    QTest::newRow("missing codes, yes") << 3 << true << 2 << true << true << true;
    QTest::newRow("missing codes, no") << 3 << true << 2 << false << true << false;
    QTest::newRow("no trace100, no") << 0 << false << 2 << false << true << false;
    QTest::newRow("no trace100, yes") << 0 << false << 2 << true << true << true;
    // With no table there is nothing to save and nothing to ask.
    QTest::newRow("empty list, not asked") << 3 << false << 0 << true << false << false;
    QTest::newRow("empty list, complete") << 0 << true << 0 << true << false << false;
}

// Commas separate groups of three digits, counted from the right. 999 is the largest number
// without one, and a minus sign stays in front of the first group: -1749 becomes -1,749.
void TstSpotFiles::countsAreGrouped_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1,000";
    QTest::newRow("1749") << qint64(1749) << "1,749";
    QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
    QTest::newRow("-1749") << qint64(-1749) << "-1,749";
}

void TstSpotFiles::countsAreGrouped() {
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(TVarneloModel::Grouped(n), text);
}

// The old file holds just "old", so different content afterwards means that the save wrote. The
// answer has to be queued before SaveData, because the question is asked and answered within that
// call.
void TstSpotFiles::saveDataAsks() {
    QFETCH(int, missing);
    QFETCH(bool, t100);
    QFETCH(int, spots);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    TFixture f;
    f.dir.Write("Kansokuten.dat", "old");
    f.Fill(spots);
    f.model.SetTableCounts(t100, missing);
    f.model.MarkChanged();
    f.view.Answers = {answer};
    f.model.SaveData();
    // The question names what is missing on a line of its own.
    QStringList missingParts;
    if (missing > 0)
        missingParts << QStringLiteral("地域コードのない観測点 %1 点").arg(missing);
    if (!t100)
        missingParts << QStringLiteral("Trace100 の取り込み");
    // With 3 missing codes and Trace100 done, the second line reads 不足: 地域コードのない観測点 3 点. The order
    // of the parts is fixed: codes first, then Trace100.
    const QString question =
        kIncomplete + QStringLiteral("\n不足: ") + missingParts.join(QStringLiteral("、"));
    QCOMPARE(f.view.Questions, asked ? QStringList{question} : QStringList{});
    QCOMPARE(f.dir.Read("Kansokuten.dat") != "old", written);
    // A save says on the status line what it wrote where, and why it did not.
    QCOMPARE(f.view.StatusLines,
             written
                 ? QStringList{QStringLiteral("Kansokuten.dat に %1 点を保存しました").arg(spots)}
             : asked ? QStringList{QStringLiteral("データ保存: 保存しませんでした")}
                     : QStringList{QStringLiteral("データ保存: 表がありません。開始 (Ctrl+O) から"
                                                  "表を作るか開いてください")});
    // The dirty flag goes down with a written file and stays up both after a "no" and when there
    // is no table, so unsaved changes are not forgotten.
    QCOMPARE(f.model.FDirty(), !written);
}

// Both saves are called from inside a running operation and must give up without a question or a
// file.
void TstSpotFiles::saveDataWhileProcessingDoesNothing() {
    TFixture f;
    f.Fill(2);
    // Set as the last step inside the operation, so it shows two things: the body really ran, and
    // the refused saves did not clear the processing flag of the operation around them. It is
    // checked outside because QVERIFY in the lambda would return from the lambda alone.
    bool held = false;
    QVERIFY(f.model.RunOperation([&] {
        f.model.SaveData();
        f.model.SaveWork();
        held = f.model.FProcessing();
    }));
    QVERIFY(f.view.Questions.isEmpty());
    QVERIFY(!f.dir.Exists("Kansokuten.dat"));
    QVERIFY(!f.dir.Exists("Kansokuten.tmp"));
    QVERIFY(held);
}

// The path of the test folder is not known until the fixture exists, so the rows hold {file} and
// the test fills it in.
void TstSpotFiles::failedSaveKeepsOldFileAndDirty_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("base data file")
        << "Kansokuten.dat"
        << "TVarneloForm.Button2Click: ファイル \"{file}\" を作成できません。";
    QTest::newRow("work file") << "Kansokuten.tmp"
                               << "TVarneloForm.SaveTemp: ファイル \"{file}\" を作成できません。";
}

void TstSpotFiles::failedSaveKeepsOldFileAndDirty() {
    QFETCH(QString, file);
    QFETCH(QString, prefix);
    TFixture f;
    f.Fill(3);
    f.model.SetTableCounts(true, f.model.Table().NoneAreaCodeCount());
    f.model.MarkChanged();
    f.dir.Write(file, "old table\r\n");
    {
        // The save fails at the rename step. The block ends the life of the failing writer before
        // the checks, so it covers this one save.
        TFailingFileWriter disk(TFailingFileWriter::TStep::Rename);
        if (file.endsWith("dat"))
            f.model.SaveData();
        else
            f.model.SaveWork();
    }
    QCOMPARE(f.view.Messages.size(), 1);
    prefix.replace(QStringLiteral("{file}"), f.dir.File(file));
    // Compared by its start, because the rest of the message is not pinned here.
    QVERIFY2(f.view.Messages[0].startsWith(prefix), qPrintable(f.view.Messages[0]));
    // The change is still unsaved, so the flag must stay up, while the processing flag must come
    // down or later saves would be refused.
    QVERIFY(f.model.FDirty());
    QVERIFY(!f.model.FProcessing());
    QCOMPARE(f.dir.Read(file), QByteArray("old table\r\n"));
}

void TstSpotFiles::saveTempSkips() {
    TFixture f;
    // Marked by hand, since an empty table gives no other reason to be dirty. The last check then
    // shows that a skipped save does not count as a save.
    f.model.MarkChanged();
    f.model.SaveWork(); // empty list
    QVERIFY(!f.dir.Exists("Kansokuten.tmp"));
    QVERIFY(f.model.FDirty());
}

void TstSpotFiles::saveTempWhileEditing() {
    // Both saves write the dot being edited with its offsets as they are.
    TFixture f;
    f.Fill(2);
    // MoveEditingDot acts on the dot chosen here, so the edit has to begin first.
    f.model.BeginDotEdit(f.model.Table()[1]);
    // From (-1, 1) to (0, 1), at pixel (-41, 79).
    QVERIFY(f.model.MoveEditingDot(1, 0));
    QVERIFY(f.model.FDirty());
    f.model.SaveWork();
    QVERIFY(f.view.Errors.isEmpty());
    QVERIFY(!f.model.FDirty());
    // Saving must not end the edit: the file is written and the dot stays in the user's hands.
    QVERIFY(f.model.DotEditing());
    // The work file has no header, so spot 1 is element 1. In the base data file below, the header
    // takes element 0 and spot 1 is element 2. Splitting at the line feed leaves the carriage
    // return at the end of the line, hence the \r in the expected text.
    const QByteArray line = f.dir.Read("Kansokuten.tmp").split('\n').value(1);
    QVERIFY2(line.endsWith(",-41,79,0,1,255\r"), line.constData());
    f.model.SaveData();
    QVERIFY(f.view.Errors.isEmpty());
    QVERIFY(f.dir.Read("Kansokuten.dat").split('\n').value(2).endsWith(",-41,79,0,1,255\r"));
}

void TstSpotFiles::loadCases_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("spots");
    QTest::addColumn<QString>("message"); // %1: the file's path
    QTest::addColumn<bool>("trace100Enabled");
    const QString dat = "Kansokuten.dat", tmp = "Kansokuten.tmp";
    // Puts the kind of file in front of the row's name. Names such as "empty file" are used for
    // both files, and a failure has to tell which one it was.
    auto row = [](const char* name, const QString& file, const QByteArray& bytes, bool ok,
                  int spots, const QString& message, bool trace100Enabled) {
        QTest::addRow("%s: %s", file == "Kansokuten.dat" ? "data" : "work", name)
            << file << bytes << ok << spots << message << trace100Enabled;
    };
    // The first line of a base data file is skipped without a check of its text, so this one will
    // do.
    const QByteArray h = "any header at all\r\n";
    // A valid base data row has 14 fields. The rows below are this one with one thing changed.
    const QByteArray line = "1,1,2,n,p,100,1,141.3500,43.0600,259,78,0,-1,255";
    // A header without spots is a valid, empty table: the load succeeds and the button is enabled.
    // A file of zero bytes fails, but without a message.
    row("header only", dat, h, true, 0, "", true);
    row("empty file", dat, QByteArray(), false, 0, "", false);
    row("blank lines skipped, lf, no last break", dat,
        QByteArray("h\n\n   \n") + line + "\n \t\n" + line, true, 2, "", true);
    row("13 fields", dat, h + line + "\r\n1,1,2,n,p,100,1,141.3500,43.0600,259,78,0,-1\r\n" + line,
        false, 0, "TVarneloForm.LoadData: %1, 3 行目: '' is not a valid integer value", false);
    row("bad number", dat, h + "1,1,2,n,p,100,1,141.35x,43.0600,259,78,0,-1,255", false, 0,
        "TVarneloForm.LoadData: %1, 2 行目: '141.35x' is not a valid floating point value", false);
    row("two signs", dat, h + "1,1,2,n,p,--100,1,141.3500,43.0600,259,78,0,-1,255", false, 0,
        "TVarneloForm.LoadData: %1, 2 行目: '--100' is not a valid integer value", false);
    row("network kind 300", dat,
        h + line + "\r\n1,1,300,n,p,100,1,141.3500,43.0600,259,78,0,-1,255", false, 0,
        "TVarneloForm.LoadData: %1, 3 行目: '300' は観測網の種別 (0, 1, 2) ではありません", false);
    row("network kind -1", dat, h + "1,1,-1,n,p,100,1,141.3500,43.0600,259,78,0,-1,255", false, 0,
        "TVarneloForm.LoadData: %1, 2 行目: '-1' は観測網の種別 (0, 1, 2) ではありません", false);
    row("network kind 0", dat, h + "1,1,0,n,p,100,1,141.3500,43.0600,259,78,0,-1,255", true, 1, "",
        true);
    // One index other than 255 (here 3, in the second row) is enough to disable the button for the
    // whole table.
    row("a trace100 index disables the button", dat,
        h + line + "\r\n1,1,2,n,p,100,1,141.3500,43.0600,259,78,0,-1,3\r\n", true, 2, "", false);
    row("extra fields ignored", dat, h + line + ",junk,more", true, 1, "", true);
    row("utf8 bom", dat, QByteArray("\xEF\xBB\xBF") + h + line, true, 1, "", true);

    // A work row has 15 fields: OnColor comes third, before the network kind.
    const QByteArray work = "1,0,1,1,鳥海,p,0,0,141.3500,43.0600,-18,491,2,-2,255";
    row("blank lines only", tmp, "\r\n  \r\n", true, 0, "", true);
    row("empty file", tmp, QByteArray(), false, 0, "", false);
    row("base data header", tmp, "v5 Kyoshin Monitor Base Data for Zintro\r\n", false, 0,
        "TVarneloForm.LoadTemp: %1, 1 行目: '' is not a valid integer value", false);
    row("two lines", tmp, Sjis(work + "\r\n" + work), true, 2, "", true);
    // A failed load keeps none of the rows it read before the bad one.
    row("14 fields", tmp, Sjis(work + "\r\n1,0,1,1,n,p,0,0,141.3500,43.0600,1,2,3,4"), false, 0,
        "TVarneloForm.LoadTemp: %1, 2 行目: '' is not a valid integer value", false);
    row("network kind 300", tmp, Sjis(work + "\r\n1,0,1,300,n,p,0,0,141.3500,43.0600,1,2,3,4,255"),
        false, 0,
        "TVarneloForm.LoadTemp: %1, 2 行目: '300' は観測網の種別 (0, 1, 2) ではありません", false);
}

void TstSpotFiles::loadCases() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, spots);
    QFETCH(QString, message);
    QFETCH(bool, trace100Enabled);
    TFixture f;
    f.dir.Write(file, bytes);
    QCOMPARE(file == "Kansokuten.dat" ? f.model.LoadData() : f.model.LoadTemp(), ok);
    QCOMPARE(f.model.Table().Count(), spots);
    QCOMPARE(f.view.Messages,
             message.isEmpty() ? QStringList{} : QStringList{message.arg(f.dir.File(file))});
    // Index must equal the position in the table. For failed loads spots is 0 and the loop does
    // nothing.
    for (int i = 0; i < spots; ++i)
        QCOMPARE(f.model.Table()[i]->Index, i);
    // A failed or empty load leaves the list view and the button alone.
    QCOMPARE(f.view.RowCounts, ok ? QList<int>{spots} : QList<int>{});
    // First whether the view was told about the button at all, then, after a successful load,
    // which state it was given.
    QCOMPARE(f.view.Buttons.contains(TFormButton::Trace100), ok);
    if (ok)
        QCOMPARE(f.view.Enabled(TFormButton::Trace100), trace100Enabled);
}

// The three flags are 1, 0, 1, so a reader that mixed up Enabled with one of its neighbours would
// be caught.
void TstSpotFiles::workFileKeepsFlags() {
    TFixture f;
    f.dir.Write("Kansokuten.tmp", Sjis("1,0,1,1,鳥海,p,0,0,141.3500,43.0600,-18,491,2,-2,255"));
    QVERIFY(f.model.LoadTemp());
    QCOMPARE(f.model.Table().Count(), 1);
    const TKDataRec& r = *f.model.Table()[0];
    QVERIFY(r.Active && !r.Enabled && r.OnColor);
    QCOMPARE(r.Name, QStringLiteral("鳥海"));
    QCOMPARE(r.XPos, -18);
    QCOMPARE(r.OffY, -2);
}

void TstSpotFiles::missingFiles() {
    TFixture f;
    QVERIFY(!f.model.LoadTemp());
    QVERIFY(!f.model.LoadData());
    QCOMPARE(f.view.Messages, (QStringList{"Kansokuten.tmp ファイルがありません",
                                           "Kansokuten.dat ファイルがありません"}));
    // A valid work file now exists, so the refusal below is caused by the dot edit and not by an
    // absent file.
    f.dir.Write("Kansokuten.tmp", "1,1,1,1,n,p,0,0,1,1,1,1,0,0,255");
    // While a dot is edited the table stays.
    f.Fill(2);
    f.model.BeginDotEdit(f.model.Table()[1]);
    QVERIFY(!f.model.LoadTemp());
    QCOMPARE(f.model.Table().Count(), 2);
}

// Follows the harm a half-read work file could do: rows left in the table, then saved over the
// good base data file or added to by the next load.
void TstSpotFiles::failedLoadLeavesNoRows() {
    TFixture f;
    const QByteArray good = Sjis("v5 Kyoshin Monitor Base Data for Zintro\r\n"
                                 "1,1,2,A,東京都,1,13,139.0000,35.0000,10,10,0,0,1\r\n"
                                 "1,1,2,B,東京都,1,13,139.0000,35.0000,11,10,0,0,255\r\n");
    f.dir.Write("Kansokuten.dat", good);
    // A bad second row, after a first that carries a Trace100 index.
    f.dir.Write("Kansokuten.tmp", "1,1,1,2,A,p,1,13,139.0000,35.0000,10,10,0,0,1\r\nbad");
    QVERIFY(!f.model.LoadTemp());
    QCOMPARE(f.model.Table().Count(), 0);
    QVERIFY(!f.model.Table().T100Proccessed());
    // Nothing invisible is left to be saved over the good table ...
    f.model.SaveData();
    QCOMPARE(f.dir.Read("Kansokuten.dat"), good);
    // ... nor added to by the next load.
    QVERIFY(f.model.LoadData());
    // A row left over from the failed load would make this 3 and move B from Index 1 to Index 2.
    QCOMPARE(f.model.Table().Count(), 2);
    QCOMPARE(f.model.Table()[0]->Name, QString("A"));
    QCOMPARE(f.model.Table()[1]->Index, 1);
}

namespace {
// 100 spots and a Trace100 table naming each of them.
QStringList Trace100For(TVarneloModel& model) {
    // Adds the spots to the model and returns matching table rows. The index runs backwards, so
    // spot 0 gets 99 and spot 99 gets 0, and an import that used the row's position instead of its
    // first field would fail.
    QStringList rows;
    for (int i = 0; i < 100; ++i) {
        const TKDataRec* r =
            AddSpot(model, {.Active = true,
                            .KMType = i % 2 ? kmtKik_net : kmtK_net,
                            .Name = i == 0 ? QStringLiteral("鳥海") : QStringLiteral("点%1").arg(i),
                            .Prefecture = QStringLiteral("秋田県"),
                            .SKeido = QStringLiteral("140.%1").arg(1000 + i),
                            .SIdo = QStringLiteral("39.%1").arg(1000 + i),
                            .T100Index = 255});
        // For i = 6 the row is "93,2,点6,秋田県,140.1006,39.1006,CODE". The last arg call fills its
        // four texts in one pass, so a text containing % could not be taken for a placeholder. Row
        // 0 spells the name 烏海 while the spot is called 鳥海.
        rows << QStringLiteral("%1,%2,%3,%4,%5,%6,CODE")
                    .arg(99 - i)
                    .arg(int(r->KMType))
                    .arg(i == 0 ? QStringLiteral("烏海") : r->Name, r->Prefecture, r->SKeido,
                         r->SIdo);
    }
    return rows;
}
} // namespace

void TstSpotFiles::trace100Complete() {
    TFixture f;
    const QStringList rows = Trace100For(f.model);
    WriteTextFile(f.dir.File("Trace100.dat"), rows);
    // Adding spots leaves the model clean, so the dirty flag checked later can come from the
    // import alone.
    QVERIFY(!f.model.FDirty());
    f.model.ImportTrace100();
    QCOMPARE(f.view.Messages, QStringList{"インポート数: 100"});
    QVERIFY(f.model.Table().T100Proccessed());
    QVERIFY(!f.view.Enabled(TFormButton::Trace100));
    QVERIFY(!f.model.FProcessing());
    // The import is a step of the history: closing before a save asks.
    QVERIFY(f.model.FDirty());
    QCOMPARE(f.model.Table()[0]->T100Index, 99); // 烏海 in the table finds 鳥海
    QCOMPARE(f.model.Table()[99]->T100Index, 0);
    // With every code known the save asks nothing.
    f.model.SaveData();
    QVERIFY(f.view.Questions.isEmpty());
}

// row is the position of the line to replace, and -1 adds a line at the end. The replacements have
// six fields, without the CODE of the generated rows, and can still match.
void TstSpotFiles::trace100Cases_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("message");
    QTest::newRow("prefecture spelt otherwise") << 5 << "5,2,点5,秋田,140.1005,39.1005"
                                                << "インポート数: 99";
    QTest::newRow("short coordinates match") << 6 << "5,2,点6,秋田県,140.1006,39.1006"
                                             << "インポート数: 100";
    QTest::newRow("other network") << 7 << "5,2,点7,秋田県,140.1007,39.1007"
                                   << "インポート数: 99";
    // The count is of matching rows, not of different spots. Spot 8 loses its row and spot 9 has
    // two, so 99 + 1 = 100.
    QTest::newRow("same spot twice counts twice") << 8 << "5,1,点9,秋田県,140.1009,39.1009"
                                                  << "インポート数: 100";
    QTest::newRow("more than 100") << -1 << "5,1,点9,秋田県,140.1009,39.1009"
                                   << "インポート数: 101";
}

void TstSpotFiles::trace100Cases() {
    QFETCH(int, row);
    QFETCH(QString, replacement);
    QFETCH(QString, message);
    TFixture f;
    QStringList rows = Trace100For(f.model);
    if (row >= 0)
        rows[row] = replacement;
    else
        rows << replacement;
    WriteTextFile(f.dir.File("Trace100.dat"), rows);
    f.model.ImportTrace100();
    QCOMPARE(f.view.Messages, QStringList{message});
    // The table counts as complete at exactly 100 matches. Both 99 and 101 leave the button
    // enabled, so that the import can be repeated.
    const bool complete = message.endsWith(": 100");
    QCOMPARE(f.model.Table().T100Proccessed(), complete);
    QCOMPARE(f.view.Enabled(TFormButton::Trace100), !complete);
}

void TstSpotFiles::trace100MissingFileWhileProcessing() {
    TFixture f;
    // The message appears even inside a running operation, so the search for the file comes before
    // the refusal to work while busy.
    QVERIFY(f.model.RunOperation([&] { f.model.ImportTrace100(); }));
    QCOMPARE(f.view.Messages,
             QStringList{"Trace100.dat がカレントフォルダに見つかりませんでした。"});
    f.dir.Write("Trace100.dat", "");
    f.model.ImportTrace100();
    QCOMPARE(f.view.Messages.size(), 1); // an empty file shows nothing
    QVERIFY(f.view.Enabled(TFormButton::Trace100));
}

void TstSpotFiles::trace100BadRowKeepsEarlier() {
    TFixture f;
    QStringList rows = Trace100For(f.model);
    rows[3] = "   ";
    WriteTextFile(f.dir.File("Trace100.dat"), rows);
    f.model.ImportTrace100();
    QCOMPARE(f.view.Messages,
             QStringList{"TVarneloForm.Button12Click: " + f.dir.File("Trace100.dat") +
                         ", 4 行目: '   ' is not a valid integer value"});
    QCOMPARE(f.model.Table()[2]->T100Index, 97);
    QCOMPARE(f.model.Table()[4]->T100Index, 255);
    QVERIFY(!f.model.Table().T100Proccessed());
    QVERIFY(f.view.Enabled(TFormButton::Trace100));
    QVERIFY(!f.model.FProcessing());
}

// Entries from NewCodeList.dat are added to a default list. Two good rows give 1749 and one gives
// 1748, so the default list has 1747 entries, and both figures change with it.
void TstSpotFiles::codeListSources() {
    {
        TFixture f;
        f.dir.Write("NewCodeList.dat", "0,0,139.1234,35.1234\r\n5,5,139.8393,34.7396");
        f.model.Create();
        QCOMPARE(int(f.model.CodeList().size()), 1749);
        // Start values that no expected result uses, so the 0 and -1 checked below must have been
        // set by the lookup.
        int32_t a = 9, p = 9;
        QVERIFY(f.model.LookupCodeList("139.1234", "35.1234", a, p));
        QCOMPARE(a, 0);
        // The default list comes first.
        QVERIFY(f.model.LookupCodeList("139.8393", "34.7396", a, p));
        QCOMPARE(a, -1);
        QVERIFY(f.view.Messages.isEmpty());
    }
    {
        TFixture f;
        // The row before the bad one is kept, and reading stops there: "2,2,2,2" is not added.
        f.dir.Write("NewCodeList.dat", "1,1,1,1\r\nabc,1,139.1234,35.1234\r\n2,2,2,2");
        f.model.Create();
        QCOMPARE(int(f.model.CodeList().size()), 1748);
        QCOMPARE(f.view.Messages,
                 QStringList{"TVarneloForm.LoadCodeList: " + f.dir.File("NewCodeList.dat") +
                             ", 2 行目: 'abc' is not a valid integer value"});
    }
}

// Runs the tests without creating an application object, so nothing here may depend on one or on
// its event loop.
QTEST_APPLESS_MAIN(TstSpotFiles)
#include "tst_spotfiles.moc"
