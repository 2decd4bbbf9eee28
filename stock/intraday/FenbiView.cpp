/*
 * Shows the trades of one product in a pane that holds three windowless widgets on one screen: a
 * trade panel with a short list below it, and a full list that takes the whole area in their
 * place. m_nListMode decides between them, 3 being the full list alone, and RecalcLayout turns it
 * into places and visibility. SetSymbol hands a new product to all three. The view registers its
 * window with the data stores, and WindowProc passes update messages to OnDataUpdate, which sends
 * each on to the widgets it concerns. Layout calls do nothing until the window and its screen
 * exist.
 */
#include "intraday/FenbiView.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "intraday/TradeWnd.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "shell/MainView.h"
#include "tradesession/TradeData.h"
#include "win/Input.h"

#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

// Also false while the product or its symbol is not known yet. SetSymbol asks again when the
// dictionary arrives, through change 25 in OnDataUpdate.
bool FenbiIsDatedContract(DWORD code)
{
    auto product = CTradeData::GetInstance()->FindProductByName(CodeIntToString(code));
    return product && product->pSymbol && product->pSymbol->type == 2;
}

} // namespace

CFenbiView::CFenbiView()
{
    // Starting the clock here makes Refresh turn down calls until one interval after construction.
    m_dwLastAcceptedRefresh = GetTickCount();
    // The panel keeps a pointer to the list below it; the view alone adds
    // the list to the screen and places it.
    m_tradePanel.m_pList = &m_shortList;
}

CFenbiView::~CFenbiView() = default;

LayoutRecord CFenbiView::SaveLayout()
{
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_TRADE_DETAIL, kTradeDetailRecordSize);
    r->bMaximised = m_bMaximised;
    r->bLinkage = m_bLinkage;
    return r;
}

// The product is not taken from the record: the view opens on the dictionary's first query code. A
// null record leaves everything as it was.
void CFenbiView::RestoreLayout(const tagBusinessWndLayout* pRecord)
{
    if (!pRecord) return;
    CBusinessWnd::RestoreLayout(pRecord);
    RecalcLayout();
    CDict& dict = CData::GetInstance()->m_dict;
    const DWORD first = dict.GetFirstQueryCode();
    tagDictItem item;
    // Zeros stand in when the dictionary has no such item, so the class key of an earlier product
    // is not kept for this one.
    const uint8_t none[3] = {0, 0, 0};
    SetSymbolWithClass(first, dict.GetItem(first, item) ? item.cls : none);
}

void CFenbiView::SetSymbol(DWORD nCodeId)
{
    m_nCode = nCodeId;
    m_shortList.SetSymbol(nCodeId);
    m_fullList.SetSymbol(nCodeId);
    m_tradePanel.SetSymbol(nCodeId);
    // The flag is worked out before the expiry text that depends on it, and the layout comes last
    // so that PanelHeight() is asked again for the new product.
    m_bDatedContract = FenbiIsDatedContract(nCodeId) ? TRUE : FALSE;
    m_tradePanel.UpdateExpiryText(m_bDatedContract);
    RecalcLayout();
}

void CFenbiView::SetSymbolWithClass(DWORD nCodeId, const uint8_t cls[3])
{
    // A null class keeps the previous key. Otherwise cls must point to at least three bytes, since
    // the array size in the parameter is not enforced.
    if (cls) std::memcpy(m_classKey, cls, 3);
    SetSymbol(nCodeId);
    if (m_screen.GetSafeHwnd() && m_nListMode != 3) m_screen.ShowWnd(&m_shortList, TRUE);
}

int CFenbiView::Refresh()
{
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32. A refused call does not move the stamp, so frequent callers still get through once per
    // interval.
    if (now - m_dwLastAcceptedRefresh < kRefreshInterval) return 0;
    m_dwLastAcceptedRefresh = now;
    m_tradePanel.Activate();
    m_shortList.SetActive(TRUE);
    if (m_nListMode == 3) m_fullList.SetActive(TRUE);
    return 1;
}

void CFenbiView::SkinCollapseButton()
{
    if (!m_btnCollapse.GetSafeHwnd()) return;
    CPngButtonEx& b = m_btnCollapse;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    b.m_crText = b.m_crTextDisabled = white ? 0x000000 : 0xFFFFFF;
    b.m_crBack = white ? (m_bCollapsed ? 0xFFFFFF : 0xEEEEEE) : 0x1A1A1A;
    b.m_crPressedBack = white ? 0xF5F5F5 : 0x141414;
    b.m_crArrowFill = white ? 0x000000 : 0xFFFFFF;
    b.m_crArrowFrame = white ? 0x646464 : 0xC8C8C8;
    // The old brush is released first, because the member holds one GDI object at a time and is
    // about to take a new one.
    b.m_brFrame.DeleteObject();
    b.m_brFrame.CreateSolidBrush(white ? 0xCBC4B9 : 0x4C4C4C);
    b.m_image.SetImage(CConfig::GetInstance()->GetSkinImageFolder() + u"Size_right.png", 2, 1, u"png");
    b.Invalidate(FALSE);
}

void CFenbiView::PlaceCollapseButton()
{
    if (!m_btnCollapse.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // The button needs 34 pixels from the right edge, so a pane under 40 wide hides it. At a width
    // of 300 it spans 266 to 280, leaving 20 pixels to its right.
    if (m_bCollapsed || rc.Width() < 40) {
        m_btnCollapse.ShowWindow(SW_HIDE);
        return;
    }
    m_btnCollapse.MoveWindow(CRect(rc.right - 34, 1, rc.right - 20, 15));
    m_btnCollapse.ShowWindow(SW_SHOW);
    // Both title buttons stand over the lists' screen.
    for (CWnd* b : {static_cast<CWnd*>(&m_btnCollapse), static_cast<CWnd*>(&m_btnClose)})
        if (QWidget* w = b->GetWidget()) w->raise();
}

void CFenbiView::UpdateTitleButtons()
{
    SkinCollapseButton();
    m_tradePanel.ApplySkin();
    // A change of skin comes this way: the lists repaint in the new colours
    // now rather than at their product's next trade.
    m_screen.InvalidateWnd(0, &m_shortList);
    m_screen.InvalidateWnd(0, &m_fullList);
    CBusinessWnd::UpdateTitleButtons();
}

LRESULT CFenbiView::OnCreateView()
{
    m_btnCollapse.Create(u"", CRect(), this, IDC_FENBI_COLLAPSE, int(WM_PANE_CLOSE_BUTTON));
    // -1 equals no mode that SetListMode is given here, so the first change is carried out; for
    // the layout it counts as panel and short list.
    m_nListMode = -1;
    // Returning -1 from WM_CREATE makes the window's creation fail.
    if (!m_screen.CreateWnd(this, CRect(), u"", true)) return -1;
    m_screen.SetKeyOwner(this);
    for (int layer : {0, 1, 2}) m_screen.AddLayer(layer);
    // The widgets join hidden and with empty rectangles; RecalcLayout places and shows them.
    m_screen.AddWnd(&m_fullList, nullptr, FALSE, CRect());
    m_screen.AddWnd(&m_shortList, nullptr, FALSE, CRect());
    m_screen.AddWnd(&m_tradePanel, nullptr, FALSE, CRect());
    const HWND me = GetSafeHwnd();
    CData* data = CData::GetInstance();
    data->m_marketData.AddObserver(me);
    data->m_kline.AddObserver(me);
    data->m_uptrend.AddObserver(me);
    data->m_detail.AddObserver(me);
    data->m_buySell.AddObserver(me);
    CState::GetInstance()->AddObserver(me);
    CLangPublic::GetInstance()->AddObserver(me);
    data->AddObserver(me);
    CTradeData::GetInstance()->AddObserver(me);
    // If the data was ready before this view existed, the list is activated now instead of waiting
    // for a later Refresh.
    if (CState::GetInstance()->m_bDataReady.load()) m_shortList.SetActive(TRUE);
    // The panel reads its quote while it is active.
    m_tradePanel.Activate();
    UpdateTitleButtons();
    return 0;
}

void CFenbiView::RecalcLayout()
{
    if (!GetSafeHwnd() || !m_screen.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // One pixel is left free on each side: a client area of 300 by 400 gives W = 298 and H = 398.
    client.DeflateRect(1, 1);
    const int W = std::max(0, client.Width()), H = std::max(0, client.Height());
    m_screen.MoveWindow(CRect(client.left, client.top, client.left + W, client.top + H));
    const int h = PanelHeight();
    m_screen.MoveWnd(&m_tradePanel, CRect(0, 0, W, h));
    // When the panel is taller than the area, the list gets zero height rather than a bottom above
    // its top. With H = 398 and a panel of 150 it runs from 150 to 398.
    m_screen.MoveWnd(&m_shortList, CRect(0, h, W, std::max(H, h)));
    m_screen.MoveWnd(&m_fullList, CRect(0, 0, W, H));
    const bool full = m_nListMode == 3;
    m_screen.ShowWnd(&m_tradePanel, !full);
    m_screen.ShowWnd(&m_shortList, !full);
    m_screen.ShowWnd(&m_fullList, full);
}

void CFenbiView::ToggleListMode()
{
    if (m_nListMode == 3) {
        m_nListMode = 4;
        m_fullList.SetActive(FALSE);
        m_shortList.SetActive(TRUE);
        OnMaxButton(0, 0);
        RecalcLayout();
    } else {
        SetListMode(3);
    }
}

void CFenbiView::SetListMode(int nMode)
{
    // OnMaxButton is called alike for entering and leaving the full list, so a repeated mode has
    // to stop here before reaching it.
    if (nMode == m_nListMode) return;
    m_nListMode = nMode;
    if (nMode == 3) {
        m_shortList.SetActive(FALSE);
        m_fullList.SetActive(TRUE);
        // The full list takes the default focus only if no other widget has it.
        if (m_screen.GetSafeHwnd() && !m_screen.GetFocusWnd()) m_screen.SetDefaultFocus(&m_fullList);
        m_fullList.ResetFilter();
        if (CState::GetInstance()->m_bDataReady.load()) m_fullList.SetActive(TRUE);
    } else {
        m_fullList.SetActive(FALSE);
        m_shortList.SetActive(TRUE);
    }
    OnMaxButton(0, 0);
    // Placed at once; the maximise or restore places them again on its resize.
    RecalcLayout();
}

// The change codes pick the receivers. A quote (1) goes to the panel and the short list but not to
// the full list; 16 lays the view out again before it joins the codes that update both lists.
LRESULT CFenbiView::OnDataUpdate(WPARAM nChange, LPARAM lParam)
{
    const int id = int(lParam);
    switch (nChange) {
    case 1:
        m_tradePanel.OnQuoteChanged(id);
        m_shortList.OnDataUpdate(id, FALSE);
        break;
    case 16: RecalcLayout(); [[fallthrough]];
    case 10:
    case 11:
    case 29:
    case 30:
        m_fullList.OnDataUpdate(id, FALSE);
        m_shortList.OnDataUpdate(id, FALSE);
        break;
    case 23:
        m_tradePanel.RefreshModeButtonText();
        m_fullList.ReloadTexts();
        m_fullList.OnDataUpdate(id, FALSE);
        m_shortList.OnDataUpdate(id, FALSE);
        break;
    case 25:
        // The dictionary came: the product's names, digits and kind with it.
        if (m_nCode != 0) SetSymbol(m_nCode);
        break;
    case 40:
        m_screen.InvalidateWnd(0, &m_shortList);
        m_screen.InvalidateWnd(0, &m_fullList);
        m_tradePanel.UpdateExpiryText(m_bDatedContract);
        break;
    case 152: m_tradePanel.CapRangeToSymbol(DWORD(id)); break;
    default: break;
    }
    return 0;
}

void CFenbiView::OnCollapseButton()
{
    CMainView* mv = CMainView::GetMainView();
    if (!mv) return;
    // The current collapsed state is passed as the wanted visibility, so a collapsed view opens
    // and an open one collapses. FollowCollapsed then reads the state that results.
    mv->ApplyVisibility(this, m_bCollapsed != 0);
    FollowCollapsed();
}

void CFenbiView::FollowCollapsed()
{
    const bool collapsed = m_bCollapsed != 0;
    if (m_screen.GetSafeHwnd()) m_screen.ShowWindow(collapsed ? SW_HIDE : SW_SHOW);
    m_bCloseBtn = collapsed ? 0 : 1;
    CRect rc;
    GetClientRect(&rc);
    // Called directly rather than by sending WM_SIZE, whose handler calls this method and would
    // never come to an end. The close button flag is set before it so that the sizing sees the new
    // value.
    OnSize(0, rc.Width(), rc.Height());
    SkinCollapseButton();
    PlaceCollapseButton();
}

LRESULT CFenbiView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The base class creates its part first, and its failure is passed on before any child is
        // made.
        const LRESULT r = CBusinessWnd::WindowProc(message, wParam, lParam);
        if (r != 0) return r;
        return OnCreateView();
    }
    case WM_SIZE:
        CBusinessWnd::WindowProc(message, wParam, lParam);
        RecalcLayout();
        FollowCollapsed();
        return 0;
    case WM_DESTROY:
        // The active view is a plain pointer, so it is cleared before this window is gone.
        if (GetActive() == this) SetActive(nullptr);
        break;
    // Returning 1 tells Windows the background is done, which avoids a flicker before each paint.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
        CBusinessWnd::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        // The frame itself takes no keys; the focus moves on to the screen that holds the widgets.
        if (m_screen.GetSafeHwnd()) m_screen.SetFocus();
        return 0;
    case WM_KEYDOWN:
        // Escape and every other key go to the focused widget; Escape is
        // consumed even when no widget has the focus. While the full list is
        // shown alone it takes the keys (paging, Escape) unless another has them.
        {
            CVirtualWnd* w = m_screen.GetFocusWnd();
            if (!w && m_nListMode == 3) w = &m_fullList;
            if (w) w->OnKeyDown(UINT(wParam));
        }
        return 0;
    case WM_USER + 1:
        CBusinessWnd::WindowProc(message, wParam, lParam);
        return OnDataUpdate(wParam, lParam);
    case WM_PANE_REQUEST: ToggleListMode(); return 0;
    case WM_PANE_CLOSE_BUTTON: OnCollapseButton(); return 0;
    default: break;
    }
    return CBusinessWnd::WindowProc(message, wParam, lParam);
}

void RegisterTradeDetailViews()
{
    // The factory returns a new view on each call, as a raw pointer that the caller takes over.
    RegisterBusinessView(VIEW_KIND_TRADE_DETAIL, [] { return new CFenbiView; });
    RegisterTradeDetailWidgets();
}
