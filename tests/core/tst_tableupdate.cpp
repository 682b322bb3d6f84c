/*
 * Checks how the operator's work on last month's station table is carried over to the stations of
 * today's lists. CarryTable pairs the records of the two lists, writes the carried values into
 * today's list in place and returns counters and a list of changes. LastMonth and Today describe
 * one station twice with different values, so it shows which side a result came from; each row of
 * oneStation edits this pair and states the outcome. The other tests cover several stations at
 * once, the order of the changes, the report made from them and the distance function.
 */
#include "Spots.h"
#include "core/SpotFiles.h"
#include "core/TableUpdate.h"

#include <QtTest>

class TstTableUpdate : public QObject {
    Q_OBJECT
private slots:
    void oneStation_data();
    void oneStation();
    void twoStationsAtOnePlaceKeepTheirNames();
    void aStationOfLastMonthMatchesOneOfToday();
    void changesComeByKind();
    void report();
    void distance_data();
    void distance();
};

namespace {

// Last month's station: switched off by the operator, its dot moved, codes looked up,
// a Trace100 index.
TKDataRec LastMonth() {
    // The dot is pixel plus offset: 259 + 1 and 78 - 1 give (260, 77). The code is left empty, so
    // a row that needs one for last month sets it itself.
    return {.Active = true,
            .Enabled = false,
            .KMType = kmtK_net,
            .Name = QStringLiteral("札幌"),
            .Prefecture = QStringLiteral("北海道"),
            .AreaCode = 106,
            .PrefCode = 1,
            .Keido = 141.3500f,
            .Ido = 43.0600f,
            .SKeido = QStringLiteral("141.3500"),
            .SIdo = QStringLiteral("43.0600"),
            .XPos = 259,
            .YPos = 78,
            .OffX = 1,
            .OffY = -1,
            .T100Index = 7};
}

// Today's station as the lists make it: detection's switch, computed pixel, no offsets.
TKDataRec Today() {
    // Pixel, switch, area codes and index all differ from LastMonth, so a value carried over
    // cannot be mistaken for today's own.
    return {.Active = true,
            .Enabled = true,
            .OnColor = true,
            .KMType = kmtK_net,
            .Name = QStringLiteral("札幌"),
            .Prefecture = QStringLiteral("北海道"),
            .AreaCode = 0,
            .PrefCode = 0,
            .Keido = 141.3500f,
            .Ido = 43.0600f,
            .SKeido = QStringLiteral("141.3500"),
            .SIdo = QStringLiteral("43.0600"),
            .XPos = 258,
            .YPos = 79,
            .T100Index = 255,
            .Code = QStringLiteral("HKD180")};
}

// Keeps floats and texts in step: the texts are made again from the moved floats with four
// decimals, so 43.0600 moved by 0.0012 becomes 43.0612. The pixel is not recomputed.
void Move(TKDataRec& r, double dLon, double dLat) {
    r.Keido = float(r.Keido + dLon);
    r.Ido = float(r.Ido + dLat);
    r.SKeido = NormalizeCoord(QString::number(double(r.Keido), 'f', 4), 8);
    r.SIdo = NormalizeCoord(QString::number(double(r.Ido), 'f', 4), 7);
}

// Keeps the order of the changes, so comparing the result checks their sorting too.
QStringList Kinds(const TTableUpdate& u) {
    QStringList k;
    for (const TUpdateChange& c : u.Changes)
        k << QLatin1String(UpdateKindWord(c.Kind));
    return k;
}

} // namespace

// TEdit below is an alias of this same type, so the declaration serves it as well.
Q_DECLARE_METATYPE(std::function<void(TKDataRec&, TKDataRec&)>)
using TEdit = std::function<void(TKDataRec&, TKDataRec&)>;

void TstTableUpdate::oneStation_data() {
    QTest::addColumn<TEdit>("edit"); // (last month, today)
    QTest::addColumn<QStringList>("kinds");
    // What today's spot ends with: carried, its dot, its codes, its mark.
    QTest::addColumn<bool>("carried");
    QTest::addColumn<QPoint>("dot");
    QTest::addColumn<int>("areaCode");
    QTest::addColumn<int>("prefCode");
    QTest::addColumn<int>("mark");

    // What the dot must be in the two outcomes: last month's pixel with its offsets when the
    // station is carried, today's pixel with offsets of zero when it is not.
    const QPoint lastDot(260, 77), computed(258, 79);
    QTest::newRow("same place") << TEdit([](TKDataRec&, TKDataRec&) {}) << QStringList{} << true
                                << lastDot << 106 << 1 << 0;
    QTest::newRow("same place, renamed")
        << TEdit([](TKDataRec&, TKDataRec& t) { t.Name = QStringLiteral("札幌北"); })
        << QStringList{"name"} << true << lastDot << 106 << 1 << 0;
    QTest::newRow("same place, other prefecture")
        << TEdit([](TKDataRec&, TKDataRec& t) { t.Prefecture = QStringLiteral("その他"); })
        << QStringList{"name"} << true << lastDot << 106 << 1 << 0;
    QTest::newRow("same place, another code")
        << TEdit([](TKDataRec& l, TKDataRec&) { l.Code = QStringLiteral("HKD170"); })
        << QStringList{"code"} << true << lastDot << 106 << 1 << 0;
    // With no code last month there is nothing to compare today's with, so this is not reported as
    // a change.
    QTest::newRow("same place, last month's code unknown")
        << TEdit([](TKDataRec& l, TKDataRec&) { l.Code.clear(); }) << QStringList{} << true
        << lastDot << 106 << 1 << 0;
    QTest::newRow("same place, renamed and another code") << TEdit([](TKDataRec& l, TKDataRec& t) {
        l.Code = QStringLiteral("HKD170");
        t.Name = QStringLiteral("札幌北");
    }) << QStringList{"name", "code"} << true << lastDot << 106
                                                          << 1 << 0;
    // The base data file is written with 烏海 for 鳥海, so a table read from it has the other
    // spelling. The two must count as the same name, or the station would be reported as renamed
    // each month.
    QTest::newRow("same place, the table's spelling of 鳥海")
        << TEdit([](TKDataRec& l, TKDataRec& t) {
               l.Name = UkaiName;
               t.Name = ChokaiName;
           })
        << QStringList{} << true << lastDot << 106 << 1 << 0;
    // The network has to match even at the same place, whereas a changed name or prefecture there
    // is just reported.
    QTest::newRow("same place, other network")
        << TEdit([](TKDataRec&, TKDataRec& t) { t.KMType = kmtKik_net; })
        << QStringList{"new", "gone"} << false << computed << 0 << 0 << int(rmNewStation);
    QTest::newRow("same place, no area code last month: today's code list")
        << TEdit([](TKDataRec& l, TKDataRec& t) {
               l.AreaCode = l.PrefCode = 0;
               t.AreaCode = 107;
               t.PrefCode = 1;
           })
        << QStringList{} << true << lastDot << 107 << 1 << 0;
    QTest::newRow("same place, an area code last month wins over today's")
        << TEdit([](TKDataRec&, TKDataRec& t) {
               t.AreaCode = 999;
               t.PrefCode = 9;
           })
        << QStringList{} << true << lastDot << 106 << 1 << 0;
    // 0.0012 degrees of latitude at about 111 km a degree are 0.13 km.
    QTest::newRow("moved 130 m: re-surveyed, the dot kept")
        << TEdit([](TKDataRec&, TKDataRec& t) { Move(t, 0, 0.0012); }) << QStringList{"coordinates"}
        << true << lastDot << 106 << 1 << int(rmResurveyed);
    // At 43 N, 0.011 degrees of longitude are about 0.9 km. Taken as degrees of latitude they
    // would be 1.2 km, as far as the next row's station, which no longer matches.
    QTest::newRow("moved 900 m east")
        << TEdit([](TKDataRec&, TKDataRec& t) { Move(t, 0.011, 0); }) << QStringList{"coordinates"}
        << true << lastDot << 106 << 1 << int(rmResurveyed);
    QTest::newRow("moved 1.2 km: another station")
        << TEdit([](TKDataRec&, TKDataRec& t) { Move(t, 0, 0.0108); }) << QStringList{"new", "gone"}
        << false << computed << 0 << 0 << int(rmNewStation);
    // Away from the old place a station is recognised only if its name, prefecture and network all
    // agree; this row and the next two break one of them each.
    QTest::newRow("moved 130 m, another name") << TEdit([](TKDataRec&, TKDataRec& t) {
        Move(t, 0, 0.0012);
        t.Name = QStringLiteral("札幌北");
    }) << QStringList{"new", "gone"} << false << computed
                                               << 0 << 0 << int(rmNewStation);
    QTest::newRow("moved 130 m, another prefecture") << TEdit([](TKDataRec&, TKDataRec& t) {
        Move(t, 0, 0.0012);
        t.Prefecture = QStringLiteral("青森県");
    }) << QStringList{"new", "gone"} << false << computed
                                                     << 0 << 0 << int(rmNewStation);
    QTest::newRow("moved 130 m, another network") << TEdit([](TKDataRec&, TKDataRec& t) {
        Move(t, 0, 0.0012);
        t.KMType = kmtKik_net;
    }) << QStringList{"new", "gone"} << false << computed
                                                  << 0 << 0 << int(rmNewStation);
    // Today's pixel is (250, 79) and the dot (260, 77), so the offset would have to be 10. To keep
    // the dot with offsets of at most 2, the pixel itself has to move towards it.
    QTest::newRow("re-surveyed, the dot beyond the pad's reach of today's pixel")
        << TEdit([](TKDataRec&, TKDataRec& t) {
               Move(t, 0, 0.0012);
               t.XPos = 250;
           })
        << QStringList{"coordinates"} << true << lastDot << 106 << 1 << int(rmResurveyed);
}

void TstTableUpdate::oneStation() {
    QFETCH(TEdit, edit);
    QFETCH(QStringList, kinds);
    QFETCH(bool, carried);
    QFETCH(QPoint, dot);
    QFETCH(int, areaCode);
    QFETCH(int, prefCode);
    QFETCH(int, mark);
    TKDataRec last = LastMonth(), now = Today();
    edit(last, now);
    TKDataList lastMonth, today;
    AddSpot(lastMonth, last);
    // A copy, because CarryTable changes the records in the list.
    const TKDataRec todayBefore = *AddSpot(today, now);
    const TTableUpdate u = CarryTable(lastMonth, today);

    QCOMPARE(Kinds(u), kinds);
    const TKDataRec& r = *today[0];
    // The sum is checked and not its parts, since a re-surveyed station may split the same dot
    // differently between pixel and offset.
    QCOMPARE(QPoint(r.XPos + r.OffX, r.YPos + r.OffY), dot);
    QVERIFY(std::abs(r.OffX) <= 2 && std::abs(r.OffY) <= 2);
    QCOMPARE(r.AreaCode, areaCode);
    QCOMPARE(r.PrefCode, prefCode);
    QCOMPARE(int(r.ReviewMarks), mark);
    // Names, prefectures, coordinates and codes are today's in every case.
    QCOMPARE(r.Name, todayBefore.Name);
    QCOMPARE(r.Prefecture, todayBefore.Prefecture);
    QCOMPARE(r.SKeido, todayBefore.SKeido);
    QCOMPARE(r.Code, todayBefore.Code);
    QCOMPARE(r.Active, todayBefore.Active);
    if (carried) {
        QCOMPARE(r.PixelSource, psCarried);
        QCOMPARE(r.Enabled, last.Enabled);
        QCOMPARE(r.T100Index, last.T100Index);
        // One station is in play, so exactly one of the two counters is 1. A renamed station
        // counts as carried as well.
        QCOMPARE(u.Carried + u.Resurveyed, 1);
    } else {
        QCOMPARE(r.PixelSource, psComputed);
        QCOMPARE(r.Enabled, todayBefore.Enabled);
        QCOMPARE(r.T100Index, 255);
        QCOMPARE(u.New, 1);
        QCOMPARE(u.Gone, 1);
    }
    // Carried without a mark means the same place, and there the split between pixel and offsets
    // has to stay too.
    if (carried && mark == 0) // same place: the pixel and offsets as they were
        QCOMPARE(std::tuple(r.XPos, r.YPos, r.OffX, r.OffY),
                 std::tuple(last.XPos, last.YPos, last.OffX, last.OffY));
}

void TstTableUpdate::twoStationsAtOnePlaceKeepTheirNames() {
    // Two stations share a place; today's list has them the other way round.
    TKDataList lastMonth, today;
    TKDataRec a = LastMonth(), b = LastMonth();
    b.Name = QStringLiteral("札幌2");
    b.Enabled = true;
    b.T100Index = 8;
    AddSpot(lastMonth, a);
    AddSpot(lastMonth, b);
    TKDataRec ta = Today(), tb = Today();
    tb.Name = b.Name;
    AddSpot(today, tb);
    AddSpot(today, ta);
    const TTableUpdate u = CarryTable(lastMonth, today);
    QVERIFY(u.Changes.empty());
    // Index 8 belongs to the second station of last month, which is first today. Pairing by place
    // or by list order alone would swap the two.
    QCOMPARE(today[0]->T100Index, 8);
    QCOMPARE(today[0]->Enabled, true);
    QCOMPARE(today[1]->T100Index, 7);
    QCOMPARE(today[1]->Enabled, false);
}

void TstTableUpdate::aStationOfLastMonthMatchesOneOfToday() {
    // Two of today's stations of the same name near last month's one: the nearer one is it.
    TKDataList lastMonth, today;
    AddSpot(lastMonth, LastMonth());
    TKDataRec far = Today(), near = Today();
    // 0.006 degrees are about 0.67 km and 0.002 about 0.22 km, both near enough to match. The
    // farther one comes first in the list, so taking the first hit would pick the wrong one.
    Move(far, 0, 0.006);
    Move(near, 0, -0.002);
    far.Code = QStringLiteral("FAR");
    near.Code = QStringLiteral("NEAR");
    AddSpot(today, far);
    AddSpot(today, near);
    const TTableUpdate u = CarryTable(lastMonth, today);
    QCOMPARE(Kinds(u), (QStringList{"new", "coordinates"}));
    QCOMPARE(u.Changes[0].Code, QStringLiteral("FAR"));
    QCOMPARE(u.Changes[1].Code, QStringLiteral("NEAR"));
    QCOMPARE(today[1]->PixelSource, psCarried);
    QCOMPARE(today[0]->PixelSource, psComputed);
}

void TstTableUpdate::changesComeByKind() {
    TKDataList lastMonth, today;
    TKDataRec renamed = LastMonth(), moved = LastMonth(), gone = LastMonth();
    moved.Name = QStringLiteral("函館");
    // Half a degree, some 40 km, separates the stations from each other, so none can match a wrong
    // partner. Today's copy of the moved one lies at 0.501, about 80 m from last month's place.
    Move(moved, 0.5, 0);
    gone.Name = QStringLiteral("旭川");
    Move(gone, 1, 0);
    AddSpot(lastMonth, renamed);
    AddSpot(lastMonth, moved);
    AddSpot(lastMonth, gone);
    TKDataRec tRenamed = Today(), tMoved = Today(), tNew = Today();
    tRenamed.Name = QStringLiteral("札幌中央");
    tMoved.Name = moved.Name;
    Move(tMoved, 0.501, 0);
    tNew.Name = QStringLiteral("小樽");
    Move(tNew, 2, 0);
    AddSpot(today, tRenamed);
    AddSpot(today, tMoved);
    AddSpot(today, tNew);
    const TTableUpdate u = CarryTable(lastMonth, today);
    // The renamed station is first in both lists but last here: the changes are grouped by kind,
    // not left in the order of the stations.
    QCOMPARE(Kinds(u), (QStringList{"new", "gone", "coordinates", "name"}));
    QCOMPARE(std::tuple(u.Carried, u.Renamed, u.Resurveyed, u.New, u.Gone),
             std::tuple(1, 1, 1, 1, 1));
    QCOMPARE(u.Changes[1].Name, QStringLiteral("旭川"));
    // A station that is gone is described by last month's record, which has no code here, and a
    // re-surveyed one by today's coordinates.
    QVERIFY(u.Changes[1].Code.isEmpty());
    QCOMPARE(u.Changes[1].SKeido, gone.SKeido);
    QCOMPARE(u.Changes[2].SKeido, tMoved.SKeido);
}

void TstTableUpdate::report() {
    TTableUpdate u;
    // The name with a tab in it must come out with a blank instead, or its line would have a
    // column too many. The missing code stays as an empty column, two tabs in a row.
    u.Changes = {
        {TUpdateKind::New, kmtKik_net, "IBRH20", "日立", "茨城県", "140.6500", "36.6000"},
        {TUpdateKind::Gone, kmtK_net, "", "旧\t名", "北海道", "141.3500", "43.0600"},
        {TUpdateKind::Coordinates, kmtK_net, "HKD180", "札幌", "北海道", "141.3500", "43.0612"},
        {TUpdateKind::Name, kmtK_net, "HKD181", "札幌北", "北海道", "141.3600", "43.0700"},
        {TUpdateKind::Code, kmtK_net, "HKD182", "札幌東", "北海道", "141.3700", "43.0800"},
    };
    const QByteArray expected =
        QStringLiteral("kind\tnetwork\tcode\tname\tprefecture\tlongitude\tlatitude\n"
                       "new\tKiK-net\tIBRH20\t日立\t茨城県\t140.6500\t36.6000\n"
                       "gone\tK-NET\t\t旧 名\t北海道\t141.3500\t43.0600\n"
                       "coordinates\tK-NET\tHKD180\t札幌\t北海道\t141.3500\t43.0612\n"
                       "name\tK-NET\tHKD181\t札幌北\t北海道\t141.3600\t43.0700\n"
                       "code\tK-NET\tHKD182\t札幌東\t北海道\t141.3700\t43.0800\n")
            .toUtf8();
    QCOMPARE(MakeUpdateReport(u), expected);
    // Without changes the report still has its heading.
    QCOMPARE(MakeUpdateReport(TTableUpdate{}),
             QByteArray("kind\tnetwork\tcode\tname\tprefecture\tlongitude\tlatitude\n"));
}

void TstTableUpdate::distance_data() {
    QTest::addColumn<double>("dLon");
    QTest::addColumn<double>("dLat");
    QTest::addColumn<double>("km");
    QTest::newRow("0.0012 degrees north") << 0.0 << 0.0012 << 0.133;
    // A degree of longitude shrinks with the cosine of the latitude, about 0.73 at 43 N: 0.01 ×
    // 111 km × 0.73 is roughly 0.81 km.
    QTest::newRow("0.01 degrees east at 43 N") << 0.01 << 0.0 << 0.813;
    QTest::newRow("none") << 0.0 << 0.0 << 0.0;
}

void TstTableUpdate::distance() {
    QFETCH(double, dLon);
    QFETCH(double, dLat);
    QFETCH(double, km);
    // The unit is the kilometre, so the tolerance is 2 m.
    QVERIFY(std::abs(DistanceKm(141.35, 43.06, 141.35 + dLon, 43.06 + dLat) - km) < 0.002);
}

QTEST_GUILESS_MAIN(TstTableUpdate)
#include "tst_tableupdate.moc"
