#include "core/Convert.h"

#include "core/Errors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {
bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// The conversions read UTF-16 text and the bytes of a file alike; a byte above 0x7F is no
// character of a number.
char16_t Unit(QStringView text, qsizetype i) {
    return text[i].unicode();
}
char16_t Unit(QByteArrayView text, qsizetype i) {
    return uchar(text[i]);
}

// Where the number of a conversion text starts: after leading blanks, as the classic
// conversion routines skip them, and after at most one sign, which must be followed by a digit
// (or the decimal point of a float). -1 when the text cannot be a number.
template <class View> qsizetype NumberStart(View text, bool& negative) {
    qsizetype i = 0;
    while (i < text.size() && Unit(text, i) == u' ')
        ++i;
    negative = false;
    if (i < text.size() && (Unit(text, i) == u'+' || Unit(text, i) == u'-')) {
        negative = Unit(text, i) == u'-';
        ++i;
    }
    if (i >= text.size())
        return -1;
    const char16_t c = Unit(text, i);
    return (c >= u'0' && c <= u'9') || c == u'.' ? i : -1;
}

// Results through a reference: an optional returned by value stalls the reading of it.
template <class View> bool ParseInt(View text, int32_t& out) {
    bool negative = false;
    qsizetype i = NumberStart(text, negative);
    if (i < 0)
        return false;
    // Decimal digits to the end; past 2^31 no digit can bring the value back into range.
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = Unit(text, i);
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > int64_t(1) << 31)
            return false;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// A plain decimal of at most 15 digits ("141.3500", "5", ".5") is its digits over a power of
// ten: both are exact doubles and the division rounds once, so the result is the correctly
// rounded value that from_chars gives, at a fraction of its cost. False for any other form,
// which from_chars then reads.
template <class View> bool ShortDecimal(View text, qsizetype i, double& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype n = text.size();
    auto digit = [&](qsizetype k) { return char16_t(Unit(text, k) - u'0'); }; // > 9: no digit
    uint64_t digits = 0; // wraps harmlessly on a long text, which is then refused
    const qsizetype begin = i;
    for (; i < n && digit(i) <= 9; ++i)
        digits = digits * 10 + digit(i);
    qsizetype count = i - begin;
    qsizetype fraction = 0;
    if (i < n && Unit(text, i) == u'.') {
        const qsizetype point = ++i;
        for (; i < n && digit(i) <= 9; ++i)
            digits = digits * 10 + digit(i);
        fraction = i - point;
        count += fraction;
    }
    if (i != n || count == 0 || count > 15)
        return false;
    out = double(digits) / kPowers[fraction];
    return true;
}

template <class View> bool ParseFloat(View text, double& out) {
    bool negative = false;
    const qsizetype start = NumberStart(text, negative);
    if (start < 0)
        return false;
    double value = 0;
    if (!ShortDecimal(text, start, value)) {
        // Digits, one point and an exponent only: from_chars would also take "inf" and "nan".
        // A coordinate fits the buffer on the stack; a longer text takes a string.
        char buf[64];
        std::string longer;
        const qsizetype n = text.size() - start;
        if (n >= qsizetype(sizeof buf))
            longer.resize(size_t(n));
        char* const chars = n >= qsizetype(sizeof buf) ? longer.data() : buf;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = Unit(text, start + i);
            if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' ||
                  c == u'E'))
                return false;
            chars[i] = char(c);
        }
        auto [ptr, ec] = std::from_chars(chars, chars + n, value);
        if (ec != std::errc() || ptr != chars + n || !std::isfinite(value))
            return false;
    }
    out = negative ? -value : value;
    return true;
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

bool TryStrToInt(QStringView text, int32_t& value) {
    return ParseInt(text, value);
}
bool TryStrToInt(QByteArrayView ascii, int32_t& value) {
    return ParseInt(ascii, value);
}
bool TryStrToFloat(QStringView text, double& value) {
    return ParseFloat(text, value);
}
bool TryStrToFloat(QByteArrayView ascii, double& value) {
    return ParseFloat(ascii, value);
}

int32_t StrToInt(QStringView text) {
    int32_t value = 0;
    if (!ParseInt(text, value))
        throw EVarnelo(QStringLiteral("'%1' is not a valid integer value").arg(text.toString()));
    return value;
}

double StrToFloat(QStringView text) {
    double value = 0;
    if (!ParseFloat(text, value))
        throw EVarnelo(
            QStringLiteral("'%1' is not a valid floating point value").arg(text.toString()));
    return value;
}

QString IntToStr(int64_t value) {
    return QString::number(value);
}

QString GroupedDigits(int64_t value) {
    QString digits = QString::number(value < 0 ? -value : value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return value < 0 ? u'-' + digits : digits;
}
