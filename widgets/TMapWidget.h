#pragma once

#include "render/TMapViewState.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

// The map view: shows the last display image, at its own size or enlarged four times, and
// hands every mouse event on. It never draws spots itself; over the standard view it outlines
// the part that the zoomed view shows and rings the selection marker, so both can be found.
class TMapWidget : public QWidget {
    Q_OBJECT
public:
    explicit TMapWidget(QWidget* parent = nullptr);
    // What to show: the display image while `repaintOk` gives true, placed as `*state` says.
    void SetSource(const QImage* image, std::function<bool()> repaintOk,
                   const TMapViewState* state);
    // Where the last redraw drew the selection marker, if it drew one.
    void SetMarker(const std::optional<QPoint>* marker) { m_marker = marker; }

signals:
    // `buttons` holds every button down at the event, the pressed one included.
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                 int x, int y);
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const QImage* m_image = nullptr;
    std::function<bool()> m_repaintOk;
    const TMapViewState* m_state = nullptr;
    const std::optional<QPoint>* m_marker = nullptr;
    // The display image as opaque RGB, refilled at every paint.
    QImage m_opaque;
};
