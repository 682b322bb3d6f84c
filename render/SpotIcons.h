#pragma once

#include "core/KData.h"

#include <QIcon>
#include <QImage>

// The four 22 x 12 badges shared by the spot list, the spot picker and the duplicate check:
// 0 Kik-net on, 1 Kik-net off, 2 K-net on, 3 K-net off.
int SpotIconIndex(const TKDataRec& rec);
QImage SpotIconImage(int index);
QIcon SpotIcon(int index);
