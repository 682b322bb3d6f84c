// varnelo-cli: the window model without a window, for batch use and end-to-end runs.

#include "TCliView.h"
#include "TVarneloModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {
const char* const kUsage =
    "usage: varnelo-cli [--dir DIR] new|resume|reedit [--site 1|2|3] [--trace100] "
    "[--areacodes] [--save [--yes]]\n"
    "  new       download the station lists and the monitor image, make a new table\n"
    "  resume    continue the table of Kansokuten.tmp\n"
    "  reedit    edit Kansokuten.dat again\n"
    "  --dir     program directory (default: the executable's folder)\n"
    "  --site    monitor site button (default 3)\n"
    "  --trace100  import Trace100.dat\n"
    "  --save    save Kansokuten.tmp, then Kansokuten.dat; --yes answers Yes when the\n"
    "            table is incomplete (No without it)\n";

int BadArguments(const QString& why) {
    QTextStream err(stderr);
    err << "varnelo-cli: " << why << "\n" << kUsage;
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dir = QCoreApplication::applicationDirPath();
    QString command;
    int site = 3;
    bool trace100 = false, save = false, yes = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (a == "--dir") {
            if (++i >= args.size())
                return BadArguments("--dir needs a directory");
            dir = args[i];
        } else if (a == "--site") {
            if (++i >= args.size())
                return BadArguments("--site needs 1, 2 or 3");
            const QString v = args[i];
            if (v != "1" && v != "2" && v != "3")
                return BadArguments("--site takes 1, 2 or 3, not '" + v + "'");
            site = v.toInt();
        } else if (a == "--trace100") {
            trace100 = true;
        } else if (a == "--areacodes") {
            return BadArguments("--areacodes is not available yet: the reverse-geocoding "
                                "assignment is not part of this build");
        } else if (a == "--save") {
            save = true;
        } else if (a == "--yes") {
            yes = true;
        } else if (command.isEmpty() && (a == "new" || a == "resume" || a == "reedit")) {
            command = a;
        } else {
            return BadArguments("unknown argument '" + a + "'");
        }
    }
    if (command.isEmpty())
        return BadArguments("no command given");
    if (yes && !save)
        return BadArguments("--yes goes with --save");
    if (!QFileInfo(dir).isDir())
        return BadArguments("'" + dir + "' is not a directory");

    TCliView view(yes);
    TVarneloModel model(view, dir);
    model.Create();
    model.SiteButton = site - 1;
    bool started = false;
    if (command == "new")
        started = model.CreateDat();
    else if (command == "resume")
        started = model.EditTempData();
    else
        started = model.EditData();
    if (started) {
        if (trace100)
            model.ImportTrace100();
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
    }
    return started && view.ErrorCount() == 0 ? 0 : 1;
}
