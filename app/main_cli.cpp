// varnelo-cli: the window model without a window, for batch use and end-to-end runs.

#include "app/AreaCodeDialog.h"
#include "app/TCliView.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "model/ProgramDir.h"
#include "model/TVarneloModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

#include <unistd.h>

namespace {
const char* const kUsage =
    "usage: varnelo-cli [--dir DIR] new|resume|reedit [--site 1|2|3] [--fit] [--trace100] "
    "[--areacodes] [--save [--yes]]\n"
    "                   [--import-json FILE] [--export-json FILE] [--fit-image FILE ...]\n"
    "                   [--fit-images N]\n"
    "  new       download the station lists and the monitor image, make a new table\n"
    "  resume    continue the table of Kansokuten.tmp\n"
    "  reedit    edit Kansokuten.dat again\n"
    "  --dir     program directory (default: the executable's folder when it holds\n"
    "            Kyoshin.ini, else the user's data folder, filled from share/varnelo)\n"
    "  --site    monitor site button (default 3)\n"
    "  --fit     fit the table to the monitor image (\"自動補正\")\n"
    "  --fit-image FILE  a further monitor image (PNG or GIF) for --fit; repeatable\n"
    "  --fit-images N  --fit reads N fetched images of the site, 5 s apart, going back\n"
    "            from the usual one (at most 12)\n"
    "  --trace100  import Trace100.dat\n"
    "  --areacodes look up the area codes that spots lack through PosToAddress.html\n"
    "            (on the offscreen platform unless QT_QPA_PLATFORM says otherwise)\n"
    "  --save    save Kansokuten.tmp, then Kansokuten.dat; --yes answers Yes when the\n"
    "            table is incomplete (No without it)\n"
    "  --import-json FILE  give the spots the pixels of a public station table\n"
    "            (intensity-points.json), right after the start\n"
    "  --export-json FILE  write the table as a public station table, last of all;\n"
    "            an existing FILE is updated, keeping what else it holds\n";

int BadArguments(const QString& why) {
    QTextStream err(stderr);
    err << "varnelo-cli: " << why << "\n" << kUsage;
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // The reverse-geocoding dialog needs widgets and a web engine.
    bool areacodes = false;
    for (int i = 1; i < argc; ++i)
        areacodes = areacodes || qstrcmp(argv[i], "--areacodes") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (areacodes) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    QString dirArg;
    QString command;
    int site = 3;
    bool trace100 = false, save = false, yes = false, fit = false;
    QString importJson, exportJson;
    QStringList fitImageFiles;
    int fitImages = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            QTextStream(stdout) << kUsage
                                << ProgramDirLine(ChooseProgramDir(
                                       QCoreApplication::applicationDirPath(), dirArg))
                                << "\n";
            return 0;
        } else if (a == "--dir") {
            if (++i >= args.size() || args[i].isEmpty())
                return BadArguments("--dir needs a directory");
            dirArg = args[i];
        } else if (a == "--site") {
            if (++i >= args.size())
                return BadArguments("--site needs 1, 2 or 3");
            const QString v = args[i];
            if (v != "1" && v != "2" && v != "3")
                return BadArguments("--site takes 1, 2 or 3, not '" + v + "'");
            site = v.toInt();
        } else if (a == "--fit") {
            fit = true;
        } else if (a == "--fit-image") {
            if (++i >= args.size() || args[i].isEmpty())
                return BadArguments("--fit-image needs a file");
            fitImageFiles.append(args[i]);
        } else if (a == "--fit-images") {
            bool ok = false;
            fitImages = ++i < args.size() ? args[i].toInt(&ok) : 0;
            if (!ok || fitImages < 1 || fitImages > TVarneloModel::FitImageLimit)
                return BadArguments("--fit-images takes a number from 1 to 12");
        } else if (a == "--trace100") {
            trace100 = true;
        } else if (a == "--areacodes") {
            // Taken above.
        } else if (a == "--import-json" || a == "--export-json") {
            if (++i >= args.size() || args[i].isEmpty())
                return BadArguments(a + " needs a file");
            (a == "--import-json" ? importJson : exportJson) = args[i];
        } else if (a == "--save") {
            save = true;
        } else if (a == "--yes") {
            yes = true;
        } else if (command.isEmpty() &&
                   (a == "new" || a == "resume" || a == "reedit" || a == "update")) {
            command = a;
        } else {
            return BadArguments("unknown argument '" + a + "'");
        }
    }
    if (command.isEmpty())
        return BadArguments("no command given");
    if (yes && !save)
        return BadArguments("--yes goes with --save");
    if ((fitImages > 0 || !fitImageFiles.isEmpty()) && !fit)
        return BadArguments("--fit-image and --fit-images go with --fit");
    if (!dirArg.isEmpty() && !QFileInfo(dirArg).isDir())
        return BadArguments("'" + dirArg + "' is not a directory");
    QString dir;
    std::optional<TFileLock> folderLock;
    try {
        const TProgramDir chosen =
            ResolveProgramDir(QCoreApplication::applicationDirPath(), dirArg);
        dir = chosen.Path;
        // One run at a time in a folder: two would save over each other's table.
        folderLock.emplace(dir, TFileLock::lsFolder, 0);
        CleanProgramDir(dir);
        const QString note = ProgramDirNote(chosen);
        if (!note.isEmpty())
            QTextStream(stderr) << "varnelo-cli: " << note << "\n";
    } catch (const std::exception& e) {
        QTextStream(stderr) << "varnelo-cli: " << ErrorText(e) << " Nothing was done.\n";
        return 1;
    }

    // Chromium stops the whole program when it finds itself root with its sandbox on.
    if (areacodes && geteuid() == 0 &&
        !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")) {
        QTextStream(stderr) << "varnelo-cli: --areacodes runs a web engine, whose sandbox does "
                               "not start as root; set QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox "
                               "to run it without one\n";
        return 1;
    }
    TCliView view(yes);
    TVarneloModel model(view, dir);
    UseAreaCodeDialog(model, view);
    model.Create();
    model.SetSiteButton(site - 1);
    bool started = false;
    if (command == "new")
        started = model.CreateDat();
    else if (command == "resume")
        started = model.EditTempData();
    else if (command == "update") {
        started = model.UpdateDat();
        if (started)
            QTextStream(stdout) << model.UpdateSummary() << Qt::endl;
    } else
        started = model.EditData();
    if (started) {
        if (!importJson.isEmpty())
            model.ImportPublicTable(importJson);
        if (fit) {
            bool imagesRead = fitImages <= 1 || model.FetchFitImages(fitImages);
            for (const QString& file : fitImageFiles)
                imagesRead = model.AddFitImage(file) && imagesRead;
            // A fit on fewer images than asked for would look like one on all of them.
            if (imagesRead)
                model.AutoFit();
        }
        if (trace100)
            model.ImportTrace100();
        if (areacodes)
            model.Button9Click();
        if (save) {
            // What a failed step left in memory (a table without its image's detection, a
            // list cut at a bad row) must not replace the good files.
            if (view.ErrorCount() > 0) {
                view.ShowMessage(QStringLiteral(
                    "varnelo-cli: nothing was saved, because an earlier step reported an error"));
            } else {
                model.Button3Click();
                model.SaveData();
            }
        }
        if (!exportJson.isEmpty())
            model.ExportPublicTable(exportJson);
    }
    // A failed lookup leaves the table sound (it is saved), but the run did not do its work.
    const bool lookupsFailed = model.AreaCodeLookupFailures() > 0;
    return started && view.ErrorCount() == 0 && !lookupsFailed ? 0 : 1;
}
