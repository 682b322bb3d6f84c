#include "areacode/TWebBrowser.h"

#include "core/Errors.h"
#include "core/EventWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
const QString kMagic = QStringLiteral("\u0001varnelo-external");

// Installed at document creation, main frame only; it installs nothing on any other page.
const char* const kExternalScript = R"JS(
(function () {
  'use strict';
  if (window.top !== window) return;
  if (location.href.split('#')[0].split('?')[0] !== %PAGE%) return;
  var token = %TOKEN%, magic = %MAGIC%;
  var handles = new WeakMap();
  var registry = typeof FinalizationRegistry === 'function'
    ? new FinalizationRegistry(function (h) { try { send({op: 'release', h: h}); } catch (e) {} })
    : null;
  function send(m) {
    m.t = token;
    var answer = window.prompt(magic, JSON.stringify(m));
    if (answer === null) throw new Error('The application object is not available');
    var r = JSON.parse(answer);
    if (r.e) {
      var err = new Error(r.e.d);
      err.source = r.e.s;
      err.description = r.e.d;
      throw err;
    }
    return r;
  }
  function fromHost(v) {
    return v !== null && typeof v === 'object' && '$h' in v ? wrap(v.$h) : v;
  }
  function toHost(v) {
    if (v !== null && typeof v === 'object' && handles.has(v)) return {'$h': handles.get(v)};
    return v === undefined ? null : v;
  }
  function wrap(h) {
    var p = new Proxy({}, {
      get: function (t, name) {
        if (typeof name !== 'string' || name === 'then' || name === 'toJSON') return undefined;
        var r = send({op: 'get', h: h, n: name});
        if (r.k === 'm') return function () {
          return fromHost(send({op: 'call', h: h, n: name,
                                a: Array.prototype.map.call(arguments, toHost)}).v);
        };
        return r.k === 'v' ? fromHost(r.v) : undefined;
      },
      set: function (t, name, value) {
        send({op: 'put', h: h, n: String(name), v: toHost(value)});
        return true;
      }
    });
    handles.set(p, h);
    if (registry && h !== 0) registry.register(p, h);
    return p;
  }
  Object.defineProperty(window, 'external', {value: wrap(0), writable: false, configurable: false});
})();
)JS";

QString JsString(const QString& s) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

QString RandomToken() {
    QString t;
    for (int i = 0; i < 4; ++i)
        t += QString::number(QRandomGenerator::system()->generate(), 16);
    return t;
}
} // namespace

class TWebBrowser::TPage : public QWebEnginePage {
public:
    TPage(TWebBrowser* browser) : QWebEnginePage(browser), m_browser(browser) {}

protected:
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override {
        if (msg != kMagic)
            return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
        // Only the local page, never another origin.
        if (origin.scheme() != QLatin1String("file") || !m_browser->IsLocalPage())
            return false;
        *result = m_browser->m_bridge.Handle(defaultValue);
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                  const QString&) override {
        if (level == ErrorMessageLevel)
            m_browser->m_lastScriptError = message;
    }

private:
    TWebBrowser* m_browser;
};

TWebBrowser::TWebBrowser(QWidget* parent) : QWebEngineView(parent) {
    auto* page = new TPage(this);
    setPage(page);
    // No scroll bars, no drop target; the page keeps its own context menu and addresses.
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // The local page draws map tiles and asks the reverse geocoder over the network.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    setAcceptDrops(false);
    m_bridge.Token = RandomToken();
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_loaded = m_loadEnded = false;
        m_bridge.Reset();
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loaded = ok;
        m_loadEnded = true;
    });
}

bool TWebBrowser::IsLocalPage() const {
    return m_localPage.isValid() &&
           page()->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) == m_localPage;
}

void TWebBrowser::SetExternal(const QUrl& localPage, std::function<PAutoDispatch()> makeExternal) {
    m_localPage = localPage.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    m_bridge.MakeExternal = std::move(makeExternal);
    QString source = QString::fromUtf8(kExternalScript);
    source.replace(QStringLiteral("%PAGE%"), JsString(m_localPage.toString(QUrl::FullyEncoded)));
    source.replace(QStringLiteral("%TOKEN%"), JsString(m_bridge.Token));
    source.replace(QStringLiteral("%MAGIC%"), JsString(kMagic));
    QWebEngineScript script;
    script.setName(QStringLiteral("varnelo-external"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page()->scripts().insert(script);
}

void TWebBrowser::Navigate(const QUrl& url) {
    m_loaded = m_loadEnded = false;
    load(url);
}

bool TWebBrowser::WaitLoaded(int ms) {
    WaitForEvents([this] { return m_loaded || m_loadEnded; }, ms);
    return m_loaded;
}

void TWebBrowser::ExecJScript(const QString& script) {
    if (!WaitLoaded(LoadSeconds * 1000))
        throw EVarnelo(QStringLiteral("The page is not loaded"));
    // The answer may come after a give-up, so it goes to a state that outlives this call.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    m_lastScriptError.clear();
    page()->runJavaScript(script + QStringLiteral("\n;true"), QWebEngineScript::MainWorld,
                          [state](const QVariant& r) {
                              *state = {true, r};
                          });
    const bool& done = state->first;
    const QVariant& result = state->second;
    WaitForEvents([&done] { return done; }, 20000);
    if (!done)
        throw EVarnelo(QStringLiteral("The page did not run the script '%1'").arg(script));
    if (!result.toBool())
        throw EVarnelo(m_lastScriptError.isEmpty()
                           ? QStringLiteral("The script '%1' failed").arg(script)
                           : m_lastScriptError);
}
