#pragma once

// The automatic fit: the image read as dots, the calibration search, and the matching of
// dots to stations.
#include "monitor/CalibrationFit.h"
#include "monitor/DotImage.h"
#include "monitor/DotMatching.h"
