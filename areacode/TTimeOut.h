#pragma once

#include <QObject>
#include <QTimer>

// A one-shot time-out: counts as timed out until started, and again after its time.
class TTimeOut : public QObject {
    Q_OBJECT
public:
    explicit TTimeOut(QObject* owner);
    void Start(int seconds);
    void Stop();
    bool IsTimeOut() const { return FIsTimeOut; }

private:
    QTimer* FTimer;
    bool FIsTimeOut = true;
};
