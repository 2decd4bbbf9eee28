#include "browser/WebBrowser.h"

#include "browser/BrowserEngine.h"
#include "win/Dialog.h"
#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QEvent>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// A click path longer than this is cut (the walk needs only the way up).
constexpr int kBrowserMaxPath = 256;

QUrl BrowserUrlOf(const CString& url)
{
    const QString s = ToQString(url).trimmed();
    if (s.startsWith(u"http:", Qt::CaseInsensitive) || s.startsWith(u"https:", Qt::CaseInsensitive) ||
        s.startsWith(u"file:", Qt::CaseInsensitive) || s.startsWith(u"about:", Qt::CaseInsensitive))
        return QUrl(s);
    return QUrl::fromLocalFile(s);
}

// Whether the engine draws its pages in software. Without a graphics card
// (no render node of the kernel's graphics driver) OpenGL is a software
// rasteriser, and the engine's GPU compositing on it costs far more time and
// memory than the engine's own software drawing; the offscreen platform has
// no OpenGL at all. Decided once: the engine keeps its way of drawing.
bool BrowserDrawsInSoftware()
{
    static const bool software = [] {
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        if ((qpa && std::strcmp(qpa, "offscreen") == 0) ||
            (qApp && QGuiApplication::platformName() == QLatin1String("offscreen")))
            return true;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
            if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
        return true;
    }();
    return software;
}

// A page may pass no more than this to the host.
constexpr int kBridgeMaxArgs = 16;
constexpr int kBridgeMaxArgChars = 4096;

} // namespace

// ---- the control's answers to the engine ----------------------------------------------------------

class BrowserEngineHost : public IBrowserEngineHost
{
public:
    explicit BrowserEngineHost(CWebBrowserCtrl* ctrl) : m_pCtrl(ctrl) {}

    bool EngineBeforeNavigate(const QUrl& url, bool userClick, bool mainFrame) override
    {
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (!site) return false;
        const CString address = FromQString(url.toString());
        if (!site->BeforeNavigate(address, userClick, mainFrame)) return false;
        if (mainFrame) m_pCtrl->ApplyPolicies(address);
        return true;
    }

    bool EngineAllowResource(const QUrl& url) override
    {
        IDocHostSite* site = m_pCtrl->m_pSite;
        return site && site->AllowResource(FromQString(url.toString()));
    }

    void EngineAlert(const QString& origin, const QString& text) override
    {
        LRESULT result = 0;
        if (IDocHostSite* site = m_pCtrl->m_pSite)
            site->ShowMessage(m_pCtrl->GetSafeHwnd(), FromQString(text), FromQString(origin), MB_OK | MB_ICONWARNING,
                              &result);
    }

    bool EngineConfirm(const QString& origin, const QString& text) override
    {
        LRESULT result = IDCANCEL;
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (!site || site->ShowMessage(m_pCtrl->GetSafeHwnd(), FromQString(text), FromQString(origin),
                                       MB_OKCANCEL | MB_ICONQUESTION, &result) != S_OK)
            return false;
        return result == IDOK;
    }

    void EngineScriptError(const QString& message, const QUrl& source, int line) override
    {
        if (m_pCtrl->m_bSilent) return;
        PlatformLogF(1, u"browser: script error %s (%s:%d)", FromQString(message.left(200)),
                     FromQString(source.path().right(80)), line);
    }

    bool EngineContextMenu(bool editable, bool hasSelection, bool image, bool link, QPoint global) override
    {
        IDocHostSite* site = m_pCtrl->m_pSite;
        const DWORD kind = BrowserContextMenuKind(editable, hasSelection, image, link);
        return site && site->ShowContextMenu(kind, CPoint(global.x(), global.y())) != S_FALSE;
    }

    void EngineLoadStarted() override { m_pCtrl->m_bScriptReady = false; }
    void EngineLoadFinished(bool ok) override { m_pCtrl->OnLoadFinished(ok); }

    // A call of window.external.<method>(args...); refused (empty answer)
    // unless the method is one of the host's.
    QString EngineInvoke(const QString& method, const QStringList& args) override
    {
        IDocHostSite* site = m_pCtrl->m_pSite;
        if (!site || !m_methods.contains(method) || args.size() > kBridgeMaxArgs) {
            PlatformLogF(1, u"browser: refused script call of %s", FromQString(method.left(64)));
            return QString();
        }
        std::vector<CString> a;
        for (const QString& s : args) {
            if (s.size() > kBridgeMaxArgChars) return QString();
            a.push_back(FromQString(s));
        }
        CString result;
        if (site->InvokeExternal(method.toStdString(), a, result) != S_OK) return QString();
        return ToQString(result);
    }

    void EngineClick(const QString& json) override { m_pCtrl->OnScriptClick(json.toStdString()); }
    void EngineScriptReady() override { m_pCtrl->m_bScriptReady = true; }
    bool EngineReleaseWhenHidden() override { return m_pCtrl->m_bReleaseWhenHidden; }
    bool EngineDrawsInSoftware() override { return BrowserDrawsInSoftware(); }
    void EngineLog(const QString& text) override { PlatformLog(1, FromQString(text)); }

    QStringList m_methods;

private:
    CWebBrowserCtrl* m_pCtrl;
};

// Watches the control's window: the engine's page is made when the window is
// first shown, and fills the window at every size.
class BrowserWindowWatch : public QObject
{
public:
    explicit BrowserWindowWatch(CWebBrowserCtrl* ctrl) : m_pCtrl(ctrl) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            m_pCtrl->MakeEngineView();
        else if (e->type() == QEvent::Resize)
            m_pCtrl->FitEngineView();
        return false;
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
    if (BrowserDrawsInSoftware()) {
        add("--disable-gpu");
        // Nor does the X platform offer OpenGL then: asked whether it has
        // OpenGL, it would load the driver (the software rasteriser), and the
        // engine would set up its GPU side on it for nothing. Nothing of the
        // program has drawn with OpenGL before the first page.
        if (!std::getenv("QT_XCB_GL_INTEGRATION")) setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    }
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
    if (!CreateWnd(parent, rect, u"", false, id)) return FALSE;
    m_pSite = site;
    m_pHost = std::make_unique<BrowserEngineHost>(this);
    if (site)
        for (const std::string& m : site->GetExternalMethods()) m_pHost->m_methods << QString::fromStdString(m);
    m_pWatch = std::make_unique<BrowserWindowWatch>(this);
    GetWidget()->installEventFilter(m_pWatch.get());
    // Shown on a window that is on the screen already, the page comes now.
    GetWidget()->show();
    return TRUE;
}

void CWebBrowserCtrl::MakeEngineView()
{
    if (m_pView || m_bEngineMissing || !m_pHost || !GetWidget()) return;
    PrepareBrowserEngine();
    m_pView = CreateBrowserEngineView(m_pHost.get(), m_pHost->m_methods);
    if (!m_pView) {
        m_bEngineMissing = true;
        return;
    }
    QWidget* page = m_pView->Widget();
    page->setParent(GetWidget());
    page->setGeometry(GetWidget()->rect());
    // The keyboard goes to the page whenever the control is given it.
    GetWidget()->setFocusProxy(page);
    page->show();
    if (m_strPending.IsEmpty()) return;
    const CString address = m_strPending;
    m_strPending.Empty();
    Load(address, m_dwPendingFlags);
}

void CWebBrowserCtrl::FitEngineView()
{
    if (m_pView && GetWidget()) m_pView->Widget()->setGeometry(GetWidget()->rect());
}

BOOL CWebBrowserCtrl::DestroyWindow()
{
    QPointer<QWidget> window = GetWidget();
    if (m_pView) m_pView->Detach();
    const bool hadView = m_pView != nullptr;
    m_pView = nullptr;
    m_pSite = nullptr;
    m_pDocument.reset();
    m_strPending.Empty();
    const BOOL r = CWnd::DestroyWindow();
    // The window and the page in it go now rather than at the next turn of
    // the event loop, which may not come before the application ends: the
    // engine releases its profiles then and a page must not outlive them.
    if (hadView && window) QCoreApplication::sendPostedEvents(window, QEvent::DeferredDelete);
    m_pWatch.reset();
    return r;
}

void CWebBrowserCtrl::ApplyPolicies(const CString& url)
{
    if (!m_pView || !m_pSite) return;
    DOCHOSTUIINFO info;
    info.cbSize = sizeof(DOCHOSTUIINFO);
    if (m_pSite->GetHostInfo(&info) == S_OK) m_dwHostFlags = info.dwFlags;
    // Scripts run unless the host forbids them; pages of the program folder
    // reach remote data only when the host allows it.
    DWORD policy = URLPOLICY_DISALLOW;
    HRESULT hr = m_pSite->ProcessUrlAction(url, URLACTION_SCRIPT_RUN, reinterpret_cast<BYTE*>(&policy), sizeof policy);
    const bool scripts = !(hr == S_OK && policy != URLPOLICY_ALLOW);
    policy = URLPOLICY_DISALLOW;
    hr = m_pSite->ProcessUrlAction(url, URLACTION_CROSS_DOMAIN_DATA, reinterpret_cast<BYTE*>(&policy), sizeof policy);
    m_pView->SetPolicies((m_dwHostFlags & DOCHOSTUIFLAG_SCROLL_NO) == 0, scripts,
                         hr == S_OK && policy == URLPOLICY_ALLOW);
}

void CWebBrowserCtrl::Navigate(const CString& url, DWORD flags)
{
    if (!m_pSite || !GetSafeHwnd()) return;
    const QUrl u = BrowserUrlOf(url);
    if (!u.isValid()) return;
    const CString address = FromQString(u.toString());
    if (!m_pSite->BeforeNavigate(address, false, true)) return;
    if (!m_pView) {
        // The page is loaded when the control is first shown: the last
        // address asked for until then.
        m_strPending = address;
        m_dwPendingFlags = flags;
        return;
    }
    Load(address, flags);
}

void CWebBrowserCtrl::Load(const CString& address, DWORD flags)
{
    ApplyPolicies(address);
    if (flags & (navNoReadFromCache | navNoWriteToCache)) m_pView->ClearHttpCache();
    m_pView->Load(QUrl(ToQString(address)));
}

void CWebBrowserCtrl::Stop()
{
    m_strPending.Empty();
    if (m_pView) m_pView->Stop();
}

CString CWebBrowserCtrl::GetLocationURL() const
{
    return m_pView ? FromQString(m_pView->Url().toString()) : m_strPending;
}

bool CWebBrowserCtrl::IsBusy() const { return m_pView ? m_pView->IsLoading() : !m_strPending.IsEmpty(); }

void CWebBrowserCtrl::ExecScript(const CString& script)
{
    if (m_pView) m_pView->RunScript(ToQString(script), false);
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
    m_pView->RunScript(script, true);
}

void CWebBrowserCtrl::EvalScript(const CString& script, std::function<void(const CString&)> done)
{
    if (!m_pView || !done) return;
    m_pView->EvalScript(ToQString(script), [done](const QString& v) { done(FromQString(v)); });
}

void CWebBrowserCtrl::OnLoadFinished(bool ok)
{
    if (!m_pView) return;
    const CString url = FromQString(m_pView->Url().toString());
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
    m_pView->Load(target);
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
