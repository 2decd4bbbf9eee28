#include "web/ZQHtmlView.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "shell/MessageBoxes.h"
#include "widgets/PngButtons.h"
#include "win/AppFolder.h"
#include "win/Dialog.h"
#include "win/PlatformLog.h"
#include "win/QtString.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Stays: a test's hook in place of the desktop's opener, set and cleared by the test.
ShellOpenHook g_zqShellOpenHook;

std::set<QString>& ZQAllowedHosts()
{
    static std::set<QString> hosts;
    return hosts;
}

void ZQFreeLinkToken(WPARAM, LPARAM) {}

} // namespace

HRESULT ZQProcessUrlAction(DWORD action, BYTE* policy, DWORD cbPolicy)
{
    DWORD answer = URLPOLICY_ALLOW;
    if (action == URLACTION_CROSS_DOMAIN_DATA)
        answer = URLPOLICY_DISALLOW; // pages of the program folder read no other site's data
    else if (!((action >= 0x1200 && action <= 0x13FF) || (action >= 0x1400 && action <= 0x15FF)))
        return INET_E_DEFAULT_ACTION;
    if (!policy || cbPolicy < sizeof(DWORD)) return S_FALSE;
    std::memcpy(policy, &answer, sizeof answer);
    return S_OK;
}

namespace {

// The folders of the program folder that hold pages; nothing else of it
// (settings, the user's data, logs) is ever shown.
constexpr const char16_t* kPageFolders[] = {u"htmlpage/", u"webdlg/"};

// A path made absolute and clean, through the links of the part of it that
// exists (a missing file under a linked folder is where the link leads).
QString ZQRealPath(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString rest;
    while (!info.exists() && info.absoluteFilePath() != info.absolutePath()) {
        rest = u'/' + info.fileName() + rest;
        info = QFileInfo(info.absolutePath());
    }
    const QString real = info.canonicalFilePath();
    return QDir::cleanPath((real.isEmpty() ? info.absoluteFilePath() : real) + rest);
}

bool ZQIsPageFile(const QUrl& u)
{
    const QString root = ZQRealPath(ToQString(GetAppFolder()));
    if (root.isEmpty()) return false;
    const QString file = ZQRealPath(u.toLocalFile());
    for (const char16_t* folder : kPageFolders)
        if (file.startsWith(root + u'/' + QString::fromUtf16(folder))) return true;
    return false;
}

// The host as the address spells it (between "//" and the path, without the
// user part and the port), lower-case.
QString ZQSpelledHost(const QString& url)
{
    const qsizetype start = url.indexOf(QStringLiteral("//"));
    if (start < 0) return {};
    qsizetype end = start + 2;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#' && url[end] != u'\\') ++end;
    QString authority = url.mid(start + 2, end - start - 2);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) authority = authority.mid(at + 1);
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return (close < 0 ? authority : authority.left(close + 1)).toLower();
    }
    const qsizetype colon = authority.lastIndexOf(u':');
    return (colon < 0 ? authority : authority.left(colon)).toLower();
}

// Names and addresses that reach this machine: localhost, 127.0.0.0/8,
// 0.0.0.0 and their IPv6 forms (the host as QUrl gives it, normalised).
bool ZQIsLoopbackName(const QString& host)
{
    if (host == u"localhost" || host.endsWith(QStringLiteral(".localhost"))) return true;
    if (host == u"::1" || host == u"::" || host == u"0.0.0.0") return true;
    const QString v4 = host.startsWith(QStringLiteral("::ffff:")) ? host.mid(7) : host;
    if (!v4.startsWith(QStringLiteral("127."))) return false;
    for (QChar c : v4)
        if (c != u'.' && !c.isDigit()) return false;
    return true;
}

int ZQPortOf(const QUrl& u) { return u.port(u.scheme().toLower() == u"https" ? 443 : 80); }

// The ports of 127.0.0.1 that the configured web services name (on a demo
// installation, the dealer's web port): the web service base, the message
// and report servers, and the pages of the configuration.
bool ZQIsConfiguredLoopbackPort(int port)
{
    std::vector<CString> bases;
    CString redirect, company;
    GetRealNewsRedirectUrl(redirect, company);
    bases.push_back(redirect);
    const CConfig* cfg = CConfig::GetInstance();
    bases.push_back(cfg->GetMessageServerUrl());
    bases.push_back(cfg->GetReportServerUrl());
    const CClientConfig* cc = CClientConfig::GetInstance();
    for (int kind = WEB_REG_REAL; kind <= WEB_DATA_COLLECT; ++kind) bases.push_back(cc->GetWebPageUrl(kind));
    for (const CString& base : bases) {
        if (base.IsEmpty()) continue;
        const QString text = ToQString(base).trimmed();
        const QUrl u(text, QUrl::StrictMode);
        if (u.isValid() && ZQSpelledHost(text) == u"127.0.0.1" && ZQPortOf(u) == port) return true;
    }
    return false;
}

} // namespace

bool IsAllowedPageAddress(const CString& url)
{
    const QString text = ToQString(url);
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid()) return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == u"about") return u.path() == u"blank";
    if (scheme == u"file") return ZQIsPageFile(u);
    if (scheme != u"http" && scheme != u"https") return false;
    const QString host = u.host().toLower();
    if (host.isEmpty()) return false;
    // The address must spell its host as the check reads it: no other form of
    // a number ("2130706433", "0x7f000001", "127.1") passes as a name.
    const QString spelled = ZQSpelledHost(text);
    if (spelled != host && spelled != u'[' + host + u']') return false;
    // Loopback is the dealer's web service alone, in its one spelling.
    if (ZQIsLoopbackName(host)) return host == u"127.0.0.1" && ZQIsConfiguredLoopbackPort(ZQPortOf(u));
    return ZQAllowedHosts().count(host) > 0;
}

void AddAllowedPageHost(const CString& host)
{
    const QString h = ToQString(host).trimmed().toLower();
    if (!h.isEmpty()) ZQAllowedHosts().insert(h);
}

void SetShellOpenHookForTest(ShellOpenHook hook) { g_zqShellOpenHook = std::move(hook); }

bool OpenLinkInDesktop(const CString& url)
{
    const QUrl u(ToQString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != u"http" && scheme != u"https") || u.host().isEmpty()) return false;
    if (g_zqShellOpenHook) {
        g_zqShellOpenHook(url);
        return true;
    }
    if (OpenWebLink(url)) return true;
    ShowDesktopOpenFailed(url);
    return false;
}

// ---- the click sink ---------------------------------------------------------------------------------

void SDocEvtHandler::OnClick(tagHtmlClickEvent& event)
{
    for (const tagHtmlElement& e : event.path) {
        if (e.strTagName != u"a" && e.strTagName != u"A") continue;
        // The browser does not follow the link, with or without an address.
        event.bReturnValue = false;
        if (!e.bHasHref) return;
        const std::string href = e.strHref.ToUtf8();
        if (href.empty() || !IsWindow(m_hWnd)) return;
        // The address stays here; the message carries a token that only
        // this sink answers, so no pointer travels through the queue.
        const WPARAM token = m_nNextToken++;
        m_posted[token] = href;
        if (!PostMessageOwned(m_hWnd, WM_HTMLVIEW_LINKCLICK, token, 0, ZQFreeLinkToken)) m_posted.erase(token);
        return;
    }
}

bool SDocEvtHandler::TakePosted(WPARAM token, std::string& url)
{
    auto it = m_posted.find(token);
    if (it == m_posted.end()) return false;
    url = std::move(it->second);
    m_posted.erase(it);
    return true;
}

// ---- the control site -------------------------------------------------------------------------------

HRESULT CDocHostSite::GetHostInfo(DOCHOSTUIINFO* info) { return m_pView->OnGetHostInfo(info); }

HRESULT CDocHostSite::ShowContextMenu(DWORD kind, CPoint pt) { return m_pView->OnShowContextMenu(kind, pt); }

HRESULT CDocHostSite::ShowMessage(HWND hwnd, const CString& text, const CString& caption, DWORD type, LRESULT* result)
{
    return m_pView->ShowScriptMessage(hwnd, text, caption, type, CString(), 0, result);
}

HRESULT CDocHostSite::ProcessUrlAction(const CString&, DWORD action, BYTE* policy, DWORD cbPolicy)
{
    return ZQProcessUrlAction(action, policy, cbPolicy);
}

std::vector<std::string> CDocHostSite::GetExternalMethods() { return m_pView->OnGetExternal(); }

HRESULT CDocHostSite::InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result)
{
    return m_pView->InvokeExternal(method, args, result);
}

bool CDocHostSite::BeforeNavigate(const CString& url, bool userClick, bool mainFrame)
{
    if (!IsAllowedPageAddress(url)) {
        const QUrl shown(ToQString(url));
        PlatformLogF(1, u"htmlview: refused address %s",
                     FromQString(shown.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200)));
        m_pView->OnRefusedNavigation(url, userClick ? TRUE : FALSE, mainFrame ? TRUE : FALSE);
        return false;
    }
    return m_pView->CHtmlView::BeforeNavigate(url, userClick, mainFrame);
}

void CDocHostSite::DocumentComplete(const CString& url, bool ok)
{
    m_pView->CHtmlView::DocumentComplete(url, ok);
    if (!ok) m_pView->OnLoadFailed(url);
}

bool CDocHostSite::AllowResource(const CString& url)
{
    if (IsAllowedPageAddress(url)) return true;
    const QUrl shown(ToQString(url));
    PlatformLogF(3, u"htmlview: blocked a part of the page from %s",
                 FromQString(shown.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemovePath).left(200)));
    return false;
}

// ---- the view -----------------------------------------------------------------------------------------

CZQHtmlView::CZQHtmlView() : m_pEvtHandler(std::make_unique<SDocEvtHandler>()) {}

CZQHtmlView::~CZQHtmlView()
{
    DisconnectSink();
    // The browser goes before the site it calls.
    if (GetBrowser()) GetBrowser()->DestroyWindow();
}

IDocHostSite* CZQHtmlView::CreateControlSite()
{
    if (!m_pSite) m_pSite = std::make_unique<CDocHostSite>(this);
    return m_pSite.get();
}

BOOL CZQHtmlView::CreateFromPlaceholder(UINT id, CDialog* dialog)
{
    if (!dialog) return FALSE;
    CWnd* holder = dialog->GetDlgItem(static_cast<int>(id));
    if (!holder) return FALSE;
    CRect r;
    holder->GetWindowRect(&r);
    CPoint tl(r.left, r.top);
    dialog->ScreenToClient(&tl);
    const CRect place(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
    holder->DestroyWindow();
    if (!Create(dialog, place, id)) return FALSE;
    m_bViewMode = FALSE;
    if (GetBrowser()) GetBrowser()->put_Silent(true);
    OnInitialUpdate();
    return TRUE;
}

void CZQHtmlView::DisconnectSink()
{
    if (m_dwCookie && m_pHtmlDoc) m_pHtmlDoc->Unadvise(m_dwCookie);
    m_dwCookie = 0;
}

void CZQHtmlView::OnDocumentComplete(LPCTSTR url)
{
    CHtmlView::OnDocumentComplete(url);
    DisconnectSink();
    m_pHtmlDoc = GetHtmlDocument();
    if (m_pHtmlDoc) {
        SDocEvtHandler* sink = m_pEvtHandler.get();
        m_dwCookie = m_pHtmlDoc->Advise([sink](tagHtmlClickEvent& e) { sink->OnClick(e); });
    }
    m_pEvtHandler->m_hWnd = GetSafeHwnd();
}

HRESULT CZQHtmlView::OnGetHostInfo(DOCHOSTUIINFO* info)
{
    if (!info) return E_FAIL;
    info->cbSize = 20;
    info->dwFlags = m_dwDocHostFlags;
    info->dwDoubleClick = 0;
    return S_OK;
}

HRESULT CZQHtmlView::OnShowContextMenu(DWORD id, CPoint point)
{
    switch (m_nContextMenuMode) {
    case 0: return S_OK;
    case 2: return id == CONTEXT_MENU_CONTROL || id == CONTEXT_MENU_TEXTSELECT ? S_FALSE : S_OK;
    case 3: return id == CONTEXT_MENU_TEXTSELECT ? S_FALSE : ShowOwnContextMenu(point);
    default: return S_FALSE;
    }
}

HRESULT CZQHtmlView::ShowOwnContextMenu(CPoint) { return S_OK; }

HRESULT CZQHtmlView::ShowScriptMessage(HWND, const CString& text, const CString&, DWORD type, const CString&, DWORD,
                                       LRESULT* result)
{
    const int pressed = ShowMessageBox(text, m_strMsgCaption, type);
    if (result) *result = pressed;
    return S_OK;
}

HRESULT CZQHtmlView::InvokeExternal(const std::string&, const std::vector<CString>&, CString&) { return E_NOTIMPL; }

void CZQHtmlView::OnLinkClicked(const char* url)
{
    if (!m_bOpenLinksInShell || !url || std::strlen(url) <= 7 || std::strncmp(url, "http", 4) != 0) return;
    // The desktop's opener takes http and https only.
    OpenLinkInDesktop(CString(url));
}

LRESULT CZQHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HTMLVIEW_LINKCLICK) {
        std::string url;
        if (wParam && m_pEvtHandler->TakePosted(wParam, url)) OnLinkClicked(url.c_str());
        return TRUE;
    }
    if (message == WM_DESTROY) DisconnectSink();
    return CHtmlView::WindowProc(message, wParam, lParam);
}
