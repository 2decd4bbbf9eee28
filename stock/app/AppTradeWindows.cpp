// The program's trade windows: the trading controller reaches the trade
// dialogs and panes of the libraries above it through this one object,
// installed at start-up (SetTradeWindows). Each method forwards to the
// library that owns the window; what no library has taken yet stays with
// the base (it logs the request).
#include "app/AppTradeWindows.h"

#include "orders/ClosePosEntry.h"
#include "orders/OrderTicketEntry.h"
#include "tradepanels/IndentFeed.h"
#include "tradesession/TradeData.h"

// ---- order ticket ----

bool CAppTradeWindows::IsDialogVisible(ETradeDialog dialog) const
{
    if (dialog == TD_TICKET) return OrderTicketIsVisible();
    if (dialog == TD_CLOSE) return CloseDialogIsVisible();
    if (dialog == TD_STOPS) return StopsDialogIsVisible();
    return ITradeWindows::IsDialogVisible(dialog);
}

bool CAppTradeWindows::DialogWaitsFor(ETradeDialog dialog, DWORD id) const
{
    if (dialog == TD_TICKET) return OrderTicketWaitsFor(id);
    if (dialog == TD_CLOSE) return CloseDialogWaitsFor(id);
    if (dialog == TD_STOPS) return StopsDialogWaitsFor(id);
    return ITradeWindows::DialogWaitsFor(dialog, id);
}

void CAppTradeWindows::BringTradeDialogToTop()
{
    if (ClosePosBringSubmittingToTop()) return;
    if (OrderTicketIsVisible()) {
        OrderTicketBringToTop();
        return;
    }
    ITradeWindows::BringTradeDialogToTop();
}

void CAppTradeWindows::OpenOrderTicket(const tagOddOpenParam& param) { OrderTicketOpen(param); }

void CAppTradeWindows::OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) { OrderTicketOpenModify(order, kind); }

void CAppTradeWindows::OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result)
{
    if (dialog == TD_TICKET) return OrderTicketOnOrderResult(order, result);
    if (dialog == TD_CLOSE) return CloseDialogOnOrder(order);
    ITradeWindows::OnOrderResult(dialog, order, result);
}

void CAppTradeWindows::OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result)
{
    if (dialog == TD_TICKET) return OrderTicketOnPositionResult(row, result);
    if (dialog == TD_CLOSE) return CloseDialogOnPosition(row, result);
    if (dialog == TD_STOPS) return StopsDialogOnPosition(row, result);
    ITradeWindows::OnPositionResult(dialog, row, result);
}

void CAppTradeWindows::OnFailure(int kind, DWORD ret, const std::string& comment)
{
    if (kind == REQ_MARKET_ORDER || kind == REQ_PENDING_ORDER || kind == REQ_MODIFY_ORDER)
        return OrderTicketOnFailure(kind, ret);
    if (kind == REQ_MARKET_CLOSE) return CloseDialogOnFailure(ret);
    if (kind == REQ_STOP_LOSS_WIN) return StopsDialogOnFailure(ret);
    ITradeWindows::OnFailure(kind, ret, comment);
}

// ---- close dialog, stop-loss/take-profit dialog ----

void CAppTradeWindows::OpenCloseDialog(const RAVN5_CHICANG_INDENT& row) { CloseDialogOpen(row); }
void CAppTradeWindows::OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) { StopsDialogOpen(row, mode); }
void CAppTradeWindows::OnCloseDeal(const RAVN5_DATA_DEAL& deal) { CloseDialogOnDeal(deal); }

// ---- the positions pane ----

void CAppTradeWindows::PaneInsertRow(const RAVN5_CHICANG_INDENT& row) { IndentPaneInsertRow(row); }
void CAppTradeWindows::PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) { IndentPaneUpdateRow(row); }
void CAppTradeWindows::PaneRemoveRow(const CString& idText)
{
    IndentPaneRemoveRow(idText);
    ClosePosOnRowRemoved(idText); // the close and stops dialogs of that position
}
void CAppTradeWindows::RefreshAccountLine() { IndentRefreshAccountLine(); }
void CAppTradeWindows::ClearPanes() { IndentClearPanes(); }
void CAppTradeWindows::ShowPositionsPane(int show) { IndentShowPositionsPane(show); }
bool CAppTradeWindows::IsPositionsPaneVisible() const { return IsIndentPaneVisible(); }

// ---- every window ----

void CAppTradeWindows::OnQuoteUpdate(const tagQuoteSnapshot& quote)
{
    OrderTicketOnQuote(quote);
    ClosePosOnQuote(quote);
    IndentOnQuoteUpdate(quote);
}

void CAppTradeWindows::ReloadTexts()
{
    OrderTicketReloadTexts();
    ClosePosReloadTexts();
    IndentReloadTexts();
}
