/*
 * Turns calibration texts into a map origin and pixels-per-degree scales, and places spots on the
 * map with them. Recalc fills the calibration that CalcPos then reads; the helpers throw where a
 * division, a narrowing or a truncation has no valid result.
 */
#include "core/Calibration.h"

#include "core/Convert.h"
#include "core/Errors.h"

#include <cmath>
#include <limits>

namespace {
double Divide(double a, double b) {
    if (b == 0)
        throw EVarnelo(QStringLiteral("Floating point division by zero"));
    return a / b;
}

float StoreFloat(double v) {
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw EVarnelo(QStringLiteral("Floating point overflow"));
    return static_cast<float>(v);
}

int32_t Truncate(double v) {
    const double t = std::trunc(v);
    if (!std::isfinite(t) || t < std::numeric_limits<int32_t>::min() ||
        t > std::numeric_limits<int32_t>::max())
        throw EVarnelo(QStringLiteral("Invalid floating point operation"));
    return static_cast<int32_t>(t);
}
} // namespace

void Recalc(const TCalibrationTexts& texts, TCalibration& cal) {
    cal.OrgKeido = StoreFloat(StrToFloat(texts.X0));
    cal.OrgIdo = StoreFloat(StrToFloat(texts.Y0));
    // Subtracts the origin as stored in float, so that must be set first. The default texts give
    // 400 / (46.3 - 30.0), about 24.5 pixels per degree.
    cal.CNVIdo = StoreFloat(Divide(MapHeight, StrToFloat(texts.Y1) - double(cal.OrgIdo)));
    cal.CNVKeido = StoreFloat(Divide(MapWidth, StrToFloat(texts.X1) - double(cal.OrgKeido)));
}

void CalcPos(TKDataRec& spot, const TCalibration& cal, const QString& offYText) {
    const double dx = (double(spot.Keido) - double(cal.OrgKeido)) * double(cal.CNVKeido);
    const int32_t x = Truncate(dx);
    const int32_t offY = StrToInt(offYText);
    const double dy = (double(spot.Ido) - double(cal.OrgIdo)) * double(cal.CNVIdo);
    // Rows count downwards, so the height above the bottom edge is subtracted: 100 with offset -2
    // gives 298. The sum is 64-bit so that the range check sees it unwrapped.
    const int64_t y = int64_t(offY) + (MapHeight - int64_t(Truncate(dy)));
    if (y < std::numeric_limits<int32_t>::min() || y > std::numeric_limits<int32_t>::max())
        throw EVarnelo(QStringLiteral("Integer overflow"));
    // Written only after the conversions have passed, so a throw leaves the spot unchanged.
    spot.XPos = x;
    spot.YPos = static_cast<int32_t>(y);
    // For example, (50, 410) moves to (174, 63).
    if (spot.KMType == kmtK_net && spot.YPos >= 400) {
        spot.XPos += 124;
        spot.YPos -= 347;
    }
}
