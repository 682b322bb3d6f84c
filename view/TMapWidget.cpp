/*
 * Paints a map image owned elsewhere, whole or enlarged, and passes mouse events on as signals in
 * widget pixels. SetSource keeps pointers, not copies, and paintEvent reads through them at each
 * paint, so a changed image, flag or view position shows at the next repaint.
 */
#include "TMapWidget.h"

#include <QMouseEvent>
#include <QPainter>

TMapWidget::TMapWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(MapWidth, MapHeight);
}

// The objects must live as long as the widget may paint. No repaint is requested here; that is
// left to the caller.
void TMapWidget::SetSource(const QImage* image, const bool* repaintOk, const TMapViewState* state) {
    m_image = image;
    m_repaintOk = repaintOk;
    m_state = state;
}

void TMapWidget::paintEvent(QPaintEvent*) {
    if (!m_image || !m_repaintOk || !*m_repaintOk || m_image->isNull())
        return;
    // The spot pixels carry a fourth byte of 0: the same bytes read as opaque RGB.
    const QImage rgb(m_image->constBits(), m_image->width(), m_image->height(),
                     m_image->bytesPerLine(), QImage::Format_RGB32);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!m_state || !m_state->Large) {
        p.drawImage(QPoint(0, 0), rgb);
        return;
    }
    // A quarter of each side is shown: a 640 by 480 image in a widget of that size gives a 160 by
    // 120 part, drawn at 4 times.
    const int sw = rgb.width() / 4;
    const int sh = rgb.height() / 4;
    const QRect source(m_state->DispX, m_state->DispY, sw, sh);
    const QRect inside = source.intersected(rgb.rect());
    const int sx = width() / sw;
    const int sy = height() / sh;
    // A drag can move the origin above or left of the image: show blank white there.
    if (inside != source)
        p.fillRect(rect(), Qt::white);
    if (inside.isEmpty())
        return;
    // With DispX at -10 and a factor of 4, drawing starts at x = 40, right of the white strip.
    const QRect target((inside.x() - source.x()) * sx, (inside.y() - source.y()) * sy,
                       inside.width() * sx, inside.height() * sy);
    p.drawImage(target, rgb, inside);
}

void TMapWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseDown(event->button(), event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void TMapWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void TMapWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseUp(event->button(), event->buttons(), event->modifiers(), pos.x(), pos.y());
}
