#pragma once

#include "areacode/TExternalBridge.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

// The embedded browser of the reverse-geocoding dialog. Its page script sees the host object
// as `window.external`; every read, write or call on it returns at once (a prompt that the
// page hands to the host). The object is offered only to one local page, in its main frame.
class TWebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);

    // The page that gets the external object, and how to make it for each document.
    void SetExternal(const QUrl& localPage, std::function<PAutoDispatch()> makeExternal);
    void Navigate(const QUrl& url);
    // The document has finished loading.
    bool Loaded() const { return m_loaded; }
    // Waits up to `ms` milliseconds for the document to finish loading; true when it has.
    bool WaitLoaded(int ms);
    // Runs `script` in the page's main world and waits for it, and before it for the page's
    // load (up to LoadSeconds); raises EVarnelo when no page loads or the script fails.
    void ExecJScript(const QString& script);
    int LoadSeconds = 20;

private:
    class TPage;
    friend class TPage;
    bool IsLocalPage() const;

    TExternalBridge m_bridge;
    QUrl m_localPage;
    bool m_loaded = false;
    // The last navigation has ended, loaded or not.
    bool m_loadEnded = false;
    QString m_lastScriptError;
};
