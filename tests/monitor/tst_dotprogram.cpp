#include "core/Calibration.h"
#include "monitor/DotProgram.h"

#include <QtTest>

#include <algorithm>

namespace {
constexpr QRgb kBlue = 0xFF0000CD;

QImage Blank() {
    QImage img(MapWidth, MapHeight, QImage::Format_ARGB32);
    img.fill(0xFFFFFFFF);
    return img;
}

void Dot(QImage& img, int x, int y, QRgb color = kBlue) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            img.setPixel(x + dx, y + dy, color);
}

PKDataRec Station(TKDataList& list, int x, int y, TKMType kind = kmtK_net) {
    auto r = std::make_unique<TKDataRec>();
    r->Active = true;
    r->KMType = kind;
    r->Ido = 35;
    r->XPos = x;
    r->YPos = y;
    r->Name = QString::number(list.Count());
    return list.Add(std::move(r));
}

// Dots far apart, each at a pixel beside its station, so that the offsets' law and the rates
// have stations to learn from.
void Neighbours(QImage& img, TKDataList& list, TDotMatching& m) {
    for (int i = 0; i < 12; ++i) {
        const PKDataRec s = Station(list, 40 + 20 * i, 200);
        Dot(img, s->XPos, s->YPos);
        m.Matches.push_back({s, 0, 0, true});
    }
}

const TDotMatch* MatchOf(const TDotMatching& m, PKDataRec spot) {
    for (const TDotMatch& d : m.Matches)
        if (d.Spot == spot)
            return &d;
    return nullptr;
}

bool Marked(const TDotMatching& m, PKDataRec spot) {
    return std::find(m.Ambiguous.begin(), m.Ambiguous.end(), spot) != m.Ambiguous.end();
}
} // namespace

class TstDotProgram : public QObject {
    Q_OBJECT
private slots:
    void withTheMatching_data();
    void withTheMatching();
    void onePixelTwoStations();
    void twinsTheMatchingLeftOff();
};

void TstDotProgram::withTheMatching_data() {
    // The matching's decision for a station at (100, 100) whose dot is drawn at (101, 100).
    QTest::addColumn<bool>("matched");
    QTest::addColumn<int>("offX");
    QTest::addColumn<bool>("sure");
    QTest::addColumn<bool>("anchorOnDot"); // a switched-on public-table pixel holds the dot
    QTest::addColumn<bool>("placed");      // afterwards: on the drawn dot
    QTest::addColumn<bool>("sureAfter");
    QTest::addColumn<bool>("marked");
    QTest::newRow("both agree") << true << 1 << true << false << true << true << false;
    QTest::newRow("the matching on a pixel with no dot")
        << true << 0 << true << false << true << true << true;
    QTest::newRow("the matching found none")
        << false << 0 << false << false << true << false << true;
    // Forcing it off leaves a sure dot without an owner: it is switched on.
    QTest::newRow("the matching unsure of the dot")
        << true << 1 << false << false << true << true << false;
    // The anchor's dot is no one else's: the station shows none, and the matching's sure
    // choice of that dot is left unsure and marked.
    QTest::newRow("an anchor's dot") << true << 1 << true << true << true << false << true;
    QTest::newRow("an anchor's dot, the matching found none")
        << false << 0 << false << true << false << false << false;
}

void TstDotProgram::withTheMatching() {
    QFETCH(bool, matched);
    QFETCH(int, offX);
    QFETCH(bool, sure);
    QFETCH(bool, anchorOnDot);
    QFETCH(bool, placed);
    QFETCH(bool, sureAfter);
    QFETCH(bool, marked);
    QImage img = Blank();
    TKDataList list;
    TDotMatching m;
    Neighbours(img, list, m);
    const PKDataRec station = Station(list, 100, 100);
    Dot(img, 101, 100);
    if (anchorOnDot) {
        const PKDataRec anchor = Station(list, 101, 100, kmtKik_net);
        anchor->PixelSource = psPublicTable;
        anchor->Enabled = true;
    }
    if (matched)
        m.Matches.push_back({station, offX, 0, sure});
    else
        m.NotShown.push_back(station);
    const TDotImage dots(img);
    QVERIFY(PlaceByProgram(list, {img}, dots, 0, false, m));
    const TDotMatch* after = MatchOf(m, station);
    QCOMPARE(after && after->OffX == 1 && after->OffY == 0, placed);
    QCOMPARE(after && after->Sure, sureAfter);
    QCOMPARE(Marked(m, station), marked);
    // A station placed on a dot no longer counts as one that surely shows none.
    const bool notShown =
        std::find(m.NotShown.begin(), m.NotShown.end(), station) != m.NotShown.end();
    QCOMPARE(notShown, !matched && !placed);
    // The neighbours, on their dots both ways, are left as they were.
    for (int i = 0; i < 12; ++i) {
        const TDotMatch* n = MatchOf(m, list[i]);
        QVERIFY(n && n->OffX == 0 && n->OffY == 0 && n->Sure && !Marked(m, list[i]));
    }
}

void TstDotProgram::onePixelTwoStations() {
    // Two K-NET stations at one pixel and one dot, which a matching gave to both: the program
    // gives it to one, which keeps its switch; the other keeps its place, unsure and marked.
    QImage img = Blank();
    TKDataList list;
    TDotMatching m;
    Neighbours(img, list, m);
    const PKDataRec a = Station(list, 100, 100), b = Station(list, 100, 100);
    Dot(img, 100, 100);
    m.Matches.push_back({a, 0, 0, true});
    m.Matches.push_back({b, 0, 0, true});
    const TDotImage dots(img);
    QVERIFY(PlaceByProgram(list, {img}, dots, 0, false, m));
    const TDotMatch* ma = MatchOf(m, a);
    const TDotMatch* mb = MatchOf(m, b);
    QVERIFY(ma && mb);
    QCOMPARE(int(ma->Sure) + int(mb->Sure), 1);
    QCOMPARE(Marked(m, a), !ma->Sure);
    QCOMPARE(Marked(m, b), !mb->Sure);
    QCOMPARE(QPoint(ma->OffX, ma->OffY), QPoint(0, 0));
    QCOMPARE(QPoint(mb->OffX, mb->OffY), QPoint(0, 0));
}

void TstDotProgram::twinsTheMatchingLeftOff() {
    // Two K-NET stations at one pixel and one sure dot, both placed there by a matching that
    // was sure of neither: forcing the program's owner off costs nothing (the other takes the
    // dot), so neither is switched on.
    QImage img = Blank();
    TKDataList list;
    TDotMatching m;
    Neighbours(img, list, m);
    const PKDataRec a = Station(list, 100, 100), b = Station(list, 100, 100);
    Dot(img, 100, 100);
    m.Matches.push_back({a, 0, 0, false});
    m.Matches.push_back({b, 0, 0, false});
    const TDotImage dots(img);
    QVERIFY(PlaceByProgram(list, {img}, dots, 0, false, m));
    for (PKDataRec spot : {a, b}) {
        const TDotMatch* placed = MatchOf(m, spot);
        QVERIFY(placed);
        QCOMPARE(QPoint(placed->OffX, placed->OffY), QPoint(0, 0));
        QVERIFY(!placed->Sure);
    }
}

QTEST_GUILESS_MAIN(TstDotProgram)
#include "tst_dotprogram.moc"
