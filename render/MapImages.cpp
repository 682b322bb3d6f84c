/*
 * Keeps a base map image and a display copy, and draws the spot layers straight into the copy's
 * memory through a table of row pointers. A redraw needs CopyBaseToDisplay, then
 * MakeDisplayBitmapSL, then DrawSpots: the copy wipes earlier drawing and may replace the buffer,
 * the table takes the current addresses, and the drawing writes through them. In this order the
 * background value comes from the base image and not from a drawn spot. Writes are clipped to the
 * table, so spots may lie outside the map.
 */
#include "render/MapImages.h"

#include "core/Calibration.h"
#include "core/Errors.h"

#include <cstring>

namespace {
constexpr QRgb EditFrameColor = 0x00FF0000;
constexpr QRgb GreyBlockColor = 0x00DDDDDD;

// Colour of an active spot, or false when its check box hides it.
bool SpotColor(const TKDataRec& spot, const TDrawOptions& opt, QRgb& color) {
    struct TChoice {
        bool shown;
        QRgb color;
    };
    TChoice c;
    if (spot.KMType == kmtKik_net) {
        if (spot.Enabled)
            c = {opt.CheckBox1, 0x00FF0000};
        else if (spot.OnColor)
            c = {opt.CheckBox2, 0x00FF8080};
        else
            c = {opt.CheckBox7, 0x00008080};
    } else {
        if (spot.Enabled)
            c = {opt.CheckBox5, 0x008000FF};
        else if (spot.OnColor)
            c = {opt.CheckBox4, 0x00808000};
        else
            c = {opt.CheckBox6, 0x00008080};
    }
    // The colour is set even for a hidden spot; the return value decides whether it is drawn.
    color = c.color;
    return c.shown;
}

// Widened before adding, so extreme positions give a far-off coordinate that Put drops instead of
// overflowing int.
int64_t ImageX(const TKDataRec& spot) {
    return int64_t(spot.XPos) + spot.OffX;
}
int64_t ImageY(const TKDataRec& spot, int kyoshinSite) {
    return int64_t(spot.YPos) + spot.OffY + DisplayRowShift(spot, kyoshinSite);
}

// Straight alpha, every byte including the fourth.
QRgb Blend(QRgb src, QRgb dst) {
    const uint a = qAlpha(src);
    // The division truncates. Alpha 255 gives the source and 0 leaves the destination; source 200
    // over 100 at alpha 128 gives 38300 / 255 = 150.
    auto mix = [a](uint s, uint d) { return (s * a + d * (255 - a)) / 255; };
    return (mix(src >> 24, dst >> 24) << 24) | (mix((src >> 16) & 0xFF, (dst >> 16) & 0xFF) << 16) |
           (mix((src >> 8) & 0xFF, (dst >> 8) & 0xFF) << 8) | mix(src & 0xFF, dst & 0xFF);
}
} // namespace

TMapImages::TMapImages()
    : BaseBitmap(MapWidth, MapHeight, QImage::Format_ARGB32),
      SelectedBmp(QImage(QStringLiteral(":/Selected")).convertToFormat(QImage::Format_ARGB32)) {
    // Until a monitor image arrives the map is the white that a fetch lays the image on.
    BaseBitmap.fill(0xFFFFFFFFu);
    // A plain assignment would share the base image's buffer until the first write; copy() gives
    // the display its own.
    DisplayBitmap = BaseBitmap.copy();
}

void TMapImages::CopyBaseToDisplay() {
    const QImage base = BaseBitmap.format() == QImage::Format_ARGB32
                            ? BaseBitmap
                            : BaseBitmap.convertToFormat(QImage::Format_ARGB32);
    // Another size or format needs a new buffer, so row pointers taken earlier are dead after this
    // branch.
    if (DisplayBitmap.size() != base.size() || DisplayBitmap.format() != base.format()) {
        DisplayBitmap = base.copy();
        return;
    }
    // Into the display image's own buffer, so the row addresses stay the same.
    uchar* dst = DisplayBitmap.bits();
    // With equal strides both buffers have the same layout, padding included, and one block copy
    // does.
    if (DisplayBitmap.bytesPerLine() == base.bytesPerLine()) {
        std::memcpy(dst, base.constBits(), size_t(base.sizeInBytes()));
        return;
    }
    // Only the pixels of a row are copied, since the padding after them differs between the two
    // images.
    const size_t rowBytes = size_t(base.width()) * sizeof(QRgb);
    for (int y = 0; y < base.height(); ++y)
        std::memcpy(dst + qsizetype(y) * DisplayBitmap.bytesPerLine(), base.constScanLine(y),
                    rowBytes);
}

void TMapImages::MakeDisplayBitmapSL() {
    if (DisplayBitmap.height() == 0 || DisplayBitmap.width() == 0) {
        // Nothing to point at; never keep rows of a buffer that may be gone.
        DisplayBitmapSL.clear();
        m_rowWidth = 0;
        return;
    }
    if (DisplayBitmap.format() != QImage::Format_ARGB32)
        DisplayBitmap = DisplayBitmap.convertToFormat(QImage::Format_ARGB32);
    // Detach before taking addresses: a later write must not move the buffer.
    uchar* bits = DisplayBitmap.bits();
    // Rows are stepped by the stride in bytes, which may exceed width times four.
    const qsizetype stride = DisplayBitmap.bytesPerLine();
    DisplayBitmapSL.resize(size_t(DisplayBitmap.height()));
    for (int y = 0; y < DisplayBitmap.height(); ++y)
        DisplayBitmapSL[size_t(y)] = reinterpret_cast<QRgb*>(bits + y * stride);
    m_rowWidth = DisplayBitmap.width();
    Background = DisplayBitmapSL[0][m_rowWidth - 1];
}

inline void TMapImages::Put(int64_t x, int64_t y, QRgb value) {
    // An empty row table fails the y test, so drawing before the table is made does nothing.
    if (x >= 0 && x < m_rowWidth && y >= 0 && y < int64_t(DisplayBitmapSL.size()))
        DisplayBitmapSL[size_t(y)][x] = value;
}

void TMapImages::DrawMarker(int64_t left, int64_t top) {
    const int64_t height = int64_t(DisplayBitmapSL.size());
    for (int my = 0; my < SelectedBmp.height(); ++my) {
        const int64_t y = top + my;
        if (y < 0 || y >= height)
            continue;
        const auto* src = reinterpret_cast<const QRgb*>(SelectedBmp.constScanLine(my));
        QRgb* row = DisplayBitmapSL[size_t(y)];
        // Clipped pixel by pixel, so a marker at the map's edge keeps its visible part.
        for (int mx = 0; mx < SelectedBmp.width(); ++mx) {
            const int64_t x = left + mx;
            if (x >= 0 && x < m_rowWidth)
                row[x] = Blend(src[mx], row[x]);
        }
    }
}

void TMapImages::DrawSpots(const TKDataList& list, const TDrawOptions& opt, int kyoshinSite,
                           bool dotEditing, const TKDataRec* editingRec, bool& spotSelected,
                           int selectedRow) {
    if (list.IsEmpty())
        return;

    // The outline of a 5 x 5 square, leaving the inner 3 x 3 free. It is drawn first, so blocks,
    // spots and the marker may cover it.
    if (dotEditing && editingRec) {
        const int64_t x = ImageX(*editingRec);
        const int64_t y = ImageY(*editingRec, kyoshinSite);
        for (int d = -2; d <= 2; ++d) {
            Put(x + d, y - 2, EditFrameColor);
            Put(x + d, y + 2, EditFrameColor);
            Put(x - 2, y + d, EditFrameColor);
            Put(x + 2, y + d, EditFrameColor);
        }
    }

    // Blocks come before the spots, or they would paint over the spot pixels. They are centred on
    // XPos, YPos without the offsets.
    if (opt.CheckBox3)
        for (auto* spot : list)
            if (spot->KMType == kmtKik_net && spot->Enabled)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        Put(int64_t(spot->XPos) + dx, int64_t(spot->YPos) + dy, GreyBlockColor);

    // Last to first, so that of two spots on one pixel the earlier one shows. The records lie
    // apart on the heap: fetch the next ones early, the walk is bound by their loads.
    const auto first = list.begin();
    for (auto it = list.end(); it != first;) {
        --it;
        // The test keeps it[-8] inside the list: at position 8 it reads entry 0, and below that
        // nothing is fetched ahead.
        if (it - first >= 8)
            __builtin_prefetch(it[-8]);
        const TKDataRec& spot = **it;
        QRgb color;
        if (spot.Active && SpotColor(spot, opt, color))
            Put(ImageX(spot), ImageY(spot, kyoshinSite), color);
    }

    // The request is used up by one drawing. It is cleared before the row is checked, so a bad row
    // raises once and not at each repaint; an empty list returned earlier and leaves it set.
    if (spotSelected) {
        spotSelected = false;
        if (selectedRow == -1)
            return;
        if (selectedRow < 0 || selectedRow >= list.Count())
            throw EVarnelo(QStringLiteral("List index out of bounds (%1)").arg(selectedRow));
        const TKDataRec& spot = *list[selectedRow];
        // Two pixels up and left of the spot's XPos, YPos, which puts the centre of a 5 x 5 marker
        // on it.
        DrawMarker(int64_t(spot.XPos) - 2, int64_t(spot.YPos) - 2);
    }
}
