// The embedded web browser: a child control that shows a page (Qt WebEngine
// underneath), and the framework's HTML view that hosts one and hands the
// host's decisions to virtual operations.
//
// The control asks its host site for everything the program decides: the
// host flags, the context menu, the script message boxes, the security
// policy of page actions, the object that page scripts reach as
// window.external, and whether an address may be shown at all. Page scripts
// reach the host only through a web channel with a fixed list of method
// names; a call to any other name is refused.
//
// A click in a page is handed to the click sinks advised on the current
// document with the clicked element and its ancestors. The default action of
// a click on a link is held back until the sinks have seen it: when none of
// them clears the event's return value, the control follows the link itself
// (under the same address policy).
//
// GUI thread only.
#pragma once

#include "win/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT INET_E_DEFAULT_ACTION = static_cast<HRESULT>(0x800C0011u);

// Policies and the page actions the control asks about.
constexpr DWORD URLPOLICY_ALLOW = 0;
constexpr DWORD URLPOLICY_DISALLOW = 3;
constexpr DWORD URLACTION_SCRIPT_RUN = 0x1400;
constexpr DWORD URLACTION_CROSS_DOMAIN_DATA = 0x1406;

// Host flags of DOCHOSTUIINFO.
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x4;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x8;
constexpr DWORD DOCHOSTUIFLAG_THEME = 0x40000;

// Kinds of the context menu the page asks for.
constexpr DWORD CONTEXT_MENU_DEFAULT = 0;
constexpr DWORD CONTEXT_MENU_IMAGE = 1;
constexpr DWORD CONTEXT_MENU_CONTROL = 2;
constexpr DWORD CONTEXT_MENU_TEXTSELECT = 4;
constexpr DWORD CONTEXT_MENU_ANCHOR = 5;

// Navigation flags.
constexpr DWORD navNoHistory = 2;
constexpr DWORD navNoReadFromCache = 4;
constexpr DWORD navNoWriteToCache = 8;

struct DOCHOSTUIINFO
{
    ULONG cbSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDoubleClick = 0;
};

// One element on the way from a clicked element to the root.
struct tagHtmlElement
{
    CString strTagName; // as the document reports it ("A", "IMG", ...)
    bool bHasHref = false;
    CString strHref; // the attribute's text as written in the page
    CString strId; // the element's id attribute (empty when it has none)
};

// The document's click event: the source element first, then its parents.
// A sink that clears bReturnValue cancels the click's default action.
struct tagHtmlClickEvent
{
    std::vector<tagHtmlElement> path;
    bool bReturnValue = true;
};

using HtmlClickSink = std::function<void(tagHtmlClickEvent& event)>;

// A loaded document: its address and the connection point of its click
// events. Advise answers a cookie (never 0); Unadvise with an unknown cookie
// answers FALSE.
class CHtmlDocument
{
public:
    explicit CHtmlDocument(const CString& url) : m_strUrl(url) {}
    const CString& GetUrl() const { return m_strUrl; }
    DWORD Advise(HtmlClickSink sink);
    BOOL Unadvise(DWORD cookie);
    bool HasSinks() const { return !m_sinks.empty(); }
    // The document raises a click: every sink sees it in the order advised.
    void FireClick(tagHtmlClickEvent& event);

private:
    CString m_strUrl;
    std::vector<std::pair<DWORD, HtmlClickSink>> m_sinks;
    DWORD m_nNextCookie = 1;
};

// What the control asks of the window that hosts it.
class IDocHostSite
{
public:
    virtual ~IDocHostSite() = default;
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
    // S_OK: the host handled the menu (the browser shows none); S_FALSE: the
    // browser shows its own.
    virtual HRESULT ShowContextMenu(DWORD kind, CPoint screenPoint) = 0;
    // An alert or confirm of a page script; S_OK with the pressed button in
    // result, anything else lets the browser answer (no box, "cancel").
    virtual HRESULT ShowMessage(HWND hwnd, const CString& text, const CString& caption, DWORD type,
                                LRESULT* result) = 0;
    // Policy of a page action for an address; INET_E_DEFAULT_ACTION lets the
    // browser decide.
    virtual HRESULT ProcessUrlAction(const CString& url, DWORD action, BYTE* policy, DWORD cbPolicy) = 0;
    // The methods of the page's window.external (fixed for the host's life)
    // and a call to one of them, with the arguments as texts.
    virtual std::vector<std::string> GetExternalMethods() = 0;
    virtual HRESULT InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result) = 0;
    // May the control show this address? userClick: a link or a form of the
    // page (not a navigation of the program); mainFrame: the page itself, not
    // one of its frames. False keeps the current page (or frame).
    virtual bool BeforeNavigate(const CString& url, bool userClick, bool mainFrame) = 0;
    virtual void DocumentComplete(const CString& url, bool ok) = 0;
    // May a page load this address as a part of itself (a script, style,
    // image, frame, fetch, beacon, socket)? False blocks the request.
    virtual bool AllowResource(const CString& url) = 0;
};

class IBrowserEngineView;
class BrowserEngineHost;
class BrowserWindowWatch;

// The browser control: a child window showing one page. The engine's page is
// made when the control is first shown on the screen, and the web engine is
// loaded with the first such page (browser/BrowserEngine.h): a window that
// nobody has seen yet costs no engine, no helper process and no graphics
// stack. Until then the control keeps the last address asked for and loads
// it then; scripts and element changes asked for before a page has loaded
// go nowhere, as on any page that is still loading. When the engine cannot
// be loaded the control stays empty (logged).
class CWebBrowserCtrl : public CWnd
{
public:
    CWebBrowserCtrl();
    ~CWebBrowserCtrl() override;

    // Creates the control as a child of parent; the site must outlive it.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, IDocHostSite* site);
    BOOL DestroyWindow() override;

    // Shows an address: "http:", "https:", "file:" or a local path (absolute).
    // The site's BeforeNavigate is asked first, when the call is made.
    void Navigate(const CString& url, DWORD flags = 0);
    void Stop();
    // A silent control shows no script-error reports of its own.
    void put_Silent(bool silent) { m_bSilent = silent; }
    // On: while the control is hidden its page gives up the engine's
    // process, and shown again it loads its address again (for a window
    // that closes by hiding and fills its page only by loading it).
    void put_ReleaseWhenHidden(bool on) { m_bReleaseWhenHidden = on; }
    bool get_Silent() const { return m_bSilent; }
    // The address shown, or waiting to be loaded until the control is shown.
    CString GetLocationURL() const;
    // A page is loading, or waits for the control to be shown.
    bool IsBusy() const;
    // The current document (null before the first one has completed).
    std::shared_ptr<CHtmlDocument> GetDocument() const { return m_pDocument; }
    // Completed documents so far (tests wait on it).
    int GetDocumentCount() const { return m_nDocuments; }
    // The page's script bridge is up for the current document.
    bool IsScriptReady() const { return m_bScriptReady; }
    // Runs script text in the page (tests and owners; nothing is answered).
    void ExecScript(const CString& script);
    // Replaces the inner HTML of the page's element with that id (the page's
    // own scripts do not see the call; nothing happens without such an
    // element). The HTML reaches the page as a script string literal.
    void SetElementHtml(const CString& elementId, const CString& html);
    // Runs script text and hands its value as text to done, on the GUI
    // thread (not at all when the page goes first).
    void EvalScript(const CString& script, std::function<void(const CString&)> done);
    // The host flags of the last navigation.
    DWORD GetHostFlags() const { return m_dwHostFlags; }

private:
    friend class BrowserEngineHost;
    friend class BrowserWindowWatch;
    void MakeEngineView();
    void FitEngineView();
    void Load(const CString& address, DWORD flags);
    void ApplyPolicies(const CString& url);
    void OnLoadFinished(bool ok);
    void OnScriptClick(const std::string& json);

    IDocHostSite* m_pSite = nullptr;
    // The engine's page (a child widget of the control's window, which owns
    // it) and the control's answers to it.
    IBrowserEngineView* m_pView = nullptr;
    std::unique_ptr<BrowserEngineHost> m_pHost;
    std::unique_ptr<BrowserWindowWatch> m_pWatch;
    CString m_strPending; // the address to load when first shown
    DWORD m_dwPendingFlags = 0;
    bool m_bEngineMissing = false;
    std::shared_ptr<CHtmlDocument> m_pDocument;
    int m_nDocuments = 0;
    bool m_bSilent = false;
    bool m_bReleaseWhenHidden = false;
    bool m_bScriptReady = false;
    DWORD m_dwHostFlags = 0;
};

// The context-menu kind of a request: editable content, a selection, an
// image, a link, else the page's default menu.
DWORD BrowserContextMenuKind(bool editable, bool hasSelection, bool image, bool link);

// The engine's process options; called before the first page (the control
// calls it itself): as root the engine's sandbox cannot start and is switched
// off (and with it the engine's zygote processes), and on the offscreen
// platform the GPU is not used.
void PrepareBrowserEngine();

// The framework's HTML view: a window holding the browser control, with the
// host's decisions as virtual operations.
class CHtmlView : public CWnd, public IDocHostSite
{
public:
    CHtmlView();
    ~CHtmlView() override;

    // Creates the view's window and its browser control filling it.
    virtual BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    virtual void OnInitialUpdate() {}
    void Navigate2(const CString& url, DWORD flags = 0);
    std::shared_ptr<CHtmlDocument> GetHtmlDocument() const;
    CWebBrowserCtrl* GetBrowser() { return m_pBrowser.get(); }
    void SetSilent(bool silent);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- the view's answers to its control ----
    virtual void OnDocumentComplete(LPCTSTR url);
    virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* info);
    virtual HRESULT OnShowContextMenu(DWORD id, CPoint point);
    virtual void OnBeforeNavigate2(LPCTSTR url, BOOL userClick, BOOL* cancel);
    // The same for every frame: mainFrame FALSE for a frame of the page. The
    // framework hands the page's own navigations to OnBeforeNavigate2 and
    // lets frames go.
    virtual void OnBeforeNavigateFrame(LPCTSTR url, BOOL userClick, BOOL mainFrame, BOOL* cancel);

    // IDocHostSite: the framework's defaults.
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override { return OnGetHostInfo(info); }
    HRESULT ShowContextMenu(DWORD kind, CPoint pt) override { return OnShowContextMenu(kind, pt); }
    HRESULT ShowMessage(HWND, const CString&, const CString&, DWORD, LRESULT*) override { return S_FALSE; }
    HRESULT ProcessUrlAction(const CString&, DWORD, BYTE*, DWORD) override { return INET_E_DEFAULT_ACTION; }
    std::vector<std::string> GetExternalMethods() override { return {}; }
    HRESULT InvokeExternal(const std::string&, const std::vector<CString>&, CString&) override { return E_NOTIMPL; }
    bool BeforeNavigate(const CString& url, bool userClick, bool mainFrame) override;
    void DocumentComplete(const CString& url, bool ok) override;
    // The framework lets every part load; a view with an address list of its
    // own applies it here.
    bool AllowResource(const CString&) override { return true; }

protected:
    // The site the control talks to (the view itself unless replaced).
    virtual IDocHostSite* CreateControlSite() { return this; }

private:
    std::unique_ptr<CWebBrowserCtrl> m_pBrowser;
};
