#pragma once

// Helpers for driving the real widgets: answering modal dialogs and sending mouse events.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers every modal dialog that opens while it lives: message boxes from a script of
// buttons (Ok or Yes when the script runs out), other dialogs through a handler.
class TModalDriver : public QObject {
public:
    TModalDriver() {
        connect(&m_timer, &QTimer::timeout, this, &TModalDriver::Poll);
        m_timer.start(5);
    }

    QStringList Texts;
    QList<QMessageBox::Icon> Icons;
    QList<QMessageBox::StandardButton> Answers;
    // Gets a dialog other than a message box; must close it.
    std::function<void(QDialog*)> OnDialog;
    int Dialogs = 0;

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_handled)
            return;
        m_handled = w;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Texts.append(box->text());
            Icons.append(box->icon());
            QMessageBox::StandardButton answer =
                box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            if (!Answers.isEmpty())
                answer = Answers.takeFirst();
            box->button(answer)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            ++Dialogs;
            if (OnDialog)
                OnDialog(dialog);
            else
                dialog->reject();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_handled;
};

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A press and release of one button.
inline void Click(QWidget* w, QPoint at, Qt::MouseButton button,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(w, QEvent::MouseButtonPress, at, button, button, mods);
    SendMouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton, mods);
}
