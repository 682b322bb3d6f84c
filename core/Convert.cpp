#include "Convert.h"

#include "Errors.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// The number part of a conversion text: leading blanks dropped, as the classic conversion
// routines drop them, and at most one sign, which must be followed by a digit (or the
// decimal point of a float). Empty when the text cannot be a number.
std::string NumberPart(QStringView text, bool& negative) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= text.size() || !(text[i].isDigit() || text[i] == u'.'))
        return {};
    std::string s;
    s.reserve(size_t(text.size() - i));
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u > 0x7F)
            return {};
        s.push_back(char(u));
    }
    return s;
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
    const std::string s = NumberPart(text, negative);
    if (s.empty() || s[0] == '.')
        throw fail();
    int64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size())
        throw fail();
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
    const std::string s = NumberPart(text, negative);
    if (s.empty())
        throw fail();
    // Digits, one point and an exponent only: from_chars would also take "inf" and "nan".
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            throw fail();
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value))
        throw fail();
    return negative ? -value : value;
}

QString IntToStr(int64_t value) {
    return QString::number(value);
}
