#include "Spots.h"
#include "core/Calibration.h"
#include "core/Errors.h"
#include "render/MapImages.h"

#include <QtTest>

#include <memory>

namespace {
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0x00FF0000;
constexpr QRgb Pink = 0x00FF8080;
constexpr QRgb Teal = 0x00008080;
constexpr QRgb Purple = 0x008000FF;
constexpr QRgb Olive = 0x00808000;
constexpr QRgb Grey = 0x00DDDDDD;
// The marker's half-transparent pixel 0xAE007777 blended over white and over grey.
constexpr QRgb MarkerOnWhite = 0x0051A2A2;
constexpr QRgb MarkerOnGrey = 0x00469797;

QRgb At(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

void Prepare(TMapImages& m, QRgb fill = White) {
    m.BaseBitmap.fill(fill);
    m.CopyBaseToDisplay();
    m.MakeDisplayBitmapSL();
}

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

void Draw(TMapImages& m, const TKDataList& list, const TDrawOptions& opt = {}, int site = 0) {
    bool selected = false;
    m.DrawSpots(list, opt, site, false, nullptr, selected, -1);
}

// Pixels changed against `before`, for failure messages.
QString Changes(const QImage& before, const QImage& after) {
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

#define COMPARE_IMAGE(actual, expected)                                                            \
    QVERIFY2((actual) == (expected), qPrintable(Changes((expected), (actual))))

void Block(QImage& image, int x, int y, QRgb value) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            image.setPixel(x + dx, y + dy, value);
}

void Ring(QImage& image, int x, int y, QRgb value) {
    for (int d = -2; d <= 2; ++d)
        for (QPoint p : {QPoint(x + d, y - 2), QPoint(x + d, y + 2), QPoint(x - 2, y + d),
                         QPoint(x + 2, y + d)})
            if (image.valid(p))
                image.setPixel(p, value);
}
} // namespace

Q_DECLARE_METATYPE(TKMType)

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
    void inactiveOnlyGreyBlock();
    void greyBlockOnlyForEnabledKiknet();
    void firstInListShows();
    void offsetsMoveThePixelOnly();
    void markerIgnoresOffsetsAndShift();
    void rowShift_data();
    void rowShift();
    void editingFrame_data();
    void editingFrame();
    void marker();
    void markerNotDrawnWithoutSelection_data();
    void markerNotDrawnWithoutSelection();
    void badSelectedRowRaises_data();
    void badSelectedRowRaises();
    void emptyListDrawsNothing();
    void backgroundTakenBeforeDrawing();
    void offImageWritesNothing_data();
    void offImageWritesNothing();
    void edgesClipped();
    void markerClipped();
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
    QVERIFY(m.BaseBitmap.constBits() != m.DisplayBitmap.constBits());
    QVERIFY(m.DisplayBitmapSL.empty());
    QCOMPARE(m.SelectedBmp.size(), QSize(5, 5));
    QCOMPARE(m.SelectedBmp.format(), QImage::Format_ARGB32);
    QCOMPARE(At(m.SelectedBmp, 0, 0), 0xFFFF0000u);
    QCOMPARE(At(m.SelectedBmp, 2, 2), 0xFFFF0000u);
    QCOMPARE(At(m.SelectedBmp, 1, 0), 0xAE007777u);
}

void TstMapImages::copyKeepsDisplayBuffer() {
    TMapImages m;
    Prepare(m, 0xFF0000CD);
    const std::vector<QRgb*> rows = m.DisplayBitmapSL;
    m.BaseBitmap.setPixel(3, 4, 0x00ABCDEF);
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
    QCOMPARE(At(m.DisplayBitmap, 10, 10), Red);
    QCOMPARE(At(m.BaseBitmap, 10, 10), White);

    m.BaseBitmap = QImage(10, 20, QImage::Format_ARGB32);
    m.BaseBitmap.fill(0xFF00FF00);
    m.CopyBaseToDisplay();
    QCOMPARE(m.DisplayBitmap, m.BaseBitmap);
    QVERIFY(m.DisplayBitmap.constBits() != m.BaseBitmap.constBits());
}

void TstMapImages::rowTableAndBackground() {
    TMapImages m;
    m.BaseBitmap.fill(White);
    m.BaseBitmap.setPixel(MapWidth - 1, 0, 0xFF00E2E2);
    m.CopyBaseToDisplay();
    m.MakeDisplayBitmapSL();
    QCOMPARE(m.DisplayBitmapSL.size(), size_t(MapHeight));
    QCOMPARE(m.RowWidth(), MapWidth);
    for (int y = 0; y < MapHeight; ++y)
        QCOMPARE(reinterpret_cast<const QRgb*>(m.DisplayBitmap.constScanLine(y)),
                 m.DisplayBitmapSL[size_t(y)]);
    QCOMPARE(m.Background, 0xFF00E2E2u);

    m.DisplayBitmapSL[7][5] = 0x00123456;
    QCOMPARE(At(m.DisplayBitmap, 5, 7), 0x00123456u);
    QCOMPARE(At(m.BaseBitmap, 5, 7), White);
}

void TstMapImages::rowTableOfNullImage() {
    TMapImages m;
    Prepare(m, 0xFF0000CD);
    m.DisplayBitmap = QImage();
    m.MakeDisplayBitmapSL();
    QVERIFY(m.DisplayBitmapSL.empty());
    QCOMPARE(m.Background, 0xFF0000CDu);
    TKDataList list;
    AddSpot(list, kmtKik_net, 10, 10);
    bool selected = true;
    m.DrawSpots(list, {}, 0, false, nullptr, selected, 0);
    QVERIFY(!selected);
}

void TstMapImages::spotColours_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("onColor");
    QTest::addColumn<int>("flip"); // check box turned the other way, 0 for none
    QTest::addColumn<QRgb>("pixel");
    QTest::newRow("kik enabled") << kmtKik_net << true << false << 0 << Red;
    QTest::newRow("kik enabled and on colour") << kmtKik_net << true << true << 0 << Red;
    QTest::newRow("kik enabled, box 1 off") << kmtKik_net << true << true << 1 << White;
    QTest::newRow("kik enabled, box 2 off") << kmtKik_net << true << true << 2 << Red;
    QTest::newRow("kik on colour") << kmtKik_net << false << true << 0 << Pink;
    QTest::newRow("kik on colour, box 2 off") << kmtKik_net << false << true << 2 << White;
    QTest::newRow("kik on colour, box 1 off") << kmtKik_net << false << true << 1 << Pink;
    QTest::newRow("kik neither") << kmtKik_net << false << false << 0 << White;
    QTest::newRow("kik neither, box 7 on") << kmtKik_net << false << false << 7 << Teal;
    QTest::newRow("kik neither, box 6 on") << kmtKik_net << false << false << 6 << White;
    QTest::newRow("knet enabled") << kmtK_net << true << true << 0 << Purple;
    QTest::newRow("knet enabled, box 5 off") << kmtK_net << true << true << 5 << White;
    QTest::newRow("knet enabled, box 1 off") << kmtK_net << true << false << 1 << Purple;
    QTest::newRow("knet on colour") << kmtK_net << false << true << 0 << Olive;
    QTest::newRow("knet on colour, box 4 off") << kmtK_net << false << true << 4 << White;
    QTest::newRow("knet neither") << kmtK_net << false << false << 0 << White;
    QTest::newRow("knet neither, box 6 on") << kmtK_net << false << false << 6 << Teal;
    QTest::newRow("knet neither, box 7 on") << kmtK_net << false << false << 7 << White;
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
    bool* boxes[] = {nullptr,        &opt.CheckBox1, &opt.CheckBox2, &opt.CheckBox3,
                     &opt.CheckBox4, &opt.CheckBox5, &opt.CheckBox6, &opt.CheckBox7};
    if (flip)
        *boxes[flip] = !*boxes[flip];
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kind, 100, 120, enabled, onColor);
    const QImage before = m.DisplayBitmap.copy();
    Draw(m, list, opt);
    QImage expected = before;
    expected.setPixel(100, 120, pixel);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::inactiveOnlyGreyBlock() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    opt.CheckBox6 = true;
    opt.CheckBox7 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kmtKik_net, 50, 50, true, true, false);
    AddSpot(list, kmtK_net, 80, 50, true, true, false);
    AddSpot(list, kmtKik_net, 110, 50, false, false, false);
    AddSpot(list, kmtKik_net, 140, 50, true, false, true);
    const QImage before = m.DisplayBitmap.copy();
    Draw(m, list, opt);
    QImage expected = before;
    Block(expected, 50, 50, Grey);
    Block(expected, 140, 50, Grey);
    expected.setPixel(140, 50, Red);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::greyBlockOnlyForEnabledKiknet() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kmtK_net, 20, 20, true, true);
    AddSpot(list, kmtKik_net, 40, 20, false, true);
    AddSpot(list, kmtNone, 60, 20, true, true);
    const QImage before = m.DisplayBitmap.copy();
    Draw(m, list, opt);
    QImage expected = before;
    expected.setPixel(20, 20, Purple);
    expected.setPixel(40, 20, Pink);
    expected.setPixel(60, 20, Purple);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::firstInListShows() {
    for (bool kikFirst : {true, false}) {
        TMapImages m;
        Prepare(m);
        TKDataList list;
        if (kikFirst)
            AddSpot(list, kmtKik_net, 30, 30);
        AddSpot(list, kmtK_net, 30, 30);
        if (!kikFirst)
            AddSpot(list, kmtKik_net, 30, 30);
        // An inactive spot first does not hide the active one.
        AddSpot(list, kmtK_net, 31, 30, true, true, false);
        AddSpot(list, kmtKik_net, 31, 30);
        Draw(m, list);
        QCOMPARE(At(m.DisplayBitmap, 30, 30), kikFirst ? Red : Purple);
        QCOMPARE(At(m.DisplayBitmap, 31, 30), Red);
    }
}

void TstMapImages::offsetsMoveThePixelOnly() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kmtKik_net, 100, 100);
    spot->OffX = 1;
    spot->OffY = -2;
    const QImage before = m.DisplayBitmap.copy();
    Draw(m, list, opt);
    QImage expected = before;
    Block(expected, 100, 100, Grey);
    expected.setPixel(101, 98, Red);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::markerIgnoresOffsetsAndShift() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kmtKik_net, 100, 100);
    spot->OffX = 6;
    spot->OffY = 2;
    spot->Ido = 29.0f;
    bool selected = true;
    m.DrawSpots(list, opt, 2, false, nullptr, selected, 0);
    QCOMPARE(At(m.DisplayBitmap, 106, 106), Red);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const bool diagonal = dx == dy || dx == -dy;
            const bool grey = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
            QCOMPARE(At(m.DisplayBitmap, 100 + dx, 100 + dy) & 0xFFFFFF, diagonal ? 0xFF0000u
                                                                         : grey   ? MarkerOnGrey
                                                                                  : MarkerOnWhite);
        }
}

void TstMapImages::rowShift_data() {
    QTest::addColumn<TKMType>("kind");
    QTest::addColumn<int>("site");
    QTest::addColumn<float>("ido");
    QTest::addColumn<int>("shift");
    QTest::newRow("kik site 2 south") << kmtKik_net << 2 << 29.0f << 4;
    QTest::newRow("knet site 2 south") << kmtK_net << 2 << 29.0f << 4;
    QTest::newRow("knet site 2 at 29.2") << kmtK_net << 2 << 29.2f << 0;
    QTest::newRow("kik site 2 at 29.2") << kmtKik_net << 2 << 29.2f << 0;
    QTest::newRow("knet site 0 south") << kmtK_net << 0 << 29.0f << 0;
    QTest::newRow("kik site 1 south") << kmtKik_net << 1 << 29.0f << 0;
}

void TstMapImages::rowShift() {
    QFETCH(TKMType, kind);
    QFETCH(int, site);
    QFETCH(float, ido);
    QFETCH(int, shift);
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec* spot = AddSpot(list, kind, 200, 300);
    spot->Ido = ido;
    spot->OffY = -1;
    const QImage before = m.DisplayBitmap.copy();
    bool selected = false;
    m.DrawSpots(list, opt, site, true, spot, selected, -1);
    QImage expected = before;
    Ring(expected, 200, 299 + shift, Red);
    if (kind == kmtKik_net)
        Block(expected, 200, 300, Grey);
    expected.setPixel(200, 299 + shift, kind == kmtKik_net ? Red : Purple);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::editingFrame_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("withRec");
    QTest::addColumn<bool>("ring");
    QTest::newRow("editing") << true << true << true;
    QTest::newRow("not editing") << false << true << false;
    QTest::newRow("no record") << true << false << false;
}

void TstMapImages::editingFrame() {
    QFETCH(bool, editing);
    QFETCH(bool, withRec);
    QFETCH(bool, ring);
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kmtKik_net, 20, 20);
    TKDataRec* edited = AddSpot(list, kmtK_net, 50, 60);
    edited->OffX = 1;
    const QImage before = m.DisplayBitmap.copy();
    bool selected = false;
    m.DrawSpots(list, {}, 0, editing, withRec ? edited : nullptr, selected, -1);
    QImage expected = before;
    if (ring)
        Ring(expected, 51, 60, Red);
    expected.setPixel(20, 20, Red);
    expected.setPixel(51, 60, Purple);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::marker() {
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kmtK_net, 10, 10);
    AddSpot(list, kmtKik_net, 100, 100);
    bool selected = true;
    m.DrawSpots(list, {}, 0, false, nullptr, selected, 1);
    QVERIFY(!selected);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const bool diagonal = dx == dy || dx == -dy;
            QCOMPARE(At(m.DisplayBitmap, 100 + dx, 100 + dy) & 0xFFFFFF,
                     diagonal ? 0xFF0000u : MarkerOnWhite);
        }
    QCOMPARE(At(m.DisplayBitmap, 97, 100), White);
    QCOMPARE(At(m.DisplayBitmap, 103, 100), White);
    QCOMPARE(At(m.DisplayBitmap, 100, 97), White);
    QCOMPARE(At(m.DisplayBitmap, 100, 103), White);
    QCOMPARE(At(m.DisplayBitmap, 10, 10), Purple);

    // Not drawn again: a second blend would darken the marker.
    QImage expected = m.DisplayBitmap.copy();
    m.DrawSpots(list, {}, 0, false, nullptr, selected, 1);
    expected.setPixel(100, 100, Red); // the spot pixel, drawn again
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::markerNotDrawnWithoutSelection_data() {
    QTest::addColumn<bool>("selectedBefore");
    QTest::addColumn<int>("row");
    QTest::newRow("not selected") << false << 0;
    QTest::newRow("no row") << true << -1;
    QTest::newRow("not selected, bad row") << false << 7;
}

void TstMapImages::markerNotDrawnWithoutSelection() {
    QFETCH(bool, selectedBefore);
    QFETCH(int, row);
    TMapImages m;
    Prepare(m);
    TKDataList list;
    AddSpot(list, kmtKik_net, 100, 100);
    const QImage before = m.DisplayBitmap.copy();
    bool selected = selectedBefore;
    m.DrawSpots(list, {}, 0, false, nullptr, selected, row);
    QVERIFY(!selected);
    QImage expected = before;
    expected.setPixel(100, 100, Red);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::badSelectedRowRaises_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("count") << 2;
    QTest::newRow("far beyond") << 40;
    QTest::newRow("minus two") << -2;
}

void TstMapImages::badSelectedRowRaises() {
    QFETCH(int, row);
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec* edited = AddSpot(list, kmtKik_net, 100, 100);
    AddSpot(list, kmtK_net, 150, 100);
    const QImage before = m.DisplayBitmap.copy();
    bool selected = true;
    try {
        m.DrawSpots(list, opt, 0, true, edited, selected, row);
        QFAIL("no error raised");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(row));
    }
    QVERIFY(!selected);
    QImage expected = before;
    Ring(expected, 100, 100, Red);
    Block(expected, 100, 100, Grey);
    expected.setPixel(100, 100, Red);
    expected.setPixel(150, 100, Purple);
    COMPARE_IMAGE(m.DisplayBitmap, expected);
}

void TstMapImages::emptyListDrawsNothing() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec editing;
    editing.XPos = 100;
    editing.YPos = 100;
    editing.Active = true;
    const QImage before = m.DisplayBitmap.copy();
    bool selected = true;
    m.DrawSpots(list, opt, 0, true, &editing, selected, 3);
    COMPARE_IMAGE(m.DisplayBitmap, before);
    QVERIFY(selected);
}

void TstMapImages::backgroundTakenBeforeDrawing() {
    TMapImages m;
    m.BaseBitmap.fill(White);
    m.BaseBitmap.setPixel(MapWidth - 1, 0, 0xFF00FF00);
    TKDataList list;
    AddSpot(list, kmtKik_net, MapWidth - 1, 0);
    for (int redraw = 0; redraw < 2; ++redraw) {
        m.CopyBaseToDisplay();
        m.MakeDisplayBitmapSL();
        Draw(m, list);
        QCOMPARE(m.Background, 0xFF00FF00u);
        QCOMPARE(At(m.DisplayBitmap, MapWidth - 1, 0), Red);
    }
    QCOMPARE(At(m.BaseBitmap, MapWidth - 1, 0), 0xFF00FF00u);
}

void TstMapImages::offImageWritesNothing_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("left") << -3 << 100;
    QTest::newRow("far left") << -18 << 100;
    QTest::newRow("above") << 100 << -3;
    QTest::newRow("right") << MapWidth + 2 << 100;
    QTest::newRow("below") << 100 << 491;
    QTest::newRow("just below") << 100 << MapHeight + 2;
    QTest::newRow("far corner") << -18 << 491;
}

void TstMapImages::offImageWritesNothing() {
    QFETCH(int, x);
    QFETCH(int, y);
    TDrawOptions opt;
    opt.CheckBox3 = true;
    opt.CheckBox6 = true;
    opt.CheckBox7 = true;
    TMapImages m;
    Prepare(m);
    TKDataList list;
    TKDataRec* kik = AddSpot(list, kmtKik_net, x, y);
    AddSpot(list, kmtK_net, x, y, false, false);
    const QImage before = m.DisplayBitmap.copy();
    bool selected = true;
    m.DrawSpots(list, opt, 0, true, kik, selected, 0);
    COMPARE_IMAGE(m.DisplayBitmap, before);
}

void TstMapImages::edgesClipped() {
    TDrawOptions opt;
    opt.CheckBox3 = true;
    for (QPoint p : {QPoint(MapWidth - 1, MapHeight - 1), QPoint(0, 0), QPoint(-2, 200),
                     QPoint(MapWidth + 1, 200), QPoint(200, MapHeight + 1)}) {
        TMapImages m;
        Prepare(m);
        TKDataList list;
        TKDataRec* spot = AddSpot(list, kmtKik_net, p.x(), p.y());
        const QImage before = m.DisplayBitmap.copy();
        bool selected = false;
        m.DrawSpots(list, opt, 0, true, spot, selected, -1);
        QImage expected = before;
        Ring(expected, p.x(), p.y(), Red);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (expected.valid(p.x() + dx, p.y() + dy))
                    expected.setPixel(p.x() + dx, p.y() + dy, Grey);
        if (expected.valid(p))
            expected.setPixel(p, Red);
        COMPARE_IMAGE(m.DisplayBitmap, expected);
    }
}

void TstMapImages::markerClipped() {
    for (QPoint spot : {QPoint(0, 0), QPoint(MapWidth - 1, MapHeight - 1), QPoint(-2, 100),
                        QPoint(100, MapHeight + 1)}) {
        TMapImages m;
        Prepare(m);
        TKDataList list;
        AddSpot(list, kmtK_net, spot.x(), spot.y());
        const QImage before = m.DisplayBitmap.copy();
        bool selected = true;
        m.DrawSpots(list, {}, 0, false, nullptr, selected, 0);
        QImage expected = before;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint q = spot + QPoint(dx, dy);
                if (!expected.valid(q))
                    continue;
                const bool diagonal = dx == dy || dx == -dy;
                const QRgb rgb = diagonal ? 0xFF0000u : MarkerOnWhite;
                // Compare colours only: overwrite the fourth byte with what was drawn.
                expected.setPixel(q, (At(m.DisplayBitmap, q.x(), q.y()) & 0xFF000000) | rgb);
            }
        COMPARE_IMAGE(m.DisplayBitmap, expected);
    }
}

QTEST_GUILESS_MAIN(TstMapImages)
#include "tst_mapimages.moc"
