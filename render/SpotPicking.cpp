/*
 * Finds which spots sit on a map pixel and settles on one, opening the picker only when several
 * share it.
 */
#include "render/SpotPicking.h"

#include "core/Calibration.h"

bool SpotIsAt(const TKDataRec& spot, int64_t x, int64_t y, int kyoshinSite) {
    // Summed in 64 bits, so a large offset cannot overflow.
    return spot.Active && int64_t(spot.XPos) + spot.OffX == x &&
           int64_t(spot.YPos) + spot.OffY + DisplayRowShift(spot, kyoshinSite) == y;
}

std::vector<const TKDataRec*> SpotsAt(const TKDataList& list, int64_t x, int64_t y,
                                      int kyoshinSite) {
    std::vector<const TKDataRec*> found;
    for (auto* spot : list)
        if (SpotIsAt(*spot, x, y, kyoshinSite))
            found.push_back(spot);
    return found;
}

const TKDataRec* PickSpot(ISpotPicker& picker, int x, int y) {
    // SetXY comes first: it fills what Selected and Execute work on.
    const int n = picker.SetXY(x, y);
    if (n <= 0)
        return nullptr;
    if (n == 1)
        return picker.Selected();
    return picker.Execute() ? picker.Selected() : nullptr;
}
