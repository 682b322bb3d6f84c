/*
 * Builds the queue of stations to look at and answers the map questions around it: where a step
 * leads, which spot is near a point, which part is busiest. ReviewQueue runs one pass per reason
 * over the list; a station taken by an early pass is skipped by the later ones, so the order of
 * the passes decides which reason it shows. The shared pixels come from TDuplicateGroups and the
 * missing dots from FullDotAt. Items hold list positions, so a queue is good only while the list
 * keeps its order.
 */
#include "render/ReviewQueue.h"

#include "core/Calibration.h"
#include "render/DuplicateGroups.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {
QPoint ImagePixel(const TKDataRec& s, int kyoshinSite) {
    return QPoint(s.XPos + s.OffX, s.YPos + s.OffY + DisplayRowShift(s, kyoshinSite));
}
} // namespace

const char* ReviewReasonWord(TReviewReason reason) {
    switch (reason) {
    case TReviewReason::Doubt:
        return "doubt";
    case TReviewReason::Moved:
        return "moved";
    case TReviewReason::Duplicate:
        return "shared";
    case TReviewReason::NoDot:
        return "nodot";
    case TReviewReason::Centred:
        return "centred";
    case TReviewReason::NewStation:
        return "new";
    case TReviewReason::Resurveyed:
        return "coordinates";
    }
    return "";
}

bool FullDotAt(const QImage& image, int x, int y) {
    // The centre must be at least one pixel from each edge, as the loops below read all eight
    // neighbours.
    if (image.isNull() || x < 1 || y < 1 || x + 1 >= image.width() || y + 1 >= image.height())
        return false;
    const bool rows =
        image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
    // Read straight from the rows where the format allows: the window counts the queue at
    // every repaint.
    const auto at = [&](int px, int py) {
        // The mask drops the alpha byte, so pixels are compared by colour alone.
        return (rows ? reinterpret_cast<const QRgb*>(image.constScanLine(py))[px]
                     : image.pixel(px, py)) &
               0xFFFFFF;
    };
    const QRgb background = at(image.width() - 1, 0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (at(x + dx, y + dy) == background)
                return false;
    return true;
}

std::vector<TReviewItem> ReviewQueue(const TKDataList& list, const QImage& image, int kyoshinSite,
                                     const TReviewedSet& reviewed) {
    return ReviewQueue(list, std::vector<QImage>{image}, kyoshinSite, reviewed);
}

std::vector<TReviewItem> ReviewQueue(const TKDataList& list, const std::vector<QImage>& images,
                                     int kyoshinSite, const TReviewedSet& reviewed) {
    std::vector<TReviewItem> queue;
    std::vector<bool> listed(size_t(list.Count()), false);
    // The reviewed set is keyed by record address, not by list position. The doubt and mark passes
    // do not use this test, so a reviewed station still appears there while its flag or mark is
    // set.
    const auto wanted = [&](int i) {
        const TKDataRec& s = *list[i];
        return s.Active && !listed[size_t(i)] && !reviewed.count(&s);
    };
    // The fit's doubt is a flag of the spot, cleared by an accept, a switch or a move.
    const auto add = [&](int i, TReviewReason why) {
        listed[size_t(i)] = true;
        queue.push_back({i, why});
    };
    // The likeliest wrong first, ties in list order.
    std::vector<int> doubts;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Active && list[i]->FitDoubt)
            doubts.push_back(i);
    // Stable, because equal risks must stay in the list order in which they were gathered.
    std::stable_sort(doubts.begin(), doubts.end(),
                     [&](int a, int b) { return list[a]->FitRisk > list[b]->FitRisk; });
    for (const int i : doubts)
        add(i, TReviewReason::Doubt);
    // Marks stay until the operator settles the spot, like the doubt.
    for (const auto& [bit, why] : {std::pair{rmCentred, TReviewReason::Centred},
                                   std::pair{rmNewStation, TReviewReason::NewStation},
                                   std::pair{rmResurveyed, TReviewReason::Resurveyed}})
        for (int i = 0; i < list.Count(); ++i)
            if (list[i]->Active && !listed[size_t(i)] && (list[i]->ReviewMarks & bit))
                add(i, why);
    // Dots moved by the fit, unless it was sure of them; the operator's own moves and a loaded
    // table's are his work.
    for (int i = 0; i < list.Count(); ++i)
        if (wanted(i) && list[i]->PixelSource == psComputed && !list[i]->FitSure &&
            (list[i]->OffX != 0 || list[i]->OffY != 0))
            add(i, TReviewReason::Moved);
    std::vector<int> shared;
    const TDuplicateGroups check(list);
    for (const TDuplicateGroup& g : check.Groups())
        shared.insert(shared.end(), g.Spots.begin(), g.Spots.end());
    // Groups come in the order of their first spots, so {0, 5} and {1, 3} arrive as 0, 5, 1, 3 and
    // must be sorted to 0, 1, 3, 5. A spot belongs to one group at most, so no position repeats.
    std::sort(shared.begin(), shared.end());
    for (const int i : shared)
        if (wanted(i))
            add(i, TReviewReason::Duplicate);
    for (int i = 0; i < list.Count(); ++i) {
        if (!wanted(i) || !list[i]->Enabled)
            continue;
        const QPoint p = ImagePixel(*list[i], kyoshinSite);
        // One image with a whole dot is enough to clear the station. With no images, or only null
        // ones, each station reaching this test is listed.
        if (std::none_of(images.begin(), images.end(),
                         [&](const QImage& image) { return FullDotAt(image, p.x(), p.y()); }))
            add(i, TReviewReason::NoDot);
    }
    return queue;
}

int ReviewStep(const std::vector<TReviewItem>& queue, int current, int rank, bool forward) {
    const int n = int(queue.size());
    if (n == 0)
        return -1;
    const auto at = std::find_if(queue.begin(), queue.end(),
                                 [current](const TReviewItem& i) { return i.Index == current; });
    int next;
    // A station still queued is stepped from its present place, whatever its rank was. If it has
    // left, its successor now stands at rank: with rank 2, forward goes to 2 and back to 1. A
    // negative current starts at either end.
    if (at != queue.end())
        next = int(at - queue.begin()) + (forward ? 1 : -1);
    else if (current < 0)
        next = forward ? 0 : n - 1;
    else
        next = forward ? rank : rank - 1;
    // Wraps at both ends. The added n is needed because % keeps the sign: from place 0 of 5 a step
    // back gives -1, then 4.
    return ((next % n) + n) % n;
}

std::optional<QPoint> NearestSpotPixel(const TKDataList& list, int x, int y, int kyoshinSite,
                                       int radius) {
    std::optional<QPoint> best;
    int64_t bestDistance = INT64_MAX;
    // Squares are compared, so no root is needed: radius 3 gives 9, which takes an offset of (2,
    // 2) with 8 and refuses (3, 1) with 10.
    const int64_t limit = int64_t(radius) * radius;
    for (auto* s : list) {
        if (!s->Active)
            continue;
        const QPoint p = ImagePixel(*s, kyoshinSite);
        const int64_t dx = int64_t(p.x()) - x;
        const int64_t dy = int64_t(p.y()) - y;
        const int64_t d = dx * dx + dy * dy;
        // The strict comparison keeps the earlier station when two are equally near.
        if (d <= limit && d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

QPoint BusiestPart(const TKDataList& list, int kyoshinSite, int width, int height) {
    // Clamped to the map, so at least one placement exists and the loops below stay inside the
    // table.
    width = std::clamp(width, 1, MapWidth);
    height = std::clamp(height, 1, MapHeight);
    // Summed counts: sum[y][x] holds the stations above and left of (x, y).
    const int w = MapWidth + 1;
    // One extra row and column of zeros spare the sums a special case at the top and left edges.
    std::vector<int> sum(size_t(w) * (MapHeight + 1), 0);
    for (auto* s : list) {
        if (!s->Active)
            continue;
        const QPoint p = ImagePixel(*s, kyoshinSite);
        if (p.x() >= 0 && p.y() >= 0 && p.x() < MapWidth && p.y() < MapHeight)
            ++sum[size_t(p.y() + 1) * w + size_t(p.x() + 1)];
    }
    // Turns the counts into sums in place. Rows must run downwards and columns rightwards, since
    // each cell uses finished sums above and to the left; the diagonal one is in both and is taken
    // off once.
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x < w; ++x)
            sum[size_t(y) * w + x] += sum[size_t(y - 1) * w + x] + sum[size_t(y) * w + x - 1] -
                                      sum[size_t(y - 1) * w + x - 1];
    QPoint best(0, 0);
    int most = 0;
    for (int y = 0; y + height <= MapHeight; ++y)
        for (int x = 0; x + width <= MapWidth; ++x) {
            // Four lookups count a part of any size. A station at (10, 20) is counted in
            // sum[21][11], so the 1 x 1 part there gives 1 - 0 - 0 + 0 = 1.
            const int n = sum[size_t(y + height) * w + x + width] - sum[size_t(y) * w + x + width] -
                          sum[size_t(y + height) * w + x] + sum[size_t(y) * w + x];
            // Only a larger count replaces the best, so ties stay with the topmost, then leftmost
            // part.
            if (n > most) {
                most = n;
                best = QPoint(x, y);
            }
        }
    return best;
}
