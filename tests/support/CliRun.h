#pragma once

#include <QString>
#include <QStringList>

// One run of the built varnelo-cli: exit code (-1 when it crashed or hung), stdout, stderr.
struct TRun {
    int code = -1;
    QString out, err;
};
TRun Cli(const QStringList& args);
