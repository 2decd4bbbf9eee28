// The notice pages of the trade side over the message server: the message
// centre (CWebPageDlg1: the account's private messages and the company's
// public notices, newest first, with new marks that stay cleared once seen,
// and the chosen message in a detail frame), the latest-notice page
// (CWebPageDlg: asks for the company's latest notices at each trade login
// and keeps the account's "no prompt" choice; no operation shows it), and
// the holder that makes both with the trade side.
//
// Both pages are DHTML dialogs in the program's browser view (CDHtmlView):
// a page of the program folder, clicks on its elements by id, element HTML
// set by the program (escaped on the way in), and a navigation filter that
// sees the page's frames too. A page reaches the program only through these
// clicks: it has no methods of window.external.
//
// Requests go through a downloader of each page; each request kind of a page
// has an answer file of its own under "config", read with a size bound and
// removed after reading.
//
// GUI thread only.
#pragma once

#include "web/NoticeText.h"
#include "web/ZQHtmlView.h"
#include "win/Dialog.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

class CHttpFileDownload;

constexpr UINT IDD_LATEST_NOTICE = 583, IDD_MESSAGE_CENTRE = 584, IDC_NOTICE_VIEW = 1000;
// Posted by the view to itself: a click on an element with an id.
constexpr UINT WM_DHTML_CLICK = 0x2699;
constexpr UINT_PTR TIMER_PUBLIC_NOTICES = 20151021;
// A web login that failed is asked again after this timer.
constexpr UINT_PTR TIMER_WEB_LOGIN_RETRY = 20151022;

// Addresses the pages use for links that must not leave them.
constexpr char16_t kNoticeNoopUrl[] = u"http://noop.ravn5.invalid/";
constexpr char16_t kNoticeCloseUrl[] = u"http://close.ravn5.invalid/";
constexpr char16_t kNoticeHideUrl[] = u"http://hide.ravn5.invalid/";
constexpr char16_t kNoticeCategoryUrl[] = u"http://category.ravn5.invalid/";
constexpr char16_t kNoticeShareUrl[] = u"http://share.ravn5.invalid/";

// What a DHTML page's dialog answers.
class IDHtmlHost
{
public:
    virtual ~IDHtmlHost() = default;
    // The element with this id was clicked.
    virtual void OnElementClick(const CString& id) = 0;
    // The page or one of its frames (mainFrame FALSE) is about to show an
    // address; a page's link is asked about here too.
    virtual void OnBeforeNavigate2(const CString& url, BOOL mainFrame, BOOL* cancel) = 0;
};

class CDHtmlView : public CZQHtmlView
{
public:
    explicit CDHtmlView(IDHtmlHost* host) : m_pHost(host) {}
    ~CDHtmlView() override;

    // Sets the inner HTML of the page's element; kept and set again each
    // time the page loads, so a page that loads later shows it too.
    void SetElementHtml(const CString& id, const CString& html);
    // The HTML last set for an element (empty when none).
    CString GetElementHtml(const CString& id) const;

    void OnDocumentComplete(LPCTSTR url) override;
    void OnBeforeNavigateFrame(LPCTSTR url, BOOL userClick, BOOL mainFrame, BOOL* cancel) override;
    void OnRefusedNavigation(const CString& url, BOOL userClick, BOOL mainFrame) override;
    void OnLinkClicked(const char* url) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    IDHtmlHost* m_pHost;
    std::vector<std::pair<CString, CString>> m_html;
    std::deque<CString> m_clicks;
    std::shared_ptr<CHtmlDocument> m_pDoc;
    DWORD m_dwClickCookie = 0;
};

// ---- the message centre ----
class CWebPageDlg1 : public CDialog, public IDHtmlHost
{
public:
    CWebPageDlg1();
    ~CWebPageDlg1() override;

    BOOL CreateHidden();
    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Shows the window and runs the load chain (web login, private list,
    // public list); messageId: the message to open first (0: the newest).
    void ShowMessageCenter(int messageId);
    CString LoginWeb(int messageId);
    // A web login without the lists, when the configuration has no web
    // token yet: the message session waits for one to log in.
    void LoginForMessages();
    // The wait before the next try of a failed web login (0: none failed).
    int GetWebLoginRetryMs() const { return m_nWebLoginRetryMs; }
    CString QueryPublicNotices(int skip);
    void OpenMessage(int row);
    void OnDownloadDone(BOOL ok, int requestId);
    // The message session waits for the web side's token: a web login that
    // failed (no answer, a refusal, an answer without the token) is asked
    // again after 2 s, then twice as long each time up to a minute, for as
    // long as no token has come.
    void RetryWebLogin();
    void RefreshLanguage();
    void LoadSkinPage();

    void LoadReadIds(int ignored = 0);
    int ParsePrivateMessages(const std::string& text);
    void ParsePublicNotices(const std::string& text);
    void BuildPrivateMessageList();
    int BuildMessageList();
    void ResetMessageList();
    bool MarkMessageRead(int row);
    bool ShowDetail(const std::string& text);
    // item null: the busy page (noNews 0) or the no-news page.
    void ShowDetailPage(const tagMessageItem* item, int noNews);
    void SetElementHtmlText(const CString& id, const CString& html);

    // IDHtmlHost
    void OnElementClick(const CString& id) override;
    void OnBeforeNavigate2(const CString& url, BOOL mainFrame, BOOL* cancel) override;

    // The answer file of a request.
    CString AnswerFileOf(int requestId) const;
    CDHtmlView& GetView() { return m_view; }

    std::vector<tagMessageItem> m_private;
    std::vector<tagMessageItem> m_public;
    int m_nPendingRow = -1;
    std::string m_strReadIds;
    CString m_strIniSection;
    int m_nRequestedMessage = 0;
    int64_t m_nWebLoginExpiry = 0; // ms since 1970
    int m_bLoadLists = 0;
    int m_nPublicSkip = 0;
    int m_nWebLoginRetryMs = 0;
    // The row to open waits for the public list: the message asked for is
    // not a private one, or there are no private messages to open.
    bool m_bOpenFromPublic = false;
    // The detail frame's page last shown (a file of the program folder).
    CString m_strDetailPage;

private:
    void Send(const CString& url, int requestId);
    void SaveReadIds(const std::string& newIds);
    CString ReadIdsFile() const;

    CDHtmlView m_view;
    std::unique_ptr<CHttpFileDownload> m_pDownload;
    int m_nDetailSerial = 0;
    int m_nPageSkin = -1; // the skin of the page loaded (1 white)
    int m_nListLanguage = -1; // the language the lists were last loaded in
};

// ---- the latest-notice page ----
class CWebPageDlg : public CDialog, public IDHtmlHost
{
public:
    CWebPageDlg();
    ~CWebPageDlg() override;

    BOOL CreateHidden();
    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void LoadReadState();
    void UpdateSkipCheckBox();
    void OnSkipOldMsgClick();
    void RefreshLanguage();
    // Asks for the company's latest notices (request 2).
    void QueryLatestNotices();
    void QueryNoticeDetail(int64_t dataid);
    void OnDownloadDone(BOOL ok, int requestNo);

    void OnElementClick(const CString& id) override;
    void OnBeforeNavigate2(const CString& url, BOOL mainFrame, BOOL* cancel) override;

    CString AnswerFileOf(int requestNo) const;
    CDHtmlView& GetView() { return m_view; }

    std::vector<tagMessageItem> m_notices;
    CString m_strAccountSection;
    int m_nSkipOldMsg = 0;
    // The id of the last detail asked for (0 none).
    int64_t m_nDetailAsked = 0;
    int m_nDetailAnswers = 0;

private:
    void Send(const CString& url, int requestNo);
    CDHtmlView m_view;
    std::unique_ptr<CHttpFileDownload> m_pDownload;
};

// The read-state file of the notice pages: "<program folder>config/webmsg_account.ini".
CString NoticeAccountIniPath();

// ---- the holder: both pages, made with the trade side ----
class CNoticePageHolder
{
public:
    CNoticePageHolder();
    ~CNoticePageHolder();
    CWebPageDlg* GetLatestPage() { return m_pLatest.get(); }
    CWebPageDlg1* GetMessageCentre() { return m_pCentre.get(); }

private:
    std::unique_ptr<CWebPageDlg> m_pLatest;
    std::unique_ptr<CWebPageDlg1> m_pCentre;
};

// The pages of the running program (null while the trade side has none).
CNoticePageHolder* GetNoticePageHolder();
// Made on first use, destroyed by ReleaseNoticePages.
CNoticePageHolder* MakeNoticePageHolder();
void ReleaseNoticePages();
// The trade side's language switch: each visible page takes the new texts.
void RefreshNoticePagesLanguage();
// The trade side's skin switch: the message centre's page of the skin.
void RefreshNoticePagesSkin();
bool IsLatestNoticePageShown();
// The trade session has logged in: the answers of the last login go, the
// message centre hides, and the latest notices are asked for.
void StartNoticeQuery();
// Opens the message centre (the latest-notice page hides) on a message
// (0: the newest).
void OpenMessageCentre(int messageId);
