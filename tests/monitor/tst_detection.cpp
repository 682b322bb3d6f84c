/*
 * Tests how CheckSpotList and CheckSpotList2 set the OnColor and Enabled flags of spots by
 * comparing image pixels with a background value, and how the first also erases blocks. Most tests
 * paint 3x3 dots into a framed image, add spots to a list, run one pass or both, then compare
 * flags and pixels. The flags and the pixels are both inputs and outputs, so a test sets them up
 * before the pass and takes its copy of the image before it too. The last test runs the same check
 * on a decoded GIF instead of a painted image.
 */
#include "Spots.h"
#include "core/Calibration.h"
#include "core/Errors.h"
#include "monitor/Detection.h"
#include "monitor/ImageDecode.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {
constexpr QRgb Back = 0xFFFFFFFF;
constexpr QRgb Dot = 0xFFE60000;
// Fills the margin around the image: any read off the image would see a set pixel, any write
// off it would show.
constexpr QRgb Margin = 0xFF123456;
// Must exceed the furthest sideways reach of a probe in these tests: a spot at x = -18 has a block
// reaching x = -19, which still lands in the 24 margin columns instead of outside the buffer.
constexpr int Pad = 24;

// An image inside a frame of margin pixels; the row table covers only the image.
class TFramedImage {
public:
    // Rows holds raw pointers into m_frame, so m_frame must not be replaced or reallocated while
    // the object is in use. ARGB32 stores one QRgb per pixel, which is what makes the scan line
    // cast valid.
    TFramedImage(int width, int height, QRgb fill = Back)
        : m_width(width), m_height(height),
          m_frame(width + 2 * Pad, height + 2 * Pad, QImage::Format_ARGB32) {
        m_frame.fill(Margin);
        for (int y = 0; y < height; ++y) {
            // Each pointer starts Pad pixels into its scan line, so Rows[y][0] is the first image
            // pixel and Rows[y][-1] is a margin pixel. Margin rows above and below get no entry,
            // so y must stay within 0 to height - 1.
            Rows.push_back(reinterpret_cast<QRgb*>(m_frame.scanLine(y + Pad)) + Pad);
            for (int x = 0; x < width; ++x)
                Rows.back()[x] = fill;
        }
    }
    int Width() const { return m_width; }
    void Set(int x, int y, QRgb value = Dot) { Rows[size_t(y)][x] = value; }
    QRgb Get(int x, int y) const { return Rows[size_t(y)][x]; }
    // Paints the 3x3 dot centred on (x, y). The centre must lie at least one pixel inside the
    // image, because Set does no range check.
    void Block(int x, int y, QRgb value = Dot) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                Set(x + dx, y + dy, value);
    }
    // Pixels of the image, for comparing before and after.
    QImage Inner() const { return m_frame.copy(Pad, Pad, m_width, m_height); }
    // Detects stray writes only. A stray read shows up through the flags instead, since a margin
    // pixel differs from the background and would count as set.
    bool MarginIntact() const {
        for (int y = 0; y < m_frame.height(); ++y)
            for (int x = 0; x < m_frame.width(); ++x) {
                const bool inner = x >= Pad && x < Pad + m_width && y >= Pad && y < Pad + m_height;
                if (!inner && m_frame.pixel(x, y) != Margin)
                    return false;
            }
        return true;
    }

    std::vector<QRgb*> Rows;

private:
    int m_width;
    int m_height;
    QImage m_frame;
};

// The leading :: on the inner call picks the global helper rather than this overload. Tests keep
// the returned pointer while adding further spots, so a record must stay at its address as the
// list grows. The default Ido of 35 lies above the limit for the row shift.
TKDataRec* AddSpot(TKDataList& list, TKMType kind, int x, int y, float ido = 35.0f,
                   bool active = true) {
    return ::AddSpot(list, {.Active = active, .KMType = kind, .Ido = ido, .XPos = x, .YPos = y});
}

// Runs the full pass, which may write to the image as well as to the flags; the colour-only pass
// is called directly where needed.
void Check(TKDataList& list, TFramedImage& image, int site = 0, QRgb background = Back) {
    CheckSpotList(list, image.Rows, image.Width(), background, site);
}

// The block in reading order, as offsets from the probe.
const QList<QPoint> BlockOrder{{0, 0}, {0, -1}, {-1, 0}, {-1, -1}, {0, 1},
                               {1, 0}, {1, 1},  {1, -1}, {-1, 1}};
} // namespace

// Lets TKMType be stored in a test data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(TKMType)

class TstDetection : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data fills the table
    // for the slot with the same name before it, which then runs once per row.
    void blockStates_data();
    void blockStates();
    void knetUnderEnabledKiknet_data();
    void knetUnderEnabledKiknet();
    void eraseLeavesOtherDots();
    void rowShift_data();
    void rowShift();
    void offsetsNotAdded();
    void inactiveAndSetFlagsUnchanged_data();
    void inactiveAndSetFlagsUnchanged();
    void backgroundIsTheGivenValue_data();
    void backgroundIsTheGivenValue();
    void colourOnlyPass_data();
    void colourOnlyPass();
    void borders_data();
    void borders();
    void eraseAtBordersStaysInside();
    void noImageRaises_data();
    void noImageRaises();
    void emptyListDoesNothing();
    void demoImage();
};

void TstDetection::blockStates_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<int>("missing"); // index into the block order, -1 for none
    QTest::addColumn<bool>("onColor");
    QTest::addColumn<bool>("enabled");
    for (TKMType kind : {kmtKik_net, kmtK_net}) {
        const char* k = kind == kmtKik_net ? "kik" : "knet";
        QTest::addRow("%s full", k) << kind << -1 << true << true;
        // A background centre clears both results although the other eight pixels are set: OnColor
        // depends on the centre alone, Enabled on all nine pixels.
        QTest::addRow("%s centre background", k) << kind << 0 << false << false;
        // Starts at 1 because index 0 is the centre, covered by the row above. Losing any one of
        // the eight neighbours must keep OnColor but prevent Enabled.
        for (int i = 1; i < BlockOrder.size(); ++i)
            QTest::addRow("%s without %d,%d", k, BlockOrder[i].x(), BlockOrder[i].y())
                << kind << i << true << false;
    }
}

void TstDetection::blockStates() {
    QFETCH(TKMType, kind);
    QFETCH(int, missing);
    QFETCH(bool, onColor);
    QFETCH(bool, enabled);
    TFramedImage image(20, 20);
    image.Block(10, 10);
    // Knocks one pixel out of the full block: missing = 3 gives the offset (-1, -1), so pixel (9,
    // 9) goes back to background.
    if (missing >= 0)
        image.Set(10 + BlockOrder[missing].x(), 10 + BlockOrder[missing].y(), Back);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kind, 10, 10);
    Check(list, image);
    QCOMPARE(spot->OnColor, onColor);
    QCOMPARE(spot->Enabled, enabled);
    QVERIFY(image.MarginIntact());
}

void TstDetection::knetUnderEnabledKiknet_data() {
    QTest::addColumn<bool>("knetFirst");
    QTest::newRow("kik first") << false;
    QTest::newRow("knet first") << true;
}

// Two spots share one dot. The Kik-net spot is enabled and its block erased, so the K-net spot can
// only end up with OnColor set and Enabled clear if its colour is read before the erase and its
// block is tested after it. Both list orders must give this result, so the steps have to run over
// the whole list in turn, not spot by spot.
void TstDetection::knetUnderEnabledKiknet() {
    QFETCH(bool, knetFirst);
    TFramedImage image(20, 20);
    image.Block(10, 10);
    TKDataList list;
    TKDataRec* knet = knetFirst ? AddSpot(list, kmtK_net, 10, 10) : nullptr;
    TKDataRec* kik = AddSpot(list, kmtKik_net, 10, 10);
    if (!knetFirst)
        knet = AddSpot(list, kmtK_net, 10, 10);
    Check(list, image);
    QVERIFY(kik->OnColor);
    QVERIFY(kik->Enabled);
    QVERIFY(knet->OnColor);
    QVERIFY(!knet->Enabled);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            QCOMPARE(image.Get(10 + dx, 10 + dy), Back);
}

// Erasing follows the Enabled flag of a Kik-net spot, not its Active flag, and touches only that
// spot's own nine pixels.
void TstDetection::eraseLeavesOtherDots() {
    TFramedImage image(30, 20);
    image.Block(5, 5);  // Kik-net, enabled before, now inactive: still erased
    image.Block(15, 5); // Kik-net missing a corner: OnColor only, kept
    image.Set(14, 6, Back);
    image.Block(25, 5);             // K-net dot, kept
    image.Block(5, 15, 0xFF00FF00); // inactive Kik-net not enabled: kept
    TKDataList list;
    TKDataRec* erasedKik = AddSpot(list, kmtKik_net, 5, 5, 35.0f, false);
    // Set by hand, because the pass does not update an inactive spot. This alone makes the block
    // at (5, 5) be erased, which in turn leaves the K-net spot there without a full block.
    erasedKik->Enabled = true;
    TKDataRec* knetUnder = AddSpot(list, kmtK_net, 5, 5);
    TKDataRec* partialKik = AddSpot(list, kmtKik_net, 15, 5);
    TKDataRec* knet = AddSpot(list, kmtK_net, 25, 5);
    AddSpot(list, kmtKik_net, 5, 15, 35.0f, false);
    const QImage before = image.Inner();
    Check(list, image);

    QVERIFY(!erasedKik->OnColor);
    QVERIFY(knetUnder->OnColor);
    QVERIFY(!knetUnder->Enabled);
    QVERIFY(partialKik->OnColor);
    QVERIFY(!partialKik->Enabled);
    QVERIFY(knet->OnColor);
    QVERIFY(knet->Enabled);
    // Builds the expected image from the earlier copy with just the block at (5, 5) cleared, so
    // comparing whole images also catches a change to any other dot.
    QImage expected = before;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            expected.setPixel(5 + dx, 5 + dy, Back);
    QCOMPARE(image.Inner(), expected);
    QVERIFY(image.MarginIntact());
}

// The probe moves four rows down only for a K-net spot on site 2 with a low enough Ido: with YPos
// 10 it reads row 14. Changing any one of the three conditions leaves it at YPos.
void TstDetection::rowShift_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<int>("site");
    QTest::addColumn<float>("ido");
    QTest::addColumn<int>("dotRow"); // rows below YPos where the dot is
    QTest::addColumn<bool>("found");
    QTest::newRow("knet site 2 south, shifted") << kmtK_net << 2 << 29.0f << 4 << true;
    QTest::newRow("knet site 2 south, not at YPos") << kmtK_net << 2 << 29.0f << 0 << false;
    QTest::newRow("knet site 0 south") << kmtK_net << 0 << 29.0f << 0 << true;
    QTest::newRow("knet site 0 south, not shifted") << kmtK_net << 0 << 29.0f << 4 << false;
    QTest::newRow("knet site 1 south") << kmtK_net << 1 << 29.0f << 0 << true;
    QTest::newRow("knet site 1 south, not shifted") << kmtK_net << 1 << 29.0f << 4 << false;
    QTest::newRow("kik site 2 south") << kmtKik_net << 2 << 29.0f << 0 << true;
    QTest::newRow("kik site 2 south, not shifted") << kmtKik_net << 2 << 29.0f << 4 << false;
    // These rows pin the limit between two neighbouring values: 29.1473 is still shifted, 29.1474
    // is not.
    QTest::newRow("knet 29.1473 shifted") << kmtK_net << 2 << 29.1473f << 4 << true;
    QTest::newRow("knet 29.1474 at YPos") << kmtK_net << 2 << 29.1474f << 0 << true;
    QTest::newRow("knet 29.1474 not shifted") << kmtK_net << 2 << 29.1474f << 4 << false;
    QTest::newRow("knet site 2 north") << kmtK_net << 2 << 35.0f << 0 << true;
}

void TstDetection::rowShift() {
    QFETCH(TKMType, kind);
    QFETCH(int, site);
    QFETCH(float, ido);
    QFETCH(int, dotRow);
    QFETCH(bool, found);
    // Both passes must apply the same shift, but only the full pass may set Enabled.
    for (bool colourOnly : {false, true}) {
        TFramedImage image(20, 30);
        // A dot four rows away spans rows 13 to 15, clear of a probe at row 10, so a probe at the
        // wrong row finds background rather than the edge of the dot.
        image.Block(10, 10 + dotRow);
        TKDataList list;
        TKDataRec* spot = AddSpot(list, kind, 10, 10, ido);
        if (colourOnly)
            CheckSpotList2(list, image.Rows, image.Width(), Back, site);
        else
            Check(list, image, site);
        QCOMPARE(spot->OnColor, found);
        QCOMPARE(spot->Enabled, found && !colourOnly);
    }
}

// The dot sits at (12, 8), which is (10, 10) plus the offsets (2, -2). If offsets were added, the
// first spot would hit it and the second would probe (14, 6), outside the block, so both results
// would flip.
void TstDetection::offsetsNotAdded() {
    TFramedImage image(20, 20);
    image.Block(12, 8);
    TKDataList list;
    TKDataRec* atOffset = AddSpot(list, kmtKik_net, 10, 10);
    atOffset->OffX = 2;
    atOffset->OffY = -2;
    TKDataRec* atPos = AddSpot(list, kmtK_net, 12, 8);
    atPos->OffX = 2;
    atPos->OffY = -2;
    Check(list, image);
    QVERIFY(!atOffset->OnColor);
    QVERIFY(!atOffset->Enabled);
    QVERIFY(atPos->OnColor);
    QVERIFY(atPos->Enabled);
}

// The passes only ever raise flags here: a flag already set survives on plain background, and an
// inactive spot or one of kind kmtNone gains none even on a full dot.
void TstDetection::inactiveAndSetFlagsUnchanged_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<bool>("flags"); // OnColor and Enabled before
    for (TKMType kind : {kmtKik_net, kmtK_net, kmtNone}) {
        const char* k = kind == kmtKik_net ? "kik" : kind == kmtK_net ? "knet" : "none";
        QTest::addRow("%s inactive on dot", k) << kind << false << true << false;
        QTest::addRow("%s inactive set, no dot", k) << kind << false << false << true;
        QTest::addRow("%s active set, no dot", k) << kind << true << false << true;
    }
    QTest::newRow("none active on dot") << kmtNone << true << true << false;
}

void TstDetection::inactiveAndSetFlagsUnchanged() {
    QFETCH(TKMType, kind);
    QFETCH(bool, active);
    QFETCH(bool, dot);
    QFETCH(bool, flags);
    for (bool colourOnly : {false, true}) {
        TFramedImage image(20, 20);
        if (dot)
            image.Block(10, 10);
        TKDataList list;
        TKDataRec* spot = AddSpot(list, kind, 10, 10, 35.0f, active);
        spot->OnColor = flags;
        spot->Enabled = flags;
        if (colourOnly)
            CheckSpotList2(list, image.Rows, image.Width(), Back, 0);
        else
            Check(list, image);
        QCOMPARE(spot->OnColor, flags);
        QCOMPARE(spot->Enabled, flags);
    }
}

// The comparison is against the value passed in, over all 32 bits. White counts as set on a
// coloured background, and a difference in alpha alone, 0x00FFFFFF against 0xFFFFFFFF, is enough.
void TstDetection::backgroundIsTheGivenValue_data() {
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<bool>("set");
    QTest::newRow("white on coloured background") << QRgb(Dot) << QRgb(0xFFFFFFFF) << true;
    QTest::newRow("background colour") << QRgb(Dot) << QRgb(Dot) << false;
    QTest::newRow("alpha byte differs") << QRgb(0xFFFFFFFF) << QRgb(0x00FFFFFF) << true;
    QTest::newRow("blue byte differs") << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFE) << true;
}

void TstDetection::backgroundIsTheGivenValue() {
    QFETCH(QRgb, background);
    QFETCH(QRgb, pixel);
    QFETCH(bool, set);
    TFramedImage image(20, 20, background);
    image.Block(10, 10, pixel);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kmtKik_net, 10, 10);
    Check(list, image, 0, background);
    QCOMPARE(spot->OnColor, set);
    QCOMPARE(spot->Enabled, set);
    // The erased block takes the background value.
    QCOMPARE(image.Get(9, 9), background);
}

void TstDetection::colourOnlyPass_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<bool>("enabledBefore");
    QTest::newRow("kik") << kmtKik_net << false;
    QTest::newRow("kik enabled") << kmtKik_net << true;
    QTest::newRow("knet") << kmtK_net << false;
    QTest::newRow("knet enabled") << kmtK_net << true;
}

// CheckSpotList2 raises OnColor from the centre pixel but leaves Enabled and the image alone. Even
// a Kik-net spot that is already enabled must not have its block erased.
void TstDetection::colourOnlyPass() {
    QFETCH(TKMType, kind);
    QFETCH(bool, enabledBefore);
    TFramedImage image(30, 20);
    image.Block(5, 10);
    // A lone pixel is enough for OnColor, as no neighbours are needed.
    image.Set(20, 10);
    TKDataList list;
    TKDataRec* onDot = AddSpot(list, kind, 5, 10);
    TKDataRec* onPixel = AddSpot(list, kind, 20, 10);
    TKDataRec* keepsColour = AddSpot(list, kind, 25, 10);
    onDot->Enabled = enabledBefore;
    keepsColour->OnColor = true;
    const QImage before = image.Inner();
    CheckSpotList2(list, image.Rows, image.Width(), Back, 0);
    QVERIFY(onDot->OnColor);
    QCOMPARE(onDot->Enabled, enabledBefore);
    QVERIFY(onPixel->OnColor);
    QVERIFY(!onPixel->Enabled);
    QVERIFY(keepsColour->OnColor);
    QVERIFY(!keepsColour->Enabled);
    QCOMPARE(image.Inner(), before);
}

// A spot whose centre is off the image gets no flag. One on the outermost row or column gets
// OnColor, but never Enabled, because part of its block lies outside.
void TstDetection::borders_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("onColor");
    for (TKMType kind : {kmtKik_net, kmtK_net}) {
        const char* k = kind == kmtKik_net ? "kik" : "knet";
        QTest::addRow("%s left of image", k) << kind << -18 << 200 << false;
        QTest::addRow("%s one left", k) << kind << -1 << 200 << false;
        QTest::addRow("%s below image", k) << kind << 100 << 491 << false;
        QTest::addRow("%s one below", k) << kind << 100 << MapHeight << false;
        QTest::addRow("%s one right", k) << kind << MapWidth << 200 << false;
        QTest::addRow("%s one above", k) << kind << 100 << -1 << false;
        QTest::addRow("%s right column", k) << kind << MapWidth - 1 << 200 << true;
        QTest::addRow("%s left column", k) << kind << 0 << 200 << true;
        QTest::addRow("%s top row", k) << kind << 100 << 0 << true;
        QTest::addRow("%s bottom right", k) << kind << MapWidth - 1 << MapHeight - 1 << true;
        QTest::addRow("%s top left", k) << kind << 0 << 0 << true;
    }
}

void TstDetection::borders() {
    QFETCH(TKMType, kind);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, onColor);
    // Every image pixel set: only the pixels off the image are background.
    TFramedImage image(MapWidth, MapHeight, Dot);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kind, x, y);
    Check(list, image);
    QCOMPARE(spot->OnColor, onColor);
    // Holds although the whole image is set: a spot at (0, 0) would need (-1, -1), which has to
    // count as background.
    QVERIFY(!spot->Enabled);
    QVERIFY(image.MarginIntact());
}

void TstDetection::eraseAtBordersStaysInside() {
    TFramedImage image(MapWidth, MapHeight, Dot);
    TKDataList list;
    // Enabled is preset because a spot at or beyond the border cannot earn it from the pass, and
    // without it nothing would be erased. The erase must then be clipped to the image: the spot at
    // (-1, 200) covers columns -2 to 0, so only column 0 in rows 199 to 201 changes.
    for (QPoint p : {QPoint(MapWidth - 1, MapHeight - 1), QPoint(0, 0), QPoint(-1, 200),
                     QPoint(MapWidth, 200), QPoint(-18, 491), QPoint(100, MapHeight)})
        AddSpot(list, kmtKik_net, p.x(), p.y())->Enabled = true;
    Check(list, image);
    QVERIFY(image.MarginIntact());
    QCOMPARE(image.Get(MapWidth - 1, MapHeight - 1), Back);
    QCOMPARE(image.Get(MapWidth - 2, MapHeight - 2), Back);
    QCOMPARE(image.Get(0, 0), Back);
    QCOMPARE(image.Get(1, 1), Back);
    QCOMPARE(image.Get(0, 199), Back); // from the spot at -1
    QCOMPARE(image.Get(MapWidth - 1, 201), Back);
    QCOMPARE(image.Get(101, MapHeight - 1), Back);
    // Just outside the erased blocks: the spot at (0, 0) reaches only to (1, 1), and the one at
    // (-1, 200) ends at column 0 and row 201.
    QCOMPARE(image.Get(2, 2), Dot);
    QCOMPARE(image.Get(1, 202), Dot);
}

void TstDetection::noImageRaises_data() {
    QTest::addColumn<bool>("colourOnly");
    QTest::newRow("CheckSpotList") << false;
    QTest::newRow("CheckSpotList2") << true;
}

// An empty row table with at least one spot in the list must throw EVarnelo before any flag is
// changed.
void TstDetection::noImageRaises() {
    QFETCH(bool, colourOnly);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kmtKik_net, 10, 10);
    const std::vector<QRgb*> none;
    auto run = [&] {
        if (colourOnly)
            CheckSpotList2(list, none, MapWidth, Back, 0);
        else
            CheckSpotList(list, none, MapWidth, Back, 0);
    };
    QVERIFY_THROWS_EXCEPTION(EVarnelo, run());
    QVERIFY(!spot->OnColor);
    QVERIFY(!spot->Enabled);

    // With no spots there is nothing to probe, so the same empty row table must not throw; an
    // exception from either call would fail the test.
    TKDataList empty;
    CheckSpotList(empty, none, MapWidth, Back, 0);
    CheckSpotList2(empty, none, MapWidth, Back, 0);
}

void TstDetection::emptyListDoesNothing() {
    TFramedImage image(20, 20);
    image.Block(10, 10);
    const QImage before = image.Inner();
    TKDataList list;
    Check(list, image);
    CheckSpotList2(list, image.Rows, image.Width(), Back, 0);
    QCOMPARE(image.Inner(), before);
}

void TstDetection::demoImage() {
    QFile f(QStringLiteral(VARNELO_TEST_DATA "/images/acmap_s.gif"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QImage decoded;
    QVERIFY(CnvGif2Bmp(f.readAll(), decoded));
    QImage base;
    LayMonitorImage(base, decoded);
    // The pointers refer to the pixels of base, so base must outlive them and must not be
    // reassigned. There is no margin here, unlike in the painted images.
    std::vector<QRgb*> rows;
    for (int y = 0; y < base.height(); ++y)
        rows.push_back(reinterpret_cast<QRgb*>(base.scanLine(y)));
    // The background is sampled from the top right pixel rather than assumed, and the next check
    // pins it to opaque white.
    const QRgb background = rows[0][MapWidth - 1];
    QCOMPARE(background, 0xFFFFFFFFu);

    TKDataList list;
    TKDataRec* dot = AddSpot(list, kmtKik_net, 82, 274);
    // A dot partly under its neighbours: any colour counts, so its block is still full.
    TKDataRec* overlapped = AddSpot(list, kmtK_net, 47, 312);
    // The dot centred on column 47 covers columns 46 to 48, so this centre is still on colour
    // while its own block reaches column 49 and is not full. K-net spots do not erase, so the two
    // can overlap without affecting each other.
    TKDataRec* edge = AddSpot(list, kmtK_net, 48, 312); // one column off that dot
    TKDataRec* sea = AddSpot(list, kmtKik_net, 5, 5);
    CheckSpotList(list, rows, base.width(), background, 0);
    QVERIFY(dot->OnColor);
    QVERIFY(dot->Enabled);
    QVERIFY(overlapped->OnColor);
    QVERIFY(overlapped->Enabled);
    QVERIFY(edge->OnColor);
    QVERIFY(!edge->Enabled);
    QVERIFY(!sea->OnColor);
    QVERIFY(!sea->Enabled);
    // The enabled Kik-net dot was erased in base itself, so its centre now reads as background.
    QCOMPARE(rows[274][82], background);
}

// Runs without a GUI application, which is enough because the tests use QImage and no windows or
// pixmaps. The moc include below is needed since the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstDetection)
#include "tst_detection.moc"
