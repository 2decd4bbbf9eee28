/*
 * Draws the main frame's bottom bar and keeps its texts current. Create makes the window, and its
 * WM_CREATE step measures the clock pane and fills the time-zone box; Init comes after that,
 * because it starts the timers and registers the window's handle with the data objects. Change
 * codes and timers then update a stored text or mark a rectangle for repainting. LayoutItems
 * computes the rectangles that the painting and the mouse handlers share, so it has to run
 * whenever a width or a measured text changes. The static functions reach the living bar through
 * one shared pointer and do nothing without it.
 */
#include "shell/StatusBar.h"
#include "shell/ShellState.h"
#include "win/Clock.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "shell/ChromeDraw.h"
#include "shell/NetTip.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/GdiplusImage.h"
#include "win/Input.h"
#include "win/QtString.h"

#include <QWidget>

#include <ctime>

namespace {

// The frame's own bar, set and cleared by the bar itself while it lives.
#define g_pStatusBar (ShellState().pStatusBar)
// While this is null, a click on the connection picture or the disclaimer link writes a log line
// instead of calling out.
void (*g_dialogHook)(int) = nullptr;

constexpr UINT IDS_CONNECTED = 4623, IDS_DISCONNECTED = 4626, IDS_SB_LATEST_PAGE = 4630, IDS_DISCLAIMER = 4637,
               IDS_DEFAULT_PAGE = 4063, IDS_SB_SYSTEM_PAGE_V = 7156, IDS_SB_SYSTEM_PAGE_H = 7154;
constexpr UINT IDB_LINK = 384, IDB_GRIPPER = 418;
constexpr UINT IDP_EVENT_BLACK = 500, IDP_EVENT_WHITE = 592, IDP_CONN_BLACK_DOWN = 593, IDP_CONN_BLACK_UP = 594,
               IDP_CONN_WHITE_DOWN = 596, IDP_CONN_WHITE_UP = 597;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The zones of the time-zone box, from GMT-12: each with the text number of
// the places it names (0: none), worded in the interface's language.
constexpr UINT kZonePlaces[kTimeZoneCount] = {0, 0, 0, 0, 0, 79401, 0, 0, 79402, 0, 0, 0, 79403,
                                              79404, 79405, 79406, 0, 0, 0, 0, 79407, 79408, 79409, 0, 0};

// The index must lie in 0 to 24, since it reads kZonePlaces unchecked. Index 0 gives GMT-12, index
// 12 gives GMT+0 with its places, and index 20 gives GMT+8 followed by the places of text 79407 in
// brackets. The minus sign comes from the number itself, so only the other branch writes a sign.
CString ZoneName(int index)
{
    const int hours = index - 12;
    CString name;
    if (hours < 0)
        name.Format(u"GMT%d", hours);
    else
        name.Format(u"GMT+%d", hours);
    if (const UINT places = kZonePlaces[index]) name += u"(" + LoadLangText(places) + u")";
    return name;
}

// The zone pane's width as the bar is made, and what the pane adds to the
// zone's name: the box's text margin and arrow (19 px), its frame and the
// gripper's 10 px.
constexpr int kZonePaneWidth = 132, kZoneBoxChrome = 31;

// Both 1 and 3 count as connected; any other state of a quote source counts as down.
bool SourceUp(int state) { return state == 1 || state == 3; }

void ApplyTimeZone(int hours)
{
    // The data layer keeps the offset, saves it when it changed and tells
    // its observers (change code 40).
    SetTimeZoneSetting(hours);
}

int LanguageType() { return CTextRes::GetInstance()->GetLangType(); }

} // namespace

void SetStatusBarDialogHook(void (*hook)(int)) { g_dialogHook = hook; }

// The last entry hands the zone box's WM_COMMAND over whole, so that OnCommand can read the
// notification code from the high word of wParam.
BEGIN_MESSAGE_MAP(CZQStatusBar, CWnd)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_SET_PAGE_NAME, OnSetPageName)
ON_MESSAGE(WM_USER + 1, OnChange)
ON_MESSAGE(0x4C6, OnAccepted)
ON_MESSAGE(0x4C7, OnAccepted)
ON_MESSAGE(WM_STATUS_REPAINT, OnRepaint)
{WM_COMMAND, IDC_TIME_ZONE_COMBO, IDC_TIME_ZONE_COMBO,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnCommand(w, l); }},
END_MESSAGE_MAP()

CZQStatusBar::CZQStatusBar()
{
    // The pointer is set before any window exists. The static functions may therefore store an
    // event early, and they test the window handle before they ask for a repaint.
    g_pStatusBar = this;
    // The link font and the text font differ only in the underline, the seventh argument.
    m_fontLink.CreateFont(12, 0, 0, 0, 520, 0, 1, 0, 0, 0, 0, 2, 0x20, u"宋体");
    m_fontText.CreateFont(12, 0, 0, 0, 520, 0, 0, 0, 0, 0, 0, 2, 0x20, u"宋体");
    m_fontEvent.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    LoadBitmapResource(m_bmpLink, IDB_LINK);
    LoadBitmapResource(m_bmpGripper, IDB_GRIPPER);
    // In both picture arrays the first index is 1 for the white scheme and 0 for the dark one. The
    // raw pointers belong to the bar and are freed in its destructor; painting tests each for
    // null, so a missing picture is simply not drawn.
    LoadPngResource(IDP_EVENT_BLACK, &m_pEventIcon[0]);
    LoadPngResource(IDP_EVENT_WHITE, &m_pEventIcon[1]);
    LoadPngResource(IDP_CONN_BLACK_DOWN, &m_pConnect[0][0]);
    LoadPngResource(IDP_CONN_BLACK_UP, &m_pConnect[0][1]);
    LoadPngResource(IDP_CONN_WHITE_DOWN, &m_pConnect[1][0]);
    LoadPngResource(IDP_CONN_WHITE_UP, &m_pConnect[1][1]);
}

CZQStatusBar::~CZQStatusBar()
{
    // The window goes first, while the fonts, pictures and the zone box that its handlers use are
    // still alive.
    DestroyWindow();
    for (Gdiplus::Image*& i : m_pEventIcon) delete i;
    for (auto& pair : m_pConnect)
        for (Gdiplus::Image*& i : pair) delete i;
    // A later bar may have taken over the pointer; only the bar it still names clears it.
    if (g_pStatusBar == this) g_pStatusBar = nullptr;
}

CZQStatusBar* CZQStatusBar::GetInstance() { return g_pStatusBar; }

BOOL CZQStatusBar::Create(CWnd* parent, DWORD style, UINT nID)
{
    SetDlgCtrlID(nID);
    // The style bit 0x10000000 is WS_VISIBLE, the one bit of the style used here. The width of 10
    // is a placeholder until the first real size arrives and OnSize lays the items out.
    if (!CreateWnd(parent, CRect(0, 0, 10, kStatusBarHeight), u"", (style & 0x10000000u) != 0)) return FALSE;
    SetDlgCtrlID(nID);
    return TRUE;
}

// The clock pane has to be measured before FillZoneNames runs, because that calls LayoutItems,
// which reads the pane widths. Returning -1 makes the creation of the window fail.
LRESULT CZQStatusBar::OnCreate(WPARAM, LPARAM)
{
    CTradeData::GetInstance()->AddObserver(GetSafeHwnd());
    // Pane 2 is as wide as a formatted local time.
    const std::time_t now = static_cast<std::time_t>(ClockNow());
    // The formatted time takes 19 characters and the terminator. It serves as a width sample only:
    // FormatServerClock writes the same pattern, so the pane fits the clock drawn later.
    char buf[32];
    std::tm tmNow{};
    localtime_r(&now, &tmNow);
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tmNow);
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_fontText);
        m_paneWidth[2] = dc.GetTextExtent(CString(buf)).cx + 12; // with a margin on each side
        dc.SelectObject(old);
    }
    m_strPageName = LoadLangText(IDS_DEFAULT_PAGE);

    // The box must exist before the next two calls: FillZoneNames returns at once without its
    // window, and the colours go onto its widget.
    if (!m_comboZone.Create(0x50000000u | CBS_DROPDOWN, CRect(0, 0, 0, 0), this, IDC_TIME_ZONE_COMBO)) return -1;
    FillZoneNames();
    ApplyComboSkin();
    return 0;
}

// Needs the window from Create and returns FALSE without it, before any timer or registration is
// made.
BOOL CZQStatusBar::Init()
{
    if (!GetSafeHwnd()) {
        WriteLog(1, u"zqstatusbar::init create fail");
        return FALSE;
    }
    // Timer 1 redraws the clock every second, timer 3 checks the connections every two seconds and
    // timer 5 looks for a changed colour scheme every second; OnTimer holds the work.
    SetTimer(1, 1000);
    SetTimer(3, 2000);
    SetTimer(4, 5000);
    SetTimer(5, 1000);
    WriteLog(1, u"zqstatusbar::init 1");
    WriteLog(1, u"zqstatusbar::init 2");
    WriteLog(1, u"zqstatusbar::init 3");
    const HWND me = GetSafeHwnd();
    CData* data = CData::GetInstance();
    // The registrations carry the window handle, and OnChange sorts what arrives by its change
    // code.
    data->m_marketData.AddObserver(me);
    data->AddObserver(me);
    CState::GetInstance()->AddObserver(me);
    CConfig::GetInstance()->AddObserver(me);
    CLangPublic::GetInstance()->AddObserver(me);
    data->m_dict.AddObserver(me);
    WriteLog(1, u"zqstatusbar::init 4");
    // Sets the tip once by hand, so that it has a text before the first timer or change code.
    UpdateConnectionTip();
    return TRUE;
}

void CZQStatusBar::OnDestroy()
{
    for (UINT id = 1; id <= 5; ++id) KillTimer(id);
}

// Works from the right edge inwards: zone box, clock, connection picture, and the rest for pane 0.
// With a client width of 1200 and panes of 132, 130 and 20, the zone pane starts at 1068, the
// clock at 938 and the picture at 918, so w0 is 918 and the link spans 848 to 908.
void CZQStatusBar::LayoutItems()
{
    CRect rc;
    GetClientRect(&rc);
    const int w3 = m_paneWidth[3], w2 = m_paneWidth[2], w1 = m_paneWidth[1];
    const int pane3 = rc.right - w3;
    const int pane2 = pane3 - w2;
    const int pane1 = pane2 - w1;
    // On a frame too narrow for the right-hand panes the width stops at 0 instead of turning
    // negative.
    const int w0 = std::max(0, pane1);
    m_paneWidth[0] = w0;
    m_rcEvent.SetRect(2, rc.top, w0 - 267, rc.bottom);
    m_rcEventTime.SetRect(42, rc.top, 172, rc.bottom);
    m_rcEventText.SetRect(172, rc.top, w0 - 267, rc.bottom);
    m_rcStatusTip.SetRect(w0 - 200, rc.top, w0, rc.bottom);
    m_rcLink.SetRect(w0 - 70, 0, w0 - 10, 30);
    // The tip ends 20 px before the link's icon; it begins as far left as
    // its text needs in this language, and the event text gives way.
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_fontText);
        const int need = static_cast<int>(dc.GetTextExtent(CClientConfig::GetInstance()->GetText(TEXT_STATUSBAR_TIP)).cx);
        dc.SelectObject(old);
        // Continuing with the link at 848: a text of 200 px moves the tip's left edge from 718 to
        // 628, and the event text then ends at 618 instead of 651. The outer max keeps the tip
        // from crossing the left edge of the event text at 172; a longer tip is cut with an
        // ellipsis when painted.
        const int tipLeft = std::max(m_rcEventText.left, std::min<int>(m_rcStatusTip.left, m_rcLink.left - 20 - need));
        m_rcStatusTip.left = tipLeft;
        m_rcEvent.right = std::min<int>(m_rcEvent.right, tipLeft - 10);
        m_rcEventText.right = std::min<int>(m_rcEventText.right, tipLeft - 10);
    }
    // The dark scheme's "down" picture gives the width for all four; 16 px stands in when it did
    // not load.
    int connWidth = 16;
    if (m_pConnect[0][0]) connWidth = static_cast<int>(m_pConnect[0][0]->GetWidth());
    m_rcConnect.SetRect(pane1, rc.top, pane1 + connWidth, rc.bottom);
    m_rcClock.SetRect(pane2, rc.top, pane3, rc.bottom);
    // Centres a box 24 px high and lowers it by 2: in a bar of 30 px it runs from 5 to 29.
    const int comboTop = (rc.bottom - 24) / 2 + 2;
    m_rcCombo.SetRect(pane3, comboTop, rc.right - 10, comboTop + 24);
    m_rcGripper.SetRect(rc.right - 10, rc.top, rc.right, rc.bottom);
}

void CZQStatusBar::OnSize(UINT, int, int)
{
    // The layout comes first because the box is moved into the rectangle it computes. The handle
    // test covers a size message that arrives before the box has been made.
    LayoutItems();
    if (m_comboZone.GetSafeHwnd()) m_comboZone.MoveWindow(m_rcCombo, TRUE);
    Invalidate(FALSE);
}

// ---- states ------------------------------------------------------------------

bool CZQStatusBar::IsConnectionUp()
{
    CState* st = CState::GetInstance();
    if (st->m_nTradeServerState.load() == 0 || !SourceUp(st->m_nQuoteServerState.load())) return false;
    CGoldTraderDlg* c = GetGoldTraderDlg();
    // Without a trading controller, or before it has a window, the two server states decide alone.
    return !c || !c->GetSafeHwnd() || c->IsLoggedIn();
}

// Differs from IsConnectionUp in two ways: it leaves out the trading login, and it counts the
// second source where there is one.
bool CZQStatusBar::IsAnyConnectionDown()
{
    CState* st = CState::GetInstance();
    return st->m_nTradeServerState.load() == 0 || !SourceUp(st->m_nQuoteServerState.load()) ||
        (SecondSourcePresent() && !SecondSourceUp());
}

// Stores finished wording rather than a state, so it has to run again after each change of state
// or language; timer 3 brings it up to date within two seconds in any case.
void CZQStatusBar::UpdateConnectionTip()
{
    CState* st = CState::GetInstance();
    const bool up = st->m_nTradeServerState.load() != 0 && SourceUp(st->m_nQuoteServerState.load());
    m_strConnTip = LoadLangText(up ? IDS_CONNECTED : IDS_DISCONNECTED);
}

CString CZQStatusBar::FormatServerClock(uint32_t serverTime)
{
    tagDateTimeParts parts{};
    // Before the first server time arrives the clock holds only the seconds
    // since start-up: that is no date to show.
    constexpr uint32_t kYear2000 = 946684800u;
    // The limit is 2000-01-01 00:00:00 UTC. A value of 3600, an hour after start-up, stays below
    // it, so the parts remain zero and the text reads 0000-00-00 00:00:00.
    if (serverTime >= kYear2000) SplitTimeInZone(serverTime, parts);
    CString s;
    s.Format(u"%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(parts.nYear), static_cast<unsigned>(parts.nMonth),
             static_cast<unsigned>(parts.nDay), static_cast<unsigned>(parts.nHour),
             static_cast<unsigned>(parts.nMinute), static_cast<unsigned>(parts.nSecond));
    return s;
}

// Looks up the product's name in both naming forms, takes the one the current display mode does
// not use as the old name, and swaps it only at the very start of the text. With the old name AB
// and the new name XYZ, "AB sold" becomes "XYZ sold", while "sold AB" stays as it is. An empty key
// or text comes back unchanged.
CString CZQStatusBar::RenameProductInText(const CString& text, const std::string& productKey)
{
    if (productKey.empty() || text.IsEmpty()) return text;
    CTradeData* td = CTradeData::GetInstance();
    const int own = LanguageType() == 1 ? 1 : 0;
    CString oldName, newName;
    if (CConfig::GetInstance()->m_nDisplayMode == 2) {
        oldName = td->GetShowNameByLang(productKey, own);
        newName = td->GetShowNameByLang(productKey, 2);
    } else {
        oldName = td->GetShowNameByLang(productKey, 2);
        newName = td->GetShowNameByLang(productKey, own);
    }
    // An empty old name is turned away first, because it could count as found at position 0 and
    // put the new name in front of any text.
    if (oldName.IsEmpty() || text.Find(oldName) != 0) return text;
    return newName + text.Mid(oldName.GetLength());
}

// Keeps only the script form that suits the current language, then brings the product name into
// line with the display mode. Without a bar the event is dropped; with a bar but no window it is
// stored and appears at the first paint.
void CZQStatusBar::ShowTradeEvent(int64_t time, const CString& textSimplified, const CString& textTraditional,
                                  const std::string& productKey)
{
    CZQStatusBar* bar = g_pStatusBar;
    if (!bar) return;
    bar->m_nEventTime = time;
    // Remembers the zone the time text is written in, so that timer 1 can tell when the text has
    // to be written again.
    bar->m_nEventZone = g_nDisplayTimeZone;
    FormatTimeInZone(time, bar->m_strEventTime);
    bar->m_strEventText = LanguageType() == 1 ? textTraditional : textSimplified;
    bar->m_strEventKey = productKey;
    bar->m_strEventText = RenameProductInText(bar->m_strEventText, productKey);
    if (bar->GetSafeHwnd()) {
        bar->InvalidateRect(&bar->m_rcEventTime, TRUE);
        bar->InvalidateRect(&bar->m_rcEventText, TRUE);
    }
}

void CZQStatusBar::ClearTradeEvent()
{
    CZQStatusBar* bar = g_pStatusBar;
    if (!bar) return;
    bar->m_strEventTime.Empty();
    // The -1 stops timer 1 from writing the time back after a zone change. The product key may
    // stay, since renaming an empty text changes nothing.
    bar->m_nEventTime = -1;
    bar->m_strEventText.Empty();
    if (bar->GetSafeHwnd()) {
        bar->InvalidateRect(&bar->m_rcEventTime, TRUE);
        bar->InvalidateRect(&bar->m_rcEventText, TRUE);
    }
}

// For use after the naming form has changed: it renames the stored text in place and skips the
// repaint when the result is the same.
void CZQStatusBar::RefreshTradeEventName()
{
    CZQStatusBar* bar = g_pStatusBar;
    if (!bar) return;
    const CString renamed = RenameProductInText(bar->m_strEventText, bar->m_strEventKey);
    if (renamed == bar->m_strEventText) return;
    bar->m_strEventText = renamed;
    if (bar->GetSafeHwnd()) {
        bar->InvalidateRect(&bar->m_rcEventTime, TRUE);
        bar->InvalidateRect(&bar->m_rcEventText, TRUE);
    }
}

void CZQStatusBar::SyncTimeZoneCombo()
{
    CZQStatusBar* bar = g_pStatusBar;
    if (!bar || !bar->m_comboZone.GetSafeHwnd()) return;
    // Zone +8 is entry 20. A zone outside -12 to +12 falls outside the list and leaves the
    // selection alone.
    const int i = g_nDisplayTimeZone + 12;
    if (bar->m_comboZone.GetCurSel() != i && i >= 0 && i < bar->m_comboZone.GetCount()) {
        bar->m_comboZone.SetCurSel(i);
        ApplyTimeZone(i - 12);
    }
}

LRESULT CZQStatusBar::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == IDC_TIME_ZONE_COMBO && HIWORD(wParam) == CBN_SELCHANGE) {
        const int i = m_comboZone.GetCurSel();
        // Entry 0 stands for -12 hours and entry 24 for +12; an index below 0 means that nothing
        // is selected.
        if (i >= 0 && i < m_comboZone.GetCount()) ApplyTimeZone(i - 12);
    }
    return 0;
}

void CZQStatusBar::ApplyComboSkin()
{
    // The box follows the scheme's face: light grey on white, dark otherwise.
    m_nComboSkin = CColorManager::GetInstance()->IsWhiteSkin() ? 3 : 0;
    if (QWidget* w = m_comboZone.GetWidget()) {
        // Qt fills a child widget with its palette's window colour only when this is switched on;
        // without it the new colour might not show.
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, m_nComboSkin == 3 ? QColor(222, 222, 222) : QColor(40, 40, 40));
        w->setPalette(pal);
    }
    m_comboZone.Invalidate();
}

// ---- messages ------------------------------------------------------------------

LRESULT CZQStatusBar::OnSetPageName(WPARAM wParam, LPARAM)
{
    // wParam is a pointer to the text, so the sender must keep that text alive until this handler
    // has run. Null clears the name.
    const char16_t* text = reinterpret_cast<const char16_t*>(wParam);
    m_strPageName = text ? CString(text) : CString();
    if (m_strPageName == u"最新页面" || m_strPageName == u"最新頁面") m_strPageName = LoadLangText(IDS_SB_LATEST_PAGE);
    Invalidate(FALSE);
    return 0;
}

// Codes 16 and 40 need only a repaint, 18 and 21 concern the connections, and 23 is a change of
// language. Other codes are ignored.
LRESULT CZQStatusBar::OnChange(WPARAM code, LPARAM)
{
    switch (code) {
    case 16:
    case 40: Invalidate(FALSE); break;
    case 18:
    case 21:
        UpdateConnectionTip();
        InvalidateRect(&m_rcConnect, FALSE);
        break;
    case 23:
        // The tip's width follows its text in the new language.
        LayoutItems();
        FillZoneNames();
        if (m_strPageName == u"系统页面（竖）" || m_strPageName == u"系統頁面（豎）")
            m_strPageName = CTextRes::GetInstance()->LoadStringW(IDS_SB_SYSTEM_PAGE_V, LanguageType());
        else if (m_strPageName == u"系统页面（横）" || m_strPageName == u"系統頁面（橫）")
            m_strPageName = CTextRes::GetInstance()->LoadStringW(IDS_SB_SYSTEM_PAGE_H, LanguageType());
        Invalidate(FALSE);
        break;
    default: break;
    }
    return 1;
}

// Emptying the box also loses its selection, so the display zone is selected again after the names
// are added. Only then are the pane width, the layout and the box's place renewed, in that order,
// as each builds on the one before.
void CZQStatusBar::FillZoneNames()
{
    if (!m_comboZone.GetSafeHwnd()) return;
    m_comboZone.ResetContent();
    int widest = 0;
    {
        CClientDC dc(&m_comboZone);
        CFont* old = dc.SelectObject(m_comboZone.GetFont());
        for (int i = 0; i < kTimeZoneCount; ++i) {
            const CString name = ZoneName(i);
            m_comboZone.AddString(name);
            widest = std::max(widest, static_cast<int>(dc.GetTextExtent(name).cx));
        }
        dc.SelectObject(old);
    }
    m_comboZone.SetCurSel(g_nDisplayTimeZone + 12);
    // The box is as wide as its longest zone name in this language (with the
    // box's margin and arrow, and the gripper beside it), never narrower
    // than it was made.
    m_paneWidth[3] = std::max(kZonePaneWidth, widest + kZoneBoxChrome);
    LayoutItems();
    m_comboZone.MoveWindow(m_rcCombo, TRUE);
    Invalidate(FALSE);
}

LRESULT CZQStatusBar::OnRepaint(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    return 0;
}

void CZQStatusBar::OnTimer(UINT_PTR id)
{
    switch (id) {
    case 1:
        InvalidateRect(&m_rcClock, FALSE);
        // The event is kept in UTC, so its text can be rebuilt: one written as 02:00 under zone 0
        // reads 10:00 once the zone becomes +8. A time of -1 means there is no event.
        if (m_nEventTime >= 0 && m_nEventZone != g_nDisplayTimeZone) {
            m_nEventZone = g_nDisplayTimeZone;
            FormatTimeInZone(m_nEventTime, m_strEventTime);
            InvalidateRect(&m_rcEventTime, TRUE);
        }
        break;
    case 3:
        UpdateConnectionTip();
        InvalidateRect(&m_rcConnect, FALSE);
        break;
    case 5: {
        const int skin = CColorManager::GetInstance()->IsWhiteSkin() ? 3 : 0;
        // m_nComboSkin holds the value last applied, so the palette is touched only when the
        // scheme has really changed.
        if (skin != m_nComboSkin) ApplyComboSkin();
        break;
    }
    default: break;
    }
}

// ---- mouse ----------------------------------------------------------------------

void CZQStatusBar::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) {
        m_bTracking = true;
        Invalidate(FALSE);
    }
    const bool hover = m_rcLink.PtInRect(point) != FALSE;
    // Repaints the link only when the pointer crosses its edge, not on every move.
    if (hover != m_bHoverLink) {
        m_bHoverLink = hover;
        InvalidateRect(&m_rcLink, FALSE);
    }
    // The tooltip belongs to the whole bar, so it is emptied again as soon as the pointer is off
    // the connection picture.
    if (QWidget* w = GetWidget()) w->setToolTip(m_rcConnect.PtInRect(point) ? ToQString(m_strConnTip) : QString());
    // Hovering the picture while a connection is down explains which one.
    if (m_rcConnect.PtInRect(point) && IsAnyConnectionDown()) {
        if (CDlgNetTip* tip = CDlgNetTip::GetInstance()) tip->Show(true, true);
    }
}

LRESULT CZQStatusBar::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTracking = false;
    m_bHoverLink = false;
    InvalidateRect(&m_rcLink, FALSE);
    return 0;
}

LRESULT CZQStatusBar::OnSetCursor(WPARAM, LPARAM)
{
    ::SetCursor(::LoadCursor(nullptr, m_bHoverLink ? IDC_HAND : IDC_ARROW));
    // A nonzero result ends the cursor handling here; otherwise a default cursor could replace the
    // hand.
    return 1;
}

void CZQStatusBar::OnLButtonDown(UINT, CPoint point)
{
    int kind = -1;
    if (m_rcConnect.PtInRect(point))
        kind = 0;
    else if (m_rcLink.PtInRect(point))
        kind = 1;
    if (kind < 0) return;
    // With a hook set, the click goes to it alone and nothing is logged.
    if (g_dialogHook) {
        g_dialogHook(kind);
        return;
    }
    // The speed-test dialog and the disclaimer belong to the login side;
    // they open through its holder when it offers them.
    WriteLog(3, kind == 0 ? u"statusbar: server speed test asked" : u"statusbar: disclaimer asked");
}

// ---- painting -------------------------------------------------------------------

void CZQStatusBar::PaintBackground(CDC* dc, const CRect& rc)
{
    CBitmap* skin = CColorManager::GetInstance()->GetSkinBitmap(0);
    // From 1501 px on, the skin is stretched twice, side by side. At a width of 1601 the left half
    // takes 800 px and the right half 801, so the odd pixel is covered.
    if (rc.Width() >= 1501) {
        const int half = rc.Width() / 2;
        StretchBitmapInto(dc, skin, CRect(rc.left, rc.top, rc.left + half, rc.bottom));
        StretchBitmapInto(dc, skin, CRect(rc.left + half, rc.top, rc.right, rc.bottom));
        m_nBackgroundStretches = 2;
    } else {
        StretchBitmapInto(dc, skin, rc);
        m_nBackgroundStretches = 1;
    }
}

void CZQStatusBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Items are drawn into mem. It is declared after dc and so is destroyed before it, while the
    // paint context is still valid.
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    const bool white = cm->IsWhiteSkin();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    PaintBackground(&mem, rc);
    CBitmap* skin = cm->GetSkinBitmap(0);
    mem.SetBkMode(TRANSPARENT);
    const UINT oneLine = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS;

    // Status tip.
    StretchBitmapInto(&mem, skin, m_rcStatusTip);
    // Holds the context's first font, which the last line puts back; the font changes in between
    // need not be remembered.
    CFont* old = mem.SelectObject(&m_fontText);
    mem.SetTextColor(cm->GetColor(14));
    // DrawText gets a copy of each rectangle, here and below, so that painting cannot alter the
    // layout the mouse handlers test against.
    CRect tip = m_rcStatusTip;
    // The tip ends where the link's icon begins.
    tip.right = std::min(tip.right, m_rcLink.left - 20);
    mem.DrawText(CClientConfig::GetInstance()->GetText(TEXT_STATUSBAR_TIP), &tip, oneLine);

    // Disclaimer link.
    DrawBitmapKeyed(&mem, &m_bmpLink, m_rcLink.left - 18, m_rcLink.top + 7, kMagenta);
    mem.SelectObject(&m_fontLink);
    mem.SetTextColor(cm->GetColor(m_bHoverLink ? 8 : 7));
    CRect link = m_rcLink;
    mem.DrawText(LoadLangText(IDS_DISCLAIMER), &link, DT_SINGLELINE | DT_CENTER | DT_VCENTER);

    // Connection picture.
    StretchBitmapInto(&mem, skin, m_rcConnect);
    // The state is read at paint time and includes the trading login, which the tooltip's wording
    // does not consider.
    if (Gdiplus::Image* pic = m_pConnect[white ? 1 : 0][IsConnectionUp() ? 1 : 0])
        DrawImageAt(&mem, pic, m_rcConnect.left, m_rcConnect.top + 8);

    // Server clock.
    StretchBitmapInto(&mem, skin, m_rcClock);
    mem.SelectObject(&m_fontText);
    mem.SetTextColor(cm->GetColor(14));
    CRect clock = m_rcClock;
    mem.DrawText(FormatServerClock(GetQuoteServerTime()), &clock, DT_SINGLELINE | DT_CENTER | DT_VCENTER);

    // Gripper.
    const CSize g = BitmapSize(&m_bmpGripper);
    // Sets the gripper 2 px above the bottom edge: a picture 16 px high in a bar of 30 px starts
    // at 12.
    DrawBitmapKeyed(&mem, &m_bmpGripper, m_rcGripper.left, m_rcGripper.top + m_rcGripper.bottom - g.cy - 2, kMagenta);

    // Latest trade event.
    if (Gdiplus::Image* icon = m_pEventIcon[white ? 1 : 0]) DrawImageAt(&mem, icon, 14, rc.top + 9);
    mem.SelectObject(&m_fontEvent);
    mem.SetTextColor(cm->GetColor(92));
    CRect t = m_rcEventTime;
    mem.DrawText(m_strEventTime, &t, oneLine);
    CString ev;
    ev.Format(u"  %s", m_strEventText.GetString());
    CRect e = m_rcEventText;
    mem.DrawText(ev, &e, oneLine);
    mem.SelectObject(old);
}
