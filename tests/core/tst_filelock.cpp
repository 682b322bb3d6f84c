#include "Failure.h"
#include "TestDir.h"
#include "core/CodeList.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {
// A pid that no process has: that of one which has ended.
qint64 GonePid() {
    QProcess p;
    p.start("true");
    p.waitForStarted();
    const qint64 pid = p.processId();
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
};

void TstFileLock::heldLockIsRefusedNamingTheHolder_data() {
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("lockName");
    QTest::addColumn<QString>("message"); // %1 the path, %2 the holder
    QTest::newRow("file") << int(TFileLock::lsFile) << "x.json.lock"
                          << "\"%1\" is being changed by %2; nothing was changed. Try again when "
                             "it has finished.";
    QTest::newRow("program folder") << int(TFileLock::lsFolder) << "/.varnelo.lock"
                                    << "The program folder \"%1\" is in use by %2.";
}

void TstFileLock::heldLockIsRefusedNamingTheHolder() {
    QFETCH(int, scope);
    QFETCH(QString, lockName);
    QFETCH(QString, message);
    TTestDir dir;
    const QString path = scope == TFileLock::lsFile ? dir.File("x.json") : dir.Path();
    QCOMPARE(TFileLock::LockFileOf(path, TFileLock::TScope(scope)),
             scope == TFileLock::lsFile ? dir.File(lockName) : dir.Path() + lockName);
    const TFileLock held(path, TFileLock::TScope(scope));
    QElapsedTimer t;
    t.start();
    const QString why = Failure([&] { TFileLock second(path, TFileLock::TScope(scope), 200); });
    QVERIFY(t.elapsed() >= 150);
    const QString holder = QStringLiteral("another run of Varnelo (%1, process %2 on %3)")
                               .arg(QCoreApplication::applicationName())
                               .arg(QCoreApplication::applicationPid())
                               .arg(QSysInfo::machineHostName());
    QCOMPARE(why, message.arg(path, holder));
}

void TstFileLock::lockGoesWithItsHolder() {
    TTestDir dir;
    const QString file = dir.File("NewCodeList.dat");
    {
        const TFileLock lock(file);
        QVERIFY(dir.Exists("NewCodeList.dat.lock"));
    }
    QVERIFY(!dir.Exists("NewCodeList.dat.lock"));
    QVERIFY(Failure([&] { TFileLock again(file, TFileLock::lsFile, 0); }).isEmpty());
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TstFileLock::lockOfAGoneRunIsTakenOver() {
    TTestDir dir;
    // What a run killed while holding the lock leaves: QLockFile's pid, name and host lines.
    dir.Write("t.json.lock", QByteArray::number(GonePid()) + "\nvarnelo-cli\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n");
    QVERIFY(Failure([&] { TFileLock lock(dir.File("t.json"), TFileLock::lsFile, 0); }).isEmpty());
}

void TstFileLock::lockInAMissingFolder() {
    TTestDir dir;
    const QString file = dir.File("none/t.json");
    QCOMPARE(Failure([&] { TFileLock lock(file); }),
             QStringLiteral("\"%1\" cannot be locked: the lock file %1.lock cannot be made (no "
                            "such folder).")
                 .arg(file));
}

void TstFileLock::learntCodesOfTwoRunsBothStay() {
    TTestDir dir;
    const QString file = dir.File("NewCodeList.dat");
    dir.Write("NewCodeList.dat", "100,10,141.3500,43.0600\r\n");
    // Another run that read the file before, learns a row and writes while holding the lock.
    std::atomic<bool> locked{false};
    std::thread other([&] {
        const TFileLock lock(file);
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WriteTextFile(file, {"100,10,141.3500,43.0600", "200,20,139.7000,35.7000"});
    });
    while (!locked)
        std::this_thread::yield();
    UpdateLearntCodeList(file, {TCodeRec{"135.0000", "35.0000", 300, 30}});
    other.join();
    QCOMPARE(ReadTextFile(file), QStringList({"100,10,141.3500,43.0600", "200,20,139.7000,35.7000",
                                              "300,30,135.0000,35.0000"}));
    QVERIFY(!dir.Exists("NewCodeList.dat.lock"));
}

void TstFileLock::lockThatNamesNoRun_data() {
    QTest::addColumn<bool>("held"); // a live process holds the file's flock
    QTest::newRow("left by a run killed while it made it") << false;
    QTest::newRow("being made by a live run") << true;
}

void TstFileLock::lockThatNamesNoRun() {
    QFETCH(bool, held);
    TTestDir dir;
    dir.Write(".varnelo.lock", "");
    const int fd = ::open(QFile::encodeName(dir.File(".varnelo.lock")).constData(), O_RDWR);
    QVERIFY(fd >= 0);
    if (held)
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const QString why = Failure([&] { TFileLock lock(dir.Path(), TFileLock::lsFolder, 0); });
    ::close(fd);
    QCOMPARE(why.isEmpty(), !held);
    if (held)
        QVERIFY2(why.endsWith("is in use by another run of Varnelo."), qPrintable(why));
}

QTEST_GUILESS_MAIN(TstFileLock)
#include "tst_filelock.moc"
