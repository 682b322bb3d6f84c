#pragma once

#include "core/KData.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Last month's table brought to today's station lists: which of today's stations carry what
// the operator decided, which are new, and which of last month's stations are gone.

// What changed for one station; the report's word for each: new, gone, coordinates, name, code.
enum class TUpdateKind : uint8_t { New, Gone, Coordinates, Name, Code };
const char* UpdateKindWord(TUpdateKind kind);

// One line of the report: today's station (last month's for a gone one, whose code the table
// never held).
struct TUpdateChange {
    TUpdateKind Kind = TUpdateKind::New;
    TKMType Network = kmtNone;
    QString Code;
    QString Name;
    QString Prefecture;
    QString SKeido;
    QString SIdo;

    bool operator==(const TUpdateChange&) const = default;
};

struct TTableUpdate {
    // Today's stations at last month's coordinate texts; renamed ones among them.
    int Carried = 0;
    int Renamed = 0;
    // Found by network, name and prefecture at coordinates moved by less than ResurveyKm.
    int Resurveyed = 0;
    int New = 0;
    // Last month's stations that none of today's matched.
    int Gone = 0;
    // New ones, then gone, then re-surveyed, then renamed, then those whose station code
    // changed at last month's place; each in its list's order.
    std::vector<TUpdateChange> Changes;
};

// How far a station may move and still be last month's, re-surveyed.
constexpr double ResurveyKm = 1.0;

// Distance in km between two positions in degrees, for distances of a few km.
double DistanceKm(double lon1, double lat1, double lon2, double lat2);

// Gives today's spots (made from today's station lists: today's names, pixels and codes) what
// last month's table decided, in place:
// - a spot of the same network at the same coordinate texts keeps last month's switch, pixel
//   and offsets, codes (today's code-list codes where last month had no area code) and
//   Trace100 index; a changed name or prefecture is reported, and so is a changed station code
//   where last month's is known (the table holds none; the marks beside it do);
// - else a spot of the same network, name and prefecture within ResurveyKm keeps the switch,
//   the dot (the offsets from today's pixel; what lies beyond the arrow pad's reach goes into
//   the pixel), the codes and the Trace100 index, and is marked rmResurveyed;
// - every other spot is new: it stays as the lists made it, marked rmNewStation.
// Carried spots get psCarried; last month's spots that nothing matched are reported gone.
// A station of last month matches at most one of today's. OnColor is left for detection.
TTableUpdate CarryTable(const TKDataList& lastMonth, TKDataList& today);

// The report: UTF-8, the header "kind\tnetwork\tcode\tname\tprefecture\tlongitude\tlatitude"
// and one tab-separated line per change, LF after each line. Network is "K-NET" or "KiK-net".
QByteArray MakeUpdateReport(const TTableUpdate& update);
extern const QString UpdateReportFileName;
