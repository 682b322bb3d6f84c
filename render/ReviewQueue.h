#pragma once

#include "core/KData.h"

#include <QImage>
#include <QPoint>

#include <optional>
#include <vector>

// Why a station needs a look. The queue visits the fit's doubts, then the marked spots
// (centred, new, re-surveyed), then the rest in this order.
enum class TReviewReason : uint8_t {
    Doubt,      // the automatic fit was not sure of it ("!")
    Moved,      // the automatic fit moved its dot off its computed pixel, not sure of it
    Duplicate,  // it shares its pixel with another switched-on station
    NoDot,      // it is switched on, but the image shows no whole 3 x 3 dot at its pixel
    Centred,    // a known pixel that the fit moved onto the centre of its dot (rmCentred)
    NewStation, // not in last month's table (rmNewStation)
    Resurveyed, // last month's station at changed coordinates (rmResurveyed)
};
constexpr int ReviewReasonCount = 7;

// The reason as one word, for files: doubt, moved, shared, nodot, centred, new, coordinates.
const char* ReviewReasonWord(TReviewReason reason);

struct TReviewItem {
    int Index = 0;
    TReviewReason Reason = TReviewReason::Doubt;

    bool operator==(const TReviewItem&) const = default;
};

// True when the 3 x 3 block centred on (x, y) lies inside `image` and every pixel of it differs
// from the image's top-right pixel, the background.
bool FullDotAt(const QImage& image, int x, int y);

// The stations that need a look, each once, in list order within each reason: those the fit
// was not sure of (until the flag is cleared; by FitRisk, highest first), then the marked ones
// (centred, new, re-surveyed, until the marks are cleared), then those whose dot the fit moved
// without being sure of it, then those
// sharing a pixel, then switched-on ones without a dot; all but the first unless in
// `reviewed`. Only active stations are listed; `image` is the monitor image as fetched.
std::vector<TReviewItem> ReviewQueue(const TKDataList& list, const QImage& image, int kyoshinSite,
                                     const TReviewedSet& reviewed);
// The same for the monitor images of several moments (the fit's): a switched-on station is
// without a dot when none of them shows one at its pixel.
std::vector<TReviewItem> ReviewQueue(const TKDataList& list, const std::vector<QImage>& images,
                                     int kyoshinSite, const TReviewedSet& reviewed);

// Where a step of the queue goes. `current` is the station last visited and `rank` its place
// in the queue then; when it has left the queue since, the station that took its place is next.
// `forward` false steps back. -1 for an empty queue; else a place in `queue`.
int ReviewStep(const std::vector<TReviewItem>& queue, int current, int rank, bool forward);

// Map pixel of the nearest active station within `radius` map pixels of (x, y), by distance and
// then list order; none when no station is that near.
std::optional<QPoint> NearestSpotPixel(const TKDataList& list, int x, int y, int kyoshinSite,
                                       int radius);

// Origin of the `width` x `height` part of the map that holds the most active stations (the
// first such part from the top left); (0, 0) when there is none.
QPoint BusiestPart(const TKDataList& list, int kyoshinSite, int width, int height);
