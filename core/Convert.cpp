#include "Convert.h"

#include "Errors.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// Where the number of a conversion text starts: after leading blanks, as the classic
// conversion routines skip them, and after at most one sign, which must be followed by a digit
// (or the decimal point of a float). -1 when the text cannot be a number.
qsizetype NumberStart(QStringView text, bool& negative) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= text.size())
        return -1;
    const char16_t c = text[i].unicode();
    return (c >= u'0' && c <= u'9') || c == u'.' ? i : -1;
}
} // namespace

QString TrimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

int32_t StrToInt(QStringView text) {
    auto fail = [&]() {
        return EVarnelo(QStringLiteral("'%1' is not a valid integer value").arg(text.toString()));
    };
    bool negative = false;
    qsizetype i = NumberStart(text, negative);
    if (i < 0)
        throw fail();
    // Decimal digits to the end; past 2^31 no digit can bring the value back into range.
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throw fail();
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > int64_t(1) << 31)
            throw fail();
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw fail();
    return static_cast<int32_t>(value);
}

double StrToFloat(QStringView text) {
    auto fail = [&]() {
        return EVarnelo(
            QStringLiteral("'%1' is not a valid floating point value").arg(text.toString()));
    };
    bool negative = false;
    const qsizetype start = NumberStart(text, negative);
    if (start < 0)
        throw fail();
    // Digits, one point and an exponent only: from_chars would also take "inf" and "nan".
    // A coordinate fits the buffer on the stack; a longer text takes a string.
    char buf[64];
    std::string longer;
    const qsizetype n = text.size() - start;
    if (n >= qsizetype(sizeof buf))
        longer.resize(size_t(n));
    char* const chars = n >= qsizetype(sizeof buf) ? longer.data() : buf;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[start + i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' ||
              c == u'E'))
            throw fail();
        chars[i] = char(c);
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(chars, chars + n, value);
    if (ec != std::errc() || ptr != chars + n || !std::isfinite(value))
        throw fail();
    return negative ? -value : value;
}

QString IntToStr(int64_t value) {
    return QString::number(value);
}
