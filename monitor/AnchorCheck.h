#pragma once

#include "core/KData.h"
#include "monitor/DotImage.h"

#include <QPoint>

#include <vector>

// A known pixel checked against the images. Tables go stale: a station is moved and its dot
// with it, and a table made by hand is off by a pixel here and there.
struct TAnchorVerdict {
    enum TKind : uint8_t {
        Centre, // off the centre of the dot it lies on, which no one else claims: move there
        Unsure, // off the centre, but which centre is its own the images cannot say
        Absent, // on no dot of any image, while a dot centre that no anchor holds lies near
    };
    PKDataRec Spot = nullptr;
    TKind Kind = Unsure;
    // For Centre: the offsets that put the spot on its dot's centre.
    int OffX = 0;
    int OffY = 0;
};

// Anchors that the fit checks: a public table's or a loaded table's that are switched on. The
// operator's are his decision and are never checked, nor are those carried over from last
// month's table, which hold his decisions of then.
bool IsCheckedAnchor(const TKDataRec& spot, const TDotImage& dots, int kyoshinSite);

// Every checked anchor that the images contradict: its pixel is no dot centre (neither a sure
// nor a possible dot), and a dot centre within the arrow pad's reach holds no other anchor.
// An anchor moves to the nearest such centre when that centre is a sure dot, it alone is
// nearest, and no other anchor is as near; else it stays and is unsure. Anchors on no dot
// are Absent when they stay: the matching may still give them a dot that no one takes.
std::vector<TAnchorVerdict> CheckAnchors(TKDataRecords& list, const TDotImage& dots,
                                         int kyoshinSite);

// The image pixels of the switched-on anchors that are sure dots of `dots`.
std::vector<QPoint> SureAnchorDots(const TKDataRecords& list, const TDotImage& dots,
                                   int kyoshinSite);

// Nearness order of the arrow pad: fewer steps first, a diagonal before two straight ones.
inline int PadSteps(int dx, int dy) {
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    return 2 * (ax + ay) - (ax && ay ? 1 : 0);
}
