/*
 * Turns pixels of the display image into the OnColor and Enabled marks of spots. TImageRows puts a
 * bounds check before each pixel access, Probe tests one spot, and ProbeKind repeats that for the
 * active spots of one kind. The steps of CheckSpotList must keep their order, because its erasing
 * writes to the caller's own pixels between the two K-net passes.
 */
#include "monitor/Detection.h"

#include "core/Calibration.h"
#include "core/Errors.h"

#include <array>
#include <cstdint>

namespace {
struct TOffset {
    int dx;
    int dy;
};

// The probe pixel comes first, so a block with a background centre costs one read.
constexpr std::array<TOffset, 9> BlockOrder{{
    {0, 0},
    {0, -1},
    {-1, 0},
    {-1, -1},
    {0, 1},
    {1, 0},
    {1, 1},
    {1, -1},
    {-1, 1},
}};

class TImageRows {
public:
    TImageRows(const std::vector<QRgb*>& rows, int width, QRgb background)
        : m_rows(rows), m_width(width), m_background(background) {
        if (m_rows.empty())
            throw EVarnelo(QStringLiteral("モニタ画像がまだ用意されていません"));
    }

    bool Inside(int64_t x, int64_t y) const {
        return x >= 0 && x < m_width && y >= 0 && y < int64_t(m_rows.size());
    }
    bool IsSet(int64_t x, int64_t y) const {
        return Inside(x, y) && m_rows[size_t(y)][x] != m_background;
    }
    // The rest of the block, for a probe pixel already found set.
    bool RestSet(int64_t x, int64_t y) const {
        // A neighbour off the image fails the test, so a probe on the outermost row or column
        // never has a whole block.
        for (size_t i = 1; i < BlockOrder.size(); ++i)
            if (!IsSet(x + BlockOrder[i].dx, y + BlockOrder[i].dy))
                return false;
        return true;
    }
    void Erase(int64_t x, int64_t y) {
        for (const TOffset& o : BlockOrder)
            if (Inside(x + o.dx, y + o.dy))
                m_rows[size_t(y + o.dy)][x + o.dx] = m_background;
    }

private:
    // Held by reference, so the table must outlive this object.
    const std::vector<QRgb*>& m_rows;
    int m_width;
    QRgb m_background;
};

int64_t ProbeRow(const TKDataRec& spot, int kyoshinSite) {
    const int64_t y = spot.YPos;
    return spot.KMType == kmtK_net ? y + DisplayRowShift(spot, kyoshinSite) : y;
}

// OnColor from the probe pixel; Enabled too when `withBlock` and the whole block is set.
void Probe(TKDataRec& spot, const TImageRows& image, int kyoshinSite, bool withBlock) {
    const int64_t x = spot.XPos;
    const int64_t y = ProbeRow(spot, kyoshinSite);
    if (!image.IsSet(x, y))
        return;
    spot.OnColor = true;
    if (withBlock && image.RestSet(x, y))
        spot.Enabled = true;
}

void ProbeKind(TKDataRecords& list, TKMType kind, const TImageRows& image, int kyoshinSite,
               bool withBlock) {
    for (auto* spot : list)
        if (spot->KMType == kind && spot->Active)
            Probe(*spot, image, kyoshinSite, withBlock);
}
} // namespace

void CheckSpotList(TKDataRecords& list, const std::vector<QRgb*>& rows, int width, QRgb background,
                   int kyoshinSite) {
    // Returning before TImageRows is built lets an empty list pass even without rows, where the
    // constructor would raise.
    if (list.IsEmpty())
        return;
    TImageRows image(rows, width, background);
    ProbeKind(list, kmtKik_net, image, kyoshinSite, true);
    // The colour before the Kik-net dots go: a K-net spot under one still shows it.
    ProbeKind(list, kmtK_net, image, kyoshinSite, false);
    // Erasing waits until the Kik-net spots are all probed, or overlapping dots would take pixels
    // from one another. A dot at (10,10) clears rows and columns 9 to 11: a K-net probe at (11,10)
    // then finds background, while one at (13,10) keeps its columns 12 to 14.
    for (auto* spot : list)
        if (spot->KMType == kmtKik_net && spot->Enabled)
            image.Erase(spot->XPos, spot->YPos);
    ProbeKind(list, kmtK_net, image, kyoshinSite, true);
}

void CheckSpotList2(TKDataRecords& list, const std::vector<QRgb*>& rows, int width, QRgb background,
                    int kyoshinSite) {
    if (list.IsEmpty())
        return;
    const TImageRows image(rows, width, background);
    ProbeKind(list, kmtKik_net, image, kyoshinSite, false);
    ProbeKind(list, kmtK_net, image, kyoshinSite, false);
}
