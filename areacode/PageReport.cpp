/*
 * Splits the page's report texts into a kind and its fields, and replaces text for the callers
 * that normalise addresses. The two-character tag picks the kind, and the trimmed rest fills the
 * fields that belong to it.
 */
#include "areacode/PageReport.h"

#include "core/Convert.h"

#include <utility>

TPageReport ParsePageReport(const QString& s) {
    TPageReport r;
    // A bare tag such as "r:" carries nothing and stays prNone.
    if (s.size() <= 2)
        return r;
    const QString tag = s.left(2);
    QString payload = TrimBlanks(s.mid(2));
    if (tag == QLatin1String("p:")) {
        r.Kind = TPageReport::prPosition;
        // "p:139.7,35.6" gives Lon 139.7 and Lat 35.6. Without a comma the whole payload becomes
        // Lat and Lon stays empty.
        const qsizetype comma = payload.indexOf(u',');
        r.Lon = comma < 0 ? QString() : payload.left(comma);
        r.Lat = comma < 0 ? payload : payload.mid(comma + 1);
        return r;
    }
    static const std::pair<QLatin1String, TPageReport::TKind> kStatus[] = {
        {QLatin1String("r:"), TPageReport::prReady},
        {QLatin1String("n:"), TPageReport::prNotFound},
        {QLatin1String("e:"), TPageReport::prFailed}};
    for (const auto& [t, kind] : kStatus)
        if (tag == t) {
            r.Kind = kind;
            r.Text = payload;
            return r;
        }
    r.Kind = TPageReport::prAddress;
    if (payload.startsWith(QStringLiteral("日本, ")))
        payload = TrimBlanks(payload.mid(4));
    // Skips the mark and the 8 characters of "123-4567".
    if (payload.startsWith(u'〒'))
        payload = TrimBlanks(payload.mid(1 + 8));
    r.Address = payload;
    return r;
}

QString ReplaceAll(const QString& source, const QString& find, const QString& replacement) {
    if (find.isEmpty())
        return source;
    QString out;
    qsizetype from = 0;
    // The search goes on behind the match, so it ends even if the replacement contains the
    // searched text.
    for (qsizetype at; (at = source.indexOf(find, from)) >= 0; from = at + find.size())
        out += source.mid(from, at - from) + replacement;
    return out + source.mid(from);
}
