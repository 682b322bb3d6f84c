#pragma once

#include "core/Errors.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

struct curl_slist;

// Limits of every request. A dead or endless server must not hold the window for long.
struct THttpSettings {
    long ConnectTimeoutMs = 15000;
    long TotalTimeoutMs = 60000;
    qint64 MaxBodyBytes = 32LL * 1024 * 1024;
    long MaxRedirects = 5;
};

// The answer of a request: the body and the Content-Type the server gave, if any.
struct THttpAnswer {
    QByteArray Body;
    QString ContentType;
};

// An answer whose HTTP status is not 2xx.
class EHttpStatus : public EVarnelo {
public:
    EHttpStatus(QString message, long status) : EVarnelo(std::move(message)), m_status(status) {}
    long Status() const { return m_status; }

private:
    long m_status;
};

// Blocking GET on one libcurl handle, kept for the life of the client so that cookies and
// open connections carry over from one request to the next. For the GUI thread only.
// Schemes http, https and file; a redirect may lead to http or https only. No proxy, whatever
// the environment says, and no authentication.
class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Read at each request.
    THttpSettings& Settings() { return m_settings; }

    // The body at `url`. Raises EVarnelo on a failed transfer, an HTTP status other than 2xx,
    // a body cut short or one larger than MaxBodyBytes, and for a file:// address that names
    // no regular file.
    QByteArray Get(const QString& url);
    // The same, asking `keepWaiting` between the steps of the transfer (every 10 ms at the
    // longest), so that the caller can handle events meanwhile; when it answers false the
    // transfer is abandoned at once and EVarnelo raised.
    QByteArray Get(const QString& url, const std::function<bool()>& keepWaiting);
    // A form POST of `form` (already form-encoded) with `referer` as Referer; the same checks.
    THttpAnswer Post(const QString& url, const QByteArray& form, const QString& referer);

private:
    struct TTransfer;
    struct TForm {
        QByteArray Body;
        QByteArray Referer;
    };
    THttpAnswer Transfer(const QString& url, const TForm* form,
                         const std::function<bool()>* keepWaiting = nullptr);
    static size_t WriteBody(char* data, size_t size, size_t count, void* user);
    static size_t ReadHeader(char* data, size_t size, size_t count, void* user);

    void* m_curl = nullptr; // CURL*
    curl_slist* m_headers = nullptr;
    std::array<char, 256> m_errorText{};
    THttpSettings m_settings;
};
