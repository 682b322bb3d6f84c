#include "CliRun.h"

#include <QProcess>

TRun Cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli"), args);
    TRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
