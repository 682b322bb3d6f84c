#pragma once

#include "core/Calibration.h"

#include <cstdint>

// How the map view shows the display image, and the state of a drag in the zoomed view.
struct TMapViewState {
    // Zoomed view: an 88 x 100 part of the image enlarged four times.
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
    // Size of the view in view pixels.
    int ViewWidth = MapWidth;
    int ViewHeight = MapHeight;

    // Map pixel under a view position of the zoomed view.
    int32_t MapX(int32_t viewX) const { return viewX / 4 + DispX; }
    int32_t MapY(int32_t viewY) const { return viewY / 4 + DispY; }

    void StartDrag(int32_t x, int32_t y);
    // Moves the origin against the mouse by whole image pixels, keeping the 88 x 100 source
    // rectangle inside the image on the right and at the bottom. Below four view pixels the
    // moves add up at the anchor; true when the origin moved (the view needs a repaint).
    bool DragTo(int32_t x, int32_t y);
};
