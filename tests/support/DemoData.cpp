#include "DemoData.h"

#include "TestDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

bool MakeDemo(const TTestDir& dir) {
    // The page files come from the build under test, not from whichever build is at hand.
    const int code = QProcess::execute(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo"),
                                       {dir.Path(), QStringLiteral(VARNELO_BIN_DIR)});
    if (code != 0)
        qWarning("scripts/make-demo %s %s ended with %d (its message is above)",
                 qPrintable(dir.Path()), VARNELO_BIN_DIR, code);
    return code == 0;
}

QList<TDotPixel> DotPixels() {
    const std::vector<TDotPixel> dots =
        ReadDotPixels(QStringLiteral(VARNELO_TEST_DATA "/dot-pixels.csv"));
    return QList<TDotPixel>(dots.begin(), dots.end());
}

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

std::vector<TKDataRec> Snapshot(const TKDataList& list) {
    std::vector<TKDataRec> s;
    for (auto* r : list)
        s.push_back(*r);
    return s;
}
