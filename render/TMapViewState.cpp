/*
 * Moves the origin of the zoomed view by drag, centring or clamping; StartDrag must set the anchor
 * that DragTo measures from.
 */
#include "render/TMapViewState.h"

void TMapViewState::StartDrag(int32_t x, int32_t y) {
    Moving = true;
    PosX = x;
    PosY = y;
}

bool TMapViewState::DragTo(int32_t x, int32_t y) {
    // Division truncates toward zero in C++, as the drag rule wants.
    const int64_t dx = (int64_t(PosX) - x) / Zoom();
    const int64_t dy = (int64_t(PosY) - y) / Zoom();
    // At Zoom() 4, dragging from 100 to 97 gives 3 / 4 = 0 and keeps the anchor; 96 gives 1.
    if (dx == 0 && dy == 0)
        return false;
    // One axis past its limit refuses the move on both.
    if (DispX + dx > MaxDispX() || DispY + dy > MaxDispY())
        return false;
    const int32_t nx = int32_t(std::max<int64_t>(DispX + dx, std::min(DispX, 0)));
    const int32_t ny = int32_t(std::max<int64_t>(DispY + dy, std::min(DispY, 0)));
    if (nx == DispX && ny == DispY)
        return false;
    PosX = x;
    PosY = y;
    DispX = nx;
    DispY = ny;
    return true;
}

void TMapViewState::CentreOn(int32_t x, int32_t y) {
    DispX = std::clamp(x - SourceWidth() / 2, 0, MaxDispX());
    DispY = std::clamp(y - SourceHeight() / 2, 0, MaxDispY());
}

void TMapViewState::KeepInside() {
    DispX = std::clamp(DispX, 0, MaxDispX());
    DispY = std::clamp(DispY, 0, MaxDispY());
}
