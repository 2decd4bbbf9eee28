/*
 * Shows the trade report, the news pages and the calendar in embedded browser views, and runs the
 * two-step web login behind the trade report and the account pages. ShowPage loads a page by its
 * type, but type 0 starts the login: BuildWebLoginUrl downloads the login answer into a file, and
 * OnDownloadDone reads it, asks for the registration and is called again for that answer. Requests
 * 0 and 1 are those two steps for the trade report; numbers from 100 up carry them for account
 * pages. The report address then waits in m_strPendingReport until a posted message opens it in a
 * modal CDlgWkeReport. Tokens are shared through CConfig, answers through files named after the
 * window's serial.
 */
#include "web/ReportHtml.h"
#include "win/AppContext.h"

#include "core/Base64.h"
#include "core/BehaviorReport.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpFileDownload.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/Md5.h"
#include "core/Rsa.h"
#include "marketdata/MarketFormat.h"
#include "orders/TradeEntry.h"
#include "platform/TextRes.h"
#include "shell/DlgHotKey.h"
#include "shell/MainFrm.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeData.h"
#include "web/WebText.h"
#include "win/AppFolder.h"
#include "win/QtString.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <ctime>
#include <vector>

namespace {

// Stays: a provider slot the composition fills at start-up.
IWebLoginSite* g_webLoginSite = nullptr;
// The report window open in the current context, and the next window's number.
struct tagReportState
{
    // Not owned: CDlgWkeReport enters itself in OnInitDialog and takes itself out in its
    // destructor.
    CDlgWkeReport* pOpenReport = nullptr;
    // Only counts up, so a serial is not given twice in one context; serial 0 means the plain file
    // names.
    int nNextReportSerial = 0;
};
constinit CContextSlot<tagReportState> kReportStateSlot;
// Both macros read like variables but call State() at each use, so they follow the context that is
// current at that moment.
#define g_openReport (kReportStateSlot.State().pOpenReport)
#define g_nextReportSerial (kReportStateSlot.State().nNextReportSerial)

// The answers the chain reads: the first line of each, at most this long.
constexpr size_t kLoginAnswerMax = 2047;
constexpr size_t kRegisterAnswerMax = 1023;
// No history entry. The engine's cache stays: clearing it for every
// navigation (what the cache flags do here) stalls a load that a second
// navigation follows at once, as the busy page and its address do.
constexpr DWORD kNavFlags = navNoHistory;
// Compared as raw text, so an answer with a space after the colon does not count as a success.
constexpr char kSuccessMark[] = "\"code\":\"success\"";

// Made hidden (no WS_VISIBLE) by its owners, shown with a page.
const DialogTemplate kReportHtmlTemplate{IDD_REPORT_HTML,
                                         600,
                                         213,
                                         u"",
                                         8,
                                         true,
                                         {
                                             {IDC_REPORT_HTML_VIEW, u"STATIC", 0, 0, 600, 213, 0, u""},
                                         },
                                         false};
RAVN5_DIALOG_TEMPLATE(kReportHtmlTemplate);

const DialogTemplate kWkeReportTemplate{IDD_WKE_REPORT,
                                        713,
                                        245,
                                        u"Dialog",
                                        8,
                                        true,
                                        {
                                            {IDC_WKE_REPORT_VIEW, u"STATIC", 0, 0, 713, 245, 0, u""},
                                        }};
RAVN5_DIALOG_TEMPLATE(kWkeReportTemplate);

// A text as a JavaScript string literal.
CString JsString(const CString& text)
{
    // The result includes its own quotes, so callers join it straight into a script: a"b comes out
    // as "a\"b".
    CString out = u"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        // Keeps a closing script tag inside the text from ending a script element, should the
        // literal ever stand in a page.
        case u'<': out += u"\\u003c"; break;
        // U+2028 and U+2029 count as line ends in older JavaScript and would break the literal in
        // two.
        case 0x2028: out += u"\\u2028"; break;
        case 0x2029: out += u"\\u2029"; break;
        // Works on UTF-16 units: a character outside the basic plane goes through as its two
        // halves, in order.
        default: out += CString(std::u16string(1, c).c_str());
        }
    }
    return out + u"\"";
}

// A link as written in the page, made absolute against the page's address.
CString ResolveLink(const CString& base, const char* href)
{
    // Relative means without a scheme, so an address that starts with two slashes also takes the
    // scheme of the base. On the page a/b.html the link c.html becomes a/c.html of the same host.
    const QUrl link = QUrl(QString::fromUtf8(href));
    if (!link.isRelative()) return FromQString(link.toString());
    return FromQString(QUrl(ToQString(base)).resolved(link).toString());
}

// The desktop's opener, or the tests' watcher of it.
void LeaveThroughShell(CZQHtmlView& view, const CString& url)
{
    if (!IsWebLink(url)) return;
    // The flag is forced on for this one call and then put back, so the view's own setting
    // survives.
    const BOOL saved = view.m_bOpenLinksInShell;
    view.m_bOpenLinksInShell = TRUE;
    // The qualified name skips the virtual call. The overrides in CCjrlView and CReportHtmlView
    // end in this function, so a virtual call would recurse without end.
    view.CZQHtmlView::OnLinkClicked(url.ToUtf8().c_str());
    view.m_bOpenLinksInShell = saved;
}

CString LoadErrorPage() { return GetAppFolder() + u"htmlpage/loaderror.html"; }

bool SamePage(const CString& a, const CString& b)
{
    // Resolves "." and ".." in both paths first, so two spellings of one file are equal. The query
    // and the fragment still count.
    return QUrl(ToQString(a)).adjusted(QUrl::NormalizePathSegments) ==
           QUrl(ToQString(b)).adjusted(QUrl::NormalizePathSegments);
}

void CentreOnScreen(CWnd* wnd, int width, int height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the area is the window's own size, which puts it at 0,0. On an available
    // area of 1920 by 1040 a window of 900 by 320 lands at 510,360. A window wider than the area
    // gets a negative offset and sticks out equally on both sides.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    wnd->MoveWindow(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height,
                    FALSE);
}

CString LanguageCode()
{
    // Simplified Chinese is zh_CN; every other language the back office
    // shows in traditional Chinese.
    return CLangPublic::GetInstance()->m_nLangType == 0 ? u"zh_CN" : u"zh_TW";
}

// A sheet of paper with a folded corner, the base of the drawn icons.
void DrawSheet(QPainter& p, const QColor& edge)
{
    // Coordinates are those of the 32 by 32 pixmap. The outline cuts the corner between (21,2) and
    // (27,8), and the triangle below fills in the fold. Pen and brush are left changed, so the
    // caller sets its own before drawing on.
    QPainterPath sheet;
    sheet.moveTo(5, 2);
    sheet.lineTo(21, 2);
    sheet.lineTo(27, 8);
    sheet.lineTo(27, 30);
    sheet.lineTo(5, 30);
    sheet.closeSubpath();
    p.setPen(QPen(edge, 1.2));
    p.setBrush(QColor(0xFB, 0xFB, 0xF8));
    p.drawPath(sheet);
    p.setBrush(QColor(0xD8, 0xD8, 0xD0));
    p.drawPolygon(QPolygonF({QPointF(21, 2), QPointF(21, 8), QPointF(27, 8)}));
}

// The drawn icons: the trade report (a sheet with a rising line), the news
// (a sheet with a headline, a picture and lines of text) and the calendar
// (a leaf with its rings, a red head and the days).
QIcon DrawnReportIcon(int kind)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor edge(0x55, 0x5F, 0x6B), text(0x9A, 0xA2, 0xAC);
    if (kind == REPORT_ICON_CALENDAR) {
        p.setPen(QPen(edge, 1.2));
        p.setBrush(QColor(0xFB, 0xFB, 0xF8));
        p.drawRoundedRect(QRectF(3.5, 5.5, 25, 24), 2.5, 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD9, 0x3A, 0x2F));
        p.drawRect(QRectF(4.2, 6.2, 23.6, 6));
        p.setPen(QPen(edge, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 3), QPointF(10, 8));
        p.drawLine(QPointF(22, 3), QPointF(22, 8));
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                // One day of the 3 by 4 grid, in the middle row and third column, is red. The
                // squares run from x 7 to 25 and from y 15 to 27, inside the leaf drawn above.
                p.setBrush(r == 1 && c == 2 ? QColor(0xD9, 0x3A, 0x2F) : text);
                p.drawRect(QRectF(7 + 5 * c, 15 + 4.5 * r, 3, 3));
            }
    } else if (kind == REPORT_ICON_NEWS) {
        DrawSheet(p, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2B, 0x33, 0x3D));
        p.drawRect(QRectF(8, 6, 11, 3));
        p.setBrush(QColor(0xE8, 0x8A, 0x1A));
        p.drawRect(QRectF(8, 12, 7, 6));
        p.setBrush(text);
        for (int y : {12, 15})
            p.drawRect(QRectF(17, y, 7, 1.6));
        for (int y : {21, 24, 27})
            p.drawRect(QRectF(8, y - 0.5, 16, 1.6));
    } else {
        DrawSheet(p, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1E, 0x6F, 0xD9));
        p.drawRect(QRectF(8, 6, 11, 3));
        p.setBrush(text);
        p.drawRect(QRectF(8, 11, 16, 1.6));
        p.setPen(QPen(QColor(0x1A, 0x9A, 0x4A), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(8, 26), QPointF(13, 20), QPointF(17, 23), QPointF(24, 15)}));
    }
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pixmap);
}

QIcon ReportIcon(int kind)
{
    // Three sources in turn: the configured picture, for the default kind also the program's own
    // icon file, and last the drawn icon. The news and calendar kinds go from a missing picture
    // straight to the drawing.
    CClientConfig* cc = CClientConfig::GetInstance();
    CString path = cc->GetPicturePath(kind == REPORT_ICON_NEWS       ? PIC_HTML_NEWS_LOGO
                                      : kind == REPORT_ICON_CALENDAR ? PIC_HTML_CALENDAR_LOGO
                                                                     : PIC_HTML_LOGO);
    if (kind == REPORT_ICON_DEFAULT && (path.IsEmpty() || !QFileInfo::exists(ToQString(path))))
        path = GetAppFolder() + u"img/html-logo.ico";
    if (!path.IsEmpty() && QFileInfo::exists(ToQString(path))) {
        const QIcon icon(ToQString(path));
        // A file that exists but gives a null icon falls through to the drawing as well.
        if (!icon.isNull()) return icon;
    }
    return DrawnReportIcon(kind);
}

int CurrentLanguage() { return CTextRes::GetInstance()->GetLangType(); }

} // namespace

// The pointer is borrowed and not deleted here, so the site must outlive its use. While it is
// null, BuildWebLoginAddress fails with the text for a bad API user.
void SetWebLoginSite(IWebLoginSite* site) { g_webLoginSite = site; }
IWebLoginSite* GetWebLoginSite() { return g_webLoginSite; }

CString LocalCalendarPage() { return GetAppFolder() + u"htmlpage/cjrl.html"; }

CString BusyPage()
{
    return u"file://" + GetAppFolder() +
           (CConfig::GetInstance()->IsWhiteSkin() ? u"htmlpage/busy_white.html" : u"htmlpage/busy.html");
}

// ---- the hot-key help view --------------------------------------------------------------------------

void CCjrlView::OnInitialUpdate()
{
    CZQHtmlView::OnInitialUpdate();
    m_nContextMenuMode = 0;
}

void CCjrlView::OnLinkClicked(const char* url)
{
    if (!url) return;
    // The dialog that holds the view has no use for a link: an http(s) link
    // opens in the desktop's browser.
    CString base;
    if (GetBrowser()) base = GetBrowser()->GetLocationURL();
    // Without a browser the base is empty, so a relative link stays relative.
    LeaveThroughShell(*this, ResolveLink(base, url));
}

// InvokeExternal must answer each name listed here; it returns E_NOTIMPL for others.
std::vector<std::string> CCjrlView::OnGetExternal() { return {"GetMoreNews", "ClickItem"}; }

HRESULT CCjrlView::InvokeExternal(const std::string& method, const std::vector<CString>&, CString&)
{
    if (method == "GetMoreNews") {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        // The page is reloaded only while the main window exists, but the script gets S_OK either
        // way. "ClickItem" is accepted and does nothing.
        if (frame && ::IsWindow(frame->GetSafeHwnd())) Navigate2(LocalCalendarPage(), 0);
        return S_OK;
    }
    return method == "ClickItem" ? S_OK : E_NOTIMPL;
}

CWnd* CreateHotKeyHelpView(CWnd* parent, const CRect& rect, const CString& url)
{
    auto view = std::make_unique<CCjrlView>();
    // Until the release at the end the pointer owns the view, so a failure here deletes it and the
    // caller gets null.
    if (!parent || !view->Create(parent, rect, IDC_HOT_KEY_HELP)) return nullptr;
    // Called by hand before the first navigation, so the view's settings are in place when the
    // page loads.
    view->OnInitialUpdate();
    if (view->GetBrowser()) view->GetBrowser()->put_Silent(true);
    view->Navigate2(url, 0);
    return view.release();
}

// ---- the report view ----------------------------------------------------------------------------------

void CReportHtmlView::OnInitialUpdate()
{
    CZQHtmlView::OnInitialUpdate();
    m_nContextMenuMode = 0;
    // CDlgWkeReport clears this flag in its constructor, because its first page is the report
    // itself.
    if (m_bCalendarFirst) Navigate2(LocalCalendarPage(), 0);
}

void CReportHtmlView::OnLinkClicked(const char* url)
{
    if (!url) return;
    CString base;
    if (GetBrowser()) base = GetBrowser()->GetLocationURL();
    const CString address = ResolveLink(base, url);
    if (!IsWebLink(address)) return;
    // A page of the program's hosts stays here (no history, no cache); the
    // view shows no other host, so those leave for the desktop's browser.
    if (IsAllowedPageAddress(address)) {
        // Forgets the last failure before a new load; OnDocumentComplete fills in the error page
        // only while this is set.
        m_strFailed.Empty();
        Navigate2(address, kNavFlags);
        return;
    }
    LeaveThroughShell(*this, address);
}

std::vector<std::string> CReportHtmlView::OnGetExternal() { return {"GetMoreNews", "ClickItem"}; }

HRESULT CReportHtmlView::InvokeExternal(const std::string& method, const std::vector<CString>&, CString&)
{
    if (method == "GetMoreNews") {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        if (frame && ::IsWindow(frame->GetSafeHwnd())) Navigate2(LocalCalendarPage(), 0);
        return S_OK;
    }
    return method == "ClickItem" ? S_OK : E_NOTIMPL;
}

void CReportHtmlView::OnDocumentComplete(LPCTSTR url)
{
    CZQHtmlView::OnDocumentComplete(url);
    // Fills the page only when the document is the error page and OnLoadFailed has left an
    // address; other documents are left alone.
    if (m_strFailed.IsEmpty() || !GetBrowser() || !SamePage(CString(url), u"file://" + LoadErrorPage())) return;
    // The error page of the program: the reason, the address and a retry.
    CString script;
    // Texts and addresses go through JsString and are set as textContent or an attribute, so
    // quotes or markup in them stay text. The element ids must match those in loaderror.html.
    script += u"document.title=" + JsString(LoadLangText(IDS_PAGE_FAILED_TITLE)) + u";";
    script += u"document.getElementById('title').textContent=" + JsString(LoadLangText(IDS_PAGE_FAILED_TITLE)) + u";";
    script += u"document.getElementById('lead').textContent=" + JsString(LoadLangText(IDS_PAGE_FAILED_LEAD)) + u";";
    script += u"document.getElementById('address').textContent=" + JsString(AddressForLog(m_strFailed)) + u";";
    script += u"document.getElementById('hint').textContent=" + JsString(LoadLangText(IDS_PAGE_FAILED_HINT)) + u";";
    // The retry link carries the full address, while the address line above shows the form that
    // AddressForLog returns.
    script += u"var r=document.getElementById('retry');r.textContent=" + JsString(LoadLangText(IDS_PAGE_RETRY)) +
              u";r.setAttribute('href'," + JsString(m_strFailed) + u");";
    GetBrowser()->ExecScript(script);
}

void CReportHtmlView::OnBeforeNavigate2(LPCTSTR url, BOOL userClick, BOOL* cancel)
{
    // The base class goes first because it may cancel the navigation.
    CZQHtmlView::OnBeforeNavigate2(url, userClick, cancel);
    // Remembers the latest navigation that was let through; a null cancel pointer counts as let
    // through. OnLoadFailed compares with this address.
    if (!cancel || !*cancel) m_strStarted = CString(url);
}

void CReportHtmlView::OnLoadFailed(const CString& url)
{
    // A load that a newer navigation replaced is no failure; the error page
    // itself never fails over to itself.
    if (!GetBrowser() || GetBrowser()->IsBusy() || url.IsEmpty() || url == u"about:blank") return;
    // When the busy page is followed at once by a news page, m_strStarted already holds the news
    // address, so a late failure of the busy page ends here.
    if (!SamePage(url, m_strStarted)) return;
    if (SamePage(url, u"file://" + LoadErrorPage())) return;
    // Must be set before the navigation, since OnDocumentComplete needs it once the error page has
    // loaded.
    m_strFailed = url;
    WriteLog(1, u"report view: the page %s did not load", AddressForLog(url));
    Navigate2(LoadErrorPage(), kNavFlags);
}

// ---- the report window --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgReportHtml, IBaseSkinDialog)
ON_WM_SIZE()
ON_MESSAGE(WM_HTTP_DOWNLOAD_DONE, OnDownloadDone)
ON_MESSAGE(WM_REPORT_OPEN_PAGE, OnOpenReportPage)
ON_MESSAGE(WM_REPORT_TELL, OnTell)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
END_MESSAGE_MAP()

CDlgReportHtml::CDlgReportHtml(CWnd* parent) : IBaseSkinDialog(IDD_REPORT_HTML, parent)
{
    // The first window keeps the answer files' names; each further one gets
    // its own, so two chains never read each other's answers.
    m_nSerial = g_nextReportSerial++;
}

CDlgReportHtml::~CDlgReportHtml()
{
    // Reports of downloads still running go nowhere now.
    m_pDownload.reset();
    // Destroyed here, while the members that the message handlers use still exist.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgReportHtml::CreateHidden(CWnd* parent)
{
    // The template is hidden: the dialog first appears when it is shown.
    return Create(IDD_REPORT_HTML, parent);
}

CString CDlgReportHtml::LoginAnswerFile() const
{
    // The first window uses redirect.txt, the window with serial 2 uses redirect_2.txt.
    if (m_nSerial == 0) return AnswerFilePath(u"redirect.txt");
    CString name;
    name.Format(u"redirect_%d.txt", m_nSerial);
    return AnswerFilePath(name);
}

CString CDlgReportHtml::RegisterAnswerFile() const
{
    // The two families do not collide: serial 1 has redirect_1.txt for the login and
    // redirect1_1.txt for the registration, and neither is the first window's redirect1.txt.
    if (m_nSerial == 0) return AnswerFilePath(u"redirect1.txt");
    CString name;
    name.Format(u"redirect1_%d.txt", m_nSerial);
    return AnswerFilePath(name);
}

BOOL CDlgReportHtml::OnInitDialog()
{
    IBaseSkinDialog::OnInitDialog();
    if (m_view.CreateFromPlaceholder(IDC_REPORT_HTML_VIEW, this)) m_view.m_strMsgCaption = LoadLangText(IDS_REPORT_WINDOW);
    // Closing hides the window: its page lets the engine's process go meanwhile.
    if (m_view.GetBrowser()) m_view.GetBrowser()->put_ReleaseWhenHidden(true);
    SetWindowText(LoadLangText(IDS_REPORT_WINDOW).GetString());
    SetIconKind(REPORT_ICON_DEFAULT);
    if (QWidget* w = GetWidget()) w->setMinimumSize(300, 200);
    CentreOnScreen(this, 900, 320);
    // Loaded while the window is still hidden, so the first showing has something to display.
    if (m_view.GetSafeHwnd()) m_view.Navigate2(BusyPage(), kNavFlags);
    return TRUE;
}

void CDlgReportHtml::OnOK()
{
    // The base class is not called, so the dialog is hidden and not ended. With page type 0, while
    // the trade report is pending, nothing happens.
    if (m_nPageType != 0) ShowWindow(SW_HIDE);
}

void CDlgReportHtml::OnCancel()
{
    // Same rule as OnOK. The close command comes through OnSysCommand instead, which hides the
    // window whatever its page type.
    if (m_nPageType != 0) ShowWindow(SW_HIDE);
}

LRESULT CDlgReportHtml::OnSysCommand(WPARAM wParam, LPARAM)
{
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060.
    if ((wParam & 0xFFF0) != SC_CLOSE) return 0;
    // Closing keeps the window and its page type: the view stops and shows
    // the busy page for the next showing.
    if (m_view.GetBrowser()) {
        m_view.GetBrowser()->Stop();
        m_view.Navigate2(u"about:blank", kNavFlags);
        m_view.Navigate2(GetAppFolder() + u"htmlpage/busy.html", kNavFlags);
    }
    ShowWindow(SW_HIDE);
    return 0;
}

void CDlgReportHtml::OnSize(UINT, int cx, int cy)
{
    // A box of 15 by 15 pixels, 5 in from the right edge: at a width of 900 it spans 880 to 895.
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    // WM_SIZE can arrive while the dialog is being created, before the view has a window.
    if (m_view.GetSafeHwnd()) m_view.MoveWindow(0, 0, cx, cy, TRUE);
}

void CDlgReportHtml::NavigateNews(const CString& address, bool busyFirst)
{
    if (!m_view.GetSafeHwnd()) return;
    // The second navigation follows at once and replaces this one, so the busy page is what shows
    // until the address answers.
    if (busyFirst) m_view.Navigate2(BusyPage(), kNavFlags);
    m_view.Navigate2(address, kNavFlags);
}

void CDlgReportHtml::SizeAndShow(int type)
{
    // The news types get 1210 by 628 and the calendar 770 by 628. Any other type gets 900 by 320,
    // the size set in OnInitDialog. Type 0 does not come here, as ShowPage returns before.
    const int width = (type == 2 || type == 3 || type == 5 || type == 6) ? 1210 : type == 4 ? 770 : 900;
    const int height = (type >= 2 && type <= 6) ? 628 : 320;
    CentreOnScreen(this, width, height);
    ShowWindow(SW_SHOW);
    if (QWidget* w = GetWidget()) {
        w->raise();
        w->activateWindow();
    }
}

void CDlgReportHtml::SetIconKind(int kind)
{
    // An unchanged kind returns early, which saves reading the icon file again on every ShowPage.
    if (kind == m_nIconKind) return;
    m_nIconKind = kind;
    if (QWidget* w = GetWidget()) w->setWindowIcon(ReportIcon(kind));
}

void CDlgReportHtml::ShowPage(int type)
{
    // Set before anything is started: ChainFailed and OnDownloadDone decide by the type whether
    // the report is still wanted, and OnLanguageChanged decides by the language whether to reload.
    m_nPageType = type;
    m_nPageLanguage = CurrentLanguage();
    // The news pages show the news icon, the calendar its own.
    if (type == 0) SetIconKind(REPORT_ICON_DEFAULT);
    if (type == 2 || type == 3 || type == 5 || type == 6) SetIconKind(REPORT_ICON_NEWS);
    CClientConfig* cc = CClientConfig::GetInstance();
    switch (type) {
    // The trade report does not use this window's view. The login chain runs with the window
    // hidden, and the report opens later in its own dialog.
    case 0: {
        SetWindowText(LoadLangText(IDS_REPORT_CAPTION).GetString());
        CString unused;
        BuildWebLoginUrl(&unused, 0);
        ReportBehaviorEvent("RiskControl", "ClickTradeReport", "1", "");
        ShowWindow(SW_HIDE);
        return;
    }
    case 2:
        SetWindowText(cc->GetText(TEXT_REALTIME_TITLE).GetString());
        NavigateNews(cc->GetWebPageUrl(WEB_NEWS_INSTANT), GetFuncCtlSwitch(FUNCCTL_REALTIMEURL_BUSY));
        break;
    case 3: {
        SetWindowText(LoadLangText(IDS_NEWS_SSJP).GetString());
        // The return also skips SizeAndShow, so with the switch off the window keeps its size and
        // visibility.
        if (!GetFuncCtlSwitch(FUNCCTL_CJVIDEO_ENABLE)) return;
        const CString address = cc->GetWebPageUrl(WEB_NEWS_SSJP);
        // With no address configured the window is still shown, with the page it had before.
        if (!address.IsEmpty()) NavigateNews(address, true);
        break;
    }
    case 4: {
        // Mode 0 hands the calendar to the desktop's browser and leaves this window as it is. Mode
        // 1 loads it here. Any other value loads nothing, yet the window is still sized and shown.
        const int mode = cc->GetConfigInt(CFG_CALENDAR_SHELLOPEN);
        if (mode == 0) {
            LeaveThroughShell(m_view, cc->GetWebPageUrl(WEB_NEWS_CJRL));
            return;
        }
        if (mode == 1) {
            SetIconKind(REPORT_ICON_CALENDAR);
            SetWindowText(LoadLangText(IDS_NEWS_CJRL).GetString());
            NavigateNews(cc->GetWebPageUrl(WEB_NEWS_CJRL), true);
        }
        break;
    }
    case 5:
        SetWindowText(LoadLangText(IDS_NEWS_COMMENT).GetString());
        NavigateNews(cc->GetWebPageUrl(WEB_NEWS_COMMENT), false);
        break;
    case 6:
        SetWindowText(LoadLangText(IDS_NEWS_VIDEO).GetString());
        if (!GetFuncCtlSwitch(FUNCCTL_CJVIDEO_ENABLE)) return;
        NavigateNews(cc->GetWebPageUrl(WEB_NEWS_VIDEO), true);
        break;
    default: break;
    }
    SizeAndShow(type);
}

void CDlgReportHtml::OnLanguageChanged()
{
    if (m_view.GetSafeHwnd()) m_view.m_strMsgCaption = LoadLangText(IDS_REPORT_WINDOW);
    // A hidden window is not reloaded: its next ShowPage asks for the address again and records
    // the language then.
    if (!GetSafeHwnd() || !IsWindowVisible() || m_nPageLanguage == CurrentLanguage()) return;
    ReloadPage();
}

void CDlgReportHtml::ReloadPage()
{
    // Recorded first, so a second notice of the same language does nothing.
    m_nPageLanguage = CurrentLanguage();
    CClientConfig* cc = CClientConfig::GetInstance();
    CString address;
    switch (m_nPageType) {
    case 0: {
        SetWindowText(LoadLangText(IDS_REPORT_CAPTION).GetString());
        CString unused;
        // The language is part of the encrypted login text, so the chain has to run again from the
        // start.
        BuildWebLoginUrl(&unused, 0);
        break;
    }
    case 2:
        SetWindowText(LoadLangText(IDS_NEWS_INSTANT).GetString());
        address = cc->GetWebPageUrl(WEB_NEWS_INSTANT);
        break;
    case 3:
        SetWindowText(LoadLangText(IDS_NEWS_SSJP).GetString());
        if (!GetFuncCtlSwitch(FUNCCTL_CJVIDEO_ENABLE)) return;
        address = cc->GetWebPageUrl(WEB_NEWS_SSJP);
        break;
    case 4:
        SetWindowText(LoadLangText(IDS_NEWS_CJRL).GetString());
        address = cc->GetWebPageUrl(WEB_NEWS_CJRL);
        break;
    case 5:
        SetWindowText(LoadLangText(IDS_NEWS_COMMENT).GetString());
        address = cc->GetWebPageUrl(WEB_NEWS_COMMENT);
        break;
    case 6:
        SetWindowText(LoadLangText(IDS_NEWS_VIDEO).GetString());
        if (!GetFuncCtlSwitch(FUNCCTL_CJVIDEO_ENABLE)) return;
        address = cc->GetWebPageUrl(WEB_NEWS_VIDEO);
        break;
    default: break;
    }
    // Type 0 and the -1 of a finished or failed report have no address of their own and must not
    // navigate.
    if (m_nPageType >= 2 && m_nPageType <= 6 && m_view.GetSafeHwnd()) m_view.Navigate2(address, kNavFlags);
    Invalidate(FALSE);
}

void CDlgReportHtml::ChainFailed(int requestNo, UINT text)
{
    WriteLog(1, u"report window: the web back-office login stopped at request %d", requestNo);
    // The user asked for the trade report or an account page and waits for
    // it: they are told.
    const bool report = m_nPageType == 0 && (requestNo == 0 || requestNo == 1);
    // When the user has moved on to a news page, a failure of request 0 or 1 is only logged.
    // Account page requests, from 100 up, are always reported.
    if (report || requestNo >= 100) {
        // With -1 the report is no longer pending: a late answer opens nothing, and a second
        // failure of the same chain is not reported again.
        if (report) m_nPageType = -1;
        // Not from inside the download report, for which a worker waits.
        PostMessage(WM_REPORT_TELL, text, 0);
    }
}

LRESULT CDlgReportHtml::OnTell(WPARAM text, LPARAM)
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    // The text number travelled as the message's WPARAM. The box belongs to the main window, since
    // this one may be hidden.
    ShowMessageBoxOwned(LoadLangText(static_cast<UINT>(text)), MB_OK | MB_ICONWARNING,
                        frame ? frame->GetSafeHwnd() : nullptr);
    return 0;
}

bool BuildWebLoginAddress(CString& url, UINT& failText)
{
    // On failure url stays empty and failText names the message for the user; on success failText
    // stays 0.
    url.Empty();
    failText = 0;
    CConfig* cfg = CConfig::GetInstance();
    IWebLoginSite* site = g_webLoginSite;
    const CString apiUser = site ? site->GetApiUserName() : CString();
    if (apiUser.IsEmpty()) {
        failText = IDS_REPORT_BAD_API_USER;
        return false;
    }
    // Without a logged-in trading account there is nobody to log in.
    if (site->GetTradeAccount().IsEmpty()) {
        failText = IDS_REPORT_REFUSED;
        return false;
    }
    // The values go in as they are: the back office reads the text raw
    // (the account and the password by the keys around them, so a password
    // holding "&" or "=" stays whole), and the whole text is encrypted.
    CString text;
    // The literal 000 after the seconds turns them into milliseconds: 5 seconds would be written
    // as 5000.
    text.Format(u"userId=%s&password=%s&lang=%s&userType=%s&companyId=%s&platTypeKey=kitu&timeStamp=%lld000",
                site->GetTradeAccount(), site->GetTradePassword(), LanguageCode(), cfg->IsDemo() ? u"demo" : u"real",
                cfg->GetCompanyId(), static_cast<long long>(std::time(nullptr)));
    // The public key is chosen by the API user's name, from a .pem file in the program's folder.
    // An empty cipher counts as a refusal.
    const std::string keyFile = (GetAppFolder() + apiUser + u".pem").ToUtf8();
    const std::string cipher = RsaEncryptLoginParam(text.ToUtf8(), keyFile.c_str());
    if (cipher.empty()) {
        failText = IDS_REPORT_REFUSED;
        return false;
    }
    // The Base64 text is as long as the cipher needs.
    const int length = Base64Encode(cipher.data(), static_cast<int>(cipher.size()), nullptr);
    std::u16string base64(static_cast<size_t>(length) + 1, u'\0');
    Base64Encode(cipher.data(), static_cast<int>(cipher.size()), base64.data());
    base64.resize(static_cast<size_t>(length));
    // Base64 text can hold "+", "/" and "=", and a bare "+" in a query would be read as a space,
    // so it is encoded before it goes into the address.
    url = cfg->GetMessageServerUrl() + u"/loginApi?apiUser=" + UrlEncodeToCString(apiUser) +
                        u"&param=" + UrlEncodeToCString(CString(base64.c_str()));
    return true;
}

bool CDlgReportHtml::BuildWebLoginUrl(CString* result, int requestNo)
{
    if (result) result->Empty();
    CConfig* cfg = CConfig::GetInstance();
    // Comes before the address is built, so it takes effect even when the login then fails at
    // once.
    cfg->ClearWebLogin();
    CString url;
    UINT failText = 0;
    if (!BuildWebLoginAddress(url, failText)) {
        ChainFailed(requestNo, failText);
        return false;
    }
    // One downloader serves both steps. It is made on first use and kept until the window goes.
    if (!m_pDownload) m_pDownload = std::make_unique<CHttpFileDownload>();
    // The request number comes back as the LPARAM of WM_HTTP_DOWNLOAD_DONE and tells
    // OnDownloadDone which step has finished.
    if (!StartWebDownload(*m_pDownload, url, LoginAnswerFile(), requestNo, GetSafeHwnd())) {
        ChainFailed(requestNo, IDS_REPORT_REFUSED);
        return false;
    }
    // True only means that the download has started; whether the login worked shows in
    // OnDownloadDone.
    return true;
}

LRESULT CDlgReportHtml::OnDownloadDone(WPARAM ok, LPARAM lParam)
{
    const int requestNo = static_cast<int>(lParam);
    // Multiples of 100 are logins and other numbers above 100 are registrations: 200 is a login,
    // 201 its registration. Numbers from 2 to 99 and negative ones belong to no step and are
    // ignored.
    const bool login = requestNo == 0 || (requestNo >= 100 && requestNo % 100 == 0);
    const bool registration = requestNo == 1 || (requestNo > 100 && requestNo % 100 != 0);
    if (!login && !registration) return 0;
    CConfig* cfg = CConfig::GetInstance();
    if (ok == 0) {
        ChainFailed(requestNo, IDS_REPORT_REFUSED);
        return 0;
    }
    if (login) {
        std::string answer;
        const CString file = LoginAnswerFile();
        ReadAnswerFile(file, kLoginAnswerMax, answer);
        // Emptied as soon as it is read, so this answer cannot be taken for that of a later login.
        EmptyAnswerFile(file);
        answer = FirstLine(answer);
        if (answer.find(kSuccessMark) == std::string::npos) {
            ChainFailed(requestNo, IDS_REPORT_REFUSED);
            return 0;
        }
        const std::string token = FindJsonTextValue(answer, "token");
        const std::string sid = FindJsonTextValue(answer, "sid");
        long long customerId = 0;
        // The customer id is not required: without it nothing is stored and the chain goes on. The
        // demo flag tells the site which kind of account the id belongs to.
        if (FindJsonNumberValue(answer, "ravn5CustomerId", customerId) && g_webLoginSite)
            g_webLoginSite->StorePlatformCustomerId(cfg->IsDemo(), static_cast<int32_t>(customerId));
        // The registration needs the sid and CConfig the token, so an answer marked as a success
        // still fails when either is missing.
        if (token.empty() || sid.empty()) {
            ChainFailed(requestNo, IDS_REPORT_REFUSED);
            return 0;
        }
        cfg->SetWebToken(CString(sid.c_str()), static_cast<int64_t>(std::time(nullptr)));
        cfg->m_strWebToken = CString(token.c_str());
        CString id;
        id.Format(u"%lld", customerId);
        // The return address goes in as one encoded value, so its own slashes and colon do not mix
        // with this query.
        const CString url = cfg->GetMessageServerUrl() + u"/sso/register?_sid=" + UrlEncodeToCString(CString(sid.c_str())) +
                            u"&loginname=" + UrlEncodeToCString(id) + u"&weblinkId=" +
                            UrlEncodeToCString(u"KITU_REPORT") + u"&fromURL=" + UrlEncodeToCString(u"KITU") +
                            u"&toURL=" + UrlEncodeToCString(cfg->GetReportServerUrl() + u"/tradeRecord.do");
        // The registration takes the number after its login: 0 leads to 1, 100 to 101, 200 to 201.
        const int next = requestNo >= 100 ? requestNo + 1 : 1;
        if (!m_pDownload) m_pDownload = std::make_unique<CHttpFileDownload>();
        if (!StartWebDownload(*m_pDownload, url, RegisterAnswerFile(), next, GetSafeHwnd()))
            ChainFailed(next, IDS_REPORT_REFUSED);
        return 0;
    }
    std::string answer;
    const CString file = RegisterAnswerFile();
    ReadAnswerFile(file, kRegisterAnswerMax, answer);
    EmptyAnswerFile(file);
    answer = FirstLine(answer);
    // An answer without the success mark is treated like one without a token, so both end in the
    // same refusal below.
    const std::string reportToken =
        answer.find(kSuccessMark) == std::string::npos ? std::string() : FindJsonTextValue(answer, "data");
    if (reportToken.empty()) {
        ChainFailed(requestNo, IDS_REPORT_REFUSED);
        return 0;
    }
    cfg->m_strWebData = CString(reportToken.c_str());
    // Account pages leave here, before the page type is looked at, so they open whatever this
    // window shows.
    if (requestNo > 100) {
        OpenWebServicePage(requestNo);
        return 0;
    }
    // When the user chose another page while the chain ran, the report is dropped; its token stays
    // in CConfig.
    if (m_nPageType != 0 || !m_view.GetSafeHwnd()) return 0;
    const int zone = g_nDisplayTimeZone;
    CString zoneText;
    // A negative number brings its own sign: 8 gives GMT+8, 0 gives GMT+0 and -5 gives GMT-5.
    zoneText.Format(zone >= 0 ? u"GMT+%d" : u"GMT%d", zone);
    const CString record = cfg->GetReportServerUrl() + u"/tradeRecord.do?locale=zh_CN&timeZones=" + zoneText +
                           u"&AccountSessionID=" + Md5OfCString(CTradeData::GetInstance()->GetAccountSessionID()) +
                           u"&deviceType=KITU";
    // The record address has a query of its own. It is encoded whole as the value of "service", so
    // its "&" and the "+" of the time zone do not end up in the outer query.
    const CString report = cfg->GetReportServerUrl() + u"/rgsLogin.rgs?token=" +
                           UrlEncodeToCString(CString(reportToken.c_str())) + u"&lang=" + LanguageCode() +
                           u"&platform=RAVN5&service=" + UrlEncodeToCString(record);
    // The token and the session's digest stay out of the log.
    m_strLastReportForLog = AddressForLog(report);
    WriteLog(1, u"report window: opening the trade report %s", m_strLastReportForLog);
    // The worker that reported waits for this handler: the modal report
    // opens after it has returned.
    m_strPendingReport = report;
    PostMessage(WM_REPORT_OPEN_PAGE, 0, 0);
    return 0;
}

LRESULT CDlgReportHtml::OnOpenReportPage(WPARAM, LPARAM)
{
    // Two messages may be waiting for one address; the second finds it empty and opens nothing.
    if (m_strPendingReport.IsEmpty()) return 0;
    CDlgWkeReport dlg(CMainFrame::GetMainFrame());
    dlg.m_strUrl = m_strPendingReport;
    // Emptied before DoModal, whose loop goes on handling messages: another WM_REPORT_OPEN_PAGE
    // would otherwise open the same report on top of this one.
    m_strPendingReport.Empty();
    dlg.DoModal();
    // The report is done once its dialog closes, so a late answer of the chain no longer opens
    // one.
    m_nPageType = -1;
    return 0;
}

// ---- the report page dialog ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgWkeReport, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgWkeReport::CDlgWkeReport(CWnd* parent) : CDialog(IDD_WKE_REPORT, parent) { m_view.m_bCalendarFirst = false; }

CDlgWkeReport::~CDlgWkeReport()
{
    // Cleared only if it still points here, since a dialog opened later may have taken the slot.
    if (g_openReport == this) g_openReport = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

// Null when no report is open. The dialog lives on the stack of OnOpenReportPage, so the pointer
// must not be kept.
CDlgWkeReport* CDlgWkeReport::GetOpen() { return g_openReport; }

BOOL CDlgWkeReport::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(IDS_REPORT_PAGE).GetString());
    // The report shows in the program's one browser view, like every page.
    if (m_view.CreateFromPlaceholder(IDC_WKE_REPORT_VIEW, this)) m_view.Navigate2(m_strUrl, 0);
    // Entered even when the view could not be made, since the dialog itself is open.
    g_openReport = this;
    return TRUE;
}

void CDlgWkeReport::OnSize(UINT, int cx, int cy)
{
    // The same guard as in CDlgReportHtml::OnSize, for a size message that comes before the view
    // exists.
    if (m_view.GetSafeHwnd()) m_view.MoveWindow(0, 0, cx, cy, TRUE);
}
