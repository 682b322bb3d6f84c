#pragma once

#include "core/Calibration.h"

#include <algorithm>
#include <cstdint>

// How the map view shows the display image, and the state of a drag in the zoomed view.
struct TMapViewState {
    // Zoomed view: a part of the image enlarged four times more than the standard view, 88 x
    // 100 at the default size.
    bool Large = false;
    // The standard view's whole factor: the map at 352 x 400 times this, pixels square.
    int Scale = 1;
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

    // View pixels per map pixel in the zoomed view.
    int Zoom() const { return 4 * std::max(1, Scale); }
    // Map pixel under a view position of the zoomed view.
    int32_t MapX(int32_t viewX) const { return viewX / Zoom() + DispX; }
    int32_t MapY(int32_t viewY) const { return viewY / Zoom() + DispY; }
    // Map pixel under a view position of the standard view.
    int32_t StandardX(int32_t viewX) const { return viewX / std::max(1, Scale); }
    int32_t StandardY(int32_t viewY) const { return viewY / std::max(1, Scale); }
    // Map pixel under a view position of the view as it is shown.
    int32_t ShownX(int32_t viewX) const { return Large ? MapX(viewX) : StandardX(viewX); }
    int32_t ShownY(int32_t viewY) const { return Large ? MapY(viewY) : StandardY(viewY); }
    // View position of the top left corner of map pixel (x, y) as the view is shown.
    int32_t ViewX(int32_t x) const { return Large ? (x - DispX) * Zoom() : x * std::max(1, Scale); }
    int32_t ViewY(int32_t y) const { return Large ? (y - DispY) * Zoom() : y * std::max(1, Scale); }

    // The largest whole factor at which the map fits in `width` x `height` view pixels (1 when
    // it does not fit at all).
    static int FittingScale(int width, int height) {
        return std::max(1, std::min(width / MapWidth, height / MapHeight));
    }

    // The part of the image that the zoomed view shows.
    int SourceWidth() const { return std::clamp(ViewWidth / Zoom(), 1, MapWidth); }
    int SourceHeight() const { return std::clamp(ViewHeight / Zoom(), 1, MapHeight); }
    int MaxDispX() const { return MapWidth - SourceWidth(); }
    int MaxDispY() const { return MapHeight - SourceHeight(); }

    void StartDrag(int32_t x, int32_t y);
    // Moves the origin against the mouse by whole image pixels. A move that would take the
    // shown part past the right or bottom edge of the image is refused; at the left and top it
    // stops at the edge. Below one map pixel the moves add up at the anchor; true when the
    // origin moved (the view needs a repaint).
    bool DragTo(int32_t x, int32_t y);
    // Puts image pixel (x, y) in the middle of the zoomed view, as far as the image allows.
    void CentreOn(int32_t x, int32_t y);
    // Brings the shown part back inside the image (after the view was resized).
    void KeepInside();
};
