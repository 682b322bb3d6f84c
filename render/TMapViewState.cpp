#include "render/TMapViewState.h"

void TMapViewState::StartDrag(int32_t x, int32_t y) {
    Moving = true;
    PosX = x;
    PosY = y;
}

bool TMapViewState::DragTo(int32_t x, int32_t y) {
    // Division truncates toward zero in C++, as the drag rule wants.
    const int64_t dx = (int64_t(PosX) - x) / 4;
    const int64_t dy = (int64_t(PosY) - y) / 4;
    if (dx == 0 && dy == 0)
        return false;
    if (DispX + dx > ViewWidth - ViewWidth / 4 || DispY + dy > ViewHeight - ViewHeight / 4)
        return false;
    PosX = x;
    PosY = y;
    DispX = int32_t(DispX + dx);
    DispY = int32_t(DispY + dy);
    return true;
}
