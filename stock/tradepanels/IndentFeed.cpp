/*
 * Forwards trade changes to the positions panel: rows, orders, deals, quotes, clears and text or
 * clock refreshes. Each forwarding function asks GetPositionsPanel for the panel at the time of
 * the call and keeps no pointer between calls, so the panel may come and go. Some work does not
 * depend on it: the account summary is updated, the event list cleared and trade events stored
 * even when the panel is null.
 */
#include "tradepanels/IndentFeed.h"
#include "win/Clock.h"

#include "platform/TradeRecords.h"
#include "tradepanels/DlgAccount.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentEventList.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"

#include <ctime>

void IndentPaneInsertRow(const RAVN5_CHICANG_INDENT& row)
{
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    // The row keeps the store's own record (weakly), never the caller's copy.
    auto stored = CTradeData::GetInstance()->FindHoldingRow(row.strID);
    // A row whose strID the store cannot find is dropped, so the store must hold the record before
    // this is called.
    if (stored) panel->InsertChiCangList(stored);
}

void IndentPaneUpdateRow(const RAVN5_CHICANG_INDENT& row)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->UpdateChiCangList(&row, 0, 0, true);
}

void IndentPaneRemoveRow(const CString& idText)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->RemoveChiCangList(idText);
}

void IndentRefreshAccountLine()
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->RefreshAccountLine();
    UpdateAccountSummaryWindow();
}

void IndentClearPanes()
{
    // A reset or logout ends the session's event list with its lists.
    CIndentEventList::GetInstance()->Clear();
    if (CDlgIndent* panel = GetPositionsPanel()) panel->ClearAll();
}

void IndentShowPositionsPane(int show)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->ShowWindowResetScroll(show);
}

bool IsIndentPaneVisible()
{
    CDlgIndent* panel = GetPositionsPanel();
    // The handle is tested before IsWindowVisible, because the panel object can exist without a
    // window.
    return panel && panel->GetSafeHwnd() && panel->IsWindowVisible();
}

void IndentOnQuoteUpdate(const tagQuoteSnapshot& quote)
{
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    DWORD code = 0;
    // The product's own quote id is tried first; when the product is missing or its id is 0, the
    // lookup by trade symbol follows. The panel is called whatever the outcome, so it may receive
    // code 0.
    if (auto product = CTradeData::GetInstance()->GetProduct(quote.strSymbol)) code = product->nQuoteCodeId;
    if (!code) GetQuoteIdByTradeSymbol(quote.strSymbol, code);
    panel->OnQuoteUpdate(&quote, code, quote.strSymbol);
}

void IndentReloadTexts()
{
    // The controller also asks for this after a clock or time-zone change.
    ReloadAccountSummaryTexts();
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    panel->ReloadTexts();
    panel->OnTimeZoneChanged();
}

void IndentTimeZoneChanged()
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->OnTimeZoneChanged();
}

void IndentPaneInsertOrder(const RAVN5_DATA_ORDER& order)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->InsertOrderList(order);
}

void IndentPaneUpdateOrder(const RAVN5_DATA_ORDER& order)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->UpdateOrderList(order);
}

void IndentPaneRemoveOrder(DWORD id)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->RemoveOrderListById(id);
}

void IndentPaneAddDeal(const RAVN5_DATA_DEAL& deal)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->InsertTodayDeal(deal);
}

void IndentPaneAddProfit(const RAVN5_DATA_DEAL& deal)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->InsertTodayWin(deal);
}

void IndentUpdatePositionSummary(const std::string& symbol)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->UpdatePositionSummary(symbol);
}

void IndentClearTodayLists()
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->ClearTodayLists();
}

const tagIndentEventLine& IndentAddTradeEvent(int event, DWORD id, const CString& symbol, int code, int64_t time)
{
    // Now is the trade server's clock when it is known, else the local one.
    if (time <= 0) time = g_tradeClockMs > 0 ? g_tradeClockMs / 1000 : ClockNow();
    // The event is stored before the panel is looked up, so it is kept without one. A trade clock
    // of 1700000000500 ms has by now become 1700000000 seconds. The panel gets the address of the
    // stored line, which lives until newer lines push it out or the list is cleared.
    const tagIndentEventLine& line = CIndentEventList::GetInstance()->AddEvent(time, event, id, symbol, code);
    if (CDlgIndent* panel = GetPositionsPanel()) panel->AddRealInfoRow(&line);
    return line;
}
