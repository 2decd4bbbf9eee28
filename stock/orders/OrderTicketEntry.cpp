/*
 * Passes calls from the trading side on to the one order ticket window. Queries, answers and
 * failures look the ticket up and are dropped, or answered with false, when there is none; opening
 * and quotes go through GetOrderTicket instead. While the ticket's submit state is 1, both opening
 * functions only bring it to the front.
 */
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
    // The ticket object can exist without a window, so the handle is tested before the window is
    // asked.
    return t && t->GetSafeHwnd() && t->IsWindowVisible();
}

bool OrderTicketWaitsFor(DWORD orderId)
{
    CDlgOdd* t = OrderTicketIfAny(false);
    return t && t->WaitsFor(orderId);
}

void OrderTicketResetProducts()
{
    if (FindOrderTicket()) DestroyOrderTicket();
}

bool OrderTicketIsSubmitting()
{
    CDlgOdd* t = OrderTicketIfAny(false);
    return t && t->m_nSubmitState == 1;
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
    // Loading another product now would replace the form's values while their request is still
    // unanswered.
    if (t->m_nSubmitState == 1) {
        OrderTicketBringToTop();
        return;
    }
    // If the product is refused, the window is neither shown nor raised and the timer doesn't
    // start.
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
    // Unlike OrderTicketOpen there is no ShowWindow here; the timer starts only when
    // InitModifyOrder accepts the order.
    if (t->InitModifyOrder(order, kind)) t->StartDeferTimer();
}

void OrderTicketOnOrderResult(const RAVN5_DATA_ORDER& order, int result)
{
    if (CDlgOdd* t = OrderTicketIfAny(false)) t->OnOrderReply(order, result);
}

void OrderTicketOnPositionResult(const RAVN5_CHICANG_INDENT& row, int result)
{
    // The pointer refers to the caller's row and can be relied on only during this call.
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

void OrderTicketReloadTexts()
{
    if (CDlgOdd* t = FindOrderTicket()) t->ReloadTexts();
}

void OrderTicketApplySkin()
{
    if (CDlgOdd* t = FindOrderTicket()) t->ApplySkin();
}
