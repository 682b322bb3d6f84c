// varnelo-cli: the window model without a window, for batch use and end-to-end runs.

#include "app/TVarneloCli.h"
#if VARNELO_HAVE_WEBENGINE
#include "app/WebEngineSandbox.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

int main(int argc, char** argv) {
    // Past the file size limit (ulimit -f) a write fails and says so, rather than the run
    // ending at once with its lock and temporaries left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // The reverse-geocoding dialog needs widgets and a web engine; the direct lookup neither.
    bool areacodes = false;
    bool direct = false;
    for (int i = 1; i < argc; ++i) {
        areacodes = areacodes || qstrcmp(argv[i], "--areacodes") == 0;
        direct = direct || qstrcmp(argv[i], "--areacodes-direct") == 0;
    }
    std::unique_ptr<QCoreApplication> app;
#if VARNELO_HAVE_WEBENGINE
    if (areacodes && !direct) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString sandbox = StartWebEngineWithoutSandboxAsRoot(geteuid() == 0);
        if (!sandbox.isEmpty())
            QTextStream(stderr) << "varnelo-cli: " << sandbox << "\n";
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    }
#else
    (void)areacodes, (void)direct;
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    TVarneloCli cli(out, err);
    if (const int bad = cli.CheckEncoding(argc, argv); bad >= 0)
        return bad;
    return cli.Run(app->arguments().mid(1));
}
