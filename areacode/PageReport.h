#pragma once

#include "core/Geocoder.h" // IsPlainDecimal

#include <QString>

// What a report text of the reverse-geocoding page says.
struct TPageReport {
    enum TKind { prNone, prPosition, prAddress, prReady, prNotFound, prFailed };
    TKind Kind = prNone;
    QString Lon, Lat; // a position report
    QString Address;  // an address report, cleaned
    QString Text;     // the words of the other reports
};

// Reads one report: up to 2 characters are ignored; "p:" reports a position "lon,lat";
// "r:" that the page is ready, followed by the address of its geocoder; "n:" that the
// geocoder knows no address at the position (a point at sea), "e:" that the lookup failed,
// each followed by the page's words; any other tag an address, without a leading "日本, " and
// postal code "〒123-4567".
TPageReport ParsePageReport(const QString& s);

// `source` with every `find` replaced from left to right; inserted text is not scanned again.
QString ReplaceAll(const QString& source, const QString& find, const QString& replacement);
