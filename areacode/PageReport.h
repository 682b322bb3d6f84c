#pragma once

#include <QString>

// What a report text of the reverse-geocoding page says.
struct TPageReport {
    enum TKind { prNone, prPosition, prAddress };
    TKind Kind = prNone;
    QString Lon, Lat; // a position report
    QString Address;  // an address report, cleaned
};

// Reads one report: up to 2 characters are ignored; "p:" reports a position "lon,lat";
// any other tag an address, without a leading "日本, " and postal code "〒123-4567".
TPageReport ParsePageReport(const QString& s);

// `source` with every `find` replaced from left to right; inserted text is not scanned again.
QString ReplaceAll(const QString& source, const QString& find, const QString& replacement);

// An optional "-", digits, optionally "." and digits: the only coordinate texts that go into
// page script.
bool IsPlainDecimal(const QString& text);
