#include "monitor/AutoFit.h"

#include "core/Errors.h"
#include "monitor/Detection.h"
#include "monitor/DotProgram.h"

#include <algorithm>

TDotImage ReadDots(const std::vector<QImage>& images, const std::vector<QPoint>& known) {
    std::vector<TDotImage> read;
    read.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        read.emplace_back(images[i], known);
        const QString why = read.back().NoMapReason();
        if (why.isEmpty())
            continue;
        throw EVarnelo(images.size() == 1
                           ? QStringLiteral("この画像はモニタの地図になりません: ") + why
                           : QStringLiteral("%2 枚中 %1 枚目の画像はモニタの地図になりません: %3")
                                 .arg(i + 1)
                                 .arg(images.size())
                                 .arg(why));
    }
    return read.size() == 1 ? std::move(read.front()) : TDotImage(read);
}

std::vector<TAnchorVerdict> CheckKnownPixels(const std::vector<QImage>& images,
                                             const TDotImage& dots, TKDataRecords& list,
                                             int kyoshinSite) {
    std::vector<QPoint> claimed;
    for (auto* spot : list)
        if (spot->Active && spot->Enabled && IsAnchor(*spot, dots, kyoshinSite)) {
            const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
            if (dots.IsCandidate(p.X, p.Y))
                claimed.push_back(QPoint(p.X, p.Y));
        }
    if (claimed.empty())
        return CheckAnchors(list, dots, kyoshinSite);
    return CheckAnchors(list, ReadDots(images, claimed), kyoshinSite);
}

namespace {

// The review's order of the doubts: a known pixel that the images contradict comes first, then
// the matching's close calls that the fit moved off their computed pixel (a change it is not
// sure of is wrong more often than a pixel left as computed), each group the closer the earlier.
constexpr uint8_t kAnchorRisk = uint8_t(2 * kMarkMargin + 1);

uint8_t MatchRisk(TCost margin, bool moved) {
    return uint8_t(std::clamp<TCost>(kMarkMargin - margin, 1, kMarkMargin) +
                   (moved ? kMarkMargin : 0));
}

// Known pixels that the images contradict go onto the centre of their dot, or are marked.
void CentreKnownPixels(const std::vector<QImage>& images, const TDotImage& dots, TKDataList& list,
                       int kyoshinSite, TFitResult& r) {
    for (const TAnchorVerdict& v : CheckKnownPixels(images, dots, list, kyoshinSite)) {
        if (v.Kind == TAnchorVerdict::Centre) {
            v.Spot->OffX = v.OffX;
            v.Spot->OffY = v.OffY;
            v.Spot->ReviewMarks |= rmCentred;
            ++r.Centred;
        } else if (v.Kind == TAnchorVerdict::Unsure) {
            v.Spot->FitDoubt = true;
            v.Spot->FitRisk = kAnchorRisk;
        }
    }
}

// The anchors' dots are there for sure: the images are read again around them, so that a
// blob of an anchor's dot and a free one is explained with the anchor's.
TDotImage ReadAroundAnchors(const std::vector<QImage>& images, TDotImage dots,
                            const TKDataList& list, int kyoshinSite) {
    std::vector<QPoint> known;
    for (auto* spot : list)
        if (spot->Active && spot->Enabled && IsAnchor(*spot, dots, kyoshinSite)) {
            const int64_t x = int64_t(spot->XPos) + spot->OffX;
            const int64_t y =
                int64_t(spot->YPos) + spot->OffY + DisplayRowShift(*spot, kyoshinSite);
            if (dots.Seen(int(std::clamp<int64_t>(x, -1, dots.Width())),
                          int(std::clamp<int64_t>(y, -1, dots.Height()))) > 0)
                known.push_back(QPoint(int(x), int(y)));
        }
    if (known.empty())
        return dots;
    return ReadDots(images, known);
}

// Spots that moved are detected afresh, on the image as fetched; the others keep their flags,
// which may hold the operator's clicks.
void DetectAfresh(const TFitInput& in, TKDataList& list, const std::vector<bool>& changed) {
    std::vector<std::pair<bool, bool>> flags(changed.size());
    for (int i = 0; i < list.Count(); ++i) {
        TKDataRec& spot = *list[i];
        flags[size_t(i)] = {spot.OnColor, spot.Enabled};
        if (changed[size_t(i)])
            spot.OnColor = spot.Enabled = false;
    }
    QImage scratch = in.Map.copy();
    std::vector<QRgb*> rows(size_t(scratch.height()));
    for (int y = 0; y < scratch.height(); ++y)
        rows[size_t(y)] = reinterpret_cast<QRgb*>(scratch.scanLine(y));
    if (!rows.empty())
        ::CheckSpotList(list, rows, scratch.width(), rows[0][scratch.width() - 1], in.KyoshinSite);
    for (int i = 0; i < list.Count(); ++i)
        if (!changed[size_t(i)])
            std::tie(list[i]->OnColor, list[i]->Enabled) = flags[size_t(i)];
}

// Fewer spots of a group on dots than this say nothing about its shift.
constexpr int kFewestShifted = 5;

// On a table made from the station lists: the boxes from the anchors, else searched on the
// images; every spot but the anchors recomputed, and those that moved detected afresh on
// the map.
// Returns which spots it recomputed to another pixel.
std::vector<bool> FitBoxes(const TFitInput& in, const TDotImage& dots, TKDataList& list,
                           TFitResult& r) {
    TCalibrationFit fit = CalibrationFromAnchors(list, dots, in.Boxes, in.KyoshinSite);
    r.BoxesFromAnchors = fit.Anchors > 0;
    if (!r.BoxesFromAnchors)
        fit = FitCalibration(list, dots, in.Boxes, in.KyoshinSite);
    std::vector<bool> changed(size_t(list.Count()));
    if (fit.Score <= fit.StartScore)
        return changed;
    TCalibration cal;
    ::Recalc(fit.Texts, cal);
    r.BoxesChanged = true;
    r.Boxes = fit.Texts;
    r.Calibration = cal;
    for (int i = 0; i < list.Count(); ++i) {
        TKDataRec& spot = *list[i];
        // A known pixel stays whatever the spot's switch: an imported or carried one also when
        // the station is suspended.
        if (IsAnchor(spot, dots, in.KyoshinSite) && (spot.Active || spot.PixelSource != psLoaded))
            continue;
        TKDataRec moved = spot;
        CalcPos(moved, cal, fit.Texts.OffY);
        changed[size_t(i)] = moved.XPos != spot.XPos || moved.YPos != spot.YPos;
        r.Recalculated += changed[size_t(i)];
        spot.XPos = moved.XPos;
        spot.YPos = moved.YPos;
    }
    DetectAfresh(in, list, changed);
    return changed;
}

// The spots that the site draws some rows lower (the third site's south) are a group of their
// own: where the images show their dots where they would be without that shift (out of the
// offsets' reach), the group's computed pixels move up by it. Only spots that are computed (not
// anchors) move.
// `recalculated`: the spots that the boxes moved already.
void FitShiftedRows(const TFitInput& in, const TDotImage& dots, TKDataList& list,
                    const std::vector<bool>& recalculated, TFitResult& r) {
    std::vector<TKDataRec*> group;
    int shift = 0;
    for (auto* spot : list)
        if (spot->Active && DisplayRowShift(*spot, in.KyoshinSite) != 0 &&
            !IsAnchor(*spot, dots, in.KyoshinSite)) {
            group.push_back(spot);
            shift = DisplayRowShift(*spot, in.KyoshinSite);
        }
    // Spots of the group with a sure dot within the offsets' reach, moved by dy.
    auto inReach = [&](int dy) {
        int n = 0;
        for (const TKDataRec* spot : group) {
            const TImagePixel p = PixelOf(*spot, dots, in.KyoshinSite);
            bool found = false;
            for (int y = -kOffsetLimit; y <= kOffsetLimit && !found; ++y)
                for (int x = -kOffsetLimit; x <= kOffsetLimit && !found; ++x)
                    found = dots.Kind(p.BaseX + x, p.BaseY + dy + y) == TDotImage::Forced;
            n += found;
        }
        return n;
    };
    const int kept = inReach(0), undone = inReach(-shift);
    if (group.empty() || undone < kFewestShifted || undone < 2 * kept)
        return;
    std::vector<bool> changed(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        TKDataRec& spot = *list[i];
        if (std::find(group.begin(), group.end(), &spot) == group.end())
            continue;
        spot.YPos -= shift;
        changed[size_t(i)] = true;
        r.Recalculated += !recalculated[size_t(i)];
    }
    DetectAfresh(in, list, changed);
}

// The matching's decisions, made on the spots.
void ApplyMatching(const TDotMatching& matching, bool fromStationLists, TFitResult& r) {
    r.Anchors = matching.Anchors;
    r.AbsentAnchors = int(matching.AbsentAnchors.size());
    for (const TDotMatch& m : matching.CentredAnchors) {
        m.Spot->OffX = m.OffX;
        m.Spot->OffY = m.OffY;
        m.Spot->ReviewMarks |= rmCentred;
        ++r.Centred;
    }
    for (const TDotMatch& m : matching.Matches) {
        TKDataRec& spot = *m.Spot;
        spot.FitSure = m.Sure;
        if (spot.OffX != m.OffX || spot.OffY != m.OffY) {
            spot.OffX = m.OffX;
            spot.OffY = m.OffY;
            spot.PixelSource = psComputed;
            ++r.Moved;
        }
        if (!spot.Enabled && m.Sure) {
            spot.Enabled = true;
            spot.PixelSource = psComputed;
            ++r.SwitchedOn;
        }
    }
    // A switch-on of the new table's detection, which only saw a whole block at the pixel,
    // that the fit is sure shows no dot of its own.
    if (fromStationLists)
        for (PKDataRec spot : matching.NotShown)
            if (spot->Enabled && spot->PixelSource == psComputed) {
                spot->Enabled = false;
                ++r.SwitchedOff;
            }
    // What the fit was not sure of, and anchors whose dot seems gone: the list marks them.
    for (size_t i = 0; i < matching.Ambiguous.size(); ++i) {
        TKDataRec& spot = *matching.Ambiguous[i];
        spot.FitDoubt = true;
        spot.FitSure = false;
        spot.FitRisk = std::max(spot.FitRisk, MatchRisk(matching.AmbiguousMargins[i],
                                                        spot.OffX != 0 || spot.OffY != 0));
    }
    for (PKDataRec spot : matching.AbsentAnchors) {
        spot->FitDoubt = true;
        spot->FitRisk = kAnchorRisk;
    }
}

// A free station switched on at a block that the reading does not call surely a dot (one
// reading of its blob makes it a dot, another the overlap of others) is marked, after every
// other doubt, whatever the matching's margin: the margin weighs owners, not whether the dot is.
void MarkOnUnsureDots(const TDotImage& dots, int kyoshinSite, TKDataList& list) {
    for (auto* spot : list) {
        if (!spot->Active || !spot->Enabled || spot->FitDoubt || IsAnchor(*spot, dots, kyoshinSite))
            continue;
        const TImagePixel p = PixelOf(*spot, dots, kyoshinSite);
        if (dots.Kind(p.X, p.Y) == TDotImage::Forced)
            continue;
        spot->FitDoubt = true;
        spot->FitSure = false;
        spot->FitRisk = std::max<uint8_t>(spot->FitRisk, 1);
    }
}

} // namespace

TFitResult FitTable(const TFitInput& in) {
    TFitResult r;
    // Every image must be a map before anything is worked out.
    TDotImage dots = ReadDots(in.Images);
    TKDataList list;
    list.Reserve(in.List->Count());
    for (auto* spot : *in.List) {
        auto copy = std::make_unique<TKDataRec>(*spot);
        copy->FitDoubt = copy->FitSure = false;
        copy->FitRisk = 0;
        list.Add(std::move(copy));
    }
    CentreKnownPixels(in.Images, dots, list, in.KyoshinSite, r);
    dots = ReadAroundAnchors(in.Images, std::move(dots), list, in.KyoshinSite);
    if (in.FromStationLists) {
        const std::vector<bool> recalculated = FitBoxes(in, dots, list, r);
        FitShiftedRows(in, dots, list, recalculated, r);
    }
    TDotMatching matching = MatchDots(list, dots, in.KyoshinSite, !in.FromStationLists);
    PlaceByProgram(list, in.Images, dots, in.KyoshinSite, !in.FromStationLists, matching);
    ApplyMatching(matching, in.FromStationLists, r);
    MarkOnUnsureDots(dots, in.KyoshinSite, list);
    r.Spots.reserve(size_t(list.Count()));
    for (auto* spot : list) {
        r.LeftAlone += spot->Active && !spot->Enabled;
        r.Doubtful += spot->FitDoubt;
        r.Spots.push_back(*spot);
    }
    return r;
}
