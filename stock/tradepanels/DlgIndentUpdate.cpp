// The positions panel kept current: tab titles, change codes, re-colouring,
// skin, texts after a language switch, clock changes, clearing, clicks and
// buttons, product names and quote subscriptions, and its layout record.
#include "tradepanels/DlgIndent.h"
#include "tradepanels/ChiCangToolTip.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "core/UserUsageHabit.h"
#include "grid/GridAdapters.h"
#include "marketdata/DataInterface.h"
#include "marketdata/InterfaceSymbol.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "orders/DlgTradeMZSM.h"
#include "platform/TradeRecords.h"
#include "shell/MessageBoxes.h"
#include "tradepanels/IndentPane.h"
#include "tradepanels/IndentEventList.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "win/Dialog.h"
#include "win/ScrollBar.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Text ids of the header cells, the position in the list being the column. Wherever 31372 stands
// (column 7 of the deals, 6 of the closed list, 4 of its summary), ReloadTexts puts the client's
// own commission wording over it if there is one.
const std::vector<UINT> kDealHeaderIds = {30087, 30174, 30090, 30093, 30096, 30099, 30102, 31372, 30105, 30108, 61468};
const std::vector<UINT> kGuaDanHeaderIds = {30150, 30153, 30156, 30603, 30159, 30162, 30165, 30168, 30171, 30174};
const std::vector<UINT> kTodayWinHeaderIds = {30210, 30213, 30216, 30219, 30222, 30225,
                                              31372, 30228, 30234, 30237, 30240, 30243};
const std::vector<UINT> kTodayWinSumHeaderIds = {25300, 25203, 25306, 25309, 31372, 25312};

// Stops at the shorter of the list and the grid, so a grid with fewer columns is not written past
// its end.
void SetHeaders(CGridCtrl2& grid, const std::vector<UINT>& ids)
{
    for (size_t c = 0; c < ids.size() && static_cast<int>(c) < grid.GetColumnCount(); ++c)
        grid.SetItemText(0, static_cast<int>(c), LoadLangText(ids[c]));
}

// For tables whose text ids lie three apart: starting from 29264, column 1 takes 29267 and column
// 2 takes 29270.
void SetSteppedHeaders(CGridCtrl2& grid, UINT first)
{
    for (int c = 0; c < grid.GetColumnCount(); ++c) grid.SetItemText(0, c, LoadLangText(first + 3u * static_cast<UINT>(c)));
}

// An empty list shows the bare title; three rows add "(3)" to it.
CString CountedTitle(UINT text, int n)
{
    if (n <= 0) return LoadLangText(text);
    CString t;
    t.Format(u"%s(%d)", LoadLangText(text), n);
    return t;
}

// Names the mode in force: 0, 1, and every other value, which in practice is the 2 set by
// CycleCloseMode.
UINT CloseModeText(int mode) { return mode == 0 ? 63505 : (mode == 1 ? 63507 : 64103); }

// The trade net state counts as logged in.
bool IsTradeNetLoggedIn() { return IsIndentTradeLoggedIn(); }

} // namespace

// ---------------------------------------------------------------------------
// tab titles

CString CDlgIndent::GetChiCangTabTitle() const { return CountedTitle(16003, m_gridChiCang.GetDataRowCount()); }
CString CDlgIndent::GetGuaDanTabTitle() const { return CountedTitle(16009, m_gridGuaDan.GetDataRowCount()); }
CString CDlgIndent::GetTodayDealTabTitle() const { return CountedTitle(16006, m_gridTodayDeal.GetDataRowCount()); }
CString CDlgIndent::GetTodayWinTabTitle() const { return CountedTitle(16039, m_gridTodayWin.GetDataRowCount()); }

// Sets the texts without measuring them, which is cheap enough to run for every inserted row. The
// fifth tab carries no count.
void CDlgIndent::UpdateTabTitleTexts()
{
    m_strTabTitle[0] = GetChiCangTabTitle();
    m_strTabTitle[1] = GetGuaDanTabTitle();
    m_strTabTitle[2] = GetTodayDealTabTitle();
    m_strTabTitle[3] = GetTodayWinTabTitle();
    m_strTabTitle[4] = LoadLangText(16012);
}

// Measures the titles and lays the tabs side by side. Each tab starts where the one before ends:
// if the first begins at 0 and is 90 wide, and the second is 80 wide, the second covers 90 to 170.
// Call it after the row counts have changed, since both texts and widths depend on them.
void CDlgIndent::UpdateTabTitles()
{
    UpdateTabTitleTexts();
    // Without a window there is nothing to measure with, but the texts above are already correct.
    if (!m_hWnd) return;
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_fontTab);
    for (int i = 0; i < 4; ++i) {
        CRect measure(0, 0, 1000, 22);
        // DT_CALCRECT only sizes the rectangle and draws nothing. The tab font must be selected at
        // this point or the widths would be those of another font.
        dc.DrawText(m_strTabTitle[i], &measure, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
        m_nTabWidth[i] = TabWidthOf(measure.Width());
    }
    // The last title is not measured; its tab has a fixed width.
    m_nTabWidth[4] = 83;
    if (old) dc.SelectObject(old);
    m_rcTab[0].right = m_rcTab[0].left + m_nTabWidth[0];
    for (int i = 1; i < 5; ++i) {
        // Copying the neighbour takes over its top and bottom, so all tabs stay in line with the
        // first.
        m_rcTab[i] = m_rcTab[i - 1];
        m_rcTab[i].left = m_rcTab[i - 1].right;
        m_rcTab[i].right = m_rcTab[i].left + m_nTabWidth[i];
    }
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// change codes

LRESULT CDlgIndent::OnDataUpdate(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case IC_PANE_STATE: {
        // Passed on to the header strip, so its float button can follow the new state.
        if (m_top.GetSafeHwnd()) m_top.PostMessage(WM_USER + 1, IC_PANE_STATE, lParam);
        // Only 1 (floating) and 2 (docked) are modes to remember; 3 reports a closed pane and
        // leaves the mode as it was.
        if (lParam == 1 || lParam == 2) SetIndentPaneMode(static_cast<int>(lParam));
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        // Keeps the value in memory and the saved setting in step, and writes nothing when the
        // value has not changed.
        auto store = [&](int32_t& mirror, LPCWSTR key, int value) {
            if (mirror == value) return;
            mirror = value;
            SetUserSettingInt(u"IndentInfo", key, value);
        };
        // Opening or closing is remembered only while logged in; a pane that closes without a
        // login does not change the saved choice. The floating flag is saved in either case.
        const bool loggedIn = IsTradeNetLoggedIn();
        if (lParam == 3) {
            if (habit->m_bClosePane != 1 && loggedIn) store(habit->m_bClosePane, u"ClosePane", 1);
            store(habit->m_bFloatPane, u"FloatPane", 0);
        } else {
            if (habit->m_bClosePane != 0 && loggedIn) store(habit->m_bClosePane, u"ClosePane", 0);
            store(habit->m_bFloatPane, u"FloatPane", lParam == 1 ? 1 : 0);
        }
        if (lParam == 1 || lParam == 2) RecalcLayout();
        break;
    }
    case IC_DISPLAY_PREFS:
        RecolourProfitCells();
        UpdateAccountLine();
        Invalidate(FALSE);
        break;
    case IC_SYMBOL_UPDATE: {
        CInterfaceSymbol* symbols = CInterfaceSymbol::GetInstance();
        // Each step from here may come up empty, and the update is then dropped: the symbol table,
        // the symbol's entry, its product, and the product's symbol and quote code.
        if (!symbols) break;
        const auto entry = symbols->Find(static_cast<DWORD>(lParam));
        if (!entry) break;
        // The store keys its products by the symbol's Source, the quote code's text.
        auto product = CTradeData::GetInstance()->FindProductByCString(entry->Source);
        if (!product || !product->pSymbol || !product->nQuoteCodeId) break;
        // The trade dialog may not be open. It is told by a posted message that carries the
        // product's quote code, not the symbol id received here.
        if (CGoldTraderDlg* dlg = GetGoldTraderDlg())
            dlg->PostMessage(WM_USER + 1, 1, static_cast<LPARAM>(product->nQuoteCodeId));
        break;
    }
    case IC_ACCOUNT_GROUP:
        UpdateAccountLine();
        Invalidate(FALSE);
        break;
    default: break;
    }
    return 0;
}

// Recomputes the gain and loss colours from the texts already in the cells, so it needs no new
// quote. Run it after anything that resets cell colours or changes which colours stand for rise
// and fall.
void CDlgIndent::RecolourProfitCells()
{
    if (!m_gridChiCang.GetSafeHwnd()) return;
    // Works on the number as shown: a profit displayed as 0.00 gets the neutral colour, even if
    // the exact amount was slightly above or below zero.
    auto signColor = [](double v) {
        if (v > 0) return GetTradeRiseColor();
        if (v < 0) return GetTradeFallColor();
        return GetTradeNeutralColor();
    };
    CTradeData* store = CTradeData::GetInstance();
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        m_gridChiCang.SetItemFgColour(r, 9, signColor(std::atof(m_gridChiCang.GetItemText(r, 9).ToUtf8().c_str())));
        m_gridChiCang.RedrawCell(r, 9);
        auto rec = GetRowRecord(r);
        // The profit cell above is already done without the record. The price cell needs the
        // record for its direction and decimals.
        if (!rec) continue;
        const double cur = std::atof(m_gridChiCang.GetItemText(r, 4).ToUtf8().c_str());
        const double open = std::atof(m_gridChiCang.GetItemText(r, 3).ToUtf8().c_str());
        tagSymbolTradeInfo info;
        const int digits =
            store->GetSymbolTradeInfoByName(info, nullptr, store->MapSymbolName(rec->strSymbol)) ? info.nDigits : 2;
        // Positive when the position gains: a sell opened at 50.20 and now at 50.00 gives +0.20.
        const double diff = rec->dr == 1 ? cur - open : open - cur;
        m_gridChiCang.SetItemFgColour(r, 4, GetPriceMoveColor(diff, digits));
        m_gridChiCang.RedrawCell(r, 4);
    }
    for (int r = 1; r < m_gridTodayWin.GetRowCount(); ++r)
        m_gridTodayWin.SetItemFgColour(r, 7, signColor(std::atof(m_gridTodayWin.GetItemText(r, 7).ToUtf8().c_str())));
    for (int r = 1; r < m_gridTodayWinSum.GetRowCount(); ++r)
        m_gridTodayWinSum.SetItemFgColour(r, 5,
                                          signColor(std::atof(m_gridTodayWinSum.GetItemText(r, 5).ToUtf8().c_str())));
}

// Applies the skin in layers: general grid colours first, then frames, buttons and backgrounds,
// and the profit and price colours last. Keep that order, because a later layer replaces colours
// set by an earlier one.
void CDlgIndent::ApplySkin()
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridRealInfo}) {
        CGridSkinAdapter a(*g);
        ApplyStripedSkinGridColors(&a, FALSE);
    }
    for (CGridCtrl2* g : {&m_gridGuaDanSum, &m_gridDealSum}) {
        CGridSkinAdapter a(*g);
        ApplyStripedSkinGridColors(&a, FALSE);
    }
    {
        CGridSkinAdapter a(m_gridChiCangSum);
        ApplySkinGridColorsExcept(&a, 4);
        CGridSkinAdapter b(m_gridTodayWinSum);
        // Column 5 is the one RecolourProfitCells colours by sign in this summary.
        ApplySkinGridColorsExcept(&b, 5);
    }
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r)
        for (int c = 5; c <= 6; ++c) m_gridChiCang.SetItemMouseOnAndClickFrame(r, c, 0xFF00FF);
    for (int r = 1; r < m_gridTodayWin.GetRowCount(); ++r)
        m_gridTodayWin.SetItemFgColour(r, 7,
                                       GetTradeSignColor(std::atof(m_gridTodayWin.GetItemText(r, 7).ToUtf8().c_str())));
    if (white) {
        // On the white skin the account button has one picture for the hidden state and another
        // for the shown one; the other skin uses a single picture for both.
        if (m_bAccountHide)
            m_btnAccountHide.m_image.SetImage(662, 3, 0, u"png");
        else
            m_btnAccountHide.m_image.SetImage(654, 4, 0, u"png");
    } else {
        m_btnAccountHide.m_image.SetImage(659, 4, 0, u"png");
    }
    SkinAccountButtons(white);
    const COLORREF text = CColorManager::GetInstance()->GetColor(10);
    // The orange buttons carry white text in both skins: the toolbar's light
    // grey of the black skin does not stand out from their orange.
    for (CPngButtonEx* b : {&m_btnCloseMode, &m_btnModifyOrder, &m_btnCancelOrder})
        b->m_crText = white ? text : RGB(255, 255, 255);
    m_btnBand.m_crText = text;
    m_btnBand.m_crPressedBack = 0x646464;
    m_top.SkinButton(m_top.m_btnFloat, CConfig::GetInstance()->IsWhiteSkin());
    m_top.SkinButton(m_top.m_btnClose, CConfig::GetInstance()->IsWhiteSkin());
    // The area under the last row takes the panel's grid background in
    // either skin.
    const COLORREF gridBack = CColorManager::GetInstance()->GetColor(97);
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridRealInfo,
                          &m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum}) {
        g->SetGridBkColor(gridBack);
        // The default cell is changed along with the grid's own background, so both parts of the
        // empty area agree.
        if (CGridDefaultCell* def = g->GetDefaultCell(FALSE, FALSE)) def->SetBackClr(gridBack);
    }
    // A floating pane has a frame outside this window, so the pane manager is asked to lay it out
    // anew.
    if (GetIndentPaneMode() == PANE_MODE_FLOATING) PostIndentPaneRequest(PANE_REQ_RELAYOUT, m_hWnd);
    // Comes after all the grid passes, so that the colours showing gain and loss have the last
    // word.
    RecolourProfitCells();
    if (m_hWnd) Invalidate(FALSE);
}

// Acts only once the last position is gone. It then folds the summary away, hides the four summary
// grids and lays the panel out for the tab alone. RemoveChiCangList calls it after every removal,
// so the early return is the usual way out.
void CDlgIndent::CollapseSummaryIfEmpty()
{
    if (m_gridChiCang.GetDataRowCount() > 0) return;
    m_bExpand = 0;
    // Kept equal to m_bExpand, as LoadLayoutRecord does when it starts the panel.
    CConfig::GetInstance()->m_nIndentBtnExpanded = 0;
    for (CGridCtrl2* g : {&m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum})
        if (g->GetSafeHwnd()) g->ShowWindow(SW_HIDE);
    ShowTabControls();
    RecalcLayout();
    UpdateTabTitles();
    UpdateExpandButtonText();
}

// ---------------------------------------------------------------------------
// language switch

void CDlgIndent::ReloadTexts()
{
    // One caption serves the button, the grid's first tip and the tool tip, so the three cannot
    // disagree. ShowCloseMode updates the same three when the mode changes.
    const CString closeMode = LoadLangText(CloseModeText(CTradeSettings::GetInstance()->GetCloseMode()));
    UpdateExpandButtonText();
    m_btnCloseMode.SetWindowText(closeMode);
    m_btnCloseMode.Invalidate();
    m_btnBand.SetWindowText(LoadLangText(7678));
    m_btnBand.Invalidate();
    if (!m_gridChiCang.m_listTips.empty()) m_gridChiCang.m_listTips[0].strText = closeMode;
    UpdateChiCangToolTip(this, nullptr, closeMode);
    if (m_top.GetSafeHwnd()) m_top.Invalidate(TRUE);
    m_btnModifyOrder.SetWindowText(LoadLangText(46114));
    m_btnModifyOrder.Invalidate();
    m_btnCancelOrder.SetWindowText(LoadLangText(46117));
    m_btnCancelOrder.Invalidate();
    m_btnClosePos.SetText(LoadLangText(23340));
    m_btnBatchClose.SetText(LoadLangText(46111));

    SetSteppedHeaders(m_gridChiCang, 29264);
    SetSteppedHeaders(m_gridChiCangSum, 25003);
    SetHeaders(m_gridGuaDan, kGuaDanHeaderIds);
    SetSteppedHeaders(m_gridGuaDanSum, 25100);
    SetHeaders(m_gridTodayDeal, kDealHeaderIds);
    SetSteppedHeaders(m_gridDealSum, 25200);
    SetHeaders(m_gridTodayWin, kTodayWinHeaderIds);
    SetHeaders(m_gridTodayWinSum, kTodayWinSumHeaderIds);
    SetSteppedHeaders(m_gridRealInfo, 30060);
    // Rows 1 to 6 use ids three apart, from 16018 for row 1 to 16033 for row 6; rows 7 and 8 have
    // ids of their own. The second condition guards a grid with fewer rows.
    for (int r = 1; r <= 8 && r < m_gridAccount.GetRowCount(); ++r)
        m_gridAccount.SetItemText(r, 0, LoadLangText(r <= 6 ? 16015 + 3 * static_cast<UINT>(r) : (r == 7 ? 46156 : 46159)));
    // The client's own wording replaces the standard commission header. This has to follow the
    // header calls above, which write the standard text into the same columns.
    const CString commission = CClientConfig::GetInstance()->GetText(6);
    if (!commission.IsEmpty()) {
        m_gridChiCang.SetItemText(0, 7, commission);
        m_gridTodayDeal.SetItemText(0, 7, commission);
        m_gridTodayWin.SetItemText(0, 6, commission);
    }

    CTradeData* store = CTradeData::GetInstance();
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    // Rows are reworded in place and not rebuilt, so their order and their numbers stay. Rows
    // whose record is gone keep the old words.
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        auto rec = GetRowRecord(r);
        if (!rec) continue;
        m_gridChiCang.SetItemText(r, 0, store->GetShowNameByLang(rec->strSymbol, mode));
        m_gridChiCang.SetItemText(r, 1, LoadLangText(rec->dr == 1 ? 23558 : 23561));
    }
    // The deal lists keep the deal id in a column; their language cells follow
    // the deal's reason.
    for (int r = 1; r < m_gridTodayDeal.GetRowCount(); ++r) {
        // Column 0 of this grid holds the deal id as text; it is turned back into a number to find
        // the deal in the store.
        const DWORD id = static_cast<DWORD>(std::atoll(m_gridTodayDeal.GetItemText(r, 0).ToUtf8().c_str()));
        auto deal = store->FindDeal(id);
        if (!deal) continue;
        const tagDealReasonTexts t = GetDealReasonTexts(deal->Reason);
        m_gridTodayDeal.SetItemText(r, 2, store->GetShowNameByLang(CStringToAnsi(deal->Symbol), mode));
        // A reason without a kind text empties the cell, so no word of the former language
        // remains.
        m_gridTodayDeal.SetItemText(r, 3, t.nKindText ? LoadLangText(t.nKindText) : CString());
        m_gridTodayDeal.SetItemText(r, 4, LoadLangText(t.nOpenCloseText));
        // The direction shown can be the reverse of the deal's own: dr 1 with bOppositeDirection
        // set is shown as a sell, and another dr with it set as a buy.
        const bool buy = (deal->dr == 1) != t.bOppositeDirection;
        m_gridTodayDeal.SetItemText(r, 5, LoadLangText(buy ? 23558 : 23561));
        // Only a comment produced by the system is translated; any other comment stays as it is.
        if (t.bSystemComment) m_gridTodayDeal.SetItemText(r, 10, LoadLangText(15087));
    }
    for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r) {
        auto order = GetOrderRecord(r);
        if (!order) continue;
        m_gridGuaDan.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(order->Symbol), mode));
        m_gridGuaDan.SetItemText(r, 1, GetDirectionText(order->dr));
        // Only types 2 and 4 have a text of their own here; the cell is empty for the rest.
        m_gridGuaDan.SetItemText(r, 3, order->Type == 2 ? LoadLangText(12042)
                                                        : (order->Type == 4 ? LoadLangText(8818) : CString()));
        m_gridGuaDan.SetItemText(r, 7, LoadLangText(GetPendingValidityText(*order)));
    }
    // The summaries keep their groups (keyed by symbol); only the words change.
    for (int r = 1; r < m_gridDealSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagDealSumKey>(m_gridDealSum, r)) m_gridDealSum.SetItemText(r, 1, GetDirectionText(key->side));
    for (int r = 1; r < m_gridGuaDanSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagPendingSumKey>(m_gridGuaDanSum, r))
            m_gridGuaDanSum.SetItemText(r, 1, GetDirectionText(key->direction));
    // A key with side 0 names no direction, so that row's second cell is left alone.
    for (int r = 1; r < m_gridChiCangSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagChiCangSumKey>(m_gridChiCangSum, r); key && key->side)
            m_gridChiCangSum.SetItemText(r, 1, GetDirectionText(key->side));
    for (int r = 1; r < m_gridTodayWinSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagTodayWinSumKey>(m_gridTodayWinSum, r); key && key->direction)
            m_gridTodayWinSum.SetItemText(r, 1, GetDirectionText(key->direction));
    for (int r = 1; r < m_gridTodayWin.GetRowCount(); ++r) {
        // In this grid the deal id is in column 8, not in column 0 as in the deals list.
        const DWORD id = static_cast<DWORD>(std::atoll(m_gridTodayWin.GetItemText(r, 8).ToUtf8().c_str()));
        auto deal = store->FindDeal(id);
        if (!deal) continue;
        m_gridTodayWin.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(deal->Symbol), mode));
        m_gridTodayWin.SetItemText(r, 1, LoadLangText(deal->dr == 1 ? 23558 : 23561));
    }
    RefreshSummaryNames();
    // The last row is the total and takes a fixed label in place of a product name. More than one
    // row means there is something below the header.
    if (m_gridChiCangSum.GetRowCount() > 1)
        m_gridChiCangSum.SetItemText(m_gridChiCangSum.GetRowCount() - 1, 0, LoadLangText(31396));
    if (m_gridTodayWinSum.GetRowCount() > 1)
        m_gridTodayWinSum.SetItemText(m_gridTodayWinSum.GetRowCount() - 1, 0, LoadLangText(31396));

    // Done after the texts are in place, because the tab widths are measured from the new titles.
    RecalcLayout();
    UpdateTabTitles();
    if (!commission.IsEmpty()) m_gridTodayWinSum.SetItemText(0, 4, commission);
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridChiCangSum,
                          &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum})
        g->Invalidate();
    Invalidate();
}

// ---------------------------------------------------------------------------
// clock, clearing, showing

void CDlgIndent::OnTimeZoneChanged()
{
    // Times are formatted again from the stored values, never converted from the cell text, so
    // repeated zone changes add no error.
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        auto rec = GetRowRecord(r);
        if (!rec) continue;
        CString time;
        FormatTimeInZone(rec->opentime, time);
        m_gridChiCang.SetItemText(r, 10, time);
    }
    CTradeData* store = CTradeData::GetInstance();
    for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r) {
        auto order = GetOrderRecord(r);
        if (!order) continue;
        CString time;
        FormatTimeInZone(order->time, time);
        m_gridGuaDan.SetItemText(r, 8, time);
    }
    // The two deal lists keep the id in different columns, hence the column argument: 0 for the
    // deals and 8 for the closed positions.
    auto dealOfCell = [store](const CGridCtrl2& grid, int row, int col) {
        return store->FindDeal(static_cast<DWORD>(std::atoll(grid.GetItemText(row, col).ToUtf8().c_str())));
    };
    for (int r = 1; r < m_gridTodayDeal.GetRowCount(); ++r) {
        auto deal = dealOfCell(m_gridTodayDeal, r, 0);
        if (!deal) continue;
        CString time;
        FormatTimeInZone(deal->time, time);
        m_gridTodayDeal.SetItemText(r, 9, time);
    }
    for (int r = 1; r < m_gridTodayWin.GetRowCount(); ++r) {
        auto deal = dealOfCell(m_gridTodayWin, r, 8);
        if (!deal) continue;
        CString open, time;
        FormatTimeInZone(deal->opentime, open);
        FormatTimeInZone(deal->time, time);
        m_gridTodayWin.SetItemText(r, 10, open);
        m_gridTodayWin.SetItemText(r, 11, time);
    }
    // The events list is rebuilt from the store in the new zone (and the
    // language in force), the last line on top.
    m_gridRealInfo.DeleteNonFixedRows();
    for (const tagIndentEventLine& line : CIndentEventList::GetInstance()->CopyEventList()) AddRealInfoRow(&line);
    RecalcLayout();
    UpdateTabTitles();
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin}) g->Invalidate();
    Invalidate();
}

void CDlgIndent::ClearAll()
{
    ClearAllGrids();
    m_strLastEvent.Empty();
    m_strLastEventTime.Empty();
    // The grids and the last event are cleared even without a window; only the repainting needs
    // one.
    if (!m_hWnd) return;
    InvalidateRect(&m_rcEventTime, TRUE);
    InvalidateRect(&m_rcEventText, TRUE);
    Invalidate(FALSE);
}

// Shows or hides the panel and returns its five main lists to the top left corner. The scroll
// messages are posted, so the grids handle them after this call has returned.
void CDlgIndent::ShowWindowResetScroll(int show)
{
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridRealInfo}) {
        if (!g->GetSafeHwnd()) continue;
        g->PostMessage(WM_HSCROLL, SB_LEFT, 0);
        g->PostMessage(WM_VSCROLL, SB_TOP, 0);
    }
    if (m_hWnd) ShowWindow(show);
}

// ---------------------------------------------------------------------------
// clicks and buttons

void CDlgIndent::OnChiCangCellNotify(int row, int col)
{
    // Row 0 is the header and has no position behind it; the other click handlers treat it
    // separately too.
    if (row < 1) return;
    if (col == 11) {
        m_gridChiCang.SetFocusCell(row, col);
        CloseMenuCommandForRow(row);
    }
}

void CDlgIndent::OnGuaDanCellNotify(int row, int col)
{
    if (row < 1) return;
    if (col == 9) {
        // The command takes no row, so the focus is put on the clicked order before it runs.
        m_gridGuaDan.SetFocusCell(row, col);
        RunIndentCommand(1378, true);
    }
}

// Answers a double click by column. The two stop columns do nothing here, the close price in
// column 4 can close the position directly, and every other column opens the close menu. The
// direct close needs a live record, passed checks, a login and close mode 2; in modes 0 and 1 a
// double click on the price has no effect.
void CDlgIndent::OnChiCangDblClk(int row, int col)
{
    if (row < 1) return;
    if (col == 5 || col == 6) return;
    if (col != 4) {
        CloseMenuCommandForRow(row);
        return;
    }
    auto rec = GetRowRecord(row);
    if (!rec) return;
    // The panel's own checks: the store's by-name check does not know every
    // trade symbol and would refuse a product that can be closed.
    if (!CheckClosable(rec->strSymbol, false) || !CheckTradeDialogsFree() || !IsIndentTradeLoggedIn()) return;
    // Close mode 2: a double click on the price closes at once; the close
    // dialog reads the mode and sends without waiting for a confirmation.
    if (CTradeSettings::GetInstance()->GetCloseMode() == 2) CloseDialogs().OpenCloseDialog(*rec, true);
}

void CDlgIndent::OnGuaDanClick(int row, int col)
{
    // A click on the header of the name column switches to the next way of naming products, for
    // all lists at once.
    if (row == 0 && col == 0) {
        CConfig::GetInstance()->CycleDisplayMode();
        RefreshAllSymbolNames();
    }
    if (row >= 1) {
        // Columns 4 to 6 start a command on the clicked order. The focus is set first, for the
        // same reason as in OnGuaDanCellNotify.
        if (col >= 4 && col <= 6) {
            m_gridGuaDan.SetFocusCell(row, col);
            RunIndentCommand(1377, true);
        }
        m_gridGuaDan.Invalidate(TRUE);
    }
}

void CDlgIndent::OnTodayDealClick(int row, int col)
{
    // The product name is in column 2 of this list, so that is the header that switches the names.
    if (row == 0 && col == 2) {
        CConfig::GetInstance()->CycleDisplayMode();
        RefreshAllSymbolNames();
        m_gridTodayDeal.Invalidate(TRUE);
    }
}

void CDlgIndent::OnTodayWinClick(int row, int col)
{
    if (row == 0 && col == 0) {
        CConfig::GetInstance()->CycleDisplayMode();
        RefreshAllSymbolNames();
        m_gridTodayWin.Invalidate(TRUE);
    }
}

LRESULT CDlgIndent::OnCloseModeButton(WPARAM, LPARAM)
{
    CTradeSettings* ts = CTradeSettings::GetInstance();
    // Mode 1 is handled here without the disclaimer, the other two go through it below. Declining
    // leaves the mode unchanged.
    if (ts->GetCloseMode() == 1) {
        // Back to the dialog: no disclaimer. The notice shows the mode.
        ts->SetCloseMode(0);
        return 1;
    }
    // Leaving mode 0 or 2 passes the trade disclaimer unless the person told
    // it, earlier in this run, not to ask again.
    if (!AgreeToTradeDisclaimer(false)) return 0;
    CycleCloseMode();
    return 0;
}

// Steps through the modes in the order 0, 2, 1 and back to 0; an unknown value also returns to 0.
// It asks nothing, so the disclaimer is up to the caller.
void CDlgIndent::CycleCloseMode()
{
    CTradeSettings* ts = CTradeSettings::GetInstance();
    const int mode = ts->GetCloseMode();
    ts->SetCloseMode(mode == 0 ? 2 : (mode == 2 ? 1 : 0));
}

// Brings the visible captions in line with the stored mode and hides the band button. It changes
// no setting and can be called at any time.
void CDlgIndent::ShowCloseMode()
{
    const CString caption = LoadLangText(CloseModeText(CTradeSettings::GetInstance()->GetCloseMode()));
    m_btnCloseMode.SetWindowText(caption);
    m_btnCloseMode.Invalidate(FALSE);
    m_btnBand.ShowWindow(SW_HIDE);
    if (!m_gridChiCang.m_listTips.empty()) m_gridChiCang.m_listTips[0].strText = caption;
    UpdateChiCangToolTip(this, nullptr, caption);
}

// Turns the band on after renewing the caption; OnBandSwitchButton toggles the same flag.
void CDlgIndent::RefreshCloseModeButton()
{
    ShowCloseMode();
    m_bBand = true;
    Invalidate(TRUE);
}

LRESULT CDlgIndent::OnBandSwitchButton(WPARAM, LPARAM)
{
    m_bBand = !m_bBand;
    Invalidate(TRUE);
    return 0;
}

LRESULT CDlgIndent::OnGoFrontButton(WPARAM, LPARAM)
{
    // Guests have no account to pay into or register from here, so the button does nothing for
    // them.
    if (CState::s_bGuestLogin.load()) return 0;
    // The server configuration decides what the button opens: 0 the deposit page, 1 the
    // registration of a real account, and any other value nothing.
    switch (GetServerIniIntByEnv(u"INDENT", u"gofrontid")) {
    case 0: OpenIndentAccountPage(u"存款"); break;
    case 1: StartIndentRealAccountRegistration(); break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// names and subscriptions

void CDlgIndent::RefreshAllSymbolNames()
{
    // Every list and every summary shows the products by the chosen names.
    RefreshChiCangNames();
    CTradeData* store = CTradeData::GetInstance();
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r)
        if (auto order = GetOrderRecord(r))
            m_gridGuaDan.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(order->Symbol), mode));
    for (int r = 1; r < m_gridTodayDeal.GetRowCount(); ++r) {
        // The id is read from column 0 here and from column 8 in the closed list below; a deal the
        // store does not find keeps its old name.
        const DWORD id = static_cast<DWORD>(std::atoll(m_gridTodayDeal.GetItemText(r, 0).ToUtf8().c_str()));
        if (auto deal = store->FindDeal(id))
            m_gridTodayDeal.SetItemText(r, 2, store->GetShowNameByLang(CStringToAnsi(deal->Symbol), mode));
    }
    for (int r = 1; r < m_gridTodayWin.GetRowCount(); ++r) {
        const DWORD id = static_cast<DWORD>(std::atoll(m_gridTodayWin.GetItemText(r, 8).ToUtf8().c_str()));
        if (auto deal = store->FindDeal(id))
            m_gridTodayWin.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(deal->Symbol), mode));
    }
    RefreshSummaryNames();
    for (CGridCtrl2* grid : {&m_gridChiCang, &m_gridGuaDan, &m_gridTodayDeal, &m_gridTodayWin, &m_gridChiCangSum,
                             &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum})
        if (grid->GetSafeHwnd()) grid->Invalidate();
}

// Renames the summary rows from the keys stored with them. Rows that stand for a total are passed
// over, so the label ReloadTexts gives them survives: they have direction 0 in the closed summary
// and the symbol "all" in the positions summary.
void CDlgIndent::RefreshSummaryNames()
{
    // The groups stay keyed by symbol; only the names shown change.
    CTradeData* store = CTradeData::GetInstance();
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    for (int r = 1; r < m_gridGuaDanSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagPendingSumKey>(m_gridGuaDanSum, r))
            m_gridGuaDanSum.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(key->symbol), mode));
    for (int r = 1; r < m_gridDealSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagDealSumKey>(m_gridDealSum, r))
            m_gridDealSum.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(key->symbol), mode));
    for (int r = 1; r < m_gridTodayWinSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagTodayWinSumKey>(m_gridTodayWinSum, r); key && key->direction)
            m_gridTodayWinSum.SetItemText(r, 0, store->GetShowNameByLang(CStringToAnsi(key->symbol), mode));
    for (int r = 1; r < m_gridChiCangSum.GetRowCount(); ++r)
        if (auto* key = SumKey<tagChiCangSumKey>(m_gridChiCangSum, r); key && key->symbol != "all")
            m_gridChiCangSum.SetItemText(r, 0, store->GetShowNameByLang(key->symbol, mode));
}

// DWORD code of a row's product for the quote subscriptions (0: none).
static DWORD SubscriptionCodeOf(const RAVN5_CHICANG_INDENT& rec)
{
    auto product = rec.pProduct.lock();
    // A released product counts as having no code; callers skip 0 and subscribe nothing for that
    // row.
    if (!product) return 0;
    return product->nQuoteCodeId;
}

void CDlgIndent::AddRowSubscription(const RAVN5_CHICANG_INDENT& rec)
{
    // One more row: the same counts as rebuilding the list, one code added.
    CMarketSubscription& subs = CDataInterface::GetInstance()->m_subscription;
    if (const DWORD code = SubscriptionCodeOf(rec)) {
        // The list must record exactly what was added to the subscription, since
        // UpdateQuoteSubscriptions later takes away exactly this list. Two positions in one
        // product therefore enter its code twice.
        m_listPositionCodes.push_back(code);
        subs.AddCodes(true, 0, {code});
    }
    // With the orders tab in front, the order codes are rebuilt as well. That call sends the
    // subscription itself, so returning here avoids sending it twice.
    if (m_nCurTab == 1) {
        UpdateQuoteSubscriptions(1);
        return;
    }
    CDataInterface::GetInstance()->SendSubscription(true);
}

// Rebuilds the subscribed codes from the rows now in the grids, so call it after rows have
// changed. Kind 0 asks for the positions and kind 1 for the orders, and the tab in front is always
// included: kind 0 with tab 1 open renews both.
void CDlgIndent::UpdateQuoteSubscriptions(int kind)
{
    CMarketSubscription& subs = CDataInterface::GetInstance()->m_subscription;
    bool changed = false;
    if (kind == 0 || m_nCurTab == 0) {
        // The old codes are given back before the list is emptied, because the list is the only
        // record here of what was added. With {7, 7, 9} in it, code 7 is given back twice,
        // matching the two rows that asked for it.
        subs.RemoveCodes(true, 0, std::vector<DWORD>(m_listPositionCodes.begin(), m_listPositionCodes.end()));
        m_listPositionCodes.clear();
        for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
            auto rec = GetRowRecord(r);
            if (!rec) continue;
            if (const DWORD code = SubscriptionCodeOf(*rec)) m_listPositionCodes.push_back(code);
        }
        subs.AddCodes(true, 0, std::vector<DWORD>(m_listPositionCodes.begin(), m_listPositionCodes.end()));
        changed = true;
    }
    if (kind == 1 || m_nCurTab == 1) {
        subs.RemoveCodes(false, 0, std::vector<DWORD>(m_listOrderCodes.begin(), m_listOrderCodes.end()));
        m_listOrderCodes.clear();
        // Every pending order's product ticks, so its near-price mark moves.
        for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r) {
            auto order = GetOrderRecord(r);
            if (!order) continue;
            auto product = CTradeResults::ProductOfTradeSymbol(CStringToAnsi(order->Symbol));
            // Orders whose product is unknown or has no quote code yet are left out.
            if (product && product->nQuoteCodeId) m_listOrderCodes.push_back(product->nQuoteCodeId);
        }
        subs.ChangeCounts(+1, false, 0, std::vector<DWORD>(m_listOrderCodes.begin(), m_listOrderCodes.end()));
        changed = true;
    }
    // One send covers both rebuilt groups, and none goes out when neither was touched.
    if (changed) CDataInterface::GetInstance()->SendSubscription(true);
}

// ---------------------------------------------------------------------------
// layout record

CDlgIndent::tagLayoutRecord CDlgIndent::SaveLayoutRecord() const
{
    // Collects the layout from the panel and the usage habits, then writes it to the user's
    // settings at once. The returned record is a copy for the caller; LoadLayoutRecord does not
    // read it.
    tagLayoutRecord r;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    r.nFloatWidth = habit->m_nFloatWidth;
    r.nFloatHeight = habit->m_nFloatHeight;
    r.bExpand = m_bExpand;
    r.bAccountHide = m_bAccountHide;
    r.bClosePane = habit->m_bClosePane;
    r.bFloatPane = habit->m_bFloatPane;
    // The record lives in the user's settings: what a restart reads back.
    SetUserSettingInt(u"IndentInfo", u"FloatWidth", r.nFloatWidth);
    SetUserSettingInt(u"IndentInfo", u"FloatHeight", r.nFloatHeight);
    SetUserSettingInt(u"IndentInfo", u"AccountHide", r.bAccountHide);
    SetUserSettingInt(u"IndentInfo", u"ClosePane", r.bClosePane);
    SetUserSettingInt(u"IndentInfo", u"FloatPane", r.bFloatPane);
    // The expanded state is the one value kept through the configuration object and not under the
    // settings section used above.
    CConfig::GetInstance()->SetIndentButtonExpanded(r.bExpand);
    return r;
}

// Takes its values from the saved settings and not from the argument. The flags must be set before
// ApplyFloatSize and RecalcLayout run, and the tab titles are measured last.
void CDlgIndent::LoadLayoutRecord(const tagLayoutRecord& record)
{
    (void)record;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    CConfig* config = CConfig::GetInstance();
    // Without a saved section the summary starts expanded; with one, the stored flag decides.
    m_bExpand = config->HasDefaultIndentSection() ? (config->IsIndentButtonExpanded() ? 1 : 0) : 1;
    config->m_nIndentBtnExpanded = m_bExpand;
    // Any stored number other than 0 becomes 1, and a missing entry means the account is shown.
    m_bAccountHide = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) != 0 ? 1 : 0;
    habit->m_bClosePane = GetUserSettingInt(u"IndentInfo", u"ClosePane", 0);
    habit->m_bFloatPane = GetUserSettingInt(u"IndentInfo", u"FloatPane", 0);
    ApplyFloatSize();
    RecalcLayout();
    UpdateTabTitles();
}
