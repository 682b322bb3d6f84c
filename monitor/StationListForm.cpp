#include "monitor/StationListForm.h"

#include "core/Convert.h"
#include "core/Errors.h"

#include <QRegularExpression>
#include <QUrl>

#include <functional>

TStationListForm::TStationListForm(THttpClient& http, QString pageUrl)
    : m_http(http), m_pageUrl(std::move(pageUrl)) {
    if (!m_pageUrl.endsWith(u'/'))
        m_pageUrl += u'/';
}

QByteArray TStationListForm::Download(const TRegistryFile& file) {
    if (!m_token && m_pageError.isEmpty()) {
        try {
            m_token = FormToken(m_http.Get(m_pageUrl));
        } catch (const std::exception& e) {
            m_pageError = ErrorText(e);
        }
    }
    if (!m_token)
        throw EVarnelo(m_pageError);
    const QByteArray form = "csrfmiddlewaretoken=" + QUrl::toPercentEncoding(*m_token) +
                            "&datakind=" + QUrl::toPercentEncoding(file.FormDataKind);
    const THttpAnswer answer =
        m_http.Post(m_pageUrl + QStringLiteral("download/stationlist/"), form, m_pageUrl);
    CheckCsvContentType(answer.ContentType);
    return answer.Body;
}

QByteArray FormToken(const QByteArray& html) {
    // A ">" inside a quoted value does not end the tag.
    static const QRegularExpression input(
        QStringLiteral("<input\\b(?:[^>\"']|\"[^\"]*\"|'[^']*')*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(
        QStringLiteral("\\bname\\s*=\\s*([\"']?)csrfmiddlewaretoken\\1(?=[\\s/>])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression value(
        QStringLiteral("\\bvalue\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString page = QString::fromUtf8(html);
    for (auto it = input.globalMatch(page); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (!name.match(tag).hasMatch())
            continue;
        const QRegularExpressionMatch v = value.match(tag);
        if (!v.hasMatch())
            break;
        const QString token = v.captured(1) + v.captured(2) + v.captured(3);
        if (token.isEmpty())
            break;
        return token.toUtf8();
    }
    throw EVarnelo(QStringLiteral("観測点一覧のページに csrfmiddlewaretoken の欄がありません。"));
}

void CheckCsvContentType(const QString& contentType) {
    const QStringList parts = contentType.split(u';');
    const QString type = parts.value(0).trimmed().toLower();
    auto fail = [&] {
        return EVarnelo(
            QStringLiteral("応答は \"%1\" で、Shift_JIS の CSV ファイルではありません。")
                .arg(contentType.left(100)));
    };
    if (type != QStringLiteral("text/csv"))
        throw fail();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed().toLower();
        if (!p.startsWith(QStringLiteral("charset=")))
            continue;
        QString cs = p.mid(8);
        if (cs.size() >= 2 && cs.startsWith(u'"') && cs.endsWith(u'"'))
            cs = cs.mid(1, cs.size() - 2);
        static const QStringList sjis{"shift_jis", "shift-jis", "sjis",       "x-sjis",
                                      "cp932",     "ms932",     "windows-31j"};
        if (!sjis.contains(cs))
            throw fail();
    }
}

QByteArray DownloadStationList(THttpClient& http, const QString& baseUrl, TStationListForm* form,
                               const TRegistryFile& file) {
    auto fetchChecked = [&file](const std::function<QByteArray()>& fetch) {
        QByteArray body = fetch();
        CheckStationList(body);
        CheckStationListRows(body, file);
        return body;
    };
    const QString fixedUrl = baseUrl + file.ServerPath;
    if (form == nullptr)
        return fetchChecked([&] { return http.Get(fixedUrl); });
    QString formError;
    try {
        return fetchChecked([&] { return form->Download(file); });
    } catch (const std::exception& e) {
        formError = ErrorText(e);
    }
    try {
        return fetchChecked([&] { return http.Get(fixedUrl); });
    } catch (const std::exception& e) {
        // Each reason ends with one full stop, so that the two do not run together.
        auto sentence = [](QString why) {
            why = why.trimmed();
            while (why.endsWith(u'.') || why.endsWith(u'。'))
                why.chop(1);
            return why + u'。';
        };
        throw EVarnelo(QStringLiteral("%1 を取得できませんでした。%2 のフォームから: %3 "
                                      "%4 から: %5")
                           .arg(file.FileName, form->PageUrl(), sentence(formError), fixedUrl,
                                sentence(ErrorText(e))));
    }
}
