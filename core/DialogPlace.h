#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of `size` (with its frame) opens beside the window whose frame is `owner`, on
// the screen area `screen`: at the owner's right, else at its left, else below it, else above
// it. Where none of these fits, it stands as far right as the screen allows, but never over
// `keep` (a control of the owner that must stay reachable, such as its stop button). All
// rectangles in global coordinates; the result is the top left corner of the frame.
QPoint PlaceBeside(const QRect& owner, const QRect& keep, const QSize& size, const QRect& screen);
