// The dealer's web pages in the program's browser view: the hot-key help
// view (CCjrlView), the report view (CReportHtmlView) with its page of the
// program's own for a page that fails to load, the report window
// (CDlgReportHtml) that shows the news pages of the client configuration
// and logs the customer into the web back office for the trade report, and
// the report page dialog (CDlgWkeReport) that shows the trade report.
//
// The back-office login is a chain of downloads whose answers land in files
// under the program's "config" folder (each window its own names, readable
// by the owner only, emptied after reading):
//   login API (request 0, or 100..600 for a web-service page) -> session id and token
//   single-sign-on registration (1, or the number + 1)       -> report token
//   request 1: the trade report opens in CDlgWkeReport; above 100:
//   OpenWebServicePage with the number.
//
// GUI thread only.
#pragma once

#include "web/ZQHtmlView.h"
#include "widgets/SkinDialog.h"

#include <cstdint>
#include <memory>

class CHttpFileDownload;

constexpr UINT IDD_REPORT_HTML = 493, IDC_REPORT_HTML_VIEW = 4057;
constexpr UINT IDD_WKE_REPORT = 128, IDC_WKE_REPORT_VIEW = 1000;
// Posted to itself: the report page opens once the download report is done.
constexpr UINT WM_REPORT_OPEN_PAGE = 0x4C9;
// Posted to itself: tells the user why the report did not open (wParam the text).
constexpr UINT WM_REPORT_TELL = 0x4CA;

// Texts of these windows.
constexpr UINT IDS_REPORT_CAPTION = 15003, IDS_REPORT_WINDOW = 33348, IDS_NEWS_INSTANT = 46234,
               IDS_NEWS_SSJP = 46282, IDS_NEWS_CJRL = 62100, IDS_NEWS_COMMENT = 46285, IDS_NEWS_VIDEO = 46288,
               IDS_REPORT_PAGE = 59100, IDS_REPORT_REFUSED = 59101, IDS_PAGE_FAILED_TITLE = 59102,
               IDS_PAGE_FAILED_LEAD = 59103, IDS_PAGE_FAILED_HINT = 59104, IDS_PAGE_RETRY = 59105,
               IDS_REPORT_BAD_API_USER = 59106;

// What the back-office login needs of the login side, which sits above the
// web pages: the composition provides it.
class IWebLoginSite
{
public:
    virtual ~IWebLoginSite() = default;
    // The API user of the web login, also the name of its key file
    // "<name>.pem" in the program folder; empty when the setting is missing
    // or is not a plain file name.
    virtual CString GetApiUserName() const = 0;
    // The platform customer id of a web-login answer, for the account
    // logic (demo: the demo environment's id, else the real one).
    virtual void StorePlatformCustomerId(bool demo, int32_t id) = 0;
    // The logged-in trading account and its password.
    virtual CString GetTradeAccount() const = 0;
    virtual CString GetTradePassword() const = 0;
};
void SetWebLoginSite(IWebLoginSite* site);
IWebLoginSite* GetWebLoginSite();

// The back-office web login's address (the report window and the message
// centre log in alike): the trading account's login parameters, RSA-
// encrypted with the API user's key. False with the text that says why.
bool BuildWebLoginAddress(CString& url, UINT& failText);

// The report windows' icons: the default (trade report and web services),
// the news pages' and the economic calendar's. Each is the picture the
// client configuration names when that file exists (the default also
// "img/html-logo.ico" of the program folder), else one drawn here.
enum EReportIcon
{
    REPORT_ICON_DEFAULT = 0,
    REPORT_ICON_NEWS = 1,
    REPORT_ICON_CALENDAR = 2,
};

// The local calendar page: "<program folder>htmlpage/cjrl.html".
CString LocalCalendarPage();
// The busy page of the skin in use.
CString BusyPage();

// The hot-key dialog's help view: the accepted forms of a key as a page.
// Links of the page leave through the desktop's opener (http and https).
class CCjrlView : public CZQHtmlView
{
public:
    void OnInitialUpdate() override;
    void OnLinkClicked(const char* url) override;
    std::vector<std::string> OnGetExternal() override;
    HRESULT InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result) override;
};
// The factory the hot-key dialog asks for its help view (a heap view the
// dialog owns).
CWnd* CreateHotKeyHelpView(CWnd* parent, const CRect& rect, const CString& url);

class CReportHtmlView : public CZQHtmlView
{
public:
    void OnInitialUpdate() override;
    // Links to the program's own hosts open here; other http(s) links leave
    // through the desktop's opener; anything else is dropped.
    void OnLinkClicked(const char* url) override;
    std::vector<std::string> OnGetExternal() override;
    HRESULT InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result) override;
    void OnDocumentComplete(LPCTSTR url) override;
    void OnLoadFailed(const CString& url) override;
    void OnBeforeNavigate2(LPCTSTR url, BOOL userClick, BOOL* cancel) override;

    // The address a failed page had (the retry goes there); empty when the
    // last page loaded.
    const CString& GetFailedAddress() const { return m_strFailed; }
    // The first page: the local calendar (the report dialog starts empty).
    bool m_bCalendarFirst = true;

private:
    CString m_strFailed;
    CString m_strStarted; // the address of the last navigation started
};

class CDlgReportHtml : public IBaseSkinDialog
{
public:
    explicit CDlgReportHtml(CWnd* parent = nullptr);
    ~CDlgReportHtml() override;

    // Creates the window hidden (modeless).
    BOOL CreateHidden(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void ShowPage(int type);
    void ReloadPage();
    // The language changed: a window on screen whose page was shown in
    // another language shows it again in the new one (the news addresses
    // are the language's); a hidden one does so when it is next shown.
    void OnLanguageChanged();
    // Starts the back-office login; false when it could not start.
    bool BuildWebLoginUrl(CString* result, int requestNo);

    int GetPageType() const { return m_nPageType; }
    // The window's icon: REPORT_ICON_*.
    int GetIconKind() const { return m_nIconKind; }
    CReportHtmlView& GetView() { return m_view; }
    // The answer files of this window.
    CString LoginAnswerFile() const;
    CString RegisterAnswerFile() const;
    // The report address last opened, as logged (no token, no digest).
    const CString& GetLastReportForLog() const { return m_strLastReportForLog; }

protected:
    LRESULT OnDownloadDone(WPARAM ok, LPARAM requestNo);
    LRESULT OnOpenReportPage(WPARAM, LPARAM);
    LRESULT OnTell(WPARAM text, LPARAM);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void SizeAndShow(int type);
    void NavigateNews(const CString& address, bool busyFirst);
    // The chain stopped: the user is told when they asked for the report.
    void ChainFailed(int requestNo, UINT text);

    void SetIconKind(int kind);

    CReportHtmlView m_view;
    int m_nPageType = -1;
    int m_nPageLanguage = -1; // the language the page was last shown in
    int m_nIconKind = -1;
    int m_nSerial = 0;
    std::unique_ptr<CHttpFileDownload> m_pDownload;
    CString m_strPendingReport;
    CString m_strLastReportForLog;
};

// The trade report in a modal dialog of its own.
class CDlgWkeReport : public CDialog
{
public:
    explicit CDlgWkeReport(CWnd* parent = nullptr);
    ~CDlgWkeReport() override;
    BOOL OnInitDialog() override;

    CString m_strUrl;
    CReportHtmlView& GetView() { return m_view; }
    // The dialog while it runs (tests and the owner), else null.
    static CDlgWkeReport* GetOpen();

protected:
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CReportHtmlView m_view;
};
