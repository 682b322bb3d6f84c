#pragma once

#include "DemoData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs varnelo-cli in this process, as its main does, with its output caught; a shared file's
// lock is waited for `lockWaitMs`.
TCliRun RunCli(const QStringList& args, int lockWaitMs = 200);

// What a varnelo-cli process wrote, as text: Windows' C runtime ends each line of a redirected
// stream with CR LF, which Linux's does not.
inline QString CliOutput(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
#ifdef _WIN32
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}
