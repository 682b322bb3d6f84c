/*
 * Lays out the offline demo in a test directory and offers its dots and spots in forms that tests
 * can compare. On Windows MakeDemo copies the files itself, elsewhere it runs the make-demo
 * script; both take the page files from the build directory, and both warn and return false on
 * failure. DotPixels reads its table again at each call, and DotPixelsJson is built from it.
 */
#include "DemoData.h"

#include "TestDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#ifdef _WIN32
namespace {
// Copies depth first and stops at the first failure, leaving what was copied so far. QFile::copy
// does not overwrite, so the target must not hold files of the same names.
bool CopyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    const QDir src(from);
    for (const QFileInfo& fi :
         src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !CopyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}
} // namespace

// scripts/make-demo's steps, as a shell script does not run here; the URLs are file:///C:/...
bool MakeDemo(const TTestDir& dir) {
    const QString demo = QStringLiteral(VARNELO_SOURCE_DIR "/data/demo");
    // The steps are chained with &&, so after one failure the later copies are not tried and the
    // warning below is reached.
    bool ok = CopyTree(demo + "/server", dir.File("server")) &&
              QFile::copy(demo + "/Trace100.dat", dir.File("Trace100.dat"));
    for (const char* f :
         {"PosToAddress.html", "leaflet.js", "leaflet.css", "muni.js", "AddressToAreaCode.txt"})
        ok = ok && QFile::copy(QStringLiteral(VARNELO_BIN_DIR "/") + QLatin1String(f),
                               dir.File(QLatin1String(f)));
    QFile in(demo + "/Kyoshin.ini.in");
    ok = ok && in.open(QIODevice::ReadOnly);
    if (ok) {
        QByteArray ini = in.readAll();
        ini.replace("@SERVER@", "file:///" + dir.File("server").toUtf8());
        dir.Write("Kyoshin.ini", ini);
        // Copies of read-only sources stay writable, as the script's chmod makes them.
        QDirIterator it(dir.Path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!ok)
        qWarning("the demo could not be laid out in %s", qPrintable(dir.Path()));
    return ok;
}
#else
bool MakeDemo(const TTestDir& dir) {
    // The page files come from the build under test, not from whichever build is at hand.
    const int code = QProcess::execute(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo"),
                                       {dir.Path(), QStringLiteral(VARNELO_BIN_DIR)});
    // QProcess::execute gives a negative value when the script cannot be started or crashes, so
    // this test covers those cases along with the script's own failures.
    if (code != 0)
        qWarning("scripts/make-demo %s %s ended with %d (its message is above)",
                 qPrintable(dir.Path()), VARNELO_BIN_DIR, code);
    return code == 0;
}
#endif

QList<TDotPixel> DotPixels() {
    const std::vector<TDotPixel> dots =
        ReadDotPixels(QStringLiteral(VARNELO_TEST_DATA "/dot-pixels.csv"));
    return QList<TDotPixel>(dots.begin(), dots.end());
}

// The coordinate texts become JSON numbers here, so trailing zeros such as those in 141.3500 are
// lost.
QByteArray DotPixelsJson() {
    QJsonArray a;
    for (const TDotPixel& d : DotPixels())
        a.append(
            QJsonObject{{"type", d.Kind == kmtKik_net ? "kiK_net" : "k_NET"},
                        {"code", d.Code},
                        {"location", QJsonObject{{"latitude", d.SIdo.toDouble()},
                                                 {"longitude", d.SKeido.toDouble()}}},
                        {"point", QJsonObject{{"center_point", QJsonObject{{"x", d.X}, {"y", d.Y}}},
                                              {"offset", QJsonObject{{"x", 0}, {"y", 0}}}}}});
    return QJsonDocument(a).toJson();
}

// Copies the records, not the pointers, so later changes to the list do not show in the result.
std::vector<TKDataRec> Snapshot(const TKDataList& list) {
    std::vector<TKDataRec> s;
    for (auto* r : list)
        s.push_back(*r);
    return s;
}
