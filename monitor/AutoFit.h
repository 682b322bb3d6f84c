#pragma once

// The automatic fit: the images read as dots, the check of known pixels, the calibration
// search, and the matching of dots to stations.
#include "monitor/AnchorCheck.h"
#include "monitor/CalibrationFit.h"
#include "monitor/DotImage.h"
#include "monitor/DotMatching.h"

#include <QImage>
#include <QPoint>

#include <vector>

// The images read as one set of dots, with `known` dots surely there. Raises EVarnelo,
// naming the image, when one of them cannot be a monitor map.
TDotImage ReadDots(const std::vector<QImage>& images, const std::vector<QPoint>& known = {});

// CheckAnchors on the images (read as `dots`) read again with the anchors' sure dots there,
// which settles most blobs of several dots.
std::vector<TAnchorVerdict> CheckKnownPixels(const std::vector<QImage>& images,
                                             const TDotImage& dots, TKDataList& list,
                                             int kyoshinSite);
