/*
 * Encodes names and values before they are joined, so "a&b" becomes "a%26b" and cannot split its
 * pair.
 */
#include "areacode/PageSettings.h"

#include <QUrl>

QUrlQuery PageQuery(const QList<QPair<QString, QString>>& items) {
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                     QUrl::toPercentEncoding(value));
    QUrlQuery q;
    q.setQuery(parts.join(u'&'));
    return q;
}
