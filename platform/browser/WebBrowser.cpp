#include "browser/WebBrowser.h"

#include "browser/BrowserBridge.h"
#include "win/Dialog.h"
#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A click path longer than this is cut (the walk needs only the way up).
constexpr int kBrowserMaxPath = 256;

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

QWebEngineProfile* BrowserProfile()
{
    // One profile for every control, kept in memory only: no cookies or
    // cache of the pages outlive the process. It is never deleted: pages go
    // with their widgets' deferred deletion, which may not run before the
    // application ends, and a profile must outlive its pages.
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile();
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString source;
        if (channelJs.open(QIODevice::ReadOnly))
            source = QString::fromUtf8(channelJs.readAll());
        else
            PlatformLog(1, u"browser: the web channel script is missing");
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

QUrl BrowserUrlOf(const CString& url)
{
    const QString s = ToQString(url).trimmed();
    if (s.startsWith(u"http:", Qt::CaseInsensitive) || s.startsWith(u"https:", Qt::CaseInsensitive) ||
        s.startsWith(u"file:", Qt::CaseInsensitive) || s.startsWith(u"about:", Qt::CaseInsensitive))
        return QUrl(s);
    return QUrl::fromLocalFile(s);
}

} // namespace

// ---- the page and the view ----------------------------------------------------------------------

class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(CWebBrowserCtrl* ctrl, QObject* parent) : QWebEnginePage(BrowserProfile(), parent), m_pCtrl(ctrl) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (!site) return false;
        // The program's own navigations were asked about in Navigate.
        if (type == NavigationTypeTyped && isMainFrame) return true;
        const bool user = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
        const CString address = FromQString(url.toString());
        if (!site->BeforeNavigate(address, user, isMainFrame)) return false;
        if (isMainFrame) m_pCtrl->ApplyPolicies(address);
        return true;
    }

    // New windows of a page (target frames, window.open) are not opened.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        LRESULT result = 0;
        if (IDocHostSite* site = m_pCtrl->m_pSite)
            site->ShowMessage(m_pCtrl->GetSafeHwnd(), FromQString(msg), FromQString(origin.host()),
                              MB_OK | MB_ICONWARNING, &result);
    }

    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        LRESULT result = IDCANCEL;
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (!site ||
            site->ShowMessage(m_pCtrl->GetSafeHwnd(), FromQString(msg), FromQString(origin.host()),
                              MB_OKCANCEL | MB_ICONQUESTION, &result) != S_OK)
            return false;
        return result == IDOK;
    }

    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (level != ErrorMessageLevel || m_pCtrl->m_bSilent) return;
        PlatformLogF(1, u"browser: script error %s (%s:%d)", FromQString(message.left(200)),
                     FromQString(QUrl(source).path().right(80)), line);
    }

private:
    CWebBrowserCtrl* m_pCtrl;
};

// Every request of a page (scripts, styles, images, frames, fetches,
// beacons, sockets) passes the host's allowed list of addresses, as the
// page's navigations do; the top-level navigation itself is decided by the
// page's navigation check.
class BrowserRequestGate : public QWebEngineUrlRequestInterceptor
{
public:
    BrowserRequestGate(CWebBrowserCtrl* ctrl, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), m_pCtrl(ctrl) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (site && site->AllowResource(FromQString(info.requestUrl().toString()))) return;
        info.block(true);
    }

private:
    CWebBrowserCtrl* m_pCtrl;
};

class BrowserView : public QWebEngineView
{
public:
    explicit BrowserView(CWebBrowserCtrl* ctrl) : m_pCtrl(ctrl) {}

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        const QWebEngineContextMenuRequest* r = lastContextMenuRequest();
        const DWORD kind = r ? BrowserContextMenuKind(r->isContentEditable(), !r->selectedText().isEmpty(),
                                                      r->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage,
                                                      r->linkUrl().isValid())
                             : CONTEXT_MENU_DEFAULT;
        const QPoint g = e->globalPos();
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (site && site->ShowContextMenu(kind, CPoint(g.x(), g.y())) != S_FALSE) return;
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(g);
    }

private:
    CWebBrowserCtrl* m_pCtrl;
};

DWORD BrowserContextMenuKind(bool editable, bool hasSelection, bool image, bool link)
{
    if (editable) return CONTEXT_MENU_CONTROL;
    if (hasSelection) return CONTEXT_MENU_TEXTSELECT;
    if (image) return CONTEXT_MENU_IMAGE;
    if (link) return CONTEXT_MENU_ANCHOR;
    return CONTEXT_MENU_DEFAULT;
}

void PrepareBrowserEngine()
{
    static bool done = false;
    if (done) return;
    done = true;
    // The engine's sandbox needs an unprivileged user; as root it would not
    // start at all.
    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    auto add = [&flags](const char* flag) {
        if (flags.find(flag) != std::string::npos) return;
        if (!flags.empty()) flags += ' ';
        flags += flag;
    };
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = (qpa && std::strcmp(qpa, "offscreen") == 0) ||
        (qApp && QGuiApplication::platformName() == QLatin1String("offscreen"));
    if (offscreen) add("--disable-gpu");
    // Without the sandbox the engine's zygote processes serve no purpose, and
    // they would live as long as the program: each page's process is started
    // on its own and ends with the page. The sandbox needs them and keeps them.
    const char* nosandbox = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (nosandbox && std::strcmp(nosandbox, "1") == 0) add("--no-zygote");
    if (!flags.empty()) setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

// ---- the document ---------------------------------------------------------------------------------

DWORD CHtmlDocument::Advise(HtmlClickSink sink)
{
    if (!sink) return 0;
    const DWORD cookie = m_nNextCookie++;
    m_sinks.emplace_back(cookie, std::move(sink));
    return cookie;
}

BOOL CHtmlDocument::Unadvise(DWORD cookie)
{
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->first == cookie) {
            m_sinks.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void CHtmlDocument::FireClick(tagHtmlClickEvent& event)
{
    // A sink may unadvise while it runs: work on a copy.
    const auto sinks = m_sinks;
    for (const auto& s : sinks) s.second(event);
}

// ---- the control ----------------------------------------------------------------------------------

CWebBrowserCtrl::CWebBrowserCtrl() = default;

CWebBrowserCtrl::~CWebBrowserCtrl()
{
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWebBrowserCtrl::Create(CWnd* parent, const RECT& rect, UINT id, IDocHostSite* site)
{
    if (!parent || !parent->GetWidget() || GetSafeHwnd()) return FALSE;
    PrepareBrowserEngine();
    m_pSite = site;
    auto* view = new BrowserView(this);
    auto* page = new BrowserPage(this, view);
    QStringList methods;
    if (site)
        for (const std::string& m : site->GetExternalMethods()) methods << QString::fromStdString(m);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("ravnHost"), new BrowserBridge(this, methods, channel));
    page->setWebChannel(channel, kBridgeWorld);
    page->setUrlRequestInterceptor(new BrowserRequestGate(this, page));
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadStarted, view, [this] { m_bScriptReady = false; });
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [this](bool ok) { OnLoadFinished(ok); });
    // A page nobody sees (its window closed by hiding) gives up its process
    // where its owner asked for that; shown again, it loads its address again.
    QObject::connect(page, &QWebEnginePage::visibleChanged, view, [this, page](bool visible) {
        using State = QWebEnginePage::LifecycleState;
        if (!visible && m_bReleaseWhenHidden && page->lifecycleState() == State::Active)
            page->setLifecycleState(State::Discarded);
        else if (visible && page->lifecycleState() != State::Active)
            page->setLifecycleState(State::Active);
    });
    m_pView = view;
    if (!CreateOverWidget(parent, view, rect, id)) {
        m_pView = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CWebBrowserCtrl::DestroyWindow()
{
    QPointer<BrowserView> view = m_pView;
    if (m_pView) m_pView->page()->disconnect();
    m_pView = nullptr;
    m_pSite = nullptr;
    m_pDocument.reset();
    const BOOL r = CWnd::DestroyWindow();
    // The view and its page go now rather than at the next turn of the event
    // loop, which may not come before the application ends: the engine
    // releases its profiles then and a page must not outlive them.
    if (view) QCoreApplication::sendPostedEvents(view, QEvent::DeferredDelete);
    return r;
}

void CWebBrowserCtrl::ApplyPolicies(const CString& url)
{
    if (!m_pView || !m_pSite) return;
    DOCHOSTUIINFO info;
    info.cbSize = sizeof(DOCHOSTUIINFO);
    if (m_pSite->GetHostInfo(&info) == S_OK) m_dwHostFlags = info.dwFlags;
    QWebEngineSettings* s = m_pView->page()->settings();
    s->setAttribute(QWebEngineSettings::ShowScrollBars, (m_dwHostFlags & DOCHOSTUIFLAG_SCROLL_NO) == 0);
    DWORD policy = URLPOLICY_DISALLOW;
    // Scripts run unless the host forbids them; pages of the program folder
    // reach remote data only when the host allows it.
    HRESULT hr = m_pSite->ProcessUrlAction(url, URLACTION_SCRIPT_RUN, reinterpret_cast<BYTE*>(&policy), sizeof policy);
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, !(hr == S_OK && policy != URLPOLICY_ALLOW));
    policy = URLPOLICY_DISALLOW;
    hr = m_pSite->ProcessUrlAction(url, URLACTION_CROSS_DOMAIN_DATA, reinterpret_cast<BYTE*>(&policy), sizeof policy);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, hr == S_OK && policy == URLPOLICY_ALLOW);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void CWebBrowserCtrl::Navigate(const CString& url, DWORD flags)
{
    if (!m_pView || !m_pSite) return;
    const QUrl u = BrowserUrlOf(url);
    if (!u.isValid()) return;
    const CString address = FromQString(u.toString());
    if (!m_pSite->BeforeNavigate(address, false, true)) return;
    ApplyPolicies(address);
    if (flags & (navNoReadFromCache | navNoWriteToCache)) m_pView->page()->profile()->clearHttpCache();
    m_pView->load(u);
}

void CWebBrowserCtrl::Stop()
{
    if (m_pView) m_pView->stop();
}

CString CWebBrowserCtrl::GetLocationURL() const { return m_pView ? FromQString(m_pView->url().toString()) : CString(); }

bool CWebBrowserCtrl::IsBusy() const { return m_pView && m_pView->page() && m_pView->page()->isLoading(); }

void CWebBrowserCtrl::ExecScript(const CString& script)
{
    if (m_pView) m_pView->page()->runJavaScript(ToQString(script));
}

namespace {

// A text as a JavaScript string literal: nothing in it can end the literal,
// the script element or the line.
QString ScriptLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'"' || u == u'\'' || u == u'<' || u == u'>' || u == u'&' || u < 0x20 ||
            u == 0x2028 || u == 0x2029) {
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

void CWebBrowserCtrl::SetElementHtml(const CString& elementId, const CString& html)
{
    if (!m_pView) return;
    const QString script = QStringLiteral("(function(){var e=document.getElementById(%1);if(e)e.innerHTML=%2;})();")
                               .arg(ScriptLiteral(ToQString(elementId)), ScriptLiteral(ToQString(html)));
    m_pView->page()->runJavaScript(script, kBridgeWorld);
}

void CWebBrowserCtrl::EvalScript(const CString& script, std::function<void(const CString&)> done)
{
    if (!m_pView || !done) return;
    m_pView->page()->runJavaScript(ToQString(script), [done](const QVariant& v) { done(FromQString(v.toString())); });
}

void CWebBrowserCtrl::OnLoadFinished(bool ok)
{
    if (!m_pView) return;
    const CString url = FromQString(m_pView->url().toString());
    m_pDocument = std::make_shared<CHtmlDocument>(url);
    ++m_nDocuments;
    if (m_pSite) m_pSite->DocumentComplete(url, ok);
}

void CWebBrowserCtrl::OnScriptClick(const std::string& json)
{
    if (!m_pView || json.size() > 1024 * 1024) return;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!doc.isArray()) return;
    tagHtmlClickEvent ev;
    QString follow;
    for (const QJsonValue& v : doc.array()) {
        if (static_cast<int>(ev.path.size()) >= kBrowserMaxPath) break;
        const QJsonObject o = v.toObject();
        tagHtmlElement e;
        e.strTagName = FromQString(o.value(u"tag").toString().left(64));
        e.bHasHref = o.value(u"has").toBool();
        e.strHref = FromQString(o.value(u"href").toString().left(4096));
        e.strId = FromQString(o.value(u"id").toString().left(256));
        if (follow.isEmpty()) follow = o.value(u"url").toString().left(4096);
        ev.path.push_back(std::move(e));
    }
    // The document's sinks first; the held-back link is followed only when
    // none of them cancelled it.
    std::shared_ptr<CHtmlDocument> document = m_pDocument;
    if (document) document->FireClick(ev);
    if (!ev.bReturnValue || follow.isEmpty() || !m_pView || !m_pSite) return;
    const QUrl target(follow);
    if (!target.isValid() || !m_pSite->BeforeNavigate(FromQString(target.toString()), true, true)) return;
    ApplyPolicies(FromQString(target.toString()));
    m_pView->load(target);
}

// ---- the HTML view --------------------------------------------------------------------------------

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView()
{
    if (m_pBrowser) m_pBrowser->DestroyWindow();
}

BOOL CHtmlView::Create(CWnd* parent, const RECT& rect, UINT id)
{
    if (GetSafeHwnd() || !CreateWnd(parent, rect, u"", true, id)) return FALSE;
    auto browser = std::make_unique<CWebBrowserCtrl>();
    CRect rc;
    GetClientRect(&rc);
    if (!browser->Create(this, rc, 0, CreateControlSite())) {
        DestroyWindow();
        return FALSE;
    }
    m_pBrowser = std::move(browser);
    return TRUE;
}

void CHtmlView::Navigate2(const CString& url, DWORD flags)
{
    if (m_pBrowser) m_pBrowser->Navigate(url, flags);
}

std::shared_ptr<CHtmlDocument> CHtmlView::GetHtmlDocument() const
{
    return m_pBrowser ? m_pBrowser->GetDocument() : nullptr;
}

void CHtmlView::SetSilent(bool silent)
{
    if (m_pBrowser) m_pBrowser->put_Silent(silent);
}

LRESULT CHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && m_pBrowser && m_pBrowser->GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        m_pBrowser->MoveWindow(rc, FALSE);
    }
    return r;
}

void CHtmlView::OnDocumentComplete(LPCTSTR) {}

HRESULT CHtmlView::OnGetHostInfo(DOCHOSTUIINFO* info)
{
    if (!info) return E_FAIL;
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    return S_OK;
}

HRESULT CHtmlView::OnShowContextMenu(DWORD, CPoint) { return S_FALSE; }

void CHtmlView::OnBeforeNavigate2(LPCTSTR, BOOL, BOOL* cancel)
{
    if (cancel) *cancel = FALSE;
}

void CHtmlView::OnBeforeNavigateFrame(LPCTSTR url, BOOL userClick, BOOL mainFrame, BOOL* cancel)
{
    if (cancel) *cancel = FALSE;
    if (mainFrame) OnBeforeNavigate2(url, userClick, cancel);
}

bool CHtmlView::BeforeNavigate(const CString& url, bool userClick, bool mainFrame)
{
    BOOL cancel = FALSE;
    OnBeforeNavigateFrame(url.GetString(), userClick ? TRUE : FALSE, mainFrame ? TRUE : FALSE, &cancel);
    return !cancel;
}

void CHtmlView::DocumentComplete(const CString& url, bool) { OnDocumentComplete(url.GetString()); }
