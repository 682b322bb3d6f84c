// Feeds arbitrary answers of the reverse geocoder to the reader that the direct lookup uses,
// and arbitrary texts to the number writing of its request.

#include "core/Geocoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const TGeocoderReading r = ReadGeocoderAnswer(body);
    // Every reading says something: the address, or the words for none.
    if (r.Text.isEmpty())
        abort();
    const QString text = QString::fromUtf8(body);
    // A number as script writes it reads back as the same number.
    const double value = text.toDouble();
    if (std::isfinite(value) && ScriptNumberText(value).toDouble() != value)
        abort();
    // A request for plain decimals carries nothing else in its query.
    const qsizetype comma = text.indexOf(u',');
    if (comma > 0 && IsPlainDecimal(text.left(comma)) && IsPlainDecimal(text.mid(comma + 1))) {
        const QString url =
            GeocoderRequestUrl(QStringLiteral("http://g/"), text.left(comma), text.mid(comma + 1));
        for (QChar c : url.mid(9))
            if (!(c.isLetterOrNumber() && c.unicode() < 128) &&
                !QStringLiteral("?=&.-%").contains(c))
                abort();
    }
    return 0;
}
