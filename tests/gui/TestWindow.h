#pragma once

// The main window on an empty program directory, driven through its widgets.

#include "GuiDriver.h"
#include "ModelFixture.h"
#include "Spots.h"
#include "TestDir.h"
#include "app/TVarneloForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

#include <memory>

// A main window on an empty program directory, with spots put straight into its list.
struct TWindow {
    TTestDir dir;
    std::unique_ptr<TVarneloForm> form;
    QWidget* map = nullptr;

    TWindow() {
        form = std::make_unique<TVarneloForm>(dir.Path());
        form->CreateDialogs();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was not shown");
        map = form->findChild<QWidget*>("PaintBox1");
    }
    TVarneloModel& Model() { return form->Model(); }

    const TKDataRec* Add(const QString& name, int x, int y, TKMType kind = kmtK_net,
                         bool enabled = true) {
        return Add(name, x, y, [&](TKDataRec& r) {
            r.KMType = kind;
            r.Enabled = enabled;
        });
    }
    // The same spot, changed by `adjust` before it is added.
    const TKDataRec* Add(const QString& name, int x, int y,
                         const std::function<void(TKDataRec&)>& adjust) {
        TKDataRec spot{.Active = true,
                       .Enabled = true,
                       .OnColor = true,
                       .KMType = kmtK_net,
                       .Name = name,
                       .Prefecture = QStringLiteral("東京都"),
                       .Keido = 139.0f,
                       .Ido = 35.0f,
                       .SKeido = QStringLiteral("139.0000"),
                       .SIdo = QStringLiteral("35.0000"),
                       .XPos = x,
                       .YPos = y,
                       .T100Index = 255};
        adjust(spot);
        return AddSpot(Model(), std::move(spot));
    }
    // Shows the spots as a start workflow leaves them.
    void Show() {
        form->SetListRowCount(Model().Table().Count());
        Model().ShowTableButtons();
        Model().RedrawMap(true);
    }
    template <class T = QAbstractButton> T* Get(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // Zoomed view with its origin at (dx, dy).
    void Zoom(int dx, int dy) {
        if (!form->Editor().View.Large)
            Get("Button5")->click();
        form->Editor().View.DispX = dx;
        form->Editor().View.DispY = dy;
    }
    // View position of map pixel (x, y) in the zoomed view.
    QPoint At(int x, int y) const {
        const TMapViewState& v = form->Editor().View;
        return QPoint((x - v.DispX) * 4 + 1, (y - v.DispY) * 4 + 2);
    }
    int SelectedRow() { return form->SelectedRow(); }
    QImage Grab() { return map->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Shortcuts go to the active window; a modal dialog that just closed may have left none.
inline void Activate(QWidget* w) {
    w->activateWindow();
    // A closed dialog gives the focus back later than it closes: a shortcut typed before that
    // would go to no window, so wait until the platform's focus is on this window too.
    if (!QTest::qWaitFor([&] {
            return QApplication::activeWindow() == w->window() &&
                   QGuiApplication::focusWindow() == w->window()->windowHandle();
        }))
        qWarning("the main window did not become active");
}

// A white base image with a 3 x 3 dot centred on each point.
inline void PutDots(TVarneloModel& m, const QList<QPoint>& dots) {
    QImage image = m.Images().BaseBitmap;
    image.fill(0xFFFFFFFF);
    for (const QPoint p : dots)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                image.setPixel(p.x() + dx, p.y() + dy, qRgb(0, 0, 200));
    m.SetMonitorImage(image);
}

inline void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Activate(w);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, key, mods);
}
