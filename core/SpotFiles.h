#pragma once

#include "core/KData.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

// The base data file for the viewer and the resumable work file.
extern const QString KansokutenHeader;
// The station 鳥海 is spelt 烏海 in the base data file and in Trace100.dat.
extern const QString ChokaiName;
extern const QString UkaiName;

// The bytes of each file, as WriteTextFile writes lines: code page 932, CR LF after every line.
// Raise EVarnelo when a text has no code page 932 form.
// Header and one 14-field line per spot; "鳥海" is written "烏海".
QByteArray MakeDataFile(const TKDataList& list);
// One 15-field line per spot, every flag kept, names as stored.
QByteArray MakeTempFile(const TKDataList& list);

// The largest table or work file (and marks file) that is read or written: 1,749 rows take
// about 160 kB, and two station lists at the download limit make no larger table.
constexpr qint64 MaxSpotFileBytes = 64LL * 1024 * 1024;

using TSpotRows = std::vector<std::unique_ptr<TKDataRec>>;
// The spots of a file's bytes in file order, the text decoded as ReadTextFile decodes it. The
// data file's first line is its header, whatever it says; a line is trimmed of blanks and
// skipped when that leaves nothing. nullopt when the file has no line at all. A bad field
// raises EVarnelo naming its line ("line N: ...").
std::optional<TSpotRows> ReadDataFile(const QByteArray& bytes);
std::optional<TSpotRows> ReadTempFile(const QByteArray& bytes);
