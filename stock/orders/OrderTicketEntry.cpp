#include "orders/OrderTicketEntry.h"

#include "orders/DlgFlashTradeShow.h"

#include "orders/DlgOdd.h"
#include "tradesession/TradeData.h"

namespace {

// The ticket when it exists (answers never create it).
CDlgOdd* OrderTicketIfAny(bool create)
{
    return create ? GetOrderTicket() : FindOrderTicket();
}

} // namespace

bool OrderTicketIsVisible()
{
    CDlgOdd* t = FindOrderTicket();
    return t && t->GetSafeHwnd() && t->IsWindowVisible();
}

bool OrderTicketWaitsFor(DWORD orderId)
{
    CDlgOdd* t = OrderTicketIfAny(false);
    return t && t->WaitsFor(orderId);
}

void OrderTicketBringToTop()
{
    if (CDlgOdd* t = OrderTicketIfAny(false)) {
        t->ShowWindow(SW_SHOW);
        t->SetFocus();
    }
}

void OrderTicketOpen(const tagOddOpenParam& param)
{
    CDlgOdd* t = OrderTicketIfAny(true);
    if (!t) return;
    if (t->m_nSubmitState == 1) {
        OrderTicketBringToTop();
        return;
    }
    if (!t->SetOrderProduct(param)) return;
    t->ShowWindow(SW_SHOW);
    t->StartDeferTimer();
}

void OrderTicketOpenModify(const RAVN5_DATA_ORDER& order, int kind)
{
    CDlgOdd* t = OrderTicketIfAny(true);
    if (!t) return;
    if (t->m_nSubmitState == 1) {
        OrderTicketBringToTop();
        return;
    }
    if (t->InitModifyOrder(order, kind)) t->StartDeferTimer();
}

void OrderTicketOnOrderResult(const RAVN5_DATA_ORDER& order, int result)
{
    if (CDlgOdd* t = OrderTicketIfAny(false)) t->OnOrderReply(order, result);
}

void OrderTicketOnPositionResult(const RAVN5_CHICANG_INDENT& row, int result)
{
    if (CDlgOdd* t = OrderTicketIfAny(false)) t->OnMarketOrderResult(&row, result);
}

void OrderTicketOnFailure(int kind, DWORD ret)
{
    if (CDlgOdd* t = OrderTicketIfAny(false)) t->OnRequestFailed(kind, static_cast<int>(ret));
}

void OrderTicketOnQuote(const tagQuoteSnapshot& quote)
{
    // Quotes are kept even while the ticket is hidden: it opens with them.
    if (CDlgOdd* t = GetOrderTicket()) t->OnQuoteUpdate(quote);
}

bool COrderTicketWindows::IsDialogVisible(ETradeDialog dialog) const
{
    if (dialog == TD_FLASH) return FlashPanelIsVisible();
    return dialog == TD_TICKET ? OrderTicketIsVisible() : ITradeWindows::IsDialogVisible(dialog);
}

bool COrderTicketWindows::DialogWaitsFor(ETradeDialog dialog, DWORD id) const
{
    if (dialog == TD_FLASH) return FlashPanelWaitsFor(id);
    return dialog == TD_TICKET ? OrderTicketWaitsFor(id) : ITradeWindows::DialogWaitsFor(dialog, id);
}

void COrderTicketWindows::BringTradeDialogToTop() { OrderTicketBringToTop(); }

void COrderTicketWindows::OpenOrderTicket(const tagOddOpenParam& param) { OrderTicketOpen(param); }

void COrderTicketWindows::OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind)
{
    OrderTicketOpenModify(order, kind);
}

void COrderTicketWindows::OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result)
{
    if (dialog == TD_TICKET)
        OrderTicketOnOrderResult(order, result);
    else if (dialog == TD_FLASH)
        FlashPanelOnOrderResult(order, result);
    else
        ITradeWindows::OnOrderResult(dialog, order, result);
}

void COrderTicketWindows::OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result)
{
    if (dialog == TD_TICKET)
        OrderTicketOnPositionResult(row, result);
    else if (dialog == TD_FLASH)
        FlashPanelOnPositionResult(row, result);
    else
        ITradeWindows::OnPositionResult(dialog, row, result);
}

void COrderTicketWindows::OnFailure(int kind, DWORD ret, const std::string& comment)
{
    if (kind == REQ_MARKET_ORDER || kind == REQ_PENDING_ORDER || kind == REQ_MODIFY_ORDER)
        OrderTicketOnFailure(kind, ret);
    else if (kind == REQ_FLASH_ORDER)
        FlashPanelOnFailure(ret);
    else
        ITradeWindows::OnFailure(kind, ret, comment);
}

bool COrderTicketWindows::SendFlashOrder(const RAVN5_DATA_ORDER& order) { return FlashPanelSendOrder(order); }

void COrderTicketWindows::OnQuoteUpdate(const tagQuoteSnapshot& quote) { OrderTicketOnQuote(quote); }

void OrderTicketReloadTexts()
{
    if (CDlgOdd* t = FindOrderTicket()) t->ReloadTexts();
}

void COrderTicketWindows::ReloadTexts() { OrderTicketReloadTexts(); }

void OrderTicketApplySkin()
{
    if (CDlgOdd* t = FindOrderTicket()) t->ApplySkin();
}

void COrderTicketWindows::ApplyColourScheme() { OrderTicketApplySkin(); }
