#pragma once

#include "core/Calibration.h"
#include "core/CodeList.h"
#include "core/KData.h"

#include <QByteArray>
#include <QStringList>
#include <QStringView>

// The station lists of the two networks as published: file names and server paths.
struct TRegistryFile {
    TKMType Kind;
    QString FileName;
    QString ServerPath;
    // The value of "datakind" in the download form of today's station-list page.
    QString FormDataKind;
};
extern const TRegistryFile KnetRegistry;
extern const TRegistryFile KikRegistry;

// The most rows a downloaded station list may have; both lists hold a few thousand.
constexpr qsizetype MaxStationListRows = 100000;

// Prefecture of a K-net station from its address column.
QString KnetPrefecture(const QString& address);

// True for the first field of a row of today's 11-column layout (network, code, name, romaji,
// latitude, longitude, elevation, depth, prefecture, instrument, notes).
bool IsNewLayoutNetwork(QStringView firstField);

// The fields of one row that are read, from either layout; Network is the first field of a row
// of today's layout, or the network that column 12 of the older one names ("KiK-net06" gives
// "KiK-net"), and empty when the row names none. Views into `line`.
struct TRegistryRow {
    QStringView Network, Code, Name, Latitude, Longitude, Prefecture;
};
TRegistryRow SplitRegistryRow(QStringView line);

// Appends one spot per non-empty line, with pixel position and code-list codes. A line whose
// first field names the network is read in today's layout, any other in the older one
// (code, name, romaji, latitude, longitude, ..., prefecture in column 8). Raises EVarnelo at
// a bad line; that line makes no spot and the spots of earlier lines stay.
void ImportRegistryLines(const QStringList& lines, TKMType kind, const TCalibration& cal,
                         const QString& offYText, const TCodeList& codes, TKDataList& list);
// The same for the whole text of a list, line by line, without a copy of its lines: the cost
// of a row is its spot and nothing more.
void ImportRegistryText(const QString& text, TKMType kind, const TCalibration& cal,
                        const QString& offYText, const TCodeList& codes, TKDataList& list);
// The same with an index of the code list made once for several lists.
void ImportRegistryText(const QString& text, TKMType kind, const TCalibration& cal,
                        const QString& offYText, const TCodeIndex& codes, TKDataList& list);

// Raises EVarnelo when the bytes of a download are no station list: markup, more than
// MaxStationListRows rows, or no row with a number in both coordinate columns of its layout.
void CheckStationList(const QByteArray& body);

// Raises EVarnelo, naming the line, unless every row of a downloaded list imports cleanly as
// `file`'s list: its text decodes (Shift_JIS, or what a byte-order mark says), its coordinates
// are numbers and no row names the other network. A list that fails never replaces the stored
// one.
void CheckStationListRows(const QByteArray& body, const TRegistryFile& file);
