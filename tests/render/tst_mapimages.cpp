/*
 * Draws spots onto a map image with TMapImages and compares the result pixel by pixel, alpha
 * included. The order of calls matters throughout: the base image is filled, copied to the display
 * image, and then MakeDisplayBitmapSL takes row pointers into that display buffer, through which
 * DrawSpots writes. The drawing cases are tables of spots, call arguments and expected paints;
 * Painted replays the paints on a copy of the image from before the drawing. Other tests look at
 * the buffers, the row table, the background colour and the selection flag.
 */
#include "Spots.h"
#include "core/Calibration.h"
#include "core/Errors.h"
#include "render/MapImages.h"

#include <QtTest>

#include <memory>

namespace {
// White is opaque, while the drawn colours have alpha 0: drawing stores the bare RGB value, and
// the exact comparisons depend on that.
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0x00FF0000;
constexpr QRgb Pink = 0x00FF8080;
constexpr QRgb Teal = 0x00008080;
constexpr QRgb Purple = 0x008000FF;
constexpr QRgb Olive = 0x00808000;
constexpr QRgb Grey = 0x00DDDDDD;
// The marker's half-transparent pixel 0xAE007777 blended over white and over grey.
constexpr QRgb MarkerOnWhite = 0x0051A2A2;
// With alpha 0xAE = 174, white gives red 255 * 81 / 255 = 81 = 0x51 and green (119 * 174 + 255 *
// 81) / 255 = 162 = 0xA2. Over grey, 221 in place of 255 gives 70 = 0x46 and 151 = 0x97.
constexpr QRgb MarkerOnGrey = 0x00469797;

QRgb At(const QImage& image, int x, int y) {
    // Returns the stored word with its alpha. constScanLine does not detach, so a look at the
    // display image cannot move the buffer that the row table points into. The coordinates are not
    // checked.
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// Keep this order: the row table and the background are taken from the display image, so they have
// to follow the copy.
void Prepare(TMapImages& m, QRgb fill = White) {
    m.BaseBitmap.fill(fill);
    m.CopyBaseToDisplay();
    m.MakeDisplayBitmapSL();
}

// Hides the function of the same name from Spots.h, hence the "::" in the call. The latitude 35
// keeps these spots north of the third site's row shift, and the returned record lets drawing()
// set its remaining fields.
TKDataRec* AddSpot(TKDataList& list, TKMType kind, int x, int y, bool enabled = true,
                   bool onColor = true, bool active = true) {
    return ::AddSpot(list, {.Active = active,
                            .Enabled = enabled,
                            .OnColor = onColor,
                            .KMType = kind,
                            .Ido = 35.0f,
                            .XPos = x,
                            .YPos = y});
}

// A plain redraw: nothing is edited, no marker is asked for and no row is selected.
void Draw(TMapImages& m, const TKDataList& list, const TDrawOptions& opt = {}, int site = 0) {
    bool selected = false;
    m.DrawSpots(list, opt, site, false, nullptr, selected, -1);
}

// Pixels changed against `before`, for failure messages.
QString Changes(const QImage& before, const QImage& after) {
    // The values listed are those of `after`. Both images need the same size, as the loops run
    // over `before`.
    QStringList out;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (At(before, x, y) != At(after, x, y))
                out << QStringLiteral("%1,%2=%3")
                           .arg(x)
                           .arg(y)
                           .arg(At(after, x, y), 8, 16, QLatin1Char('0'));
    return out.join(QLatin1Char(' '));
}

// A macro, because QVERIFY2 has to return from the test function itself and report the line of the
// caller. It hands `expected` to Changes first, so the message shows what was really drawn.
#define COMPARE_IMAGE(actual, expected)                                                            \
    QVERIFY2((actual) == (expected), qPrintable(Changes((expected), (actual))))

// The outline of a 5 x 5 square: 20 points, of which the four corners come up twice, so 16 pixels.
// Points off the image are left out, as the drawing is expected to clip them.
void Ring(QImage& image, int x, int y, QRgb value) {
    for (int d = -2; d <= 2; ++d)
        for (QPoint p : {QPoint(x + d, y - 2), QPoint(x + d, y + 2), QPoint(x - 2, y + d),
                         QPoint(x + 2, y + d)})
            if (image.valid(p))
                image.setPixel(p, value);
}

// A spot of a drawing case.
struct TSpotSpec {
    // The defaults describe a spot that is visible and not shifted, so a case writes down just
    // what is special about it.
    TKMType kind;
    int x, y;
    bool enabled = true;
    bool onColor = true;
    bool active = true;
    int offX = 0;
    int offY = 0;
    float ido = 35.0f;
};
using TSpotSpecs = std::vector<TSpotSpec>;

// What a drawing puts on a white image, in the order it is drawn; clipped at the edges.
enum TPaintKind { pkPixel, pkBlock, pkRing, pkMarker };
// x and y are the centre of the shape, already with offsets and row shift added by the case.
struct TPaint {
    TPaintKind kind;
    int x, y;
    QRgb rgb = 0; // unused by the marker, which blends over what lies under it
};
using TPaints = std::vector<TPaint>;

// The arguments of one DrawSpots call; the defaults are those of a plain redraw.
struct TDrawCall {
    TDrawOptions options{};
    int site = 0;
    bool editing = false;
    // A position and not a pointer, because the records do not exist until the test has built its
    // list.
    int edited = -1;       // list position of the edited spot, -1 for none
    bool selected = false; // the marker is asked for
    int row = -1;          // the selected row
};

// Turns boxes away from their defaults instead of setting them. Boxes 3, 6 and 7 are off by
// default, so naming them here switches them on.
TDrawOptions Boxes(std::initializer_list<bool TDrawOptions::*> flipped) {
    TDrawOptions opt;
    for (bool TDrawOptions::*box : flipped)
        opt.*box = !(opt.*box);
    return opt;
}

// `image` with `paints` put on it, as the drawing should leave it; `drawn` gives the alpha of
// the marker's blend, which only its colour is compared by.
QImage Painted(QImage image, const TPaints& paints, const QImage& drawn) {
    auto put = [&](int x, int y, QRgb rgb) {
        if (image.valid(x, y))
            image.setPixel(x, y, rgb);
    };
    // Later paints cover earlier ones, so a case has to list them in the order of the drawing:
    // frame, grey block, spot pixel, marker.
    for (const TPaint& p : paints) {
        switch (p.kind) {
        case pkPixel:
            put(p.x, p.y, p.rgb);
            break;
        case pkBlock:
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    put(p.x + dx, p.y + dy, p.rgb);
            break;
        case pkRing:
            Ring(image, p.x, p.y, p.rgb);
            break;
        case pkMarker:
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // The marker covers the 5 x 5 pixels around its spot; those off the image are
                    // skipped.
                    const int x = p.x + dx, y = p.y + dy;
                    if (!image.valid(x, y))
                        continue;
                    // The alpha is masked out so that opaque white and grey with alpha 0 can both
                    // be compared by colour.
                    const QRgb under = At(image, x, y) & 0xFFFFFF;
                    // The two diagonals form a solid red cross that hides what is below. The other
                    // 16 pixels are blended, and just white and grey are known as ground, so a
                    // case must not put another colour under them.
                    const QRgb rgb = dx == dy || dx == -dy ? 0xFF0000u
                                     : under == Grey       ? MarkerOnGrey
                                                           : MarkerOnWhite;
                    image.setPixel(x, y, (At(drawn, x, y) & 0xFF000000) | rgb);
                }
            break;
        }
    }
    return image;
}
} // namespace

// QTest needs these to carry the types in data columns. They stand outside the unnamed namespace
// because they specialise a Qt template.
Q_DECLARE_METATYPE(TKMType)
Q_DECLARE_METATYPE(TSpotSpecs)
Q_DECLARE_METATYPE(TDrawCall)
Q_DECLARE_METATYPE(TPaints)

class TstMapImages : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void copyKeepsDisplayBuffer();
    void copyUnsharesDisplay();
    void rowTableAndBackground();
    void rowTableOfNullImage();
    void spotColours_data();
    void spotColours();
    void drawing_data();
    void drawing();
    void markerDrawnOnce();
    void emptyListDrawsNothing();
    void backgroundTakenBeforeDrawing();
};

void TstMapImages::construction() {
    TMapImages m;
    QCOMPARE(m.BaseBitmap.size(), QSize(MapWidth, MapHeight));
    QCOMPARE(m.DisplayBitmap.size(), QSize(MapWidth, MapHeight));
    QCOMPARE(m.BaseBitmap.format(), QImage::Format_ARGB32);
    QCOMPARE(m.DisplayBitmap.format(), QImage::Format_ARGB32);
    QImage white(MapWidth, MapHeight, QImage::Format_ARGB32);
    white.fill(0xFFFFFFFFu);
    QCOMPARE(m.BaseBitmap, white);
    QCOMPARE(m.DisplayBitmap, white);
    // Equal content but separate memory: drawing on the display image must not reach the base
    // image.
    QVERIFY(m.BaseBitmap.constBits() != m.DisplayBitmap.constBits());
    // There are no row pointers until MakeDisplayBitmapSL is called.
    QVERIFY(m.DisplayBitmapSL.empty());
    QCOMPARE(m.SelectedBmp.size(), QSize(5, 5));
    QCOMPARE(m.SelectedBmp.format(), QImage::Format_ARGB32);
    // Corner and centre lie on the marker's opaque cross, and 1, 0 lies beside it.
    QCOMPARE(At(m.SelectedBmp, 0, 0), 0xFFFF0000u);
    QCOMPARE(At(m.SelectedBmp, 2, 2), 0xFFFF0000u);
    QCOMPARE(At(m.SelectedBmp, 1, 0), 0xAE007777u);
}

void TstMapImages::copyKeepsDisplayBuffer() {
    TMapImages m;
    Prepare(m, 0xFF0000CD);
    // Kept to show that a copy between images of equal size writes into the existing buffer. If it
    // moved, the row pointers taken earlier would dangle.
    const std::vector<QRgb*> rows = m.DisplayBitmapSL;
    m.BaseBitmap.setPixel(3, 4, 0x00ABCDEF);
    // The last pixel of the last row would be missed by a copy that stops short.
    m.BaseBitmap.setPixel(MapWidth - 1, MapHeight - 1, 0x80102030);
    m.CopyBaseToDisplay();
    QCOMPARE(m.DisplayBitmap, m.BaseBitmap);
    for (int y = 0; y < MapHeight; ++y)
        QCOMPARE(reinterpret_cast<const QRgb*>(m.DisplayBitmap.constScanLine(y)), rows[size_t(y)]);
    // Pixel values are copied as they are, alpha included.
    QCOMPARE(rows[4][3], 0x00ABCDEFu);
    QCOMPARE(rows[MapHeight - 1][MapWidth - 1], 0x80102030u);
}

void TstMapImages::copyUnsharesDisplay() {
    TMapImages m;
    m.BaseBitmap.fill(White);
    m.DisplayBitmap = m.BaseBitmap; // shares the buffer
    m.CopyBaseToDisplay();
    m.MakeDisplayBitmapSL();
    TKDataList list;
    AddSpot(list, kmtKik_net, 10, 10);
    Draw(m, list);
    // Drawing goes through raw pointers, past QImage's copy-on-write. Had the two images still
    // shared a buffer, the base image would have turned red too.
    QCOMPARE(At(m.DisplayBitmap, 10, 10), Red);
    QCOMPARE(At(m.BaseBitmap, 10, 10), White);

    // A base image of another size changes the size of the display image, so the row pointers
    // taken before no longer fit and would have to be made again before drawing.
    m.BaseBitmap = QImage(10, 20, QImage::Format_ARGB32);
    m.BaseBitmap.fill(0xFF00FF00);
    m.CopyBaseToDisplay();
    QCOMPARE(m.DisplayBitmap, m.BaseBitmap);
    QVERIFY(m.DisplayBitmap.constBits() != m.BaseBitmap.constBits());
}

void TstMapImages::rowTableAndBackground() {
    TMapImages m;
    m.BaseBitmap.fill(White);
    // Marks the top right pixel, from which the background colour is taken.
    m.BaseBitmap.setPixel(MapWidth - 1, 0, 0xFF00E2E2);
    m.CopyBaseToDisplay();
    m.MakeDisplayBitmapSL();
    QCOMPARE(m.DisplayBitmapSL.size(), size_t(MapHeight));
    QCOMPARE(m.RowWidth(), MapWidth);
    for (int y = 0; y < MapHeight; ++y)
        QCOMPARE(reinterpret_cast<const QRgb*>(m.DisplayBitmap.constScanLine(y)),
                 m.DisplayBitmapSL[size_t(y)]);
    QCOMPARE(m.Background, 0xFF00E2E2u);

    // The table is indexed by row first and then by column, the other way round from At.
    m.DisplayBitmapSL[7][5] = 0x00123456;
    QCOMPARE(At(m.DisplayBitmap, 5, 7), 0x00123456u);
    QCOMPARE(At(m.BaseBitmap, 5, 7), White);
}

void TstMapImages::rowTableOfNullImage() {
    TMapImages m;
    Prepare(m, 0xFF0000CD);
    m.DisplayBitmap = QImage();
    // With a null image the old pointers are cleared and not kept, while Background holds the last
    // colour it had.
    m.MakeDisplayBitmapSL();
    QVERIFY(m.DisplayBitmapSL.empty());
    QCOMPARE(m.Background, 0xFF0000CDu);
    TKDataList list;
    AddSpot(list, kmtKik_net, 10, 10);
    bool selected = true;
    // There are no rows to draw on, yet the request for a marker is used up. An empty list, tested
    // further below, leaves it standing.
    m.DrawSpots(list, {}, 0, false, nullptr, selected, 0);
    QVERIFY(!selected);
}

void TstMapImages::spotColours_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("onColor");
    // The rows show which box rules which colour: 1, 2 and 7 belong to KiK-net, 5, 4 and 6 to the
    // other kinds, in the order enabled, on colour, neither.
    QTest::addColumn<int>("flip"); // check box turned the other way, 0 for none
    QTest::addColumn<QRgb>("pixel");
    QTest::newRow("kik enabled") << kmtKik_net << true << false << 0 << Red;
    // Enabled goes before on colour: the pixel is red and not pink.
    QTest::newRow("kik enabled and on colour") << kmtKik_net << true << true << 0 << Red;
    // The spot is on colour as well, but switching off box 1 does not let it fall through to the
    // pink of box 2; it vanishes.
    QTest::newRow("kik enabled, box 1 off") << kmtKik_net << true << true << 1 << White;
    QTest::newRow("kik enabled, box 2 off") << kmtKik_net << true << true << 2 << Red;
    QTest::newRow("kik on colour") << kmtKik_net << false << true << 0 << Pink;
    QTest::newRow("kik on colour, box 2 off") << kmtKik_net << false << true << 2 << White;
    QTest::newRow("kik on colour, box 1 off") << kmtKik_net << false << true << 1 << Pink;
    QTest::newRow("kik neither") << kmtKik_net << false << false << 0 << White;
    QTest::newRow("kik neither, box 7 on") << kmtKik_net << false << false << 7 << Teal;
    // Box 6 speaks for the other kinds, so it does not bring this spot out.
    QTest::newRow("kik neither, box 6 on") << kmtKik_net << false << false << 6 << White;
    QTest::newRow("knet enabled") << kmtK_net << true << true << 0 << Purple;
    QTest::newRow("knet enabled, box 5 off") << kmtK_net << true << true << 5 << White;
    QTest::newRow("knet enabled, box 1 off") << kmtK_net << true << false << 1 << Purple;
    QTest::newRow("knet on colour") << kmtK_net << false << true << 0 << Olive;
    QTest::newRow("knet on colour, box 4 off") << kmtK_net << false << true << 4 << White;
    QTest::newRow("knet neither") << kmtK_net << false << false << 0 << White;
    QTest::newRow("knet neither, box 6 on") << kmtK_net << false << false << 6 << Teal;
    QTest::newRow("knet neither, box 7 on") << kmtK_net << false << false << 7 << White;
    // A spot of no kind is drawn like a K-NET one.
    QTest::newRow("none enabled") << kmtNone << true << false << 0 << Purple;
    QTest::newRow("none on colour") << kmtNone << false << true << 0 << Olive;
    QTest::newRow("none neither, box 6 on") << kmtNone << false << false << 6 << Teal;
}

void TstMapImages::spotColours() {
    QFETCH(TKMType, kind);
    QFETCH(bool, enabled);
    QFETCH(bool, onColor);
    QFETCH(int, flip);
    QFETCH(QRgb, pixel);
    TDrawOptions opt;
    // Entry 0 is a placeholder, so that `flip` can be used as the number of the box.
    bool* boxes[] = {nullptr,        &opt.CheckBox1, &opt.CheckBox2, &opt.CheckBox3,
                     &opt.CheckBox4, &opt.CheckBox5, &opt.CheckBox6, &opt.CheckBox7};
    if (flip)
        *boxes[flip] = !*boxes[flip];
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kind, 100, 120, enabled, onColor);
    // copy() makes a deep copy. A plain assignment would share the buffer, and the drawing, which
    // writes through row pointers, would change `before` with it.
    const QImage before = m.DisplayBitmap.copy();
    Draw(m, list, opt);
    QImage expected = before;
    // For a row that expects White this changes nothing, so the whole image has to stay untouched.
    expected.setPixel(100, 120, pixel);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

namespace {
// The rows of drawing_data for spots off the image, which write nothing, and for those at or
// over the edges, which are clipped.
void AddEdgeRows() {
    const TDrawOptions grey = Boxes({&TDrawOptions::CheckBox3});
    // Turns on what is off by default, so that each kind of drawing gets its chance to write
    // outside the image.
    const TDrawOptions all =
        Boxes({&TDrawOptions::CheckBox3, &TDrawOptions::CheckBox6, &TDrawOptions::CheckBox7});
    // Three pixels out is the nearest place where nothing shows: frame and marker reach 2 pixels,
    // so from x = -3 they end at -1, and from MapWidth + 2 they begin at MapWidth.
    const struct {
        const char* name;
        int x, y;
    } off[] = {{"left", -3, 100},       {"far left", -18, 100},
               {"above", 100, -3},      {"right", MapWidth + 2, 100},
               {"below", 100, 491},     {"just below", 100, MapHeight + 2},
               {"far corner", -18, 491}};
    for (const auto& o : off)
        QTest::addRow("off the image: %s", o.name)
            << TSpotSpecs{{kmtKik_net, o.x, o.y}, {kmtK_net, o.x, o.y, false, false}}
            << TDrawCall{.options = all, .editing = true, .edited = 0, .selected = true, .row = 0}
            << TPaints{} << false << "";
    // At x = -2 just the frame's right side falls on column 0, while the block, which reaches 1
    // pixel, stays outside.
    for (QPoint p : {QPoint(MapWidth - 1, MapHeight - 1), QPoint(0, 0), QPoint(-2, 200),
                     QPoint(MapWidth + 1, 200), QPoint(200, MapHeight + 1)})
        QTest::addRow("clipped: frame and block at %d,%d", p.x(), p.y())
            << TSpotSpecs{{kmtKik_net, p.x(), p.y()}}
            << TDrawCall{.options = grey, .editing = true, .edited = 0}
            << TPaints{{pkRing, p.x(), p.y(), Red},
                       {pkBlock, p.x(), p.y(), Grey},
                       {pkPixel, p.x(), p.y(), Red}}
            << false << "";
    for (QPoint p : {QPoint(0, 0), QPoint(MapWidth - 1, MapHeight - 1), QPoint(-2, 100),
                     QPoint(100, MapHeight + 1)})
        QTest::addRow("clipped: marker at %d,%d", p.x(), p.y())
            << TSpotSpecs{{kmtK_net, p.x(), p.y()}} << TDrawCall{.selected = true, .row = 0}
            << TPaints{{pkPixel, p.x(), p.y(), Purple}, {pkMarker, p.x(), p.y()}} << false << "";
}
} // namespace

void TstMapImages::drawing_data() {
    QTest::addColumn<TSpotSpecs>("spots");
    QTest::addColumn<TDrawCall>("call");
    QTest::addColumn<TPaints>("paints");
    QTest::addColumn<bool>("selectedAfter");
    QTest::addColumn<QString>("error");
    const TDrawOptions grey = Boxes({&TDrawOptions::CheckBox3});
    const TDrawOptions all =
        Boxes({&TDrawOptions::CheckBox3, &TDrawOptions::CheckBox6, &TDrawOptions::CheckBox7});

    // Inactive spots get no pixel, but an enabled inactive KiK-net spot keeps its grey block, as
    // at 50, 50. The spot at 110, 50 is not enabled and the one at 80, 50 is K-NET, so neither
    // leaves a trace.
    QTest::newRow("inactive spots: only the grey block")
        << TSpotSpecs{{kmtKik_net, 50, 50, true, true, false},
                      {kmtK_net, 80, 50, true, true, false},
                      {kmtKik_net, 110, 50, false, false, false},
                      {kmtKik_net, 140, 50, true, false, true}}
        << TDrawCall{.options = all}
        << TPaints{{pkBlock, 50, 50, Grey}, {pkBlock, 140, 50, Grey}, {pkPixel, 140, 50, Red}}
        << false << "";
    QTest::newRow("the grey block only under enabled KiK-net spots")
        << TSpotSpecs{{kmtK_net, 20, 20}, {kmtKik_net, 40, 20, false}, {kmtNone, 60, 20}}
        << TDrawCall{.options = grey}
        << TPaints{{pkPixel, 20, 20, Purple}, {pkPixel, 40, 20, Pink}, {pkPixel, 60, 20, Purple}}
        << false << "";
    // At a shared pixel the first active spot of the list shows.
    QTest::newRow("KiK-net first in the list")
        << TSpotSpecs{{kmtKik_net, 30, 30},
                      {kmtK_net, 30, 30},
                      {kmtK_net, 31, 30, true, true, false},
                      {kmtKik_net, 31, 30}}
        << TDrawCall{} << TPaints{{pkPixel, 30, 30, Red}, {pkPixel, 31, 30, Red}} << false << "";
    // At 31, 30 the first spot is inactive and gives way to the active one behind it.
    QTest::newRow("K-NET first in the list")
        << TSpotSpecs{{kmtK_net, 30, 30},
                      {kmtKik_net, 30, 30},
                      {kmtK_net, 31, 30, true, true, false},
                      {kmtKik_net, 31, 30}}
        << TDrawCall{} << TPaints{{pkPixel, 30, 30, Purple}, {pkPixel, 31, 30, Red}} << false << "";
    // The pixel goes to 100 + 1, 100 - 2 = 101, 98, while the block stays centred on 100, 100.
    QTest::newRow("offsets move the pixel, not the grey block")
        << TSpotSpecs{{.kind = kmtKik_net, .x = 100, .y = 100, .offX = 1, .offY = -2}}
        << TDrawCall{.options = grey} << TPaints{{pkBlock, 100, 100, Grey}, {pkPixel, 101, 98, Red}}
        << false << "";
    // The pixel lands on row 100 + 2 + 4 = 106: position, offset and row shift. That is outside
    // the marker's square, so the marker has just white and grey under it.
    QTest::newRow("the marker ignores offsets and the row shift")
        << TSpotSpecs{{.kind = kmtKik_net, .x = 100, .y = 100, .offX = 6, .offY = 2, .ido = 29}}
        << TDrawCall{.options = grey, .site = 2, .selected = true, .row = 0}
        << TPaints{{pkBlock, 100, 100, Grey}, {pkPixel, 106, 106, Red}, {pkMarker, 100, 100}}
        << false << "";

    // The third site shifts the pixel and the editing frame of spots south of 29.147364 by 4
    // rows, not the grey block.
    const struct {
        const char* name;
        TKMType kind;
        // Counted from 0, so 2 is the third site.
        int site;
        float ido;
        int shift;
    } shifts[] = {
        {"row shift: KiK-net, site 3, south", kmtKik_net, 2, 29.0f, 4},
        {"row shift: K-NET, site 3, south", kmtK_net, 2, 29.0f, 4},
        {"row shift: K-NET, site 3, at 29.2", kmtK_net, 2, 29.2f, 0},
        {"row shift: KiK-net, site 3, at 29.2", kmtKik_net, 2, 29.2f, 0},
        {"row shift: K-NET, site 1, south", kmtK_net, 0, 29.0f, 0},
        {"row shift: KiK-net, site 2, south", kmtKik_net, 1, 29.0f, 0},
    };
    for (const auto& r : shifts) {
        // Row 299 is 300 with the offset -1; with the shift it becomes 303.
        TPaints paints{{pkRing, 200, 299 + r.shift, Red}};
        // Frame and block overlap on row 301 with and without the shift, so the block has to
        // follow the frame here, as it is drawn over it.
        if (r.kind == kmtKik_net)
            paints.push_back({pkBlock, 200, 300, Grey});
        paints.push_back({pkPixel, 200, 299 + r.shift, r.kind == kmtKik_net ? Red : Purple});
        QTest::newRow(r.name)
            << TSpotSpecs{{.kind = r.kind, .x = 200, .y = 300, .offY = -1, .ido = r.ido}}
            << TDrawCall{.options = grey, .site = r.site, .editing = true, .edited = 0} << paints
            << false << "";
    }

    // The editing frame goes around the dot of the edited spot while one is edited.
    const TSpotSpecs framed{{kmtKik_net, 20, 20}, {.kind = kmtK_net, .x = 50, .y = 60, .offX = 1}};
    // The offset counts for the frame: 50 + 1 = 51. The frame is drawn before the spot pixels,
    // even for the second spot.
    QTest::newRow("editing frame")
        << framed << TDrawCall{.editing = true, .edited = 1}
        << TPaints{{pkRing, 51, 60, Red}, {pkPixel, 20, 20, Red}, {pkPixel, 51, 60, Purple}}
        << false << "";
    // A record alone does not bring up the frame, nor does editing without a record in the next
    // case; both are needed.
    QTest::newRow("editing frame: not editing")
        << framed << TDrawCall{.edited = 1}
        << TPaints{{pkPixel, 20, 20, Red}, {pkPixel, 51, 60, Purple}} << false << "";
    QTest::newRow("editing frame: no record")
        << framed << TDrawCall{.editing = true}
        << TPaints{{pkPixel, 20, 20, Red}, {pkPixel, 51, 60, Purple}} << false << "";

    const TSpotSpecs one{{kmtKik_net, 100, 100}};
    const TPaints onePixel{{pkPixel, 100, 100, Red}};
    QTest::newRow("marker") << TSpotSpecs{{kmtK_net, 10, 10}, {kmtKik_net, 100, 100}}
                            << TDrawCall{.selected = true, .row = 1}
                            << TPaints{{pkPixel, 10, 10, Purple},
                                       {pkPixel, 100, 100, Red},
                                       {pkMarker, 100, 100}}
                            << false << "";
    QTest::newRow("no marker: not selected")
        << one << TDrawCall{.row = 0} << onePixel << false << "";
    QTest::newRow("no marker: no row")
        << one << TDrawCall{.selected = true} << onePixel << false << "";
    // The row is looked at only when a marker is asked for, so a bad one raises nothing here.
    QTest::newRow("no marker: not selected, bad row")
        << one << TDrawCall{.row = 7} << onePixel << false << "";

    // A selected row that is no list position raises after the rest is drawn.
    for (int row : {2, 40, -2})
        QTest::addRow("bad selected row %d", row)
            << TSpotSpecs{{kmtKik_net, 100, 100}, {kmtK_net, 150, 100}}
            << TDrawCall{.options = grey,
                         .editing = true,
                         .edited = 0,
                         .selected = true,
                         .row = row}
            << TPaints{{pkRing, 100, 100, Red},
                       {pkBlock, 100, 100, Grey},
                       {pkPixel, 100, 100, Red},
                       {pkPixel, 150, 100, Purple}}
            << false << QStringLiteral("List index out of bounds (%1)").arg(row);
    // The edge cases live in a function of their own but add to this same table, so they must
    // follow the addColumn calls.
    AddEdgeRows();
}

void TstMapImages::drawing() {
    QFETCH(TSpotSpecs, spots);
    QFETCH(TDrawCall, call);
    QFETCH(TPaints, paints);
    QFETCH(bool, selectedAfter);
    QFETCH(QString, error);
    TMapImages m;
    Prepare(m);
    TKDataList list;
    for (const TSpotSpec& s : spots) {
        // Positions, kind and switches go in with the call; offsets and latitude are written to
        // the record afterwards, before anything is drawn.
        TKDataRec* rec = AddSpot(list, s.kind, s.x, s.y, s.enabled, s.onColor, s.active);
        rec->OffX = s.offX;
        rec->OffY = s.offY;
        rec->Ido = s.ido;
    }
    const QImage before = m.DisplayBitmap.copy();
    bool selected = call.selected;
    // Stays empty when nothing is raised, which is what the cases without an error expect.
    QString raised;
    try {
        // `selected` is passed by reference and cleared by the drawing, also in the cases that end
        // in an exception.
        m.DrawSpots(list, call.options, call.site, call.editing,
                    call.edited >= 0 ? list[call.edited] : nullptr, selected, call.row);
    } catch (const EVarnelo& e) {
        raised = e.Message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(selected, selectedAfter);
    // Compared even after an exception, because the spots are drawn before the bad row raises.
    COMPARE_IMAGE(m.DisplayBitmap, Painted(before, paints, m.DisplayBitmap));
}

// The marker is drawn once a selection: a second blend would darken it.
void TstMapImages::markerDrawnOnce() {
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kmtK_net, 10, 10);
    AddSpot(list, kmtKik_net, 100, 100);
    bool selected = true;
    m.DrawSpots(list, {}, 0, false, nullptr, selected, 1);
    QVERIFY(!selected);
    // The state after the first drawing, with the marker in place.
    QImage expected = m.DisplayBitmap.copy();
    m.DrawSpots(list, {}, 0, false, nullptr, selected, 1);
    // The first drawing had the marker's red on top of this pixel, and the second puts the spot's
    // own value back. The colour is the same, but the alpha can differ, and the comparison
    // includes it.
    expected.setPixel(100, 100, Red); // the spot pixel, drawn again
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::emptyListDrawsNothing() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec editing;
    // The record is complete and active and the row is out of range, so the empty list is what
    // keeps frame, marker and exception away.
    editing.XPos = 100;
    editing.YPos = 100;
    editing.Active = true;
    const QImage before = m.DisplayBitmap.copy();
    bool selected = true;
    m.DrawSpots(list, opt, 0, true, &editing, selected, 3);
    COMPARE_IMAGE(m.DisplayBitmap, before);
    // The request outlives an empty list and can still be met by a later drawing.
    QVERIFY(selected);
}

void TstMapImages::backgroundTakenBeforeDrawing() {
    TMapImages m;
    m.BaseBitmap.fill(White);
    m.BaseBitmap.setPixel(MapWidth - 1, 0, 0xFF00FF00);
    TKDataList list;
    // The spot sits exactly on the pixel that gives the background colour.
    AddSpot(list, kmtKik_net, MapWidth - 1, 0);
    // The second pass is the real test: the first one left red on that pixel, and the background
    // is right again only because the base image is copied over before it is read.
    for (int redraw = 0; redraw < 2; ++redraw) {
        m.CopyBaseToDisplay();
        m.MakeDisplayBitmapSL();
        Draw(m, list);
        QCOMPARE(m.Background, 0xFF00FF00u);
        QCOMPARE(At(m.DisplayBitmap, MapWidth - 1, 0), Red);
    }
    // The base image still has its own colour there, which is what makes repeated redraws
    // possible.
    QCOMPARE(At(m.BaseBitmap, MapWidth - 1, 0), 0xFF00FF00u);
}

QTEST_GUILESS_MAIN(TstMapImages)
#include "tst_mapimages.moc"
