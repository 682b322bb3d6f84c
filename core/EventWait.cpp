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
    // A repeating timer, so that the dispatcher never blocks without one: a timer may fire a
    // little early, and a single-shot one started again from its own shot is lost under wine.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(timeoutMs < 0 ? 0 : timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        const int left = static_cast<int>(qMax<qint64>(1, deadline.remainingTime()));
        if (wake.interval() > left)
            wake.start(left);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void HandleEventsFor(int ms) {
    WaitForEvents([] { return false; }, ms);
}
