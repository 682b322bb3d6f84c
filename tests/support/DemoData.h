#pragma once

#include "DotPixels.h"
#include "core/KData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TTestDir;

// Fills the directory with the offline demo (scripts/make-demo): station lists and monitor
// image served over file://, Kyoshin.ini, Trace100.dat, and the page files and address table
// of the build under test; false, with the reason, when one of them is missing.
bool MakeDemo(const TTestDir& dir);

// The dots of tests/data/dot-pixels.csv.
QList<TDotPixel> DotPixels();
// The same dots as a public station table with no offsets.
QByteArray DotPixelsJson();

// A run of varnelo-cli (CliRun.h): its exit status and what it wrote.
struct TCliRun {
    int code = -1; // -1 when it did not end normally in time
    QString out;
    QString err;
};

// A copy of every spot, to compare a whole table field by field.
std::vector<TKDataRec> Snapshot(const TKDataList& list);
