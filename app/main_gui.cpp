// varnelo: the main window of the station table editor.

#include "TVarneloForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {
const char* const kUsage = "usage: varnelo [--dir DIR]\n"
                           "  --dir     program directory (default: the executable's folder)\n";

int BadArguments(const QString& why) {
    QTextStream err(stderr);
    err << "varnelo: " << why << "\n" << kUsage;
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // Help needs no display.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << kUsage;
            return 0;
        }
    QApplication app(argc, argv);
    TVarneloForm::InitApplication();

    const QStringList args = app.arguments().mid(1);
    QString dir = QCoreApplication::applicationDirPath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--dir") {
            if (++i >= args.size())
                return BadArguments("--dir needs a directory");
            dir = args[i];
        } else {
            return BadArguments("unknown argument '" + a + "'");
        }
    }
    if (!QFileInfo(dir).isDir())
        return BadArguments("'" + dir + "' is not a directory");

    TVarneloForm form(dir);
    form.CreateDialogs();
    form.show();
    return app.exec();
}
