#pragma once

#include <QString>

#include <cstdint>

// Conversions of the file formats: plain decimal, "." as the decimal point whatever the
// locale. A text that does not convert raises EVarnelo naming the text.
int32_t StrToInt(QStringView text);
double StrToFloat(QStringView text);
inline int32_t StrToInt(const QString& text) {
    return StrToInt(QStringView(text));
}
inline double StrToFloat(const QString& text) {
    return StrToFloat(QStringView(text));
}
QString IntToStr(int64_t value);

// Removes leading and trailing characters up to U+0020 (blanks and control characters).
QString TrimBlanks(const QString& text);
