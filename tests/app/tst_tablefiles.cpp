// The files of a table in the program folder, as the model's steps see them: each step gives
// back its error and leaves alone what it should not touch.

#include "PosixStandIns.h"
#include "TestDir.h"
#include "core/Platform.h"
#include "core/SpotFiles.h"
#include "core/TableUpdate.h"
#include "model/TTableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Calls TTableFiles directly on a folder, with no model or view. A step returns an optional text:
// empty means that it succeeded, and otherwise it holds the error.
class TstTableFiles : public QObject {
    Q_OBJECT
private slots:
    void aTableOverTheReadLimitIsNotWritten();
    void removeUpdateReport_data();
    void removeUpdateReport();
};

void TstTableFiles::aTableOverTheReadLimitIsNotWritten() {
    // What would not load again must not take the place of the table that does.
    TTestDir dir;
    QVERIFY(dir.Write("Kansokuten.dat", "old table\r\n"));
    const TTableFiles files(dir.Path());
    // One byte over the limit, the smallest size that must be refused. The content does not
    // matter, so spaces will do.
    const std::optional<QString> error = files.Save(
        QStringLiteral("Kansokuten.dat"), QByteArray(MaxSpotFileBytes + 1, ' '), TSpotTable());
    QVERIFY(error);
    QVERIFY2(error->contains(dir.File("Kansokuten.dat")) &&
                 error->contains(QString::number(MaxSpotFileBytes)),
             qPrintable(*error));
    QCOMPARE(dir.Read("Kansokuten.dat"), QByteArray("old table\r\n"));
    // A refused save must not leave a review file beside the table either.
    QVERIFY(!dir.Exists("Kansokuten.dat.review"));
}

// failed and stays are separate because a folder at the report's name is left standing without an
// error.
void TstTableFiles::removeUpdateReport_data() {
    QTest::addColumn<QString>("there"); // what stands at the report's name
    QTest::addColumn<bool>("failed");   // the step gives back an error
    QTest::addColumn<bool>("stays");    // something still stands at the report's name
    QTest::newRow("nothing") << "nothing" << false << false;
    QTest::newRow("a report") << "file" << false << false;
    QTest::newRow("a folder") << "folder" << false << true;
    QTest::newRow("a link to another table's report") << "link" << false << false;
    QTest::newRow("a report in a folder that refuses it") << "read-only" << true << true;
}

void TstTableFiles::removeUpdateReport() {
    QFETCH(QString, there);
    QFETCH(bool, failed);
    QFETCH(bool, stays);
    if (!kPosixTraps && (there == "link" || there == "read-only"))
        QSKIP("a trap that a Windows file system does not have");
    // Permissions do not hold the superuser back, so the removal would succeed and the row's
    // expected error would not come.
    if (there == "read-only" && Platform::IsSuperuser())
        QSKIP("a folder refuses nothing to the superuser");
    TTestDir dir;
    // The report lives in a subfolder, so that write permission can be taken from it while
    // other.txt stays outside.
    QVERIFY(QDir(dir.Path()).mkdir("tables"));
    const QString report = dir.File("tables/" + UpdateReportFileName);
    if (there == "file" || there == "read-only")
        QVERIFY(dir.Write("tables/" + UpdateReportFileName, "carried 1\r\n"));
    if (there == "folder")
        QVERIFY(QDir().mkdir(report));
    if (there == "link") {
        QVERIFY(dir.Write("other.txt", "another table's report\r\n"));
        QVERIFY(QFile::link(dir.File("other.txt"), report));
    }
    // On POSIX systems, deleting a file needs write permission on its folder, not on the file. The
    // report therefore has to be written before this.
    if (there == "read-only")
        QVERIFY(QFile::setPermissions(dir.File("tables"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const std::optional<QString> error = TTableFiles(dir.File("tables")).RemoveUpdateReport();
    // Restored before the checks: a failing QCOMPARE returns at once and would leave a folder
    // whose contents cannot be deleted.
    QFile::setPermissions(dir.File("tables"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(bool(error), failed);
    if (error)
        QVERIFY2(error->contains(report), qPrintable(*error));
    const QFileInfo at(report);
    // exists() follows a link to its target, so isSymLink() is needed to notice a link whose
    // target is gone.
    QCOMPARE(at.exists() || at.isSymLink(), stays);
    // Removing the report takes away the link itself, and the file it points to keeps its content.
    if (there == "link")
        QCOMPARE(dir.Read("other.txt"), QByteArray("another table's report\r\n"));
}

// Creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TstTableFiles)
#include "tst_tablefiles.moc"
