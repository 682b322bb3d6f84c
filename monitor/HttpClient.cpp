#include "monitor/HttpClient.h"

#include "core/Errors.h"

#include <QUrl>

#include <curl/curl.h>
#include <sys/stat.h>

static_assert(CURL_ERROR_SIZE <= 256, "m_errorText is too small for curl's messages");

namespace {

const char* const kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
const char* const kAccept = "Accept: text/html, */*";

void GlobalInit() {
    // Once per process; a failure is retried by the next client.
    static const CURLcode rc = [] {
        const CURLcode r = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (r != CURLE_OK)
            throw EVarnelo(QStringLiteral("libcurl を開始できません。%1")
                               .arg(QString::fromUtf8(curl_easy_strerror(r))));
        return r;
    }();
    (void)rc;
}

// An option that cannot be set means a libcurl without a feature we rely on, such as the
// protocol limits; going on without it would be unsafe.
template <typename T> void Set(CURL* curl, CURLoption option, T value) {
    const CURLcode rc = curl_easy_setopt(curl, option, value);
    if (rc != CURLE_OK) {
        const curl_easyoption* o = curl_easy_option_by_id(option);
        const QString name = o != nullptr
                                 ? QStringLiteral("CURLOPT_") + QString::fromLatin1(o->name)
                                 : QString::number(static_cast<int>(option));
        throw EVarnelo(QStringLiteral("libcurl のオプション %1 を設定できません。%2")
                           .arg(name, QString::fromUtf8(curl_easy_strerror(rc))));
    }
}

// A file:// address must name a regular file: a pipe or device would block the window with
// no time limit, since the limits apply to network transfers only. The path is taken apart
// as libcurl takes it; a missing file is left to libcurl's own message.
void CheckLocalFile(const QByteArray& url, const QString& shown) {
    CURLU* u = curl_url();
    if (u == nullptr)
        return;
    char* scheme = nullptr;
    char* path = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.constData(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        qstricmp(scheme, "file") == 0 &&
        curl_url_get(u, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK) {
        struct stat st {};
        const bool special = ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
        curl_free(path);
        curl_free(scheme);
        curl_url_cleanup(u);
        if (special)
            throw EVarnelo(QStringLiteral("\"%1\" を取得できません。通常のファイルではありません。")
                               .arg(shown));
        return;
    }
    curl_free(path);
    curl_free(scheme);
    curl_url_cleanup(u);
}

// The address for messages: user and password of a URL are never shown.
QString ShownUrl(const QString& url) {
    const QUrl u(url);
    if (u.isValid() && !u.userInfo().isEmpty())
        return u.toString(QUrl::RemoveUserInfo);
    return url;
}

// Names the address that was reached at last when the server sent us elsewhere.
QString RedirectNote(CURL* curl) {
    long redirects = 0;
    const char* effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK ||
        redirects <= 0 || curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
        effective == nullptr)
        return {};
    return QStringLiteral(" (転送先 %1)").arg(ShownUrl(QString::fromUtf8(effective)));
}

// "HTTP/1.1 404 Not Found" as the server sent it, when it is a sane status line for `code`;
// the server's text is cut and cleaned as it ends up in a message box.
QString StatusText(const QByteArray& line, long code) {
    QString s = QString::fromLatin1(line.left(200));
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    s = s.simplified();
    const QStringList parts = s.split(u' ');
    if (parts.size() >= 2 && parts[0].startsWith(QStringLiteral("HTTP/")) &&
        parts[1] == QString::number(code))
        return s;
    return QStringLiteral("HTTP %1").arg(code);
}

} // namespace

struct THttpClient::TTransfer {
    CURL* Curl = nullptr;
    QByteArray Body;
    qint64 Limit = 0;
    bool TooLarge = false;
    bool NotBody = false;
    QByteArray StatusLine;
};

THttpClient::THttpClient() {
    GlobalInit();
    m_curl = curl_easy_init();
    if (m_curl == nullptr)
        throw EVarnelo(QStringLiteral("libcurl のハンドルを作れません。"));
    try {
        m_headers = curl_slist_append(nullptr, kAccept);
        if (m_headers == nullptr)
            throw EVarnelo(QStringLiteral("要求ヘッダのためのメモリが足りません。"));
        Set(m_curl, CURLOPT_ERRORBUFFER, m_errorText.data());
        // No SIGALRM around name lookups: signals and the GUI do not mix, and the threaded
        // resolver keeps the timeouts without them.
        Set(m_curl, CURLOPT_NOSIGNAL, 1L);
        Set(m_curl, CURLOPT_HTTPHEADER, m_headers);
        Set(m_curl, CURLOPT_USERAGENT, kUserAgent);
        // In-memory cookie engine: a session cookie of one page goes back with the next one.
        Set(m_curl, CURLOPT_COOKIEFILE, "");
        // The offline demo reads file:// pages, but a web server must never lead us to a
        // local file.
        Set(m_curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        Set(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Set(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
        // An empty proxy turns off the *_proxy environment variables too.
        Set(m_curl, CURLOPT_PROXY, "");
        Set(m_curl, CURLOPT_NOPROXY, "*");
        // No credentials from ~/.netrc either.
        Set(m_curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        Set(m_curl, CURLOPT_WRITEFUNCTION, &THttpClient::WriteBody);
        Set(m_curl, CURLOPT_HEADERFUNCTION, &THttpClient::ReadHeader);
    } catch (...) {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_curl);
        throw;
    }
}

THttpClient::~THttpClient() {
    curl_easy_cleanup(m_curl);
    curl_slist_free_all(m_headers);
}

size_t THttpClient::WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    long code = 0;
    curl_easy_getinfo(t->Curl, CURLINFO_RESPONSE_CODE, &code);
    // Only a 2xx answer carries the body; for any other the status alone is the error and
    // its page is not wanted. A file:// read has no status.
    if (code != 0 && (code < 200 || code > 299)) {
        t->NotBody = true;
        return 0;
    }
    // Content-Length is checked by libcurl; this catches chunked and unsized bodies.
    if (static_cast<qint64>(n) > t->Limit - t->Body.size()) {
        t->TooLarge = true;
        return 0;
    }
    t->Body.append(data, static_cast<qsizetype>(n));
    return n;
}

size_t THttpClient::ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    // Every response of a redirect chain starts with its status line; the last one counts.
    const QByteArray line(data, static_cast<qsizetype>(n));
    if (line.startsWith("HTTP/"))
        t->StatusLine = line.trimmed();
    return n;
}

QByteArray THttpClient::Get(const QString& url) {
    return Transfer(url, nullptr).Body;
}

QByteArray THttpClient::Get(const QString& url, const std::function<bool()>& keepWaiting) {
    return Transfer(url, nullptr, &keepWaiting).Body;
}

THttpAnswer THttpClient::Post(const QString& url, const QByteArray& form, const QString& referer) {
    const TForm f{form, referer.toUtf8()};
    return Transfer(url, &f);
}

namespace {
// Runs the transfer of `curl` in steps of at most 10 ms, asking `keepWaiting` after each; false
// when it answered false, and the transfer was dropped.
bool PerformInSteps(CURL* curl, const std::function<bool()>& keepWaiting, CURLcode& rc) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        throw EVarnelo(QStringLiteral("libcurl のマルチハンドルを作れません。"));
    struct TCleanup {
        CURLM* Multi;
        CURL* Curl;
        ~TCleanup() {
            curl_multi_remove_handle(Multi, Curl);
            curl_multi_cleanup(Multi);
        }
    };
    const CURLMcode added = curl_multi_add_handle(multi, curl);
    if (added != CURLM_OK) {
        curl_multi_cleanup(multi);
        throw EVarnelo(QStringLiteral("転送を開始できません。%1")
                           .arg(QString::fromUtf8(curl_multi_strerror(added))));
    }
    const TCleanup cleanup{multi, curl};
    rc = CURLE_OK;
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc == CURLM_OK && running > 0)
            mc = curl_multi_poll(multi, nullptr, 0, 10, nullptr);
        if (mc != CURLM_OK)
            throw EVarnelo(QStringLiteral("転送に失敗しました。%1")
                               .arg(QString::fromUtf8(curl_multi_strerror(mc))));
        if (running == 0)
            break;
        if (!keepWaiting())
            return false;
    }
    int left = 0;
    while (const CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl)
            rc = msg->data.result;
    return true;
}
} // namespace

THttpAnswer THttpClient::Transfer(const QString& url, const TForm* form,
                                  const std::function<bool()>* keepWaiting) {
    CURL* curl = m_curl;
    TTransfer t;
    t.Curl = curl;
    t.Limit = m_settings.MaxBodyBytes;
    m_errorText[0] = '\0';

    const QByteArray address = url.toUtf8();
    const QString where = ShownUrl(url);
    CheckLocalFile(address, where);
    const CURLcode urlRc = curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    if (urlRc != CURLE_OK)
        throw EVarnelo(
            QStringLiteral("アドレス \"%1\" (%2 文字) は使えません。%3")
                .arg(where.size() > 200 ? where.left(200) + QStringLiteral("...") : where)
                .arg(url.size())
                .arg(QString::fromUtf8(curl_easy_strerror(urlRc))));
    if (form != nullptr) {
        Set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->Body.size()));
        Set(curl, CURLOPT_COPYPOSTFIELDS, form->Body.constData());
        Set(curl, CURLOPT_REFERER, form->Referer.constData());
    } else {
        Set(curl, CURLOPT_HTTPGET, 1L);
        Set(curl, CURLOPT_REFERER, static_cast<const char*>(nullptr));
    }
    Set(curl, CURLOPT_MAXREDIRS, m_settings.MaxRedirects);
    Set(curl, CURLOPT_CONNECTTIMEOUT_MS, m_settings.ConnectTimeoutMs);
    Set(curl, CURLOPT_TIMEOUT_MS, m_settings.TotalTimeoutMs);
    Set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_settings.MaxBodyBytes));
    Set(curl, CURLOPT_WRITEDATA, &t);
    Set(curl, CURLOPT_HEADERDATA, &t);

    // The transfer state goes out of scope; nothing may point at it afterwards.
    struct TUnbind {
        CURL* Curl;
        ~TUnbind() {
            curl_easy_setopt(Curl, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
            curl_easy_setopt(Curl, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
        }
    } const unbind{curl};
    CURLcode rc = CURLE_OK;
    bool finished = true;
    if (keepWaiting != nullptr)
        finished = PerformInSteps(curl, *keepWaiting, rc);
    else
        rc = curl_easy_perform(curl);
    if (!finished)
        throw EVarnelo(QStringLiteral("\"%1\" からの転送を中止しました。").arg(where));

    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    const QString note = RedirectNote(curl);
    const auto statusError = [&] {
        return EHttpStatus(StatusText(t.StatusLine, code) + QStringLiteral(": ") + where + note,
                           code);
    };
    if (code >= 400 || (rc == CURLE_WRITE_ERROR && t.NotBody))
        throw statusError();
    if (t.TooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw EVarnelo(QStringLiteral("\"%1\"%2 からの応答は %3 バイトより大きいです。")
                           .arg(where, note, QString::number(m_settings.MaxBodyBytes)));
    if (rc != CURLE_OK) {
        const QString why = m_errorText[0] != '\0' ? QString::fromUtf8(m_errorText.data())
                                                   : QString::fromUtf8(curl_easy_strerror(rc));
        if (rc == CURLE_PARTIAL_FILE)
            throw EVarnelo(
                QStringLiteral("\"%1\"%2 からの応答が途中で切れました。%3").arg(where, note, why));
        throw EVarnelo(QStringLiteral("\"%1\"%2 を取得できません。%3").arg(where, note, why));
    }
    // A 3xx that was not followed (no Location, 304) or a 1xx is no body either.
    if (code != 0 && (code < 200 || code > 299))
        throw statusError();
    const char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK)
        type = nullptr;
    return {t.Body, type != nullptr ? QString::fromLatin1(type) : QString()};
}
