#pragma once

#include "core/FileLock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;
class TVarneloModel;

// What the arguments of varnelo-cli ask for.
struct TCliArgs {
    QString Dir;
    QString Command;
    int Site = 3;
    bool Help = false;
    bool Fit = false;
    bool Trace100 = false;
    bool AreaCodes = false;
    // The area codes from the geocoder itself, without the page.
    bool AreaCodesDirect = false;
    bool Save = false;
    bool Yes = false;
    QString ImportJson;
    QString ExportJson;
    QString ReviewList;
    QStringList FitImageFiles;
    int FitImages = 0;
};

// The command line's options, one row each: a flag sets its member, an option with a value
// checks and stores it. A new option is one more row.
struct TCliOption {
    const char* Name;
    // For an option with a value: what to say when the value is missing. Null for a flag.
    const char* Missing;
    // Stores the option (its value, for one that takes a value); a text when it is refused.
    std::function<QString(TCliArgs&, const QString& value)> Take;
};
const std::vector<TCliOption>& CliOptions();

// The commands, one row each: the start workflow of the model that each one runs.
struct TCliCommand {
    const char* Name;
    bool (TVarneloModel::*Start)();
};
const std::vector<TCliCommand>& CliCommands();

// The arguments read, or why they cannot be (what the program says before its usage).
struct TCliParse {
    TCliArgs Args;
    QString Error;
};
TCliParse ParseCliArgs(const QStringList& args);
// Why the run must not start: an output (--export-json, --review-list) that is one of the
// program folder `dir`'s own files, or the same file as another output or input of the run.
// Empty when it may.
QString RefusedOutputs(const TCliArgs& a, const QString& dir);

// varnelo-cli as a function, so that tests run it in their own process: `Run` takes the
// arguments without the program's name and returns the exit status. Messages go to `err`,
// one line each, the status line to `out`.
class TVarneloCli {
public:
    TVarneloCli(QTextStream& out, QTextStream& err);
    // The folder of the executable, which holds the program folder unless --dir names one
    // (default: the running executable's).
    void SetExecutableDir(const QString& dir) { m_exeDir = dir; }
    // How long a shared file's lock is waited for before the run gives up (tests wait less).
    void SetLockWait(int ms) { m_lockWaitMs = ms; }
    int Run(const QStringList& args);
    // The program's raw arguments: the exit status 2 with the usage when one is not UTF-8 (a
    // file name such a byte is in would be read and written under another name), else -1.
    int CheckEncoding(int argc, const char* const* argv);

    static const char* const Usage;

private:
    int BadArguments(const QString& why);
    int RunCommand(const TCliArgs& a, const QString& dir);

    QTextStream& m_out;
    QTextStream& m_err;
    QString m_exeDir;
    int m_lockWaitMs = TFileLock::DefaultWaitMs;
};
