/*
 * Points both output streams at the result's strings and flushes them before returning, since
 * QTextStream holds back what it is given.
 */
#include "CliRun.h"

#include "app/TVarneloCli.h"

#include <QTextStream>

TCliRun RunCli(const QStringList& args, int lockWaitMs) {
    TCliRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    TVarneloCli cli(out, err);
    cli.SetExecutableDir(QStringLiteral(VARNELO_BIN_DIR));
    cli.SetLockWait(lockWaitMs);
    r.code = cli.Run(args);
    out.flush();
    err.flush();
    return r;
}
