/*
 * Runs a thin strip pane and the toolbar it reveals. A move over the strip shows the bar and
 * starts a timer that hides it once the pointer is on neither. A click is matched to a button
 * rectangle and posted back to the bar as a command code, so buttons and outside senders meet in
 * one switch. Line commands change the bar's own switches, push the new state to every chart page
 * and store it in the user's settings. The bar is a sibling of the strip, so the strip must
 * create, place and destroy it.
 */
#include "drawtools/ChartToolsView.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "kline/KLineView.h"
#include "shell/BusinessViews.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "widgets/MemDCLy.h"
#include "widgets/PngMenu.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/PopupWindow.h"

#include <QWidget>

namespace {

// The position is not kept here: ButtonRect needs a case for the same code, or the button gets an
// empty rectangle and can be neither drawn nor hit.
struct tagToolButton
{
    int nCode;
    UINT nTip;
    const char16_t* pGlyph;
};
// In paint order; the glyphs stand where the skin has no picture.
constexpr tagToolButton kButtons[] = {
    {103, 63511, u"\u25A6"}, {104, 33445, u"\u2194"}, {105, 33448, u"\u21E5"}, {107, 63513, u"\u0192"},
    {108, 33451, u"\u21BB"}, {102, 33439, u"\u25B6"}, {101, 33439, u"\u25C0"}, {109, 33484, u"A"},
    {110, 33487, u"B"},
};

// Every chart page of the main view's layout.
template <class F>
void ForEachChartView(F f)
{
    // Null entries and registered views that are not K-line pages fail the cast and are skipped.
    // Without a main view nothing is called, so a switch can still be changed and stored.
    CMainView* mv = CMainView::GetMainView();
    if (!mv) return;
    for (auto& [number, view] : mv->GetLayoutManager().m_registeredCharts)
        if (auto* page = dynamic_cast<CKLineView*>(view)) f(*page);
}

void StoreSwitch(const char16_t* key, int v) { SetUserSettingInt(u"ChartParas", key, v ? 1 : 0); }

} // namespace

// Ask and bid default to on, the other three to off. Any stored value but 0 counts as on, so a 5
// is loaded as 1.
tagLineSwitches LoadLineSwitches()
{
    tagLineSwitches s;
    s.nBid = GetUserSettingInt(u"ChartParas", u"BidPrice", s.nBid) != 0;
    s.nAsk = GetUserSettingInt(u"ChartParas", u"AskPrice", s.nAsk) != 0;
    s.nDeal = GetUserSettingInt(u"ChartParas", u"DealLine", 0) != 0;
    s.nAverage = GetUserSettingInt(u"ChartParas", u"DealAverageLine", 0) != 0;
    s.nConsign = GetUserSettingInt(u"ChartParas", u"ConsignLine", 0) != 0;
    return s;
}

// Read once, when the strip that holds the bar is built. RunCode then works on this copy and does
// not go back to the settings.
CToolsWnd::CToolsWnd() { m_switches = LoadLineSwitches(); }

// The bar starts with an empty rectangle and gets its real one from PlaceToolsWnd when the strip
// is sized.
BOOL CToolsWnd::CreateBar(CWnd* pParent)
{
    if (!CreateWnd(pParent, CRect(0, 0, 0, 0), u"", false, 0)) return FALSE;
    ApplySkin();
    return TRUE;
}

// Only code 102 depends on the width: it hangs on the right edge, so a bar 800 wide has it from
// 777 to 799. The others stand at fixed places, which lets ShowLayoutMenu pass a width of 0. Codes
// without a button, such as 111 to 113, give an empty rectangle that no point hits.
CRect CToolsWnd::ButtonRect(int nCode, int nWidth)
{
    switch (nCode) {
    case 101: return CRect(1, 0, 23, 22);
    case 103: return CRect(38, 0, 60, 22);
    case 104: return CRect(65, 0, 87, 22);
    case 105: return CRect(92, 0, 114, 22);
    case 107: return CRect(119, 0, 141, 22);
    case 109: return CRect(146, 0, 168, 22);
    case 110: return CRect(173, 0, 195, 22);
    case 108: return CRect(200, 0, 222, 22);
    case 102: return CRect(nWidth - 23, 1, nWidth - 1, 23);
    default: return CRect();
    }
}

// The background colour is cached in m_crBack, so this must run again after a change of skin.
void CToolsWnd::ApplySkin()
{
    m_crBack = CConfig::GetInstance()->IsWhiteSkin() ? 0xFAFAFA : 0x141414;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CToolsWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, m_crBack);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    CPen pen(PS_SOLID, 1, white ? RGB(0xCC, 0xC6, 0xBB) : RGB(0x55, 0x49, 0x38));
    dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&rc);
    dc.SetBkMode(TRANSPARENT);
    LOGFONTW lf{};
    lf.lfHeight = -13;
    CFont font;
    if (font.CreateFontIndirect(&lf)) dc.SelectObject(&font);
    for (const tagToolButton& b : kButtons) {
        CRect r = ButtonRect(b.nCode, rc.Width());
        // A switched-on line shows its button pressed.
        const bool on = (b.nCode == 104 && m_switches.nDeal) || (b.nCode == 109 && m_switches.nAsk) ||
                        (b.nCode == 110 && m_switches.nBid) || (b.nCode == 105 && m_bRightSpace);
        if (on) dc.FillSolidRect(&r, white ? RGB(0xDD, 0xE6, 0xF3) : RGB(0x30, 0x40, 0x58));
        dc.SetTextColor(white ? RGB(0x33, 0x33, 0x33) : RGB(0xDD, 0xDD, 0xDD));
        dc.DrawText(CString(b.pGlyph), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// The consign line follows the trade line here: both are set, shown and stored with the same
// value. The average line is left alone, so a caller that wants only one of the two must switch it
// off itself.
void CToolsWnd::ApplyDealLineSwitch(int v)
{
    m_switches.nDeal = v;
    ForEachChartView([&](CKLineView& page) { page.SetDealLine(v != 0); });
    StoreSwitch(u"DealLine", v);
    m_switches.nConsign = v;
    ForEachChartView([&](CKLineView& page) { page.ApplyConsignLine(v != 0); });
    StoreSwitch(u"ConsignLine", v);
}

void CToolsWnd::ApplyDealAverageLineSwitch(int v)
{
    m_switches.nAverage = v;
    ForEachChartView([&](CKLineView& page) { page.ApplyDealAverageLine(v != 0); });
    StoreSwitch(u"DealAverageLine", v);
}

void CToolsWnd::ShowLayoutMenu()
{
    CMainView* mv = CMainView::GetMainView();
    if (!mv) return;
    CLayoutManager& layout = mv->GetLayoutManager();
    // Each menu id is also a chart count, so the entry equal to the number of registered views
    // gets the check mark; with three views none is checked.
    const size_t views = layout.m_registeredCharts.size();
    CPngMenu menu;
    const UINT texts[] = {33454, 33457, 33460};
    const UINT ids[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i)
        menu.InsertItem(UINT(i), MF_BYPOSITION | (views == ids[i] ? MF_CHECKED : 0), ids[i],
                        LoadLangText(texts[i]).GetString());
    CRect r = ButtonRect(103, 0);
    POINT pt{r.left, r.bottom + 1};
    ClientToScreen(&pt);
    const UINT choice = menu.TrackPopupMenu(pt.x, pt.y, this);
    if (choice == 1) layout.ClosePanesExceptRoot();
    if (choice == 2) layout.MakeTwoChartLayout();
    if (choice == 4) layout.MakeFourChartLayout();
    // The count chosen becomes the index SetChartMode expects: 1, 2, 4 give 0, 1, 2. Any other
    // result of the menu changes and stores nothing.
    if (choice == 1 || choice == 2 || choice == 4)
        CUserUsageHabit::GetInstance()->SetChartMode(choice == 1 ? 0 : choice == 2 ? 1 : 2);
}

// Cases that change a switch end with break and reach the repaint at the bottom; the others
// return, as no button looks different after them.
void CToolsWnd::RunCode(int nCode)
{
    CMainView* mv = CMainView::GetMainView();
    switch (nCode) {
    case 101:
    case 102: {
        if (!mv) return;
        // While a pane is maximised both side buttons only ask for its restoration. The request is
        // posted, so it is handled after this command has finished.
        if (CBusinessWnd* maximised = mv->GetMaximisedView()) {
            mv->PostMessage(WM_PANE_REQUEST, PANE_RESTORE, reinterpret_cast<LPARAM>(maximised));
            return;
        }
        CLayoutManager& layout = mv->GetLayoutManager();
        CBusinessWnd* pane = nCode == 101 ? static_cast<CBusinessWnd*>(layout.m_pBoard) : layout.m_pTradeDetail;
        if (!pane) return;
        // Taken before ApplyVisibility is called, so that the pane and the stored setting get the
        // same answer: a collapsed pane is to be shown.
        const bool show = pane->m_bCollapsed != 0;
        mv->ApplyVisibility(pane, show);
        SetMainGridViewShow(nCode == 101 ? 0 : 1, show);
        return;
    }
    case 103: ShowLayoutMenu(); return;
    case 104:
        // Switching the trade line on switches the average line off: with deal 0 and average 1 the
        // result is deal 1, consign 1, average 0. Switching it off leaves the average line as it
        // is.
        if (m_switches.nDeal) {
            ApplyDealLineSwitch(0);
        } else {
            ApplyDealLineSwitch(1);
            ApplyDealAverageLineSwitch(0);
        }
        break;
    case 105:
        // Kept in the bar only and not stored, so a new bar starts with the blank space on.
        m_bRightSpace = !m_bRightSpace;
        ForEachChartView([&](CKLineView& page) { page.ApplyRightBlankBars(m_bRightSpace != 0); });
        break;
    case 107:
        if (CMainFrame* frame = CMainFrame::GetMainFrame()) frame->PostMessage(WM_COMMAND, 33333, 0);
        return;
    case 108:
        // Goes to every registered view, not just the K-line pages.
        if (mv)
            for (auto& [number, view] : mv->GetLayoutManager().m_registeredCharts)
                if (view) view->CanRefresh();
        return;
    case 109:
        m_switches.nAsk = !m_switches.nAsk;
        ForEachChartView([&](CKLineView& page) { page.SetShowAskLine(m_switches.nAsk != 0); });
        StoreSwitch(u"AskPrice", m_switches.nAsk);
        break;
    case 110:
        m_switches.nBid = !m_switches.nBid;
        ForEachChartView([&](CKLineView& page) { page.SetShowBidLine(m_switches.nBid != 0); });
        StoreSwitch(u"BidPrice", m_switches.nBid);
        break;
    case 111:
        // The counterpart of 104: switching the average line on first switches off the trade line,
        // and the consign line with it.
        if (m_switches.nAverage) {
            ApplyDealAverageLineSwitch(0);
        } else {
            ApplyDealLineSwitch(0);
            ApplyDealAverageLineSwitch(1);
        }
        break;
    case 112:
        // Changes the consign line alone, so it may differ from the trade line until
        // ApplyDealLineSwitch next sets both.
        m_switches.nConsign = !m_switches.nConsign;
        ForEachChartView([&](CKLineView& page) { page.ApplyConsignLine(m_switches.nConsign != 0); });
        StoreSwitch(u"ConsignLine", m_switches.nConsign);
        break;
    case 113:
        // All lines off, each stored, the trade line's switch with them.
        m_switches.nAsk = m_switches.nBid = 0;
        ForEachChartView([&](CKLineView& page) {
            page.SetShowAskLine(false);
            page.SetShowBidLine(false);
        });
        ApplyDealLineSwitch(0);
        ApplyDealAverageLineSwitch(0);
        StoreSwitch(u"AskPrice", 0);
        StoreSwitch(u"BidPrice", 0);
        break;
    default: return;
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

namespace {

// Looks for the pointer while the bar shows: the bar's own leave notice
// comes only after a move over it, and a pointer that crossed the strip on
// its way elsewhere never moved over the bar.
constexpr UINT_PTR kPointerTimer = 1;
constexpr UINT kPointerMs = 150;

} // namespace

// The rectangle stays in screen coordinates because the timer compares it with the cursor's screen
// position. The strip passes it anew at each move, so a moved strip is followed.
void CToolsWnd::WatchPointer(const CRect& rcStrip)
{
    m_rcStrip = rcStrip;
    SetTimer(kPointerTimer, kPointerMs);
}

// Clearing the hover flag makes the next move over the bar ask for a leave notice again; stopping
// the timer ends the polling while the bar is hidden.
void CToolsWnd::Hide()
{
    KillTimer(kPointerTimer);
    m_bHover = false;
    ShowWindow(SW_HIDE);
}

LRESULT CToolsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // OnPaint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_TOOLS_COMMAND: RunCode(int(LOWORD(wParam))); return 0;
    case 0x468: RunCode(105); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) return 0;
        break;
    case WM_LBUTTONDOWN: {
        CRect rc;
        GetClientRect(&rc);
        for (const tagToolButton& b : kButtons)
            if (ButtonRect(b.nCode, rc.Width()).PtInRect(pt)) {
                // Posted, so the mouse message is finished before a command such as the layout
                // menu runs. A click at (70, 10) lies in 65 to 87 and posts 104.
                PostMessage(WM_TOOLS_COMMAND, WPARAM(b.nCode), 0);
                break;
            }
        return 0;
    }
    case WM_MOUSEMOVE: {
        // A leave request is good for one notice only, so it is made once per visit and the flag
        // remembers it.
        if (!m_bHover) {
            m_bHover = true;
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
            TrackMouseEvent(&tme);
        }
        CRect rc;
        GetClientRect(&rc);
        // Stays empty between the buttons, which clears the tip of the button last passed.
        CString tip;
        for (const tagToolButton& b : kButtons)
            if (ButtonRect(b.nCode, rc.Width()).PtInRect(pt)) tip = LoadLangText(b.nTip);
        if (QWidget* w = GetWidget()) w->setToolTip(QString::fromUtf16(tip.GetString(), tip.GetLength()));
        return 0;
    }
    // Hides even when the pointer goes back to the strip; the strip's next move shows the bar
    // again.
    case WM_MOUSELEAVE: Hide(); return 0;
    case WM_TIMER: {
        if (wParam != kPointerTimer) break;
        POINT at{0, 0};
        CRect bar;
        GetWindowRect(&bar);
        // If the cursor position cannot be read the bar stays, and the next tick tries again.
        if (GetCursorPos(&at) && !bar.PtInRect(at) && !m_rcStrip.PtInRect(at)) Hide();
        return 0;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the strip ----

void CToolsView::PlaceToolsWnd(const CRect& rcScreen)
{
    // The bar's position is relative to the strip's parent, hence the conversion from screen
    // coordinates. Its height of 24 does not depend on the strip's.
    if (!m_bar.GetSafeHwnd() || !GetParent()) return;
    POINT tl{rcScreen.left, rcScreen.top + 1};
    GetParent()->ScreenToClient(&tl);
    m_bar.MoveWindow(tl.x, tl.y, rcScreen.Width(), 24, TRUE);
}

void CToolsView::UpdateTitleButtons()
{
    m_bar.ApplySkin();
    CBusinessWnd::UpdateTitleButtons();
}

LRESULT CToolsView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CBusinessWnd::WindowProc(message, wParam, lParam);
        // A result of -1 means the strip's creation failed, so no bar is made for it.
        if (r == -1) return r;
        // Created under the strip's parent, because a child of the strip would be clipped to the
        // strip's small area.
        if (GetParent()) m_bar.CreateBar(GetParent());
        return r;
    }
    case WM_SIZE: {
        const LRESULT r = CBusinessWnd::WindowProc(message, wParam, lParam);
        CRect rc;
        GetClientRect(&rc);
        POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
        ClientToScreen(&tl);
        ClientToScreen(&br);
        PlaceToolsWnd(CRect(tl.x, tl.y, br.x, br.y));
        return r;
    }
    case WM_MOUSEMOVE:
        if (m_bar.GetSafeHwnd()) {
            m_bar.ShowWindow(SW_SHOW);
            // The chart is a sibling too and could cover the bar, so the bar is brought to the
            // front.
            if (QWidget* w = m_bar.GetWidget()) w->raise();
            CRect strip;
            GetWindowRect(&strip);
            m_bar.WatchPointer(strip);
        }
        if (!m_bHover) {
            m_bHover = true;
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
            TrackMouseEvent(&tme);
        }
        return 0;
    // Only the flag is reset; hiding is left to the bar, since the pointer may just have moved
    // onto it.
    case WM_MOUSELEAVE: m_bHover = false; break;
    case WM_DESTROY:
        // Not being a child of the strip, the bar would outlive it if it were not destroyed here.
        if (m_bar.GetSafeHwnd()) m_bar.DestroyWindow();
        break;
    default: break;
    }
    return CBusinessWnd::WindowProc(message, wParam, lParam);
}

LayoutRecord CToolsView::SaveLayout()
{
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_TOOLS, kLayoutBaseSize);
    r->bMaximised = m_bMaximised;
    r->bLinkage = m_bLinkage;
    return r;
}

void RegisterChartToolsView()
{
    RegisterBusinessView(VIEW_KIND_TOOLS, [] { return static_cast<CBusinessWnd*>(new CToolsView); });
}

// The result is null without a main view, when its tools pane is missing or of another class, or
// while the bar has no window. The bar is a member of the strip, so callers must not delete it or
// keep the pointer beyond the strip's life.
CToolsWnd* GetChartToolsWnd()
{
    CMainView* mv = CMainView::GetMainView();
    auto* view = mv ? dynamic_cast<CToolsView*>(mv->m_pToolsView) : nullptr;
    return view && view->Bar().GetSafeHwnd() ? &view->Bar() : nullptr;
}
