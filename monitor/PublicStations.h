#pragma once

#include "core/KData.h"
#include "core/PublicTable.h"
#include "monitor/StationCodes.h"

#include <QJsonArray>
#include <QStringList>

// What an import of the public table did, for the operator's message.
struct TPublicImportCounts {
    int Matched = 0;    // spots that found their station in the file
    int Moved = 0;      // of those, spots whose pixel or offsets changed
    int NotInFile = 0;  // spots that found none
    int NotInTable = 0; // stations of the file that no spot found
    // Codes of matched stations whose name or region the file gives otherwise (beyond the
    // two files' own spellings); the import leaves names and regions as they are.
    QStringList Differ;
};

// Gives every spot that finds its station in the file (by code where the station lists give
// one, else by network and position texts) the file's pixel and offsets; other spots stay as
// they are. Matches are made before anything changes.
TPublicImportCounts ApplyPublicTable(const TPublicTable& table, const TStationCodes& codes,
                                     TKDataRecords& list);

// The table as a public table: `existing` is the file it replaces (empty for a new file).
// A station of the file changes only in its pixel and, where its station list says otherwise,
// its suspension; everything else of the file stays byte for byte. Stations new to the file
// are appended in table order, with their station list's name and the region as the shared
// table writes it.
struct TPublicExport {
    QByteArray Text;
    int Written = 0;
    // Spots whose station the lists do not know, by name.
    QStringList NotListed;
    // Later spots of a station that an earlier spot already wrote.
    int Duplicates = 0;
};
TPublicExport MakePublicTable(const TKDataRecords& list, const TStationCodes& codes,
                              const TPublicTable& existing);

// The operations behind the window's import and export, with the station lists of `appDir`;
// each returns the message for the operator and raises EVarnelo on failure. The import reads
// and checks the whole file before it changes any spot; the export replaces `file` atomically.
QString ImportPublicTableFile(const QString& file, const QString& appDir, TKDataRecords& list);
QString ExportPublicTableFile(const QString& file, const QString& appDir,
                              const TKDataRecords& list);
