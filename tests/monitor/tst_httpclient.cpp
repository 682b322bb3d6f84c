/*
 * Calls THttpClient::Get on servers inside the test process and checks the body it returns or the
 * message of the exception it raises. initTestCase puts the pages on one httplib server before the
 * tests run; they share that server, but each makes its own client, so cookies, settings and
 * connections don't pass from test to test. Cut, silent or malformed answers come from a small raw
 * socket server that sends fixed bytes. Expected failures go through Failure, which turns the
 * exception into text to compare, and expected pages go through Body.
 */
#include "TestDir.h"
#include "TestServer.h"
#include "core/Errors.h"
#include "monitor/HttpClient.h"

#include <QElapsedTimer>
#include <QMap>
#include <QUrl>
#include <QtTest>

#include <cstring>

#include <httplib.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif
#include "PosixStandIns.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The raw servers' sockets: Winsock's names for them on Windows.
#ifdef _WIN32
using TSocket = SOCKET;
// SOCKET is an unsigned type, so failure has to be tested against this value: a check for a number
// below zero would never be true.
const TSocket kNoSocket = INVALID_SOCKET;
// Winsock raises no SIGPIPE, so send needs no flag here.
constexpr int kNoSigPipe = 0;
constexpr int kCloseOnExec = 0;
int CloseSocket(TSocket s) {
    return ::closesocket(s);
}
// Both versions return the number of ready sockets, 0 when the time is up and a negative number on
// an error. The callers treat anything up to 0 as "nothing to read".
int Poll(pollfd* fds, int n, int ms) {
    return ::WSAPoll(fds, ULONG(n), ms);
}
#else
using TSocket = int;
constexpr TSocket kNoSocket = -1;
// Without this flag, sending to a client that has already closed its end would raise SIGPIPE and
// end the whole test process.
constexpr int kNoSigPipe = MSG_NOSIGNAL;
// Keeps the descriptor out of programs started by exec, where a copy would hold the port beyond
// the life of its owner.
constexpr int kCloseOnExec = SOCK_CLOEXEC;
int CloseSocket(TSocket s) {
    return ::close(s);
}
int Poll(pollfd* fds, int n, int ms) {
    return ::poll(fds, nfds_t(n), ms);
}
#endif

// Returned when Get succeeds, so a test that expected a failure shows this text in its mismatch
// instead of an empty string.
const QString kNoError = QStringLiteral("(no error)");

// The message of the EVarnelo that Get raises, or kNoError.
QString Failure(THttpClient& client, const QString& url) {
    try {
        client.Get(url);
    } catch (const EVarnelo& e) {
        return e.Message();
    } catch (const std::exception& e) {
        // The prefix makes an exact or startsWith comparison fail when the exception has the wrong
        // type, even if its text is the expected one.
        return QStringLiteral("(other exception) ") + QString::fromUtf8(e.what());
    }
    return kNoError;
}

// The body, or the message shown before the exception goes on to fail the test.
QByteArray Body(THttpClient& client, const QString& url) {
    try {
        return client.Get(url);
    } catch (const std::exception& e) {
        qWarning("Get failed: %s", e.what());
        throw;
    }
}

// Answers every connection with fixed bytes, for answers no real server library sends: cut
// bodies, bare status lines, silence. `hold` keeps the connection open after the bytes, but
// only for a while, so a client without a timeout sees a closed connection, not a hang.
class TRawServer {
public:
    // `reset` ends each connection with a TCP reset instead of a close.
    TRawServer(QByteArray reply, bool hold, bool reset = false)
        : m_reply(std::move(reply)), m_hold(hold), m_reset(reset) {
        // Binding with port 0, left by the zeroed address, makes the system choose a free port,
        // and getsockname then reads which one it was. Fixed port numbers could clash with other
        // programs or with tests running side by side.
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen == kNoSocket || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot start the raw test server");
        m_port = ntohs(a.sin_port);
        // Started last, when the socket already listens and the port is known. A client may
        // connect as soon as the constructor returns: the system queues the connection until Run
        // accepts it.
        m_thread = std::thread([this] { Run(); });
    }
    ~TRawServer() {
        // Run sees the flag after its current round, within about 20 ms when idle. The join has to
        // come before the sockets are closed, because until then the thread may still use m_listen
        // and m_open.
        m_stop = true;
        m_thread.join();
        for (const THeld& h : m_open)
            CloseSocket(h.Fd);
        CloseSocket(m_listen);
    }
    QString Url(const QString& scheme = QStringLiteral("http")) const {
        return QStringLiteral("%1://127.0.0.1:%2/page").arg(scheme).arg(m_port);
    }
    // Counts connections, not requests: one that never sends a byte is counted too.
    int Accepted() const { return m_accepted; }

private:
    void Run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The short wait lets the loop notice m_stop and close held connections that are due,
            // even when no client ever connects.
            if (Poll(&p, 1, 20) <= 0) {
                CloseOldOnes();
                continue;
            }
            const TSocket fd = ::accept(m_listen, nullptr, nullptr);
            if (fd == kNoSocket)
                continue;
            ++m_accepted;
            // The request is read before answering because closing a socket with unread input can
            // send a reset, which may cost the client the reply it was meant to see.
            ReadRequest(fd);
            ::send(fd, m_reply.constData(), static_cast<int>(m_reply.size()), kNoSigPipe);
            if (m_hold) {
                // From here m_open owns the socket, which CloseOldOnes or the destructor closes.
                m_open.push_back({fd, Clock::now()});
            } else {
                if (m_reset) {
                    // Lingering switched on with a time of 0 makes the close drop the connection
                    // with a reset instead of the usual orderly end.
                    const linger l{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l),
                                 sizeof l);
                }
                CloseSocket(fd);
            }
            // Needed here as well as in the idle branch, since a steady flow of connections would
            // never reach that one.
            CloseOldOnes();
        }
    }
    void CloseOldOnes() {
        // 2500 ms is longer than the time limits the tests set for a client on a held connection
        // (300 and 2000 ms), so the client's own timeout comes first and is what the test sees.
        const auto limit = Clock::now() - std::chrono::milliseconds(2500);
        std::erase_if(m_open, [&](const THeld& h) {
            if (h.Since > limit)
                return false;
            CloseSocket(h.Fd);
            return true;
        });
    }
    // Reads up to the blank line that ends the headers, which is the whole of a GET request. It
    // also gives up on an error, on a closed connection or after a second of silence; Run sends
    // the reply in each case.
    static void ReadRequest(TSocket fd) {
        QByteArray got;
        char buf[1024];
        while (!got.contains("\r\n\r\n")) {
            pollfd p{fd, POLLIN, 0};
            if (Poll(&p, 1, 1000) <= 0)
                return;
            const auto n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            got.append(buf, n);
        }
    }

    // Sent unchanged on each connection. Empty bytes together with m_hold make a server that
    // accepts and then says nothing.
    QByteArray m_reply;
    bool m_hold;
    bool m_reset;
    TSocket m_listen = kNoSocket;
    int m_port = 0;
    // Set by the test's thread and read by Run, hence atomic; m_accepted goes the other way.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    using Clock = std::chrono::steady_clock;
    struct THeld {
        TSocket Fd;
        Clock::time_point Since;
    };
    // Used only by the server's thread until the destructor has joined it, so it needs no lock.
    std::vector<THeld> m_open;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens, for as long as it lives: the socket stays bound
// without listening, so that connections to it are refused and no other program can take the
// port meanwhile.
class TClosedPort {
public:
    // Port 0 in the zeroed address again lets the system choose. The missing listen call is the
    // point: the port is taken, yet a connection to it is refused.
    TClosedPort() : m_fd(::socket(AF_INET, SOCK_STREAM | kCloseOnExec, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd == kNoSocket || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            qFatal("no port for a closed port: %s", std::strerror(errno));
        Port = ntohs(a.sin_port);
    }
    ~TClosedPort() { CloseSocket(m_fd); }
    // A copy would close the same socket a second time, and by then its number could belong to
    // another one.
    TClosedPort(const TClosedPort&) = delete;
    TClosedPort& operator=(const TClosedPort&) = delete;
    int Port = 0;

private:
    TSocket m_fd;
};

// "Name=value" lines of the /echo page.
QMap<QString, QString> EchoFields(const QByteArray& body) {
    QMap<QString, QString> fields;
    for (const QByteArray& line : body.split('\n')) {
        // Only the first "=" divides a line, so "Cookie=session=abc123" gives the field Cookie
        // with the value "session=abc123". Lines without a name, such as the empty piece after the
        // last line break, are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            fields.insert(QString::fromLatin1(line.left(eq)),
                          QString::fromLatin1(line.mid(eq + 1)));
    }
    return fields;
}

// Sets environment variables for one test and puts the old values back.
class TEnvGuard {
public:
    void Set(const char* name, const QByteArray& value) {
        // qgetenv gives empty bytes both for an unset variable and for an empty one, so whether it
        // was set is kept separately.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~TEnvGuard() {
        // Goes backwards so that a variable set twice ends with its oldest value. If it was "a"
        // and was set to "b" and then "c", the saved values are "a" and "b"; undoing them last
        // first leaves "a". This matters on Windows, where http_proxy and HTTP_PROXY are one
        // variable.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->WasSet)
                qputenv(it->Name, it->Value);
            else
                qunsetenv(it->Name);
        }
    }

private:
    struct TSaved {
        // Only the pointer is kept, so the name must outlive the guard, as string literals do.
        const char* Name;
        QByteArray Value;
        bool WasSet;
    };
    std::vector<TSaved> m_saved;
};

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order declared here. A slot
// ending in _data is not a test itself: it fills the rows with which the slot of the same name is
// run, once for each row.
class TstHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void sendsExactlyTheTwoHeaders();
    void ignoresProxyEnvironment();
    void reusesTheConnection();
    void cookiesGoBack_data();
    void cookiesGoBack();
    void statusErrors_data();
    void statusErrors();
    void passwordIsNotShown();
    void redirects_data();
    void redirects();
    void redirectToFileRefused();
    void schemesOutsideTheListRefused_data();
    void schemesOutsideTheListRefused();
    void readsFileUrl();
    void missingFileFails();
    void bodyLimit_data();
    void bodyLimit();
    void stalledServerTimesOut_data();
    void stalledServerTimesOut();
    void truncatedBodyFails_data();
    void truncatedBodyFails();
    void connectionRefused();
    void onlyTwoHundredsAreBodies_data();
    void onlyTwoHundredsAreBodies();
    void resetMidBodyFails();
    void drippingServerTimesOut();
    void fileUrlOfNoRegularFileRefused_data();
    void fileUrlOfNoRegularFileRefused();
    void tooLongAddressIsNamed();

private:
    TWebServer m_web;
    TTestDir m_dir;
};

void TstHttpClient::initTestCase() {
    httplib::Server& s = m_web.Server;
    s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        std::string body;
        body += "Accept=" + req.get_header_value("Accept") + "\n";
        // get_header_value returns a single value, so only the count shows a header that was sent
        // twice.
        body += "AcceptCount=" + std::to_string(req.get_header_value_count("Accept")) + "\n";
        body += "User-Agent=" + req.get_header_value("User-Agent") + "\n";
        body += "UACount=" + std::to_string(req.get_header_value_count("User-Agent")) + "\n";
        body += "Cookie=" + req.get_header_value("Cookie") + "\n";
        body += "Authorization=" + req.get_header_value("Authorization") + "\n";
        // The client's end of the TCP connection: the same port in two answers means that both
        // requests used one connection.
        body += "Port=" + std::to_string(req.remote_port) + "\n";
        res.set_content(body, "text/plain");
    });
    s.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "session=abc123; Path=/");
        res.set_content("ok", "text/plain");
    });
    s.Get("/login", [](const httplib::Request&, httplib::Response& res) {
        // The cookie comes with the redirect itself, so /echo shows whether the client already
        // sends it on the following hop.
        res.set_header("Set-Cookie", "session=xyz789; Path=/");
        res.set_redirect("/echo");
    });
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        // The optional size makes an error page longer than a client's body limit; without it the
        // page has 5 bytes.
        const size_t size = req.has_param("size") ? std::stoul(req.get_param_value("size")) : 5;
        res.set_content(std::string(size, 'e'), "text/html");
    });
    s.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // The number is the count of hops left: /redirect/2 leads to /redirect/1, then to
        // /redirect/0, which answers with the page.
        const int n = std::stoi(req.matches[1]);
        if (n > 0)
            res.set_redirect("/redirect/" + std::to_string(n - 1));
        else
            res.set_content("arrived", "text/plain");
    });
    s.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.get_param_value("url"));
    });
    s.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // set_content announces the size in Content-Length, so a client can know it before any of
        // the body arrives.
        res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "application/octet-stream");
    });
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const size_t total = std::stoul(req.matches[1]);
        // Chunked answers announce no size, so a body over the limit shows only while it is being
        // received.
        res.set_chunked_content_provider(
            "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                // Pieces of at most 100 bytes: a total of 1001 goes out as ten full pieces and one
                // of a single byte.
                const std::string chunk(std::min<size_t>(100, total - offset), 'c');
                return sink.write(chunk.data(), chunk.size());
            });
    });
    // One byte every 20 ms: never idle, never done within a short time limit.
    s.Get("/drip", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // 1000 bytes at 20 ms each take at least 20 seconds, far more than the 300 ms the
                // test allows. The end exists so that a client that ignores its limit still
                // finishes.
                if (offset >= 1000) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return sink.write("d", 1);
            });
    });
    // Comes after all the pages are registered, so that no request can arrive while the list of
    // handlers is still being filled.
    m_web.Start();
}

void TstHttpClient::sendsExactlyTheTwoHeaders() {
    THttpClient client;
    const auto f = EchoFields(Body(client, m_web.Url("/echo")));
    QCOMPARE(f.value("Accept"), QStringLiteral("text/html, */*"));
    QCOMPARE(f.value("AcceptCount"), QStringLiteral("1"));
    QCOMPARE(f.value("User-Agent"), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(f.value("UACount"), QStringLiteral("1"));
    QCOMPARE(f.value("Authorization"), QString());
    QCOMPARE(f.value("Cookie"), QString());
}

void TstHttpClient::ignoresProxyEnvironment() {
    // A proxy that refuses every connection: a request through it would fail.
    const TClosedPort closed;
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(closed.Port);
    TEnvGuard env;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"})
        env.Set(name, deadProxy);
    env.Set("no_proxy", "");
    env.Set("NO_PROXY", "");
    // Made only after the variables are set, so that they would count whether a client reads them
    // when created or when it sends.
    THttpClient client;
    QCOMPARE(EchoFields(Body(client, m_web.Url("/echo"))).value("Accept"),
             QStringLiteral("text/html, */*"));
}

void TstHttpClient::reusesTheConnection() {
    THttpClient client;
    const QString first = EchoFields(Body(client, m_web.Url("/echo"))).value("Port");
    const QString second = EchoFields(Body(client, m_web.Url("/echo"))).value("Port");
    // Two missing ports would compare equal, so the first has to be there for the comparison to
    // mean something.
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
}

void TstHttpClient::cookiesGoBack_data() {
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("cookie");
    QTest::newRow("next request") << "/set-cookie"
                                  << "/echo"
                                  << "session=abc123";
    // An empty reader means no second request: the redirect from /login already ends at /echo,
    // whose body shows the cookie.
    QTest::newRow("set on a redirect") << "/login"
                                       << ""
                                       << "session=xyz789";
}

void TstHttpClient::cookiesGoBack() {
    QFETCH(QString, setter);
    QFETCH(QString, reader);
    QFETCH(QString, cookie);
    THttpClient client;
    QByteArray body = Body(client, m_web.Url(setter));
    if (!reader.isEmpty())
        body = Body(client, m_web.Url(reader));
    QCOMPARE(EchoFields(body).value("Cookie"), cookie);
    // Cookies belong to the client that got them.
    THttpClient other;
    QCOMPARE(EchoFields(Body(other, m_web.Url("/echo"))).value("Cookie"), QString());
}

void TstHttpClient::statusErrors_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<qint64>("maxBody");
    QTest::addColumn<QString>("status");
    const qint64 big = 1024;
    QTest::newRow("404") << "/status/404" << QByteArray() << big << "HTTP/1.1 404 Not Found";
    QTest::newRow("500") << "/status/500" << QByteArray() << big
                         << "HTTP/1.1 500 Internal Server Error";
    QTest::newRow("400") << "/status/400" << QByteArray() << big << "HTTP/1.1 400 Bad Request";
    // The page has 5000 bytes against a limit of 100, yet the expected message is the status: an
    // error page's size must not hide the error.
    QTest::newRow("error page over the limit")
        << "/status/404?size=5000" << QByteArray() << qint64(100) << "HTTP/1.1 404 Not Found";
    QTest::newRow("no reason phrase")
        << "" << QByteArray("HTTP/1.1 503\r\nContent-Length: 0\r\n\r\n") << big << "HTTP/1.1 503";
    QTest::newRow("control characters")
        << "" << QByteArray("HTTP/1.1 502 Bad\x01\x07 Gateway\r\nContent-Length: 0\r\n\r\n") << big
        << "HTTP/1.1 502 Bad Gateway";
}

void TstHttpClient::statusErrors() {
    QFETCH(QString, path);
    QFETCH(QByteArray, raw);
    QFETCH(qint64, maxBody);
    QFETCH(QString, status);
    // Declared outside the branch so that the server lives until Get has finished.
    std::unique_ptr<TRawServer> rawServer;
    QString url = m_web.Url(path);
    // A row with raw bytes goes to the raw server, and its path is not used.
    if (!raw.isEmpty()) {
        rawServer = std::make_unique<TRawServer>(raw, false);
        url = rawServer->Url();
    }
    THttpClient client;
    client.Settings().MaxBodyBytes = maxBody;
    QCOMPARE(Failure(client, url), status + QStringLiteral(": ") + url);
}

void TstHttpClient::passwordIsNotShown() {
    THttpClient client;
    const QString url = m_web.Url("/status/404").replace("http://", "http://user:secret@");
    const QString message = Failure(client, url);
    QVERIFY2(message.startsWith(QStringLiteral("HTTP/1.1 404 Not Found: http://127.0.0.1:")),
             qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("secret")), qPrintable(message));
}

void TstHttpClient::redirects_data() {
    QTest::addColumn<int>("maxRedirects");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("arrives");
    QTest::newRow("none") << 5 << 0 << true;
    QTest::newRow("one") << 5 << 1 << true;
    QTest::newRow("five, the usual limit") << 5 << 5 << true;
    // The limit counts redirects, not requests: with 5, the path /redirect/5 arrives after six
    // requests, while /redirect/6 would need a sixth redirect and fails.
    QTest::newRow("six, over the usual limit") << 5 << 6 << false;
    QTest::newRow("two over a limit of one") << 1 << 2 << false;
    QTest::newRow("one with redirects off") << 0 << 1 << false;
}

void TstHttpClient::redirects() {
    QFETCH(int, maxRedirects);
    QFETCH(int, hops);
    QFETCH(bool, arrives);
    THttpClient client;
    // Checks the default before the row's own limit replaces it. The L matters because QCOMPARE
    // wants the same type on both sides.
    QCOMPARE(client.Settings().MaxRedirects, 5L);
    client.Settings().MaxRedirects = maxRedirects;
    const QString url = m_web.Url(QStringLiteral("/redirect/%1").arg(hops));
    if (arrives) {
        QCOMPARE(Body(client, url), QByteArray("arrived"));
    } else {
        // The message must name the address first asked for, not the hop at which the client
        // stopped.
        const QString message = Failure(client, url);
        QVERIFY2(message.startsWith(QStringLiteral("\"%1\"").arg(url)) &&
                     message.contains(QStringLiteral(" を取得できません。")),
                 qPrintable(message));
    }
}

void TstHttpClient::redirectToFileRefused() {
    m_dir.Write("secret.txt", "local secret");
    const QString target = QUrl::fromLocalFile(m_dir.File("secret.txt")).toString();
    // The file's address is percent-encoded as a whole so that it passes through the query as one
    // value; /to gets it back decoded and redirects to it.
    const QString url =
        m_web.Url("/to?url=" + QString::fromLatin1(QUrl::toPercentEncoding(target)));
    THttpClient client;
    const QString message = Failure(client, url);
    QVERIFY2(message.startsWith(QStringLiteral("\"%1\"").arg(url)) &&
                 message.contains(QStringLiteral(" を取得できません。")),
             qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("local secret")), qPrintable(message));
    // The same client still reads the file when asked for it directly.
    QCOMPARE(Body(client, target), QByteArray("local secret"));
}

void TstHttpClient::schemesOutsideTheListRefused_data() {
    QTest::addColumn<QString>("scheme");
    QTest::newRow("ftp") << "ftp";
    QTest::newRow("dict") << "dict";
    QTest::newRow("telnet") << "telnet";
}

void TstHttpClient::schemesOutsideTheListRefused() {
    QFETCH(QString, scheme);
    // The server greets and keeps the connection open, so a client that did speak the scheme would
    // have something to talk to.
    TRawServer server("220 hello\r\n", true);
    THttpClient client;
    client.Settings().TotalTimeoutMs = 2000;
    const QString message = Failure(client, server.Url(scheme));
    QVERIFY2(message.startsWith(QStringLiteral("\"%1\"").arg(server.Url(scheme))) &&
                 message.contains(QStringLiteral(" を取得できません。")),
             qPrintable(message));
    // Shows that the scheme was refused before any connection was made, which the message alone
    // would not prove.
    QCOMPARE(server.Accepted(), 0);
}

void TstHttpClient::readsFileUrl() {
    // The length is passed explicitly because the data holds a zero byte, where a plain C string
    // would end. The other bytes are not valid UTF-8, so any text conversion on the way would
    // change them.
    const QByteArray bytes("line 1\r\n\0\xFF\xFE binary \x82\xA0\n", 21);
    m_dir.Write("page.html", bytes);
    THttpClient client;
    QCOMPARE(Body(client, QUrl::fromLocalFile(m_dir.File("page.html")).toString()), bytes);
    // One byte less than the file has, so the same page that was just read now fails: the limit
    // holds for files as well as for HTTP.
    client.Settings().MaxBodyBytes = bytes.size() - 1;
    const QString message =
        Failure(client, QUrl::fromLocalFile(m_dir.File("page.html")).toString());
    QVERIFY2(message.contains(QStringLiteral("は %1 バイトより大きいです。").arg(bytes.size() - 1)),
             qPrintable(message));
}

void TstHttpClient::missingFileFails() {
    const QString url = QUrl::fromLocalFile(m_dir.File("absent.html")).toString();
    THttpClient client;
    const QString message = Failure(client, url);
    QVERIFY2(message.startsWith(QStringLiteral("\"%1\" を取得できません。").arg(url)),
             qPrintable(message));
    // curl's own reason follows the address.
    QVERIFY2(message.size() > QStringLiteral("\"%1\" を取得できません。").arg(url).size() + 5,
             qPrintable(message));
}

void TstHttpClient::bodyLimit_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fits");
    // Each size is tried with and without an announced length, since the client learns of an
    // oversized body in different ways.
    for (const char* kind : {"bytes", "chunked"}) {
        QTest::addRow("%s at the limit", kind) << kind << 1000 << true;
        QTest::addRow("%s one over", kind) << kind << 1001 << false;
        QTest::addRow("%s far over", kind) << kind << 200000 << false;
    }
}

void TstHttpClient::bodyLimit() {
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(bool, fits);
    THttpClient client;
    // The limit is inclusive: 1000 bytes pass and 1001 fail.
    client.Settings().MaxBodyBytes = 1000;
    const QString url = m_web.Url(QStringLiteral("/%1/%2").arg(kind).arg(size));
    if (fits) {
        QCOMPARE(Body(client, url).size(), size);
    } else {
        QCOMPARE(Failure(client, url),
                 QStringLiteral("\"%1\" からの応答は 1000 バイトより大きいです。").arg(url));
    }
}

void TstHttpClient::stalledServerTimesOut_data() {
    QTest::addColumn<QByteArray>("reply");
    // Nothing is sent, but the connection stays open, so the client waits for a status line that
    // never comes.
    QTest::newRow("no answer") << QByteArray();
    QTest::newRow("part of the body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nstart of the page");
}

void TstHttpClient::stalledServerTimesOut() {
    QFETCH(QByteArray, reply);
    TRawServer server(reply, true);
    THttpClient client;
    client.Settings().TotalTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const QString message = Failure(client, server.Url());
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(message.startsWith(QStringLiteral("\"%1\" を取得できません。").arg(server.Url())),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("timed out")), qPrintable(message));
    // The lower bound shows that the client really waited, with 50 ms to spare for coarse timers.
    // The upper bound lies below the 2500 ms after which the server closes, so the end must come
    // from the client's own limit.
    QVERIFY2(elapsed >= 250 && elapsed < 2000, qPrintable(QString::number(elapsed)));
}

void TstHttpClient::truncatedBodyFails_data() {
    QTest::addColumn<QByteArray>("reply");
    // The header promises 100 bytes, but only the 11 of "only a part" follow before the connection
    // closes.
    QTest::newRow("short of Content-Length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
    // One whole chunk arrives, but not the chunk of size 0 that marks the end, so the close comes
    // too early although no chunk is cut.
    QTest::newRow("chunks without the last")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
}

void TstHttpClient::truncatedBodyFails() {
    QFETCH(QByteArray, reply);
    TRawServer server(reply, false);
    THttpClient client;
    const QString message = Failure(client, server.Url());
    QVERIFY2(message.startsWith(
                 QStringLiteral("\"%1\" からの応答が途中で切れました。").arg(server.Url())),
             qPrintable(message));
}

void TstHttpClient::connectionRefused() {
    // Must live until the request is over, since it keeps the port from being taken by a program
    // that would accept the connection.
    const TClosedPort closed;
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.Port);
    THttpClient client;
    // An HTTP error before must not colour the next failure.
    QVERIFY(Failure(client, m_web.Url("/status/404")).startsWith(QStringLiteral("HTTP/1.1 404")));
    QElapsedTimer clock;
    clock.start();
    const QString message = Failure(client, url);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(message.startsWith(QStringLiteral("\"%1\" を取得できません。").arg(url)),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("connect"), Qt::CaseInsensitive), qPrintable(message));
    // And the client works again afterwards.
    QCOMPARE(Body(client, m_web.Url("/redirect/0")), QByteArray("arrived"));
}

void TstHttpClient::onlyTwoHundredsAreBodies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    // With no Location there is nowhere to go, so the 302 is itself the final answer and its 9
    // bytes must not pass for a page.
    QTest::newRow("302 without Location")
        << QByteArray("HTTP/1.1 302 Found\r\nContent-Length: 9\r\n\r\nredirect!")
        << "HTTP/1.1 302 Found";
    QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n")
                         << "HTTP/1.1 304 Not Modified";
    QTest::newRow("300 with a page")
        << QByteArray("HTTP/1.1 300 Multiple Choices\r\nContent-Length: 4\r\n\r\npick")
        << "HTTP/1.1 300 Multiple Choices";
    QTest::newRow("204 is a body, an empty one")
        << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << "";
}

void TstHttpClient::onlyTwoHundredsAreBodies() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    TRawServer server(reply, false);
    THttpClient client;
    // An empty status marks a row that must succeed, here with an empty body.
    if (status.isEmpty())
        QCOMPARE(Body(client, server.Url()), QByteArray());
    else
        QCOMPARE(Failure(client, server.Url()), status + ": " + server.Url());
}

void TstHttpClient::resetMidBodyFails() {
    // The reset can reach the client before or after it has read the first bytes, so the test
    // checks only that the failure names the address, not the reason given.
    TRawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nstart of the page", false,
                      true);
    THttpClient client;
    const QString message = Failure(client, server.Url());
    QVERIFY2(message.contains(QStringLiteral("\"%1\"").arg(server.Url())), qPrintable(message));
    QVERIFY2(message != kNoError, qPrintable(message));
}

void TstHttpClient::drippingServerTimesOut() {
    THttpClient client;
    // Bytes keep arriving every 20 ms, so a limit on idle time would never strike; only one on the
    // whole transfer ends this request.
    client.Settings().TotalTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const QString message = Failure(client, m_web.Url("/drip"));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(
        message.startsWith(QStringLiteral("\"%1\" を取得できません。").arg(m_web.Url("/drip"))),
        qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("timed out")), qPrintable(message));
}

void TstHttpClient::fileUrlOfNoRegularFileRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device") << "device";
    QTest::newRow("link to a pipe") << "link";
}

void TstHttpClient::fileUrlOfNoRegularFileRefused() {
    QFETCH(QString, kind);
    TTestDir dir;
    QString path = dir.File("page");
    // Where kPosixTraps is false, only the folder row runs.
    if (!kPosixTraps && kind != "folder")
        QSKIP("Windows has no named pipes nor /dev/zero in its file system");
    if (kind == "fifo" || kind == "link")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The pipe stays at "page" and the address names the link instead, so the client has to judge
    // the link's target and not the link.
    if (kind == "link") {
        QVERIFY(QFile::link(path, dir.File("link")));
        path = dir.File("link");
    }
    if (kind == "folder")
        QVERIFY(QDir(dir.Path()).mkdir("page"));
    // Reading /dev/zero never reaches an end, so a client that tried would stop only at one of its
    // limits and with another message.
    if (kind == "device")
        path = QStringLiteral("/dev/zero");
    THttpClient client;
    const QString url = QUrl::fromLocalFile(path).toString();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Failure(client, url),
             QStringLiteral("\"%1\" を取得できません。通常のファイルではありません。").arg(url));
    // Opening a pipe that nobody writes to would normally block, so a quick answer shows that the
    // client did not wait on it.
    QVERIFY(clock.elapsed() < 2000);
}

void TstHttpClient::tooLongAddressIsNamed() {
    THttpClient client;
    const QString url = m_web.Url("/echo?") + QString(9'000'000, u'a');
    const QString message = Failure(client, url);
    // The message carries only the first 200 characters of the address but its full length, so an
    // address of nine million characters doesn't make a message of that size.
    QVERIFY2(message.startsWith(QStringLiteral("アドレス \"%1...\" (%2 文字) は使えません。")
                                    .arg(url.left(200))
                                    .arg(url.size())),
             qPrintable(message.left(400)));
    // The client is fine for the next request.
    QCOMPARE(Body(client, m_web.Url("/redirect/0")), QByteArray("arrived"));
}

// Starts the tests with a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_httpclient.moc"
