// varnelo: the main window of the station table editor.

#include "app/TVarneloForm.h"
#include "app/WebEngineSandbox.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/Platform.h"
#include "model/ProgramDir.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTextStream>

#include <optional>

namespace {
const char* const kUsage = "usage: varnelo [--dir DIR]\n"
#ifdef _WIN32
                           "  --dir     program directory (default: the executable's folder)\n";
#else
                           "  --dir     program directory (default: the executable's folder when "
                           "it holds\n"
                           "            Kyoshin.ini, else the user's data folder)\n";
#endif

int BadArguments(const QString& why) {
    QTextStream err(stderr);
    err << "varnelo: " << why << "\n" << kUsage;
#ifdef _WIN32
    // A window program has no console on Windows: without the box nobody would see this.
    QMessageBox::critical(nullptr, QStringLiteral("Varnelo"),
                          "varnelo: " + why + "\n\n" + QString::fromUtf8(kUsage));
#endif
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // Past the file size limit (ulimit -f) a save fails and says so, rather than the window
    // vanishing with its lock and temporaries left behind.
    Platform::IgnoreFileSizeSignal();
    // Help needs no display.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << kUsage;
#ifdef _WIN32
            QApplication app(argc, argv);
            QMessageBox::information(nullptr, QStringLiteral("Varnelo"), QString::fromUtf8(kUsage));
#endif
            return 0;
        }
#ifndef _WIN32
    // Without a display Qt would abort with a plugin message; say what is missing instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QTextStream(stderr) << "varnelo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                               "varnelo-cli works without one\n";
        return 1;
    }
#endif
#if VARNELO_HAVE_WEBENGINE
    const QString sandbox = StartWebEngineWithoutSandboxAsRoot(Platform::IsSuperuser());
    if (!sandbox.isEmpty())
        QTextStream(stderr) << "varnelo: " << sandbox << "\n";
#endif
    // The area-code dialog's web engine shares the window's graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TVarneloForm::InitApplication();
    // The menu entry and the icon theme know the program by its id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.varnelo.varnelo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.varnelo.varnelo")));

    const QStringList args = app.arguments().mid(1);
    QString dirArg;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--dir") {
            if (++i >= args.size() || args[i].isEmpty())
                return BadArguments("--dir needs a directory");
            dirArg = args[i];
        } else {
            return BadArguments("unknown argument '" + a + "'");
        }
    }
    if (!dirArg.isEmpty() && !QFileInfo(dirArg).isDir())
        return BadArguments("'" + dirArg + "' is not a directory");
    TProgramDir dir;
    std::optional<TFileLock> folderLock;
    QStringList restored;
    try {
        dir = ResolveProgramDir(QCoreApplication::applicationDirPath(), dirArg);
        // One window or varnelo-cli at a time in a folder: two would save over each other's
        // table. The second one is told and opens nothing.
        folderLock.emplace(dir.Path, TFileLock::lsFolder, 0);
        restored = CleanProgramDir(dir.Path);
    } catch (const std::exception& e) {
        const QString why = ErrorText(e) + QStringLiteral("何も開いていません。");
        QTextStream(stderr) << "varnelo: " << why << "\n";
        QMessageBox::critical(
            nullptr, QStringLiteral("Varnelo"),
            QStringLiteral("プログラムフォルダを開けませんでした。何も開いていません。"
                           "\n\n") +
                ErrorText(e));
        return 1;
    }

    TVarneloForm form(dir.Path);
    // The window's own words; the command line keeps its English line.
    form.ProgramFolderLine =
        QStringLiteral("プログラムフォルダ: ") + QDir::toNativeSeparators(dir.Path);
    form.CreateDialogs();
    form.show();
    QStringList notes = restored;
    if (const QString folderNote = ProgramDirNote(dir); !folderNote.isEmpty())
        notes << folderNote;
    const QString note = notes.join(u'\n');
    if (!note.isEmpty()) {
        QTextStream(stderr) << "varnelo: " << note << "\n";
        QMessageBox::warning(&form, QStringLiteral("Varnelo"), note);
    }
    return app.exec();
}
