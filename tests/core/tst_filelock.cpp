/*
 * Tests the lock that keeps two runs from changing the same file or program folder at once. Nearly
 * all slots work in a fresh temporary folder: they put something at the lock's name, a held lock,
 * a leftover or a foreign file, then construct a TFileLock and look at the text that Failure()
 * returns, which is empty when the lock was taken. Rivals are played by a second lock object, a
 * thread or a raw file handle inside this process. Messages are compared word for word in whole or
 * at their ends, so a change of wording in the lock has to be made here too.
 */
#include "Failure.h"
#include "Links.h"
#include "TestDir.h"
#include "core/CodeList.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/Platform.h"
#include "core/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <optional>
#include <thread>

namespace {
// A pid that no process has: that of one which has ended.
qint64 GonePid() {
    // Runs this test program itself with -functions, which lists the test functions and ends. The
    // pid has to be read between the two waits: QProcess reports 0 once the process has finished.
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"-functions"});
    p.waitForStarted();
    const qint64 pid = p.processId();
    // Also reaps the child, so that its pid no longer belongs to a process when the caller uses
    // it.
    p.waitForFinished();
    return pid;
}
} // namespace

class TstFileLock : public QObject {
    Q_OBJECT
private slots:
    void heldLockIsRefusedNamingTheHolder_data();
    void heldLockIsRefusedNamingTheHolder();
    void lockGoesWithItsHolder();
    void lockOfAGoneRunIsTakenOver();
    void lockInAMissingFolder();
    void lockThatNamesNoRun_data();
    void lockThatNamesNoRun();
    void learntCodesOfTwoRunsBothStay();
    void whatIsNoLockIsLeftAlone_data();
    void whatIsNoLockIsLeftAlone();
    void longNameHasALock();
    void waitIsTold();
};

void TstFileLock::heldLockIsRefusedNamingTheHolder_data() {
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("lockName");
    // Both values go in with one two-argument arg() call, so a percent sign inside the path is not
    // taken for the holder's marker.
    QTest::addColumn<QString>("message"); // %1 the path, %2 the holder
    QTest::newRow("file") << int(TFileLock::lsFile) << ".x.json.varnelo-lock"
                          << "\"%1\" は%2 が変更中です。何も変更していません。終わってから"
                             "もう一度試してください。";
    // The slash is part of the name because the test appends it straight to the folder's path; the
    // file lock's name goes through dir.File() instead.
    QTest::newRow("program folder") << int(TFileLock::lsFolder) << "/.varnelo.lock"
                                    << "プログラムフォルダ \"%1\" は%2 が使用中です。";
}

void TstFileLock::heldLockIsRefusedNamingTheHolder() {
    QFETCH(int, scope);
    QFETCH(QString, lockName);
    QFETCH(QString, message);
    TTestDir dir;
    const QString path = scope == TFileLock::lsFile ? dir.File("x.json") : dir.Path();
    // The expected path is spelled out here, as other slots look for these names on disk.
    QCOMPARE(TFileLock::LockFileOf(path, TFileLock::TScope(scope)),
             scope == TFileLock::lsFile ? dir.File(lockName) : dir.Path() + lockName);
    // Held by this very process: a second lock object is refused even when the holder is the same
    // program run.
    const TFileLock held(path, TFileLock::TScope(scope));
    QElapsedTimer t;
    t.start();
    const QString why = Failure([&] { TFileLock second(path, TFileLock::TScope(scope), 200); });
    // The second lock may wait 200 ms before it gives up. The lower bound of 150 leaves room for
    // coarse timers, and there is no upper bound, so a slow machine does not fail the test.
    QVERIFY(t.elapsed() >= 150);
    // Chained arg() calls fill the lowest marker left, so name, pid and host go to %1, %2 and %3,
    // although the host stands before the pid in the text.
    const QString holder = QStringLiteral("別の Varnelo (%1、%3 のプロセス %2)")
                               .arg(QCoreApplication::applicationName())
                               .arg(QCoreApplication::applicationPid())
                               .arg(QSysInfo::machineHostName());
    QCOMPARE(why, message.arg(path, holder));
}

void TstFileLock::lockGoesWithItsHolder() {
    TTestDir dir;
    const QString file = dir.File("NewCodeList.dat");
    {
        // The inner block ends the lock's life; its destructor has to remove the lock file, which
        // the check after the block looks for.
        const TFileLock lock(file);
        QVERIFY(dir.Exists(".NewCodeList.dat.varnelo-lock"));
    }
    QVERIFY(!dir.Exists(".NewCodeList.dat.varnelo-lock"));
    // With a wait of 0 the lock must be free at once, not after a retry.
    QVERIFY(Failure([&] { TFileLock again(file, TFileLock::lsFile, 0); }).isEmpty());
    // Hidden is needed because the lock's name starts with a dot. The empty list also shows that
    // locking does not create the file it guards.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// A pid means something on its own machine alone, so the leftover carries this host's name; with
// the pid gone, the lock can be judged stale and taken without waiting.
void TstFileLock::lockOfAGoneRunIsTakenOver() {
    TTestDir dir;
    // What a run killed while holding the lock leaves: QLockFile's pid, name and host lines.
    dir.Write(".t.json.varnelo-lock", QByteArray::number(GonePid()) + "\nvarnelo-cli\n" +
                                          QSysInfo::machineHostName().toUtf8() + "\n");
    QVERIFY(Failure([&] { TFileLock lock(dir.File("t.json"), TFileLock::lsFile, 0); }).isEmpty());
}

void TstFileLock::lockInAMissingFolder() {
    TTestDir dir;
    // The folder "none" is never made, so the lock file cannot be created. The message must give
    // that reason and name both the guarded file and the lock file.
    const QString file = dir.File("none/t.json");
    QCOMPARE(Failure([&] { TFileLock lock(file); }),
             QStringLiteral("\"%1\" をロックできません。ロックファイル %2 は作れません ("
                            "フォルダがありません)。")
                 .arg(file, dir.File("none/.t.json.varnelo-lock")));
}

// Guards against a lost update. UpdateLearntCodeList has to read the file after it gets the lock:
// had it read before, it would write back rows 100 and 300 and drop the row 200 that the other
// thread wrote meanwhile.
void TstFileLock::learntCodesOfTwoRunsBothStay() {
    TTestDir dir;
    const QString file = dir.File("NewCodeList.dat");
    dir.Write("NewCodeList.dat", "100,10,141.3500,43.0600\r\n");
    // Another run that read the file before, learns a row and writes while holding the lock.
    std::atomic<bool> locked{false};
    std::thread other([&] {
        const TFileLock lock(file);
        locked = true;
        // Keeps the lock long enough for the main thread to run into it before the file is
        // written.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WriteTextFile(file, {"100,10,141.3500,43.0600", "200,20,139.7000,35.7000"});
    });
    // Without this wait the update could come first, and the thread would then overwrite row 300
    // with its own two rows.
    while (!locked)
        std::this_thread::yield();
    // The record holds the coordinates first and the codes last; in the file the codes come first,
    // hence 300,30,135.0000,35.0000 below.
    UpdateLearntCodeList(file, {TCodeRec{"135.0000", "35.0000", 300, 30}});
    other.join();
    QCOMPARE(ReadTextFile(file), QStringList({"100,10,141.3500,43.0600", "200,20,139.7000,35.7000",
                                              "300,30,135.0000,35.0000"}));
    QVERIFY(!dir.Exists(".NewCodeList.dat.varnelo-lock"));
}

void TstFileLock::lockThatNamesNoRun_data() {
    QTest::addColumn<bool>("held"); // a live process holds the file's flock
    QTest::newRow("left by a run killed while it made it") << false;
    QTest::newRow("being made by a live run") << true;
}

// An empty lock file names no pid, so the contents cannot tell whether its maker lives. The
// operating system's lock on the file decides: held means in use, not held means a leftover that
// may be taken over.
void TstFileLock::lockThatNamesNoRun() {
    QFETCH(bool, held);
    TTestDir dir;
    dir.Write(".varnelo.lock", "");
    Platform::TFile other =
        Platform::OpenFile(dir.File(".varnelo.lock"), Platform::TAccess::ReadWrite, true);
    // The file stays open in both rows, so an open handle without a lock on it must not count as a
    // holder.
    QVERIFY(other.IsOpen());
    if (held)
        QVERIFY(Platform::Lock(other, false));
    const QString why = Failure([&] { TFileLock lock(dir.Path(), TFileLock::lsFolder, 0); });
    // Closed after the attempt, so that the handle's lock lasts all through it.
    other.Close();
    QCOMPARE(why.isEmpty(), !held);
    // With nothing to read from the file, the message says "another Varnelo" without name, host or
    // pid.
    if (held)
        QVERIFY2(why.endsWith("は別の Varnelo が使用中です。"), qPrintable(why));
}

void TstFileLock::whatIsNoLockIsLeftAlone_data() {
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why"); // the end of the message
    const int file = TFileLock::lsFile, folder = TFileLock::lsFolder;
    const QString link = "はリンクなので、そのままにしています。";
    QTest::newRow("link to a file of the user") << file << "link" << link;
    QTest::newRow("link to nowhere") << file << "dangling link" << link;
    QTest::newRow("folder lock: link to a file") << folder << "link" << link;
    QTest::newRow("folder lock: link to nowhere") << folder << "dangling link" << link;
    QTest::newRow("second name of a file of the user")
        << file << "hard link"
        << "はVarnelo のものではないので、そのままにしています (ほかのリンクがあります)。";
    QTest::newRow("folder lock: second name of a file")
        << folder << "hard link"
        << "はVarnelo のものではないので、そのままにしています (ほかのリンクがあります)。";
    QTest::newRow("notes") << file << "notes"
                           << "はVarnelo のものではないので、そのままにしています (別の内容が"
                              "入っています)。";
#ifdef _WIN32
    // The read-only attribute and a folder refuse the open itself.
    const QString denied =
        QStringLiteral("は開けません (%1)。")
            .arg(Platform::ErrorText(Platform::ErrorOf(Platform::TErrorKind::AccessDenied)));
    QTest::newRow("folder lock: read-only notes") << folder << "read-only notes" << denied;
    QTest::newRow("folder lock: folder") << folder << "folder" << denied;
#else
    // Permissions do not stop root, so its open succeeds and the refusal comes later, from the
    // contents.
    QTest::newRow("folder lock: read-only notes")
        << folder << "read-only notes"
        << (Platform::IsSuperuser()
                ? "はVarnelo のものではないので、そのままにしています (別の内容が入っています)。"
                : "は開けません (Permission denied)。");
    QTest::newRow("folder lock: pipe")
        << folder << "fifo"
        << "はVarnelo のものではないので、そのままにしています (通常のファイルではありません)。";
    QTest::newRow("folder lock: folder") << folder << "folder"
                                         << "は開けません (Is a directory)。";
#endif
}

// Whatever stands at a lock's name that is not one of the program's locks stops the lock, is
// named, and stays exactly as it was; nothing is made anywhere else.
void TstFileLock::whatIsNoLockIsLeftAlone() {
    QFETCH(int, scope);
    QFETCH(QString, kind);
    QFETCH(QString, why);
    TTestDir dir, elsewhere;
    const QString path = scope == TFileLock::lsFile ? dir.File("x.json") : dir.Path();
    const QString lock = TFileLock::LockFileOf(path, TFileLock::TScope(scope));
    const QByteArray notes = "4 June: call Sato\n";
    dir.Write("notes.txt", notes);
    // Builds the object at the lock's name. The last branch copies the notes and serves both
    // "notes" and "read-only notes".
    if (kind == "link")
        VERIFY_SYMLINK(dir.File("notes.txt"), lock);
    else if (kind == "dangling link")
        VERIFY_SYMLINK(elsewhere.File("made.txt"), lock);
    else if (kind == "hard link")
        QVERIFY(MakeHardLink(dir.File("notes.txt"), lock));
#ifndef _WIN32
    else if (kind == "fifo")
        QVERIFY(MakeFifo(lock));
#endif
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(lock));
    else
        QVERIFY(QFile::copy(dir.File("notes.txt"), lock));
    if (kind == "read-only notes")
        QVERIFY(QFile::setPermissions(lock, QFileDevice::ReadOwner));
#ifdef _WIN32
    // wine run by root writes a read-only file, as root does on Linux.
    if (kind == "read-only notes" &&
        Platform::OpenFile(lock, Platform::TAccess::ReadWrite, false).IsOpen())
        why = "はVarnelo のものではないので、そのままにしています (別の内容が入っています)。";
#endif
    Platform::TFileStatus before, after;
    // Has to succeed for the dangling link as well, so the status must be that of the link and not
    // of its target.
    QVERIFY(Platform::StatusAt(lock, false, before));
    const QString message = Failure([&] { TFileLock l(path, TFileLock::TScope(scope), 0); });
    // The reason is appended after arg() and the match is on the end, so the part of the message
    // before the lock file's name is left open.
    QVERIFY2(message.endsWith(QStringLiteral("ロックファイル %1 ").arg(lock) + why),
             qPrintable(message));
    QVERIFY(Platform::StatusAt(lock, false, after));
    // The same file with the same kind and mode: it was neither deleted and made anew nor had its
    // permissions changed.
    QVERIFY(Platform::SameFile(after, before));
    QCOMPARE(after.Kind, before.Kind);
    QCOMPARE(after.Mode, before.Mode);
    // A write through the link or the second name would show up here.
    QCOMPARE(dir.Read("notes.txt"), notes);
    if (kind.contains("notes"))
        QCOMPARE(dir.Read(QFileInfo(lock).fileName()), notes);
    // Opening the dangling link with permission to create would have made made.txt in this folder.
    QVERIFY(QDir(elsewhere.Path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A name too long to take the lock's ending still has a lock of its own.
void TstFileLock::longNameHasALock() {
    // 250 letters and ".json" make 255 characters, the usual limit for a file name. The lock's
    // leading dot and ".varnelo-lock" would add 14 more, so the plain scheme cannot be used.
    TTestDir dir;
    const QString a = dir.File(QString(250, u'a') + ".json");
    const QString b = dir.File(QString(250, u'b') + ".json");
    // The two names differ in their long part alone, so a lock name that left it out would make
    // unrelated files block each other.
    QVERIFY(TFileLock::LockFileOf(a, TFileLock::lsFile) !=
            TFileLock::LockFileOf(b, TFileLock::lsFile));
    const TFileLock lockA(a);
    QVERIFY(Failure([&] { TFileLock lockB(b, TFileLock::lsFile, 0); }).isEmpty());
    // The name must also come out the same each time for one file, or the second lock on it would
    // not be refused.
    QVERIFY(!Failure([&] { TFileLock again(a, TFileLock::lsFile, 0); }).isEmpty());
}

void TstFileLock::waitIsTold() {
    TTestDir dir;
    const QString file = dir.File("x.json");
    const TFileLock held(file);
    QStringList told;
    int pumps = 0;
    QTimer pump;
    connect(&pump, &QTimer::timeout, this, [&] { ++pumps; });
    // Timer events are delivered by this thread's event loop, which nothing but the lock's own
    // wait runs here.
    pump.start(10);
    Failure([&] {
        TFileLock second(file, TFileLock::lsFile, 300, [&](const QString& what) { told << what; });
    });
    // Told once for the whole wait, not at each retry.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].startsWith(QStringLiteral("\"%1\" は別の Varnelo (").arg(file)),
             qPrintable(told[0]));
    // 300 ms is shown as 1 second: the limit is rounded up, so the text does not promise 0
    // seconds.
    QVERIFY2(told[0].endsWith("が変更中です: 最大 1 秒待ちます"), qPrintable(told[0]));
    // The wait handles the thread's events: a window's timers and paints go on.
    QVERIFY2(pumps >= 10, qPrintable(QString::number(pumps)));
}

// Makes a QCoreApplication without a window system; the application name and path, QProcess and
// the timer above depend on it.
QTEST_GUILESS_MAIN(TstFileLock)
#include "tst_filelock.moc"
