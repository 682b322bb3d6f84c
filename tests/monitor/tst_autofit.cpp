#include "FitImages.h"
#include "core/Calibration.h"
#include "monitor/AutoFit.h"

#include <QRegularExpression>
#include <QtTest>

#include <array>

namespace {
constexpr QRgb kBlue = 0xFF0000CD;
constexpr QRgb kSky = 0xFF0052FF;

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

PKDataRec Station(TKDataList& list, int x, int y, bool active = true) {
    auto r = std::make_unique<TKDataRec>();
    r->Active = active;
    r->KMType = kmtKik_net;
    r->Ido = 35;
    r->XPos = x;
    r->YPos = y;
    r->Name = QString::number(list.Count());
    return list.Add(std::move(r));
}

const TDotMatch* MatchOf(const TDotMatching& m, PKDataRec spot) {
    for (const TDotMatch& d : m.Matches)
        if (d.Spot == spot)
            return &d;
    return nullptr;
}

bool IsAmbiguous(const TDotMatching& m, PKDataRec spot) {
    return std::find(m.Ambiguous.begin(), m.Ambiguous.end(), spot) != m.Ambiguous.end();
}

// Active stations whose pixel is a candidate, as the calibration search counts them.
int OnCandidates(const TKDataList& list, const TDotImage& dots) {
    int n = 0;
    for (auto* s : list)
        n += s->Active && dots.IsCandidate(s->XPos, s->YPos + DisplayRowShift(*s, 0));
    return n;
}
} // namespace

class TstAutoFit : public QObject {
    Q_OBJECT
private slots:
    void candidateKinds();
    void matching();
    void tiedStationsPlacedAndMarked();
    void mayShowNoneGoesToItsLikelyDot();
    void sureDotBesidePossibleOne();
    void pairAtOnePixel_data();
    void pairAtOnePixel();
    void kikNetOfPairGoesOn_data();
    void kikNetOfPairGoesOn();
    void freeSureDotBeside_data();
    void freeSureDotBeside();
    void kikNetBesideKnetDot();
    void strayBeyondReach_data();
    void strayBeyondReach();
    void networkShownRateDecidesContest_data();
    void networkShownRateDecidesContest();
    void sureMovesAndRisks();
    void onUnsureDotMarked();
    void calibrationFollowsMovedImage();
    void knownPixelsStayWhenBoxesMove_data();
    void knownPixelsStayWhenBoxesMove();
    void southernRowsFollowTheImage_data();
    void southernRowsFollowTheImage();
    void noMap_data();
    void noMap();
    void imagesReadAsOne();
    void knownDotsExplainTheRest();
    void readingOfBlobs_data();
    void readingOfBlobs();
    void denseBlobReadWhole();
    void anchorsKeepTheirDots();
    void absentAnchor_data();
    void absentAnchor();
    void hiddenUnderAnchors_data();
    void hiddenUnderAnchors();
    void knownPixelsChecked_data();
    void knownPixelsChecked();
    void wildPixelsDoNotWrap();
    void calibrationFromAnchors_data();
    void calibrationFromAnchors();
};

void TstAutoFit::candidateKinds() {
    QImage img = Blank();
    Dot(img, 10, 10);
    Dot(img, 12, 10); // overlap: 11 is a candidate but no dot
    Dot(img, 40, 40);
    img.setPixel(60, 60, kBlue); // a lone pixel is no dot
    const TDotImage dots(img);
    QCOMPARE(dots.CandidateCount(), 4);
    QCOMPARE(dots.Kind(10, 10), TDotImage::Forced);
    QCOMPARE(dots.Kind(12, 10), TDotImage::Forced);
    QCOMPARE(dots.Kind(11, 10), TDotImage::Overlap);
    QCOMPARE(dots.Kind(40, 40), TDotImage::Forced);
    QCOMPARE(dots.Kind(60, 60), TDotImage::None);
    QVERIFY(dots.IsSet(60, 60));
    QVERIFY(!dots.IsSet(61, 60));
    // A dot on the border has no whole block on the image.
    QImage edge = Blank();
    Dot(edge, 0, 5);
    QCOMPARE(TDotImage(edge).CandidateCount(), 0);
    // Every fewest-dot explanation of this blob leaves (12, 11) out, although its block
    // reaches a pixel that no surely-drawn dot covers.
    QImage blob = Blank();
    for (const QPoint& p : {QPoint(10, 12), QPoint(12, 10), QPoint(13, 12), QPoint(14, 12)})
        Dot(blob, p.x(), p.y());
    const TDotImage blobDots(blob);
    QCOMPARE(blobDots.Kind(12, 11), TDotImage::Overlap);
    QCOMPARE(blobDots.Kind(10, 12), TDotImage::Forced);
    QCOMPARE(blobDots.Kind(12, 10), TDotImage::Forced);
    // Three dots in a row: of one colour, the middle one could sit a pixel either way; in a
    // colour of its own, the pixels of that colour place it.
    QImage row = Blank();
    Dot(row, 20, 30);
    Dot(row, 24, 30);
    Dot(row, 22, 30);
    const TDotImage plain(row);
    QCOMPARE(plain.Kind(21, 30), TDotImage::Possible);
    QCOMPARE(plain.Kind(22, 30), TDotImage::Possible);
    QCOMPARE(plain.Kind(23, 30), TDotImage::Possible);
    Dot(row, 22, 30, kSky);
    const TDotImage coloured(row);
    QCOMPARE(coloured.Kind(20, 30), TDotImage::Forced);
    QCOMPARE(coloured.Kind(21, 30), TDotImage::Overlap);
    QCOMPARE(coloured.Kind(22, 30), TDotImage::Forced);
    QCOMPARE(coloured.Kind(23, 30), TDotImage::Overlap);
    // An image set all over but its top-right pixel, the background, is one blob: read by the
    // plain rule: the corners' blocks are dots, the others may be.
    QImage full = Blank();
    full.setPixel(MapWidth - 1, 0, kBlue);
    const TDotImage all(full);
    QCOMPARE(all.CandidateCount(), (MapWidth - 2) * (MapHeight - 2) - 1);
    QCOMPARE(all.Kind(1, 1), TDotImage::Forced);
    QCOMPARE(all.Kind(MapWidth - 2, MapHeight - 2), TDotImage::Forced);
    QCOMPARE(all.Kind(100, 100), TDotImage::Possible);
}

void TstAutoFit::matching() {
    QImage img = Blank();
    TKDataList list;
    // Beside its dot: gets the dot's offsets.
    PKDataRec beside = Station(list, 20, 20);
    Dot(img, 21, 19);
    // Its dot is taken by a station right on it, and nothing else is near: stays off.
    PKDataRec onIt = Station(list, 51, 50);
    PKDataRec second = Station(list, 50, 50);
    Dot(img, 51, 50);
    // A stray dot next to a station on its own dot draws no one away.
    PKDataRec own = Station(list, 80, 80);
    Dot(img, 80, 80);
    Dot(img, 83, 80, kSky);
    // Two stations on a blob of two dots, each near its own.
    PKDataRec left = Station(list, 110, 100);
    PKDataRec right = Station(list, 113, 101);
    Dot(img, 111, 100);
    Dot(img, 113, 100, kSky);
    // Out of reach of the arrow pad, and a suspended station on a dot.
    PKDataRec far = Station(list, 150, 150);
    Dot(img, 153, 150);
    PKDataRec suspended = Station(list, 200, 200, false);
    Dot(img, 200, 200);

    const TDotImage dots(img);
    const TDotMatching m = MatchDots(list, dots, 2, false);
    auto offsets = [&](PKDataRec s) {
        const TDotMatch* d = MatchOf(m, s);
        return d ? QPoint(d->OffX, d->OffY) : QPoint(99, 99);
    };
    QCOMPARE(offsets(beside), QPoint(1, -1));
    QCOMPARE(offsets(onIt), QPoint(0, 0));
    QCOMPARE(offsets(second), QPoint(99, 99));
    QCOMPARE(offsets(own), QPoint(0, 0));
    QCOMPARE(offsets(left), QPoint(1, 0));
    QCOMPARE(offsets(right), QPoint(0, -1));
    QCOMPARE(offsets(far), QPoint(99, 99));
    QCOMPARE(offsets(suspended), QPoint(99, 99));
    // No dot goes to two stations.
    QSet<QPair<int, int>> used;
    for (const TDotMatch& d : m.Matches) {
        const QPair<int, int> p(d.Spot->XPos + d.OffX, d.Spot->YPos + d.OffY);
        QVERIFY(!used.contains(p));
        used.insert(p);
    }
    // The same input gives the same answer.
    const TDotMatching again = MatchDots(list, dots, 2, false);
    QCOMPARE(again.Matches.size(), m.Matches.size());
    for (size_t i = 0; i < m.Matches.size(); ++i)
        QVERIFY(again.Matches[i].Spot == m.Matches[i].Spot &&
                again.Matches[i].OffX == m.Matches[i].OffX &&
                again.Matches[i].OffY == m.Matches[i].OffY);
}

void TstAutoFit::tiedStationsPlacedAndMarked() {
    // Two stations at one pixel between two dots: either could be either.
    QImage img = Blank();
    TKDataList list;
    PKDataRec a = Station(list, 30, 30);
    PKDataRec b = Station(list, 30, 30);
    Dot(img, 29, 29);
    Dot(img, 31, 31, kSky);
    // Each goes to its most likely dot all the same, marked and not switched on.
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    QVERIFY(IsAmbiguous(m, a));
    QVERIFY(IsAmbiguous(m, b));
    const TDotMatch* ma = MatchOf(m, a);
    const TDotMatch* mb = MatchOf(m, b);
    QVERIFY(ma && mb && !ma->Sure && !mb->Sure);
    QCOMPARE(QSet<QPoint>({QPoint(ma->OffX, ma->OffY), QPoint(mb->OffX, mb->OffY)}),
             QSet<QPoint>({QPoint(-1, -1), QPoint(1, 1)}));
    // A station the operator switched on keeps its pixel when the image does not say otherwise.
    a->Enabled = true;
    a->OffX = a->OffY = -1;
    const TDotMatching trusted = MatchDots(list, TDotImage(img), 2, true);
    const TDotMatch* kept = MatchOf(trusted, a);
    QVERIFY(kept != nullptr);
    QCOMPARE(QPoint(kept->OffX, kept->OffY), QPoint(-1, -1));
}

void TstAutoFit::mayShowNoneGoesToItsLikelyDot() {
    // Two stations a pixel either side of one dot: one of them gets it, the other may show no
    // dot. Where its dot would be if it showed one is that dot all the same: it goes there,
    // not switched on, and both are marked. Beside a dot a station is sure of, a station that
    // may show none stays where it is.
    QImage img = Blank();
    TKDataList list;
    PKDataRec a = Station(list, 99, 100);
    PKDataRec b = Station(list, 101, 100);
    Dot(img, 100, 100);
    PKDataRec owner = Station(list, 200, 100);
    PKDataRec beside = Station(list, 202, 100);
    Dot(img, 200, 100);
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    for (PKDataRec s : {a, b}) {
        QVERIFY(IsAmbiguous(m, s));
        const TDotMatch* d = MatchOf(m, s);
        QVERIFY(d != nullptr);
        QVERIFY(!d->Sure);
        QCOMPARE(QPoint(s->XPos + d->OffX, s->YPos + d->OffY), QPoint(100, 100));
    }
    const TDotMatch* o = MatchOf(m, owner);
    QVERIFY(o != nullptr && o->Sure);
    QCOMPARE(MatchOf(m, beside), nullptr);
}

void TstAutoFit::sureDotBesidePossibleOne() {
    // Three dots in a row, two pixels apart: the middle one may sit a pixel either way, the
    // outer two must be where they are. A station one pixel beside the right one takes it
    // with confidence: on its own pixel it would leave that sure dot to a stray.
    QImage img = Blank();
    TKDataList list;
    PKDataRec left = Station(list, 40, 50);
    PKDataRec middle = Station(list, 42, 50);
    PKDataRec right = Station(list, 43, 50);
    for (int x : {40, 42, 44})
        Dot(img, x, 50);
    const TDotImage dots(img);
    QCOMPARE(dots.Kind(43, 50), TDotImage::Possible);
    QCOMPARE(dots.Kind(44, 50), TDotImage::Forced);
    const TDotMatching m = MatchDots(list, dots, 2, false);
    for (const auto& [spot, offset] :
         {std::pair{left, QPoint(0, 0)}, std::pair{middle, QPoint(0, 0)},
          std::pair{right, QPoint(1, 0)}}) {
        const TDotMatch* got = MatchOf(m, spot);
        QVERIFY2(got != nullptr, qPrintable(spot->Name));
        QCOMPARE(QPoint(got->OffX, got->OffY), offset);
    }
    // The middle one is marked all the same: the other reading of its blob, a pixel beside
    // it, goes to no one. The outer ones are not.
    QVERIFY(IsAmbiguous(m, middle));
    QVERIFY(!IsAmbiguous(m, left));
}

void TstAutoFit::pairAtOnePixel_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("marked");
    QTest::newRow("K-NET listed first") << int(kmtK_net) << int(kmtKik_net) << false;
    QTest::newRow("KiK-net listed first") << int(kmtKik_net) << int(kmtK_net) << false;
    QTest::newRow("one network") << int(kmtK_net) << int(kmtK_net) << true;
}

void TstAutoFit::pairAtOnePixel() {
    // Two stations at one pixel and one dot, nothing else near: the image cannot tell them
    // apart. Of a KiK-net and a K-NET station the dot is the KiK-net's, whatever the list's
    // order, and that call is no doubt; of two of one network it is a tie. The detection of
    // the new table switched on the KiK-net station, or the first.
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, marked);
    QImage img = Blank();
    TKDataList list;
    PKDataRec a = Station(list, 80, 80);
    a->KMType = TKMType(first);
    PKDataRec b = Station(list, 80, 80);
    b->KMType = TKMType(second);
    (second == kmtKik_net ? b : a)->Enabled = true;
    Dot(img, 80, 80);
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    QCOMPARE(int(m.Matches.size()), 1);
    if (!marked)
        QCOMPARE(m.Matches.front().Spot->KMType, kmtKik_net);
    QCOMPARE(IsAmbiguous(m, a), marked);
    QCOMPARE(IsAmbiguous(m, b), marked);
}

void TstAutoFit::kikNetOfPairGoesOn_data() {
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("crowded");
    QTest::addColumn<bool>("on");
    QTest::newRow("KiK-net and K-NET") << int(kmtK_net) << false << true;
    QTest::newRow("two KiK-net") << int(kmtKik_net) << false << false;
    QTest::newRow("a neighbour's dot over the pair's") << int(kmtK_net) << true << false;
}

void TstAutoFit::kikNetOfPairGoesOn() {
    // Both networks show their dots equally often on this image, so a KiK-net and a K-NET
    // station at one pixel with one sure dot are a near tie; the KiK-net one goes on all the
    // same, marked. Not so for two of one network, nor where a dot drawn later covers part of
    // the pair's.
    QFETCH(int, second);
    QFETCH(bool, crowded);
    QFETCH(bool, on);
    QImage img = Blank();
    TKDataList list;
    for (int i = 0; i < 20; ++i) {
        Station(list, 20 + 10 * i, 300)->KMType = kmtKik_net;
        Dot(img, 20 + 10 * i, 300);
        Station(list, 20 + 10 * i, 330)->KMType = kmtK_net;
        Dot(img, 20 + 10 * i, 330);
    }
    PKDataRec kik = Station(list, 100, 100);
    PKDataRec other = Station(list, 100, 100);
    other->KMType = TKMType(second);
    Dot(img, 100, 100);
    if (crowded) {
        Station(list, 103, 100)->KMType = kmtK_net;
        Dot(img, 102, 100, kSky);
    }
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    const TDotMatch* got = MatchOf(m, kik);
    const TDotMatch* rival = MatchOf(m, other);
    if (on) {
        QVERIFY(got != nullptr);
        QCOMPARE(QPoint(got->OffX, got->OffY), QPoint(0, 0));
    }
    QCOMPARE(got != nullptr && got->Sure, on);
    QVERIFY(rival == nullptr || !rival->Sure);
    QVERIFY(IsAmbiguous(m, kik));
    QVERIFY(IsAmbiguous(m, other));
}

void TstAutoFit::freeSureDotBeside_data() {
    QTest::addColumn<bool>("second");
    QTest::addColumn<int>("network");
    QTest::addColumn<bool>("marked");
    QTest::newRow("alone on its dot") << false << int(kmtK_net) << false;
    QTest::newRow("a sure dot beside it that no one takes") << true << int(kmtK_net) << true;
    // A KiK-net station's own dot under it was right nine times in ten.
    QTest::newRow("the same beside a KiK-net station") << true << int(kmtKik_net) << false;
}

void TstAutoFit::freeSureDotBeside() {
    // A station on the dot at its pixel is sure of it; a sure dot two pixels off that no
    // station takes may be its own (the one under it another's): then a K-NET station is
    // marked.
    QFETCH(bool, second);
    QFETCH(int, network);
    QFETCH(bool, marked);
    QImage img = Blank();
    TKDataList list;
    PKDataRec s = Station(list, 100, 100);
    s->KMType = TKMType(network);
    Dot(img, 100, 100);
    if (second)
        Dot(img, 102, 102, kSky);
    const TDotImage dots(img);
    QCOMPARE(dots.Kind(102, 102), second ? TDotImage::Forced : TDotImage::None);
    const TDotMatching m = MatchDots(list, dots, 2, false);
    const TDotMatch* got = MatchOf(m, s);
    QVERIFY(got && got->Sure);
    QCOMPARE(QPoint(got->OffX, got->OffY), QPoint(0, 0));
    QCOMPARE(IsAmbiguous(m, s), marked);
}

void TstAutoFit::kikNetBesideKnetDot() {
    // A K-NET station right on a dot, a KiK-net one a pixel beside it, both networks alike
    // on this image: the dot goes to the KiK-net station, switched on, the K-NET one is not
    // shown; both are marked, as the costs alone say otherwise.
    QImage img = Blank();
    TKDataList list;
    PKDataRec knet = Station(list, 120, 120);
    knet->KMType = kmtK_net;
    PKDataRec kik = Station(list, 121, 120);
    Dot(img, 120, 120);
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    const TDotMatch* got = MatchOf(m, kik);
    QVERIFY(got != nullptr);
    QCOMPARE(QPoint(got->OffX, got->OffY), QPoint(-1, 0));
    QVERIFY(got->Sure);
    QVERIFY(MatchOf(m, knet) == nullptr);
    QVERIFY(std::find(m.NotShown.begin(), m.NotShown.end(), knet) != m.NotShown.end());
    QVERIFY(IsAmbiguous(m, kik) && IsAmbiguous(m, knet));
}

void TstAutoFit::strayBeyondReach_data() {
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("anchor");
    QTest::addColumn<bool>("marked");
    QTest::newRow("three pixels") << 3 << false << true;
    QTest::newRow("five pixels") << 5 << false << true;
    QTest::newRow("six pixels") << 6 << false << false;
    QTest::newRow("in an anchor's reach") << 4 << true << false;
}

void TstAutoFit::strayBeyondReach() {
    // A station with no dot in reach shows none, surely; a sure dot that no station reaches
    // a few pixels beyond its reach may be its own all the same (boxes a few pixels off),
    // unless a known pixel's reach holds it.
    QFETCH(int, distance);
    QFETCH(bool, anchor);
    QFETCH(bool, marked);
    QImage img = Blank();
    TKDataList list;
    PKDataRec s = Station(list, 150, 150);
    Dot(img, 150 + distance, 150);
    if (anchor) {
        PKDataRec known = Station(list, 152 + distance, 150);
        known->PixelSource = psPublicTable;
        known->Enabled = true;
        Dot(img, 152 + distance, 150, kSky);
    }
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    QVERIFY(std::find(m.NotShown.begin(), m.NotShown.end(), s) != m.NotShown.end());
    QCOMPARE(IsAmbiguous(m, s), marked);
}

void TstAutoFit::networkShownRateDecidesContest_data() {
    QTest::addColumn<int>("reliable");
    QTest::newRow("KiK-net shown, K-NET often not") << int(kmtKik_net);
    QTest::newRow("K-NET shown, KiK-net often not") << int(kmtK_net);
}

void TstAutoFit::networkShownRateDecidesContest() {
    // Stations standing alone tell how often each network shows its dot: here every station
    // of one network does, none of the other. One dot, a pixel beside a station of the
    // reliable network and right on one of the other: the reliable one owns it.
    QFETCH(int, reliable);
    const auto shownKind = TKMType(reliable);
    const TKMType missingKind = shownKind == kmtK_net ? kmtKik_net : kmtK_net;
    QImage img = Blank();
    TKDataList list;
    for (int i = 0; i < 30; ++i) {
        Station(list, 20 + 10 * i, 300)->KMType = shownKind;
        Dot(img, 20 + 10 * i, 300);
        Station(list, 20 + 10 * i, 330)->KMType = missingKind;
    }
    PKDataRec owner = Station(list, 100, 100);
    owner->KMType = shownKind;
    PKDataRec other = Station(list, 101, 100);
    other->KMType = missingKind;
    Dot(img, 101, 100);
    const TDotMatching m = MatchDots(list, TDotImage(img), 2, false);
    const TDotMatch* got = MatchOf(m, owner);
    QVERIFY(got != nullptr);
    QCOMPARE(QPoint(got->OffX, got->OffY), QPoint(1, 0));
    QVERIFY(MatchOf(m, other) == nullptr);
    // Sure enough to be switched on, and near enough a call to be marked, for both.
    QVERIFY(got->Sure);
    QVERIFY(IsAmbiguous(m, owner) && IsAmbiguous(m, other));
}

void TstAutoFit::sureMovesAndRisks() {
    // A station beside its dot, alone: a sure move. Two stations between two dots: a tie. A
    // dot between a station of the network that shows and one that seldom does: a close call.
    // The tie is the likelier wrong; a mark of an earlier fit goes.
    QImage img = Blank();
    TKDataList list;
    for (int i = 0; i < 30; ++i) {
        Station(list, 20 + 10 * i, 300)->KMType = kmtKik_net;
        Dot(img, 20 + 10 * i, 300);
        Station(list, 20 + 10 * i, 330)->KMType = kmtK_net;
        Station(list, 20 + 10 * i, 360)->KMType = kmtKik_net;
        Dot(img, 20 + 10 * i, 360);
    }
    PKDataRec beside = Station(list, 20, 20);
    Dot(img, 21, 19);
    PKDataRec tiedA = Station(list, 60, 60);
    PKDataRec tiedB = Station(list, 60, 60);
    Dot(img, 59, 59);
    Dot(img, 61, 61, kSky);
    PKDataRec owner = Station(list, 100, 100);
    PKDataRec other = Station(list, 101, 100);
    other->KMType = kmtK_net;
    Dot(img, 101, 100);
    PKDataRec earlier = Station(list, 200, 200);
    earlier->FitSure = true;
    earlier->FitRisk = 50;
    TFitInput in;
    in.Images = {img};
    in.Map = img;
    in.List = &list;
    in.KyoshinSite = 2;
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Index = i;
    const TFitResult r = FitTable(in);
    const auto spot = [&](PKDataRec s) { return r.Spots[size_t(s->Index)]; };
    QCOMPARE(QPoint(spot(beside).OffX, spot(beside).OffY), QPoint(1, -1));
    QVERIFY(spot(beside).FitSure && !spot(beside).FitDoubt);
    QCOMPARE(spot(beside).FitRisk, uint8_t(0));
    QCOMPARE(QPoint(spot(owner).OffX, spot(owner).OffY), QPoint(1, 0));
    for (PKDataRec s : {tiedA, tiedB, owner, other}) {
        QVERIFY(spot(s).FitDoubt && !spot(s).FitSure);
        QVERIFY(spot(s).FitRisk > 0);
    }
    QVERIFY(spot(tiedA).FitRisk > spot(owner).FitRisk);
    QVERIFY(spot(tiedB).FitRisk > spot(owner).FitRisk);
    // Of one close call, the station the fit moved onto the dot before the one left as it was.
    QVERIFY(spot(owner).FitRisk > spot(other).FitRisk);
    QVERIFY(!spot(earlier).FitSure && !spot(earlier).FitDoubt);
    QCOMPARE(spot(earlier).FitRisk, uint8_t(0));
    // The stations that stand alone on their dots are sure, those without one are not placed.
    for (int i = 0; i < 90; ++i)
        QCOMPARE(r.Spots[size_t(i)].FitSure, i % 3 != 1);
}

void TstAutoFit::onUnsureDotMarked() {
    // Three dots in a row of one colour: the outer ones are surely dots, the middle one may sit
    // a pixel either way. A loaded table has a station switched on at each block between them,
    // so at least two are wrong, and nothing in the matching doubts them: each is marked. Those
    // on the outer dots are not.
    QImage img = Blank();
    TKDataList list;
    for (int i = 0; i < 60; ++i) {
        Station(list, 20 + 10 * (i % 30), 300 + 30 * (i / 30));
        Dot(img, 20 + 10 * (i % 30), 300 + 30 * (i / 30));
    }
    const PKDataRec left = Station(list, 100, 100), right = Station(list, 104, 100);
    std::vector<PKDataRec> between;
    for (int x = 101; x <= 103; ++x) {
        between.push_back(Station(list, x, 100));
        between.back()->Enabled = true;
    }
    Dot(img, 100, 100);
    Dot(img, 104, 100);
    Dot(img, 102, 100);
    QCOMPARE(TDotImage(img).Kind(101, 100), TDotImage::Possible);
    TFitInput in;
    in.Images = {img};
    in.Map = img;
    in.List = &list;
    in.KyoshinSite = 2;
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Index = i;
    const TFitResult r = FitTable(in);
    const auto spot = [&](PKDataRec s) { return r.Spots[size_t(s->Index)]; };
    for (PKDataRec s : between) {
        QVERIFY(spot(s).Enabled);
        QVERIFY(spot(s).FitDoubt && !spot(s).FitSure && spot(s).FitRisk > 0);
    }
    for (PKDataRec s : {left, right})
        QVERIFY(spot(s).Enabled && !spot(s).FitDoubt);
}

void TstAutoFit::calibrationFollowsMovedImage() {
    // The demo's stations on the demo's dots, moved one pixel right and down.
    std::vector<TDotTruth> truth = ReadDotPixels(DotPixelsPath());
    TImageVariant moved;
    moved.ShiftX = moved.ShiftY = 1;
    const QImage img = MakeVariantImage(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, moved);
    const TDotImage dots(img);
    TKDataList list;
    for (const TDotTruth& d : truth) {
        auto r = std::make_unique<TKDataRec>();
        r->Active = true;
        r->KMType = d.Kind;
        r->SKeido = d.SKeido;
        r->SIdo = d.SIdo;
        r->Keido = d.SKeido.toFloat();
        r->Ido = d.SIdo.toFloat();
        list.Add(std::move(r));
    }
    const TCalibrationTexts start;
    TCalibration cal;
    Recalc(start, cal);
    for (auto* s : list)
        CalcPos(*s, cal, start.OffY);
    const int before = OnCandidates(list, dots);

    const TCalibrationFit fit = FitCalibration(list, dots, start, 0);
    QCOMPARE(fit.StartScore, before);
    QVERIFY2(fit.Score > 2 * before, qPrintable(QString("%1 %2").arg(before).arg(fit.Score)));
    QCOMPARE(fit.Texts.OffY, QString("-1"));
    QVERIFY(fit.Texts.X0.toDouble() < 128.58 && fit.Texts.X0.toDouble() > 128.52);
    QCOMPARE(fit.Texts.OffX, start.OffX);
    // The boxes give, through Recalc and CalcPos, exactly the positions that were scored.
    Recalc(fit.Texts, cal);
    for (auto* s : list)
        CalcPos(*s, cal, fit.Texts.OffY);
    QCOMPARE(OnCandidates(list, dots), fit.Score);
    // Already fitted: nothing better is found, the boxes stay.
    const TCalibrationFit again = FitCalibration(list, dots, fit.Texts, 0);
    QCOMPARE(again.Score, again.StartScore);
    QCOMPARE(again.Texts.X0, fit.Texts.X0);
}

void TstAutoFit::knownPixelsStayWhenBoxesMove_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("stays");
    QTest::newRow("public table's") << int(psPublicTable) << true << true;
    // A station the lists call suspended, to which the public table gives a pixel.
    QTest::newRow("public table's, suspended") << int(psPublicTable) << false << true;
    QTest::newRow("carried, suspended") << int(psCarried) << false << true;
    QTest::newRow("computed") << int(psComputed) << true << false;
}

void TstAutoFit::knownPixelsStayWhenBoxesMove() {
    // A new table of the demo's stations on an image moved a pixel right and down, so that the
    // boxes are searched and every computed spot is recomputed; one spot has a known pixel on a
    // dot of its own far from every station.
    QFETCH(int, source);
    QFETCH(bool, active);
    QFETCH(bool, stays);
    std::vector<TDotTruth> truth = ReadDotPixels(DotPixelsPath());
    TImageVariant moved;
    moved.ShiftX = moved.ShiftY = 1;
    QImage img = MakeVariantImage(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, moved);
    const TCalibrationTexts boxes;
    TCalibration cal;
    Recalc(boxes, cal);
    TKDataList list;
    for (const TDotTruth& d : truth) {
        auto r = std::make_unique<TKDataRec>();
        r->Active = true;
        r->KMType = d.Kind;
        r->Keido = d.SKeido.toFloat();
        r->Ido = d.SIdo.toFloat();
        r->PixelSource = psComputed;
        CalcPos(*r, cal, boxes.OffY);
        list.Add(std::move(r));
    }
    TKDataRec known = *list[0];
    known.Active = active;
    known.Enabled = true;
    known.PixelSource = TPixelSource(source);
    CalcPos(known, cal, boxes.OffY);
    known.XPos += 40;
    Dot(img, known.XPos, known.YPos);
    const int index = list.Count();
    list.Add(std::make_unique<TKDataRec>(known));

    TFitInput in;
    in.Images = {img};
    in.Map = img;
    in.List = &list;
    in.Boxes = boxes;
    in.FromStationLists = true;
    const TFitResult r = FitTable(in);
    QVERIFY(r.BoxesChanged && !r.BoxesFromAnchors);
    const TKDataRec& after = r.Spots[size_t(index)];
    QCOMPARE(after.XPos == known.XPos && after.YPos == known.YPos, stays);
    if (stays)
        QVERIFY(after.Enabled);
}

void TstAutoFit::southernRowsFollowTheImage_data() {
    QTest::addColumn<int>("southern");
    QTest::addColumn<int>("drawnAt"); // rows below the computed pixel that the image draws at
    QTest::addColumn<int>("moved");   // rows the fit moves the group by
    QTest::newRow("drawn without the shift") << 6 << 0 << -4;
    QTest::newRow("drawn with it") << 6 << 4 << 0;
    QTest::newRow("too few to tell") << 4 << 0 << 0;
}

void TstAutoFit::southernRowsFollowTheImage() {
    // A new table on the third site: northern stations on their dots, K-NET stations of the
    // southern islands (in the inset, drawn four rows lower on this site), and an operator's
    // southern station on the dot where the shift puts it.
    QFETCH(int, southern);
    QFETCH(int, drawnAt);
    QFETCH(int, moved);
    const TCalibrationTexts boxes;
    TCalibration cal;
    Recalc(boxes, cal);
    QImage img = Blank();
    TKDataList list;
    auto add = [&](double lon, double lat) {
        auto r = std::make_unique<TKDataRec>();
        r->Active = true;
        r->KMType = kmtK_net;
        r->Keido = float(lon);
        r->Ido = float(lat);
        r->PixelSource = psComputed;
        CalcPos(*r, cal, boxes.OffY);
        r->Index = list.Count();
        return list.Add(std::move(r));
    };
    for (int i = 0; i < 20; ++i)
        for (double lat : {36.0, 37.0, 38.0}) {
            const PKDataRec s = add(136.0 + 0.3 * i, lat);
            Dot(img, s->XPos, s->YPos);
        }
    std::vector<PKDataRec> south;
    for (int i = 0; i < southern; ++i) {
        south.push_back(add(127.5 + 0.3 * i, 26.5));
        Dot(img, south.back()->XPos, south.back()->YPos + drawnAt);
    }
    const PKDataRec operatorSpot = add(127.5, 27.5);
    operatorSpot->PixelSource = psOperator;
    operatorSpot->Enabled = true;
    Dot(img, operatorSpot->XPos, operatorSpot->YPos + 4);
    QCOMPARE(DisplayRowShift(*south.front(), 2), 4);

    TFitInput in;
    in.Images = {img};
    in.Map = img;
    in.List = &list;
    in.Boxes = boxes;
    in.KyoshinSite = 2;
    in.FromStationLists = true;
    const TFitResult r = FitTable(in);
    QVERIFY(!r.BoxesChanged);
    QCOMPARE(r.Recalculated, moved != 0 ? southern : 0);
    for (PKDataRec s : south) {
        const TKDataRec& after = r.Spots[size_t(s->Index)];
        QCOMPARE(after.XPos, s->XPos);
        QCOMPARE(after.YPos, s->YPos + moved);
        if (drawnAt == moved + 4) {
            // On its dot, switched on, nothing to look at.
            QCOMPARE(QPoint(after.OffX, after.OffY), QPoint(0, 0));
            QVERIFY(after.Enabled && !after.FitDoubt);
        }
    }
    const TKDataRec& op = r.Spots[size_t(operatorSpot->Index)];
    QCOMPARE(QPoint(op.XPos, op.YPos), QPoint(operatorSpot->XPos, operatorSpot->YPos));
    for (int i = 0; i < 60; ++i)
        QCOMPARE(r.Spots[size_t(i)].YPos, list[i]->YPos);
}

void TstAutoFit::noMap_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("reason"); // a part of it; empty for a map
    const QImage noise = NoiseImage(12345u);
    QImage red(MapWidth, MapHeight, QImage::Format_ARGB32);
    red.fill(0xFFFF0000);
    // The map but its background: everything differs from the top-right pixel.
    QImage inverted =
        QImage(DemoServerDir() + "/map/acmap_s.png").convertToFormat(QImage::Format_ARGB32);
    inverted.fill(0xFF00FF00);
    inverted.setPixel(MapWidth - 1, 0, 0xFFFFFFFF);
    QImage few = Blank();
    for (int i = 0; i < 10; ++i)
        Dot(few, 20 + 10 * i, 50);
    QTest::newRow("noise") << noise << "が背景と違うため";
    QTest::newRow("one colour") << red << "点が 0 個しかなく";
    QTest::newRow("one colour, other corner") << inverted << "が背景と違うため";
    QTest::newRow("ten dots") << few << "点が 10 個しかなく";
    QTest::newRow("demo") << QImage(DemoServerDir() + "/map/acmap_s.png") << QString();
}

void TstAutoFit::noMap() {
    QFETCH(QImage, image);
    QFETCH(QString, reason);
    const QString why = TDotImage(image).NoMapReason();
    if (reason.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(reason), qPrintable(why));
}

void TstAutoFit::imagesReadAsOne() {
    // Two dots side by side in one colour merge into one blob that two placements explain;
    // in two colours, the pixels of each place them.
    QImage same = Blank();
    Dot(same, 20, 20);
    Dot(same, 22, 20);
    Dot(same, 24, 20);
    QImage apart = Blank();
    Dot(apart, 20, 20);
    Dot(apart, 24, 20);
    Dot(apart, 22, 20, kSky);
    // A stray of one moment, and a dot that one image lacks.
    Dot(same, 80, 80);
    Dot(same, 120, 120);
    Dot(apart, 120, 120);
    QImage third = apart;
    Dot(third, 60, 60);
    // Two dots side by side on every image, and on one of them a stray over the block
    // between them, which only that image reads as a dot.
    for (QImage* i : {&same, &apart, &third}) {
        Dot(*i, 200, 100);
        Dot(*i, 203, 100);
    }
    Dot(apart, 201, 100, kSky);
    std::vector<TDotImage> images;
    for (const QImage& i : {same, apart, third})
        images.emplace_back(i);
    QCOMPARE(images[1].Kind(201, 100), TDotImage::Forced);
    QCOMPARE(images[0].Kind(22, 20), TDotImage::Possible);
    const TDotImage all(images);
    QCOMPARE(all.ImageCount(), 3);
    QCOMPARE(all.Kind(20, 20), TDotImage::Forced);
    QCOMPARE(all.Kind(22, 20), TDotImage::Forced);
    QCOMPARE(all.Kind(21, 20), TDotImage::Overlap);
    QCOMPARE(all.Seen(22, 20), 3);
    QCOMPARE(all.Kind(80, 80), TDotImage::None); // on one image of three: a stray
    QCOMPARE(all.Seen(80, 80), 1);
    QCOMPARE(all.Kind(60, 60), TDotImage::None);
    QCOMPARE(all.Kind(120, 120), TDotImage::Forced);
    QCOMPARE(all.Kind(201, 100), TDotImage::Overlap);
    QCOMPARE(all.Kind(200, 100), TDotImage::Forced);
    QCOMPARE(all.Kind(203, 100), TDotImage::Forced);
    // Of two images, a dot on either counts.
    const TDotImage two(std::vector<TDotImage>{TDotImage(same), TDotImage(apart)});
    QCOMPARE(two.Kind(80, 80), TDotImage::Forced);
}

void TstAutoFit::knownDotsExplainTheRest() {
    // Three dots in a row of one colour: the middle one may sit a pixel either way, until one
    // of them is known; a known centre that is no candidate changes nothing.
    QImage row = Blank();
    Dot(row, 20, 30);
    Dot(row, 22, 30);
    Dot(row, 24, 30);
    const TDotImage known(row, {QPoint(21, 30), QPoint(100, 100)});
    QCOMPARE(known.Kind(21, 30), TDotImage::Forced);
    QCOMPARE(known.Kind(20, 30), TDotImage::Forced);
    QCOMPARE(known.Kind(24, 30), TDotImage::Forced);
    QCOMPARE(known.Kind(22, 30), TDotImage::Overlap);
    QCOMPARE(known.Kind(23, 30), TDotImage::Overlap);
    const TDotImage far(row, {QPoint(100, 100)});
    QCOMPARE(far.Kind(22, 30), TDotImage::Possible);
}

void TstAutoFit::readingOfBlobs_data() {
    // Dots drawn in order ("x,y" in blue, "x,y,s" in sky), dots known to be there, and the
    // kinds expected ("x,y,K": S sure, p possible, o overlap, - no candidate).
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<QString>("known");
    QTest::addColumn<QString>("kinds");
    // The middle dot's centre lies under the last one: its own colour, not its centre's,
    // places it, and the block whose centre shows that colour is the overlap.
    QTest::newRow("centre under a later dot") << "30,30 30,33,s 31,34"
                                              << ""
                                              << "30,30,S 30,33,S 31,34,S 30,32,o 30,31,o";
    // Two known dots a pixel apart that one dot explains: the pixel no image needs is the
    // known dot that is not borne out.
    QTest::newRow("known dot explained by the others") << "40,40 42,40"
                                                       << "40,40 41,40 42,40"
                                                       << "40,40,S 41,40,o 42,40,S";
    // One of three dots in a row of one colour known a pixel aside: the image allows it.
    QTest::newRow("known dot the image allows") << "40,40 42,40 44,40"
                                                << "41,40"
                                                << "41,40,S 40,40,S 44,40,S 42,40,o 43,40,o";
}

void TstAutoFit::readingOfBlobs() {
    QFETCH(QString, drawn);
    QFETCH(QString, known);
    QFETCH(QString, kinds);
    QImage img = Blank();
    for (const QString& d : drawn.split(u' ')) {
        const QStringList f = d.split(u',');
        Dot(img, f[0].toInt(), f[1].toInt(), f.size() > 2 ? kSky : kBlue);
    }
    std::vector<QPoint> knownDots;
    for (const QString& k : known.split(u' ', Qt::SkipEmptyParts))
        knownDots.push_back(QPoint(k.section(u',', 0, 0).toInt(), k.section(u',', 1, 1).toInt()));
    const TDotImage dots(img, knownDots);
    for (const QString& k : kinds.split(u' ')) {
        const QStringList f = k.split(u',');
        const int i = QStringLiteral("-opS").indexOf(f[2]);
        QVERIFY2(dots.Kind(f[0].toInt(), f[1].toInt()) == TDotImage::TKind(i), qPrintable(k));
    }
}

void TstAutoFit::denseBlobReadWhole() {
    // A town of 12 x 6 dots side by side in two colours, as one blob: every dot is sure, the
    // blocks between them are overlaps.
    QImage img = Blank();
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 12; ++i)
            Dot(img, 101 + 3 * i, 101 + 3 * j, (i + j) % 2 ? kSky : kBlue);
    const TDotImage dots(img);
    int sure = 0, overlap = 0;
    for (int y = 100; y < 100 + 18; ++y)
        for (int x = 100; x < 100 + 36; ++x) {
            const bool centre = (x - 101) % 3 == 0 && (y - 101) % 3 == 0;
            const TDotImage::TKind k = dots.Kind(x, y);
            sure += centre && k == TDotImage::Forced;
            overlap += !centre && k <= TDotImage::Overlap;
        }
    QCOMPARE(sure, 12 * 6);
    QCOMPARE(overlap, 36 * 18 - 12 * 6);
}

void TstAutoFit::anchorsKeepTheirDots() {
    // A station from the public table has its dot a pixel right of its pixel; a new station
    // computed right on that dot would win it if it could. It finds no dot instead.
    QImage img = Blank();
    Dot(img, 50, 50);
    TKDataList list;
    const PKDataRec known = Station(list, 49, 50);
    known->OffX = 1;
    known->PixelSource = psPublicTable;
    known->Enabled = true;
    const PKDataRec fresh = Station(list, 50, 50);
    const TDotImage dots(img);
    QVERIFY(IsAnchor(*known, dots, 0));
    QVERIFY(!IsAnchor(*fresh, dots, 0));
    const TDotMatching m = MatchDots(list, dots, 0, false);
    QCOMPARE(m.Anchors, 1);
    QVERIFY(m.Matches.empty());
    QVERIFY(m.AbsentAnchors.empty());
    // Without the anchor's source, both compete for the dot.
    known->PixelSource = psComputed;
    const TDotMatching both = MatchDots(list, dots, 0, false);
    QCOMPARE(both.Anchors, 0);
    QCOMPARE(std::count_if(both.Matches.begin(), both.Matches.end(),
                           [](const TDotMatch& d) { return d.Spot->XPos + d.OffX == 50; }),
             1);
    // A loaded spot is an anchor only when switched on with its dot on the image.
    known->PixelSource = psLoaded;
    QVERIFY(IsAnchor(*known, dots, 0));
    known->Enabled = false;
    QVERIFY(!IsAnchor(*known, dots, 0));
    known->Enabled = true;
    known->OffX = 5;
    QVERIFY(!IsAnchor(*known, dots, 0));
}

void TstAutoFit::absentAnchor_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("rival"); // another station takes the free dot
    QTest::addColumn<bool>("absent");
    QTest::newRow("operator's, a free dot beside") << int(psOperator) << true << false << true;
    QTest::newRow("public table's") << int(psPublicTable) << true << false << true;
    QTest::newRow("switched off") << int(psOperator) << false << false << false;
    QTest::newRow("the dot taken") << int(psOperator) << true << true << false;
}

void TstAutoFit::absentAnchor() {
    QFETCH(int, source);
    QFETCH(bool, enabled);
    QFETCH(bool, rival);
    QFETCH(bool, absent);
    QImage img = Blank();
    Dot(img, 101, 100);
    TKDataList list;
    const PKDataRec anchor = Station(list, 100, 100);
    anchor->PixelSource = TPixelSource(source);
    anchor->Enabled = enabled;
    if (rival)
        Station(list, 101, 100);
    const TDotMatching m = MatchDots(list, TDotImage(img), 0, false);
    QCOMPARE(m.AbsentAnchors.size(), size_t(absent ? 1 : 0));
    QVERIFY(!MatchOf(m, anchor));
}

void TstAutoFit::knownPixelsChecked_data() {
    // A known pixel (100, 100) and what the image shows around it; the verdict, as the kind
    // and the offsets for a move, or "-" for none.
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<QPoint>>("dots");
    QTest::addColumn<QList<QPoint>>("others"); // other public-table anchors, on these pixels
    QTest::addColumn<QString>("verdict");
    using P = QList<QPoint>;
    const int pub = int(psPublicTable);
    QTest::newRow("on its dot") << pub << P{{100, 100}} << P{} << "-";
    QTest::newRow("a pixel off") << pub << P{{101, 100}} << P{} << "centre 1,0";
    QTest::newRow("diagonal") << pub << P{{99, 101}} << P{} << "centre -1,1";
    QTest::newRow("two off, on no dot") << pub << P{{102, 98}} << P{} << "centre 2,-2";
    // On the overlap of two dots as near: the image says nothing of which is its own.
    QTest::newRow("loaded table's, between two dots")
        << int(psLoaded) << P{{99, 100}, {101, 100}} << P{} << "unsure";
    QTest::newRow("loaded table's, on no block") << int(psLoaded) << P{{101, 100}} << P{} << "-";
    QTest::newRow("the operator's") << int(psOperator) << P{{101, 100}} << P{} << "-";
    QTest::newRow("computed") << int(psComputed) << P{{101, 100}} << P{} << "-";
    QTest::newRow("the dot is another anchor's") << pub << P{{101, 100}} << P{{101, 100}} << "-";
    QTest::newRow("nearer to another off anchor")
        << pub << P{{102, 100}} << P{{103, 100}} << "unsure";
    QTest::newRow("two sure dots as near") << pub << P{{101, 100}, {99, 100}} << P{} << "unsure";
    // Three dots in a row: the middle one may sit a pixel either way, the ends are sure.
    QTest::newRow("a sure dot before a nearer possible one")
        << pub << P{{99, 99}, {101, 99}, {103, 99}} << P{} << "centre -1,-1";
    QTest::newRow("two as near, on no dot") << pub << P{{98, 100}, {102, 100}} << P{} << "absent";
    QTest::newRow("no dot within reach") << pub << P{{103, 100}} << P{} << "-";
}

void TstAutoFit::knownPixelsChecked() {
    QFETCH(int, source);
    QFETCH(QList<QPoint>, dots);
    QFETCH(QList<QPoint>, others);
    QFETCH(QString, verdict);
    QImage img = Blank();
    for (const QPoint& p : dots)
        Dot(img, p.x(), p.y());
    TKDataList list;
    const PKDataRec known = Station(list, 100, 100);
    known->PixelSource = TPixelSource(source);
    known->Enabled = true;
    for (const QPoint& p : others) {
        const PKDataRec other = Station(list, p.x(), p.y());
        other->PixelSource = psPublicTable;
        other->Enabled = true;
    }
    const std::vector<TAnchorVerdict> v = CheckAnchors(list, TDotImage(img), 0);
    QString got = "-";
    for (const TAnchorVerdict& a : v) {
        if (a.Spot != known)
            continue;
        got = a.Kind == TAnchorVerdict::Centre   ? QString("centre %1,%2").arg(a.OffX).arg(a.OffY)
              : a.Kind == TAnchorVerdict::Unsure ? QString("unsure")
                                                 : QString("absent");
    }
    QCOMPARE(got, verdict);
}

void TstAutoFit::hiddenUnderAnchors_data() {
    QTest::addColumn<bool>("bothKnown");
    QTest::addColumn<bool>("shown");
    QTest::newRow("both dots known: no dot of its own") << true << false;
    QTest::newRow("one dot known: the other is its own") << false << true;
}

void TstAutoFit::hiddenUnderAnchors() {
    // A new station computed between two dots a pixel apart, where the block at its pixel is
    // wholly set. When anchors own both dots, every pixel is theirs and the station shows none.
    QFETCH(bool, bothKnown);
    QFETCH(bool, shown);
    QImage img = Blank();
    Dot(img, 60, 50);
    Dot(img, 60, 53);
    TKDataList list;
    const PKDataRec upper = Station(list, 60, 50);
    upper->PixelSource = psPublicTable;
    upper->Enabled = true;
    if (bothKnown) {
        const PKDataRec lower = Station(list, 60, 53);
        lower->PixelSource = psPublicTable;
        lower->Enabled = true;
    }
    const PKDataRec fresh = Station(list, 60, 52);
    std::vector<QPoint> known{QPoint(60, 50)};
    if (bothKnown)
        known.push_back(QPoint(60, 53));
    const TDotImage dots(img, known);
    const TDotMatching m = MatchDots(list, dots, 0, false);
    QCOMPARE(m.Anchors, bothKnown ? 2 : 1);
    const TDotMatch* match = MatchOf(m, fresh);
    QCOMPARE(match != nullptr, shown);
    if (shown)
        QCOMPARE(match->OffY, 1);
    else
        QVERIFY(std::find(m.NotShown.begin(), m.NotShown.end(), fresh) != m.NotShown.end());
}

void TstAutoFit::wildPixelsDoNotWrap() {
    // Pixels at the ends of the range, as a hostile table may give them: nothing wraps (the
    // sanitizer run checks), nothing matches, the stations on the map still do.
    QImage img = Blank();
    for (int i = 0; i < 60; ++i)
        Dot(img, 10 + 5 * (i % 60), 20 + 6 * (i / 10));
    TKDataList list;
    for (const auto& [x, y, ox, oy] :
         std::vector<std::array<int32_t, 4>>{{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                                             {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                                             {-4, 10, INT32_MAX, INT32_MIN},
                                             {100000, -5, 0, 0}})
        for (TPixelSource source : {psComputed, psPublicTable, psLoaded}) {
            const PKDataRec r = Station(list, x, y);
            r->OffX = ox;
            r->OffY = oy;
            r->Enabled = true;
            r->PixelSource = source;
        }
    const PKDataRec good = Station(list, 10, 20);
    const TDotImage dots(img);
    const TDotMatching m = MatchDots(list, dots, 2, true);
    QCOMPARE(m.Matches.size(), size_t(1));
    QCOMPARE(m.Matches[0].Spot, good);
    FitCalibration(list, dots, TCalibrationTexts(), 2);
    QCOMPARE(CalibrationFromAnchors(list, dots, TCalibrationTexts(), 2).Anchors, 0);
}

void TstAutoFit::calibrationFromAnchors_data() {
    QTest::addColumn<int>("anchors"); // every n-th station of the demo
    QTest::addColumn<bool>("spread");
    QTest::addColumn<bool>("used");
    QTest::newRow("all") << 1 << true << true;
    QTest::newRow("every 20th") << 20 << true << true;
    QTest::newRow("too few") << 40 << true << false;
    QTest::newRow("only the north") << 1 << false << false;
}

void TstAutoFit::calibrationFromAnchors() {
    QFETCH(int, anchors);
    QFETCH(bool, spread);
    QFETCH(bool, used);
    // The demo's stations: every n-th one known on its dot, the others computed.
    std::vector<TDotTruth> truth = ReadDotPixels(DotPixelsPath());
    const QImage img =
        MakeVariantImage(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, TImageVariant());
    const TDotImage dots(img);
    TKDataList list;
    int n = 0;
    for (const TDotTruth& d : truth) {
        const PKDataRec r = Station(list, d.X, d.Y);
        r->KMType = d.Kind;
        r->Keido = d.SKeido.toFloat();
        r->Ido = d.SIdo.toFloat();
        if (n++ % anchors == 0 && (spread || d.Y < 150)) {
            r->PixelSource = psPublicTable;
            r->Enabled = true;
        }
    }
    // Boxes well off the map's.
    TCalibrationTexts start;
    start.X0 = "128.7";
    start.Y1 = "46.2";
    const TCalibrationFit fit = CalibrationFromAnchors(list, dots, start, 0);
    if (!used) {
        QCOMPARE(fit.Anchors, 0);
        QCOMPARE(fit.Texts.X0, start.X0);
        return;
    }
    QVERIFY(fit.Anchors >= kFewestAnchors);
    QVERIFY2(fit.Score > fit.StartScore,
             qPrintable(QString("%1 %2").arg(fit.StartScore).arg(fit.Score)));
    // Four decimals, always.
    for (const QString& t : {fit.Texts.X0, fit.Texts.Y0, fit.Texts.X1, fit.Texts.Y1})
        QVERIFY2(QRegularExpression("^\\d{2,3}\\.\\d{4}$").match(t).hasMatch(), qPrintable(t));
    QCOMPARE(fit.Texts.OffY, start.OffY);
    // Through Recalc and CalcPos, most stations land on their own dots, anchors or not.
    TCalibration cal;
    Recalc(fit.Texts, cal);
    int exact = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        TKDataRec r = *list[int(i)];
        CalcPos(r, cal, fit.Texts.OffY);
        exact += r.XPos == truth[i].X && r.YPos == truth[i].Y;
    }
    QVERIFY2(exact > int(truth.size()) * 6 / 10, qPrintable(QString::number(exact)));
}

QTEST_GUILESS_MAIN(TstAutoFit)
#include "tst_autofit.moc"
