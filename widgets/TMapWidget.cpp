#include "widgets/TMapWidget.h"

#include <QMouseEvent>
#include <QPainter>

TMapWidget::TMapWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(MapWidth, MapHeight);
}

void TMapWidget::SetSource(const QImage* image, const bool* repaintOk, const TMapViewState* state) {
    m_image = image;
    m_repaintOk = repaintOk;
    m_state = state;
}

void TMapWidget::paintEvent(QPaintEvent*) {
    if (!m_image || !m_repaintOk || !*m_repaintOk || m_image->isNull())
        return;
    // The spot pixels carry a fourth byte of 0, which must not count as transparency. Qt
    // reads RGB32 pixels as 0xffRRGGBB only, so the bytes are copied with that byte set.
    const int w = m_image->width();
    const int h = m_image->height();
    if (m_opaque.size() != m_image->size())
        m_opaque = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(m_image->constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(m_opaque.scanLine(y));
        for (int x = 0; x < w; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    const QImage& rgb = m_opaque;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!m_state || !m_state->Large) {
        p.drawImage(QPoint(0, 0), rgb);
        return;
    }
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
