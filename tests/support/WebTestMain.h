#pragma once

// main() of a test that runs real Qt WebEngine: Chromium's sandbox does not start as root.

#include "core/EventWait.h"

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

inline void PrepareWebEngine() {
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Runs script in the page's main world and waits for its result. The waits of these tests
// block in the event dispatcher: QTest::qWait's sleeps between passes slow the web engine down.
inline QVariant Eval(QWebEngineView* view, const QString& script) {
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view->page()->runJavaScript(script, [state](const QVariant& r) { *state = {true, r}; });
    WaitForEvents([&] { return state->first; }, 10000);
    return state->second;
}

// Waits until `done` gives true, at most `ms` milliseconds; asks again every 10 ms, for a
// `done` that no event of this thread changes.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QTimer poll;
    poll.start(10);
    return WaitForEvents(done, ms);
}

#define VARNELO_WEB_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char** argv) {                                                              \
        PrepareWebEngine();                                                                        \
        QApplication app(argc, argv);                                                              \
        TestClass t;                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
