/*
 * Checks which spots are reported as sharing a pixel, and how the progress bar moves while they
 * are looked for. Spots are written as short text, turned into a list, and given both to the
 * TDuplicateGroups constructor and to ByScan; the groups and steps come back as text to compare.
 * The table of cases fixes the expected answers, and a random test then holds the two ways against
 * each other on crowded lists. The last test covers the state of the menu entries that belong to a
 * spot.
 */
#include "Spots.h"
#include "render/DuplicateGroups.h"

#include <QRandomGenerator>
#include <QTest>

#include <climits>

namespace {
// Spots written "x y offX offY state [latitude]", separated by ";"; state is "on", "off" or
// "idle" (switched on but not in service).
TKDataList MakeSpots(const QString& spec) {
    TKDataList list;
    // Empty parts are skipped, so an empty text gives an empty list.
    const QStringList spots = spec.split(';', Qt::SkipEmptyParts);
    for (const QString& s : spots) {
        // simplified() removes the blank left after ";", which would otherwise shift the fields by
        // one. A spot needs at least its five first fields, since they are read without a check.
        const QStringList f = s.simplified().split(' ');
        // The kind alternates with the position in the list, KiK-net first, so neighbours that
        // form a group are of different kinds and the kind is shown not to matter.
        AddSpot(list, {.Active = f[4] != "idle",
                       .Enabled = f[4] != "off",
                       .KMType = list.Count() % 2 ? kmtK_net : kmtKik_net,
                       .Ido = f.size() > 5 ? f[5].toFloat() : 35.0f,
                       .XPos = f[0].toInt(),
                       .YPos = f[1].toInt(),
                       .OffX = f[2].toInt(),
                       .OffY = f[3].toInt()});
    }
    return list;
}

// Groups written "X Y: p p ..." separated by "|".
QString Describe(const TDuplicateGroups& d) {
    QStringList groups;
    for (const auto& g : d.Groups()) {
        QStringList spots;
        for (int p : g.Spots)
            spots << QString::number(p);
        groups << QStringLiteral("%1 %2: %3").arg(g.X).arg(g.Y).arg(spots.join(' '));
    }
    return groups.join(" | ");
}

// One number for each spot looked at: the bar's value after it. It is the spot's position counted
// from 1, or the value before it when the spot is already listed in a group.
QString Steps(const TDuplicateGroups& d) {
    QStringList steps;
    for (int p : d.Progress())
        steps << QString::number(p);
    return steps.join(' ');
}
} // namespace

class TstDuplicateGroups : public QObject {
    Q_OBJECT
private slots:
    void groups_data();
    void groups();
    void hashMatchesScan();
    void menuState();
};

void TstDuplicateGroups::groups_data() {
    QTest::addColumn<QString>("spots");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("progress");

    QTest::newRow("empty list") << ""
                                << ""
                                << "";
    QTest::newRow("single spot") << "10 20 0 0 on"
                                 << ""
                                 << "1";
    // Spot 1 is listed together with spot 0, so the bar stays at 1 instead of going to 2.
    QTest::newRow("two on one pixel") << "10 20 0 0 on; 10 20 0 0 on"
                                      << "10 20: 0 1"
                                      << "1 1";
    QTest::newRow("three on one pixel, one row") << "10 20 0 0 on; 10 20 0 0 on; 10 20 0 0 on"
                                                 << "10 20: 0 1 2"
                                                 << "1 1 1";
    // A switched-off spot neither forms nor joins a group, though it still moves the bar.
    QTest::newRow("on and off give no row") << "10 20 0 0 on; 10 20 0 0 off"
                                            << ""
                                            << "1 2";
    QTest::newRow("two off give no row") << "10 20 0 0 off; 10 20 0 0 off"
                                         << ""
                                         << "1 2";
    // The offset counts: 10 + 1 = 11 against 10.
    QTest::newRow("OffX makes them differ") << "10 20 1 0 on; 10 20 0 0 on"
                                            << ""
                                            << "1 2";
    QTest::newRow("OffY makes them differ") << "10 20 0 -1 on; 10 20 0 0 on"
                                            << ""
                                            << "1 2";
    // 9 + 1 = 10 and 22 - 2 = 20 bring both spots to 10, 20. The group is named by this sum, not
    // by a stored position.
    QTest::newRow("offsets make them meet") << "9 20 1 0 on; 10 22 0 -2 on"
                                            << "10 20: 0 1"
                                            << "1 1";
    QTest::newRow("inactive takes part") << "10 20 0 0 idle; 10 20 0 0 on"
                                         << "10 20: 0 1"
                                         << "1 1";
    // The third site draws these four rows apart; the check compares the stored pixel.
    QTest::newRow("either side of the third site's latitude")
        << "10 20 0 0 on 29.2; 10 20 0 0 on 29.1"
        << "10 20: 0 1"
        << "1 1";
    QTest::newRow("x and y not interchangeable") << "1 2 0 0 on; 2 1 0 0 on"
                                                 << ""
                                                 << "1 2";
    // Spots 1 and 3 lie at -1, 0 and 0, -1 and must stay apart. Spot 2 is listed with spot 0, so
    // the bar waits at 2 and then jumps to 4.
    QTest::newRow("negative pixels off the map")
        << "-18 491 0 0 on; -1 0 0 0 on; -18 491 0 0 on; 0 -1 0 0 on"
        << "-18 491: 0 2"
        << "1 2 2 4";
    // Rows follow each group's first spot, not the spot that completes it.
    QTest::newRow("groups in the order of their first spots")
        << "1 1 0 0 on; 2 2 0 0 on; 2 2 0 0 on; 1 1 0 0 on"
        << "1 1: 0 3 | 2 2: 1 2"
        << "1 2 2 2";
    // Spots 0 and 2 are off and give steps 1 and 3. Spot 3 belongs to the group of spot 1, so the
    // bar stays at 3 until spot 4 takes it to 5.
    QTest::newRow("switched-off spots still move the bar")
        << "5 5 0 0 off; 5 5 0 0 on; 7 7 0 0 off; 5 5 0 0 on; 8 8 0 0 on"
        << "5 5: 1 3"
        << "1 2 3 3 5";
    // Three spots, but the bar ends at 2, so reaching the count is no sign that the check is done.
    QTest::newRow("a listed last spot leaves the bar short") << "3 3 0 0 on; 4 4 0 0 on; 3 3 0 0 on"
                                                             << "3 3: 0 2"
                                                             << "1 2 2";
    // Positions read from a file can be at the limits; the sum wraps instead of overflowing.
    QTest::newRow("sum at the integer limit")
        << QString("%1 0 1 0 on; %2 0 0 0 on").arg(INT_MAX).arg(INT_MIN)
        << QString("%1 0: 0 1").arg(INT_MIN) << "1 1";
}

void TstDuplicateGroups::groups() {
    QFETCH(QString, spots);
    QFETCH(QString, groups);
    QFETCH(QString, progress);
    const TKDataList list = MakeSpots(spots);
    const TDuplicateGroups hashed(list);
    QCOMPARE(Describe(hashed), groups);
    QCOMPARE(Steps(hashed), progress);
    // The same expectations apply to both ways, so the random test below does not compare two
    // results that are wrong alike in these cases.
    const TDuplicateGroups scanned = TDuplicateGroups::ByScan(list);
    QCOMPARE(Describe(scanned), groups);
    QCOMPARE(Steps(scanned), progress);
}

// Crowded random tables: the hashed check gives exactly the groups and steps of the scan.
void TstDuplicateGroups::hashMatchesScan() {
    // The fixed seed gives the same tables on each run, so a failing round can be repeated.
    QRandomGenerator rng(20261230);
    int groupsSeen = 0;
    for (int round = 0; round < 300; ++round) {
        TKDataList list;
        const int count = rng.bounded(80);
        // Positions run from 0 to at most 7 and offsets from -2 to 2, so sums fall within -2 to 9,
        // at most 144 pixels for up to 79 spots. That makes shared pixels common.
        const int spread = 1 + rng.bounded(8);
        for (int i = 0; i < count; ++i) {
            // Drawn in this order, whatever the order of the fields.
            const int x = rng.bounded(spread), y = rng.bounded(spread);
            const int offX = rng.bounded(5) - 2, offY = rng.bounded(5) - 2;
            // About two spots in three are on and three in four are active, drawn independently,
            // so the four combinations occur.
            const bool enabled = rng.bounded(3) != 0, active = rng.bounded(4) != 0;
            AddSpot(list, {.Active = active,
                           .Enabled = enabled,
                           .XPos = x,
                           .YPos = y,
                           .OffX = offX,
                           .OffY = offY});
        }
        const TDuplicateGroups hashed(list);
        const TDuplicateGroups scanned = TDuplicateGroups::ByScan(list);
        QVERIFY2(
            hashed == scanned,
            qPrintable(
                QString("round %1:\n%2\n%3").arg(round).arg(Describe(hashed), Describe(scanned))));
        groupsSeen += int(hashed.Groups().size());
    }
    // Guards against a test that passes because nothing was found: it asks for more than one group
    // a round on average.
    QVERIFY(groupsSeen > 300);
}

void TstDuplicateGroups::menuState() {
    TKDataRec on, off;
    // `off` stays as constructed, with its switch off.
    on.Enabled = true;
    TDuplicateMenuState state;
    QVERIFY(state.Off1 && state.On1);
    state.Popup(nullptr);
    QVERIFY(state.Off1 && state.On1);
    state.Popup(&on);
    // A switched-on spot leaves just the entry for switching it off, and the other way round.
    QVERIFY(state.Off1 && !state.On1);
    state.Popup(nullptr); // no spot: the last state stays
    QVERIFY(state.Off1 && !state.On1);
    state.Popup(&off);
    QVERIFY(!state.Off1 && state.On1);
    // Asked again after the opposite state, to show that null keeps the last state and does not
    // return to the first one.
    state.Popup(nullptr);
    QVERIFY(!state.Off1 && state.On1);
}

// No application object is created; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstDuplicateGroups)
#include "tst_duplicategroups.moc"
