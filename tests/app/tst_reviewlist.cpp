/*
 * Checks the tab-separated review list at three levels: the bytes made from a hand-built list of
 * spots, the file a fitted demo model writes, and the file the command line writes. The first two
 * compare fields with values known in advance or held by the model. The restart test saves a list,
 * reopens the same folder in new runs and expects the same bytes, so the queue has to survive
 * saving and loading. The last test covers refused arguments by exit code and error text.
 */
#include "CliRun.h"
#include "DemoTable.h"
#include "Spots.h"
#include "render/ReviewList.h"

#include <QDir>
#include <QtTest>

namespace {
// The fitted demo with the first `settled` stations of its queue accepted.
void FitAndSettle(TVarneloModel& m, int settled) {
    m.AutoFit();
    // A copy taken once, so the indices stay those of the queue before the first acceptance.
    const std::vector<TReviewItem> queue = m.ReviewItems();
    // Strictly greater, so at least one station is still waiting after the loop.
    QVERIFY(int(queue.size()) > settled);
    for (int i = 0; i < settled; ++i)
        m.AcceptSpot(m.Table()[queue[size_t(i)].Index]);
}

// The two streams go into one arg call, so a %3 printed by the program is not taken for a
// placeholder.
QString Failed(const TCliRun& r) {
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}
} // namespace

class TstReviewList : public QObject {
    Q_OBJECT
private slots:
    void bytes();
    void listOfTheQueue();
    void sameAfterRestart_data();
    void sameAfterRestart();
    void refused_data();
    void refused();
};

void TstReviewList::bytes() {
    TKDataList list;
    AddSpot(list, {.KMType = kmtKik_net,
                   .Name = QStringLiteral("鳥海"),
                   .Prefecture = QStringLiteral("秋田県"),
                   .SKeido = QStringLiteral("140.0"),
                   .SIdo = QStringLiteral("39.1"),
                   .XPos = 210,
                   .YPos = 130,
                   .OffX = -2,
                   .OffY = 1,
                   .Code = QStringLiteral("AKTH04")});
    // Tab, CR and LF each become one space, so the name comes out as "a b  c" and cannot add a
    // column or a row.
    AddSpot(list, {.KMType = kmtK_net,
                   .Name = QStringLiteral("a\tb\r\nc"),
                   .SKeido = QStringLiteral("141.35"),
                   .SIdo = QStringLiteral("43.06"),
                   .XPos = -3,
                   .YPos = 0});
    // The first number of an item is an index into the list, and spot 1 is queued twice: rows
    // follow the queue and repeat a spot. The dot is written with its offset applied, 210 - 2 =
    // 208 and 130 + 1 = 131.
    const QByteArray got = ReviewListBytes(
        list, {{1, TReviewReason::NoDot}, {0, TReviewReason::Doubt}, {1, TReviewReason::Moved}});
    QCOMPARE(got, QStringLiteral("order\treason\tnetwork\tcode\tname\tprefecture\tlongitude\t"
                                 "latitude\tx\ty\n"
                                 "1\tnodot\t2\t\ta b  c\t\t141.35\t43.06\t-3\t0\n"
                                 "2\tdoubt\t1\tAKTH04\t鳥海\t秋田県\t140.0\t39.1\t208\t131\n"
                                 "3\tmoved\t2\t\ta b  c\t\t141.35\t43.06\t-3\t0\n")
                      .toUtf8());
    // An empty queue still gives the header and its line end.
    QCOMPARE(ReviewListBytes(list, {}), QByteArray(ReviewListHeader) + '\n');
}

void TstReviewList::listOfTheQueue() {
    // Every reason's word, in the queue's order, with the spot's own texts and dot.
    TDemoTable t;
    FitAndSettle(t.model, 3);
    const std::vector<TReviewItem> queue = t.model.ReviewItems();
    QVERIFY(t.model.WriteReviewList(t.dir.File("queue.tsv")));
    const QStringList lines = QString::fromUtf8(t.dir.Read("queue.tsv")).split('\n');
    QCOMPARE(lines.first(), QString::fromLatin1(ReviewListHeader));
    QCOMPARE(lines.last(), QString());
    // Two more than the queue: the header, and the empty piece that split leaves after the final
    // line end.
    QCOMPARE(lines.size(), int(queue.size()) + 2);
    QSet<QString> reasons;
    for (size_t i = 0; i < queue.size(); ++i) {
        const QStringList f = lines[int(i) + 1].split('\t');
        QCOMPARE(f.size(), 10);
        const TKDataRec& s = *t.model.Table()[queue[i].Index];
        QCOMPARE(f[0], QString::number(i + 1));
        QCOMPARE(f[1], QString::fromLatin1(ReviewReasonWord(queue[i].Reason)));
        QCOMPARE(f[2], QString::number(int(s.KMType)));
        QCOMPARE(f[3], s.Code);
        // Without this, the comparison above would also pass if both codes were empty.
        QVERIFY(!f[3].isEmpty());
        QCOMPARE(f[4], s.Name);
        QCOMPARE(f[5], s.Prefecture);
        QCOMPARE(f[6], s.SKeido);
        QCOMPARE(f[7], s.SIdo);
        QCOMPARE(f[8], QString::number(s.XPos + s.OffX));
        QCOMPARE(f[9], QString::number(s.YPos + s.OffY));
        reasons.insert(f[1]);
    }
    // The fitted demo's queue holds the fit's doubts; the dots it moved while sure of them
    // are no reason to look.
    QVERIFY(reasons.contains("doubt") && !reasons.contains("moved"));
}

void TstReviewList::sameAfterRestart_data() {
    QTest::addColumn<int>("settled");
    QTest::newRow("varnelo-cli new --fit --save") << 0;
    QTest::newRow("the window's run, 20 accepted, saved") << 20;
}

void TstReviewList::sameAfterRestart() {
    QFETCH(int, settled);
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    const QString saved = dir.File("saved.tsv");
    // Zero takes the command line path; any other count goes through the model, since stations are
    // accepted there by call.
    if (settled == 0) {
        const TCliRun r = RunCli(
            {"--dir", dir.Path(), "new", "--fit", "--save", "--yes", "--review-list", saved});
        QVERIFY2(r.code == 0, qPrintable(Failed(r)));
    } else {
        TRecorder view;
        TVarneloModel m(view, dir.Path());
        m.Create();
        QVERIFY(m.CreateDat());
        FitAndSettle(m, settled);
        // Both saves are made because the loop below reopens the folder with two different
        // commands.
        m.SaveWork();
        m.SaveData();
        QVERIFY(m.WriteReviewList(saved));
        QVERIFY2(view.Errors.isEmpty(), qPrintable(view.Errors.join('\n')));
    }
    const QByteArray list = dir.Read("saved.tsv");
    // At least 100 stations below the header, so the comparisons cannot pass on a nearly empty
    // list.
    QVERIFY(list.count('\n') > 100);
    for (const char* command : {"resume", "reedit"}) {
        const QString again = dir.File(QStringLiteral("%1.tsv").arg(command));
        const TCliRun r = RunCli({"--dir", dir.Path(), command, "--review-list", again});
        QVERIFY2(r.code == 0, qPrintable(Failed(r)));
        // The one spelling Kansokuten.dat changes.
        QByteArray expected = list;
        // The tabs limit the replacement to a whole field.
        if (QByteArrayView(command) == "reedit")
            expected.replace("\t鳥海\t", "\t烏海\t");
        QCOMPARE(dir.Read(QStringLiteral("%1.tsv").arg(command)), expected);
    }
}

void TstReviewList::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList{"new", "--review-list"} << 2
                             << "varnelo-cli: --review-list needs a file";
    QTest::newRow("empty name") << QStringList{"new", "--review-list", ""} << 2
                                << "varnelo-cli: --review-list needs a file";
    // A usage error exits with 2, a failed write with 1. DIR stands for the test folder, whose
    // path is known only at run time.
    QTest::newRow("a folder") << QStringList{"new", "--review-list", "DIR/sub"} << 1
                              << "要確認リストの書き出し: ";
}

void TstReviewList::refused() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    QVERIFY(QDir(dir.Path()).mkdir("sub"));
    args.replaceInStrings("DIR", dir.Path());
    const TCliRun r = RunCli(QStringList{"--dir", dir.Path()} + args);
    QVERIFY2(r.code == code, qPrintable(Failed(r)));
    // The message has to begin a line of the error output, though other lines may come before it.
    QVERIFY2(r.err.startsWith(message) || r.err.contains('\n' + message), qPrintable(r.err));
    // The refused write must leave the folder in place, not put a file there.
    QVERIFY(QFileInfo(dir.File("sub")).isDir());
}

QTEST_GUILESS_MAIN(TstReviewList)
#include "tst_reviewlist.moc"
