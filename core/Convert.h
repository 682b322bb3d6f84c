#pragma once

#include <QByteArrayView>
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
// The same conversions without the error: false, `value` untouched, when the text does not
// convert. The bytes form reads ASCII; any byte above 0x7F fails it.
bool TryStrToInt(QStringView text, int32_t& value);
bool TryStrToInt(QByteArrayView ascii, int32_t& value);
bool TryStrToFloat(QStringView text, double& value);
bool TryStrToFloat(QByteArrayView ascii, double& value);
QString IntToStr(int64_t value);
// With a comma between groups of three digits: 1,749.
QString GroupedDigits(int64_t value);

// Removes leading and trailing characters up to U+0020 (blanks and control characters).
QString TrimBlanks(const QString& text);
