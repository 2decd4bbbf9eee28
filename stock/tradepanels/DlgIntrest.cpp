/*
 * Shows a swap report, fetched over HTTP one page at a time, in a five-column grid. A query turns
 * the date range and page into a URL and downloads the answer to a numbered file; the completion
 * message has that file parsed, copied to the grid and deleted. The busy flag admits one query at
 * a time, a timer ends one that stalls, and the request number ties an answer to its query. The
 * dialog is a single instance whose pointer sits in the shared panel state, created on demand and
 * destroyed explicitly.
 */
#include "tradepanels/DlgIntrest.h"
#include "tradepanels/TradePanelsState.h"
#include "win/Clock.h"

#include "core/Config.h"
#include "core/HttpFileDownload.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "grid/GridAdapters.h"
#include "markup/Markup.h"
#include "platform/TextRes.h"
#include "platform/TradeRecords.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "shell/MessageBoxes.h"
#include "win/Profile.h"

#include <cstdio>
#include <ctime>

namespace {

const DialogTemplate kIntrestTemplate{IDD_INTREST,
                                      229,
                                      97,
                                      u"",
                                      9,
                                      false,
                                      {}};
RAVN5_DIALOG_TEMPLATE(kIntrestTemplate);

constexpr UINT kTextCaption = 31333;
constexpr UINT kTextFirstHeader = 31300;
constexpr UINT kTextQuery = 15000;
constexpr UINT kTextDatesReversed = 31024;
constexpr UINT kTextDownloadFailed = 15069;
constexpr UINT kTextQueryDone = 15072;
constexpr UINT kTextTimedOut = 15090;
constexpr UINT kTextBegin = 31336;
constexpr UINT kTextEnd = 31339;
constexpr UINT kTextDamagedReport = 31342;
constexpr COLORREF kRowText = RGB(208, 204, 199);
constexpr COLORREF kRowBack = RGB(26, 26, 26);
constexpr COLORREF kErrorText = RGB(255, 80, 80);
// The longest text a report cell may hold.
constexpr int kMaxFieldLength = 64;
// Keeps the page count computed from the total well within an int.
constexpr long long kMaxTotalCount = 100000000;

CString SwapText(UINT id) { return LoadLangText(id); }

// Accepts plain decimal digits only, so "250" builds up as 2, 25, 250, while an empty text, "-5"
// or "12a" fails. The limit of 12 digits is checked first so that v cannot overflow before the
// range test. On failure out is left untouched.
bool ParseCount(const CString& text, long long& out)
{
    if (text.IsEmpty() || text.GetLength() > 12) return false;
    long long v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    if (v > kMaxTotalCount) return false;
    out = v;
    return true;
}

// An empty cell counts as bad, so a row that lacks one of its attributes fails too. Characters
// below 0x20, such as tabs and line breaks, are refused.
bool FieldOk(const CString& text)
{
    if (text.IsEmpty() || text.GetLength() > kMaxFieldLength) return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < 0x20) return false;
    return true;
}

// Expands to the pointer itself, not a copy, so the functions below can assign through it.
#define g_pSwapTable (TradePanelsState().pSwapTable)

void RemoveReport(const CString& path) { std::remove(path.ToUtf8().c_str()); }

} // namespace

// Parses a downloaded report without touching the dialog. A fresh tagSwapReport counts as damaged,
// so each early return reports damage unless it sets another state first; kRows is set only once
// the whole file has passed.
tagSwapReport ReadSwapReport(const CString& path)
{
    tagSwapReport report;
    CMarkup xml;
    if (!xml.Load(path)) return report; // damaged
    if (!xml.FindElem(u"Result")) return report;
    if (xml.GetAttrib(u"Code") != u"GT_RET_OK") {
        report.state = tagSwapReport::kRefused;
        return report;
    }
    const CString total = xml.GetAttrib(u"TotalCount");
    // A missing total is tolerated and leaves the count at its initial value; one that is present
    // but malformed damages the whole report.
    if (!total.IsEmpty() && !ParseCount(total, report.nTotalCount)) return report;
    // Steps inside Result, so that the loop's FindElem walks its children.
    xml.IntoElem();
    while (xml.FindElem(u"Swap")) {
        tagSwapReport::tagRow row;
        row.time = xml.GetAttrib(u"time");
        row.code = xml.GetAttrib(u"code");
        row.swapLong = xml.GetAttrib(u"swap_long");
        row.swapShort = xml.GetAttrib(u"swap_short");
        row.interestMode = xml.GetAttrib(u"interest_mode");
        for (const CString* f : {&row.time, &row.code, &row.swapLong, &row.swapShort, &row.interestMode})
            if (!FieldOk(*f)) {
                // One bad cell discards the rows already collected, so a partial table is never
                // passed on as a good one.
                report.rows.clear();
                return report;
            }
        // More rows than a page holds is no answer to a page query.
        if (static_cast<int>(report.rows.size()) >= kIntrestPageRows) {
            report.rows.clear();
            return report;
        }
        report.rows.push_back(std::move(row));
    }
    // Also reached when Result holds no Swap element, which makes an empty but valid page.
    report.state = tagSwapReport::kRows;
    return report;
}

BEGIN_MESSAGE_MAP(CDlgIntrest, IBaseSkinDialog)
ON_MESSAGE(WM_INTREST_QUERY, OnQuery)
ON_MESSAGE(WM_HTTP_DOWNLOAD_DONE, OnDownloadDone)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_ERASEBKGND, OnReturnOne)
END_MESSAGE_MAP()

CDlgIntrest::CDlgIntrest() : IBaseSkinDialog(IDD_INTREST, nullptr) {}

// The download goes first, while the window it was told to notify still exists. The shared pointer
// is cleared only if it refers to this object: DestroySwapTable has already cleared it, and a
// dialog whose creation failed was never stored there.
CDlgIntrest::~CDlgIntrest()
{
    m_pDownload.reset();
    DestroyWindow();
    if (g_pSwapTable == this) g_pSwapTable = nullptr;
}

// Gives each request its own file, for example config/RateOfInterest_3.xml under the application
// folder for request 3. Starting, reading and deleting all go through here, so they agree on the
// path.
CString CDlgIntrest::ReportFileOf(int requestNo)
{
    CString name;
    name.Format(u"config/RateOfInterest_%d.xml", requestNo);
    return GetAppFolder() + name;
}

BOOL CDlgIntrest::OnInitDialog()
{
    IBaseSkinDialog::OnInitDialog();
    SetWindowText(SwapText(kTextCaption));
    LoadBitmapResource(m_bmpQuery, 1679);
    m_fontQuery.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"宋体");

    m_grid.Create(CRect(), this, IDC_INTREST_GRID, u"", 0x56002800);
    CGridSkinAdapter adapter(m_grid);
    InitSkinGrid(&adapter, 0, 5, kTextFirstHeader);
    m_grid.SetEditable(FALSE);

    m_btnQuery.Create(SwapText(kTextQuery), CRect(), this, IDC_INTREST_QUERY, static_cast<int>(WM_INTREST_QUERY));
    if (m_bmpQuery.GetSafeHandle()) m_btnQuery.m_pImage = &m_bmpQuery;
    m_btnQuery.m_bFourState = 0;
    m_btnQuery.m_crText = 0x000000;
    m_btnQuery.m_crTextDisabled = 0x000000;
    // COLORREF stores blue in the high byte, so this is RGB(212, 208, 199), the colour OnPaint
    // passes for the frame.
    m_btnQuery.m_crBack = 0xC7D0D4;
    m_btnQuery.m_pTextFont = &m_fontQuery;

    const int64_t now = ClockNow();
    m_dtBegin.Create(0, CRect(), this, IDC_INTREST_BEGIN);
    m_dtEnd.Create(0, CRect(), this, IDC_INTREST_END);
    // The initial range reaches back 30 days: 30 * 86400 is 2,592,000 seconds.
    m_dtBegin.SetTime(now - 30 * 86400);
    m_dtEnd.SetTime(now);

    m_pager.m_hOwner = m_hWnd;
    m_pager.Create(IDD_QUERY_PAGE, this);
    // The strip lives inside the table, below the grid.
    m_pager.SetParent(this);
    m_pager.ShowWindow(SW_SHOW);
    m_pager.m_nCurPage = 1;
    m_pager.m_strInfo.Empty();
    m_pager.m_nPageCount = 1;
    m_pDownload = std::make_unique<CHttpFileDownload>();
    m_bQuerying = 0;
    m_nTotalPages = 1;
    m_nRequestedPage = 1;
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, 680, 260);
    Layout();
    return TRUE;
}

// The text is stored even when the pager has no window yet; only the repaint needs one.
void CDlgIntrest::SetInfo(const CString& text)
{
    m_pager.m_strInfo = text;
    if (m_pager.GetSafeHwnd()) m_pager.Invalidate(FALSE);
}

// Clears both busy flags but not the timeout timer, which each caller stops itself.
void CDlgIntrest::EndQuery()
{
    m_bQuerying = 0;
    m_pager.m_bBusy = 0;
}

// The base address comes from the server ini file and is empty if the key is absent. In the query,
// page_no is the page wanted, while page_count carries the number of rows per page.
CString CDlgIntrest::BuildRequestUrl(int page) const
{
    std::vector<char16_t> buffer(260, u'\0');
    GetPrivateProfileStringW(u"REPORT", u"URL", u"", buffer.data(), static_cast<DWORD>(buffer.size()),
                             CConfig::GetInstance()->GetEnvServerIniPath());
    CString url(buffer.data());
    // The account the trade session logged in with, escaped so that it
    // cannot add parameters.
    const std::string& account = g_tradeLoginInfo.strAccount;
    CString query;
    query.Format(u"/rpt_swap.ucs?Login=%s&page_no=%d&page_count=%d&BeginTime=%s&EndTime=%s&by=desc",
                 CString(UrlEncodeNarrow(account)).GetString(), page, kIntrestPageRows,
                 m_dtBegin.FormatDate().GetString(), m_dtEnd.FormatDate().GetString());
    return url + query;
}

// A wParam of 1 keeps the pager's current page; any other value starts again at page 1 and checks
// the date order. A request made while another is running is dropped, so timer and request number
// belong to one query.
LRESULT CDlgIntrest::OnQuery(WPARAM wParam, LPARAM)
{
    if (m_bQuerying) return 0;
    SetTimer(kIntrestTimeoutTimer, 60000);
    m_bQuerying = 1;
    m_pager.m_bBusy = 1;
    if (wParam != 1) {
        m_pager.m_nCurPage = 1;
        m_pager.Invalidate(FALSE);
        if (m_dtBegin.GetTime() > m_dtEnd.GetTime()) {
            // Undone before the box opens, so that no query counts as running and no timeout is
            // pending while it waits for the user.
            EndQuery();
            KillTimer(kIntrestTimeoutTimer);
            // The box belongs to the table: one of the main window's own
            // opened behind the table under a window manager, where the
            // person never saw it. Its title is the box's own 提示.
            ShowMessageBoxOwned(SwapText(kTextDatesReversed), MB_ICONEXCLAMATION, m_hWnd);
            return 0;
        }
    }
    SetInfo(CString());
    m_nRequestedPage = m_pager.m_nCurPage;
    const CString url = BuildRequestUrl(m_nRequestedPage);
    // A new query has a new number and file: the answer of an older one
    // can no longer reach the grid.
    ++m_nRequestNo;
    const CString file = ReportFileOf(m_nRequestNo);
    // Clears away a leftover file of the same name, so that it cannot be taken for this query's
    // answer.
    RemoveReport(file);
    // If the start fails, the query is closed here instead of waiting for the timeout.
    if (!m_pDownload->StartGet(url, file, m_nRequestNo, m_hWnd)) {
        KillTimer(kIntrestTimeoutTimer);
        EndQuery();
        CString info = SwapText(kTextDownloadFailed);
        info.AppendFormat(u" %d", m_nRequestNo);
        SetInfo(info);
    }
    return 0;
}

// lParam carries the request number and wParam is 1 on success. An outdated answer leaves timer
// and busy flags alone, because they belong to the newer query.
LRESULT CDlgIntrest::OnDownloadDone(WPARAM wParam, LPARAM lParam)
{
    const int requestNo = static_cast<int>(lParam);
    if (requestNo != m_nRequestNo) {
        // A late answer to an older query: not shown for the newer range.
        RemoveReport(ReportFileOf(requestNo));
        return 0;
    }
    KillTimer(kIntrestTimeoutTimer);
    if (wParam != 1) {
        EndQuery();
        CString info = SwapText(kTextDownloadFailed);
        info.AppendFormat(u" %d", requestNo);
        SetInfo(info);
        return 0;
    }
    SetInfo(SwapText(kTextQueryDone));
    const CString file = ReportFileOf(requestNo);
    ReadReport(file);
    RemoveReport(file);
    EndQuery();
    return 0;
}

// Replaces the grid's contents in all three cases: a refused report leaves it empty, a damaged one
// shows a single red row, and a good one shows its rows.
void CDlgIntrest::ReadReport(const CString& path)
{
    const tagSwapReport report = ReadSwapReport(path);
    if (report.state == tagSwapReport::kRefused) {
        m_grid.DeleteNonFixedRows();
        m_bErrorRow = false;
        m_grid.Invalidate(TRUE);
        return;
    }
    m_grid.DeleteNonFixedRows();
    m_bErrorRow = false;
    auto addRow = [&](const CString cells[5], COLORREF text) {
        // The first cell goes in with the row itself, so the loop below starts at column 1.
        const int row = m_grid.InsertRow(cells[0], -1);
        if (row < 0) return;
        for (int c = 1; c < 5; ++c) m_grid.SetItemText(row, c, cells[c]);
        m_grid.SetItemFgColour(row, -1, text);
        m_grid.SetItemBkColour(row, -1, kRowBack);
        m_grid.SetRowHeight(row, 20);
    };
    if (report.state == tagSwapReport::kDamaged) {
        const CString cells[5] = {SwapText(kTextDamagedReport), CString(), CString(), CString(), CString()};
        addRow(cells, kErrorText);
        m_bErrorRow = true;
    } else {
        if (report.nTotalCount > 0) {
            // Rounds up so that a partly filled last page counts. If a page held 50 rows, 100
            // records would give 2 pages and 101 would give 3.
            m_nTotalPages = static_cast<int>((report.nTotalCount + kIntrestPageRows - 1) / kIntrestPageRows);
            if (m_nTotalPages < 1) m_nTotalPages = 1;
            m_pager.m_nPageCount = m_nTotalPages;
            // The total may have shrunk since the last query, so the page shown in the strip is
            // pulled back into range.
            if (m_pager.m_nCurPage > m_nTotalPages) m_pager.m_nCurPage = m_nTotalPages;
            m_pager.Invalidate(FALSE);
        }
        for (const auto& r : report.rows) {
            const CString cells[5] = {r.time, r.code, r.swapLong, r.swapShort, r.interestMode};
            addRow(cells, kRowText);
        }
    }
    m_grid.AutoSizeColumns(0, 20);
    // Posted rather than sent, so the scroll to the top happens after this handler has finished.
    m_grid.PostMessage(WM_VSCROLL, SB_TOP, 0);
    m_grid.Invalidate(TRUE);
}

// A window timer repeats until killed, so it is stopped on its first tick. The request number
// stays the same, so an answer that arrives before the next query is still accepted.
void CDlgIntrest::OnTimer(UINT_PTR id)
{
    if (id != kIntrestTimeoutTimer) return;
    KillTimer(kIntrestTimeoutTimer);
    EndQuery();
    SetInfo(SwapText(kTextTimedOut));
}

void CDlgIntrest::ChangeLanguage()
{
    SetWindowText(SwapText(kTextCaption));
    // The header texts are three ids apart: 31300, 31303, 31306, 31309 and 31312.
    for (int c = 0; c < 5; ++c) m_grid.SetItemText(0, c, SwapText(kTextFirstHeader + 3 * c));
    m_btnQuery.SetText(SwapText(kTextQuery));
    m_btnQuery.Invalidate(FALSE);
    // The date fields and the button sit at different positions depending on the language.
    Layout();
    m_grid.Invalidate(TRUE);
    Invalidate(FALSE);
}

// Size messages can arrive before OnInitDialog has created the children, hence the early return.
// In a client area of 680 by 260, the grid runs from y 49 to 230 and the pager from 231 to 258.
void CDlgIntrest::Layout()
{
    if (!m_grid.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    m_rcClose.SetRect(rc.right - 20, 3, rc.right - 5, 18);
    const bool english = CTextRes::GetInstance()->GetLangType() == 2;
    const int beginX = english ? 60 : 80, endX = english ? 210 : 245;
    // Wide enough for the whole date and the drop-down button.
    m_dtBegin.MoveWindow(beginX, 24, 88, 20);
    m_dtEnd.MoveWindow(endX, 24, 88, 20);
    // With endX at 210 the date field ends at 298 and the button starts at 300, a gap of 2 pixels.
    m_btnQuery.MoveWindow(endX + 80 + 10, 24, 60, 20);
    m_grid.MoveWindow(10, rc.top + 49, rc.right - 20, (rc.bottom - 30) - (rc.top + 49));
    m_pager.MoveWindow(rc.left + 7, rc.bottom - 29, rc.Width() - 14, 27);
}

void CDlgIntrest::OnSize(UINT type, int cx, int cy)
{
    IBaseSkinDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgIntrest::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after dc, so it is destroyed first, while the paint DC it was built on is still
    // valid.
    CMemDCLy mem(&dc, rc);
    DrawSkinFrame(&mem, RGB(212, 208, 199), TRUE);
    mem.FillSolidRect(rc.left + 7, rc.top + 22, rc.Width() - 14, 30, RGB(0, 0, 0));
    DrawSkinText(this, SwapText(kTextBegin), CRect(10, 23, 80, 43), RGB(0, 255, 255), &mem, 0, TRUE);
    DrawSkinText(this, SwapText(kTextEnd), CRect(175, 23, 245, 43), RGB(0, 255, 255), &mem, 0, TRUE);
}

// With create false this only looks the table up and may return null. A new dialog is stored only
// after its window exists, and it stays hidden until a caller shows it.
CDlgIntrest* GetSwapTable(bool create)
{
    if (!g_pSwapTable && create) {
        auto* dlg = new CDlgIntrest;
        if (!dlg->Create(IDD_INTREST, nullptr)) {
            delete dlg;
            return nullptr;
        }
        dlg->ShowWindow(SW_HIDE);
        g_pSwapTable = dlg;
    }
    return g_pSwapTable;
}

void DestroySwapTable()
{
    CDlgIntrest* dlg = g_pSwapTable;
    // Cleared before the delete, so a lookup made during destruction finds no half-destroyed
    // dialog. Calling this with no table is harmless, since deleting null does nothing.
    g_pSwapTable = nullptr;
    delete dlg;
}
