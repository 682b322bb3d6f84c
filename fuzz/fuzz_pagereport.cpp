// Feeds arbitrary report texts of the reverse-geocoding page to the dialog's reader, and
// arbitrary coordinate texts to the check that keeps them out of page script.

#include "areacode/PageReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPageReport r = ParsePageReport(s);
    if (s.size() <= 2 && r.Kind != TPageReport::prNone)
        abort();
    if (r.Kind == TPageReport::prPosition && (r.Lon + r.Lat).size() > s.size())
        abort();
    const QString replaced = ReplaceAll(s, QStringLiteral("\u2212"), QStringLiteral("\uFF0D"));
    if (replaced.size() != s.size() || replaced.contains(u'\u2212'))
        abort();
    // A text that passes the check can hold nothing but a sign, digits and one point.
    if (IsPlainDecimal(s))
        for (QChar c : s)
            if (!(c.isDigit() && c.unicode() < 128) && c != u'-' && c != u'.')
                abort();
    return 0;
}
