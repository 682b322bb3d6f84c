#include "areacode/PageSettings.h"

#include "core/Convert.h"

#include <QUrl>

QString WithoutTrailingComment(const QString& value) {
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value[i] == u';' && (i == 0 || value[i - 1] == u' ' || value[i - 1] == u'\t'))
            return TrimBlanks(value.left(i));
    return TrimBlanks(value);
}

QUrlQuery PageQuery(const QList<QPair<QString, QString>>& items) {
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                     QUrl::toPercentEncoding(value));
    QUrlQuery q;
    q.setQuery(parts.join(u'&'));
    return q;
}
