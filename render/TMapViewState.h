#pragma once

#include "core/Calibration.h"

#include <algorithm>
#include <cstdint>

// How the map view shows the display image, and the state of a drag in the zoomed view.
struct TMapViewState {
    // Zoomed view: a part of the image enlarged four times, 88 x 100 at the default size.
    bool Large = false;
    // The left button went down in the zoomed view and has not been released.
    bool Moving = false;
    // A mouse move is being handled; moves arriving meanwhile are ignored.
    bool Dragging = false;
    // Image column and row at the top left corner of the zoomed view.
    int32_t DispX = 0;
    int32_t DispY = 0;
    // View position of the drag anchor.
    int32_t PosX = 0;
    int32_t PosY = 0;
    // Size of the view in view pixels; a larger view shows more of the image, at the same scale.
    int ViewWidth = MapWidth;
    int ViewHeight = MapHeight;

    // Map pixel under a view position of the zoomed view.
    int32_t MapX(int32_t viewX) const { return viewX / 4 + DispX; }
    int32_t MapY(int32_t viewY) const { return viewY / 4 + DispY; }

    // The part of the image that the zoomed view shows.
    int SourceWidth() const { return std::clamp(ViewWidth / 4, 1, MapWidth); }
    int SourceHeight() const { return std::clamp(ViewHeight / 4, 1, MapHeight); }
    int MaxDispX() const { return MapWidth - SourceWidth(); }
    int MaxDispY() const { return MapHeight - SourceHeight(); }

    void StartDrag(int32_t x, int32_t y);
    // Moves the origin against the mouse by whole image pixels. A move that would take the
    // shown part past the right or bottom edge of the image is refused; at the left and top it
    // stops at the edge. Below four view pixels the moves add up at the anchor; true when the
    // origin moved (the view needs a repaint).
    bool DragTo(int32_t x, int32_t y);
    // Puts image pixel (x, y) in the middle of the zoomed view, as far as the image allows.
    void CentreOn(int32_t x, int32_t y);
    // Brings the shown part back inside the image (after the view was resized).
    void KeepInside();
};
