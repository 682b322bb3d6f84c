#pragma once

#include "core/KData.h"
#include "core/TextFile.h"

#include <QString>
#include <QStringList>

#include <vector>

// Where each dot of the demo image really is (tests/data/dot-pixels.csv): the station's kind
// and coordinate texts as the import cuts them, its code, the dot's centre.
struct TDotPixel {
    TKMType Kind;
    QString SKeido;
    QString SIdo;
    QString Code;
    int X;
    int Y;
};

// Raises EVarnelo when the file cannot be read.
inline std::vector<TDotPixel> ReadDotPixels(const QString& path) {
    const QStringList lines = SplitLines(QString::fromUtf8(ReadFileBytes(path)));
    std::vector<TDotPixel> dots;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        if (f.size() < 6)
            continue;
        dots.push_back({TKMType(f[0].toInt()), f[1], f[2], f[3], f[4].toInt(), f[5].toInt()});
    }
    return dots;
}
