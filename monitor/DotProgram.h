#pragma once

#include "core/KData.h"
#include "monitor/DotImage.h"
#include "monitor/DotMatching.h"

#include <QImage>

#include <vector>

// The images and the stations explained together, one small integer program for each cluster
// of stations and candidate dots that can explain each other: which cells are dots, on which
// image and in which of its block's colours each shows, which station owns each dot, and which
// stations show none, at the least cost in nats (a station's offset by its network's offset
// law, "not shown" by its network's rate, a dot missing from an image, a set pixel that no dot
// explains, a dot without an owner, each dot). The laws are learned from `matching`, the
// matching's decisions on the same images. Anchors keep their dots.
//
// The program places the stations; the matching keeps the switches and the marks where both
// agree. Where they do not, a station goes where the program puts it (switched on only when the
// matching was sure of its own dot for it) and is marked; one that the program leaves without a
// dot stays where the matching put it, not switched, and marked. A station that the matching
// placed but was not sure of is switched on where the program puts it on a sure dot and
// forcing it off costs its cluster 1.5 nats or more (more where many dots have no owner).
// Changes `matching` in place.
// Returns false, leaving `matching` as it was, when the solver fails.
bool PlaceByProgram(TKDataList& list, const std::vector<QImage>& images, const TDotImage& dots,
                    int kyoshinSite, bool trustEnabled, TDotMatching& matching);
