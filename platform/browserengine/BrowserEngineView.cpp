// The web engine's side of the browser control: a QWebEngineView with its
// page, the request gate, the script bridge and the engine's one profile.
// Built as a module of its own that the control loads with its first page;
// it asks the control (IBrowserEngineHost) for every decision.
#include "browser/BrowserEngine.h"
#include "browserengine/BrowserBridge.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QQuickWindow>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstring>

namespace {

// The bridge lives in a world of its own, apart from the page's scripts: they
// cannot reach the web channel, so the host's object shows them nothing of
// its own (its inherited members, its click and start calls). The page gets
// window.external with the host's declared methods from a small script of
// its world, which passes each call as a document event; the bridge's world
// answers the same way. The bridge's world also watches the document's
// clicks, those of a person only: a click a script makes is no link click.
// A click on a link is held back there and handed to the host, which decides
// whether the link is followed.
const char* const kBrowserBridgeScript = R"JS(
(function () {
  if (window.__ravnBrowser) return;
  window.__ravnBrowser = true;
  var host = null, queue = [];
  function send(p) { if (host) host.click(p); else queue.push(p); }
  new QWebChannel(qt.webChannelTransport, function (ch) {
    host = ch.objects.ravnHost;
    document.addEventListener('ravn5-call', function (e) {
      var c;
      try { c = JSON.parse(String(e.detail)); } catch (x) { return; }
      if (!c || typeof c.name !== 'string' || !Array.isArray(c.args)) return;
      host.invoke(c.name, c.args.map(String), function (r) {
        document.dispatchEvent(new CustomEvent('ravn5-answer', { detail: JSON.stringify({ id: c.id, result: r }) }));
      });
    });
    document.dispatchEvent(new CustomEvent('ravn5-methods', { detail: JSON.stringify(host.methods) }));
    for (var i = 0; i < queue.length; i++) host.click(queue[i]);
    queue = [];
    host.ready();
  });
  document.addEventListener('click', function (e) {
    if (!e.isTrusted) return;
    var path = [], anchor = false;
    for (var n = e.target; n && n.nodeType === 1; n = n.parentElement) {
      var isA = n.tagName === 'a' || n.tagName === 'A';
      path.push({ tag: n.tagName, has: n.hasAttribute('href'), href: n.getAttribute('href') || '',
                  url: isA && n.href ? String(n.href) : '', id: typeof n.id === 'string' ? n.id : '' });
      if (isA) { anchor = true; break; }
    }
    if (anchor) e.preventDefault();
    send(JSON.stringify(path));
  }, false);
})();
)JS";

// The page's world: window.external with the declared methods, each call a
// promise of the host's answer.
const char* const kBrowserPageScript = R"JS(
(function () {
  if (window.__ravnExternal) return;
  window.__ravnExternal = true;
  var pending = {}, next = 0, ext = {};
  document.addEventListener('ravn5-answer', function (e) {
    var a;
    try { a = JSON.parse(String(e.detail)); } catch (x) { return; }
    var done = a && pending[a.id];
    if (!done) return;
    delete pending[a.id];
    done(typeof a.result === 'string' ? a.result : '');
  });
  document.addEventListener('ravn5-methods', function (e) {
    var list;
    try { list = JSON.parse(String(e.detail)); } catch (x) { return; }
    if (!Array.isArray(list)) return;
    list.forEach(function (m) {
      ext[m] = function () {
        var a = [];
        for (var i = 0; i < arguments.length; i++) a.push(String(arguments[i]));
        var id = ++next;
        return new Promise(function (res) {
          pending[id] = res;
          document.dispatchEvent(new CustomEvent('ravn5-call', { detail: JSON.stringify({ id: id, name: m, args: a }) }));
        });
      };
    });
    window.ravnExternal = ext;
    try { Object.defineProperty(window, 'external', { value: ext, configurable: true }); } catch (x) {}
  });
})();
)JS";

// The world of the bridge's script and of the web channel.
constexpr quint32 kBridgeWorld = QWebEngineScript::ApplicationWorld;

QWebEngineProfile* BrowserProfile(IBrowserEngineHost* host)
{
    // One profile for every control, kept in memory only: no cookies or
    // cache of the pages outlive the process. It is never deleted: pages go
    // with their widgets' deferred deletion, which may not run before the
    // application ends, and a profile must outlive its pages.
    static QWebEngineProfile* profile = [host] {
        auto* p = new QWebEngineProfile();
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString source;
        if (channelJs.open(QIODevice::ReadOnly))
            source = QString::fromUtf8(channelJs.readAll());
        else
            host->EngineLog(QStringLiteral("browser: the web channel script is missing"));
        source += QString::fromUtf8(kBrowserBridgeScript);
        QWebEngineScript bridge;
        bridge.setName(QStringLiteral("ravn5-bridge"));
        bridge.setSourceCode(source);
        bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
        bridge.setWorldId(kBridgeWorld);
        bridge.setRunsOnSubFrames(false);
        p->scripts()->insert(bridge);
        QWebEngineScript page;
        page.setName(QStringLiteral("ravn5-external"));
        page.setSourceCode(QString::fromUtf8(kBrowserPageScript));
        page.setInjectionPoint(QWebEngineScript::DocumentCreation);
        page.setWorldId(QWebEngineScript::MainWorld);
        page.setRunsOnSubFrames(false);
        p->scripts()->insert(page);
        return p;
    }();
    return profile;
}


// The page's host, shared by the view and the objects it owns; cleared when
// the control goes, so that late signals of the engine reach nobody.
using HostSlot = IBrowserEngineHost*;

class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(HostSlot* host, QObject* parent) : QWebEnginePage(BrowserProfile(*host), parent), m_pHost(host) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        IBrowserEngineHost* host = *m_pHost;
        if (!host) return false;
        // The program's own navigations were asked about before they started.
        if (type == NavigationTypeTyped && isMainFrame) return true;
        const bool user = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
        return host->EngineBeforeNavigate(url, user, isMainFrame);
    }

    // New windows of a page (target frames, window.open) are not opened.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        if (IBrowserEngineHost* host = *m_pHost) host->EngineAlert(origin.host(), msg);
    }

    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        IBrowserEngineHost* host = *m_pHost;
        return host && host->EngineConfirm(origin.host(), msg);
    }

    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (level != ErrorMessageLevel) return;
        if (IBrowserEngineHost* host = *m_pHost) host->EngineScriptError(message, QUrl(source), line);
    }

private:
    HostSlot* m_pHost;
};

// Every request of a page (scripts, styles, images, frames, fetches,
// beacons, sockets) passes the host's allowed list of addresses, as the
// page's navigations do; the top-level navigation itself is decided by the
// page's navigation check.
class BrowserRequestGate : public QWebEngineUrlRequestInterceptor
{
public:
    BrowserRequestGate(HostSlot* host, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), m_pHost(host) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        IBrowserEngineHost* host = *m_pHost;
        if (host && host->EngineAllowResource(info.requestUrl())) return;
        info.block(true);
    }

private:
    HostSlot* m_pHost;
};

class BrowserView : public QWebEngineView, public IBrowserEngineView
{
public:
    BrowserView(IBrowserEngineHost* host, const QStringList& methods) : m_pHost(host)
    {
        auto* page = new BrowserPage(&m_pHost, this);
        auto* channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("ravnHost"), new BrowserBridge(&m_pHost, methods, channel));
        page->setWebChannel(channel, kBridgeWorld);
        page->setUrlRequestInterceptor(new BrowserRequestGate(&m_pHost, page));
        setPage(page);
        connect(page, &QWebEnginePage::loadStarted, this, [this] {
            if (m_pHost) m_pHost->EngineLoadStarted();
        });
        connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (m_pHost) m_pHost->EngineLoadFinished(ok);
        });
        // A page nobody sees (its window closed by hiding) gives up its
        // process where its owner asked for that; shown again, it loads its
        // address again.
        connect(page, &QWebEnginePage::visibleChanged, this, [this, page](bool visible) {
            using State = QWebEnginePage::LifecycleState;
            if (!visible && m_pHost && m_pHost->EngineReleaseWhenHidden() && page->lifecycleState() == State::Active)
                page->setLifecycleState(State::Discarded);
            else if (visible && page->lifecycleState() != State::Active)
                page->setLifecycleState(State::Active);
        });
    }

    QWidget* Widget() override { return this; }
    void Load(const QUrl& url) override { load(url); }
    void Stop() override { stop(); }
    QUrl Url() const override { return url(); }
    bool IsLoading() const override { return page() && page()->isLoading(); }

    void RunScript(const QString& script, bool bridgeWorld) override
    {
        if (bridgeWorld)
            page()->runJavaScript(script, kBridgeWorld);
        else
            page()->runJavaScript(script);
    }

    void EvalScript(const QString& script, std::function<void(const QString&)> done) override
    {
        page()->runJavaScript(script, [done = std::move(done)](const QVariant& v) { done(v.toString()); });
    }

    void SetPolicies(bool scrollBars, bool scripts, bool localReachesRemote) override
    {
        QWebEngineSettings* s = page()->settings();
        s->setAttribute(QWebEngineSettings::ShowScrollBars, scrollBars);
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, localReachesRemote);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }

    void ClearHttpCache() override { page()->profile()->clearHttpCache(); }

    void Detach() override
    {
        m_pHost = nullptr;
        page()->disconnect();
    }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        const QWebEngineContextMenuRequest* r = lastContextMenuRequest();
        if (m_pHost &&
            m_pHost->EngineContextMenu(r && r->isContentEditable(), r && !r->selectedText().isEmpty(),
                                       r && r->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage,
                                       r && r->linkUrl().isValid(), e->globalPos()))
            return;
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
    }

private:
    IBrowserEngineHost* m_pHost;
};

} // namespace

extern "C" __attribute__((visibility("default"))) IBrowserEngineView*
Ravn5CreateBrowserEngineView(IBrowserEngineHost* host, const QStringList& methods)
{
    if (!host) return nullptr;
    // Once, before the first page: the engine draws either in software, its
    // views' scene graph too, so that no OpenGL is loaded at all; or with an
    // OpenGL context shared with the windows that show its pages. Qt makes
    // that context while the application is built when asked before (the
    // program does not ask: the graphics stack would load at every start);
    // the module, loaded with the first page shown, has the engine make it
    // now, on the GUI thread, before any window draws with OpenGL. Qt warns
    // that it comes late.
    static const bool prepared = [host] {
        if (!host->EngineDrawsInSoftware()) {
            QtWebEngineQuick::initialize();
            return true;
        }
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The engine's start report reads the shared OpenGL context's format
        // without asking whether there is one, and there is none here: the
        // report is left out, the rest of the engine's messages kept.
        static QLoggingCategory::CategoryFilter previous = nullptr;
        previous = QLoggingCategory::installFilter([](QLoggingCategory* category) {
            if (previous) previous(category);
            if (std::strcmp(category->categoryName(), "qt.webenginecontext") == 0)
                category->setEnabled(QtInfoMsg, false);
        });
        return true;
    }();
    (void)prepared;
    return new BrowserView(host, methods);
}
