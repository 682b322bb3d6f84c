// Faults from outside: a full disk, a read-only folder, folders and pipes by the names of the
// program's files, a Kyoshin.ini of junk, and varnelo-cli after a failed step. Each ends in a
// clear message with the table and the files as they were.

#include "CliRun.h"
#include "DemoData.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"

#include <QDir>
#include <QtTest>
#include <algorithm>

#include "PosixStandIns.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#endif

namespace {
const QString kDemoMap = QStringLiteral("server/map/acmap_s.png");
const QString kKnetList = QStringLiteral("server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv");

// The demo with a finished table saved from it, as the good files a failed run must keep.
struct TDemoWithTable {
    TTestDir dir;
    QByteArray dat, tmp;
    TDemoWithTable() {
        if (!MakeDemo(dir))
            qFatal("make-demo failed");
        const TCliRun made = RunCli({"--dir", dir.Path(), "new", "--trace100", "--save", "--yes"});
        if (made.code != 0)
            qFatal("demo table not made: %s", qPrintable(made.err));
        dat = dir.Read("Kansokuten.dat");
        tmp = dir.Read("Kansokuten.tmp");
    }
};

#ifdef _WIN32
// Windows has neither immutable folders nor a file size limit of the process, which bind an
// administrator too; the rows that need them skip.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString&) {}
    bool Ok() const { return false; }
};
class TFullDisk {
public:
    explicit TFullDisk(long long) {}
    bool Ok() const { return false; }
};
#else
// Writes into the folder fail, for root as well: the folder is made immutable for root, read
// only for anyone else. Undone by the destructor.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path)) {
        if (::geteuid() != 0) {
            m_ok = ::chmod(m_path.constData(), 0555) == 0;
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_ok = m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~TReadOnlyFolder() {
        if (!m_immutable) {
            ::chmod(m_path.constData(), 0755);
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool Ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_ok = false;
    bool m_immutable = false;
};

// A disk that takes only `bytes` more of any file: the file size limit of the process, which
// binds root too. SIGXFSZ is ignored so that the write fails with EFBIG instead.
class TFullDisk {
public:
    explicit TFullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TFullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

    bool Ok() const { return true; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

struct TModel : TModelFixture {

    // Three spots, complete, so that saving asks nothing.
    void Fill() {
        for (int i = 0; i < 3; ++i) {
            AddSpot(model, {.Active = true,
                            .KMType = kmtK_net,
                            .Name = QStringLiteral("点%1").arg(i),
                            .Prefecture = QStringLiteral("北海道"),
                            .AreaCode = 100,
                            .PrefCode = 10,
                            .SKeido = QStringLiteral("141.3500"),
                            .SIdo = QStringLiteral("43.0600"),
                            .T100Index = 255});
        }
        model.SetTableCounts(true, 0);
    }
};
} // namespace

class TstFaults : public QObject {
    Q_OBJECT
private slots:
    void saveIntoAPlaceThatFails_data();
    void saveIntoAPlaceThatFails();
    void folderOrPipeIsNoProgramFile_data();
    void folderOrPipeIsNoProgramFile();
    void junkIniGivesNoSites();
    void cliSavesNothingAfterAnError_data();
    void cliSavesNothingAfterAnError();
    void windowWritesNothingOfAnIncompleteTable_data();
    void windowWritesNothingOfAnIncompleteTable();
};

void TstFaults::saveIntoAPlaceThatFails_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("file");
    QTest::newRow("full disk, Kansokuten.dat") << true << "Kansokuten.dat";
    QTest::newRow("full disk, Kansokuten.tmp") << true << "Kansokuten.tmp";
    QTest::newRow("read-only folder, Kansokuten.dat") << false << "Kansokuten.dat";
    QTest::newRow("read-only folder, Kansokuten.tmp") << false << "Kansokuten.tmp";
}

void TstFaults::saveIntoAPlaceThatFails() {
    QFETCH(bool, full);
    QFETCH(QString, file);
    TModel m;
    m.Fill();
    const QByteArray old("old table, byte for byte\r\n");
    m.dir.Write(file, old);
    const bool data = file.endsWith(".dat");
    for (const bool dirty : {false, true}) {
        m.view.Reset();
        if (dirty)
            m.model.MarkChanged();
        QCOMPARE(m.model.FDirty(), dirty);
        {
            std::unique_ptr<TFullDisk> disk;
            std::unique_ptr<TReadOnlyFolder> folder;
            if (full) {
                disk = std::make_unique<TFullDisk>(16);
                if (!disk->Ok())
                    QSKIP("cannot limit the size of a file here");
            } else {
                folder = std::make_unique<TReadOnlyFolder>(m.dir.Path());
                if (!folder->Ok())
                    QSKIP("cannot make a folder read-only here");
            }
            if (data)
                m.model.SaveData();
            else
                m.model.SaveWork();
        }
        QCOMPARE(m.view.Errors.size(), 1);
        const QString prefix =
            (data ? QStringLiteral("TVarneloForm.Button2Click: ")
                  : QStringLiteral("TVarneloForm.SaveTemp: ")) +
            QStringLiteral("ファイル \"%1\" を作成できません。").arg(m.dir.File(file));
        const QString& message = m.view.Errors[0];
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        // The system's reason, not a lost errno.
        const QString reason = message.mid(prefix.size());
        QVERIFY2(!reason.isEmpty() && !reason.contains("Unknown error"), qPrintable(message));
        if (full)
            QCOMPARE(reason, QStringLiteral("File too large"));
        QCOMPARE(m.model.FDirty(), dirty);
        QVERIFY(!m.model.FProcessing());
        QCOMPARE(m.dir.Read(file), old);
        // No temporary file is left behind.
        QCOMPARE(QDir(m.dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
    }
    // And the next save, with room again, goes through.
    m.view.Reset();
    if (data)
        m.model.SaveData();
    else
        m.model.SaveWork();
    QVERIFY(m.view.Errors.isEmpty());
    QVERIFY(m.dir.Read(file) != old);
}

void TstFaults::folderOrPipeIsNoProgramFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe");
    for (const char* name :
         {"Kansokuten.dat", "Kansokuten.tmp", "Trace100.dat", "NewCodeList.dat", "Kyoshin.ini"}) {
        QTest::addRow("%s as a folder", name) << name << false;
        QTest::addRow("%s as a pipe", name) << name << true;
    }
}

void TstFaults::folderOrPipeIsNoProgramFile() {
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    TModel m;
    if (pipe && !kPosixTraps)
        QSKIP("Windows has no named pipes in its file system");
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(m.dir.File(file)).constData(), 0600), 0);
    else
        QVERIFY(QDir(m.dir.Path()).mkdir(file));
    // Each behaves as when the file is missing; the table and the work file say what is there.
    m.model.Create();
    QCOMPARE(m.view.Messages, QStringList{});
    QCOMPARE(int(m.model.CodeList().size()), 1747);
    QVERIFY(m.model.KyoshinSiteInfo().empty());
    const QString there = QStringLiteral("\"%1\" は%2で、通常のファイルではありません。")
                              .arg(m.dir.File(file), pipe ? "パイプ (FIFO)" : "フォルダ");
    if (file == "Kansokuten.dat") {
        QVERIFY(!m.model.LoadData());
        QCOMPARE(m.view.Messages, QStringList{"TVarneloForm.LoadData: " + there});
    } else if (file == "Kansokuten.tmp") {
        QVERIFY(!m.model.LoadTemp());
        QCOMPARE(m.view.Messages, QStringList{"TVarneloForm.LoadTemp: " + there});
    } else if (file == "Trace100.dat") {
        m.model.ImportTrace100();
        QCOMPARE(m.view.Messages,
                 QStringList{"Trace100.dat がカレントフォルダに見つかりませんでした。"});
    }
}

void TstFaults::junkIniGivesNoSites() {
    TModel m;
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919 + i / 3) & 0xFF));
    static const char kSite[] = "\r\n[Site_1]\r\nImageFile=\x01\x02\xFF\x00junk\r\n";
    junk.insert(100, kSite, qsizetype(sizeof kSite - 1));
    m.dir.Write("Kyoshin.ini", junk);
    m.dir.Write("Kansokuten.dat", "h\r\n1,1,2,n,p,100,1,141.3500,43.0600,259,78,0,-1,255\r\n");
    m.model.Create();
    QCOMPARE(m.view.Messages, QStringList{});
    m.model.SetSiteButton(0);
    // The re-edit reads the table; the fetch fails on the junk address and says so.
    QVERIFY(m.model.EditData());
    // One message: the detection waits for an image rather than failing on none.
    QCOMPARE(m.view.Errors.size(), 1);
    QVERIFY(m.model.DetectionPending());
    QVERIFY2(m.view.Errors[0].startsWith("TVarneloForm.DownloadKyoshinData: "),
             qPrintable(m.view.Errors.join('|')));
    QCOMPARE(m.model.Table().Count(), 1);
    QVERIFY(!m.model.FProcessing());
}

void TstFaults::cliSavesNothingAfterAnError_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("image missing") << "missing"
                                   << "TVarneloForm.DownloadKyoshinData: ";
    QTest::newRow("HTML for the image") << "html"
                                        << "CnvPng2Bmp: ";
    QTest::newRow("image cut off") << "cut"
                                   << "CnvPng2Bmp: ";
    // The download refuses such a list, so the start fails and the last good list stays.
    QTest::newRow("bad station row")
        << "row"
        << "TVarneloForm.DownloadFromSite: sitepub_knet_sj.csv の応答は読み込めません: "
           "500 行目: 'abc0000' is not a valid floating point value";
}

void TstFaults::cliSavesNothingAfterAnError() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    TDemoWithTable demo;
    TTestDir& dir = demo.dir;
    if (fault == "missing") {
        QVERIFY(QFile::remove(dir.File(kDemoMap)));
    } else if (fault == "html") {
        dir.Write(kDemoMap, "<html><body>503 Service Unavailable</body></html>");
    } else if (fault == "cut") {
        dir.Write(kDemoMap, dir.Read(kDemoMap).left(3000));
    } else {
        QStringList rows = ReadTextFile(dir.File(kKnetList));
        rows[499] = QStringLiteral("XXX500,n,r,abc,139.5,,,p");
        WriteTextFile(dir.File(kKnetList), rows);
    }
    const QByteArray knetList = dir.Read("sitepub_knet_sj.csv");
    for (const QStringList& save : {QStringList{"--save"}, QStringList{"--save", "--yes"}}) {
        const TCliRun run = RunCli(QStringList{"--dir", dir.Path(), "new", "--trace100"} + save);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        if (fault != "row")
            QVERIFY2(run.err.contains("varnelo-cli: nothing was saved, because an earlier step "
                                      "reported an error"),
                     qPrintable(run.err));
        QVERIFY(dir.Read("Kansokuten.dat") == demo.dat);
        QVERIFY(dir.Read("Kansokuten.tmp") == demo.tmp);
        QVERIFY(dir.Read("sitepub_knet_sj.csv") == knetList);
    }
}

void TstFaults::windowWritesNothingOfAnIncompleteTable_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    QTest::newRow("一時保存") << "temp"
                              << "Kansokuten.tmp"
                              << "一時保存";
    QTest::newRow("データ保存") << "data"
                                << "Kansokuten.dat"
                                << "データ保存";
    QTest::newRow("export") << "export"
                            << "shared.json"
                            << "公開観測点表の書き出し";
}

// A table whose start failed half-way (no image, so no detection: every station off) is what
// the window shows; none of it may reach a file until a start succeeds.
void TstFaults::windowWritesNothingOfAnIncompleteTable() {
    QFETCH(QString, write);
    QFETCH(QString, file);
    QFETCH(QString, what);
    TDemoWithTable demo;
    TTestDir& dir = demo.dir;
    const QByteArray map = dir.Read(kDemoMap);
    QVERIFY(QFile::remove(dir.File(kDemoMap)));
    dir.Write("shared.json", "[]\n");
    const QByteArray old = dir.Read(file);
    TRecorder view;
    TVarneloModel model(view, dir.Path());
    model.Create();
    QVERIFY(model.CreateDat());
    QVERIFY(!view.Errors.isEmpty());
    auto run = [&] {
        if (write == "temp")
            model.SaveWork();
        else if (write == "data")
            model.SaveData();
        else
            model.ExportPublicTable(dir.File("shared.json"));
    };
    QCOMPARE(view.Errors.size(), 1);
    // No dead end: the start can be tried again, and the buttons that would write are greyed.
    QVERIFY(view.Enabled(TFormButton::Start));
    QVERIFY(!view.Enabled(TFormButton::SaveTemp));
    QVERIFY(!view.Enabled(TFormButton::SaveData));
    QVERIFY(!view.Enabled(TFormButton::AutoFit));
    view.Reset();
    run();
    // Pressed all the same (by its key), it says why on the status line.
    QVERIFY(view.Errors.isEmpty());
    QCOMPARE(view.StatusLines.size(), 1);
    QVERIFY2(view.StatusLines[0].startsWith(what + ": 画像がないため、観測点の検出がまだです。"
                                                   "再取得 (F5) で"),
             qPrintable(view.StatusLines.join('|')));
    QVERIFY(view.Questions.isEmpty());
    QVERIFY(dir.Read(file) == old);
    // A fetch that fails again changes nothing.
    model.FetchImageAgain();
    QVERIFY(model.DetectionPending());

    // 再取得 that brings the image completes the start: detection, then the table may be written.
    dir.Write(kDemoMap, map);
    view.Reset();
    model.FetchImageAgain();
    QVERIFY(!model.DetectionPending());
    QVERIFY(view.Errors.isEmpty());
    QVERIFY(std::any_of(model.Table().begin(), model.Table().end(),
                        [](const TKDataRec* r) { return r->Enabled; }));
    QVERIFY(view.Enabled(TFormButton::SaveData));
    QVERIFY(!view.Enabled(TFormButton::Start));
    QVERIFY2(view.StatusLines.last().contains("観測点を検出しました"),
             qPrintable(view.StatusLines.join('|')));
    view.Reset();
    run();
    QVERIFY2(view.Errors.isEmpty(), qPrintable(view.Errors.join('|')));
    QVERIFY(dir.Read(file) != old);
}

QTEST_GUILESS_MAIN(TstFaults)
#include "tst_faults.moc"
