/*
 * Merges last month's station table with today's lists and a map image through UpdateTable, then
 * checks the merged spots, the report and that the input is left alone. The stations cover the
 * possible fates: 札幌 is carried over, 函館 has moved, 旭川 is gone and 釧路 is new. The fillers give the
 * two tables different values wherever the test has to tell which side a result came from. A
 * second test passes a null image and expects an exception.
 */
#include "Spots.h"
#include "core/Errors.h"
#include "monitor/UpdateTable.h"

#include <QtTest>

class TstUpdateTable : public QObject {
    Q_OBJECT
private slots:
    void threeStations();
    void noImageRaises();
};

namespace {

// Last month: 札幌 switched off by the operator with its dot moved, 函館 switched on, 旭川.
void FillLastMonth(TKDataList& list) {
    // Enabled is left out and so stays false. The pixel is one off today's 258, 79 in both
    // directions, and the index 7 differs from today's 255, so a carried value can be told from a
    // fresh one.
    AddSpot(list, {.Active = true,
                   .KMType = kmtK_net,
                   .Name = "札幌",
                   .Prefecture = "北海道",
                   .AreaCode = 106,
                   .PrefCode = 1,
                   .Keido = 141.35f,
                   .Ido = 43.06f,
                   .SKeido = "141.3500",
                   .SIdo = "43.0600",
                   .XPos = 259,
                   .YPos = 78,
                   .OffX = 1,
                   .OffY = -1,
                   .T100Index = 7,
                   .PixelSource = psLoaded});
    AddSpot(list, {.Active = true,
                   .Enabled = true,
                   .KMType = kmtKik_net,
                   .Name = "函館",
                   .Prefecture = "北海道",
                   .AreaCode = 107,
                   .PrefCode = 1,
                   .Keido = 140.73f,
                   .Ido = 41.77f,
                   .SKeido = "140.7300",
                   .SIdo = "41.7700",
                   .XPos = 245,
                   .YPos = 109,
                   .T100Index = 255,
                   .PixelSource = psLoaded});
    // Has no partner in today's list, which is what makes it the gone station.
    AddSpot(list, {.Active = true,
                   .Enabled = true,
                   .KMType = kmtK_net,
                   .Name = "旭川",
                   .Prefecture = "北海道",
                   .AreaCode = 108,
                   .PrefCode = 1,
                   .Keido = 142.37f,
                   .Ido = 43.77f,
                   .SKeido = "142.3700",
                   .SIdo = "43.7700",
                   .XPos = 279,
                   .YPos = 61,
                   .T100Index = 255,
                   .PixelSource = psLoaded});
}

// Today's lists: 札幌 where it was, 函館 re-surveyed 300 m east, 旭川 gone, 釧路 new.
void FillToday(TKDataList& list) {
    // Today's records leave Enabled, AreaCode and PixelSource at their defaults and bring a Code,
    // which last month's do not have.
    AddSpot(list, {.Active = true,
                   .KMType = kmtK_net,
                   .Name = "札幌",
                   .Prefecture = "北海道",
                   .Keido = 141.35f,
                   .Ido = 43.06f,
                   .SKeido = "141.3500",
                   .SIdo = "43.0600",
                   .XPos = 258,
                   .YPos = 79,
                   .T100Index = 255,
                   .Code = "HKD180"});
    // The longitude grows by 0.0036 degrees; at latitude 41.77 a degree is about 83 km, which
    // gives the 300 m. The pixel stays at 245, 109, so the move shows in the coordinates and not
    // on the map.
    AddSpot(list, {.Active = true,
                   .KMType = kmtKik_net,
                   .Name = "函館",
                   .Prefecture = "北海道",
                   .Keido = 140.7336f,
                   .Ido = 41.77f,
                   .SKeido = "140.7336",
                   .SIdo = "41.7700",
                   .XPos = 245,
                   .YPos = 109,
                   .T100Index = 255,
                   .Code = "HDKH07"});
    AddSpot(list, {.Active = true,
                   .KMType = kmtK_net,
                   .Name = "釧路",
                   .Prefecture = "北海道",
                   .Keido = 144.38f,
                   .Ido = 42.98f,
                   .SKeido = "144.3800",
                   .SIdo = "42.9800",
                   .XPos = 314,
                   .YPos = 80,
                   .T100Index = 255,
                   .Code = "KSR001"});
}

// A white map with a dot (3 x 3) centred on each of `dots`.
QImage Map(std::initializer_list<QPoint> dots) {
    // Dots have to be centred at least one pixel inside the edges, as setPixel is not guarded
    // here.
    QImage image(352, 400, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    for (QPoint p : dots)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                image.setPixel(p.x() + dx, p.y() + dy, 0xFF00C800);
    return image;
}

} // namespace

void TstUpdateTable::threeStations() {
    TKDataList lastMonth, today;
    FillLastMonth(lastMonth);
    FillToday(today);
    // Dots at 札幌's pixel of last month and at 釧路's; none at 函館's.
    const QImage image = Map({{259, 78}, {314, 80}});
    // Filled a second time instead of being taken from `today`, to serve as the reference for the
    // unchanged input at the end.
    TKDataList todayBefore;
    FillToday(todayBefore);

    const TUpdateResult r =
        UpdateTable({.LastMonth = &lastMonth, .Today = &today, .Image = image, .KyoshinSite = 0});

    // Three, not four: 旭川 drops out of the table and lives on in the report only. The rows come in
    // the order of today's list.
    QCOMPARE(r.Spots.Count(), 3);
    // These references point into `r`, which has to outlive them.
    const TKDataRec& sapporo = *r.Spots[0];
    const TKDataRec& hakodate = *r.Spots[1];
    const TKDataRec& kushiro = *r.Spots[2];
    // Carried: last month's switch (off, though a dot is there), pixel, offsets, codes and
    // Trace100 index; the colour of its own pixel; today's code.
    QCOMPARE(sapporo.Name, QStringLiteral("札幌"));
    QCOMPARE(sapporo.PixelSource, psCarried);
    QVERIFY(!sapporo.Enabled);
    // The dot covers 258 to 260 by 77 to 79, so today's pixel 258, 79 would be on colour too; the
    // position check that follows tells the two apart.
    QVERIFY(sapporo.OnColor);
    QCOMPARE(QPoint(sapporo.XPos, sapporo.YPos), QPoint(259, 78));
    QCOMPARE(QPoint(sapporo.OffX, sapporo.OffY), QPoint(1, -1));
    QCOMPARE(sapporo.AreaCode, 106);
    QCOMPARE(sapporo.T100Index, 7);
    QCOMPARE(sapporo.ReviewMarks, uint8_t(0));
    QCOMPARE(sapporo.Code, QStringLiteral("HKD180"));
    // Re-surveyed: switched on as last month, though no dot is there; no colour; waits.
    QCOMPARE(hakodate.PixelSource, psCarried);
    // Today's record has the switch off and there is no dot, so the true can come from last month
    // alone.
    QVERIFY(hakodate.Enabled);
    QVERIFY(!hakodate.OnColor);
    QCOMPARE(hakodate.AreaCode, 107);
    // The coordinate is today's, while the area code above is last month's.
    QCOMPARE(hakodate.SKeido, QStringLiteral("140.7336"));
    // Compared as a whole value, so no further mark may be set beside this one.
    QCOMPARE(hakodate.ReviewMarks, uint8_t(rmResurveyed));
    // New: as detection on a new table makes it; waits.
    QCOMPARE(kushiro.PixelSource, psComputed);
    // Its dot switches it on: today's record itself came in with Enabled false.
    QVERIFY(kushiro.Enabled && kushiro.OnColor);
    QCOMPARE(kushiro.AreaCode, 0);
    QCOMPARE(kushiro.ReviewMarks, uint8_t(rmNewStation));

    QVERIFY(r.T100Proccessed);
    // 札幌 and 函館 keep 106 and 107; 釧路 with 0 is the one that counts.
    QCOMPARE(r.NoneAreaCodeCount, 1);
    QCOMPARE(r.Report.Carried, 1);
    QCOMPARE(r.Report.Resurveyed, 1);
    QCOMPARE(r.Report.New, 1);
    QCOMPARE(r.Report.Gone, 1);
    // 函館, 旭川 and 釧路 make the three entries. A station carried without any change, like 札幌, is
    // counted but not listed.
    QCOMPARE(r.Report.Changes.size(), size_t(3));
    // The gone station stands in the middle, between today's two changed ones, and not at the end.
    QCOMPARE(r.Report.Changes[1].Kind, TUpdateKind::Gone);
    QCOMPARE(r.Report.Changes[1].Name, QStringLiteral("旭川"));

    // Nothing of the input changed.
    QCOMPARE(lastMonth.Count(), 3);
    // UpdateTable gets the tables by address, so a write to them would show here.
    QVERIFY(!lastMonth[0]->Enabled && lastMonth[1]->Enabled);
    QCOMPARE(lastMonth[0]->PixelSource, psLoaded);
    for (int i = 0; i < 3; ++i)
        QVERIFY(*today[i] == *todayBefore[i]);
}

// The tables are the same good ones as above, which leaves the null image as the reason for the
// exception.
void TstUpdateTable::noImageRaises() {
    TKDataList lastMonth, today;
    FillLastMonth(lastMonth);
    FillToday(today);
    QVERIFY_THROWS_EXCEPTION(
        EVarnelo, UpdateTable({.LastMonth = &lastMonth, .Today = &today, .Image = QImage()}));
}

QTEST_GUILESS_MAIN(TstUpdateTable)
#include "tst_updatetable.moc"
