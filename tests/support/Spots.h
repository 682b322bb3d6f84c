#pragma once

#include "core/KData.h"
#include "core/SpotTable.h"

#include <memory>
#include <utility>

// Appends a spot written with designated initializers, in the order of TKDataRec's fields:
//   AddSpot(list, {.Active = true, .KMType = kmtK_net, .Name = "a", .XPos = 10, .YPos = 20});
// What it leaves out keeps TKDataRec's default; Index becomes the spot's position.
inline PKDataRec AddSpot(TKDataList& list, TKDataRec spot) {
    spot.Index = list.Count();
    return list.Add(std::make_unique<TKDataRec>(std::move(spot)));
}

// The same on a table: the spot is one of its records.
inline PKDataRec AddSpot(TSpotTable& table, TKDataRec spot) {
    spot.Index = table.Count();
    return table.Add(std::make_unique<TKDataRec>(std::move(spot)));
}
