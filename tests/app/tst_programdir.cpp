/*
 * Checks how the program picks the folder it works in, fills it with the shipped files and refuses
 * outputs that would overwrite what a run needs. The folder cases build an installed tree in a
 * temporary folder, pass the executable's folder, the --dir argument and the data folder to
 * ResolveProgramDir(), and compare the result with what is on disk. A folder given as the argument
 * comes first, then an executable's folder that holds Kyoshin.ini, then, except on Windows, the
 * user's data folder. Other cases cover the texts about the folder, a copy that fails half-way,
 * and output paths that reach a protected file through links.
 */
#include "TestDir.h"
#include "core/Errors.h"
#include "model/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include "PosixStandIns.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {
// An installed tree in a temporary folder: <root>/bin (the executable's folder) and
// <root>/share/varnelo with the shipped files, plus a data folder that does not exist yet.
struct TInstalled {
    TTestDir root;
    QString Bin() const { return root.File("bin"); }
    QString Share() const { return root.File("share/varnelo"); }
    // Only a path: the constructor does not make this folder, so a test can check that a case
    // which should not need it left it missing.
    QString Data() const { return root.File("home/.local/share/varnelo"); }
    QString DataFile(const QString& rel) const { return Data() + '/' + rel; }

    TInstalled() {
        // The executable's folder is made empty and without Kyoshin.ini, which makes the tree
        // count as installed. A test that wants the portable layout puts the file there itself.
        QDir().mkpath(Bin());
        // The lengths matter to failedCopyGivesTheReason(), which limits files to 16 bytes: this
        // text has 24 bytes and must fail, while the 15 bytes of AddressToAreaCode.txt, copied
        // before it, must still fit.
        Ship("Kyoshin.ini", "[Site_1]\r\nName=shipped\r\n");
        Ship("AddressToAreaCode.txt", "shipped table\r\n");
        Ship("PosToAddress.html", "<html></html>");
        Ship("leaflet/leaflet.js", "// shipped script");
        Ship("leaflet/images/marker.png", "png");
    }
    void Ship(const QString& rel, const QByteArray& bytes) const {
        Put(Share() + '/' + rel, bytes);
    }
    // Makes the parent folders as needed and replaces an existing file. A failing QVERIFY returns
    // only from this helper: the test is marked as failed, but its caller runs on.
    static void Put(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as a marker text, so that a missing file and an empty one
    // compare as different.
    static QByteArray Get(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// Has to name exactly what the constructor ships, in sorted order, because it is compared with a
// sorted list. Capitals sort before small letters, so the leaflet files come last.
const QStringList kShipped = {"AddressToAreaCode.txt", "Kyoshin.ini", "PosToAddress.html",
                              "leaflet/images/marker.png", "leaflet/leaflet.js"};
} // namespace

class TstProgramDir : public QObject {
    Q_OBJECT
private slots:
    void init();
    void executableFolderWithIniIsTheProgramDir();
    void executableFolderWithoutIni();
    void installedProgramFillsTheDataFolder();
    void userFilesAreNeverReplaced_data();
    void userFilesAreNeverReplaced();
    void onlyMissingFilesAreCopiedLater();
    void dirArgumentWins_data();
    void dirArgumentWins();
    void noShippedFilesStillGivesTheDataFolder();
    void dataFolderThatCannotBeMadeIsAnError();
    void readOnlyShippedFilesBecomeWritableCopies();
    void shareFolderIsFoundBesideBin();
    void lineNamesTheFolder();
    void missingIniIsTold_data();
    void missingIniIsTold();
    void failedCopyGivesTheReason();
    void outputsOverTheFolderOwnFiles_data();
    void outputsOverTheFolderOwnFiles();
};

void TstProgramDir::init() {
#ifdef _WIN32
    // Qt runs init() before each test, and a skip here skips that test. The names are plain
    // strings, so a test renamed in the class must be renamed here too or it will run on Windows.
    // Tests that handle Windows in their own body are not listed.
    static const QStringList installed{
        "installedProgramFillsTheDataFolder",  "userFilesAreNeverReplaced",
        "onlyMissingFilesAreCopiedLater",      "noShippedFilesStillGivesTheDataFolder",
        "dataFolderThatCannotBeMadeIsAnError", "readOnlyShippedFilesBecomeWritableCopies",
        "shareFolderIsFoundBesideBin",         "missingIniIsTold"};
    if (installed.contains(QString::fromLatin1(QTest::currentTestFunction())))
        QSKIP("the Windows program keeps its files in the executable's folder: it has no "
              "installed layout and no data folder");
#endif
}

void TstProgramDir::executableFolderWithIniIsTheProgramDir() {
    TInstalled t;
    // The presence of the file is what makes the folder portable; its text here does not even hold
    // a section.
    TInstalled::Put(t.Bin() + "/Kyoshin.ini", "portable");
    const TProgramDir dir = ResolveProgramDir(t.Bin(), QString(), t.Data());
    QCOMPARE(dir.Path, t.Bin());
    QCOMPARE(dir.Kind, TProgramDirKind::pdExecutable);
    QVERIFY(dir.Copied.isEmpty());
    // Choosing the executable's folder must not create the data folder as a side effect.
    QVERIFY(!QFileInfo::exists(t.Data()));
}

void TstProgramDir::executableFolderWithoutIni() {
    // An installed tree without Kyoshin.ini beside the executable: Windows keeps to the
    // executable's folder, Linux takes the user's data folder.
    TInstalled t;
    const TProgramDir dir = ResolveProgramDir(t.Bin(), QString(), t.Data());
#ifdef _WIN32
    QCOMPARE(dir.Path, t.Bin());
    QCOMPARE(dir.Kind, TProgramDirKind::pdExecutable);
    QVERIFY(dir.Copied.isEmpty());
    QVERIFY(!QFileInfo::exists(t.Data()));
    // Kyoshin.ini is missing here too, yet there is nothing to tell about it on Windows.
    QCOMPARE(ProgramDirNote(dir), QString());
#else
    QCOMPARE(dir.Path, t.Data());
    QCOMPARE(dir.Kind, TProgramDirKind::pdDataFolder);
#endif
}

void TstProgramDir::installedProgramFillsTheDataFolder() {
    TInstalled t;
    const TProgramDir dir = ResolveProgramDir(t.Bin(), QString(), t.Data());
    QCOMPARE(dir.Kind, TProgramDirKind::pdDataFolder);
    QCOMPARE(dir.Path, t.Data());
    QCOMPARE(dir.ShareDir, t.Share());
    QStringList copied = dir.Copied;
    // Sorted first, so that the test does not depend on the order in which the files were copied.
    copied.sort();
    QCOMPARE(copied, kShipped);
    for (const QString& rel : kShipped)
        QCOMPARE(TInstalled::Get(t.DataFile(rel)), TInstalled::Get(t.Share() + '/' + rel));
    // The executable's folder gained nothing.
    QCOMPARE(QDir(t.Bin()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TstProgramDir::userFilesAreNeverReplaced_data() {
    QTest::addColumn<QString>("rel");
    QTest::addColumn<QString>("what");
    QTest::newRow("edited ini") << "Kyoshin.ini"
                                << "file";
    // An empty file is still the user's: existence decides, not size or content.
    QTest::newRow("emptied table") << "AddressToAreaCode.txt"
                                   << "empty";
    QTest::newRow("folder in place of a file") << "PosToAddress.html"
                                               << "folder";
    // A plain file by the name of the folder blocks everything below it, so neither the script nor
    // the marker image may be copied.
    QTest::newRow("file in place of a folder") << "leaflet"
                                               << "file";
    // The link leads to a real folder, so a copy to leaflet/leaflet.js would succeed and land in
    // that other folder. The link has to shield what lies below it.
    QTest::newRow("link in place of a folder") << "leaflet"
                                               << "link";
    // QFileInfo::exists() follows links and calls this one missing. A copy that relied on it alone
    // could write through the link and create its target.
    QTest::newRow("dangling link") << "Kyoshin.ini"
                                   << "dangling";
}

void TstProgramDir::userFilesAreNeverReplaced() {
    QFETCH(QString, rel);
    QFETCH(QString, what);
    TInstalled t;
    const QString path = t.DataFile(rel);
    QDir().mkpath(t.Data());
    // The target of both kinds of link. It starts empty and has to be empty at the end, which
    // shows that no copy went through a link.
    TTestDir elsewhere;
    if (what == "file")
        TInstalled::Put(path, "the user's own");
    else if (what == "empty")
        TInstalled::Put(path, "");
    else if (what == "folder")
        QDir().mkpath(path);
    else if (what == "link")
        QVERIFY(QFile::link(elsewhere.Path(), path));
    else
        QVERIFY(QFile::link(elsewhere.File("gone"), path));
    const QFileInfo before(path);

    const TProgramDir dir = ResolveProgramDir(t.Bin(), QString(), t.Data());
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    if (what == "file")
        QCOMPARE(TInstalled::Get(path), QByteArray("the user's own"));
    if (what == "empty")
        QCOMPARE(after.size(), 0);
    QVERIFY(!dir.Copied.contains(rel));
    // Nothing was written through the link, and nothing below a shielded folder.
    QCOMPARE(QDir(elsewhere.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    // For the rows about leaflet this looks for the files below it. For a plain file such as
    // Kyoshin.ini no shipped path starts with its name and a slash, so the loop finds nothing to
    // object to.
    for (const QString& r : dir.Copied)
        QVERIFY2(!r.startsWith(rel + '/'), qPrintable(r));
    // Everything else came in.
    for (const QString& r : kShipped)
        if (r != rel && !r.startsWith(rel + '/'))
            QVERIFY2(dir.Copied.contains(r), qPrintable(r));
}

void TstProgramDir::onlyMissingFilesAreCopiedLater() {
    TInstalled t;
    // The first start fills the data folder; the lines below then change it as a user and an
    // update of the package would.
    ResolveProgramDir(t.Bin(), QString(), t.Data());
    TInstalled::Put(t.DataFile("Kyoshin.ini"), "changed by the user");
    QVERIFY(QFile::remove(t.DataFile("AddressToAreaCode.txt")));
    QVERIFY(QFile::remove(t.DataFile("leaflet/images/marker.png")));
    // A newer package ships one more file.
    t.Ship("leaflet/leaflet.css", "css");

    const TProgramDir again = ResolveProgramDir(t.Bin(), QString(), t.Data());
    QStringList copied = again.Copied;
    copied.sort();
    // Two files were removed and one is new in the package, so three are copied. The edited
    // Kyoshin.ini exists and is therefore not among them.
    QCOMPARE(copied, QStringList({"AddressToAreaCode.txt", "leaflet/images/marker.png",
                                  "leaflet/leaflet.css"}));
    QCOMPARE(TInstalled::Get(t.DataFile("Kyoshin.ini")), QByteArray("changed by the user"));
    // A third start finds everything in place and copies nothing.
    QVERIFY(ResolveProgramDir(t.Bin(), QString(), t.Data()).Copied.isEmpty());
}

void TstProgramDir::dirArgumentWins_data() {
    QTest::addColumn<bool>("portable");
    QTest::newRow("installed") << false;
    QTest::newRow("portable") << true;
}

void TstProgramDir::dirArgumentWins() {
    QFETCH(bool, portable);
    TInstalled t;
    if (portable)
        TInstalled::Put(t.Bin() + "/Kyoshin.ini", "portable");
    TTestDir chosen;
    // The argument is given with a needless "/./" at its end, so the test also shows that the path
    // comes back cleaned. It must win whether or not the executable's folder holds Kyoshin.ini.
    const TProgramDir dir = ResolveProgramDir(t.Bin(), chosen.Path() + "/./", t.Data());
    QCOMPARE(dir.Kind, TProgramDirKind::pdArgument);
    QCOMPARE(dir.Path, QDir::cleanPath(chosen.Path()));
    // The chosen folder is taken as it is: nothing is copied into it, no data folder is made.
    QVERIFY(dir.Copied.isEmpty());
    QVERIFY(!chosen.Exists("Kyoshin.ini"));
    QVERIFY(!QFileInfo::exists(t.Data()));
}

void TstProgramDir::noShippedFilesStillGivesTheDataFolder() {
    TTestDir root;
    // Neither the data folder nor its parent exists, and there is no share folder beside bin. The
    // folder must be made all the same and stay empty.
    const QString bin = root.File("bin"), data = root.File("data/varnelo");
    QDir().mkpath(bin);
    const TProgramDir dir = ResolveProgramDir(bin, QString(), data);
    QCOMPARE(dir.Kind, TProgramDirKind::pdDataFolder);
    QCOMPARE(dir.Path, data);
    QVERIFY(dir.Copied.isEmpty());
    QVERIFY(QFileInfo(data).isDir());
}

void TstProgramDir::dataFolderThatCannotBeMadeIsAnError() {
    TInstalled t;
    // The plain file takes the place of the parent folder, so the data folder cannot be made below
    // it, not even by root.
    TInstalled::Put(t.root.File("home/.local/share"), "a file where a folder should be");
    try {
        ResolveProgramDir(t.Bin(), QString(), t.Data());
        // Reached only if nothing was thrown; without it a call that silently succeeds would pass
        // the test.
        QFAIL("no error");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), "プログラムフォルダ '" + t.Data() + "' を作れません");
    }
}

void TstProgramDir::readOnlyShippedFilesBecomeWritableCopies() {
    TInstalled t;
    const QString shipped = t.Share() + "/Kyoshin.ini";
    // Installed files are often read-only for the user. QFile::copy() would hand these permissions
    // on, and the user could then not save settings to the copy.
    QVERIFY(QFile::setPermissions(shipped, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther));
    ResolveProgramDir(t.Bin(), QString(), t.Data());
    // The permission bits are checked rather than an actual write, which would succeed for root
    // even on a read-only file.
    QVERIFY(QFile::permissions(t.DataFile("Kyoshin.ini")) & QFileDevice::WriteOwner);
    QVERIFY(!(QFile::permissions(shipped) & QFileDevice::WriteOwner));
}

void TstProgramDir::shareFolderIsFoundBesideBin() {
    QCOMPARE(ShareDirFor("/opt/varnelo/bin"), QString("/opt/varnelo/share/varnelo"));
    // The slash at the end must not count as one more level: the share folder is still looked for
    // beside bin, not inside it.
    QCOMPARE(ShareDirFor("/usr/bin/"), QString("/usr/share/varnelo"));
    QVERIFY(DefaultDataDir().endsWith("/varnelo"));
}

void TstProgramDir::lineNamesTheFolder() {
    TProgramDir dir;
    dir.Path = "/home/me/.local/share/varnelo";
    // The path is converted on the expected side too, so the line also matches where the separator
    // is a backslash.
    QCOMPARE(ProgramDirLine(dir),
             "program folder: " + QDir::toNativeSeparators("/home/me/.local/share/varnelo"));
}

void TstProgramDir::missingIniIsTold_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("note"); // %1 the data folder, %2 the shipped folder
    const QString tail = "。監視サイトはなく、観測点リストは https://www.kyoshin.bosai.go.jp から"
                         "取得します。";
    QTest::newRow("installed, all there") << "installed"
                                          << "";
    QTest::newRow("installed, shipped files missing")
        << "no share"
        << "プログラムフォルダ %1 に Kyoshin.ini がなく、付属のファイルもありません (フォルダ %2 が"
           "ありません)" +
               tail;
    // Only the installed program without its shipped files says so.
    QTest::newRow("installed, the user removed Kyoshin.ini") << "removed"
                                                             << "";
    QTest::newRow("--dir without Kyoshin.ini") << "dir"
                                               << "";
    QTest::newRow("the executable's folder") << "exe"
                                             << "";
}

void TstProgramDir::missingIniIsTold() {
    QFETCH(QString, setup);
    QFETCH(QString, note);
    TInstalled t;
    // Removed before the folder is chosen, so the data folder is made but nothing can be copied
    // into it. This is the one setup that expects a note.
    if (setup == "no share")
        QVERIFY(QDir(t.Share()).removeRecursively());
    TProgramDir dir = ResolveProgramDir(t.Bin(), QString(), t.Data());
    // The call above has already filled the data folder, so Kyoshin.ini has to be taken out of it
    // again before it can serve as a folder without one.
    if (setup == "dir" || setup == "exe") {
        // Neither holds Kyoshin.ini, and no shipped folder lies beside either.
        QVERIFY(QDir(t.Share()).removeRecursively());
        QVERIFY(QFile::remove(t.DataFile("Kyoshin.ini")));
        if (setup == "dir") {
            // The data folder is passed as the --dir argument as well. A folder the user named is
            // taken without remark, even when Kyoshin.ini is missing.
            dir = ChooseProgramDir(t.Bin(), t.Data(), t.Data());
        } else {
            // Put together by hand, because for a bin folder without Kyoshin.ini
            // ResolveProgramDir() would choose the data folder here.
            dir = TProgramDir();
            dir.Path = t.Bin();
        }
    }
    // Removed after the start, with the shipped files still in place: the user's own doing, so no
    // note is due.
    if (setup == "removed")
        QVERIFY(QFile::remove(t.DataFile("Kyoshin.ini")));
    // An empty note is compared as it is, since arg() on a text without place markers would print
    // a warning.
    QCOMPARE(ProgramDirNote(dir), note.isEmpty() ? note : note.arg(t.Data(), t.Share()));
}

void TstProgramDir::failedCopyGivesTheReason() {
#ifdef _WIN32
    QSKIP("Windows has no file size limit of the process to make a copy fail with");
#else
    TInstalled t;
    // Kept outside the block so that the comparison runs after the limit is lifted; a test log
    // written to a file would fall under the limit too.
    QString message;
    {
        // A disk that takes 16 more bytes of any file, for root as well.
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // By default this signal ends the process when a write goes over the limit. Ignored, it
        // lets the write fail with EFBIG, whose text "File too large" is expected below.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays as it was, so the old value can be
        // set again afterwards without special rights.
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The exception is caught inside the block, so that the limit and the signal handler are
        // put back before anything is checked.
        try {
            ResolveProgramDir(t.Bin(), QString(), t.Data());
        } catch (const EVarnelo& e) {
            message = e.Message();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    // Sorted, the shipped files before Kyoshin.ini are shorter than 16 bytes.
    const QString from = t.Share() + "/Kyoshin.ini";
    const QString to = t.DataFile("Kyoshin.ini");
    // The message nests two reasons: the copy that failed, with both paths, and within it the
    // write error with the system's text. The target's path appears twice, which the repeated %2
    // fills from one argument.
    QCOMPARE(message, QStringLiteral(
                          "'%1' を '%2' にコピーできません: ファイル \"%2\" を作成できません。File "
                          "too large")
                          .arg(from, to));
    // The first bytes fitted under the limit, but no shortened Kyoshin.ini may remain: the next
    // start would take it for the user's own file and never replace it.
    QVERIFY(!QFileInfo::exists(to));
#endif
}

void TstProgramDir::outputsOverTheFolderOwnFiles_data() {
    QTest::addColumn<QString>("output");  // DIR the program folder, OUT another folder
    QTest::addColumn<QString>("refused"); // what the refusal names, or empty
    QTest::newRow("the table") << "DIR/Kansokuten.dat"
                               << " の Kansokuten.dat で、この実行で壊れてしまいます";
    // The file need not exist to be protected; its name within the program folder is enough.
    QTest::newRow("the work file's marks, not there yet")
        << "DIR/Kansokuten.tmp.review"
        << " の Kansokuten.tmp.review で、この実行で壊れてしまいます";
    QTest::newRow("the update's report")
        << "DIR/Kansokuten.update.txt"
        << " の Kansokuten.update.txt で、この実行で壊れてしまいます";
    QTest::newRow("the settings, by a path with dots")
        << "DIR/../DIRNAME/./Kyoshin.ini"
        << " の Kyoshin.ini で、この実行で壊れてしまいます";
    // A relative name is taken from the current folder, which the test sets to the program folder.
    QTest::newRow("a relative name") << "Kansokuten.dat"
                                     << " の Kansokuten.dat で、この実行で壊れてしまいます";
    QTest::newRow("a link to the table") << "OUT/link.dat"
                                         << " の Kansokuten.dat で、この実行で壊れてしまいます";
    // A hard link, which no following of links can lead back to the table. It is recognised only
    // by being the same file on disk.
    QTest::newRow("a second name of the table")
        << "OUT/second.dat"
        << " の Kansokuten.dat で、この実行で壊れてしまいます";
    // The other direction: here the table in the program folder is the link, and the output names
    // the file it leads to.
    QTest::newRow("the table's real file behind its link")
        << "OUT/real.dat"
        << " の Kansokuten.dat で、この実行で壊れてしまいます";
    // Two outputs on one path would overwrite each other, so the refusal names the option that
    // already uses it.
    QTest::newRow("another output of the run") << "OUT/list.tsv"
                                               << "--export-json 'OUT/list.tsv'";
    QTest::newRow("an input of the run, by a link") << "OUT/image-link.png"
                                                    << "--fit-image";
    // Lying in the program folder is no reason to refuse; a name the program does not use is
    // accepted.
    QTest::newRow("a file of its own in the folder") << "DIR/list.tsv"
                                                     << "";
    // Nor is the name alone a reason: the same file name in another folder is accepted.
    QTest::newRow("a table elsewhere") << "OUT/Kansokuten.dat"
                                       << "";
}

void TstProgramDir::outputsOverTheFolderOwnFiles() {
    if (!kPosixTraps)
        QSKIP("the folder's table is set up as a link with a second name, which QFile::link "
              "and Windows do not make");
    QFETCH(QString, output);
    QFETCH(QString, refused);
    TTestDir dir, out;
    const QString base = QFileInfo(dir.Path()).fileName();
    // The folder's table is a link to a file elsewhere, which has a second name.
    dir.Write("Kyoshin.ini", "[Site_1]\r\n");
    out.Write("real.dat", "table\r\n");
    QVERIFY(QFile::link(out.File("real.dat"), dir.File("Kansokuten.dat")));
    // A chain of two links: link.dat leads to the table, which leads to real.dat.
    QVERIFY(QFile::link(dir.File("Kansokuten.dat"), out.File("link.dat")));
    // Calls the system's link() for a true second name, because QFile::link() makes symbolic links
    // here.
    QCOMPARE(::link(QFile::encodeName(out.File("real.dat")).constData(),
                    QFile::encodeName(out.File("second.dat")).constData()),
             0);
    out.Write("image.png", "png");
    QVERIFY(QFile::link(out.File("image.png"), out.File("image-link.png")));
    // The current folder belongs to the whole process. It is put back right after the call and
    // before the checks, since a failing check returns at once and would leave the following rows
    // in a temporary folder.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.Path()));
    auto expand = [&](QString s) {
        // DIRNAME has to be replaced before DIR. The other way round, DIR would match its first
        // three letters and leave the folder's path followed by "NAME".
        return s.replace("DIRNAME", base).replace("DIR", dir.Path()).replace("OUT", out.Path());
    };
    // The other files of the run are given with their options, one output and one input; neither
    // may be overwritten by the output under test.
    const QString why = RefusedOutput(
        dir.Path(), expand(output),
        {{"--export-json", out.File("list.tsv")}, {"--fit-image", out.File("image.png")}});
    QDir::setCurrent(cwd);
    if (refused.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.contains(expand(refused)), qPrintable(why));
}

QTEST_GUILESS_MAIN(TstProgramDir)
#include "tst_programdir.moc"
