/*
 * Checks the tally of an area code run by itself, with no model or dialog. Outcome turns a letter
 * into a lookup result, each test feeds such results to Count, and the texts, counters and learnt
 * entries are then compared. Count keeps its tally from call to call, so the order of the letters
 * matters.
 */
#include "model/TAreaCodeRun.h"

#include <QtTest>

class TstAreaCodeRun : public QObject {
    Q_OBJECT
private slots:
    void failuresInARowEndTheRun_data();
    void failuresInARowEndTheRun();
    void endNamesTenStationsOfEachKind();
};

namespace {
TLookupOutcome Outcome(char c) {
    switch (c) {
    case 'f':
        return {TLookupOutcome::loFound, {}};
    case 'n':
        return {TLookupOutcome::loNotFound, {}};
    case 't':
        return {TLookupOutcome::loTimedOut, QStringLiteral("timed out")};
    // Any other letter is a failure; the tables use x.
    default:
        return {TLookupOutcome::loFailed, QStringLiteral("HTTP 503")};
    }
}
} // namespace

void TstAreaCodeRun::failuresInARowEndTheRun_data() {
    QTest::addColumn<QString>("outcomes"); // f found, n not found, x failed, t timed out
    QTest::addColumn<int>("stopsAt");      // the lookup after which the run stops, -1 none
    QTest::addColumn<QString>("line");
    // The timeout counts between the two errors, so failures at 1, 2 and 3 stop the run at index
    // 3; the miss before them does not count.
    QTest::newRow("three failures")
        << "nxtx" << 3
        << "地域コード: 見つかった 0、見つからない 1、失敗 3。3 回続けて"
           "失敗したので中止しました (ジオコーダー g: HTTP 503)";
    QTest::newRow("a find between")
        << "xxfxx" << -1
        << "地域コード: 見つかった 1、見つからない 0、失敗 4。最後の失敗: "
           "ジオコーダー g: HTTP 503";
    // The miss breaks the row: two failures, a miss, two failures make four without a stop.
    QTest::newRow("a miss between")
        << "xtnxt" << -1
        << "地域コード: 見つかった 0、見つからない 1、失敗 4。最後の失敗: "
           "ジオコーダー g: timed out";
    QTest::newRow("no failure") << "fnf" << -1
                                << "地域コード: 見つかった 2、見つからない 1、失敗 0";
}

void TstAreaCodeRun::failuresInARowEndTheRun() {
    QFETCH(QString, outcomes);
    QFETCH(int, stopsAt);
    QFETCH(QString, line);
    TAreaCodeRun run;
    run.Geocoder = QStringLiteral("g");
    int stopped = -1;
    for (int i = 0; i < outcomes.size() && stopped < 0; ++i) {
        const TKDataRec rec{.AreaCode = 100 + i, .PrefCode = 13, .SKeido = "139.0000"};
        if (run.Count(Outcome(outcomes[i].toLatin1()), rec, QStringLiteral("s%1").arg(i)))
            stopped = i;
    }
    QCOMPARE(stopped, stopsAt);
    QCOMPARE(run.StatusLine(false), line);
    // stopped is an index from 0, so a stop at 3 means 4 lookups.
    QCOMPARE(run.Lookups(), stopped < 0 ? int(outcomes.size()) : stopped + 1);
    QCOMPARE(int(run.Learnt().size()), run.Found());
}

void TstAreaCodeRun::endNamesTenStationsOfEachKind() {
    TAreaCodeRun run;
    // Two more than the ten names listed, which gives the "ほか 2 点" in the text.
    for (int i = 0; i < 12; ++i)
        run.Count(Outcome('n'), {}, QStringLiteral("n%1").arg(i));
    run.Count(Outcome('x'), {}, QStringLiteral("x0"));
    run.Count(Outcome('f'), {.AreaCode = 101, .PrefCode = 1, .SKeido = "1", .SIdo = "2"}, "f");
    QCOMPARE(run.Message(true),
             QStringLiteral("地域コード: 見つかった 1、見つからない 12、失敗 1。最後の失敗: "
                            "ジオコーダー: HTTP 503\n見つからない観測点 (12): "
                            "n0、n1、n2、n3、n4、n5、n6、n7、n8、n9 ほか 2 点\n"
                            "失敗した観測点 (1): x0"));
    // A stop without failures says so.
    TAreaCodeRun stopped;
    QCOMPARE(stopped.StatusLine(true),
             QStringLiteral("地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました"));
    // The twelve misses and the failure leave no entry, so the find is the first.
    QCOMPARE(run.Learnt().front().AreaCode, 101);
    QCOMPARE(run.Learnt().front().SLat, QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TstAreaCodeRun)
#include "tst_areacoderun.moc"
