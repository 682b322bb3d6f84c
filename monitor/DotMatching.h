#pragma once

#include "core/KData.h"
#include "monitor/DotAssignment.h"
#include "monitor/DotImage.h"
#include "monitor/SpotPixel.h"

#include <vector>

// What the matching decided for one active station.
struct TDotMatch {
    PKDataRec Spot = nullptr;
    int OffX = 0;
    int OffY = 0;
    // False for a station that another choice nearly as likely would change: it is placed on
    // its most likely dot, but not switched.
    bool Sure = true;
};
struct TDotMatching {
    // Stations given a dot, with the offsets of that dot.
    std::vector<TDotMatch> Matches;
    // Stations whose choice another explanation of nearly the same likelihood would change:
    // their dot to someone else or to no one, or another dot or none to them.
    std::vector<PKDataRec> Ambiguous;
    // How much more the best other choice costs, for each of Ambiguous in its order.
    std::vector<TCost> AmbiguousMargins;
    // Stations that show no dot, with confidence.
    std::vector<PKDataRec> NotShown;
    // Active spots kept where they are, as known pixels.
    int Anchors = 0;
    // Anchors switched on whose dot no image shows, while a dot that no one takes lies
    // within their reach: left as they are, for the operator to decide.
    std::vector<PKDataRec> AbsentAnchors;
    // Anchors of a table (not the operator's) on no dot of any image, with the offsets of the
    // one free sure dot nearest them, which they take.
    std::vector<TDotMatch> CentredAnchors;
};

// Explains the image as the dots of the active stations (each within the +-2 of its offsets,
// measured from its image pixel without offsets), stray dots and stations not shown, and
// matches dots to stations globally: no dot goes to two stations. A station that may show no
// dot is placed, not switched, on the sure dot nearest it that no one switched on takes, even
// when a doubtful station has it. Deterministic. With
// `trustEnabled`, a station switched on keeps its pixel unless the image clearly says
// otherwise (a loaded table's state may be the operator's); without it, as on a table just
// made, where detection only saw a full block at the computed pixel, its state counts for
// nothing. Anchors are no part of the competition: their dots are taken. The matches point
// into `list`, for the caller to change.
TDotMatching MatchDots(TKDataList& list, const TDotImage& dots, int kyoshinSite, bool trustEnabled);
