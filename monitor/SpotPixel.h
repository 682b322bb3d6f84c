#pragma once

#include "core/KData.h"
#include "monitor/DotImage.h"

// The image pixel of a spot without its offsets (Base) and with them, each kept within a few
// pixels of the image.
struct TImagePixel {
    int BaseX, BaseY, X, Y;
};
TImagePixel PixelOf(const TKDataRec& spot, const TDotImage& dots, int kyoshinSite);

// A spot whose pixel is known, which the fit keeps where it is: the public table's, the
// operator's, one carried over from last month's table, or a loaded table's that is switched
// on with its dot on the image.
bool IsAnchor(const TKDataRec& spot, const TDotImage& dots, int kyoshinSite);
