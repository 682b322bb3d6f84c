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
};
TCalibrationFit FitCalibration(const TKDataList& list, const TDotImage& dots,
                               const TCalibrationTexts& start, int kyoshinSite);
