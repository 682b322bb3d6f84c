#pragma once

// main() of a test that runs real Qt WebEngine: Chromium's sandbox does not start as root.

#include <QApplication>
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

// Runs script in the page's main world and waits for its result.
inline QVariant Eval(QWebEngineView* view, const QString& script) {
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& r) {
        result = r;
        done = true;
    });
    for (int i = 0; !done && i < 1000; ++i)
        QTest::qWait(10);
    return result;
}

#define VARNELO_WEB_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char** argv) {                                                              \
        PrepareWebEngine();                                                                        \
        QApplication app(argc, argv);                                                              \
        TestClass t;                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
