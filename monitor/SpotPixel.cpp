#include "monitor/SpotPixel.h"

#include "core/Calibration.h"

#include <algorithm>
#include <cstdint>

namespace {
// Kept within a few pixels of the map so that the sums of a wild table do not wrap: such a
// spot reaches no dot either way.
int ClampedPixel(int64_t v, int size) {
    return int(std::clamp<int64_t>(v, -16, int64_t(size) + 16));
}
} // namespace

TImagePixel PixelOf(const TKDataRec& spot, const TDotImage& dots, int kyoshinSite) {
    const int64_t baseY = int64_t(spot.YPos) + DisplayRowShift(spot, kyoshinSite);
    return {ClampedPixel(spot.XPos, dots.Width()), ClampedPixel(baseY, dots.Height()),
            ClampedPixel(int64_t(spot.XPos) + spot.OffX, dots.Width()),
            ClampedPixel(baseY + spot.OffY, dots.Height())};
}

bool IsAnchor(const TKDataRec& spot, const TDotImage& dots, int kyoshinSite) {
    switch (spot.PixelSource) {
    case psPublicTable:
    case psOperator:
    case psCarried:
        return true;
    case psLoaded: {
        const TImagePixel p = PixelOf(spot, dots, kyoshinSite);
        return spot.Enabled && dots.Seen(p.X, p.Y) > 0;
    }
    default:
        return false;
    }
}
