#pragma once

#include "core/KData.h"

#include <QString>

constexpr int MapWidth = 352;
constexpr int MapHeight = 400;

// Longitude of the left edge, latitude of the bottom edge, pixels per degree.
struct TCalibration {
    float OrgKeido = 0;
    float OrgIdo = 0;
    float CNVKeido = 0;
    float CNVIdo = 0;

    bool operator==(const TCalibration&) const = default;
};

// The six boxes of the calibration group, as text. "OFF_X:" is shown but read by nothing.
struct TCalibrationTexts {
    QString X0 = QStringLiteral("128.6");
    QString Y0 = QStringLiteral("30.0");
    QString X1 = QStringLiteral("145.9");
    QString Y1 = QStringLiteral("46.3");
    QString OffX = QStringLiteral("0");
    QString OffY = QStringLiteral("-2");

    bool operator==(const TCalibrationTexts&) const = default;
};

// Sets the four fields in order; on an error the fields already set keep their new values.
void Recalc(const TCalibrationTexts& texts, TCalibration& cal);

// Pixel of a spot from its coordinates; K-net stations south of the map go into the inset.
void CalcPos(TKDataRec& spot, const TCalibration& cal, const QString& offYText);

// The 4-row shift of the third monitor site for spots south of 29.147364.
// Inline: the redraw asks it for every spot.
inline int DisplayRowShift(const TKDataRec& spot, int kyoshinSite) {
    return (kyoshinSite == 2 && spot.Ido < 29.147364) ? 4 : 0;
}
