/*
 * Downloads station lists from a local HTTP server that plays both the form page and the older
 * fixed files. A test sets the server's flags, calls DownloadStationList with or without a
 * TStationListForm, and compares the bytes it gets; the form's lists differ from the fixed ones,
 * so the result itself shows which road was taken. On the form road the page has to be fetched
 * before the POST, because the token and the cookie come from it. The last two tests call
 * FormToken and CheckCsvContentType directly and need no server.
 */
#include "Failure.h"
#include "TestDir.h"
#include "TestServer.h"
#include "core/Errors.h"
#include "monitor/HttpClient.h"
#include "monitor/StationListForm.h"

#include <QtTest>

#include <httplib.h>

#include <atomic>

namespace {

// Letters, digits, "-" and "_" need no escaping in a form body, so the refusal rows below can
// paste the token in as it stands.
const std::string kToken = "tok-123_ABC";
const std::string kCookie = "ck456";
const QByteArray kKnetCsv = Sjis("K-NET,HKD001,乙,r,43.06,141.35,1,,北海道,x,\r\n");
const QByteArray kKikCsv = Sjis("KiK-net,TKYH01,甲,r,35.7,139.7,1,100,東京都,x,\r\n");
// Same stations as above with other columns: had these bytes been equal to the form's, the
// fallback tests could not tell the two roads apart.
const QByteArray kOldKnet = Sjis("HKD001,乙,r,43.06,141.35,,,北海道 札幌市\r\n");
const QByteArray kOldKik = Sjis("TKYH01,甲,r,35.7,139.7,,,東京都\r\n");

// The download page as it is known: a form with a hidden token, a cookie set with the page,
// and a POST that is refused without the token, the cookie or the page as Referer.
class TFormServer : public TWebServer {
public:
    // How the server misbehaves, for the fallback tests.
    std::atomic<int> PageStatus{200};
    // The flags are atomic because the test thread sets them while httplib runs the handlers on
    // threads of its own.
    std::atomic<bool> PageWithoutToken{false};
    std::atomic<bool> AnswerAsHtml{false};
    std::atomic<bool> AnswerInUtf8{false};
    std::atomic<bool> AnswerNoList{false};
    std::atomic<bool> FixedPathsGone{false};
    std::atomic<int> Posts{0};

    // The handlers read the flags at the time of a request, so a test may change a flag after the
    // server has started.
    TFormServer() {
        Server.Get("/ja/stationlist/", [this](const httplib::Request&, httplib::Response& res) {
            // A status of 404 still goes out with the cookie and a good token in the page, so the
            // status alone has to make the client give up the form.
            res.status = PageStatus;
            res.set_header("Set-Cookie", "csrftoken=" + kCookie + "; Path=/");
            const std::string field =
                PageWithoutToken ? ""
                                 : "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"" +
                                       kToken + "\">";
            res.set_content("<html><body><form method=\"post\" action=\"download/stationlist/\">" +
                                field + "<select name=\"datakind\"></select></form></body></html>",
                            "text/html; charset=utf-8");
        });
        Server.Post("/ja/stationlist/download/stationlist/", [this](const httplib::Request& req,
                                                                    httplib::Response& res) {
            // Counted ahead of the checks, so a refused POST counts too.
            ++Posts;
            // httplib gives an empty string for a missing parameter or header, so an absent item
            // fails its comparison just as a wrong one does. The Content-Type has to match in
            // full, with no charset behind it.
            const bool ok =
                req.get_param_value("csrfmiddlewaretoken") == kToken &&
                req.get_header_value("Cookie").find("csrftoken=" + kCookie) != std::string::npos &&
                req.get_header_value("Referer") == PageUrl().toStdString() &&
                req.get_header_value("Content-Type") == "application/x-www-form-urlencoded";
            const std::string kind = req.get_param_value("datakind");
            if (!ok || (kind != "1" && kind != "2")) {
                res.status = 403;
                res.set_content("<html>CSRF verification failed</html>", "text/html");
                return;
            }
            // The commas arrive with the right status and type, so this fault can be noticed from
            // the content alone.
            const QByteArray csv = AnswerNoList  ? QByteArray(",,,,\r\n")
                                   : kind == "1" ? kKnetCsv
                                                 : kKikCsv;
            const char* type = AnswerAsHtml   ? "text/html"
                               : AnswerInUtf8 ? "text/csv; charset=utf-8"
                                              : "text/csv; charset=Shift_JIS";
            res.set_content(csv.toStdString(), type);
        });
        // Makes a handler that holds its own copy of the body, since both `fixed` and its argument
        // are gone once the constructor returns.
        auto fixed = [this](const QByteArray& body) {
            return [this, body](const httplib::Request&, httplib::Response& res) {
                if (FixedPathsGone) {
                    res.status = 404;
                    return;
                }
                res.set_content(body.toStdString(), "text/csv");
            };
        };
        Server.Get("/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv", fixed(kOldKnet));
        Server.Get("/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv", fixed(kOldKik));
        // Comes last, when the routes are in place, so no request can meet a half-built server.
        Start();
    }
    // The handlers use the members above.
    ~TFormServer() { Stop(); }
    QString Base() const { return Url(QString()); }
    QString PageUrl() const { return Base() + QStringLiteral("/ja/stationlist/"); }
};

} // namespace

// Tests that go over HTTP build a server and a client of their own, so cookies, flags and the POST
// count do not leak from one to the next.
class TstStationListForm : public QObject {
    Q_OBJECT
private slots:
    void bothListsThroughTheForm();
    void serverRefusesIncompleteRequests_data();
    void serverRefusesIncompleteRequests();
    void formFailsOverToFixedPaths_data();
    void formFailsOverToFixedPaths();
    void bothRoadsFailWithBothReasons();
    void withoutFormOnlyFixedPaths();
    void token_data();
    void token();
    void contentType_data();
    void contentType();
};

void TstStationListForm::bothListsThroughTheForm() {
    TFormServer server;
    THttpClient http;
    // No trailing slash in the setting: the page's address gets one.
    TStationListForm form(http, server.PageUrl().chopped(1));
    QCOMPARE(DownloadStationList(http, server.Base(), &form, KnetRegistry), kKnetCsv);
    QCOMPARE(DownloadStationList(http, server.Base(), &form, KikRegistry), kKikCsv);
    // One POST for each list: nothing was sent twice.
    QCOMPARE(server.Posts.load(), 2);
}

void TstStationListForm::serverRefusesIncompleteRequests_data() {
    QTest::addColumn<bool>("visitPage");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<bool>("referer");
    const QByteArray good = QByteArray("csrfmiddlewaretoken=") + kToken.c_str() + "&datakind=1";
    // Each row leaves out one thing and keeps the rest right, so the 403 can be put down to that
    // one thing.
    QTest::newRow("no token") << true << QByteArray("datakind=1") << true;
    // The token is right even though the page is not visited, because it is a constant here; what
    // is lacking is the cookie the page would have set.
    QTest::newRow("no cookie") << false << good << true;
    QTest::newRow("no referer") << true << good << false;
}

// The test server is as strict as the real form is known to be; the form road above passes it.
void TstStationListForm::serverRefusesIncompleteRequests() {
    QFETCH(bool, visitPage);
    QFETCH(QByteArray, form);
    QFETCH(bool, referer);
    TFormServer server;
    THttpClient http;
    // The page's content is dropped; the visit is made for its cookie.
    if (visitPage)
        http.Get(server.PageUrl());
    const QString why = Failure([&] {
        http.Post(server.PageUrl() + "download/stationlist/", form,
                  referer ? server.PageUrl() : QString());
    });
    // Failure gives an empty string when nothing is raised, so an accepted request fails this
    // check as well.
    QVERIFY2(why.startsWith("HTTP/1.1 403"), qPrintable(why));
}

void TstStationListForm::formFailsOverToFixedPaths_data() {
    // The test body compares these words literally. A misspelt one would switch no fault on, and
    // the test would then fail because the form's list comes back.
    QTest::addColumn<QString>("fault");
    QTest::newRow("page missing") << "page 404";
    QTest::newRow("page without token") << "no token";
    QTest::newRow("answer is html") << "html";
    QTest::newRow("answer in utf-8") << "utf-8";
    QTest::newRow("answer no list") << "no list";
}

void TstStationListForm::formFailsOverToFixedPaths() {
    QFETCH(QString, fault);
    TFormServer server;
    if (fault == "page 404")
        server.PageStatus = 404;
    server.PageWithoutToken = fault == "no token";
    server.AnswerAsHtml = fault == "html";
    server.AnswerInUtf8 = fault == "utf-8";
    server.AnswerNoList = fault == "no list";
    THttpClient http;
    TStationListForm form(http, server.PageUrl());
    // The second download uses the same form object after it has already failed once, so a failure
    // must not keep later lists from falling back.
    QCOMPARE(DownloadStationList(http, server.Base(), &form, KnetRegistry), kOldKnet);
    QCOMPARE(DownloadStationList(http, server.Base(), &form, KikRegistry), kOldKik);
}

void TstStationListForm::bothRoadsFailWithBothReasons() {
    TFormServer server;
    // The form road ends at the content type and the fixed road at 404, two different reasons that
    // can be told apart in one message.
    server.AnswerAsHtml = true;
    server.FixedPathsGone = true;
    THttpClient http;
    TStationListForm form(http, server.PageUrl());
    const QString why =
        Failure([&] { DownloadStationList(http, server.Base(), &form, KikRegistry); });
    QVERIFY2(why.contains("sitepub_kik_sj.csv を取得できませんでした。"), qPrintable(why));
    QVERIFY2(why.contains("\"text/html\" で、Shift_JIS の CSV ファイルではありません"),
             qPrintable(why));
    QVERIFY2(why.contains("HTTP/1.1 404"), qPrintable(why));
    // The two reasons are two sentences.
    QVERIFY2(
        why.contains(QStringLiteral("CSV ファイルではありません。 %1/kyoshin/").arg(server.Base())),
        qPrintable(why));
    // Joining sentences that already carry their full stop could double it at the end; exactly one
    // is wanted.
    QVERIFY2(why.endsWith(u'。') && !why.endsWith(QStringLiteral("。。")), qPrintable(why));
}

void TstStationListForm::withoutFormOnlyFixedPaths() {
    TFormServer server;
    THttpClient http;
    QCOMPARE(DownloadStationList(http, server.Base(), nullptr, KnetRegistry), kOldKnet);
    // A null form means that no POST is tried at all, not that one is tried and fails.
    QCOMPARE(server.Posts.load(), 0);
    server.FixedPathsGone = true;
    // With one road there is one reason: the message begins with the HTTP status and no sentence
    // about the form stands ahead of it.
    QVERIFY(Failure([&] {
                DownloadStationList(http, server.Base(), nullptr, KnetRegistry);
            }).startsWith("HTTP/1.1 404"));
}

// An empty token column stands for a page where FormToken has to raise.
void TstStationListForm::token_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("double quotes")
        << QByteArray("<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"abc\">")
        << QByteArray("abc");
    QTest::newRow("value first, single quotes, self-closing")
        << QByteArray("<INPUT value='x y' NAME='csrfmiddlewaretoken'/>") << QByteArray("x y");
    // The first input has a value too, so taking the first value on the page would give "no"
    // instead of "t1".
    QTest::newRow("other fields first")
        << QByteArray("<input name=\"q\" value=\"no\"><input name=csrfmiddlewaretoken value=t1>")
        << QByteArray("t1");
    // Ending the tag at the first ">" would cut the value down to "a".
    QTest::newRow("\">\" inside the value")
        << QByteArray("<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"a>b\">")
        << QByteArray("a>b");
    QTest::newRow("\">\" inside another attribute first")
        << QByteArray("<input data-x='1>2' name=\"csrfmiddlewaretoken\" value=\"c\">")
        << QByteArray("c");
    // The name has to match as a whole; a match on its beginning would return "n".
    QTest::newRow("similar name") << QByteArray("<input name=\"csrfmiddlewaretoken2\" value=\"n\">")
                                  << QByteArray();
    // A field with an empty value counts as no token.
    QTest::newRow("empty value") << QByteArray("<input name=\"csrfmiddlewaretoken\" value=\"\">")
                                 << QByteArray();
    QTest::newRow("none") << QByteArray("<html></html>") << QByteArray();
}

void TstStationListForm::token() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, token);
    QByteArray got;
    const QString why = Failure([&] { got = FormToken(html); });
    QCOMPARE(got, token);
    // Raising and returning a token exclude each other: `why` is empty exactly in the rows that
    // expect a token. When FormToken raises, `got` keeps its empty start value.
    QCOMPARE(why.isEmpty(), !token.isEmpty());
}

void TstStationListForm::contentType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("ok");
    // A missing charset is accepted; one that names another encoding is not, as the utf-8 row
    // shows.
    QTest::newRow("plain") << "text/csv" << true;
    QTest::newRow("shift_jis") << "text/csv; charset=Shift_JIS" << true;
    // Covers upper and lower case, the missing space after ";", the quotes and the second accepted
    // charset name at once.
    QTest::newRow("quoted windows-31j") << "Text/CSV;charset=\"Windows-31J\"" << true;
    QTest::newRow("utf-8") << "text/csv; charset=utf-8" << false;
    // The right charset does not make up for the wrong media type.
    QTest::newRow("html") << "text/html; charset=Shift_JIS" << false;
    QTest::newRow("none") << "" << false;
}

void TstStationListForm::contentType() {
    QFETCH(QString, type);
    QFETCH(bool, ok);
    QCOMPARE(Failure([&] { CheckCsvContentType(type); }).isEmpty(), ok);
}

QTEST_GUILESS_MAIN(TstStationListForm)
#include "tst_stationlistform.moc"
