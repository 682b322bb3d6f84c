#include "DemoTable.h"
#include "FailingFileWriter.h"
#include "core/ReviewMarksFile.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {
// The marks file's lines with their last line, the check of the lines before it, made again: a
// file changed on purpose, which its check no longer tells.
QByteArray Rechecked(const QByteArray& marks) {
    const bool mark = marks.startsWith("\xEF\xBB\xBF");
    QList<QByteArray> lines = (mark ? marks.mid(3) : marks).split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.removeLast();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& line : lines)
        hash.addData(line.chopped(line.endsWith('\r') ? 1 : 0) + '\n');
    lines << "check,sha256," + hash.result().toHex() + '\r';
    return (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + lines.join('\n') + '\n';
}
// What the review keeps of a spot besides the table's fields.
struct TKept {
    TPixelSource Source;
    bool Doubt;
    uint8_t Marks;
    bool Reviewed;
    QString Code;
    bool Sure;
    uint8_t Risk;
    bool operator==(const TKept&) const = default;
};

std::vector<TKept> Kept(const TVarneloModel& m) {
    std::vector<TKept> kept;
    for (const TKDataRec* s : m.Table())
        kept.push_back({s->PixelSource, s->FitDoubt, s->ReviewMarks, m.IsReviewed(*s), s->Code,
                        s->FitSure, s->FitRisk});
    return kept;
}

// A fitted demo table with some review done: the first `settled` stations of the queue
// accepted, the next one's dot moved by the operator, one station marked as new.
void Review(TVarneloModel& m, int settled) {
    m.AutoFit();
    const std::vector<TReviewItem> queue = m.ReviewItems();
    QVERIFY(int(queue.size()) > settled + 2);
    for (int i = 0; i < settled; ++i) {
        const TKDataRec* rec = m.Table()[queue[size_t(i)].Index];
        m.BeginDotEdit(rec);
        m.AcceptSpot(rec);
        m.EndDotEdit();
    }
    m.BeginDotEdit(m.Table()[queue[size_t(settled)].Index]);
    QVERIFY(m.MoveEditingDot(m.EditingRec()->OffX < 2 ? 1 : -1, 0));
    m.EndDotEdit();
    const int marked = queue[size_t(settled) + 1].Index;
    EditTable(m, [marked](TSpotTable& t) { t.Record(*t[marked]).ReviewMarks = rmNewStation; });
}

// Saves the reviewed table to `table` and starts a second run on the same folder from it.
struct TRestart {
    TDemoTable first;
    TRecorder view;
    std::unique_ptr<TVarneloModel> second;
    void Save(const QString& table) {
        if (table == "Kansokuten.tmp")
            first.model.SaveWork();
        else
            first.model.SaveData();
        QVERIFY2(first.view.Errors.isEmpty(), qPrintable(first.view.Errors.join('\n')));
    }
    void Start(const QString& table) {
        second = std::make_unique<TVarneloModel>(view, first.dir.Path());
        second->Create();
        QVERIFY(table == "Kansokuten.tmp" ? second->EditTempData() : second->EditData());
        QVERIFY2(view.Errors.isEmpty(), qPrintable(view.Errors.join('\n')));
    }
};

// Fails the rename of every file whose name ends with `suffix`, as a full folder would.
class TRefuseRename : public IFileWriter {
public:
    explicit TRefuseRename(const char* suffix)
        : m_suffix(suffix), m_previous(SetFileWriter(this)) {}
    ~TRefuseRename() override { SetFileWriter(m_previous); }
    TRefuseRename(const TRefuseRename&) = delete;
    TRefuseRename& operator=(const TRefuseRename&) = delete;
    long Write(const Platform::TFile& file, const char* data, size_t size) override {
        return SystemFileWriter().Write(file, data, size);
    }
    int Rename(const QString& from, const QString& to) override {
        ++Renames;
        if (to.endsWith(QLatin1StringView(m_suffix))) {
            Platform::SetLastError(Platform::ErrorOf(Platform::TErrorKind::DiskFull));
            return -1;
        }
        return SystemFileWriter().Rename(from, to);
    }
    int Renames = 0;

private:
    const char* m_suffix;
    IFileWriter* m_previous;
};
} // namespace

class TstReviewMarks : public QObject {
    Q_OBJECT
private slots:
    void survivesRestart_data();
    void survivesRestart();
    void ignoredWhenNotMatching_data();
    void ignoredWhenNotMatching();
    void nothingAfterFailedTable_data();
    void nothingAfterFailedTable();
    void failedMarksKeepDirty();
    void fileRoundTrip();
    void olderFileLoads_data();
    void olderFileLoads();
};

void TstReviewMarks::survivesRestart_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("一時保存, 継続") << "Kansokuten.tmp";
    QTest::newRow("データ保存, 再編集") << "Kansokuten.dat";
}

void TstReviewMarks::survivesRestart() {
    QFETCH(QString, table);
    TRestart r;
    TVarneloModel& m = r.first.model;
    Review(m, 20);
    const std::vector<TReviewItem> queue = m.ReviewItems();
    // The doubts come by their risk, not in list order, and sure moves are left out: the
    // restart must bring both back.
    bool riskOrder = false, sureMove = false;
    for (size_t i = 1; i < queue.size(); ++i)
        riskOrder |= queue[i].Reason == TReviewReason::Doubt && queue[i].Index < queue[i - 1].Index;
    for (const TKDataRec* s : m.Table())
        sureMove |= s->FitSure && s->PixelSource == psComputed && (s->OffX != 0 || s->OffY != 0);
    QVERIFY(riskOrder && sureMove);
    const std::vector<TKept> kept = Kept(m);
    r.Save(table);
    // The table's own file is exactly what it is without the marks.
    QCOMPARE(r.first.dir.Read(table), table == "Kansokuten.tmp" ? MakeTempFile(m.Table().Spots())
                                                                : MakeDataFile(m.Table().Spots()));
    QVERIFY(r.first.dir.Exists(table + ".review"));

    r.Start(table);
    QCOMPARE(r.second->ReviewItems(), queue);
    QVERIFY(Kept(*r.second) == kept);
    int reviewed = 0;
    for (const TKept& k : kept)
        reviewed += k.Reviewed;
    QCOMPARE(reviewed, 20);
    QVERIFY2(r.view.StatusLines.last().contains(
                 QStringLiteral("確認済み 20 点を %1.review から復元").arg(table)),
             qPrintable(r.view.StatusLines.last()));
    // Saved again without a change, both files come out as they were.
    const QByteArray marks = r.first.dir.Read(table + ".review");
    if (table == "Kansokuten.tmp")
        r.second->SaveWork();
    else
        r.second->SaveData();
    QCOMPARE(r.first.dir.Read(table + ".review"), marks);
}

void TstReviewMarks::ignoredWhenNotMatching_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("change");
    for (const char* table : {"Kansokuten.tmp", "Kansokuten.dat"})
        for (const char* change :
             {"table edited", "table replaced", "marks of other rows", "marks cut short",
              "marks not a number", "risk out of range", "marks not ours", "marks empty",
              "code that Shift_JIS lacks", "code of a byte that is no Shift_JIS",
              "code with a control character", "marks of 65 MB", "one flipped bit"})
            QTest::addRow("%s, %s", table, change) << table << change;
}

void TstReviewMarks::ignoredWhenNotMatching() {
    QFETCH(QString, table);
    QFETCH(QString, change);
    TRestart r;
    TVarneloModel& m = r.first.model;
    const TTestDir& dir = r.first.dir;
    Review(m, 5);
    r.Save(table);
    const QString marksName = table + ".review";
    QByteArray tableBytes = dir.Read(table);
    QByteArray marks = dir.Read(marksName);
    if (change == "table edited") {
        // One offset of one row, still a good table.
        const qsizetype at = tableBytes.indexOf(",0,255\r\n") + 1;
        QVERIFY(at > 0 && tableBytes[at] == '0');
        tableBytes[at] = '1';
        dir.Write(table, tableBytes);
    } else if (change == "table replaced") {
        // Another save of the table, whose marks did not reach the disk.
        m.SwitchSpot(m.Table()[0]);
        r.Save(table);
        dir.Write(marksName, marks);
    } else if (change == "marks of other rows") {
        // The digest matches, the rows do not: a station's coordinate text differs.
        QList<QByteArray> lines = marks.split('\n');
        lines[2].replace(lines[2].indexOf(','), 1, ",9");
        dir.Write(marksName, Rechecked(lines.join('\n')));
    } else if (change == "marks cut short") {
        dir.Write(marksName, marks.left(marks.lastIndexOf("\r\n", marks.size() - 3) + 2));
    } else if (change == "marks not a number") {
        QList<QByteArray> lines = marks.split('\n');
        QList<QByteArray> fields = lines[2].split(',');
        fields[3] = "x";
        lines[2] = fields.join(',');
        dir.Write(marksName, Rechecked(lines.join('\n')));
    } else if (change == "risk out of range") {
        QList<QByteArray> lines = marks.split('\n');
        QList<QByteArray> fields = lines[2].split(',');
        fields[8] = "256";
        lines[2] = fields.join(',');
        dir.Write(marksName, Rechecked(lines.join('\n')));
    } else if (change.startsWith("code ")) {
        // The code is the last field; the file is UTF-8 with a mark when the code needs it.
        const QByteArray code = change == "code that Shift_JIS lacks"       ? "\xF0\x9F\x98\x80"
                                : change == "code with a control character" ? "A\x01B"
                                                                            : "\x85\x40";
        QList<QByteArray> lines = marks.split('\n');
        lines[2] = lines[2].left(lines[2].lastIndexOf(',') + 1) + code + '\r';
        marks = lines.join('\n');
        dir.Write(
            marksName,
            Rechecked(change == "code that Shift_JIS lacks" ? "\xEF\xBB\xBF" + marks : marks));
    } else if (change == "one flipped bit") {
        // A station's acceptance: a file that reads as well as ever, with another queue.
        QList<QByteArray> lines = marks.split('\n');
        QList<QByteArray> fields = lines[3].split(',');
        fields[6] = fields[6] == "0" ? "1" : "0";
        lines[3] = fields.join(',');
        dir.Write(marksName, lines.join('\n'));
    } else if (change == "marks of 65 MB") {
        QFile f(dir.File(marksName));
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(qint64(65) << 20));
    } else if (change == "marks not ours") {
        dir.Write(marksName, "[Calibration]\r\nX0=1\r\n");
    } else {
        dir.Write(marksName, QByteArray());
    }
    const QByteArray marksBefore = dir.Read(marksName);

    r.Start(table);
    // The table as read, nothing of the marks.
    for (const TKDataRec* s : r.second->Table()) {
        QCOMPARE(s->PixelSource, psLoaded);
        QVERIFY(!s->FitDoubt);
        QCOMPARE(s->ReviewMarks, uint8_t(0));
        QVERIFY(!r.second->IsReviewed(*s));
        QVERIFY(s->Code.isEmpty());
    }
    QVERIFY(r.view.Messages.isEmpty());
    const QString note = QStringLiteral("%1 は表と合わないため読みませんでした").arg(marksName);
    QVERIFY2(r.view.StatusLines.last().endsWith(note), qPrintable(r.view.StatusLines.last()));
    // A view without a status line is told too.
    QCOMPARE(r.view.DataNotes, QStringList{note});
    QCOMPARE(dir.Read(marksName), marksBefore);
}

void TstReviewMarks::nothingAfterFailedTable_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("一時保存") << "Kansokuten.tmp";
    QTest::newRow("データ保存") << "Kansokuten.dat";
}

void TstReviewMarks::nothingAfterFailedTable() {
    QFETCH(QString, table);
    TDemoTable t;
    const QByteArray old = "old marks\r\n";
    t.dir.Write(table + ".review", old);
    {
        const QByteArray name = table.toLatin1();
        TRefuseRename refuseTable(name.constData());
        if (table == "Kansokuten.tmp")
            t.model.SaveWork();
        else
            t.model.SaveData();
        QCOMPARE(refuseTable.Renames, 1);
    }
    QCOMPARE(t.view.Errors.size(), 1);
    QVERIFY(!t.dir.Exists(table));
    QCOMPARE(t.dir.Read(table + ".review"), old);
}

void TstReviewMarks::failedMarksKeepDirty() {
    TDemoTable t;
    t.model.SwitchSpot(t.model.Table()[0]);
    {
        TRefuseRename refuse(".review");
        t.model.SaveWork();
    }
    QCOMPARE(t.view.Errors.size(), 1);
    QVERIFY2(t.view.Errors[0].startsWith("TVarneloForm.SaveTemp: "), qPrintable(t.view.Errors[0]));
    QVERIFY2(t.view.Errors[0].contains("Kansokuten.tmp.review"), qPrintable(t.view.Errors[0]));
    // The table was written, the review was not: the close question still asks.
    QCOMPARE(t.dir.Read("Kansokuten.tmp"), MakeTempFile(t.model.Table().Spots()));
    QVERIFY(!t.dir.Exists("Kansokuten.tmp.review"));
    QVERIFY(t.model.FDirty());
}

void TstReviewMarks::fileRoundTrip() {
    // Every value of every kept field comes back as written.
    TKDataList list;
    const TPixelSource sources[] = {psComputed, psPublicTable, psLoaded, psOperator, psCarried};
    for (int i = 0; i < 10; ++i) {
        auto rec = std::make_unique<TKDataRec>();
        rec->KMType = i % 2 ? kmtKik_net : kmtK_net;
        rec->SKeido = QStringLiteral("140.%1").arg(i);
        rec->SIdo = QStringLiteral("35.%1").arg(i);
        rec->PixelSource = sources[i % 5];
        rec->FitDoubt = i % 3 == 0;
        rec->ReviewMarks = uint8_t(i % 8);
        rec->FitSure = i % 4 == 1;
        rec->FitRisk = uint8_t(i == 9 ? 255 : i * 7);
        rec->Code = i == 5 ? QString() : QStringLiteral("AIC%1,x").arg(i, 3, 10, QChar('0'));
        list.Add(std::move(rec));
    }
    const QByteArray table = MakeTempFile(list);
    const auto reviewed = [](const TKDataRec& r) { return r.SKeido.endsWith('2'); };
    const auto marks = ReadReviewMarks(MakeReviewMarksLines(table, list, reviewed), table, list);
    QVERIFY(marks);
    QCOMPARE(int(marks->size()), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& s = *list[i];
        QCOMPARE((*marks)[size_t(i)], (TReviewState{s.PixelSource, s.FitDoubt, s.ReviewMarks,
                                                    reviewed(s), s.Code, s.FitSure, s.FitRisk}));
    }
    // Other bytes of the same spots do not match.
    QVERIFY(!ReadReviewMarks(MakeReviewMarksLines(table, list, reviewed), table + "\r\n", list));
}

void TstReviewMarks::olderFileLoads_data() {
    QTest::addColumn<int>("form");
    QTest::newRow("first form: no sureness, no risk, no check") << 1;
    QTest::newRow("second form: no check of its own lines") << 2;
}

void TstReviewMarks::olderFileLoads() {
    // A file of an earlier form still gives what it holds. Without the fit's sureness and risk
    // the fit's moves count as unsure, its doubts as equally risky.
    QFETCH(int, form);
    TDemoTable t;
    t.model.AutoFit();
    const TKDataList& list = t.model.Table().Spots();
    const QByteArray table = MakeTempFile(list);
    const auto reviewed = [](const TKDataRec& r) { return r.SIdo.endsWith('5'); };
    QStringList lines = MakeReviewMarksLines(table, list, reviewed);
    QVERIFY(lines[0].endsWith(" 3"));
    QVERIFY(lines.last().startsWith("check,sha256,"));
    lines.removeLast();
    lines[0].chop(1);
    lines[0] += QString::number(form);
    for (int i = 2; form == 1 && i < lines.size(); ++i) {
        QStringList fields = lines[i].split(',');
        fields.remove(7, 2);
        lines[i] = fields.join(',');
    }
    const auto marks = ReadReviewMarks(lines, table, list);
    QVERIFY(marks);
    int sure = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& s = *list[i];
        sure += s.FitSure;
        const TReviewState expected =
            form == 1 ? TReviewState{s.PixelSource, s.FitDoubt, s.ReviewMarks, reviewed(s), s.Code}
                      : TReviewState{s.PixelSource, s.FitDoubt, s.ReviewMarks, reviewed(s),
                                     s.Code,        s.FitSure,  s.FitRisk};
        QCOMPARE((*marks)[size_t(i)], expected);
    }
    QVERIFY(sure > 0);
}

QTEST_GUILESS_MAIN(TstReviewMarks)
#include "tst_reviewmarks.moc"
