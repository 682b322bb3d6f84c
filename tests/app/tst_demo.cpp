/*
 * Runs varnelo-cli as a separate process in temporary directories and checks its exit code, its
 * two output streams and the files it leaves behind. Some checks work on other levels: the saved
 * work file is also loaded into a model inside the test, scripts/make-demo is run on an incomplete
 * folder, and TUtf16Device is written to directly. The functions ending in _data supply the rows
 * that Qt Test feeds, one at a time, to the function of the same name. Each test sets up its own
 * directories, so none depends on another having run.
 */
#include "CliRun.h"
#include "DemoData.h"
#include "Recorder.h"
#include "TestDir.h"
#include "app/ConsoleOutput.h"
#include "model/TVarneloModel.h"

#include <QProcess>
#include <QtTest>

// The offline demo end to end, through the command-line program.
class TstDemo : public QObject {
    Q_OBJECT
private slots:
    void newTableThenResume();
    void pageFilesComeFromTheBuildUnderTest();
    void pageFilesMissingStopTheDemo();
    void everySiteOfTheDemo_data();
    void everySiteOfTheDemo();
    void arguments_data();
    void arguments();
    void help();
    void consoleGetsWholeCharacters_data();
    void consoleGetsWholeCharacters();
};

void TstDemo::newTableThenResume() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    const TCliRun made = RunCli({"--dir", dir.Path(), "new", "--trace100", "--save", "--yes"});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    // The remaining count goes to standard output and the import count to standard error, so the
    // two streams are compared separately and whole.
    QCOMPARE(made.out, QString("(残り: 0)\n"));
    QCOMPARE(made.err, QString("インポート数: 100\n"));
    const QByteArray dat = dir.Read("Kansokuten.dat");
    // The .dat has a version line before its 1749 station lines; the .tmp below has the station
    // lines alone.
    QCOMPARE(dat.count("\r\n"), 1 + 1749);
    QVERIFY(dat.startsWith("v5 Kyoshin Monitor Base Data for Zintro\r\n"));
    const QByteArray tmp = dir.Read("Kansokuten.tmp");
    QCOMPARE(tmp.count("\r\n"), 1749);

    // Resuming reads the work file back to the same table: saving it again changes no byte.
    const TCliRun resumed = RunCli({"--dir", dir.Path(), "resume", "--save"});
    QVERIFY2(resumed.code == 0, qPrintable(resumed.err));
    QCOMPARE(dir.Read("Kansokuten.tmp"), tmp);
    QCOMPARE(dir.Read("Kansokuten.dat"), dat);

    // The same table in the model: every spot numbered, and most of them seen on the image.
    TRecorder view;
    TVarneloModel model(view, dir.Path());
    QVERIFY(model.LoadTemp());
    QCOMPARE(model.Table().Count(), 1749);
    int onColor = 0, enabled = 0, inactive = 0;
    for (auto* r : model.Table()) {
        // Each flag adds 0 or 1, so the sums are numbers of stations.
        onColor += r->OnColor;
        enabled += r->Enabled;
        inactive += !r->Active;
    }
    // The inactive count is exact, leaving 1749 - 14 = 1735 active stations. The two below are
    // only floors: 1601 on colour passes, 1600 fails.
    QCOMPARE(inactive, 14);
    QVERIFY2(onColor > 1600, qPrintable(QString::number(onColor)));
    QVERIFY2(enabled > 800, qPrintable(QString::number(enabled)));
}

void TstDemo::pageFilesComeFromTheBuildUnderTest() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    for (const char* f :
         {"PosToAddress.html", "leaflet.js", "leaflet.css", "muni.js", "AddressToAreaCode.txt"}) {
        // Compared byte for byte with the build folder, so a copy taken from anywhere else fails
        // as soon as it differs. The file name is the failure message.
        QFile built(QStringLiteral(VARNELO_BIN_DIR "/") + QLatin1String(f));
        QVERIFY2(built.open(QIODevice::ReadOnly), f);
        QVERIFY2(dir.Read(QLatin1String(f)) == built.readAll(), f);
    }
}

void TstDemo::pageFilesMissingStopTheDemo() {
#ifdef _WIN32
    // QSKIP returns from the function, so on Windows nothing below it runs.
    QSKIP("scripts/make-demo is a shell script of the build machine");
#endif
    // A bin/ folder with part of the page: the demo is not made, and the message says what is
    // missing where.
    TTestDir bin, work;
    // Only one of the five page files is supplied, so the message must list the other four, in
    // this order, followed by the folder.
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_BIN_DIR "/PosToAddress.html"),
                        bin.File("PosToAddress.html")));
    QProcess make;
    make.start(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo"),
               {work.File("demo"), bin.Path()});
    QVERIFY(make.waitForFinished(60000));
    // The exit code means something only after a normal exit, so this comes first.
    QCOMPARE(make.exitStatus(), QProcess::NormalExit);
    QCOMPARE(make.exitCode(), 1);
    const QString err = QString::fromUtf8(make.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("leaflet.js leaflet.css muni.js AddressToAreaCode.txt "
                                         "not in ") +
                          bin.Path()),
             qPrintable(err));
    // The refusal must not leave a half-made demo folder behind.
    QVERIFY(!work.Exists("demo"));
}

void TstDemo::everySiteOfTheDemo_data() {
    QTest::addColumn<QString>("site");
    QTest::newRow("#1 gif") << "1";
    QTest::newRow("#2 gif") << "2";
    QTest::newRow("third png") << "3";
}

void TstDemo::everySiteOfTheDemo() {
    QFETCH(QString, site);
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    // Leaving out --trace100 is what makes the table incomplete and brings up the question checked
    // below.
    const TCliRun r = RunCli({"--dir", dir.Path(), "new", "--site", site, "--save"});
    // Without --yes the incomplete table is not saved, and that is no error.
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The demo's stations all have area codes; the question names what is missing.
    QVERIFY2(
        r.err.contains("データが不完全です。データを保存しますか？ 不足: Trace100 の取り込み [No]"),
        qPrintable(r.err));
    QVERIFY(!dir.Exists("Kansokuten.dat"));
    QVERIFY(dir.Exists("Kansokuten.tmp"));
}

// Code 2 stands for arguments that are refused, code 1 for a valid command whose file is missing.
// The err text is only searched for, so it may be part of a longer message.
void TstDemo::arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("nothing") << QStringList{} << 2 << "no command given";
    QTest::newRow("unknown") << QStringList{"make"} << 2 << "unknown argument 'make'";
    QTest::newRow("bad site") << QStringList{"new", "--site", "4"} << 2 << "--site takes 1, 2 or 3";
    QTest::newRow("yes without save")
        << QStringList{"new", "--yes"} << 2 << "--yes goes with --save";
    QTest::newRow("area codes without a command")
        << QStringList{"--areacodes"} << 2 << "no command given";
    // "reedit" is a command by itself, but after "new" it counts as an unknown argument.
    QTest::newRow("two commands") << QStringList{"new", "reedit"} << 2
                                  << "unknown argument 'reedit'";
    QTest::newRow("--site without a value")
        << QStringList{"new", "--site"} << 2 << "--site needs 1, 2 or 3";
    QTest::newRow("--import-json with an empty name")
        << QStringList{"new", "--import-json", ""} << 2 << "--import-json needs a file";
    QTest::newRow("--export-json without a name")
        << QStringList{"new", "--export-json"} << 2 << "--export-json needs a file";
    QTest::newRow("13 fit images") << QStringList{"new", "--fit", "--fit-images", "13"} << 2
                                   << "--fit-images takes a number from 1 to 12";
    // --fit-images 2 includes the start image, so the sum is 1 + 1 + 11 = 13. Neither the images
    // nor Kansokuten.dat exist here, so code 2 also shows that the count is checked before any of
    // them is missed.
    QStringList thirteen{"reedit", "--fit", "--fit-images", "2"};
    for (int i = 0; i < 11; ++i)
        thirteen << "--fit-image" << QStringLiteral("img%1.png").arg(i);
    QTest::newRow("13 fit images, counted with the start image")
        << thirteen << 2
        << "varnelo-cli: --fit reads at most 12 images: the start image, 1 more of the site and 11 "
           "--fit-image files are 13";
    QTest::newRow("fit images with a blank") << QStringList{"new", "--fit", "--fit-images", " 5"}
                                             << 2 << "--fit-images takes a number from 1 to 12";
    QTest::newRow("an option in place of a file")
        << QStringList{"new", "--export-json", "-h"} << 2
        << "--export-json needs a file, not the option '-h' (write ./-h for a file of that name)";
    QTest::newRow("fit image without the fit") << QStringList{"new", "--fit-image", "a.png"} << 2
                                               << "--fit-image and --fit-images go with --fit";
    // This --dir follows the one that the test puts in front of every row, and it must still be
    // checked.
    QTest::newRow("--dir that is no folder")
        << QStringList{"new", "--dir", "/dev/null"} << 2 << "'/dev/null' is not a directory";
    QTest::newRow("missing work file")
        << QStringList{"resume"} << 1 << "Kansokuten.tmp ファイルがありません";
    QTest::newRow("missing base file")
        << QStringList{"reedit"} << 1 << "Kansokuten.dat ファイルがありません";
}

void TstDemo::arguments() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    TTestDir dir;
    const TCliRun r = RunCli(QStringList{"--dir", dir.Path()} + args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // Bad arguments are told with the usage, and nothing is done.
    QCOMPARE(r.err.contains("usage: varnelo-cli"), code == 2);
    // Hidden entries are listed too, and the rows with code 1 must leave the directory just as
    // empty.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TstDemo::help() {
    TTestDir dir;
    // --help wins over the unknown option after it: code 0, with the text on standard output.
    const TCliRun r = RunCli({"--dir", dir.Path(), "--help", "--no-such-option"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith("usage: varnelo-cli"));
    QVERIFY2(r.out.endsWith("program folder: " + QDir::toNativeSeparators(dir.Path()) + "\n"),
             qPrintable(r.out));
}

void TstDemo::consoleGetsWholeCharacters_data() {
    // The text is 39 bytes long, so a piece of 1000 writes it at once. Pieces of two split the
    // three-byte characters unevenly: the second write holds the end of the first character and
    // the start of the next.
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at once") << 1000 << false;
    QTest::newRow("byte by byte") << 1 << false;
    QTest::newRow("two bytes at a time") << 2 << false;
    QTest::newRow("the console refuses") << 1000 << true;
}

// The text that a Windows console is given character by character, also when a character's
// UTF-8 bytes come in two writes.
void TstDemo::consoleGetsWholeCharacters() {
    QFETCH(int, piece);
    QFETCH(bool, refused);
    const QString text = QStringLiteral("インポート数: 100\n\U00020BB7 (4 bytes)\n");
    QString shown;
    // The device hands over UTF-16, in which U+20BB7 takes two units; returning false plays a
    // console that refuses the text.
    TUtf16Device console([&](const char16_t* chars, qsizetype size) {
        shown += QStringView(chars, size);
        return !refused;
    });
    const QByteArray bytes = text.toUtf8();
    qint64 written = 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        written += console.write(bytes.mid(at, piece));
    if (refused) {
        // The refusing row makes a single write, so the sum is that write's -1; with smaller
        // pieces the failures would add up.
        QCOMPARE(written, qint64(-1));
    } else {
        // Writes that end inside a character must still report all their bytes, or the sum would
        // fall short of 39.
        QCOMPARE(written, bytes.size());
        QCOMPARE(shown, text);
    }
}

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"
