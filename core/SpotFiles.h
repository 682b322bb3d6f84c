#pragma once

#include "KData.h"

#include <QStringList>

#include <memory>

// The base data file for the viewer and the resumable work file.
extern const QString KansokutenHeader;
// The station 鳥海 is spelt 烏海 in the base data file and in Trace100.dat.
extern const QString ChokaiName;
extern const QString UkaiName;

// Header and one 14-field line per spot; "鳥海" is written "烏海".
QStringList MakeDataLines(const TKDataList& list);
// One 15-field line per spot, every flag kept, names as stored.
QStringList MakeTempLines(const TKDataList& list);

// Parse one trimmed, non-empty line; raises EVarnelo on a bad field.
std::unique_ptr<TKDataRec> ParseDataLine(QString line);
std::unique_ptr<TKDataRec> ParseTempLine(QString line);
