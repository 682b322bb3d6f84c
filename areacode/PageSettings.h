#pragma once

#include "core/Geocoder.h" // WithoutTrailingComment

#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// The query of the reverse-geocoding page: every name and value percent-encoded whole, so that
// page script reads each value exactly as given ("+", "%2F" and "#" included).
QUrlQuery PageQuery(const QList<QPair<QString, QString>>& items);
