#pragma once

#include "core/KData.h"

#include <vector>

// The hit rule of the map: an active spot lies at map pixel (x, y) when its image pixel
// (offsets and the display row shift included) is exactly (x, y).
bool SpotIsAt(const TKDataRec& spot, int64_t x, int64_t y, int kyoshinSite);
// Every spot at (x, y), in list order.
std::vector<const TKDataRec*> SpotsAt(const TKDataList& list, int64_t x, int64_t y,
                                      int kyoshinSite);

// What picking a spot needs of the spot picker dialog.
class ISpotPicker {
public:
    virtual ~ISpotPicker() = default;
    // Fills the picker with the spots at (x, y), selects the first; their number.
    virtual int SetXY(int x, int y) = 0;
    // Spot of the selected row, null when none is selected.
    virtual const TKDataRec* Selected() const = 0;
    // Shows the picker modally; true when it was closed with OK.
    virtual bool Execute() = 0;
};

// The spot at a map pixel: none, the only one, or the operator's choice among several
// (null after キャンセル or when OK left no row selected).
const TKDataRec* PickSpot(ISpotPicker& picker, int x, int y);
