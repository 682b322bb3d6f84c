#pragma once

#include "monitor/HttpClient.h"
#include "monitor/Registry.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Today's station-list download page: an HTML form whose hidden field "csrfmiddlewaretoken"
// and cookies must go back with the POST that asks for a list.
class TStationListForm {
public:
    TStationListForm(THttpClient& http, QString pageUrl);

    // The bytes of one list through the form. The page is fetched at the first call; a page
    // that failed fails every call with its reason. Raises EVarnelo when the answer is no
    // Shift_JIS CSV.
    QByteArray Download(const TRegistryFile& file);

    const QString& PageUrl() const { return m_pageUrl; }

private:
    THttpClient& m_http;
    QString m_pageUrl;
    std::optional<QByteArray> m_token;
    QString m_pageError;
};

// The value of the hidden field "csrfmiddlewaretoken" of a page. Raises EVarnelo when the
// page has none.
QByteArray FormToken(const QByteArray& html);

// Raises EVarnelo unless the Content-Type is text/csv with no charset or a Shift_JIS one.
void CheckCsvContentType(const QString& contentType);

// One station list, checked with CheckStationList and CheckStationListRows: through the form when
// there is one, and from its fixed path under `baseUrl` when there is none or the form failed.
// Raises EVarnelo with the reasons of every road tried when none gave a list.
QByteArray DownloadStationList(THttpClient& http, const QString& baseUrl, TStationListForm* form,
                               const TRegistryFile& file);
