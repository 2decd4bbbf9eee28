/*
 * Runs two notice windows, each an HTML page in a browser view that the program fills, and the
 * process-wide holder that owns both. Send picks an answer file by request number; the finished
 * download brings that number back to OnDownloadDone, which reads the file and starts the next
 * step. The message centre goes from web login (0) to private list (2), public list (3) and single
 * message (1), with m_bLoadLists, m_nPendingRow and m_nRequestedMessage carrying the purpose
 * between steps. The latest-notice page asks for a list (2), then its first notice (1). Other code
 * enters through the free functions at the end.
 */
#include "web/MessageCentre.h"
#include "win/Clock.h"

#include "core/Config.h"
#include "core/HttpFileDownload.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/GoldTraderDlg.h"
#include "web/ReportHtml.h"
#include "web/WebText.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "win/QtString.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The message centre: 849 x 353 dialog units; the latest-notice page 393 x 212.
// Both are made hidden (no WS_VISIBLE): a page nobody has seen loads nothing.
const DialogTemplate kMessageCentreTemplate{IDD_MESSAGE_CENTRE,
                                            849,
                                            353,
                                            u"",
                                            8,
                                            true,
                                            {
                                                {IDC_NOTICE_VIEW, u"STATIC", 0, 0, 849, 353, 0, u""},
                                            },
                                            false};
RAVN5_DIALOG_TEMPLATE(kMessageCentreTemplate);

const DialogTemplate kLatestNoticeTemplate{IDD_LATEST_NOTICE,
                                           393,
                                           212,
                                           u"",
                                           8,
                                           true,
                                           {
                                               {IDC_NOTICE_VIEW, u"STATIC", 0, 0, 393, 212, 0, u""},
                                           },
                                           false};
RAVN5_DIALOG_TEMPLATE(kLatestNoticeTemplate);

// The web login's answer: its first line, at most this long.
constexpr size_t kLoginLineMax = 1023;
constexpr size_t kTemplateMax = 256 * 1024;
// Compared byte for byte with the login's first line; an answer with a blank after the colon would
// count as failed.
constexpr char kLoginSuccessMark[] = "\"code\":\"success\"";

// The pages' process-wide holder: the trade side has one set of notice pages.
std::unique_ptr<CNoticePageHolder>& Holder()
{
    // Empty until MakeNoticePageHolder fills it and empty again after ReleaseNoticePages, so users
    // must expect null.
    static std::unique_ptr<CNoticePageHolder> holder;
    return holder;
}

// Language type 0 asks for zh_CN; any other type asks for zh_TW.
CString LangValue() { return CLangPublic::GetInstance()->m_nLangType == 0 ? u"zh_CN" : u"zh_TW"; }

// The company id as a JSON number (digits only; anything else is 0).
CString CompanyJson()
{
    const CString id = CConfig::GetInstance()->GetCompanyId();
    // The id goes into the query without quotes, so anything but digits would break the JSON.
    // Eighteen digits always fit a signed 64-bit number.
    if (id.IsEmpty() || id.GetLength() > 18) return u"0";
    for (int i = 0; i < id.GetLength(); ++i)
        if (id[i] < u'0' || id[i] > u'9') return u"0";
    return id;
}

// Reads an answer and removes its file: the next request starts afresh.
std::string TakeAnswer(const CString& path, size_t maxBytes)
{
    std::string text;
    // The result of the read is not looked at here; the callers test the text with
    // IsSuccessAnswer.
    ReadAnswerFile(path, maxBytes, text);
    ::unlink(path.ToUtf8().c_str());
    return text;
}

// Writes a page of the program folder through a temporary file, so a frame
// never shows half a page.
bool WritePageFile(const CString& path, const std::string& text)
{
    const std::string target = path.ToUtf8();
    // The temporary file lies beside its target because rename replaces a file in one step only
    // within the same file system.
    std::string tmp = target + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from what was taken. An error
    // or a zero leaves done short, and the test below then fails.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename, so the page's name does not come to stand for
    // content that was not stored yet.
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // On failure the temporary file is removed and the earlier page stays as it was.
    if (!ok || std::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool ReadTemplate(const CString& path, std::string& text)
{
    // An empty template counts as a failed read, so no blank page is built from it.
    return ReadAnswerFile(path, kTemplateMax, text) && !text.empty();
}

CString FileAddress(const CString& path, int serial)
{
    QUrl u = QUrl::fromLocalFile(ToQString(path));
    // A page rewritten under the same name needs a new address, or the frame may keep what it has.
    // Serial 3 adds ?n=3; serial 0 leaves the address plain.
    if (serial > 0) u.setQuery(QStringLiteral("n=%1").arg(serial));
    return FromQString(u.toString(QUrl::FullyEncoded));
}

CString NowText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The computer's own local time, not the display time zone that is handed to the message
    // parsers.
    localtime_r(&t, &tm);
    char b[32] = {};
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return CString(b);
}

void CentreWindow(CWnd* wnd, int width, int height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the area is the window's own size, which puts it at 0,0. On a work area of
    // 1920 x 1040 at 0,0, a window of 1000 x 640 lands at 460,200.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    wnd->MoveWindow(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height,
                    FALSE);
}

void RaiseWindow(CWnd* wnd)
{
    if (QWidget* w = wnd->GetWidget()) {
        w->raise();
        w->activateWindow();
    }
}

bool Contains(const CString& url, const char16_t* marker) { return url.Find(marker) >= 0; }

} // namespace

// Both windows share this file, with one section for each user name: LastReadId1 holds the read
// marks and SkipOldMsg the check box.
CString NoticeAccountIniPath() { return GetAppFolder() + u"config/webmsg_account.ini"; }

// ---- the DHTML view -----------------------------------------------------------------------------------

CDHtmlView::~CDHtmlView()
{
    // The click handler holds a pointer to m_clicks, so it has to be taken off the document before
    // that member is destroyed. A cookie of 0 means nothing is registered.
    if (m_pDoc && m_dwClickCookie) m_pDoc->Unadvise(m_dwClickCookie);
}

// Stores the HTML under the element's id, replacing an earlier entry, and puts it into the page if
// one is loaded. It may therefore be called before the first page: OnDocumentComplete puts the
// stored entries in later.
void CDHtmlView::SetElementHtml(const CString& id, const CString& html)
{
    auto it = std::find_if(m_html.begin(), m_html.end(), [&](const auto& p) { return p.first == id; });
    if (it == m_html.end())
        m_html.emplace_back(id, html);
    else
        it->second = html;
    if (GetBrowser() && GetHtmlDocument()) GetBrowser()->SetElementHtml(id, html);
}

// Answers from the stored copy and does not ask the page; an id that was never set gives an empty
// string.
CString CDHtmlView::GetElementHtml(const CString& id) const
{
    for (const auto& p : m_html)
        if (p.first == id) return p.second;
    return {};
}

void CDHtmlView::OnDocumentComplete(LPCTSTR url)
{
    CZQHtmlView::OnDocumentComplete(url);
    // The old document is released from the handler while its pointer and cookie are still known;
    // both are replaced just below.
    if (m_pDoc && m_dwClickCookie) m_pDoc->Unadvise(m_dwClickCookie);
    m_dwClickCookie = 0;
    m_pDoc = GetHtmlDocument();
    if (m_pDoc) {
        HWND self = GetSafeHwnd();
        std::deque<CString>* clicks = &m_clicks;
        m_dwClickCookie = m_pDoc->Advise([self, clicks](tagHtmlClickEvent& e) {
            // The nearest element with an id takes the click, as the event
            // map of a DHTML dialog names its elements.
            for (const tagHtmlElement& el : e.path) {
                if (el.strId.IsEmpty()) continue;
                if (!::IsWindow(self)) return;
                // The click is queued and handled by a posted message, after the browser's event
                // has returned, because the host may replace the very HTML that was clicked. One
                // message goes with each id, so clicks are handled in their order.
                clicks->push_back(el.strId);
                ::PostMessageW(self, WM_DHTML_CLICK, 0, 0);
                return;
            }
        });
    }
    // The page is new: what the program put into it goes in again.
    if (GetBrowser())
        for (const auto& p : m_html) GetBrowser()->SetElementHtml(p.first, p.second);
}

void CDHtmlView::OnBeforeNavigateFrame(LPCTSTR url, BOOL, BOOL mainFrame, BOOL* cancel)
{
    // Navigation is allowed by default; without a host nothing here stops it.
    if (cancel) *cancel = FALSE;
    if (m_pHost) m_pHost->OnBeforeNavigate2(CString(url), mainFrame, cancel);
}

void CDHtmlView::OnRefusedNavigation(const CString& url, BOOL userClick, BOOL mainFrame)
{
    // A link to another site: the page's filter decides (it hands http and
    // https links to the desktop's browser).
    if (!userClick || !m_pHost) return;
    // The host's answer is not used: this call is made for what the host does with the address,
    // such as opening it on the desktop.
    BOOL cancel = FALSE;
    m_pHost->OnBeforeNavigate2(url, mainFrame, &cancel);
}

void CDHtmlView::OnLinkClicked(const char* url)
{
    // Links to "#" are ignored here. The loading row is such a link: its click matters through its
    // element id, not its address.
    if (!url || !*url || *url == '#') return;
    CString base;
    if (GetBrowser()) base = GetBrowser()->GetLocationURL();
    const QUrl link = QUrl(QString::fromUtf8(url));
    const CString address =
        link.isRelative() ? FromQString(QUrl(ToQString(base)).resolved(link).toString()) : FromQString(link.toString());
    BOOL cancel = FALSE;
    if (m_pHost) m_pHost->OnBeforeNavigate2(address, TRUE, &cancel);
    // Two tests have to pass: the host must not have cancelled, and the address must be an allowed
    // page.
    if (!cancel && IsAllowedPageAddress(address)) Navigate2(address, 0);
}

LRESULT CDHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DHTML_CLICK) {
        if (m_clicks.empty()) return 0;
        // The id is copied and taken off the queue before the host runs, so messages handled
        // during that call cannot meet the same click again.
        const CString id = m_clicks.front();
        m_clicks.pop_front();
        if (m_pHost) m_pHost->OnElementClick(id);
        return 0;
    }
    return CZQHtmlView::WindowProc(message, wParam, lParam);
}

// ---- the message centre -------------------------------------------------------------------------------

CWebPageDlg1::CWebPageDlg1() : CDialog(IDD_MESSAGE_CENTRE, nullptr), m_view(this) {}

CWebPageDlg1::~CWebPageDlg1()
{
    // Observer first, then downloads, then the window: whatever sends messages to this handle is
    // stopped before the handle goes.
    if (GetSafeHwnd()) CData::GetInstance()->RemoveObserver(GetSafeHwnd());
    // Reports of downloads still running go nowhere now.
    m_pDownload.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWebPageDlg1::CreateHidden()
{
    // The template is hidden: the dialog first appears when it is shown.
    return Create(IDD_MESSAGE_CENTRE, nullptr);
}

BOOL CWebPageDlg1::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(IDS_MSGCENTRE_TITLE).GetString());
    CRect rc;
    GetClientRect(&rc);
    if (m_view.CreateFromPlaceholder(IDC_NOTICE_VIEW, this)) {
        m_view.m_nContextMenuMode = 0;
        m_view.m_strMsgCaption = LoadLangText(IDS_MSGCENTRE_TITLE);
    }
    CentreWindow(this, 1000, 640);
    // The message times follow the display time zone.
    CData::GetInstance()->AddObserver(GetSafeHwnd());
    LoadReadIds();
    // Fills the view before its page is asked for. The loading row is kept by SetElementHtml and
    // appears when the page is complete.
    ResetMessageList();
    LoadSkinPage();
    return TRUE;
}

namespace {
// The token is asked again only for a trade session that logs in or is logged
// in: after a refused or dropped trade login nobody waits for it, and asking
// on would only knock at the web service for the rest of the day.
bool TradeSessionWaitsForWebLogin()
{
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    // Without a trade controller nobody waits for the token, so the retries end.
    if (!controller) return false;
    const TradeSessionState state = controller->GetSessionMachine().GetState(0);
    return state == SESSION_CONNECTED || state == SESSION_LOGGED_IN;
}
} // namespace

LRESULT CWebPageDlg1::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HTTP_DOWNLOAD_DONE: OnDownloadDone(static_cast<BOOL>(wParam), static_cast<int>(lParam)); return 0;
    case WM_TIMER:
        if (wParam == TIMER_PUBLIC_NOTICES) {
            // Windows timers repeat, so each is stopped as soon as it fires and acts as a single
            // delay.
            KillTimer(TIMER_PUBLIC_NOTICES);
            QueryPublicNotices(m_nPublicSkip);
            return 0;
        }
        if (wParam == TIMER_WEB_LOGIN_RETRY) {
            KillTimer(TIMER_WEB_LOGIN_RETRY);
            // Asked again here because the trade session may have dropped during the delay.
            // Setting the delay to 0 lets the next failure start at 2 s again.
            if (!TradeSessionWaitsForWebLogin()) {
                m_nWebLoginRetryMs = 0;
                return 0;
            }
            // The centre's own chain, when it waits for the login, keeps its lists.
            if (m_bLoadLists)
                LoginWeb(m_nRequestedMessage);
            else
                LoginForMessages();
            return 0;
        }
        break;
    case WM_DATA_CHANGED:
        // A reload for the time zone or the clock keeps the message the
        // centre was opened on (a pop-up's notice): it came unasked, often
        // just after the login, and the person would see another message.
        if (wParam == DC_TIME_ZONE && IsWindowVisible()) ShowMessageCenter(m_nRequestedMessage);
        return 0;
    case WM_CLOSE:
        // Closing hides the window and forgets the clicked row, so a login answer that comes later
        // does not open it.
        m_nPendingRow = -1;
        ShowWindow(SW_HIDE);
        return 0;
    case WM_SIZE:
        // The size message can come before the view exists. Once it does, it fills the client
        // area.
        if (m_view.GetSafeHwnd()) {
            CRect rc;
            GetClientRect(&rc);
            m_view.MoveWindow(0, 0, rc.Width(), rc.Height(), TRUE);
        }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Request numbers: 0 and multiples of 100 are logins, 2 the private list, 3 the public one; the
// rest, such as 1 or 101, share the detail file. OnDownloadDone sorts the numbers by the same
// rule, so change both together.
CString CWebPageDlg1::AnswerFileOf(int requestId) const
{
    // Each request kind of this window has its own file: the private and
    // the public list never read each other's answer, nor the other pages'.
    if (requestId == 0 || (requestId > 0 && requestId % 100 == 0)) return AnswerFilePath(u"redirect_msg.txt");
    if (requestId == 2) return AnswerFilePath(u"webmsg_msg2.txt");
    if (requestId == 3) return AnswerFilePath(u"webmsg_msg3.txt");
    return AnswerFilePath(u"webmsgD_msg.txt");
}

// Starts a request whose number comes back in the completion message. The downloader is made at
// the first request and kept until the window goes.
void CWebPageDlg1::Send(const CString& url, int requestId)
{
    if (!m_pDownload) m_pDownload = std::make_unique<CHttpFileDownload>();
    if (!StartWebDownload(*m_pDownload, url, AnswerFileOf(requestId), requestId, GetSafeHwnd()))
        WriteLog(1, u"message centre: request %d could not start", requestId);
}

void CWebPageDlg1::LoadSkinPage()
{
    if (!m_view.GetSafeHwnd()) return;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // Remembers which skin was loaded, so ShowMessageCenter can tell whether the page has to be
    // changed. Without a view it stays as it was.
    m_nPageSkin = white ? 1 : 0;
    m_view.Navigate2(GetAppFolder() + (white ? u"webdlg/WebPageDlg1_white.htm" : u"webdlg/WebPageDlg1.htm"), 0);
}

// Opens the centre and starts the whole chain from a fresh login. The message id is kept until the
// lists arrive, and the row that has it is opened; 0 asks for no particular message.
void CWebPageDlg1::ShowMessageCenter(int messageId)
{
    // A skin chosen while the window was hidden (the first login's display
    // defaults come after the window is made) is the page's too.
    if (m_nPageSkin != (CConfig::GetInstance()->IsWhiteSkin() ? 1 : 0)) LoadSkinPage();
    ShowWindow(SW_SHOW);
    RaiseWindow(this);
    LoadReadIds();
    // Tells the login answer to go on with the lists. It is set before LoginWeb, which leaves it
    // alone.
    m_bLoadLists = 1;
    m_nListLanguage = CLangPublic::GetInstance()->m_nLangType;
    LoginWeb(messageId);
}

void CWebPageDlg1::RefreshLanguage()
{
    SetWindowText(LoadLangText(IDS_MSGCENTRE_TITLE).GetString());
    // The boxes its page raises are titled in the new language too.
    if (m_view.GetSafeHwnd()) m_view.m_strMsgCaption = LoadLangText(IDS_MSGCENTRE_TITLE);
    // Reloaded in the new language through the trade side, which opens the
    // centre only while it has its window. The trade windows tell their
    // language again after a login, unchanged: the centre then stays on the
    // message it shows (a pop-up's notice, opened just after the login).
    if (IsWindowVisible() && m_nListLanguage != CLangPublic::GetInstance()->m_nLangType) OpenMessageCenterItem(0);
}

// Starts a web login and shows the busy page meanwhile. It does not wait: the session arrives in
// OnDownloadDone, and the returned string is empty on each path.
CString CWebPageDlg1::LoginWeb(int messageId)
{
    // Forgets a row that was waiting. A caller that wants one opened after the login has to set it
    // after this call, as OpenMessage does.
    m_nPendingRow = 0;
    m_nRequestedMessage = messageId;
    ShowDetailPage(nullptr, 0);
    // The report token goes; the message server's login token stays until the
    // answer brings a new one: a login that fails must not leave the message
    // session without one for its next reconnect.
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_strWebData.Empty();
    CString url;
    UINT failText = 0;
    if (!BuildWebLoginAddress(url, failText)) {
        WriteLog(1, u"message centre: the web login could not be built");
        // No answer will come to replace the busy page, so the no-news page takes its place.
        ShowDetailPage(nullptr, 1);
        return {};
    }
    Send(url, 0);
    return {};
}

void CWebPageDlg1::LoginForMessages()
{
    // The message session logs in once the web side has a token.
    if (!CConfig::GetInstance()->m_strWebToken.IsEmpty()) return;
    CString url;
    UINT failText = 0;
    if (!BuildWebLoginAddress(url, failText)) {
        WriteLog(1, u"message centre: no web login for the message session");
        return;
    }
    // This login is for the token alone: without the list flag and a pending row, OnDownloadDone
    // stores the session and stops.
    m_bLoadLists = 0;
    m_nPendingRow = -1;
    Send(url, 0);
}

CString CWebPageDlg1::QueryPublicNotices(int skip)
{
    CConfig* cfg = CConfig::GetInstance();
    const CString doc =
        u"{\"companyId\":" + CompanyJson() + u",\"lang\":\"" + LangValue() + u"\",\"channel.KITU\":{\"$exists\":true}}";
    // Asks for up to 100 notices, newest update first, after passing over the first skip of them,
    // and without a session id.
    Send(BuildMessageQueryUrl(cfg->GetMessageServerUrl(), CString(), 100, skip, doc, u"{\"updatetime\":-1}"), 3);
    return {};
}

// Opens a row of the combined list, counted from 1 with the private messages first: with 3 private
// ones, row 4 is the first public notice. A row beyond both lists does nothing.
void CWebPageDlg1::OpenMessage(int row)
{
    CString sid;
    int64_t issued = 0;
    CConfig* cfg = CConfig::GetInstance();
    cfg->GetWebSession(sid, issued);
    // The expiry is divided by 1000 to compare with the clock in seconds, and the session counts
    // as over one second early: an expiry of 5,000,000 ends it from 4999 on. An empty session id
    // leads to the login too.
    if (ClockNow() >= m_nWebLoginExpiry / 1000 - 1 || sid.IsEmpty()) {
        LoginWeb(0);
        // Once logged in again, the clicked row opens.
        m_nPendingRow = std::max(row, 1);
        return;
    }
    if (row < 1) row = 1;
    const tagMessageItem* item = nullptr;
    const int privateCount = static_cast<int>(m_private.size());
    if (row <= privateCount)
        item = &m_private[static_cast<size_t>(row - 1)];
    else if (row - privateCount <= static_cast<int>(m_public.size()))
        item = &m_public[static_cast<size_t>(row - privateCount - 1)];
    if (!item) return;
    const int id = static_cast<int>(static_cast<uint32_t>(item->id));
    CString url;
    // Messages of column 9 are fetched through the private query, others through the general one
    // by their dataid.
    if (item->column == 9) {
        url.Format(u"%s/queryPrivateMsg/queryById?_sid=%s&dataid=%d", cfg->GetMessageServerUrl(),
                   UrlEncodeToCString(sid), id);
    } else {
        CString doc;
        doc.Format(u"{\"dataid\":%d}", id);
        url = BuildMessageQueryUrl(cfg->GetMessageServerUrl(), sid, 10, 0, doc, u"{\"updatetime\":-1}");
    }
    Send(url, 1);
}

// Plans another login after a failed one, or ends the retries when no trade session needs the
// token.
void CWebPageDlg1::RetryWebLogin()
{
    // A token that is already held is enough, so no timer is set.
    if (!CConfig::GetInstance()->m_strWebToken.IsEmpty()) return;
    if (!TradeSessionWaitsForWebLogin()) {
        m_nWebLoginRetryMs = 0;
        WriteLog(1, u"message centre: the web login failed; no trade session waits for it");
        return;
    }
    // The delay doubles up to one minute: 2, 4, 8, 16, 32 and then 60 s, since 64 is over the
    // limit. A successful login sets it back to 0.
    m_nWebLoginRetryMs = m_nWebLoginRetryMs > 0 ? std::min(m_nWebLoginRetryMs * 2, 60000) : 2000;
    WriteLog(1, u"message centre: the web login failed; asked again in %d s", m_nWebLoginRetryMs / 1000);
    SetTimer(TIMER_WEB_LOGIN_RETRY, static_cast<UINT>(m_nWebLoginRetryMs));
}

// Takes each finished request on to its next step. A failed login is tried again; a failed list or
// message ends its chain and leaves the lists as they are.
void CWebPageDlg1::OnDownloadDone(BOOL ok, int requestId)
{
    const bool login = requestId == 0 || (requestId > 0 && requestId % 100 == 0);
    if (!ok) {
        if (login) RetryWebLogin();
        return;
    }
    const bool list = requestId == 2 || requestId == 3;
    const bool detail = requestId == 1 || (requestId > 100 && requestId % 100 != 0);
    if (login) {
        // The answer holds the session: read, then emptied.
        std::string text;
        const CString file = AnswerFileOf(requestId);
        ReadAnswerFile(file, 64 * 1024, text);
        EmptyAnswerFile(file);
        std::string line = FirstLine(text);
        // The line is cut before it is searched, so a value beyond this length counts as not
        // there.
        if (line.size() > kLoginLineMax) line.resize(kLoginLineMax);
        if (line.find(kLoginSuccessMark) == std::string::npos) {
            RetryWebLogin();
            return;
        }
        const std::string token = FindJsonTextValue(line, "token");
        const std::string sid = FindJsonTextValue(line, "sid");
        long long expiry = 0;
        if (FindJsonNumberValue(line, "expireTime", expiry)) m_nWebLoginExpiry = expiry;
        // Both values are needed: the sid goes into this window's queries, and the token is what
        // the message session waits for.
        if (token.empty() || sid.empty()) {
            RetryWebLogin();
            return;
        }
        m_nWebLoginRetryMs = 0;
        KillTimer(TIMER_WEB_LOGIN_RETRY);
        CConfig* cfg = CConfig::GetInstance();
        cfg->SetWebToken(CString(sid.c_str()), static_cast<int64_t>(std::time(nullptr)));
        cfg->m_strWebToken = CString(token.c_str());
        if (m_bLoadLists) {
            // Used up at once, so that a later login made for a clicked row goes to that row
            // instead of loading the lists again.
            m_bLoadLists = 0;
            CString url;
            url.Format(u"%s/queryPrivateMsg/queryAll?_sid=%s&_trunc=-1&_limit=20&_skip=0&timeField=updatetime&sort=-1"
                       u"&orderByWeight=false&channel=%s&platform=%s",
                       cfg->GetMessageServerUrl(), UrlEncodeToCString(CString(sid.c_str())),
                       UrlEncodeToCString(u"{\"KITU\":1}"), UrlEncodeToCString(u"{\"RAVN5\":1}"));
            Send(url, 2);
        } else if (m_nPendingRow > 0) {
            const int row = m_nPendingRow;
            // Cleared before the call because OpenMessage may store the row anew when it has to
            // log in again.
            m_nPendingRow = -1;
            OpenMessage(row);
        }
        return;
    }
    if (list) {
        const std::string text = TakeAnswer(AnswerFileOf(requestId), kNoticeAnswerMax);
        // A refused list leaves the rows already shown in place.
        if (!IsSuccessAnswer(text)) {
            WriteLog(1, u"CWebPageDlg1::LoginWeb ShowNotice2 type(%d) fail ！", requestId);
            return;
        }
        if (requestId == 3) {
            ParsePublicNotices(text);
            return;
        }
        // The public list starts at its newest notice: the number of private
        // messages says nothing about how many public ones to pass over.
        ParsePrivateMessages(text);
        m_nPublicSkip = 0;
        // A notice asked for (the pop-up's link) is mostly a public one: the
        // person sees it, not the newest private message. Without private
        // messages the public notices are still listed and opened.
        m_bOpenFromPublic = m_private.empty() || (m_nRequestedMessage != 0 && m_nPendingRow <= 0);
        // Without a pending row, 0 or -1 becomes 1, the first private message.
        if (!m_bOpenFromPublic) OpenMessage(std::max(m_nPendingRow, 1));
        // The public list follows 100 ms later through the timer, with a request number and an
        // answer file of its own.
        SetTimer(TIMER_PUBLIC_NOTICES, 100);
        m_nPendingRow = -1;
        return;
    }
    if (detail) {
        const std::string text = TakeAnswer(AnswerFileOf(requestId), kNoticeAnswerMax);
        if (!IsSuccessAnswer(text)) {
            WriteLog(1, u"CWebPageDlg1::LoginWeb ShowDetail type(%d) fail ！", requestId);
            return;
        }
        ShowDetail(text);
    }
}

CString CWebPageDlg1::ReadIdsFile() const { return NoticeAccountIniPath(); }

void CWebPageDlg1::LoadReadIds(int)
{
    // The ids belong to the account: another account reads its own.
    const CString user = CConfig::GetInstance()->GetUserName();
    // For the same user the copy in memory is kept, which may hold marks the file could not take.
    // An empty copy is read again.
    if (!m_strReadIds.empty() && user == m_strIniSection) return;
    m_strIniSection = user;
    m_strReadIds.clear();
    if (user.IsEmpty()) return;
    // The extra character leaves room for the terminating null, which the profile call counts in
    // the size.
    m_strReadIds = GetPrivateProfileCString(user.GetString(), u"LastReadId1", u"", ReadIdsFile().GetString(),
                                            static_cast<DWORD>(kReadIdsMax + 1))
                       .ToUtf8();
}

void CWebPageDlg1::SaveReadIds(const std::string& newIds)
{
    // Without a user name there is no section to write to, so nothing is remembered.
    if (newIds.empty() || m_strIniSection.IsEmpty()) return;
    // The copy in memory is brought up to date first, so the marks hold for this run even if the
    // file cannot be written.
    m_strReadIds = AppendReadIds(m_strReadIds, newIds);
    if (!WritePrivateProfileString(m_strIniSection.GetString(), u"LastReadId1",
                                   CString(m_strReadIds.c_str()).GetString(), ReadIdsFile().GetString()))
        WriteLog(1, u"message centre: the read marks could not be saved");
}

int CWebPageDlg1::ParsePrivateMessages(const std::string& text)
{
    std::vector<tagMessageItem> items;
    std::string newIds;
    // Besides the items, the parser reports the ids not seen before and, in its last argument, the
    // row of the message asked for.
    const int n = ParseMessageList(text, true, m_strReadIds, m_nRequestedMessage, g_nDisplayTimeZone, items, newIds,
                                   m_nPendingRow);
    // A negative result means the text could not be used: the messages already held stay and are
    // drawn again.
    if (n < 0) {
        BuildPrivateMessageList();
        return 0;
    }
    m_private = std::move(items);
    BuildPrivateMessageList();
    if (n > 0) SaveReadIds(newIds);
    return n;
}

void CWebPageDlg1::ParsePublicNotices(const std::string& text)
{
    std::vector<tagMessageItem> items;
    std::string newIds;
    // A row number within the public list alone, kept apart from m_nPendingRow, which belongs to
    // the whole list.
    int publicRow = 0;
    const int n =
        ParseMessageList(text, false, m_strReadIds, m_nRequestedMessage, g_nDisplayTimeZone, items, newIds, publicRow);
    if (n >= 0) m_public = std::move(items);
    // Drawn even when parsing failed, from whatever the two lists hold then.
    const int total = BuildMessageList();
    if (n > 0 && total > 0) SaveReadIds(newIds);
    // The flag was set when the private list came. If a private message was opened then, the
    // public answer just completes the list.
    if (!m_bOpenFromPublic) return;
    // Cleared first, so one answer opens one message. A requested notice in public row 2 behind 3
    // private messages is opened as row 5.
    m_bOpenFromPublic = false;
    // The notice asked for, else the first row of the list.
    if (publicRow > 0)
        OpenMessage(static_cast<int>(m_private.size()) + publicRow);
    else if (total > 0)
        OpenMessage(1);
    else
        ShowDetailPage(nullptr, 1);
}

void CWebPageDlg1::SetElementHtmlText(const CString& id, const CString& html) { m_view.SetElementHtml(id, html); }

namespace {

CString NewMarkImage()
{
    return u"<img src=\"" + HtmlEscape(FileAddress(GetAppFolder() + u"webdlg/images/new.png", 0)) + u"\" alt=\"\">";
}

} // namespace

// Draws the private rows alone, before any public ones are known. BuildMessageList writes to the
// same page element, so the later call replaces the earlier one.
void CWebPageDlg1::BuildPrivateMessageList()
{
    CString html = u"<ul>";
    if (m_private.empty()) html += BuildPlaceholderRow(0, NowText());
    const CString mark = NewMarkImage();
    for (size_t i = 0; i < m_private.size(); ++i) html += BuildRowHtml(static_cast<int>(i + 1), m_private[i], mark);
    SetElementHtmlText(u"content-i3", html + u"</ul>");
}

// Draws both lists as one, private rows first, and returns the number of rows. The numbers have to
// agree with OpenMessage and MarkMessageRead, which split a row at the private count in the same
// way.
int CWebPageDlg1::BuildMessageList()
{
    CString html = u"<ul>";
    const CString mark = NewMarkImage();
    const int privateCount = static_cast<int>(m_private.size());
    for (int i = 0; i < privateCount; ++i) html += BuildRowHtml(i + 1, m_private[static_cast<size_t>(i)], mark);
    for (size_t j = 0; j < m_public.size(); ++j)
        html += BuildRowHtml(privateCount + static_cast<int>(j) + 1, m_public[j], mark);
    const int total = privateCount + static_cast<int>(m_public.size());
    if (total == 0) html += BuildPlaceholderRow(0, NowText());
    SetElementHtmlText(u"content-i3", html + u"</ul>");
    return total;
}

// Puts a single loading row in place of the list until an answer arrives.
void CWebPageDlg1::ResetMessageList()
{
    m_private.clear();
    CString row;
    row.Format(u"<li><a href=\"#\" ><div class=\"n-con\"><p align=\"left\"><div id=ButtonList%d class=\"biaot\">%s"
               u"<span class=\"time\">%s</span></div></p></div></a></li>",
               1, HtmlEscape(LoadLangText(IDS_NOTICE_LOADING)), HtmlEscape(NowText()));
    SetElementHtmlText(u"content-i3", u"<ul>" + row + u"</ul>");
    if (IsWindowVisible()) ShowDetailPage(nullptr, 1);
}

// Takes the new mark off a row and draws the list again; false means the row does not exist or had
// no mark. It writes no file: the ids were saved when the list was parsed.
bool CWebPageDlg1::MarkMessageRead(int row)
{
    const int privateCount = static_cast<int>(m_private.size());
    tagMessageItem* item = nullptr;
    if (row >= 1 && row <= privateCount)
        item = &m_private[static_cast<size_t>(row - 1)];
    else if (row > privateCount && row - privateCount <= static_cast<int>(m_public.size()))
        item = &m_public[static_cast<size_t>(row - privateCount - 1)];
    if (!item || !item->bNew) return false;
    item->bNew = 0;
    // The whole list is drawn again from the items, the opened row without
    // its mark: what a later page load shows is the same.
    if (m_public.empty())
        BuildPrivateMessageList();
    else
        BuildMessageList();
    return true;
}

// Shows the message of a detail answer. If the text cannot be parsed, the page on the right stays
// as it is.
bool CWebPageDlg1::ShowDetail(const std::string& text)
{
    tagMessageItem item;
    bool found = false;
    if (!ParseMessageDetail(text, g_nDisplayTimeZone, item, found)) return false;
    ShowDetailPage(&item, 0);
    return true;
}

// Chooses one of three pages: the message if the item has an id above 0, the no-news page if there
// is no such item but noNews is set or the item has no id, and the busy page if neither is given.
void CWebPageDlg1::ShowDetailPage(const tagMessageItem* item, int noNews)
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const CString folder = GetAppFolder() + u"webdlg/";
    CString address;
    if (item || noNews) {
        std::string templ;
        // Without its template no page can be built, and the frame keeps what it shows.
        if (!ReadTemplate(folder + (white ? u"right_template_white.html" : u"right_template.html"), templ)) return;
        std::string page;
        CString out;
        if (item && item->id > 0) {
            // Only an "http://" body is an address; anything else is HTML.
            const bool isBody = item->content.rfind("http://", 0) != 0;
            page = BuildDetailPage(templ, item->title, item->time, item->content, isBody);
            out = folder + (white ? u"right_white.html" : u"right.html");
        } else {
            page =
                BuildDetailPage(templ, LoadLangText(IDS_NOTICE_NO_NEWS).ToUtf8(), std::string(), std::string(), true);
            out = folder + (white ? u"right_noNews_white.html" : u"right_noNews.html");
        }
        if (!WritePageFile(out, page)) {
            WriteLog(1, u"message centre: the detail page could not be written");
            return;
        }
        m_strDetailPage = out;
        // The count goes up at each page written, so the frame gets an address it has not had,
        // though the file name is the same.
        address = FileAddress(out, ++m_nDetailSerial);
    } else {
        m_strDetailPage.Empty();
        address = BusyPage();
    }
    CString frame;
    // The text goes through Format, so 100%% comes out as 100%. The address is escaped because it
    // stands inside an HTML attribute.
    frame.Format(u"<iframe id=\"mainiframe\" name=\"mainiframe\" width=\"100%%\" height=\"540\" frameborder=\"0\" "
                 u"marginheight=\"0\" marginwidth=\"0\" src=\"%s\"></iframe>",
                 HtmlEscape(address));
    SetElementHtmlText(u"zq_right", frame);
}

void CWebPageDlg1::OnElementClick(const CString& id)
{
    if (id == u"ButtonOK" || id == u"ButtonCancel") {
        ShowWindow(SW_HIDE);
        return;
    }
    if (id.Find(u"ButtonList") != 0) return;
    // The prefix "ButtonList" has 10 characters, so "ButtonList12" leaves "12". At most three
    // digits are accepted, which keeps the number far from an overflow.
    const CString digits = id.Mid(10);
    if (digits.IsEmpty() || digits.GetLength() > 3) return;
    for (int i = 0; i < digits.GetLength(); ++i)
        if (digits[i] < u'0' || digits[i] > u'9') return;
    const int row = std::atoi(digits.ToUtf8().c_str());
    // 120 is the most the two queries can bring: 20 private messages and 100 public notices.
    if (row < 1 || row > 120) return;
    if (m_private.empty()) {
        ShowDetailPage(nullptr, 1);
        return;
    }
    MarkMessageRead(row);
    OpenMessage(row);
}

void CWebPageDlg1::OnBeforeNavigate2(const CString& url, BOOL, BOOL* cancel)
{
    // These marked addresses are commands of the page, not places to go. They are tested before
    // the scheme, so they are not passed to the desktop's browser.
    if (Contains(url, kNoticeNoopUrl) || Contains(url, kNoticeCategoryUrl) || Contains(url, kNoticeShareUrl)) {
        *cancel = TRUE;
        return;
    }
    if (Contains(url, kNoticeCloseUrl)) {
        *cancel = TRUE;
        ShowWindow(SW_HIDE);
        return;
    }
    // The lower-case copy is for the test alone; the address is handed on as it came, because
    // paths can depend on upper and lower case.
    CString lower = url;
    lower.MakeLower();
    if (lower.Find(u"http://") >= 0 || lower.Find(u"https://") >= 0) {
        // Only an address whose scheme is http or https leaves, and only for
        // the desktop's browser.
        *cancel = TRUE;
        OpenLinkInDesktop(url);
        return;
    }
    // The page and its frames show the program's own pages only.
    if (!IsAllowedPageAddress(url)) *cancel = TRUE;
}

// ---- the latest-notice page ----------------------------------------------------------------------------

CWebPageDlg::CWebPageDlg() : CDialog(IDD_LATEST_NOTICE, nullptr), m_view(this) {}

CWebPageDlg::~CWebPageDlg()
{
    // As in the message centre, the senders of messages are stopped before the window they send to
    // is destroyed.
    if (GetSafeHwnd()) CData::GetInstance()->RemoveObserver(GetSafeHwnd());
    m_pDownload.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWebPageDlg::CreateHidden()
{
    // The template is hidden: the dialog first appears when it is shown.
    return Create(IDD_LATEST_NOTICE, nullptr);
}

BOOL CWebPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_view.CreateFromPlaceholder(IDC_NOTICE_VIEW, this)) m_view.m_nContextMenuMode = 0;
    CentreWindow(this, 850, 550);
    SetWindowText(LoadLangText(IDS_NOTICE_LATEST).GetString());
    // The notices' times follow the display time zone.
    CData::GetInstance()->AddObserver(GetSafeHwnd());
    LoadReadState();
    // Stored in the view now and put into the page when it has loaded, like the check box that
    // LoadReadState has just built.
    m_view.SetElementHtml(u"zq_text2", HtmlEscape(LoadLangText(IDS_NOTICE_CLOSE)));
    if (m_view.GetSafeHwnd()) m_view.Navigate2(GetAppFolder() + u"webdlg/WebPageDlg.htm", 0);
    return TRUE;
}

LRESULT CWebPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HTTP_DOWNLOAD_DONE: OnDownloadDone(static_cast<BOOL>(wParam), static_cast<int>(lParam)); return 0;
    case WM_DATA_CHANGED:
        // The stored notices get new times without another request, unlike the message centre,
        // which loads its lists again.
        if (wParam == DC_TIME_ZONE) RetimeMessageItems(m_notices, g_nDisplayTimeZone);
        return 0;
    case WM_CLOSE: ShowWindow(SW_HIDE); return 0;
    case WM_SIZE:
        if (m_view.GetSafeHwnd()) {
            CRect rc;
            GetClientRect(&rc);
            m_view.MoveWindow(0, 0, rc.Width(), rc.Height(), TRUE);
        }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

CString CWebPageDlg::AnswerFileOf(int requestNo) const
{
    // The single notice and the list have separate files, so one answer cannot overwrite the
    // other.
    return AnswerFilePath(requestNo == 1 ? u"webmsgD.txt" : u"webmsg.txt");
}

void CWebPageDlg::Send(const CString& url, int requestNo)
{
    if (!m_pDownload) m_pDownload = std::make_unique<CHttpFileDownload>();
    if (!StartWebDownload(*m_pDownload, url, AnswerFileOf(requestNo), requestNo, GetSafeHwnd()))
        WriteLog(1, u"latest notices: request %d could not start", requestNo);
}

void CWebPageDlg::LoadReadState()
{
    // The section name is kept, so QueryLatestNotices can tell that another user has logged in.
    // Without a user the box starts unticked.
    m_strAccountSection = CConfig::GetInstance()->GetUserName();
    m_nSkipOldMsg = m_strAccountSection.IsEmpty()
        ? 0
        : static_cast<int>(GetPrivateProfileInt(m_strAccountSection.GetString(), u"SkipOldMsg", 0,
                                                NoticeAccountIniPath().GetString()));
    UpdateSkipCheckBox();
}

void CWebPageDlg::UpdateSkipCheckBox()
{
    // The element is written whole, with the tick taken from m_nSkipOldMsg; the state of the box
    // in the page is never read back.
    const CString html = CString(u"<div> <input type=\"checkbox\" class=\"vcen\" id=\"zq_chk1\" ") +
        (m_nSkipOldMsg ? u"checked " : u"") + u"/>" + HtmlEscape(LoadLangText(IDS_NOTICE_SKIP_OLD)) + u"</div>";
    m_view.SetElementHtml(u"zq_text1", html);
}

void CWebPageDlg::OnSkipOldMsgClick()
{
    // The browser has already changed the tick, so the value is turned over to match and the box
    // is not drawn again. Without a user it holds for this run alone.
    m_nSkipOldMsg = m_nSkipOldMsg ? 0 : 1;
    if (m_strAccountSection.IsEmpty()) return;
    WritePrivateProfileString(m_strAccountSection.GetString(), u"SkipOldMsg", m_nSkipOldMsg ? u"1" : u"0",
                              NoticeAccountIniPath().GetString());
}

void CWebPageDlg::RefreshLanguage()
{
    SetWindowText(LoadLangText(IDS_NOTICE_LATEST).GetString());
    m_view.SetElementHtml(u"zq_text2", HtmlEscape(LoadLangText(IDS_NOTICE_CLOSE)));
    UpdateSkipCheckBox();
}

// Hides the page and asks for the 10 newest notices by creation time. This query carries no
// session id, so it need not wait for the web login.
void CWebPageDlg::QueryLatestNotices()
{
    // The account may have changed since the page was made.
    if (CConfig::GetInstance()->GetUserName() != m_strAccountSection) LoadReadState();
    UpdateSkipCheckBox();
    ShowWindow(SW_HIDE);
    CConfig* cfg = CConfig::GetInstance();
    // Without a message server no request is sent, and the page stays hidden.
    if (cfg->GetMessageServerUrl().IsEmpty()) return;
    const CString doc = u"{\"companyId\":" + CompanyJson() + u",\"type.column\":\"4\",\"lang\":\"" + LangValue() +
        u"\",\"channel.KITU\":\"1\"}";
    Send(BuildMessageQueryUrl(cfg->GetMessageServerUrl(), CString(), 10, 0, doc, u"{\"createtime\":-1}"), 2);
}

void CWebPageDlg::QueryNoticeDetail(int64_t dataid)
{
    CString sid;
    int64_t issued = 0;
    CConfig* cfg = CConfig::GetInstance();
    cfg->GetWebSession(sid, issued);
    CString doc;
    doc.Format(u"{\"dataid\":%d}", static_cast<int>(static_cast<uint32_t>(dataid)));
    m_nDetailAsked = dataid;
    Send(BuildMessageQueryUrl(cfg->GetMessageServerUrl(), sid, 1, 0, doc, u"{\"createtime\":-1}"), 1);
}

void CWebPageDlg::OnDownloadDone(BOOL ok, int requestNo)
{
    if (!ok) return;
    if (requestNo == 2) {
        const std::string text = TakeAnswer(AnswerFileOf(2), kNoticeAnswerMax);
        // A refused answer leaves the earlier notices in place, and the first of them is then
        // asked for below.
        if (IsSuccessAnswer(text)) m_notices = ParseNoticeList(text, g_nDisplayTimeZone);
        if (!m_notices.empty()) QueryNoticeDetail(m_notices.front().id);
        return;
    }
    if (requestNo == 1) {
        const std::string text = TakeAnswer(AnswerFileOf(1), kNoticeAnswerMax);
        // The text of the notice is checked and counted here but not kept.
        if (IsSuccessAnswer(text)) ++m_nDetailAnswers;
    }
}

void CWebPageDlg::OnElementClick(const CString& id)
{
    if (id == u"ButtonOK" || id == u"ButtonCancel")
        ShowWindow(SW_HIDE);
    else if (id == u"zq_chk1")
        OnSkipOldMsgClick();
}

void CWebPageDlg::OnBeforeNavigate2(const CString& url, BOOL, BOOL* cancel)
{
    if (Contains(url, kNoticeCloseUrl) || Contains(url, kNoticeHideUrl)) {
        *cancel = TRUE;
        ShowWindow(SW_HIDE);
        return;
    }
    CString lower = url;
    lower.MakeLower();
    // An address that is not on the web has to be one of the allowed pages; a web address is
    // cancelled here and opened on the desktop.
    if (lower.Find(u"http://") < 0 && lower.Find(u"https://") < 0) {
        if (!IsAllowedPageAddress(url)) *cancel = TRUE;
        return;
    }
    *cancel = TRUE;
    OpenLinkInDesktop(url);
}

// ---- the holder ----------------------------------------------------------------------------------------

CNoticePageHolder::CNoticePageHolder()
    : m_pLatest(std::make_unique<CWebPageDlg>()), m_pCentre(std::make_unique<CWebPageDlg1>())
{
    // A window that could not be made is logged and its object stays, which is why callers test
    // the handle as well as the pointer.
    if (!m_pLatest->CreateHidden()) WriteLog(1, u"the latest-notice page could not be created");
    if (!m_pCentre->CreateHidden()) WriteLog(1, u"the message centre could not be created");
}

CNoticePageHolder::~CNoticePageHolder() = default;

// Null until the pages have been made. Use this where the pages should not come into being just by
// asking.
CNoticePageHolder* GetNoticePageHolder() { return Holder().get(); }

// Makes both pages at the first call and returns the same holder afterwards, until it is released.
CNoticePageHolder* MakeNoticePageHolder()
{
    if (!Holder()) Holder() = std::make_unique<CNoticePageHolder>();
    return Holder().get();
}

// Destroys both windows with their downloads; a later MakeNoticePageHolder starts with new ones.
void ReleaseNoticePages() { Holder().reset(); }

void RefreshNoticePagesLanguage()
{
    CNoticePageHolder* h = GetNoticePageHolder();
    // Pages that do not exist yet need nothing: they read the language when they are made.
    if (!h) return;
    if (CWebPageDlg* page = h->GetLatestPage(); page && page->GetSafeHwnd()) page->RefreshLanguage();
    if (CWebPageDlg1* centre = h->GetMessageCentre(); centre && centre->GetSafeHwnd()) centre->RefreshLanguage();
}

void RefreshNoticePagesSkin()
{
    CNoticePageHolder* h = GetNoticePageHolder();
    CWebPageDlg1* centre = h ? h->GetMessageCentre() : nullptr;
    if (!centre || !centre->GetSafeHwnd()) return;
    // The page is loaded also while the centre is hidden. This records the new skin, so the call
    // below does not load it a second time.
    centre->LoadSkinPage();
    // On the message it was opened on, as at a reload for the clock.
    if (centre->IsWindowVisible()) centre->ShowMessageCenter(centre->m_nRequestedMessage);
}

// Asks without making the pages: no holder means not shown.
bool IsLatestNoticePageShown()
{
    CNoticePageHolder* h = GetNoticePageHolder();
    CWebPageDlg* page = h ? h->GetLatestPage() : nullptr;
    return page && page->GetSafeHwnd() && page->IsWindowVisible();
}

// Starts the round in the background: the centre is hidden and fetches a token if there is none,
// and the latest-notice page asks for its list. Neither waits for the other.
void StartNoticeQuery()
{
    CNoticePageHolder* h = MakeNoticePageHolder();
    if (CWebPageDlg1* centre = h->GetMessageCentre(); centre && centre->GetSafeHwnd()) {
        centre->ShowWindow(SW_HIDE);
        centre->LoginForMessages();
    }
    if (CWebPageDlg* page = h->GetLatestPage(); page && page->GetSafeHwnd()) page->QueryLatestNotices();
}

void OpenMessageCentre(int messageId)
{
    CNoticePageHolder* h = MakeNoticePageHolder();
    CWebPageDlg* page = h->GetLatestPage();
    CWebPageDlg1* centre = h->GetMessageCentre();
    if (!page || !centre || !centre->GetSafeHwnd()) return;
    // The latest-notice page gives way, so the two windows are not on the screen together.
    if (page->GetSafeHwnd()) page->ShowWindow(SW_HIDE);
    centre->ShowMessageCenter(messageId);
}
