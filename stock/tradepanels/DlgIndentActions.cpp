// The action side of the positions panel: the two context menus, the four
// action buttons, and the cancellation of pending orders, which is the one
// request the panel sends itself.
#include "tradepanels/DlgIndent.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "platform/TradeRecords.h"
#include "platform/ZqConSession.h"
#include "shell/MessageBoxes.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "widgets/PngMenu.h"
#include "win/PopupWindow.h"

#include <utility>

namespace {

constexpr UINT kCmdModifyOrder = 1377;
constexpr UINT kCmdCancelOrder = 1378;
constexpr UINT kCmdClosePosition = 1379;
constexpr UINT kCmdStops = 1381;
constexpr UINT kCmdCancelAll = 1478;
// "Cancel all orders" of the pending-order menu.
constexpr UINT kTextCancelAll = 79001;

constexpr UINT kBoxWarning = 0x30;
constexpr UINT kBoxQuestion = 0x21;

// Stays: a test's menu tracker in place of the real menu, set and cleared by the test.
IndentMenuTracker g_indentMenuTracker;

UINT ActionsTrack(CPngMenu& menu, CWnd* owner)
{
    if (g_indentMenuTracker) return g_indentMenuTracker(menu, owner);
    POINT pt;
    GetCursorPos(&pt);
    return menu.TrackPopupMenu(pt.x, pt.y, owner);
}

// The trade state of a trade symbol's product, read from its record: the
// store's by-name checks key products by their display names, which the
// controller's trade symbols do not always match.
struct tagActionsSymbolState
{
    std::shared_ptr<tagTradeProduct> product;
    int enable = -1, tradeState = -1;
    bool closable = false;
};

tagActionsSymbolState ActionsSymbolState(const std::string& tradeSymbol)
{
    tagActionsSymbolState st;
    st.product = CTradeResults::ProductOfTradeSymbol(tradeSymbol);
    if (!st.product || !st.product->pSymbol) return st;
    const RAVN5_DATA_SYMBOL& s = *st.product->pSymbol;
    st.enable = s.Enable;
    st.tradeState = s.uTradeState;
    // The same rule as the store's closable check.
    bool open = CTradeData::GetInstance()->IsInTradingTime(s.id);
    if (open && s.type == 2) {
        const int64_t now = GetTradeEnvironment()->GetServerTime();
        open = now >= s.starttime && now <= s.endtime && s.Enable == 1;
    } else if (open && s.Enable == 0) {
        open = false;
    }
    st.closable = open && (s.uTradeState == 1 || s.uTradeState == 3);
    return st;
}

} // namespace

void SetIndentMenuTracker(IndentMenuTracker tracker) { g_indentMenuTracker = std::move(tracker); }

bool CDlgIndent::CheckClosable(const std::string& tradeSymbol, bool closePriceCell)
{
    const tagActionsSymbolState st = ActionsSymbolState(tradeSymbol);
    if (st.closable) return true;
    if (closePriceCell && st.enable == 1 && st.tradeState == 3)
        ShowMessageBox(LoadLangText(30921), LoadLangText(10027), kBoxWarning);
    else
        ShowMessageBox(GetCloseRefusalText(st.enable, st.tradeState), LoadLangText(31018), kBoxWarning);
    return false;
}

bool CDlgIndent::CheckTradeDialogsFree()
{
    // A trade dialog that is submitting wins: it comes to the top instead.
    for (ETradeDialog d : {TD_TICKET, TD_CLOSE, TD_STOPS}) {
        if (TradeDialogs().IsDialogBusy(d)) {
            TradeDialogs().BringTradeDialogToTop();
            return false;
        }
    }
    return true;
}

std::unique_ptr<CPngMenu> CDlgIndent::BuildChiCangMenu() const
{
    auto menu = std::make_unique<CPngMenu>();
    menu->InsertItem(0, MF_BYPOSITION | MF_STRING, kCmdClosePosition, LoadLangText(23340));
    menu->InsertItem(1, MF_BYPOSITION | MF_SEPARATOR, 0, u"");
    menu->InsertItem(2, MF_BYPOSITION | MF_STRING, kCmdStops, LoadLangText(62006));
    return menu;
}

std::unique_ptr<CPngMenu> CDlgIndent::BuildGuaDanMenu() const
{
    auto menu = std::make_unique<CPngMenu>();
    menu->InsertItem(0, MF_BYPOSITION | MF_STRING, kCmdModifyOrder, LoadLangText(46114));
    menu->InsertItem(1, MF_BYPOSITION | MF_STRING, kCmdCancelOrder, LoadLangText(46117));
    // Cancelling every order is offered here, so that the command only ever
    // comes from the panel's own menu.
    menu->InsertItem(2, MF_BYPOSITION | MF_SEPARATOR, 0, u"");
    menu->InsertItem(3, MF_BYPOSITION | MF_STRING, kCmdCancelAll, LoadLangText(kTextCancelAll));
    return menu;
}

void CDlgIndent::CloseMenuCommandForRow(int row)
{
    // As the menu's close: the same checks, and the dialog always shows.
    if (m_gridChiCang.GetFocusCell().row != row) m_gridChiCang.SetFocusCell(row, 0);
    RunIndentCommand(kCmdClosePosition, true);
}

void CDlgIndent::OnChiCangClick(int row, int col)
{
    if (row < 0) return;
    if (row == 0) {
        if (col != 0) return;
        CConfig::GetInstance()->CycleDisplayMode();
        RefreshAllSymbolNames();
        m_gridChiCang.Invalidate(TRUE);
        return;
    }
    if (col != 4 && col != 5 && col != 6) return;
    auto rec = GetRowRecord(row);
    if (!rec) return;
    if (!CheckClosable(rec->strSymbol, col == 4) || !CheckTradeDialogsFree() || !IsIndentTradeLoggedIn()) return;
    if (col == 4) {
        // Close mode 2 closes on a double click of the price, not a click.
        if (CTradeSettings::GetInstance()->GetCloseMode() != 2) CloseDialogs().OpenCloseDialog(*rec, true);
    } else {
        CloseDialogs().OpenStopsDialog(*rec, -1);
    }
    m_gridChiCang.Invalidate(TRUE);
}

void CDlgIndent::OnChiCangRClick(int row, int)
{
    if (row < 1 || !GetRowRecord(row)) return;
    m_gridChiCang.SetFocusCell(row, 0);
    auto menu = BuildChiCangMenu();
    if (const UINT id = ActionsTrack(*menu, this)) RunIndentCommand(id, true);
}

void CDlgIndent::OnGuaDanRClick(int row, int)
{
    if (row < 1) return;
    auto order = GetOrderRecord(row);
    if (!order || order->Status == 2 || order->Status == 5) return;
    auto product = CTradeResults::ProductOfTradeSymbol(CStringToAnsi(order->Symbol));
    if (!product) return;
    if (product->pSymbol && product->pSymbol->Enable == 0) {
        ShowMessageBox(LoadLangText(16057), LoadLangText(31018), kBoxWarning);
        return;
    }
    if (!CheckClosable(product->strTradeName, false)) return;
    m_gridGuaDan.SetFocusCell(row, 0);
    auto menu = BuildGuaDanMenu();
    if (const UINT id = ActionsTrack(*menu, this)) RunIndentCommand(id, true);
}

void CDlgIndent::OnGuaDanDblClk(int row, int col)
{
    if (row < 1 || col == 4 || col == 5 || col == 6) return;
    m_gridGuaDan.SetFocusCell(row, col);
    RunIndentCommand(kCmdCancelOrder, true);
}

void CDlgIndent::OnMenuCommand(UINT id)
{
    // A WM_COMMAND from another window: every command but cancel-all, which
    // only the panel's own menu may start.
    RunIndentCommand(id, false);
}

void CDlgIndent::RunIndentCommand(UINT id, bool fromOwnControl)
{
    if (id == kCmdClosePosition || id == kCmdStops) {
        auto rec = GetRowRecord(m_gridChiCang.GetFocusCell().row);
        if (!rec) return;
        if (!CheckClosable(rec->strSymbol, false) || !CheckTradeDialogsFree() || !IsIndentTradeLoggedIn()) return;
        // The menu's close always shows the dialog, whatever the close mode.
        if (id == kCmdClosePosition)
            CloseDialogs().OpenCloseDialog(*rec, false);
        else
            CloseDialogs().OpenStopsDialog(*rec, -1);
        return;
    }
    if (id != kCmdModifyOrder && id != kCmdCancelOrder && id != kCmdCancelAll) return;
    if (id == kCmdCancelAll && !fromOwnControl) {
        WriteLog(2, u"Indent: cancel-all from outside the panel refused.");
        return;
    }
    auto order = GetOrderRecord(m_gridGuaDan.GetFocusCell().row);
    if (!order) return;
    const std::string symbol = CStringToAnsi(order->Symbol);
    const tagActionsSymbolState st = ActionsSymbolState(symbol);
    if (!CheckClosable(symbol, false) || !CheckTradeDialogsFree() || !IsIndentTradeLoggedIn()) return;
    if (id == kCmdModifyOrder) {
        if (st.enable == 1 && st.tradeState == 3) {
            ShowMessageBox(LoadLangText(30921), LoadLangText(31018), kBoxWarning);
            return;
        }
        ShowModifyOrder(*order);
    } else if (id == kCmdCancelOrder) {
        CancelOrderConfirmed(*order, true);
    } else {
        CancelAllOrders();
    }
}

void CDlgIndent::CloseTradeDialogs()
{
    // A toolkit dialog still open (print, file) ends before the question is
    // asked; the program's own dialogs stay as they are.
    CGoldTraderDlg::CloseAllDialogs();
}

void CDlgIndent::CancelOrderConfirmed(const RAVN5_DATA_ORDER& order, bool ask)
{
    if (ask) CloseTradeDialogs();
    if (ask && ShowMessageBox(LoadLangText(31015), LoadLangText(31018), kBoxQuestion) != IDOK) return;
    CTradeData* store = CTradeData::GetInstance();
    CGoldTraderDlg* dlg = GetIndentController();
    CZqConSession* session = dlg ? dlg->GetSession() : nullptr;
    if (!session) return;
    RAVN5_DATA_ORDER request = order;
    request.seq = NextRequestNumber();
    store->AddRequest({request.seq, REQ_CANCEL_ORDER});
    request.AccountID = store->GetCurrentAccount().AccID ? store->GetCurrentAccount().AccID : dlg->GetSessionMachine().GetAccountId();
    WriteLog(1, u"Indent: cancel order id=%u accountid=%u seq=%u group=%u", request.id, request.AccountID, request.seq,
             store->GetGroupID());
    session->CancelOrder(request);
    ++m_nCancelsSent;
}

void CDlgIndent::CancelAllOrders()
{
    CloseTradeDialogs();
    if (ShowMessageBox(LoadLangText(63000), LoadLangText(31018), kBoxQuestion) != IDOK) return;
    // A copy: the answers may change the store's map while we send.
    std::vector<std::shared_ptr<RAVN5_DATA_ORDER>> orders;
    for (const auto& [id, order] : CTradeData::GetInstance()->GetOrders())
        if (order) orders.push_back(order);
    for (const auto& order : orders) CancelOrderConfirmed(*order, false);
}

void CDlgIndent::ShowModifyOrder(const RAVN5_DATA_ORDER& order) { OrderTicketWindow().OpenModifyOrder(order, -1); }

LRESULT CDlgIndent::OnCloseSelectedPosition(WPARAM, LPARAM)
{
    std::shared_ptr<RAVN5_CHICANG_INDENT> rec;
    for (int r = 1; r < m_gridChiCang.GetRowCount() && !rec; ++r)
        if (m_gridChiCang.IsCellSelected(r, 0)) rec = GetRowRecord(r);
    if (!rec || !rec->pProduct.lock()) {
        ShowMessageBox(LoadLangText(29261), LoadLangText(31018), kBoxWarning);
        return 0;
    }
    if (!CheckClosable(rec->strSymbol, false) || !CheckTradeDialogsFree() || !IsIndentTradeLoggedIn()) return 0;
    CloseDialogs().OpenCloseDialog(*rec, true);
    return 0;
}

LRESULT CDlgIndent::OnBatchClose(WPARAM, LPARAM)
{
    if (!CheckTradeDialogsFree()) return 0;
    // The batch starts on the product and side of the selected position, else
    // of the first one listed, else gold's buy side; the dialog switches
    // product and side itself.
    std::shared_ptr<RAVN5_CHICANG_INDENT> rec;
    for (int r = 1; r < m_gridChiCang.GetRowCount() && !rec; ++r)
        if (m_gridChiCang.IsCellSelected(r, 0)) rec = GetRowRecord(r);
    for (int r = 1; r < m_gridChiCang.GetRowCount() && !rec; ++r) rec = GetRowRecord(r);
    if (rec) CloseDialogs().OpenBatchCloseDialog(rec->strSymbol, rec->dr == 1);
    else CloseDialogs().OpenBatchCloseDialog("XAUUSD", true);
    return 0;
}

LRESULT CDlgIndent::OnModifySelectedOrder(WPARAM, LPARAM)
{
    if (!CheckTradeDialogsFree()) return 0;
    std::shared_ptr<RAVN5_DATA_ORDER> order;
    for (int r = 1; r < m_gridGuaDan.GetRowCount() && !order; ++r)
        if (m_gridGuaDan.IsCellSelected(r, 0)) order = GetOrderRecord(r);
    if (!order || m_gridGuaDan.GetRowCount() < 2) {
        ShowMessageBox(LoadLangText(46153), LoadLangText(46147), 0);
        return 0;
    }
    const tagActionsSymbolState st = ActionsSymbolState(CStringToAnsi(order->Symbol));
    if (st.enable <= 0) {
        ShowMessageBox(LoadLangText(46150), LoadLangText(31018), 0);
        return 0;
    }
    if (!CTradeData::GetInstance()->IsProductTradable(st.product->strSourceName, nullptr)) {
        ShowMessageBox(LoadLangText(10027), LoadLangText(31018), kBoxWarning);
        return 0;
    }
    if (!IsIndentTradeLoggedIn()) return 0;
    ShowModifyOrder(*order);
    return 0;
}

LRESULT CDlgIndent::OnCancelSelectedOrder(WPARAM, LPARAM)
{
    if (!CheckTradeDialogsFree()) return 0;
    std::shared_ptr<RAVN5_DATA_ORDER> order;
    for (int r = 1; r < m_gridGuaDan.GetRowCount() && !order; ++r)
        if (m_gridGuaDan.IsCellSelected(r, 0)) order = GetOrderRecord(r);
    if (!order || m_gridGuaDan.GetRowCount() < 2) {
        ShowMessageBox(LoadLangText(46144), LoadLangText(46147), 0);
        return 0;
    }
    const tagActionsSymbolState st = ActionsSymbolState(CStringToAnsi(order->Symbol));
    if (st.enable <= 0) {
        ShowMessageBox(LoadLangText(46150), LoadLangText(31018), 0);
        return 0;
    }
    if (!st.closable) {
        ShowMessageBox(LoadLangText(10027), LoadLangText(31018), kBoxWarning);
        return 0;
    }
    if (!IsIndentTradeLoggedIn()) return 0;
    CancelOrderConfirmed(*order, true);
    return 0;
}
