// The attack replayed: varnelo-cli against bad files, hostile answers on 127.0.0.1, locks held
// by others, concurrent runs and kill -9, as one table. Most rows run it in this process; those
// about processes (kill -9, runs at once, a shell's pipe, the installed layout) start it. Each row
// gives the run, its exit status, what its report must name (the file, folder, argument, station
// or address, and the step that reports), and the files that must be byte for byte as they were
// (or what they must hold) afterwards. The wording of a message is tested where it is made (core,
// monitor, the model, the cli's argument table); only what the cli alone says after a failed step
// or about its raw arguments is worded here. The cases that once failed and those that held are
// both here, so that a later change cannot bring a fault back.

#include "CliRun.h"
#include "DemoData.h"
#include "FailingFileWriter.h"
#include "PosixStandIns.h"
#include "Recorder.h"
#include "TestDir.h"
#include "TestServer.h"
#include "core/FileLock.h"
#include "core/Platform.h"
#include "core/PublicTable.h"
#include "core/TextFile.h"
#include "model/IAreaCodeLookup.h"
#include "model/TVarneloModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <optional>

namespace {

const QString kCli = QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli");
const QString kKnetServed =
    QStringLiteral("server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv");
const QString kKikServed = QStringLiteral("server/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv");
const QStringList kTable{"Kansokuten.dat", "Kansokuten.tmp"};
const QStringList kLists{"sitepub_knet_sj.csv", "sitepub_kik_sj.csv"};
constexpr int kDemoStations = 1749;
// A station of the demo with members that no double holds and that a JSON object drops.
const QByteArray kForeign = R"([
  {"type": "k_NET", "code": "AIC001", "big": 18446744073709551615, "dup": 1, "dup": 2,
   "location": {"latitude": 35.2974, "longitude": 136.7505}, "point": null}
]
)";

struct TRun {
    int code = -1;
    QString err;
};

QStringList Expand(const QStringList& args, const QHash<QString, QString>& names) {
    QStringList out;
    for (QString a : args) {
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            a.replace(it.key(), it.value());
        out << a;
    }
    return out;
}

TRun Finish(QProcess& p) {
    TRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = CliOutput(p.readAllStandardError());
    return r;
}

void Start(QProcess& p, const QStringList& args) {
#ifdef _WIN32
    // No console of its own: wine keeps the console of a killed run open, and with it the
    // test's output, which the test runner then waits for.
    p.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= DETACHED_PROCESS; });
#endif
    p.start(kCli, args);
    p.waitForStarted();
}

// Every regular file under the folder, by relative path.
QMap<QString, QByteArray> Files(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isFile() || it.fileInfo().isSymLink())
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(base.relativeFilePath(path), f.readAll());
    }
    return files;
}

// What a snapshot keeps of a file: its size and a hash of its first bytes. No input is read
// beyond 32 MB, so the first 64 MB and the size tell any change a run could make, and a file
// of gigabytes is not read whole.
struct TFileStamp {
    qint64 size = -1;
    QByteArray hash;
    bool operator==(const TFileStamp&) const = default;
};
constexpr qint64 kStampedBytes = 64LL * 1024 * 1024;

// Every regular file under the folder, by relative path, as its stamp.
QMap<QString, TFileStamp> Stamps(const QString& root) {
    QMap<QString, TFileStamp> stamps;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isFile() || it.fileInfo().isSymLink())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (qint64 read = 0; read < kStampedBytes;) {
            const QByteArray chunk = f.read(qMin(kStampedBytes - read, qint64(1) << 20));
            if (chunk.isEmpty())
                break;
            hash.addData(chunk);
            read += chunk.size();
        }
        stamps.insert(base.relativeFilePath(path), {f.size(), hash.result()});
    }
    return stamps;
}

// The marks file's lines with their last line, the check of the lines before it, made again: a
// file changed on purpose, which its check no longer tells.
QByteArray Rechecked(const QByteArray& marks) {
    const bool mark = marks.startsWith("\xEF\xBB\xBF");
    QList<QByteArray> lines = (mark ? marks.mid(3) : marks).split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.removeLast();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& line : lines)
        hash.addData(line.chopped(line.endsWith('\r') ? 1 : 0) + '\n');
    lines << "check,sha256," + hash.result().toHex() + '\r';
    return (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + lines.join('\n') + '\n';
}

int JsonStations(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isArray() ? int(doc.array().size()) : -1;
}

// Copies every file and folder under `from` into `to`; what could not be copied, and why, or
// empty.
QString CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + '/' + base.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("cannot make the folder %1").arg(target);
            continue;
        }
        QFile file(path);
        if (!file.copy(target))
            return QStringLiteral("cannot copy %1 to %2: %3").arg(path, target, file.errorString());
    }
    return {};
}

// A K-NET list as today's download page gives it, but holding the KiK-net stations.
QByteArray KikRowsInTodaysLayout(const QByteArray& oldKik) {
    QStringList rows;
    for (const QString& line : SplitLines(DecodeText(oldKik))) {
        const QStringList c = line.split(u',');
        if (c.size() < 8)
            continue;
        rows << QStringList{"KiK-net", c[0], c[1], c[2], c[3], c[4], "NA", "100", c[7], "x", ""}
                    .join(u',');
    }
    return EncodeCp932(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Today's station-list page on 127.0.0.1: a form with a hidden token and a cookie, a POST that
// gives the list of a "datakind", and the two fixed paths; each mode is one way to misbehave.
class TListServer {
public:
    TWebServer Web;
    std::atomic<int> Mode{0};
    std::atomic<int> Lists{0}; // lists given through the form
    enum { mToken, mHtml404, mHeaderOnly, mHuge, mRedirectLoop, mUtf8AsSjis, mUtf8Label };
    QByteArray Knet, Kik;

    void Start() {
        auto& s = Web.Server;
        s.Get("/ja/stationlist/", [this](const httplib::Request&, httplib::Response& res) {
            if (Mode == mRedirectLoop) {
                res.set_redirect("/ja/stationlist/");
                return;
            }
            res.set_header("Set-Cookie", "csrftoken=ck; Path=/");
            res.set_content("<html><form method=\"post\" action=\"download/stationlist/\">"
                            "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"" +
                                Token() + "\"></form></html>",
                            "text/html; charset=utf-8");
        });
        s.Post("/ja/stationlist/download/stationlist/", [this](const httplib::Request& req,
                                                               httplib::Response& res) {
            if (req.get_param_value("csrfmiddlewaretoken") != Token() ||
                req.get_header_value("Cookie").find("csrftoken=ck") == std::string::npos) {
                res.status = 403;
                res.set_content("<html>CSRF verification failed</html>", "text/html");
                return;
            }
            const QByteArray list = req.get_param_value("datakind") == "1" ? Knet : Kik;
            switch (Mode.load()) {
            case mHtml404:
                res.set_content("<html>maintenance</html>", "text/html");
                return;
            case mHeaderOnly:
                res.set_content(HeaderOnly(), "text/csv; charset=Shift_JIS");
                return;
            case mHuge:
                res.set_content(std::string(40 << 20, '1'), "text/csv");
                return;
            case mUtf8Label:
                res.set_content(list.toStdString(), "text/csv; charset=utf-8");
                return;
            case mUtf8AsSjis:
                res.set_content(DecodeText(list).toStdString(), "text/csv; charset=Shift_JIS");
                return;
            default:
                ++Lists;
                res.set_content(list.toStdString(), "text/csv; charset=Shift_JIS");
            }
        });
        for (const char* path : {"/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv",
                                 "/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv"})
            s.Get(path, [this](const httplib::Request&, httplib::Response& res) {
                if (Mode == mHeaderOnly) {
                    res.set_content(HeaderOnly(), "text/csv");
                    return;
                }
                res.status = 404;
            });
        Web.Start();
    }
    std::string Token() const { return Mode == mToken ? "t>k" : "tok"; }
    static std::string HeaderOnly() {
        return Sjis("観測網,観測点コード,観測点名,ローマ字,緯度,経度,標高,深さ,都道府県,種別,"
                    "備考\r\n")
            .toStdString();
    }
};

// A reverse-geocoding page that never gets ready; it counts the lookups it is asked for.
class TSlowPage : public IAreaCodeLookup {
public:
    explicit TSlowPage(int& lookups) : m_lookups(lookups) {}
    void ShowLookup() override {}
    bool DoNow(const QString&, const QString&, int32_t&, int32_t&) override {
        ++m_lookups;
        return true;
    }

private:
    int& m_lookups;
};

// The local name of a file of a folder, for the system's own calls.
struct TNativeNames {
    const TTestDir& dir;
    QByteArray operator()(const QString& rel) const { return QFile::encodeName(dir.File(rel)); }
};

// A row's folders and what its setup, run and checks share.
struct TCase {
    TTestDir dir, dir2; // the program folder, a second one
    TNativeNames native{dir};
    QHash<QString, QString> names{{"{dir}", dir.Path()}, {"{dir2}", dir2.Path()}};
    std::optional<TFileLock> held;
    std::optional<TFailingFileWriter> failing;
    QByteArray setUp; // a file as the setup left it
    int ticks = 0;    // of a 10 ms timer while the run ran in this process
    QStringList unchanged;
};

} // namespace

class TstAttack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void replay_data();
    void replay();

private:
    // The demo after "new --trace100 --save --yes": its table, work file and stored lists.
    TTestDir m_base;
    QMap<QString, QByteArray> m_baseFiles;
    TListServer m_server;

    // A copy of the base in `dir`, its Kyoshin.ini pointing at the copy's own server folder;
    // what failed, or empty.
    QString CopyBase(const TTestDir& dir) const;

    // A row's setup, its run, and the further check of its files; each ends the row on a
    // failure.
    void SetUpOutputsAndLists(const QString& setup, TCase& c);
    void SetUpInputsAndLocks(const QString& setup, TCase& c);
    void SetUpFoldersAndTables(const QString& setup, TCase& c);
    void RunProcesses(const QString& setup, TCase& c);
    void RunInWindow(const QString& setup, TCase& c);
    void RunCliRow(const QString& setup, const QStringList& args, int code, const QString& message,
                   TCase& c);
    void CheckAfter(const QString& after, TCase& c);
};

void TstAttack::initTestCase() {
    QVERIFY(MakeDemo(m_base));
    const TCliRun made = RunCli({"--dir", m_base.Path(), "new", "--trace100", "--save", "--yes"});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    m_baseFiles = Files(m_base.Path());
    for (const QString& f : kTable + kLists)
        QVERIFY2(m_baseFiles.contains(f), qPrintable(f));
    m_server.Knet = m_base.Read(kKnetServed);
    m_server.Kik = m_base.Read(kKikServed);
    m_server.Start();
}

QString TstAttack::CopyBase(const TTestDir& dir) const {
    QString failed = CopyTree(m_base.Path(), dir.Path());
    if (!failed.isEmpty())
        return failed;
    QByteArray ini = m_base.Read("Kyoshin.ini");
    ini.replace(QFile::encodeName(m_base.Path()), QFile::encodeName(dir.Path()));
    return dir.Write("Kyoshin.ini", ini) ? QString() : QStringLiteral("Kyoshin.ini not written");
}

namespace {

// The argument lists and sets of files that many rows share.
struct TRowLists {
    QString out = "{dir}/out.json";
    QStringList exportTo{"--dir", "{dir}", "reedit", "--export-json", out};
    QStringList newTable{"--dir", "{dir}", "new", "--trace100", "--save", "--yes"};
    QStringList all = kTable + kLists;
    QStringList ownFiles =
        all + QStringList{"Kyoshin.ini", "Kansokuten.dat.review", "Kansokuten.tmp.review"};
};

const TRowLists& RowLists() {
    static const TRowLists lists;
    return lists;
}

// Writes through links and onto what is no file, downloaded lists, runs at once.
void AddWriteListAndRunRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // Saves and exports replace only regular files, and write the real file behind a link.
    QTest::newRow("export onto a pipe")
        << "fifo out" << exportTo << 1 << R"(^公開観測点表の書き出し: [^\n]*"{dir}/out\.json")"
        << all << "out.json is a pipe";
    QTest::newRow("export onto a link to /dev/null")
        << "null link out" << exportTo << 1 << R"("{dir}/out\.json")" << all
        << "out.json links to /dev/null";
    QTest::newRow("export onto a folder")
        << "folder out" << exportTo << 1 << R"("{dir}/out\.json")" << all << "";
    QTest::newRow("export into a process substitution")
        << "process substitution" << QStringList() << 1 << R"("/dev/fd/\d+")" << all << "";
    QTest::newRow("export through a link")
        << "linked out" << exportTo << 0 << "" << all << "out.json links to real/out.json, 1749";
    QTest::newRow("save through a link")
        << "linked table" << newTable << 0 << "" << kLists
        << "Kansokuten.dat links to real/Kansokuten.dat, the new table";

    // A downloaded list is stored only when every row imports and decodes.
    QTest::newRow("list with a row of letters")
        << "bad row" << newTable << 1
        << R"(^TVarneloForm\.DownloadFromSite: [^\n]*sitepub_knet_sj\.csv[^\n]*500 行目: 'abc0000')"
        << all << "";
    QTest::newRow("list in UTF-8")
        << "utf-8 list" << newTable << 1 << R"(sitepub_knet_sj\.csv[^\n]*1 行目: [^\n]*UTF-8)"
        << all << "";
    QTest::newRow("a byte that is no Shift_JIS in the list")
        << "bad byte in list" << newTable << 1 << R"(sitepub_knet_sj\.csv[^\n]*3 行目: )" << all
        << "";
    // Each list holds its own network.
    QTest::newRow("K-NET answer of KiK-net rows")
        << "swapped network" << newTable << 1
        << R"(sitepub_knet_sj\.csv[^\n]*1 行目: K-NET の一覧に KiK-net の観測点の行があります)"
        << all << "";

    // One run at a time per program folder and per shared file.
    QTest::newRow("a second run on a folder in use")
        << "folder locked" << newTable << 1
        << R"(^varnelo-cli: [^\n]*"{dir}"[^\n]*\(tst_attack、[^\n]* のプロセス \d+\) が)" << all
        << "";
    QTest::newRow("the lock of a killed run")
        << "stale folder lock" << newTable << 0 << "" << kLists << "no lock left";
    QTest::newRow("export while another run changes the file")
        << "out locked" << exportTo << 1
        << R"("{dir}/out\.json"[^\n]*\(tst_attack、[^\n]* のプロセス \d+\) が)"
        << (all + QStringList{"out.json"}) << "";
    QTest::newRow("two exports into one file at once, five times")
        << "parallel exports" << QStringList() << 0 << "" << all << "";
    // This held before: two saves at once give a whole file; now the second one waits its turn
    // or is told that the folder is in use.
    QTest::newRow("two saves at once") << "parallel saves" << QStringList() << 0 << "" << all << "";
    QTest::newRow("kill -9 during saves") << "kill" << QStringList() << 0 << "" << kLists << "";
}

// Messages that say what is wrong, the installed layout, the fit's refusals, imports.
void AddMessageAndImportRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // Messages that say what is wrong.
    QTest::newRow("a name that Shift_JIS lacks")
        << "bad byte in work file" << QStringList{"--dir", "{dir}", "resume", "--save", "--yes"}
        << 1
        << "^Kansokuten\\.tmp\\.review は表と合わないため読みませんでした\n"
           R"(TVarneloForm\.SaveTemp: [^\n]*\(その他, K-NET, 139\.9183, 34\.5956\)[^\n]*U\+fffd)"
        << QStringList{"Kansokuten.dat", "sitepub_knet_sj.csv", "sitepub_kik_sj.csv"}
        << "Kansokuten.tmp as set up";
    // A folder of one's own without Kyoshin.ini says nothing at the start; the fetch says that
    // there is no site.
    QTest::newRow("Kyoshin.ini missing") << "no ini" << QStringList{"--dir", "{dir}", "reedit"} << 1
                                         << R"(^TVarneloForm\.DownloadKyoshinData: )" << all << "";
    QTest::newRow("--dir names a pipe")
        << "dir fifo" << QStringList{"--dir", "{dir}/fifo", "reedit"} << 2 << "'{dir}/fifo'" << all
        << "";
    QTest::newRow("--dir names a link loop")
        << "dir loop" << QStringList{"--dir", "{dir}/loop", "reedit"} << 2 << "'{dir}/loop'" << all
        << "";

    // An installed program without its shipped files says that it has no Kyoshin.ini.
    QTest::newRow("installed, shipped files missing")
        << "installed" << QStringList{"reedit"} << 1
        << R"(^varnelo-cli: プログラムフォルダ {dir}/xdg/varnelo に Kyoshin\.ini がなく[^\n]*{dir}/inst/share/varnelo)"
        << all << "";
    // This held: the data folder refuses what stands in its place.
    for (const char* what : {"a pipe", "a file", "a link loop"})
        QTest::addRow("installed, %s as data folder", what)
            << QStringLiteral("installed, %1 as data folder").arg(what) << QStringList{"reedit"}
            << 1 << "^varnelo-cli: [^\\n]*'{dir}/xdg/varnelo'" << all << "";

    // The fit refuses an image that cannot be a monitor map, and changes nothing.
    const QStringList fitAndSave{"--dir", "{dir}", "reedit", "--fit", "--save", "--yes"};
    QTest::newRow("fit on noise") << "noise map" << fitAndSave << 1 << "^自動補正: " << all << "";
    QTest::newRow("fit on one colour")
        << "one-colour map" << fitAndSave << 1 << "^自動補正: " << all << "";

    // This held: bad JSON changes nothing and names what is wrong.
    QTest::newRow("public table of the wrong shape")
        << "bad json" << QStringList{"--dir",          "{dir}",  "reedit", "--import-json",
                                     "{dir}/bad.json", "--save", "--yes"}
        << 1 << R"(^公開観測点表の読み込み: {dir}/bad\.json: 要素 0: [^\n]*"code")" << all << "";

    // The public table's import reads regular files of at most 32 MB and refuses dots off the
    // map; its export keeps every byte it does not own.
    const QStringList importAndSave{"--dir",         "{dir}",  "reedit", "--import-json",
                                    "{dir}/in.json", "--save", "--yes"};
    QTest::newRow("import of /dev/zero")
        << "" << QStringList{"--dir", "{dir}", "reedit", "--import-json", "/dev/zero"} << 1
        << R"(^公開観測点表の読み込み: "/dev/zero")" << all << "";
    QTest::newRow("import of a pipe without a writer")
        << "fifo in" << importAndSave << 1 << R"("{dir}/in\.json")" << all << "";
    QTest::newRow("import of 100 MB")
        << "huge in" << importAndSave << 1 << R"("{dir}/in\.json")" << all << "";
    QTest::newRow("import of a pixel that wraps")
        << "wrapping pixel" << importAndSave << 1
        << R"({dir}/in\.json: 要素 0: [^\n]*AIC001 の点を \(4294967294, 0\) に)" << all << "";
    // The fit after it is not run: nothing runs after a failed step.
    QTest::newRow("import of a pixel that wraps, then the fit")
        << "wrapping pixel"
        << QStringList{"--dir", "{dir}", "reedit", "--import-json", "{dir}/in.json", "--fit"} << 1
        << R"(AIC001 の点を \(4294967294, 0\) に.*\n)"
           "varnelo-cli: --fit was not run, because an earlier step reported an error\n$"
        << all << "";
    QTest::newRow("import of a pixel off the map")
        << "off-map pixel" << importAndSave << 1
        << R"({dir}/in\.json: 要素 0: [^\n]*AIC001 の点を \(100000, -5\) に)" << all << "";
    QTest::newRow("export over members it does not own")
        << "foreign members" << exportTo << 0 << "" << all << "out.json keeps its own members";
}

// What follows a failed step, the fit's further images, the export's limits.
void AddFailedStepAndImageRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // After the first failed step nothing more is written, the shared file least of all.
    QTest::newRow("export after the image failed")
        << "no image, shared out"
        << QStringList{"--dir", "{dir}", "new", "--save", "--yes", "--export-json", out} << 1
        << "^TVarneloForm\\.DownloadKyoshinData: [\\s\\S]*\n"
           "varnelo-cli: nothing was saved[^\\n]*\n"
           "varnelo-cli: nothing was exported, because an earlier step reported an error\n$"
        << (all + QStringList{"out.json", "Calibration.ini"}) << "";
    QTest::newRow("fit and export after a refused import")
        << "off-map pixel, shared out"
        << QStringList{"--dir",         "{dir}", "reedit",        "--import-json",
                       "{dir}/in.json", "--fit", "--export-json", out}
        << 1
        << "AIC001 の点を \\(100000, -5\\) に.*\n"
           "varnelo-cli: --fit was not run, because an earlier step reported an error\n"
           "varnelo-cli: nothing was exported, because an earlier step reported an error\n$"
        << (all + QStringList{"out.json", "Calibration.ini"}) << "";

    // A further image for the fit is read as the other inputs are: a regular file of at most
    // 32 MB; and no image is dropped unseen.
    const QStringList fitImage{"--dir",       "{dir}",         "reedit", "--fit",
                               "--fit-image", "{dir}/img.png", "--save", "--yes"};
    QTest::newRow("fit image: a pipe without a writer")
        << "fifo image" << fitImage << 1 << R"(^自動補正の画像の追加: "{dir}/img\.png")" << all
        << "";
    QTest::newRow("fit image: 2 GB of nothing")
        << "sparse image" << fitImage << 1 << R"(^自動補正の画像の追加: [^\n]*"{dir}/img\.png")"
        << all << "";
    QStringList thirteen{"--dir", "{dir}", "reedit", "--fit", "--fit-images", "2"};
    for (int i = 0; i < 11; ++i)
        thirteen << "--fit-image" << QStringLiteral("{dir}/img%1.png").arg(i);
    QTest::newRow("fit: 13 images")
        << "" << thirteen << 2 << "^varnelo-cli: --fit [^\\n]*13" << all << "";

    // What the export writes, the import reads: no file over the read limit, no dot off the map.
    QTest::newRow("export that would pass the read limit")
        << "nearly 32 MiB out" << exportTo << 1 << R"(^公開観測点表の書き出し: {dir}/out\.json: )"
        << (all + QStringList{"out.json"}) << "";
    QTest::newRow("export of an offset of 99999")
        << "far offset, shared out" << exportTo << 1
        << "^Kansokuten\\.dat\\.review は表と合わないため読みませんでした\n"
           R"(公開観測点表の書き出し: {dir}/out\.json: [^\n]*KNG205 の点を \(100219, 277\) に)"
        << (all + QStringList{"out.json"}) << "";
}

// Locks, what saves keep of the user's files, names and bytes as they should be.
void AddLockAndKeepRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // Locks are made new, never through a link, and never over a file that is not one.
    QTest::newRow("folder lock: a link to a file of the user")
        << "lock links to notes" << QStringList{"--dir", "{dir}", "reedit", "--save"} << 1
        << R"(^varnelo-cli: [^\n]*"{dir}"[^\n]*{dir}/\.varnelo\.lock )"
        << (all + QStringList{"notes.txt"}) << ".varnelo.lock links to notes.txt";
    QTest::newRow("folder lock: a second name of a file of the user")
        << "lock is a second name of notes" << QStringList{"--dir", "{dir}", "reedit", "--save"}
        << 1 << R"({dir}/\.varnelo\.lock )" << (all + QStringList{"notes.txt", ".varnelo.lock"})
        << "";
    QTest::newRow("export lock: a link out of the folder to nowhere")
        << "export lock links to nowhere" << exportTo << 1
        << R"(^公開観測点表の書き出し: "{dir}/out\.json"[^\n]*{dir}/\.out\.json\.varnelo-lock )"
        << all << "nothing made in the second folder";
    // ... and what is not one of them stays as it is.
    QTest::newRow("a pipe at the folder lock")
        << "fifo lock" << QStringList{"--dir", "{dir}", "reedit", "--save"} << 1
        << R"({dir}/\.varnelo\.lock )" << all << ".varnelo.lock is a pipe";
    QTest::newRow("a read-only file of another program at the folder lock")
        << "read-only lock" << QStringList{"--dir", "{dir}", "reedit", "--save"} << 1
        << R"({dir}/\.varnelo\.lock )" << (all + QStringList{".varnelo.lock"}) << "";
    QTest::newRow("the user's notes by the old name of the export's lock")
        << "notes at out.json.lock" << exportTo << 0 << "" << (all + QStringList{"out.json.lock"})
        << "";
    // The start removes only what the program alone names so.
    QTest::newRow("the user's hidden backups at the start")
        << "hidden backups" << QStringList{"--dir", "{dir}", "reedit"} << 0 << ""
        << (all +
            QStringList{".Kansokuten.dat.backup", ".Kansokuten.dat.202412", ".Kyoshin.ini.orig01"})
        << "";
    // Saves keep what the user set: mode, links, owner, the umask; a read-only table stays.
    QTest::newRow("save over a read-only table")
        << "read-only table" << QStringList{"--dir", "{dir}", "reedit", "--save", "--yes"} << 1
        << R"(^TVarneloForm\.Button2Click: [^\n]*"{dir}/Kansokuten\.dat")"
        << (kLists + QStringList{"Kansokuten.dat"}) << "";
    QTest::newRow("save of a table with a second name")
        << "hard-linked table" << newTable << 0 << "" << kLists
        << "copy.dat is still Kansokuten.dat";
    QTest::newRow("export under umask 077")
        << "umask 077" << exportTo << 0 << "" << all << "out.json is 0600";
    if (Platform::IsSuperuser() && kPosixTraps)
        QTest::newRow("save of a table of another owner")
            << "foreign owner" << newTable << 0 << "" << kLists << "Kansokuten.dat keeps its owner";
    // What a killed run left outside the program folder goes with the next write there.
    QTest::newRow("export beside what a killed export left")
        << "left in the second folder"
        << QStringList{"--dir", "{dir}", "reedit", "--export-json", "{dir2}/out.json"} << 0 << ""
        << all << "the second folder holds out.json alone";
    QTest::newRow("save through a link beside what a killed save left")
        << "left beside the linked table" << newTable << 0 << "" << kLists
        << "real holds Kansokuten.dat alone";
    // A name of the program's own is no target, and the export's lock is never the folder's.
    QTest::newRow("export to .varnelo in the folder")
        << "" << QStringList{"--dir", "{dir}", "reedit", "--export-json", "{dir}/.varnelo"} << 0
        << "" << all << "";
    QTest::newRow("export onto the folder lock")
        << "" << QStringList{"--dir", "{dir}", "reedit", "--export-json", "{dir}/.varnelo.lock"}
        << 1 << R"(^公開観測点表の書き出し: [^\n]*"{dir}/\.varnelo\.lock")" << all << "";
    // The wait for another run's export handles events, and the run then gives up.
    QTest::newRow("export waits for another run without freezing")
        << "out locked, ticking" << exportTo << 1
        << R"("{dir}/out\.json"[^\n]*\(tst_attack、[^\n]* のプロセス \d+\) が)"
        << (all + QStringList{"out.json"}) << "events ran during the wait";
    // Messages and files as they should be: a long name, JSON as JSON has it, CR LF kept.
    QTest::newRow("export to a name of 255 bytes")
        << ""
        << QStringList{"--dir", "{dir}", "reedit", "--export-json",
                       "{dir}/" + QString(250, u'n') + ".json"}
        << 0 << "" << all << "";
    QTest::newRow("import of a raw control character in a string")
        << "control character in"
        << QStringList{"--dir",         "{dir}",  "reedit", "--import-json",
                       "{dir}/in.json", "--save", "--yes"}
        << 1
        << R"(^公開観測点表の読み込み: {dir}/in\.json: [^\n]*JSON として正しくありません \(1 行 32 列目\))"
        << all << "";
    QTest::newRow("import of 1e-400")
        << "tiny number in"
        << QStringList{"--dir", "{dir}", "reedit", "--import-json", "{dir}/in.json"} << 0 << ""
        << all << "";
    QTest::newRow("export into a file of CR LF lines")
        << "crlf out" << exportTo << 0 << "" << all << "out.json has CR LF lines only";
    QTest::newRow("a geocoder of 3 MB")
        << "long geocoder"
        << QStringList{"--dir", "{dir}", "reedit", "--areacodes", "--save", "--yes"} << 1
        << R"((^|\n)TVarneloForm\.Button9Click: {dir}/Kyoshin\.ini: \[AreaCode\] Geocoder= [^\n]*\n)"
           "varnelo-cli: nothing was saved"
        << all << "";
    // A name that is not UTF-8 would be written under another name: it is refused.
    QTest::newRow("export to a name that is not UTF-8")
        << "name not utf-8" << QStringList() << 2
        << R"(varnelo-cli: argument 5 \(.*out-\x{fffd}\.json\) is not UTF-8; names of files must be)"
        << all << "nothing but the folder's files";
    // Past the file size limit the run says so and ends as usual.
    QTest::newRow("ulimit -f 30")
        << "ulimit" << QStringList() << 1
        << R"(^TVarneloForm\.DownloadFromSite: [^\n]*"{dir}/sitepub_knet_sj\.csv")" << all
        << "no lock left";
}

void AddOwnFileRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // No output of a run lands on the program's own files or on another file of the run.
    for (const char* own :
         {"Kansokuten.dat", "Kansokuten.dat.review", "Kansokuten.tmp", "Kyoshin.ini"})
        QTest::addRow("review list over %s", own)
            << ""
            << QStringList{"--dir", "{dir}", "reedit", "--review-list",
                           QStringLiteral("{dir}/%1").arg(own)}
            << 2
            << QStringLiteral("^varnelo-cli: --review-list: '{dir}/%1' はプログラムフォルダ "
                              "[^\n]* の %1 で、この実行で壊れてしまいます。何もしていません\n$")
                   .arg(QRegularExpression::escape(own))
            << ownFiles << "";
    QTest::newRow("review list over the work file, by a relative name")
        << "in the folder"
        << QStringList{"--dir", "{dir}", "reedit", "--review-list", "Kansokuten.tmp"} << 2
        << R"(^varnelo-cli: --review-list: 'Kansokuten\.tmp' はプログラムフォルダ [^\n]* の Kansokuten\.tmp で)"
        << ownFiles << "";
    QTest::newRow("review list over the export of the run")
        << "" << QStringList{"--dir", "{dir}", "reedit", "--export-json", out, "--review-list", out}
        << 2
        << R"(^varnelo-cli: --export-json: '{dir}/out\.json' は --review-list '{dir}/out\.json' のファイルでもあります。何もしていません\n$)"
        << ownFiles << "";
    QTest::newRow("export over an image of the fit")
        << "image to fit"
        << QStringList{"--dir",       "{dir}",         "reedit",        "--fit",
                       "--fit-image", "{dir}/img.png", "--export-json", "{dir}/img.png"}
        << 2
        << R"(^varnelo-cli: --export-json: [^\n]*は --fit-image '[^\n]*' のファイルでもあります)"
        << (ownFiles + QStringList{"img.png"}) << "";
}

// The table and its marks as inputs, writes in place, folders that everyone may write to.
void AddInputFileRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // The command line says what the window's status line tells about the data.
    QTest::newRow("marks that do not match the table")
        << "marks with a line more"
        << QStringList{"--dir", "{dir}", "reedit", "--review-list", "{dir}/list.tsv"} << 0
        << "^Kansokuten\\.dat\\.review は表と合わないため読みませんでした\n$" << ownFiles << "";
    // The table and its marks are read as the other inputs are: regular files of a bounded size.
    QTest::newRow("table of 65 MB")
        << "table of 65 MB" << QStringList{"--dir", "{dir}", "reedit"} << 1
        << R"(^TVarneloForm\.LoadData: ファイル "{dir}/Kansokuten\.dat" は 67108864 バイトより大きいです。)"
        << all << "";
    QTest::newRow("marks of 65 MB that would match")
        << "marks of 65 MB" << QStringList{"--dir", "{dir}", "reedit"} << 0
        << "^Kansokuten\\.dat\\.review は表と合わないため読みませんでした\n$" << all << "";
    QTest::newRow("marks as a pipe without a writer")
        << "marks fifo" << QStringList{"--dir", "{dir}", "reedit"} << 0
        << "^Kansokuten\\.dat\\.review は表と合わないため読みませんでした\n$" << all << "";
    // What the marks give is checked like any input: a code that no later save could write.
    QTest::newRow("marks with a code that Shift_JIS lacks")
        << "marks with an emoji" << QStringList{"--dir", "{dir}", "reedit", "--save", "--yes"} << 0
        << "^Kansokuten\\.dat\\.review は表と合わないため読みませんでした\n$" << kLists
        << "a later save runs clean";
    // The update's report describes the table beside it.
    QTest::newRow("a new table beside an update's report")
        << "update report" << newTable << 0 << "" << kLists << "no update report";
    // A list of the older layout holds its own network too.
    QTest::newRow("a KiK-net row in the older K-NET list")
        << "kik row in the older knet list"
        << QStringList{"--dir", "{dir}", "update", "--save", "--yes"} << 1
        << R"(sitepub_knet_sj\.csv[^\n]*1048 行目: K-NET の一覧に KiK-net の観測点の行があります)"
        << ownFiles << "";
    // "中止" stops the area codes from the first moment, while the page still loads.
    QTest::newRow("stop while the geocoder page loads")
        << "stop while the page loads" << QStringList() << 0 << "" << all << "";
    // Messages that say what is there.
    const std::pair<const char*, const char*> there[] = {
        {"a pipe", "パイプ \\(FIFO\\)"},
        {"a folder", "フォルダ"},
        {"a link to /dev/zero", "キャラクタデバイス"}};
    for (const auto& [what, told] : there)
        QTest::addRow("table: %s", what)
            << QStringLiteral("table is %1").arg(what) << QStringList{"--dir", "{dir}", "reedit"}
            << 1
            << QStringLiteral(
                   "^TVarneloForm\\.LoadData: \"{dir}/Kansokuten\\.dat\" は%1で、通常のファイルでは"
                   "ありません。\n$")
                   .arg(told)
            << kLists << "";
    QTest::newRow("export's lock never let go: the status line")
        << "out locked, in the window" << QStringList() << 0 << "" << all << "";
    QTest::newRow("save through a link into a folder that refuses it")
        << "linked table, its folder refuses"
        << QStringList{"--dir", "{dir}", "reedit", "--save", "--yes"} << 1
        << R"(\nTVarneloForm\.Button2Click: ファイル "{dir}/real/Kansokuten\.dat" \(リンク "{dir}/Kansokuten\.dat" の先\) を作成できません。)"
        << kLists << "";

    // A write in place (a table with a second name) can always be put back whole.
    QTest::newRow("what a write in place killed half-way left")
        << "half-written table" << QStringList{"--dir", "{dir}", "reedit"} << 0
        << R"(^varnelo-cli: {dir}/Kansokuten\.dat は保存中に終わった実行が書きかけのまま残していたので、元の内容に戻しました。\n)"
           "Kansokuten\\.dat\\.review は表と合わないため読みませんでした\n$"
        << kLists << "the old table, whole, by both names";
    QTest::newRow("kill -9 during saves of a table with a second name")
        << "kill in place" << QStringList() << 0 << "" << kLists << "";
    // Another run's clean-up spares a temporary that its run has made and not yet locked.
    QTest::newRow("a temporary made a moment ago")
        << "young temporary" << QStringList{"--dir", "{dir}", "reedit"} << 0 << "" << all
        << "the young temporary stays";
    // In a folder that everyone may write to, only the writer's and the folder owner's links
    // are followed.
    if (Platform::IsSuperuser() && kPosixTraps) {
        const QStringList listToShared{"--dir", "{dir}", "reedit", "--review-list",
                                       "{dir2}/review.txt"};
        const QString planted =
            R"(^要確認リストの書き出し: ファイル "{dir2}/review\.txt" を作成できません。"{dir2}/review\.txt" は、誰でも書き込めるフォルダ {dir2} に別のユーザーが作ったリンクです。Varnelo はこのリンクをたどらず)";
        QTest::newRow("review list onto another user's link to root's file")
            << "planted link" << listToShared << 1 << planted << (all + QStringList{"secret"})
            << "";
        QTest::newRow("review list onto another user's dangling link")
            << "planted dangling link" << listToShared << 1 << planted << all
            << "nothing made where the link leads";
        QTest::newRow("save beside another user's link at the marks' name")
            << "planted marks link" << QStringList{"--dir", "{dir}", "reedit", "--save", "--yes"}
            << 1
            << R"(TVarneloForm\.Button2Click: ファイル "{dir}/Kansokuten\.dat\.review" を作成できません。[^\n]*は、誰でも書き込めるフォルダ {dir} に別のユーザーが作ったリンクです)"
            << (kLists + QStringList{"secret"}) << "";
        QTest::newRow("review list onto the writer's own link in a shared folder")
            << "own link in a shared folder" << listToShared << 0 << "" << all
            << "secret holds the list";
    }
}

void AddFormRows() {
    const auto& [out, exportTo, newTable, all, ownFiles] = RowLists();
    // Today's download page, served on 127.0.0.1.
    QTest::newRow("form: a '>' inside the token")
        << "form token" << newTable << 0 << "" << all << "two lists through the form";
    QTest::newRow("form: a web page, and no fixed paths")
        << "form html" << newTable << 1
        << R"(^TVarneloForm\.DownloadFromSite: sitepub_knet_sj\.csv [^\n]*http://127\.0\.0\.1:\d+/ja/stationlist/ のフォームから: [^\n]*"text/html"[^\n]*http://127\.0\.0\.1:\d+/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj\.csv から: HTTP/1\.1 404)"
        << all << "";
    QTest::newRow("form: UTF-8 labelled Shift_JIS")
        << "form utf-8" << newTable << 1
        << R"(http://127\.0\.0\.1:\d+/ja/stationlist/ のフォームから: [^\n]*sitepub_knet_sj\.csv[^\n]*1 行目: [^\n]*UTF-8)"
        << all << "";
    // These held: the form's limits.
    QTest::newRow("form: column names only")
        << "form header only" << newTable << 1
        << R"(^TVarneloForm\.DownloadFromSite: sitepub_knet_sj\.csv [^\n]*http://127\.0\.0\.1:\d+/ja/stationlist/ のフォームから: )"
        << all << "";
    QTest::newRow("form: labelled UTF-8")
        << "form utf-8 label" << newTable << 1
        << R"(http://127\.0\.0\.1:\d+/ja/stationlist/ のフォームから: [^\n]*"text/csv; charset=utf-8")"
        << all << "";
    QTest::newRow("form: a 40 MB answer")
        << "form huge" << newTable << 1
        << R"(http://127\.0\.0\.1:\d+/ja/stationlist/ のフォームから: [^\n]*"http://127\.0\.0\.1:\d+/ja/stationlist/download/stationlist/")"
        << all << "";
    QTest::newRow("form: a redirect loop")
        << "form redirect loop" << newTable << 1
        << R"(http://127\.0\.0\.1:\d+/ja/stationlist/ のフォームから: [^\n]*"http://127\.0\.0\.1:\d+/ja/stationlist/")"
        << all << "";
}

} // namespace

// One table of every case of the attack, read as one.
void TstAttack::replay_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args"); // {dir} the program folder, {dir2} a second one
    QTest::addColumn<int>("code");
    // A pattern that stderr must hold; {dir} and {dir2} stand for the folders. A failed run must
    // report something in any case.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("unchanged");
    QTest::addColumn<QString>("after"); // a further check of the files
    AddWriteListAndRunRows();
    AddMessageAndImportRows();
    AddFailedStepAndImageRows();
    AddLockAndKeepRows();
    AddOwnFileRows();
    AddInputFileRows();
    AddFormRows();
}

void TstAttack::replay() {
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QStringList, unchanged);
    QFETCH(QString, after);
    TCase c;
    c.unchanged = unchanged;
    const QString copied = CopyBase(c.dir);
    QVERIFY2(copied.isEmpty(), qPrintable(copied));

    // Traps Windows has no such thing as (named pipes, links made by QFile::link, which are
    // shortcuts there, hard links, owners, the umask, the file size limit, file names that are
    // bytes, a shell's process substitution), and the installed layout of Linux.
    static const QStringList posixOnly{"process substitution",
                                       "name not utf-8",
                                       "ulimit",
                                       "umask 077",
                                       "fifo out",
                                       "null link out",
                                       "linked out",
                                       "linked table",
                                       "dir fifo",
                                       "dir loop",
                                       "fifo in",
                                       "fifo image",
                                       "lock links to notes",
                                       "lock is a second name of notes",
                                       "export lock links to nowhere",
                                       "fifo lock",
                                       "hard-linked table",
                                       "foreign owner",
                                       "left beside the linked table",
                                       "marks fifo",
                                       "table is a pipe",
                                       "table is a link to /dev/zero",
                                       "linked table, its folder refuses",
                                       "half-written table",
                                       "kill in place"};
    if (!kPosixTraps && (posixOnly.contains(setup) || setup.startsWith("installed")))
        QSKIP("a POSIX trap that Windows does not have");

    for (const auto setUp : {&TstAttack::SetUpOutputsAndLists, &TstAttack::SetUpInputsAndLocks,
                             &TstAttack::SetUpFoldersAndTables}) {
        (this->*setUp)(setup, c);
        if (QTest::currentTestFailed())
            return;
    }
    const QMap<QString, TFileStamp> before = Stamps(c.dir.Path());

    // The rows that run more than the cli once in this process.
    using TRunner = void (TstAttack::*)(const QString&, TCase&);
    static const QHash<QString, TRunner> ownRuns{
        {"parallel exports", &TstAttack::RunProcesses},
        {"parallel saves", &TstAttack::RunProcesses},
        {"kill", &TstAttack::RunProcesses},
        {"kill in place", &TstAttack::RunProcesses},
        {"stop while the page loads", &TstAttack::RunInWindow},
        {"out locked, in the window", &TstAttack::RunInWindow}};
    if (const TRunner run = ownRuns.value(setup))
        (this->*run)(setup, c);
    else
        RunCliRow(setup, args, code, message, c);
    if (QTest::currentTestFailed())
        return;
    c.held.reset();
    c.failing.reset();

    const QMap<QString, TFileStamp> now = Stamps(c.dir.Path());
    for (const QString& f : c.unchanged)
        QVERIFY2(now.value(f) == before.value(f), qPrintable(f + " changed"));
    // No temporary file and no lock is left behind.
    static const QRegularExpression own(
        R"((^|/)(\.varnelo\.lock|\..*varnelo-tmp-[A-Za-z0-9]{6}|\..+\.varnelo-lock)$)");
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        QVERIFY2(before.contains(it.key()) || !it.key().contains(own),
                 qPrintable(it.key() + " left behind"));
    CheckAfter(after, c);
}

// The setups, by the order of the rows.
void TstAttack::SetUpOutputsAndLists(const QString& setup, TCase& c) {
    auto& [dir, dir2, native, names, held, failing, setUp, ticks, unchanged] = c;
    if (setup == "fifo out") {
        QCOMPARE(::mkfifo(native("out.json").constData(), 0600), 0);
    } else if (setup == "null link out") {
        QVERIFY(QFile::link("/dev/null", dir.File("out.json")));
    } else if (setup == "folder out") {
        QVERIFY(QDir(dir.Path()).mkdir("out.json"));
    } else if (setup == "linked out") {
        QVERIFY(QDir(dir.Path()).mkdir("real"));
        dir.Write("real/out.json", "[]");
        QVERIFY(QFile::link("real/out.json", dir.File("out.json")));
    } else if (setup == "linked table") {
        QVERIFY(QDir(dir.Path()).mkdir("real"));
        dir.Write("real/Kansokuten.dat", "old table\r\n");
        QVERIFY(QFile::remove(dir.File("Kansokuten.dat")));
        QVERIFY(QFile::link("real/Kansokuten.dat", dir.File("Kansokuten.dat")));
    } else if (setup == "bad row") {
        QStringList rows = ReadTextFile(dir.File(kKnetServed));
        rows[499] = QStringLiteral("XXX500,n,r,abc,139.5,,,p");
        WriteTextFile(dir.File(kKnetServed), rows);
    } else if (setup == "utf-8 list") {
        dir.Write(kKnetServed, DecodeText(dir.Read(kKnetServed)).toUtf8());
    } else if (setup == "bad byte in list") {
        QByteArray list = dir.Read(kKnetServed);
        const qsizetype third = list.indexOf('\n', list.indexOf('\n') + 1) + 1;
        list.insert(list.indexOf(',', third) + 1, "\x85\x40");
        dir.Write(kKnetServed, list);
    } else if (setup == "swapped network") {
        dir.Write(kKnetServed, KikRowsInTodaysLayout(dir.Read(kKikServed)));
    } else if (setup == "folder locked") {
        held.emplace(dir.Path(), TFileLock::lsFolder);
    } else if (setup == "stale folder lock") {
        // The pid of a process that has ended.
        QProcess gone;
        gone.start("true");
        gone.waitForStarted();
        const qint64 pid = gone.processId();
        gone.waitForFinished();
        dir.Write(".varnelo.lock", QByteArray::number(pid) + "\nvarnelo-cli\n" +
                                       QSysInfo::machineHostName().toUtf8() + "\n");
    } else if (setup == "out locked" || setup == "out locked, ticking" ||
               setup == "out locked, in the window") {
        dir.Write("out.json", "[]");
        held.emplace(dir.File("out.json"));
    } else if (setup == "bad byte in work file") {
        QByteArray tmp = dir.Read("Kansokuten.tmp");
        // The name is the fifth field of the first line.
        qsizetype at = 0;
        for (int i = 0; i < 4; ++i)
            at = tmp.indexOf(',', at) + 1;
        tmp.replace(at, tmp.indexOf(',', at) - at, "\x85\x40");
        dir.Write("Kansokuten.tmp", tmp);
        setUp = tmp;
    } else if (setup == "no ini") {
        QVERIFY(QFile::remove(dir.File("Kyoshin.ini")));
    } else if (setup == "dir fifo") {
        QCOMPARE(::mkfifo(native("fifo").constData(), 0600), 0);
    } else if (setup == "dir loop") {
        QVERIFY(QFile::link("loop2", dir.File("loop")));
        QVERIFY(QFile::link("loop", dir.File("loop2")));
    }
}

void TstAttack::SetUpInputsAndLocks(const QString& setup, TCase& c) {
    auto& [dir, dir2, native, names, held, failing, setUp, ticks, unchanged] = c;
    if (setup == "bad json") {
        dir.Write("bad.json", R"([{"type": "k_NET", "code": 5, "point": null}])");
    } else if (setup == "noise map" || setup == "one-colour map") {
        QImage map(352, 400, QImage::Format_RGB32);
        QRandomGenerator random(18);
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                map.setPixel(x, y,
                             setup == "noise map" ? random.generate() | 0xFF000000u
                                                  : qRgb(200, 30, 30));
        QVERIFY(map.save(dir.File("server/map/acmap_s.png"), "PNG"));
    } else if (setup == "fifo in") {
        QCOMPARE(::mkfifo(native("in.json").constData(), 0600), 0);
    } else if (setup == "huge in") {
        QFile f(dir.File("in.json"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(100 << 20));
    } else if (setup == "nearly 32 MiB out") {
        const QByteArray head = R"([{"type": "k_NET", "code": "ZZZ000", "pad": ")";
        const QByteArray tail =
            R"(", "location": {"latitude": 40.0, "longitude": 140.0}, "point": null}])";
        dir.Write("out.json", head + QByteArray(MaxPublicTableBytes - 4096, 'x') + tail);
    } else if (setup == "far offset, shared out") {
        QList<QByteArray> lines = dir.Read("Kansokuten.dat").split('\n');
        QList<QByteArray> fields = lines[5].split(',');
        fields[11] = "99999";
        lines[5] = fields.join(',');
        dir.Write("Kansokuten.dat", lines.join('\n'));
        dir.Write("out.json", kForeign);
    } else if (setup == "control character in" || setup == "tiny number in") {
        const QByteArray station = setup == "tiny number in" ? "AIC001"
                                                             : "AIC\x01"
                                                               "001";
        dir.Write("in.json", R"([{"type": "k_NET", "code": ")" + station +
                                 R"(", "location": {"latitude": 35.2974, "longitude": 136.7505, )"
                                 R"("height": 1e-400}, "point": null}])");
    } else if (setup == "long geocoder") {
        dir.Write("Kyoshin.ini", dir.Read("Kyoshin.ini") + "\r\n[AreaCode]\r\nGeocoder=https://g/" +
                                     QByteArray(3 << 20, 'x') + "\r\n");
    } else if (setup == "crlf out") {
        dir.Write("out.json", QByteArray(kForeign).replace("\n", "\r\n"));
    } else if (setup == "fifo image") {
        QCOMPARE(::mkfifo(native("img.png").constData(), 0600), 0);
    } else if (setup == "sparse image") {
        QFile f(dir.File("img.png"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30));
    } else if (setup == "lock links to notes") {
        dir.Write("notes.txt", "mine\n");
        QVERIFY(QFile::link("notes.txt", dir.File(".varnelo.lock")));
    } else if (setup == "lock is a second name of notes") {
        dir.Write("notes.txt", "mine\n");
        QCOMPARE(::link(native("notes.txt").constData(), native(".varnelo.lock").constData()), 0);
    } else if (setup == "export lock links to nowhere") {
        QVERIFY(QFile::link(dir2.File("made"), dir.File(".out.json.varnelo-lock")));
    } else if (setup == "fifo lock") {
        QCOMPARE(::mkfifo(native(".varnelo.lock").constData(), 0600), 0);
    } else if (setup == "read-only lock") {
        dir.Write(".varnelo.lock", "held by the backup tool\n");
        QVERIFY(QFile::setPermissions(dir.File(".varnelo.lock"), QFileDevice::ReadOwner));
    } else if (setup == "notes at out.json.lock") {
        dir.Write("out.json.lock", "who changes out.json: ask Sato\n");
    } else if (setup == "hidden backups") {
        for (const char* f :
             {".Kansokuten.dat.backup", ".Kansokuten.dat.202412", ".Kyoshin.ini.orig01"})
            dir.Write(f, "a copy of mine\n");
        QVERIFY(QFile::setPermissions(dir.File(".Kyoshin.ini.orig01"), QFileDevice::ReadOwner));
    } else if (setup == "read-only table") {
        QVERIFY(QFile::setPermissions(dir.File("Kansokuten.dat"), QFileDevice::ReadOwner));
    } else if (setup == "hard-linked table") {
        dir.Write("Kansokuten.dat", "old table\r\n");
        QCOMPARE(::link(native("Kansokuten.dat").constData(), native("copy.dat").constData()), 0);
    } else if (setup == "foreign owner") {
        dir.Write("Kansokuten.dat", "old table\r\n");
        QCOMPARE(::chown(native("Kansokuten.dat").constData(), 4321, 4322), 0);
    } else if (setup == "left in the second folder") {
        dir2.Write(".out.json.varnelo-tmp-aB3xZ9", "[half");
        dir2.Write(".out.json.varnelo-lock", "4242\nvarnelo-cli\nhost\nvarnelo lock\n");
    } else if (setup == "left beside the linked table") {
        QVERIFY(QDir(dir.Path()).mkdir("real"));
        dir.Write("real/Kansokuten.dat", "old table\r\n");
        dir.Write("real/.Kansokuten.dat.varnelo-tmp-aB3xZ9", "half a table");
        QVERIFY(QFile::remove(dir.File("Kansokuten.dat")));
        QVERIFY(QFile::link("real/Kansokuten.dat", dir.File("Kansokuten.dat")));
    } else if (setup == "no image, shared out") {
        QVERIFY(QFile::remove(dir.File("server/map/acmap_s.png")));
        dir.Write("out.json", kForeign);
    } else if (setup == "wrapping pixel" || setup.startsWith("off-map pixel")) {
        const bool wrap = setup == "wrapping pixel";
        const QByteArray xy = wrap ? R"("x": 2147483647, "y": 0)" : R"("x": 100000, "y": -5)";
        const QByteArray off = wrap ? R"("x": 2147483647, "y": 0)" : R"("x": 0, "y": 0)";
        dir.Write(
            "in.json",
            R"([{"type": "k_NET", "code": "AIC001", "location": {"latitude": 35.2974, "longitude": 136.7505}, "point": {"center_point": {)" +
                xy + R"(}, "offset": {)" + off + "}}}]");
        if (setup.endsWith("shared out"))
            dir.Write("out.json", kForeign);
    } else if (setup == "foreign members") {
        dir.Write("out.json", kForeign);
    }
}

void TstAttack::SetUpFoldersAndTables(const QString& setup, TCase& c) {
    auto& [dir, dir2, native, names, held, failing, setUp, ticks, unchanged] = c;
    if (setup.startsWith("installed")) {
        QVERIFY(QDir().mkpath(dir.File("inst/bin")) && QDir().mkpath(dir.File("xdg")));
        QVERIFY(QFile::copy(kCli, dir.File("inst/bin/varnelo-cli")));
        const QString data = dir.File("xdg/varnelo");
        if (setup == "installed, a pipe as data folder")
            QCOMPARE(::mkfifo(QFile::encodeName(data).constData(), 0600), 0);
        else if (setup == "installed, a file as data folder")
            dir.Write("xdg/varnelo", "not a folder");
        else if (setup == "installed, a link loop as data folder")
            QVERIFY(QFile::link(data, data));
    } else if (setup == "image to fit") {
        dir.Write("img.png", m_base.Read("server/map/acmap_s.png"));
    } else if (setup == "marks with a line more") {
        dir.Write("Kansokuten.dat.review", dir.Read("Kansokuten.dat.review") + "x\r\n");
    } else if (setup == "table of 65 MB") {
        // Blank lines, which the table's reader skips.
        dir.Write("Kansokuten.dat",
                  dir.Read("Kansokuten.dat") + QByteArray(65 << 20, ' ') + "\r\n");
    } else if (setup == "marks of 65 MB") {
        // Marks that match the table, the last code padded.
        QByteArray marks = dir.Read("Kansokuten.dat.review");
        const qsizetype lastRow = marks.lastIndexOf("\r\n", marks.lastIndexOf("\r\n") - 1);
        marks.insert(lastRow, QByteArray(65 << 20, 'A'));
        dir.Write("Kansokuten.dat.review", Rechecked(marks));
    } else if (setup == "marks fifo") {
        QVERIFY(QFile::remove(dir.File("Kansokuten.dat.review")));
        QCOMPARE(::mkfifo(native("Kansokuten.dat.review").constData(), 0600), 0);
    } else if (setup == "marks with an emoji") {
        // UTF-8 (with its mark), the first station's code an emoji.
        QList<QByteArray> lines = dir.Read("Kansokuten.dat.review").split('\n');
        lines[2] = lines[2].left(lines[2].lastIndexOf(',') + 1) + "\xF0\x9F\x98\x80\r";
        dir.Write("Kansokuten.dat.review", Rechecked("\xEF\xBB\xBF" + lines.join('\n')));
    } else if (setup == "update report") {
        const TCliRun updated = RunCli({"--dir", dir.Path(), "update", "--save", "--yes"});
        QVERIFY2(updated.code == 0, qPrintable(updated.err));
        QVERIFY(dir.Exists("Kansokuten.update.txt"));
    } else if (setup == "kik row in the older knet list") {
        const QByteArray kik = dir.Read(kKikServed);
        QByteArray knet = dir.Read(kKnetServed);
        QVERIFY(knet.endsWith("\r\n"));
        dir.Write(kKnetServed, knet + kik.left(kik.indexOf('\n') + 1));
    } else if (setup == "table is a pipe") {
        QVERIFY(QFile::remove(dir.File("Kansokuten.dat")));
        QCOMPARE(::mkfifo(native("Kansokuten.dat").constData(), 0600), 0);
    } else if (setup == "table is a folder") {
        QVERIFY(QFile::remove(dir.File("Kansokuten.dat")));
        QVERIFY(QDir(dir.Path()).mkdir("Kansokuten.dat"));
    } else if (setup == "table is a link to /dev/zero") {
        QVERIFY(QFile::remove(dir.File("Kansokuten.dat")));
        QVERIFY(QFile::link("/dev/zero", dir.File("Kansokuten.dat")));
    } else if (setup == "linked table, its folder refuses") {
        QVERIFY(QDir(dir.Path()).mkdir("real"));
        QVERIFY(QFile::rename(dir.File("Kansokuten.dat"), dir.File("real/Kansokuten.dat")));
        QVERIFY(QFile::link("real/Kansokuten.dat", dir.File("Kansokuten.dat")));
        // A folder that refuses the replacement, as a read-only one does (also for root).
        failing.emplace(TFailingFileWriter::TStep::Rename);
    } else if (setup == "half-written table" || setup == "kill in place") {
        // The table has a second name, and is older than what a save writes: its first
        // station is another one, so that each of its bytes may differ.
        setUp = m_base.Read("Kansokuten.dat");
        const qsizetype first = setUp.indexOf("\r\n") + 2;
        setUp.remove(first, setUp.indexOf("\r\n", first) + 2 - first);
        dir.Write("Kansokuten.dat", setUp);
        QCOMPARE(::link(native("Kansokuten.dat").constData(), native("copy.dat").constData()), 0);
        if (setup == "half-written table") {
            // As a save killed in the middle of its write leaves the folder.
            try {
                const TDyingFileWriter dying(m_base.Read("Kansokuten.dat").size());
                WriteFileAtomic(dir.File("Kansokuten.dat"), m_base.Read("Kansokuten.dat"));
                QFAIL("the write was not killed");
            } catch (const TDyingFileWriter::TKilled&) {
            }
            QVERIFY(dir.Read("Kansokuten.dat") != setUp);
        }
    } else if (setup == "young temporary") {
        // Made, and not yet locked nor written.
        dir.Write(".Kansokuten.dat.varnelo-tmp-aB3xZ9", "");
    } else if (setup.startsWith("planted") || setup == "own link in a shared folder") {
        dir.Write("secret", "root's alone\n");
        QVERIFY(QFile::setPermissions(dir.File("secret"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QString link = dir2.File("review.txt");
        QString shared = dir2.Path();
        if (setup == "planted marks link") {
            link = dir.File("Kansokuten.dat.review");
            shared = dir.Path();
            QVERIFY(QFile::remove(link));
        }
        QVERIFY(MakeShared(QFile::encodeName(shared).constData()));
        QVERIFY(QFile::link(dir.File(setup == "planted dangling link" ? "made" : "secret"), link));
        if (setup != "own link in a shared folder")
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), 4321, 4321), 0);
    } else if (setup.startsWith("form ")) {
        static const QHash<QString, int> modes{{"form token", TListServer::mToken},
                                               {"form html", TListServer::mHtml404},
                                               {"form utf-8", TListServer::mUtf8AsSjis},
                                               {"form header only", TListServer::mHeaderOnly},
                                               {"form huge", TListServer::mHuge},
                                               {"form redirect loop", TListServer::mRedirectLoop},
                                               {"form utf-8 label", TListServer::mUtf8Label}};
        m_server.Mode = modes.value(setup);
        m_server.Lists = 0;
        QByteArray ini = dir.Read("Kyoshin.ini");
        ini.truncate(ini.indexOf("[StationList]"));
        ini += "[StationList]\r\nBaseURL=" + m_server.Web.Url("").toUtf8() +
               "\r\nFormURL=" + m_server.Web.Url("/ja/stationlist/").toUtf8() + "\r\n";
        dir.Write("Kyoshin.ini", ini);
    }
}

void TstAttack::RunProcesses(const QString& setup, TCase& c) {
    auto& [dir, dir2, native, names, held, failing, setUp, ticks, unchanged] = c;
    const QStringList& newTable = RowLists().newTable;
    if (setup == "parallel exports") {
        // Each folder knows the codes of one network only, so each run writes its own stations
        // into the one file: a lost update leaves one network's stations alone.
        const QString copied2 = CopyBase(dir2);
        QVERIFY2(copied2.isEmpty(), qPrintable(copied2));
        QVERIFY(QFile::remove(dir.File("sitepub_knet_sj.csv")));
        QVERIFY(QFile::remove(dir2.File("sitepub_kik_sj.csv")));
        const QString shared = dir.File("shared.json");
        for (int round = 0; round < 5; ++round) {
            QFile::remove(shared);
            QProcess a, b;
            Start(a, {"--dir", dir.Path(), "reedit", "--export-json", shared});
            Start(b, {"--dir", dir2.Path(), "reedit", "--export-json", shared});
            const TRun ra = Finish(a), rb = Finish(b);
            QVERIFY2(ra.code == 0 && rb.code == 0, qPrintable(ra.err + rb.err));
            QCOMPARE(JsonStations(dir.Read("shared.json")), kDemoStations);
        }
        unchanged = kTable; // the lists were removed on purpose
    } else if (setup == "parallel saves") {
        QProcess a, b;
        Start(a, Expand(newTable, names));
        Start(b, Expand(newTable, names));
        const TRun ra = Finish(a), rb = Finish(b);
        // Either both ran, one after the other, or the second one was told and did nothing.
        const QRegularExpression inUse(QStringLiteral("は別の Varnelo[^\n]*が使用中です。"));
        QVERIFY2(ra.code == 0 || (ra.code == 1 && ra.err.contains(inUse)), qPrintable(ra.err));
        QVERIFY2(rb.code == 0 || (rb.code == 1 && rb.err.contains(inUse)), qPrintable(rb.err));
        QVERIFY(ra.code == 0 || rb.code == 0);
    } else if (setup == "kill") {
        // A table different from what the runs save, so that a mixed file would show.
        const QByteArray old = m_baseFiles["Kansokuten.dat"].left(
            m_baseFiles["Kansokuten.dat"].lastIndexOf("\r\n", -3) + 2);
        dir.Write("Kansokuten.dat", old);
        for (int i = 0; i < 14; ++i) {
            QProcess p;
            Start(p, Expand(newTable, names));
            QTest::qWait(5 + 7 * i);
            // A run that has ended has no pid, and kill(0) would hit this whole group.
            if (p.processId() > 0)
                p.kill();
            p.waitForFinished();
            const QByteArray dat = dir.Read("Kansokuten.dat");
            QVERIFY2(dat == old || dat == m_baseFiles["Kansokuten.dat"],
                     qPrintable(QStringLiteral("after a kill at %1 ms").arg(5 + 7 * i)));
            const QByteArray tmp = dir.Read("Kansokuten.tmp");
            QVERIFY(tmp == m_baseFiles["Kansokuten.tmp"]);
        }
        // A killed run leaves no lock that stops the next one.
        QProcess p;
        Start(p, Expand(newTable, names));
        const TRun r = Finish(p);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(dir.Read("Kansokuten.dat") == m_baseFiles["Kansokuten.dat"]);
    } else if (setup == "kill in place") {
        // After each kill the table is old or new, or its old bytes wait beside it for the next
        // start, which puts them back.
        const QByteArray made = m_base.Read("Kansokuten.dat");
        for (int i = 0; i < 14; ++i) {
            QProcess p;
            Start(p, Expand(newTable, names));
            QTest::qWait(5 + 7 * i);
            if (p.processId() > 0)
                p.kill();
            p.waitForFinished();
            const TCliRun start = RunCli({"--dir", dir.Path(), "reedit"});
            const QByteArray dat = dir.Read("Kansokuten.dat");
            QVERIFY2(
                dat == setUp || dat == made,
                qPrintable(
                    QStringLiteral("after a kill at %1 ms: %2").arg(5 + 7 * i).arg(start.err)));
            QVERIFY(dir.Read("copy.dat") == dat);
            QVERIFY(!dir.Exists(".Kansokuten.dat.varnelo-old"));
            dir.Write("Kansokuten.dat", setUp);
        }
    }
}

void TstAttack::RunInWindow(const QString& setup, TCase& c) {
    auto& [dir, dir2, native, names, held, failing, setUp, ticks, unchanged] = c;
    if (setup == "stop while the page loads") {
        // The window's model with a page that takes its time to load: "中止" is pressed at
        // the first moment the run lets the window handle an event.
        TRecorder view;
        TVarneloModel model(view, dir.Path());
        model.SetSleep([](int) {});
        int lookups = 0;
        bool stopEnabled = false;
        model.SetAreaCodeLookupMaker([&] { return std::make_unique<TSlowPage>(lookups); });
        model.Create();
        QVERIFY(model.EditData());
        model.RunUndoable("codes", [](TSpotTable& t) {
            for (int i = 0; i < 3; ++i)
                t.Record(*t[i]).AreaCode = 0;
        });
        view.OnEvents = [&](int pump) {
            if (pump > 1)
                return;
            stopEnabled = view.Enabled(TFormButton::Stop);
            if (stopEnabled)
                model.RequestStop();
        };
        view.Reset();
        model.AssignAreaCodes();
        QVERIFY(stopEnabled);
        QCOMPARE(lookups, 0);
        QVERIFY2(view.Messages.value(0).endsWith("。中止しました"),
                 qPrintable(view.Messages.join('\n')));
    } else if (setup == "out locked, in the window") {
        TRecorder view;
        TVarneloModel model(view, dir.Path());
        model.SetLockWait(200);
        model.Create();
        QVERIFY(model.EditData());
        QVERIFY(!model.ExportPublicTable(dir.File("out.json")));
        QVERIFY2(view.StatusLines.size() >= 2 &&
                     view.StatusLines[view.StatusLines.size() - 2].contains("秒待ちます"),
                 qPrintable(view.StatusLines.join('\n')));
        QVERIFY2(!view.StatusLines.last().contains("waiting"), qPrintable(view.StatusLines.last()));
        QVERIFY(view.StatusLines.last().contains(dir.File("out.json")));
        held.reset();
        unchanged << "out.json";
    }
}

void TstAttack::RunCliRow(const QString& setup, const QStringList& args, int code,
                          const QString& message, TCase& c) {
    const TTestDir& dir = c.dir;
    const TTestDir& dir2 = c.dir2;
    const QHash<QString, QString>& names = c.names;
    TRun r;
    if (setup == "process substitution") {
        QProcess p;
        p.start("bash", {"-c", QStringLiteral("exec '%1' --dir '%2' reedit --export-json "
                                              ">(cat >/dev/null)")
                                   .arg(kCli, dir.Path())});
        r = Finish(p);
    } else if (setup == "name not utf-8") {
        QProcess p;
        p.start("bash", {"-c", QStringLiteral("exec '%1' --dir '%2' reedit --export-json "
                                              "'%2/out-'$'\\xff''.json'")
                                   .arg(kCli, dir.Path())});
        r = Finish(p);
    } else if (setup == "long geocoder") {
        // The reverse-geocoding dialog wants a window system of its own: a process.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
        p.setProcessEnvironment(env);
        Start(p, Expand(args, names));
        r = Finish(p);
    } else if (setup == "ulimit") {
        QProcess p;
        p.start("bash", {"-c", QStringLiteral("ulimit -f 30; exec '%1' --dir '%2' new "
                                              "--trace100 --save --yes")
                                   .arg(kCli, dir.Path())});
        r = Finish(p);
    } else if (setup.startsWith("installed")) {
        // An installed program: its executable's folder holds no Kyoshin.ini, so its
        // program folder is the user's data folder, filled from ../share/varnelo.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.File("home"));
        env.insert("XDG_DATA_HOME", dir.File("xdg"));
        p.setProcessEnvironment(env);
        p.start(dir.File("inst/bin/varnelo-cli"), Expand(args, names));
        p.waitForStarted();
        r = Finish(p);
    } else if (setup == "in the folder") {
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.Path()));
        const TCliRun run = RunCli(Expand(args, names));
        QDir::setCurrent(cwd);
        r.code = run.code;
        r.err = run.err;
    } else {
        // In this process; a lock held by another run is waited for only briefly.
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&c] { ++c.ticks; });
        tick.start(10);
        const mode_t mask = ::umask(setup == "umask 077" ? 077 : 022);
        const TCliRun run = RunCli(Expand(args, names));
        ::umask(mask);
        r.code = run.code;
        r.err = run.err;
    }
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1: %2").arg(r.code).arg(r.err)));
    if (code != 0)
        QVERIFY2(!r.err.trimmed().isEmpty(), "a failed run that says nothing");
    QString pattern = message;
    pattern.replace("{dir2}", QRegularExpression::escape(dir2.Path()))
        .replace("{dir}", QRegularExpression::escape(dir.Path()));
    QVERIFY2(QRegularExpression(pattern).match(r.err).hasMatch(), qPrintable(r.err));
    // An export that ran wrote every station of the table.
    const qsizetype to = args.indexOf("--export-json");
    if (code == 0 && to >= 0) {
        QFile exported(Expand({args.value(to + 1)}, names).value(0));
        QVERIFY2(exported.open(QIODevice::ReadOnly), qPrintable(exported.fileName()));
        QCOMPARE(JsonStations(exported.readAll()), kDemoStations);
    }
}

void TstAttack::CheckAfter(const QString& after, TCase& c) {
    auto& [dir, dir2, native, names, held, failing, setUp, ticks, unchanged] = c;
    if (after == "out.json is a pipe") {
        struct stat st {};
        QVERIFY(::lstat(native("out.json").constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else if (after == "out.json links to /dev/null") {
        QCOMPARE(QFileInfo(dir.File("out.json")).symLinkTarget(), QString("/dev/null"));
    } else if (after == "out.json links to real/out.json, 1749") {
        QVERIFY(QFileInfo(dir.File("out.json")).isSymLink());
        QCOMPARE(JsonStations(dir.Read("real/out.json")), kDemoStations);
    } else if (after == "Kansokuten.dat links to real/Kansokuten.dat, the new table") {
        QVERIFY(QFileInfo(dir.File("Kansokuten.dat")).isSymLink());
        QVERIFY(dir.Read("real/Kansokuten.dat") == m_baseFiles["Kansokuten.dat"]);
    } else if (after == ".varnelo.lock links to notes.txt") {
        QCOMPARE(QFileInfo(dir.File(".varnelo.lock")).symLinkTarget(), dir.File("notes.txt"));
    } else if (after == "nothing made in the second folder") {
        QVERIFY(QDir(dir2.Path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QFileInfo(dir.File(".out.json.varnelo-lock")).isSymLink());
    } else if (after == ".varnelo.lock is a pipe") {
        struct stat st {};
        QVERIFY(::lstat(native(".varnelo.lock").constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else if (after == "copy.dat is still Kansokuten.dat") {
        QVERIFY(dir.Read("copy.dat") == m_baseFiles["Kansokuten.dat"]);
        struct stat st {};
        QVERIFY(::stat(native("Kansokuten.dat").constData(), &st) == 0 && st.st_nlink == 2);
    } else if (after == "out.json is 0600") {
        QCOMPARE(int(QFileInfo(dir.File("out.json")).permissions() & 0x7777),
                 int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser));
    } else if (after == "Kansokuten.dat keeps its owner") {
        struct stat st {};
        QVERIFY(::stat(native("Kansokuten.dat").constData(), &st) == 0);
        QCOMPARE(int(st.st_uid), 4321);
        QCOMPARE(int(st.st_gid), 4322);
        QVERIFY(dir.Read("Kansokuten.dat") == m_baseFiles["Kansokuten.dat"]);
    } else if (after == "the second folder holds out.json alone") {
        QCOMPARE(
            QDir(dir2.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"out.json"});
    } else if (after == "real holds Kansokuten.dat alone") {
        QCOMPARE(QDir(dir.File("real"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Kansokuten.dat"});
        QVERIFY(dir.Read("real/Kansokuten.dat") == m_baseFiles["Kansokuten.dat"]);
    } else if (after == "out.json has CR LF lines only") {
        const QByteArray json = dir.Read("out.json");
        QCOMPARE(JsonStations(json), kDemoStations);
        QCOMPARE(json.count('\n'), json.count("\r\n"));
    } else if (after == "nothing but the folder's files") {
        QCOMPARE(QDir(dir.Path()).entryList(QStringList{"out*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    } else if (after == "events ran during the wait") {
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    } else if (after == "no lock left") {
        QVERIFY(!dir.Exists(".varnelo.lock"));
    } else if (after == "Kansokuten.tmp as set up") {
        QVERIFY(dir.Read("Kansokuten.tmp") == setUp);
    } else if (after == "out.json keeps its own members") {
        const QByteArray json = dir.Read("out.json");
        QCOMPARE(JsonStations(json), kDemoStations);
        QVERIFY2(json.contains(R"("big": 18446744073709551615, "dup": 1, "dup": 2,)"),
                 json.left(300).constData());
    } else if (after == "the old table, whole, by both names") {
        QVERIFY(dir.Read("Kansokuten.dat") == setUp);
        QVERIFY(dir.Read("copy.dat") == setUp);
        QVERIFY(!dir.Exists(".Kansokuten.dat.varnelo-old"));
    } else if (after == "the young temporary stays") {
        QVERIFY(dir.Exists(".Kansokuten.dat.varnelo-tmp-aB3xZ9"));
    } else if (after == "nothing made where the link leads") {
        QVERIFY(!dir.Exists("made"));
    } else if (after == "secret holds the list") {
        QVERIFY(dir.Read("secret") != "root's alone\n");
    } else if (after == "a later save runs clean") {
        const TCliRun again = RunCli({"--dir", dir.Path(), "reedit", "--save", "--yes"});
        QVERIFY2(again.code == 0 && again.err.isEmpty(), qPrintable(again.err));
    } else if (after == "no update report") {
        QVERIFY(!dir.Exists("Kansokuten.update.txt"));
    } else if (after == "two lists through the form") {
        QCOMPARE(m_server.Lists.load(), 2);
        QVERIFY(dir.Read("sitepub_knet_sj.csv") == m_server.Knet);
    }
}

QTEST_GUILESS_MAIN(TstAttack)
#include "tst_attack.moc"
