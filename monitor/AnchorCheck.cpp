#include "monitor/AnchorCheck.h"

#include "monitor/DotAssignment.h"
#include "monitor/SpotPixel.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {
constexpr int kPossibleBehind = 100;

bool IsDotCentre(const TDotImage& dots, int x, int y) {
    return dots.Kind(x, y) >= TDotImage::Possible;
}
} // namespace

bool IsCheckedAnchor(const TKDataRec& spot, const TDotImage& dots, int kyoshinSite) {
    return spot.Active && spot.Enabled && spot.PixelSource != psOperator &&
           spot.PixelSource != psCarried && IsAnchor(spot, dots, kyoshinSite);
}

std::vector<QPoint> SureAnchorDots(const TKDataRecords& list, const TDotImage& dots,
                                   int kyoshinSite) {
    std::vector<QPoint> sure;
    for (auto* spot : list) {
        if (!spot->Active || !spot->Enabled || !IsAnchor(*spot, dots, kyoshinSite))
            continue;
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        if (dots.Kind(p.X, p.Y) == TDotImage::Forced)
            sure.push_back(QPoint(p.X, p.Y));
    }
    return sure;
}

std::vector<TAnchorVerdict> CheckAnchors(TKDataRecords& list, const TDotImage& dots,
                                         int kyoshinSite) {
    const size_t width = size_t(dots.Width());
    // Dot centres that an anchor holds: no other anchor is moved onto them.
    std::vector<uint8_t> held(width * size_t(dots.Height()), 0);
    for (auto* spot : list) {
        if (!spot->Active || !spot->Enabled || !IsAnchor(*spot, dots, kyoshinSite))
            continue;
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        if (IsDotCentre(dots, p.X, p.Y))
            held[size_t(p.Y) * width + size_t(p.X)] = 1;
    }
    struct TClaim {
        size_t Verdict;
        int Steps;
    };
    std::vector<TAnchorVerdict> verdicts;
    // The centre each proposal moves to, with the nearest claims on it.
    std::map<size_t, std::vector<TClaim>> claims;
    for (auto* spot : list) {
        if (!IsCheckedAnchor(*spot, dots, kyoshinSite))
            continue;
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        if (IsDotCentre(dots, p.X, p.Y))
            continue;
        // Free centres within reach of the pixel, nearest first; and within the arrow pad's
        // reach of the computed pixel, where every offset must stay.
        int best = 1000, atBest = 0;
        size_t bestCell = 0;
        bool bestSure = false;
        for (int dy = -kOffsetLimit; dy <= kOffsetLimit; ++dy)
            for (int dx = -kOffsetLimit; dx <= kOffsetLimit; ++dx) {
                const int x = p.X + dx, y = p.Y + dy;
                if (std::abs(x - p.BaseX) > kOffsetLimit || std::abs(y - p.BaseY) > kOffsetLimit ||
                    !IsDotCentre(dots, x, y) || held[size_t(y) * width + size_t(x)])
                    continue;
                // A possible dot counts behind every sure one: it is most often the other
                // reading of a blob whose sure dot lies beside it.
                const int steps =
                    PadSteps(dx, dy) + (dots.Kind(x, y) == TDotImage::Forced ? 0 : kPossibleBehind);
                if (steps < best) {
                    best = steps;
                    atBest = 0;
                    bestCell = size_t(y) * width + size_t(x);
                    bestSure = dots.Kind(x, y) == TDotImage::Forced;
                }
                atBest += steps == best;
            }
        if (best == 1000)
            continue;
        TAnchorVerdict v;
        v.Spot = spot;
        if (atBest == 1 && bestSure) {
            v.Kind = TAnchorVerdict::Centre;
            v.OffX = int(bestCell % width) - p.BaseX;
            v.OffY = int(bestCell / width) - p.BaseY;
            claims[bestCell].push_back({verdicts.size(), best});
        } else if (!dots.IsSet(p.X, p.Y))
            v.Kind = TAnchorVerdict::Absent;
        verdicts.push_back(v);
    }
    // Two anchors off one centre: the nearer takes it; as near, neither does.
    for (auto& [cell, on] : claims) {
        std::sort(on.begin(), on.end(),
                  [](const TClaim& l, const TClaim& r) { return l.Steps < r.Steps; });
        for (size_t i = 0; i < on.size(); ++i)
            if (i > 0 || (on.size() > 1 && on[1].Steps == on[0].Steps))
                verdicts[on[i].Verdict].Kind = TAnchorVerdict::Unsure;
    }
    return verdicts;
}
