// varnelo-cli: the window model without a window, for batch use and end-to-end runs.

#include "app/ConsoleOutput.h"
#include "app/TVarneloCli.h"
#include "app/WebEngineSandbox.h"
#include "core/Platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // Past the file size limit (ulimit -f) a write fails and says so, rather than the run
    // ending at once with its lock and temporaries left behind.
    Platform::IgnoreFileSizeSignal();
    // The reverse-geocoding dialog needs widgets and a web engine; the direct lookup neither.
    bool page = false;
    bool direct = !VARNELO_HAVE_WEBENGINE;
    for (int i = 1; i < argc; ++i) {
        page = page || qstrcmp(argv[i], "--areacodes") == 0;
        direct = direct || qstrcmp(argv[i], "--areacodes-direct") == 0;
    }
    std::unique_ptr<QCoreApplication> app;
    if (page && !direct) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#if VARNELO_HAVE_WEBENGINE
        const QString sandbox = StartWebEngineWithoutSandboxAsRoot(Platform::IsSuperuser());
        if (!sandbox.isEmpty())
            QTextStream(stderr) << "varnelo-cli: " << sandbox << "\n";
#endif
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const std::unique_ptr<QIODevice> outConsole = ConsoleDevice(stdout);
    const std::unique_ptr<QIODevice> errConsole = ConsoleDevice(stderr);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (outConsole)
        out.setDevice(outConsole.get());
    if (errConsole)
        err.setDevice(errConsole.get());
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    TVarneloCli cli(out, err);
#ifndef _WIN32
    // Windows hands the arguments over as UTF-16 (QCoreApplication::arguments), whatever the
    // code page of argv.
    if (const int bad = cli.CheckEncoding(argc, argv); bad >= 0)
        return bad;
#endif
    return cli.Run(app->arguments().mid(1));
}
