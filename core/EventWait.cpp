#include "core/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

bool WaitForEvents(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    // Without an application there is no dispatcher to block in, and no event to wait for.
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(timeoutMs < 0 ? 0 : timeoutMs));
        return done();
    }
    const QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(timeoutMs < 0 ? 0 : timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // A timer may fire a little early; the dispatcher must never block without one.
        if (!wake.isActive())
            wake.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void HandleEventsFor(int ms) {
    WaitForEvents([] { return false; }, ms);
}
