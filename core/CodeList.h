#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// One position of the code list with its area and prefecture codes.
struct TCodeRec {
    QString SLon;
    QString SLat;
    int32_t AreaCode = 0;
    int32_t PrefCode = 0;
};

using TCodeList = std::vector<std::unique_ptr<TCodeRec>>;

// Appends the rows of a code-list text; raises EVarnelo at a bad row, keeping the rows before.
void ReadCodeListLines(const QStringList& lines, TCodeList& list);

// The first entry with exactly these position texts; leaves the codes alone when there is none.
bool LookupCodeList(const TCodeList& list, const QString& lon, const QString& lat,
                    int32_t& areaCode, int32_t& prefCode);

// The default code list carried inside the program.
QByteArray DefaultCodeListBytes();
