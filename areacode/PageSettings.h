#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// A value of the [AreaCode] section of Kyoshin.ini without a trailing comment: it ends before
// the first ";" that starts the value or follows a blank, and is trimmed. A ";" inside a
// value (as in an address) stays.
QString WithoutTrailingComment(const QString& value);

// The query of the reverse-geocoding page: every name and value percent-encoded whole, so that
// page script reads each value exactly as given ("+", "%2F" and "#" included).
QUrlQuery PageQuery(const QList<QPair<QString, QString>>& items);
