#pragma once

// The automatic fit: the images read as dots, the check of known pixels, the calibration
// search, and the matching of dots to stations, as one function of the images and the table.
#include "core/Calibration.h"
#include "core/KData.h"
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
                                             const TDotImage& dots, TKDataRecords& list,
                                             int kyoshinSite);

struct TFitInput {
    // The images to read, each a monitor map of the same moment or of others.
    std::vector<QImage> Images;
    // The map as fetched, on which spots that the new boxes move are detected afresh.
    QImage Map;
    const TKDataList* List = nullptr;
    TCalibrationTexts Boxes;
    int KyoshinSite = 0;
    // A table made from the station lists in this run: its boxes are fitted, and the
    // detection's switches count for nothing.
    bool FromStationLists = false;
};

struct TFitResult {
    // Every spot of the list as the fit leaves it, in the list's order.
    std::vector<TKDataRec> Spots;
    // The fitted boxes, when they changed.
    bool BoxesChanged = false;
    bool BoxesFromAnchors = false;
    TCalibrationTexts Boxes;
    TCalibration Calibration;
    int Recalculated = 0;
    int Moved = 0;
    int SwitchedOn = 0;
    int SwitchedOff = 0;
    int LeftAlone = 0;
    int Anchors = 0;
    int AbsentAnchors = 0;
    int Doubtful = 0;
    int Centred = 0;
};

// The fit itself: reads nothing but its input and changes nothing; raises EVarnelo when an
// image cannot be a monitor map.
TFitResult FitTable(const TFitInput& input);
