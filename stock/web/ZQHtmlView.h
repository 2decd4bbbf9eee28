// The program's embedded browser view with its document host: the program,
// not the browser, decides the host flags, the context menu, the script
// message boxes, the security policy of page actions, the methods a page
// reaches as window.external, and which addresses a view shows at all.
// Clicks on links are cancelled and reported to the view as 0x2698, which
// becomes CZQHtmlView::OnLinkClicked.
//
// Views live either as a frame view or, as every window of the program uses
// them, in place of a placeholder control of a dialog (CreateFromPlaceholder).
//
// GUI thread only.
#pragma once

#include "browser/WebBrowser.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class CDialog;
class CZQHtmlView;

constexpr UINT WM_HTMLVIEW_LINKCLICK = 0x2698;
// Host flags of a new view: no 3-D border, themed.
constexpr DWORD kZQHtmlViewHostFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME;

// The policy answer of a page action: ActiveX (0x1200..0x13FF) and scripting
// (0x1400..0x15FF) actions are allowed, except cross-domain data (0x1406),
// which is refused; every other action is the browser's. An allowed or
// refused action with a policy buffer under 4 bytes answers S_FALSE and
// writes nothing.
HRESULT ZQProcessUrlAction(DWORD action, BYTE* policy, DWORD cbPolicy);

// Whether a view may show an address: a file of the program folder's page
// folders ("htmlpage/", "webdlg/"), a page of a host added below, of
// 127.0.0.1 on a port a configured web service names (the dealer's web
// port; no other spelling or port of this machine), http and https only,
// and about:blank.
bool IsAllowedPageAddress(const CString& url);
// A web host whose pages the views may show (the configured web services).
void AddAllowedPageHost(const CString& host);

// Links leave the program only through the desktop's URL opener; tests watch
// them here instead (null: the real opener).
using ShellOpenHook = std::function<void(const CString& url)>;
void SetShellOpenHookForTest(ShellOpenHook hook);
// Opens an http or https address in the desktop's browser (any other
// address is dropped); false when it was dropped or could not be opened.
bool OpenLinkInDesktop(const CString& url);

// The click sink of a document: walks from the clicked element towards the
// root, and at the first link cancels the click and posts its address to
// its window.
class SDocEvtHandler
{
public:
    // The document's onclick.
    void OnClick(tagHtmlClickEvent& event);
    // The address posted with a token, taken back once by the receiver.
    bool TakePosted(WPARAM token, std::string& url);

    HWND m_hWnd = nullptr;

private:
    std::map<WPARAM, std::string> m_posted;
    WPARAM m_nNextToken = 1;
};

// The control site of a view's browser.
class CDocHostSite : public IDocHostSite
{
public:
    explicit CDocHostSite(CZQHtmlView* view) : m_pView(view) {}

    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT ShowContextMenu(DWORD kind, CPoint pt) override;
    HRESULT ShowMessage(HWND hwnd, const CString& text, const CString& caption, DWORD type, LRESULT* result) override;
    HRESULT ProcessUrlAction(const CString& url, DWORD action, BYTE* policy, DWORD cbPolicy) override;
    std::vector<std::string> GetExternalMethods() override;
    HRESULT InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result) override;
    bool BeforeNavigate(const CString& url, bool userClick, bool mainFrame) override;
    void DocumentComplete(const CString& url, bool ok) override;
    // The parts of a page come from the same addresses as pages do.
    bool AllowResource(const CString& url) override;

private:
    CZQHtmlView* m_pView;
};

class CZQHtmlView : public CHtmlView
{
public:
    CZQHtmlView();
    ~CZQHtmlView() override;

    // Replaces the dialog's child control id by the view. FALSE when the
    // dialog has no such child or the view's window cannot be created.
    BOOL CreateFromPlaceholder(UINT id, CDialog* dialog);

    // A link of the page was clicked (its href as written in the page).
    virtual void OnLinkClicked(const char* url);
    // An alert or confirm of a page script, shown in the program's message box.
    virtual HRESULT ShowScriptMessage(HWND hwnd, const CString& text, const CString& caption, DWORD type,
                                      const CString& helpFile, DWORD helpContext, LRESULT* result);
    // The view's own context menu (policy 3); the base shows none.
    virtual HRESULT ShowOwnContextMenu(CPoint point);
    // The methods a page may call as window.external (none in the base) and
    // a call to one of them.
    virtual std::vector<std::string> OnGetExternal() { return {}; }
    virtual HRESULT InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result);

    void OnDocumentComplete(LPCTSTR url) override;
    // An address that no view may show was asked for (a link of a page or of
    // one of its frames, or a frame's own address); the base drops it.
    virtual void OnRefusedNavigation(const CString& url, BOOL userClick, BOOL mainFrame)
    {
        (void)url;
        (void)userClick;
        (void)mainFrame;
    }
    // A page of the program's navigation could not be loaded (the base does
    // nothing more).
    virtual void OnLoadFailed(const CString& url) { (void)url; }
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT OnShowContextMenu(DWORD id, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nContextMenuMode = 1;
    CString m_strMsgCaption = u"ZQ_View";
    DWORD m_dwDocHostFlags = kZQHtmlViewHostFlags;
    BOOL m_bViewMode = TRUE;
    BOOL m_bOpenLinksInShell = FALSE;

    // Tests and owners: the click sink and its connection.
    DWORD GetEventCookie() const { return m_dwCookie; }
    SDocEvtHandler& GetEventSink() { return *m_pEvtHandler; }

protected:
    IDocHostSite* CreateControlSite() override;

private:
    void DisconnectSink();

    std::unique_ptr<SDocEvtHandler> m_pEvtHandler;
    std::unique_ptr<CDocHostSite> m_pSite;
    std::shared_ptr<CHtmlDocument> m_pHtmlDoc;
    DWORD m_dwCookie = 0;
};
