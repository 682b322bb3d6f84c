#pragma once

#include "core/AreaCode.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The reverse geocoder behind the area codes, asked and read as PosToAddress.html does, so
// that a lookup without the page gives the page's addresses and outcomes.

// The national reverse geocoder: the page's own default.
QString DefaultGeocoder();

// A value of the [AreaCode] section of Kyoshin.ini without a trailing comment: it ends before
// the first ";" that starts the value or follows a blank, and is trimmed. A ";" inside a
// value (as in an address) stays.
QString WithoutTrailingComment(const QString& value);

// [AreaCode] Geocoder= and Tiles= of Kyoshin.ini at `iniPath`, without trailing comments;
// none for an absent key or file. Raises EVarnelo for a value longer than an address may be.
struct TGeocoderSettings {
    std::optional<QString> Geocoder;
    std::optional<QString> Tiles;
};
TGeocoderSettings ReadGeocoderSettings(const QString& iniPath);

// An optional "-", digits, optionally "." and digits: the only coordinate texts that go into
// page script or a request.
bool IsPlainDecimal(const QString& text);

// A number as script writes it (String(Number(text))): "139.7000" is "139.7".
QString ScriptNumberText(double value);

// The request for a position, its texts plain decimals: the geocoder's address, "?" (or "&"
// when it has a query already), "lat=" and "lon=" with the numbers as script writes them.
QString GeocoderRequestUrl(const QString& geocoder, const QString& lon, const QString& lat);

// What an answer of the geocoder says: an address (the prefecture and municipality of its
// municipal code, then the place name), no address there, or a failure, with the page's
// words for the last two.
struct TGeocoderReading {
    enum TKind { grAddress, grNoAddress, grFailed };
    TKind Kind = grFailed;
    QString Text;
};
TGeocoderReading ReadGeocoderAnswer(const QByteArray& body);

// The page's words for a lookup that had no answer in time.
QString NoAnswerText(int seconds);

// The address as the dialog's address box holds it: trimmed, "−" (U+2212) written "－" (U+FF0D).
QString NormalAddress(const QString& address);
// Codes a non-empty address in its normal form as the dialog does: found with the matcher's
// codes, or not found when the address table has none. `matchError` gets the matcher's failure.
TLookupOutcome CodeAddress(TAreaCode& matcher, const QString& address, QString* matchError);

// How a lookup of `station` ended, as the dialogs show it: "前回: " and the station, then the
// address with its codes, or why there is no code.
QString LastResultText(const QString& station, const TLookupOutcome& o, const QString& areaCode,
                       const QString& prefCode);
