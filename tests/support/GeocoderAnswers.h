#pragma once

// Answers of the reverse geocoder and what a lookup makes of each: one table for the page in
// its browser and for the direct lookup, so that both are held to the same outcomes.

#include "TestServer.h"
#include "core/AreaCode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <vector>

struct TGeocoderAnswerCase {
    const char* Name;
    int Status;      // 0: the geocoder takes the request and never answers
    QByteArray Body; // JSON, as the national geocoder sends it
    TLookupOutcome::TKind Kind;
    int32_t AreaCode; // the caller's codes afterwards: they start as 0 and 46
    int32_t PrefCode;
    QString Address; // as the dialog's address box shows it
    QString Text;    // in the outcome's text; empty where the page and the lookup differ
};

// Every case asks for this position; the request carries the numbers as script writes them.
inline const char* const kAnswerLon = "139.7000";
inline const char* const kAnswerLat = "35.6800";
inline const char* const kAnswerQuery = "lat=35.68&lon=139.7";

// The address table of the cases (UTF-8 with its mark): 沖縄 has no row.
inline QByteArray AnswerAddressTable() {
    return "\xEF\xBB\xBF"
           "北海道札幌市中央区,101,10\r\n"
           "東京都千代田区,350,35\r\n";
}

inline const std::vector<TGeocoderAnswerCase>& GeocoderAnswerCases() {
    using O = TLookupOutcome;
    static const std::vector<TGeocoderAnswerCase> cases{
        {"address", 200, R"({"results":{"muniCd":"13101","lv01Nm":"千代田"}})", O::loFound, 350, 35,
         "東京都千代田区千代田", "東京都千代田区千代田"},
        {"code without its leading zero", 200,
         R"({"results":{"muniCd":"1101","lv01Nm":"北一条西二丁目"}})", O::loFound, 101, 10,
         "北海道札幌市中央区北一条西二丁目", "北海道札幌市中央区北一条西二丁目"},
        {"code as a number, no place name", 200, R"({"results":{"muniCd":13101,"lv01Nm":"－"}})",
         O::loFound, 350, 35, "東京都千代田区", "東京都千代田区"},
        {"minus sign in the place name", 200,
         R"({"results":{"muniCd":"13101","lv01Nm":"千代田1−1 "}})", O::loFound, 350, 35,
         "東京都千代田区千代田1－1", "東京都千代田区千代田1－1"},
        {"code with blanks", 200, R"({"results":{"muniCd":" 1101 ","lv01Nm":""}})", O::loFound, 101,
         10, "北海道札幌市中央区", "北海道札幌市中央区"},
        {"code with a fraction", 200, R"({"results":{"muniCd":13101.5,"lv01Nm":null}})", O::loFound,
         350, 35, "東京都千代田区", "東京都千代田区"},
        {"address the table cannot code", 200, R"({"results":{"muniCd":"47201","lv01Nm":"泉崎"}})",
         O::loNotFound, 0, 46, "沖縄県那覇市泉崎",
         "「沖縄県那覇市泉崎」のコードが住所の表にありません"},
        {"at sea", 200, "{}", O::loNotFound, 0, 46, "", "この位置の住所はありません (海上など)"},
        {"no results", 200, R"({"results":null})", O::loNotFound, 0, 46, "",
         "この位置の住所はありません (海上など)"},
        {"unknown municipal code", 200, R"({"results":{"muniCd":"99999","lv01Nm":"x"}})",
         O::loFailed, 0, 46, "", "市区町村コード 99999 が表にありません"},
        {"server error", 500, "", O::loFailed, 0, 46, "", "HTTP 500"},
        {"not found", 404, "{}", O::loFailed, 0, 46, "", "HTTP 404"},
        {"not JSON", 200, "<html>busy</html>", O::loFailed, 0, 46, "", ""},
        {"no answer", 0, "", O::loFailed, 0, 46, "", "15 秒応答なし"},
    };
    return cases;
}

// A geocoder on 127.0.0.1 that gives every request the answer of one case (with CORS headers,
// as the real service sends them), or takes the request and never answers while it lives.
class TCaseGeocoder {
public:
    explicit TCaseGeocoder(const TGeocoderAnswerCase& c) : m_case(c) {
        m_server.Server.Get(
            "/reverse-geocoder/LonLatToAddress",
            [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
        // One request per connection: a kept-alive connection would hold the server's stop.
        m_server.Server.set_keep_alive_max_count(1);
        m_server.Start();
    }
    // A silent answer ends here, before the server stops: its stop waits for the handlers.
    ~TCaseGeocoder() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_released = true;
        }
        m_release.notify_all();
        m_server.Stop();
    }
    QString Url() const { return m_server.Url("/reverse-geocoder/LonLatToAddress"); }
    // What the geocoder was asked.
    QStringList Queries() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_queries;
    }

private:
    void Answer(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock<std::mutex> g(m_lock);
        m_queries << QString::fromStdString("lat=" + req.get_param_value("lat") +
                                            "&lon=" + req.get_param_value("lon"));
        if (m_case.Status == 0)
            m_release.wait(g, [this] { return m_released; });
        res.set_header("Access-Control-Allow-Origin", "*");
        res.status = m_case.Status == 0 ? 503 : m_case.Status;
        res.set_content(m_case.Body.toStdString(), "application/json");
    }

    const TGeocoderAnswerCase& m_case;
    TWebServer m_server;
    std::mutex m_lock;
    std::condition_variable m_release;
    bool m_released = false;
    QStringList m_queries;
};
