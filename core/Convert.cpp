#include "Convert.h"

#include "Errors.h"

#include <charconv>
#include <cmath>
#include <limits>

QString ErrorText(const std::exception& e) {
    if (auto v = dynamic_cast<const EVarnelo*>(&e))
        return v->Message();
    return QString::fromUtf8(e.what());
}

namespace {
bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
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

int32_t StrToInt(const QString& text) {
    auto fail = [&]() {
        return EVarnelo(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    // Leading blanks are allowed, as the classic conversion routines allow them.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const QString rest = text.mid(i);
    if (rest.isEmpty())
        throw fail();
    for (QChar c : rest)
        if (c.unicode() > 0x7F)
            throw fail();
    const std::string s = rest.toStdString();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    bool negative = false;
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    if (first == last)
        throw fail();
    int64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(first, last, magnitude);
    if (ec != std::errc() || ptr != last)
        throw fail();
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw fail();
    return static_cast<int32_t>(value);
}

double StrToFloat(const QString& text) {
    auto fail = [&]() {
        return EVarnelo(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    };
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw fail();
    for (QChar c : t) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E';
        if (!ok)
            throw fail(); // also keeps out "inf" and "nan"
    }
    const std::string s = t.toStdString();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+')
        ++first;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        throw fail();
    return value;
}

QString IntToStr(int64_t value) {
    return QString::number(value);
}
