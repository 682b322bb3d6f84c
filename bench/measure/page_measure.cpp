// Measures the reverse-geocoding page in Qt WebEngine: the time from showing the dialog until
// the page says that it is ready, and the time of one lookup against a geocoder on 127.0.0.1.
//   varnelo-page-measure [--rounds N] [--sleeping-wait]
// --sleeping-wait waits for the page as the window once did, sleeping 10 ms between passes of
// the event loop, for comparison with the wait that blocks in the event dispatcher.
// Needs the page files next to the executable (the build puts them there).

#include "Recorder.h"
#include "TestDir.h"
#include "TestServer.h"
#include "WebTestMain.h"
#include "app/AreaCodeDialog.h"
#include "areacode/TAddressToAreaCodeForm.h"
#include "core/EventWait.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <algorithm>

namespace {
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

int main(int argc, char** argv) {
    PrepareWebEngine();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    QApplication app(argc, argv);
    int rounds = 5;
    bool sleeping = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == "--sleeping-wait")
            sleeping = true;
        else {
            QTextStream(stderr) << "usage: varnelo-page-measure [--rounds N] [--sleeping-wait]\n";
            return 2;
        }
    }

    TWebServer geocoder;
    geocoder.Server.set_keep_alive_max_count(1);
    geocoder.Server.Get("/g", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content(R"({"results":{"muniCd":"13101","lv01Nm":"千代田"}})", "application/json");
    });
    geocoder.Start();

    TTestDir dir;
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char* f : {"PosToAddress.html", "leaflet.js", "leaflet.css", "muni.js"})
        dir.CopyIn(bin + QLatin1Char('/') + QLatin1String(f));
    dir.CopyIn(QStringLiteral(VARNELO_SOURCE_DIR "/data/AddressToAreaCode.txt"));
    QUrlQuery query;
    query.addQueryItem("geocoder", geocoder.Url("/g"));
    query.addQueryItem("tiles", "");

    std::vector<double> ready, lookup;
    QTextStream out(stdout);
    for (int r = 0; r < rounds; ++r) {
        TRecorder view;
        QElapsedTimer t;
        t.start();
        TAddressToAreaCodeForm form(nullptr, dir.Path(), PromptsOf(view), query);
        TAddressToAreaCodeForm::SetCurrent(&form);
        form.ShowLookup();
        if (sleeping) {
            while (!form.Ready() && t.elapsed() < 20000) {
                QThread::msleep(10);
                QCoreApplication::processEvents();
            }
        } else {
            WaitForEvents([&] { return form.Ready(); }, 20000);
        }
        if (!form.Ready()) {
            out << "round " << r + 1 << ": the page did not say that it is ready\n";
            return 1;
        }
        ready.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        t.restart();
        int32_t area = 0, pref = 0;
        if (!form.DoNow("139.7528", "35.6852", area, pref) || area != 350) {
            out << "round " << r + 1 << ": the lookup failed: " << view.Messages.join(" / ")
                << "\n";
            return 1;
        }
        lookup.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    out << (sleeping ? "sleeping wait" : "dispatcher wait") << ", " << rounds << " rounds\n";
    out << QStringLiteral("page ready   median %1 ms  max %2 ms  (goal: under 500 ms)\n")
               .arg(Median(ready), 0, 'f', 0)
               .arg(*std::max_element(ready.begin(), ready.end()), 0, 'f', 0);
    out << QStringLiteral("one lookup   median %1 ms  max %2 ms\n")
               .arg(Median(lookup), 0, 'f', 0)
               .arg(*std::max_element(lookup.begin(), lookup.end()), 0, 'f', 0);
    return 0;
}
