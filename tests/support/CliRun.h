#pragma once

#include "DemoData.h"

#include <QStringList>

// Runs varnelo-cli in this process, as its main does, with its output caught; a shared file's
// lock is waited for `lockWaitMs`.
TCliRun RunCli(const QStringList& args, int lockWaitMs = 200);
