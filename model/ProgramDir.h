#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Where the program keeps its files. A build tree or a portable copy keeps them beside the
// executable (its folder holds Kyoshin.ini); an installed program keeps them in the user's data
// folder, filled from the shipped share/varnelo folder; --dir DIR overrides both. On Windows
// the executable's folder is the program folder whatever it holds.
enum class TProgramDirKind { pdArgument, pdExecutable, pdDataFolder };

struct TProgramDir {
    QString Path;
    TProgramDirKind Kind = TProgramDirKind::pdExecutable;
    // The shipped folder the data folder is filled from (empty when not a data folder).
    QString ShareDir;
    // Files copied in at this start, relative to Path.
    QStringList Copied;
};

// The user's data folder of the program, the same for the window and varnelo-cli whatever
// their application names: for example ~/.local/share/varnelo.
QString DefaultDataDir();
// The shipped runtime files of an installed executable: <exeDir>/../share/varnelo.
QString ShareDirFor(const QString& exeDir);

// Picks the folder without touching the disk.
TProgramDir ChooseProgramDir(const QString& exeDir, const QString& dirArg,
                             const QString& dataDir = DefaultDataDir());
// Copies every shipped file (recursively) that the folder lacks; never replaces anything that
// is there, be it a file, a folder or a link. Throws EVarnelo when the folder cannot be made or
// a file cannot be copied.
void FillProgramDir(TProgramDir& dir);
// ChooseProgramDir, then FillProgramDir for a data folder.
TProgramDir ResolveProgramDir(const QString& exeDir, const QString& dirArg,
                              const QString& dataDir = DefaultDataDir());

// One line for the window's caption or about box: "program folder: /home/me/.local/share/varnelo".
QString ProgramDirLine(const TProgramDir& dir);

// What the operator must be told about the folder before anything runs, or empty: an installed
// program whose shipped files are missing has no Kyoshin.ini, so no monitor sites, and takes the
// station lists from the public server. Any other folder without Kyoshin.ini is the operator's
// choice and says nothing.
QString ProgramDirNote(const TProgramDir& dir);

// The files that the program reads or writes in its folder, by name: the table, its work file,
// their marks, the update's report, the settings, the station lists, the page and its table.
QStringList ProgramFileNames();
// Why a run in the program folder `dir` must not write `output` (a name as given, relative to
// the current folder): it is one of the folder's own files (ProgramFileNames), through a link or
// a second name too, or the same file as one of `others` (the run's other inputs and outputs,
// by what names them: "--import-json FILE"). Empty when it may.
QString RefusedOutput(const QString& dir, const QString& output,
                      const QList<QPair<QString, QString>>& others = {});

// Puts back the old bytes of a file that a run killed during a write in place left half
// written (in the program folder, or where its table's link leads), and removes the temporary
// files and locks that a run killed in the middle of a save or an export left in the program
// folder (only the program's own names, and only what no run holds). Called once the folder's
// lock is held, before anything else is read or written. Returns what the operator must be
// told: each file put back.
QStringList CleanProgramDir(const QString& dir);
