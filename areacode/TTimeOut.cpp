#include "areacode/TTimeOut.h"

TTimeOut::TTimeOut(QObject* owner) : QObject(owner), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FTimer->stop();
        FIsTimeOut = true;
    });
}

void TTimeOut::Start(int seconds) {
    FTimer->stop();
    FIsTimeOut = false;
    FTimer->setInterval(seconds * 1000);
    FTimer->start();
}

void TTimeOut::Stop() {
    FTimer->stop();
    FIsTimeOut = true;
}
