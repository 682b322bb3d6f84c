/*
 * Runs the program from its command line. The arguments are parsed through two tables, one of
 * options and one of commands, into a TCliArgs that the rest only reads. Run then settles the
 * program folder, locks and cleans it, and RunCommand builds the view and the model, starts the
 * chosen command and works through the requested steps in a fixed order. The view's error count
 * links the steps: once it is above zero, the remaining ones are reported as skipped. The exit
 * status is 2 for arguments that are refused, 1 for a run that failed and 0 for success.
 */
#include "app/TVarneloCli.h"

#include "app/AreaCodeLookups.h"
#include "app/TCliView.h"
#include "core/Errors.h"
#include "core/Platform.h"
#include "model/ProgramDir.h"
#include "model/TVarneloModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

// Printed to `out` for --help and to `err` after a refused argument. It is not generated from the
// tables below, so a new row there needs its text here as well. The #if branches describe what the
// particular build does.
const char* const TVarneloCli::Usage =
    "usage: varnelo-cli [--dir DIR] new|resume|reedit|update [--site 1|2|3] [--fit] [--trace100] "
    "[--areacodes | --areacodes-direct] [--save [--yes]]\n"
    "                   [--import-json FILE] [--export-json FILE] [--fit-image FILE ...]\n"
    "                   [--fit-images N] [--review-list FILE]\n"
    "  new       download the station lists and the monitor image, make a new table\n"
    "  resume    continue the table of Kansokuten.tmp\n"
    "  reedit    edit Kansokuten.dat again\n"
    "  update    bring Kansokuten.dat to today's station lists, keeping what it decided;\n"
    "            the changes go to Kansokuten.update.txt with --save\n"
#ifdef _WIN32
    "  --dir     program directory (default: the executable's folder)\n"
#else
    "  --dir     program directory (default: the executable's folder when it holds\n"
    "            Kyoshin.ini, else the user's data folder, filled from share/varnelo)\n"
#endif
    "  --site    monitor site button (default 3)\n"
    "  --fit     fit the table to the monitor image (\"自動補正\")\n"
    "  --fit-image FILE  a further monitor image (PNG or GIF) for --fit; repeatable\n"
    "  --fit-images N  --fit reads N fetched images of the site, 5 s apart, going back\n"
    "            from the usual one (at most 12)\n"
    "  --trace100  import Trace100.dat\n"
#if VARNELO_HAVE_WEBENGINE
    "  --areacodes look up the area codes that spots lack through PosToAddress.html\n"
    "            (on the offscreen platform unless QT_QPA_PLATFORM says otherwise)\n"
    "  --areacodes-direct  the same without the page: ask the geocoder of Kyoshin.ini\n"
    "            ([AreaCode] Geocoder=) itself, as the page does; no window system needed\n"
#else
    "  --areacodes look up the area codes that spots lack, asking the geocoder of\n"
    "            Kyoshin.ini ([AreaCode] Geocoder=) as PosToAddress.html does\n"
    "  --areacodes-direct  the same as --areacodes in this build, which has no web engine\n"
#endif
    "  --save    save Kansokuten.tmp, then Kansokuten.dat; --yes answers Yes when the\n"
    "            table is incomplete (No without it)\n"
    "  --import-json FILE  give the spots the pixels of a public station table\n"
    "            (intensity-points.json), right after the start\n"
    "  --export-json FILE  write the table as a public station table, last of all;\n"
    "            an existing FILE is updated, keeping what else it holds\n"
    "  --review-list FILE  write the stations that still need a look, in the order of\n"
    "            the review queue, as tab-separated UTF-8 text, after every other step\n";

namespace {
// An option that sets a flag.
TCliOption Flag(const char* name, bool TCliArgs::*member) {
    // The null Missing tells ParseCliArgs that no value follows, so the next argument is left
    // alone. The member pointer lets one function serve all the bool fields.
    return {name, nullptr, [member](TCliArgs& a, const QString&) {
                a.*member = true;
                return QString();
            }};
}

// An option that names a file or folder; an empty name is as good as none, and an option in its
// place was left without its file ("./-h" names a file of that name).
TCliOption Name(const char* name, const char* missing,
                const std::function<void(TCliArgs&, const QString&)>& store) {
    return {name, missing, [missing, store](TCliArgs& a, const QString& v) {
                if (v.isEmpty())
                    return QString::fromUtf8(missing);
                // The table is looked up when a value is parsed, not when the row is made: rows
                // are made while CliOptions() is still filling its static table, and calling it
                // then would re-enter that initialisation. The check catches "--export-json
                // --save", which would otherwise write to a file named "--save" and save nothing.
                const auto& options = CliOptions();
                if (std::any_of(options.cbegin(), options.cend(),
                                [&](const TCliOption& o) { return v == o.Name; }))
                    return QStringLiteral("%1, not the option '%2' (write ./%2 for a file of "
                                          "that name)")
                        .arg(QString::fromUtf8(missing), v);
                store(a, v);
                return QString();
            }};
}
} // namespace

const std::vector<TCliOption>& CliOptions() {
    // Built once, on the first call, and shared afterwards. Parsing takes the first row whose name
    // matches, so names must be unique; the order of the rows has no other effect on parsing.
    static const std::vector<TCliOption> options{
        Flag("--help", &TCliArgs::Help),
        Flag("-h", &TCliArgs::Help),
        Name("--dir", "--dir needs a directory", [](TCliArgs& a, const QString& v) { a.Dir = v; }),
        {"--site", "--site needs 1, 2 or 3",
         [](TCliArgs& a, const QString& v) {
             // Compared as text, so " 1" and "01" are refused and toInt() below cannot fail.
             if (v != "1" && v != "2" && v != "3")
                 return QStringLiteral("--site takes 1, 2 or 3, not '%1'").arg(v);
             a.Site = v.toInt();
             return QString();
         }},
        Flag("--fit", &TCliArgs::Fit),
        Name("--fit-image", "--fit-image needs a file",
             [](TCliArgs& a, const QString& v) { a.FitImageFiles.append(v); }),
        {"--fit-images", "--fit-images takes a number from 1 to 12",
         [](TCliArgs& a, const QString& v) {
             // Digits alone: toInt() would take blanks around them.
             bool ok = !v.isEmpty() && std::all_of(v.cbegin(), v.cend(),
                                                   [](QChar c) { return c >= u'0' && c <= u'9'; });
             // A number too large for int passes the digit test, but toInt() then sets `ok` to
             // false. An empty value or one with a sign, such as "+3", never reaches toInt().
             a.FitImages = ok ? v.toInt(&ok) : 0;
             if (!ok || a.FitImages < 1 || a.FitImages > TVarneloModel::FitImageLimit)
                 return QStringLiteral("--fit-images takes a number from 1 to 12");
             return QString();
         }},
        Flag("--trace100", &TCliArgs::Trace100),
        Flag("--areacodes", &TCliArgs::AreaCodes),
        Flag("--areacodes-direct", &TCliArgs::AreaCodesDirect),
        Name("--import-json", "--import-json needs a file",
             [](TCliArgs& a, const QString& v) { a.ImportJson = v; }),
        Name("--export-json", "--export-json needs a file",
             [](TCliArgs& a, const QString& v) { a.ExportJson = v; }),
        Name("--review-list", "--review-list needs a file",
             [](TCliArgs& a, const QString& v) { a.ReviewList = v; }),
        Flag("--save", &TCliArgs::Save),
        Flag("--yes", &TCliArgs::Yes),
    };
    return options;
}

const std::vector<TCliCommand>& CliCommands() {
    // Each row holds a pointer to a member function of the model, which RunCommand calls on its
    // own model object. The functions share one signature and return whether the start succeeded.
    static const std::vector<TCliCommand> commands{
        {"new", &TVarneloModel::CreateDat},
        {"resume", &TVarneloModel::EditTempData},
        {"reedit", &TVarneloModel::EditData},
        {"update", &TVarneloModel::UpdateDat},
    };
    return commands;
}

// Reads the arguments from left to right and stops at the first one it refuses. Rules that involve
// several options wait until the loop has ended, so that "--yes new --save" is as good as "new
// --save --yes". When Error is set, Args holds only what was read up to that point.
TCliParse ParseCliArgs(const QStringList& args) {
    TCliParse p;
    TCliArgs& a = p.Args;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto& options = CliOptions();
        const auto option = std::find_if(options.cbegin(), options.cend(),
                                         [&](const TCliOption& o) { return arg == o.Name; });
        if (option != options.cend()) {
            // `i` moves on only for an option that takes a value. With "--dir" as the last of
            // three arguments, i goes from 2 to 3, which is the size, and the row's Missing text
            // becomes the error. Otherwise args[i] below is the value, and the loop's own ++i then
            // steps past it.
            if (option->Missing && ++i >= args.size()) {
                p.Error = QString::fromUtf8(option->Missing);
                return p;
            }
            p.Error = option->Take(a, option->Missing ? args[i] : QString());
            // --help answers at once, with the folder that the arguments before it name.
            if (!p.Error.isEmpty() || a.Help)
                return p;
            continue;
        }
        const auto& commands = CliCommands();
        const bool isCommand =
            std::any_of(commands.cbegin(), commands.cend(),
                        [&](const TCliCommand& c) { return arg == QLatin1StringView(c.Name); });
        // Only the first command is accepted; in "new update" the second word falls through and is
        // reported as an unknown argument.
        if (a.Command.isEmpty() && isCommand) {
            a.Command = arg;
            continue;
        }
        p.Error = QStringLiteral("unknown argument '%1'").arg(arg);
        return p;
    }
    // The first rule broken is the one reported. The image count includes the start image, which
    // is there even without --fit-images, hence max(..., 1). With a limit of 12, --fit-images 3
    // and ten --fit-image files make 3 + 10 = 13 and are refused; without --fit-images, eleven
    // files make 12 and pass.
    if (a.Command.isEmpty())
        p.Error = QStringLiteral("no command given");
    else if (a.Yes && !a.Save)
        p.Error = QStringLiteral("--yes goes with --save");
    else if ((a.FitImages > 0 || !a.FitImageFiles.isEmpty()) && !a.Fit)
        p.Error = QStringLiteral("--fit-image and --fit-images go with --fit");
    else if (std::max(a.FitImages, 1) + a.FitImageFiles.size() > TVarneloModel::FitImageLimit)
        p.Error = QStringLiteral("--fit reads at most %1 images: the start image, %2 more of the "
                                 "site and %3 --fit-image files are %4")
                      .arg(TVarneloModel::FitImageLimit)
                      .arg(std::max(a.FitImages, 1) - 1)
                      .arg(a.FitImageFiles.size())
                      .arg(std::max(a.FitImages, 1) + a.FitImageFiles.size());
    else if (!a.Dir.isEmpty() && !QFileInfo(a.Dir).isDir())
        p.Error = QStringLiteral("'%1' is not a directory").arg(a.Dir);
    return p;
}

QString RefusedOutputs(const TCliArgs& a, const QString& dir) {
    // The order matters to the loop below: the two outputs must be at 0 and 1 and the import at 2,
    // with the fit images after them. An output that was not asked for stays in the list as an
    // empty name, which keeps these positions fixed.
    QList<QPair<QString, QString>> files;
    files << qMakePair(QStringLiteral("--export-json"), a.ExportJson)
          << qMakePair(QStringLiteral("--review-list"), a.ReviewList)
          << qMakePair(QStringLiteral("--import-json"), a.ImportJson);
    for (const QString& image : a.FitImageFiles)
        files << qMakePair(QStringLiteral("--fit-image"), image);
    // The outputs come first; each is checked against everything after it. The export may
    // update the public table that the import read: it keeps what it does not own.
    for (qsizetype i = 0; i < 2; ++i) {
        if (files[i].second.isEmpty())
            continue;
        // For the export, `others` starts as the review list, the import and the images, so index
        // 1 is the import, which is the one input it may share. For the review list, `others`
        // starts at the import, so that file stays protected. The pair of outputs is compared
        // once, in the export's turn.
        auto others = files.mid(i + 1);
        if (i == 0)
            others.removeAt(1);
        const QString why = RefusedOutput(dir, files[i].second, others);
        if (!why.isEmpty())
            return files[i].first + QStringLiteral(": ") + why;
    }
    return {};
}

// The default folder comes from Qt's application object, so one must exist before this constructor
// runs. Both streams are kept by reference and must outlive the object.
TVarneloCli::TVarneloCli(QTextStream& out, QTextStream& err)
    : m_out(out), m_err(err), m_exeDir(QCoreApplication::applicationDirPath()) {}

int TVarneloCli::BadArguments(const QString& why) {
    m_err << "varnelo-cli: " << why << "\n" << Usage;
    m_err.flush();
    return 2;
}

// Starts at 1 because argv[0] is the program's name. The result -1 means "go on", as it cannot be
// mistaken for an exit status of the program.
int TVarneloCli::CheckEncoding(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // A stateless decoder also reports a character cut off at the end of the argument as an
        // error; one that keeps state would wait for the rest. A new decoder for each argument
        // keeps errors apart.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8(QByteArrayView(argv[i]));
        if (utf8.hasError())
            return BadArguments(QStringLiteral("argument %1 (%2) is not UTF-8; names of files "
                                               "must be")
                                    .arg(i)
                                    .arg(decoded));
    }
    return -1;
}

// Everything that can refuse the run comes before RunCommand, where the model is first created.
// The streams are flushed on each way out, so that the output is complete when the caller gets the
// status.
int TVarneloCli::Run(const QStringList& args) {
    const TCliParse parsed = ParseCliArgs(args);
    const TCliArgs& a = parsed.Args;
    // Looked at before Error: parsing stops at --help, so nothing after it is judged. "--help
    // --bogus" prints the usage, while "--bogus --help" is refused.
    if (a.Help) {
        m_out << Usage << ProgramDirLine(ChooseProgramDir(m_exeDir, a.Dir)) << "\n";
        m_out.flush();
        return 0;
    }
    if (!parsed.Error.isEmpty())
        return BadArguments(parsed.Error);
    QString dir;
    // Declared outside the try block so that the lock lasts until Run returns, and so covers the
    // whole of RunCommand. It is optional because it can be taken only once the folder is known.
    std::optional<TFileLock> folderLock;
    try {
        const TProgramDir chosen = ResolveProgramDir(m_exeDir, a.Dir);
        dir = chosen.Path;
        // Checked before the lock is taken and the folder cleaned, but after the folder is
        // resolved, since the check needs its path.
        const QString refused = RefusedOutputs(a, dir);
        if (!refused.isEmpty()) {
            m_err << "varnelo-cli: " << refused << QStringLiteral("。何もしていません\n");
            m_err.flush();
            return 2;
        }
        // One run at a time in a folder: two would save over each other's table.
        folderLock.emplace(dir, TFileLock::lsFolder, 0);
        // Cleaning must follow the lock; otherwise it could touch the files of a run still at work
        // in the same folder.
        for (const QString& restored : CleanProgramDir(dir))
            m_err << "varnelo-cli: " << restored << "\n";
        const QString note = ProgramDirNote(chosen);
        if (!note.isEmpty())
            m_err << "varnelo-cli: " << note << "\n";
    } catch (const std::exception& e) {
        m_err << "varnelo-cli: " << ErrorText(e) << QStringLiteral("何もしていません。\n");
        m_err.flush();
        return 1;
    }
#if VARNELO_HAVE_WEBENGINE
    // Chromium stops the whole program when it finds itself root with its sandbox on. main()
    // starts it without one as root; a caller that made its application otherwise is refused.
    if (a.AreaCodes && !a.AreaCodesDirect && Platform::IsSuperuser() &&
        !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")) {
        m_err << "varnelo-cli: --areacodes runs a web engine, whose sandbox does not start as "
                 "root; set QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox to run it without one\n";
        m_err.flush();
        return 1;
    }
#endif
    const int code = RunCommand(a, dir);
    m_out.flush();
    m_err.flush();
    return code;
}

// Expects arguments that ParseCliArgs accepted: the command's row is used below without a test for
// "not found". The view is declared before the model because the model works through it, and is
// therefore destroyed after it.
int TVarneloCli::RunCommand(const TCliArgs& a, const QString& dir) {
    TCliView view(m_out, m_err, a.Yes);
    TVarneloModel model(view, dir);
    model.SetLockWait(m_lockWaitMs);
    // Only chooses the lookup; the lookup itself is made when the model calls for it.
    UseAreaCodeLookup(model, view, a.AreaCodesDirect);
    model.Create();
    // The option counts from 1 and the model's buttons from 0, so the default 3 becomes button 2.
    model.SetSiteButton(a.Site - 1);
    const auto& commands = CliCommands();
    const auto command =
        std::find_if(commands.cbegin(), commands.cend(),
                     [&](const TCliCommand& c) { return a.Command == QLatin1StringView(c.Name); });
    // What the start reads with (the calibration stored, the code list) must be sound too.
    bool started = false;
    // Create() and SetSiteButton() return nothing that is looked at here; an error in them shows
    // only in the view's count. `started` then stays false, which also rules out the steps below.
    if (view.ErrorCount() > 0)
        view.ShowMessage(QStringLiteral("varnelo-cli: %1 was not run, because an earlier step "
                                        "reported an error")
                             .arg(a.Command));
    else
        started = (model.*(command->Start))();
    // The update's counts, for scripts that read what changed.
    if (started && model.UpdateReport())
        m_out << model.UpdateSummary() << "\n";
    // The steps after the start, in their order: what each does, and what is said when it is
    // not run. After the first error no step runs: what a failed step left in memory (a table
    // without its image's detection, an import refused) must reach no file, and a later step
    // would work from it.
    struct TStep {
        bool Asked;
        // Placed in the middle of a sentence, so it needs no capital and no full stop:
        // "varnelo-cli: nothing was saved, because an earlier step reported an error".
        const char* Skipped;
        std::function<void()> Run;
    };
    // The order of the rows is the order of execution, whatever the order of the options: the
    // table is changed first, then saved, then exported and listed. The functions capture locals
    // by reference and must not outlive this call.
    const std::vector<TStep> steps{
        {!a.ImportJson.isEmpty(), "--import-json was not run",
         [&] { model.ImportPublicTable(a.ImportJson); }},
        {a.Fit, "--fit was not run",
         [&] {
             // Counts of 0 and 1 both mean the start image alone, so nothing is fetched. Below,
             // AddFitImage stands to the left of && so that each file is tried even after one has
             // failed; the other way round, the first failure would skip the rest.
             bool imagesRead = a.FitImages <= 1 || model.FetchFitImages(a.FitImages);
             for (const QString& file : a.FitImageFiles)
                 imagesRead = model.AddFitImage(file) && imagesRead;
             // A fit on fewer images than asked for would look like one on all of them.
             if (imagesRead)
                 model.AutoFit();
         }},
        {a.Trace100, "--trace100 was not run", [&] { model.ImportTrace100(); }},
        {a.AreaCodes || a.AreaCodesDirect, "--areacodes was not run",
         [&] { model.AssignAreaCodes(); }},
        {a.Save, "nothing was saved",
         [&] {
             model.SaveWork();
             model.SaveData();
         }},
        {!a.ExportJson.isEmpty(), "nothing was exported",
         [&] { model.ExportPublicTable(a.ExportJson); }},
        {!a.ReviewList.isEmpty(), "no review list was written",
         [&] { model.WriteReviewList(a.ReviewList); }},
    };
    // A start that failed gives an empty list, so the steps are neither run nor reported one by
    // one.
    for (const TStep& step : started ? steps : std::vector<TStep>{}) {
        if (!step.Asked)
            continue;
        // The count is read again before each step, so an error in one step stops those after it.
        // If --fit fails in a run with --save and --export-json, both get their own line here and
        // neither file is written by its step.
        if (view.ErrorCount() > 0)
            view.ShowMessage(QStringLiteral("varnelo-cli: %1, because an earlier step reported an "
                                            "error")
                                 .arg(QString::fromUtf8(step.Skipped)));
        else
            step.Run();
    }
    // A failed lookup leaves the table sound (it is saved), but the run did not do its work.
    const bool lookupsFailed = model.AreaCodeLookupFailures() > 0;
    // Lookup failures are tested apart from the error count, so they do not hold back the steps
    // above but still make the status 1.
    return started && view.ErrorCount() == 0 && !lookupsFailed ? 0 : 1;
}
