/*
 * Picks a spot for a window by testing four fixed positions around the owner, and falls back to a
 * clamped one when none lies wholly on the screen. Only the fallback looks at the control to keep
 * reachable.
 */
#include "core/DialogPlace.h"

#include <algorithm>

namespace {
// Moves `r` into `screen` as far as it fits.
QRect Clamped(QRect r, const QRect& screen) {
    // The left edge is applied last, so a window wider than the screen keeps its left side
    // visible. QRect::right() is left + width - 1, hence the + 1.
    r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() + 1 - r.width())));
    r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() + 1 - r.height())));
    return r;
}
} // namespace

QPoint PlaceBeside(const QRect& owner, const QRect& keep, const QSize& size, const QRect& screen) {
    const int gap = 4;
    const QPoint tries[] = {
        {owner.right() + 1 + gap, owner.top()},
        {owner.left() - gap - size.width(), owner.top()},
        {owner.left(), owner.bottom() + 1 + gap},
        {owner.left(), owner.top() - gap - size.height()},
    };
    for (const QPoint& p : tries)
        if (screen.contains(QRect(p, size)))
            return p;
    QRect r = Clamped(QRect(tries[0], size), screen);
    if (keep.isValid() && r.intersects(keep)) {
        // Below the control if there is room, else to its right.
        QRect below = Clamped(QRect(QPoint(r.left(), keep.bottom() + 1 + gap), size), screen);
        QRect right = Clamped(QRect(QPoint(keep.right() + 1 + gap, r.top()), size), screen);
        // Clamping may have pushed either candidate back over the control, so each is tested
        // again.
        if (!below.intersects(keep))
            r = below;
        else if (!right.intersects(keep))
            r = right;
    }
    return r.topLeft();
}
