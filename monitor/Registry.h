#pragma once

#include "Calibration.h"
#include "CodeList.h"
#include "KData.h"

#include <QStringList>

// The station lists of the two networks as published: file names and server paths.
struct TRegistryFile {
    TKMType Kind;
    QString FileName;
    QString ServerPath;
};
extern const TRegistryFile KnetRegistry;
extern const TRegistryFile KikRegistry;

// Prefecture of a K-net station from its address column.
QString KnetPrefecture(const QString& address);

// Appends one spot per non-empty line, with pixel position and code-list codes. Raises EVarnelo
// at a bad line; that line makes no spot and the spots of earlier lines stay.
void ImportRegistryLines(const QStringList& lines, TKMType kind, const TCalibration& cal,
                         const QString& offYText, const TCodeList& codes, TKDataList& list);
