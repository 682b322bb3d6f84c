#pragma once

#include "core/KData.h"

#include <memory>
#include <utility>

// Appends a spot written with designated initializers, in the order of TKDataRec's fields:
//   AddSpot(list, {.Active = true, .KMType = kmtK_net, .Name = "a", .XPos = 10, .YPos = 20});
// What it leaves out keeps TKDataRec's default; Index becomes the spot's position.
inline PKDataRec AddSpot(TKDataList& list, TKDataRec spot) {
    spot.Index = list.Count();
    return list.Add(std::make_unique<TKDataRec>(std::move(spot)));
}
