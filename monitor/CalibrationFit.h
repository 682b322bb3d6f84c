#pragma once

#include "core/Calibration.h"
#include "core/KData.h"
#include "monitor/DotImage.h"

// The calibration boxes under which the most active stations land on candidates of the image,
// searched near `start` (X0, Y0, X1, Y1 to 4 decimals, OFF_Y whole). The other boxes are kept.
// When no setting does better than `start`, the result is `start` itself.
struct TCalibrationFit {
    TCalibrationTexts Texts;
    int StartScore = 0;
    int Score = 0;
    // Anchors the values come from; 0 for the search on the image.
    int Anchors = 0;
};
TCalibrationFit FitCalibration(const TKDataList& list, const TDotImage& dots,
                               const TCalibrationTexts& start, int kyoshinSite);

// With enough anchors spread over the map, the boxes come from their pixels and coordinates
// instead: X0, X1 and Y0, Y1 by least squares (OFF_Y kept), the last decimals by the most
// anchors exactly on their dots. Scores count anchors on their dots, at `start` and at the
// result. Without enough anchors Anchors is 0 and the texts are `start`.
constexpr int kFewestAnchors = 50;
TCalibrationFit CalibrationFromAnchors(const TKDataList& list, const TDotImage& dots,
                                       const TCalibrationTexts& start, int kyoshinSite);
