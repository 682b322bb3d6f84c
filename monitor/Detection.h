#pragma once

#include "core/KData.h"

#include <QRgb>

#include <vector>

// Dot detection on the display image, read through its row table (entry y is the start of
// row y, `width` pixels long). A pixel is set when its whole value differs from `background`;
// pixels off the image count as background.
//
// The block of a probe position (x, y) is its 3x3 square, read in the order
// (x,y) (x,y-1) (x-1,y) (x-1,y-1) (x,y+1) (x+1,y) (x+1,y+1) (x+1,y-1) (x-1,y+1).
// K-net spots are probed DisplayRowShift rows lower; offsets are never added.

// Marks active spots whose probe pixel is set (OnColor) and whose whole block is set
// (Enabled). Kik-net dots are found first and erased from the image, so that a K-net spot
// under the same dot is only Enabled by a dot of its own. Flags are only ever set. Raises
// EVarnelo when `rows` is empty and the list is not.
void CheckSpotList(TKDataRecords& list, const std::vector<QRgb*>& rows, int width, QRgb background,
                   int kyoshinSite);

// Only the OnColor marks of CheckSpotList; leaves Enabled and the image alone.
void CheckSpotList2(TKDataRecords& list, const std::vector<QRgb*>& rows, int width, QRgb background,
                    int kyoshinSite);
