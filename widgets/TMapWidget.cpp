#include "widgets/TMapWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

TMapWidget::TMapWidget(QWidget* parent) : QWidget(parent) {
    resize(MapWidth, MapHeight);
    // Moves without a button tell where the zoomed view should open.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void TMapWidget::SetSource(const QImage* image, std::function<bool()> repaintOk,
                           const TMapViewState* state) {
    m_image = image;
    m_repaintOk = std::move(repaintOk);
    m_state = state;
}

void TMapWidget::paintEvent(QPaintEvent*) {
    if (!m_image || !m_repaintOk || !m_repaintOk() || m_image->isNull())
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
        // At the view's whole factor, each map pixel a square block of view pixels; a view
        // larger than that shows it in the top left corner.
        const int k = m_state ? std::max(1, m_state->Scale) : 1;
        if (width() > w * k || height() > h * k)
            p.fillRect(rect(), palette().window());
        p.drawImage(QRect(0, 0, w * k, h * k), rgb);
        if (!m_state)
            return;
        // Where the zoomed view lies, and the marker of a double-clicked row, made easy to
        // see among the dots; both half transparent, so no dot is hidden.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(255, 140, 0, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m_state->DispX * k + 0.5, m_state->DispY * k + 0.5,
                          m_state->SourceWidth() * k - 1, m_state->SourceHeight() * k - 1));
        if (m_marker && *m_marker) {
            const QPointF c(((*m_marker)->x() + 0.5) * k, ((*m_marker)->y() + 0.5) * k);
            p.setPen(QPen(QColor(255, 0, 0, 220), 2));
            p.drawEllipse(c, 8.0 * k, 8.0 * k);
            p.setPen(QPen(QColor(255, 255, 255, 200), 1));
            p.drawEllipse(c, 10.5 * k, 10.5 * k);
        }
        return;
    }
    const int z = m_state->Zoom();
    const QRect source(m_state->DispX, m_state->DispY, m_state->SourceWidth(),
                       m_state->SourceHeight());
    const QRect inside = source.intersected(rgb.rect());
    // Outside the image (an origin set before the view kept inside it) shows blank white.
    if (inside != source || width() > source.width() * z || height() > source.height() * z)
        p.fillRect(rect(), Qt::white);
    if (inside.isEmpty())
        return;
    const QRect target((inside.x() - source.x()) * z, (inside.y() - source.y()) * z,
                       inside.width() * z, inside.height() * z);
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

void TMapWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit MouseLeave();
}
