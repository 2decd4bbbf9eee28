// How the rest of the program reaches the order ticket: the trading
// controller opens it (for a product or for a pending order to change) and
// hands it the answers and the quotes, through the program's trade windows
// roles (orders/ClosePosEntry.h), which forward to these functions.
#pragma once

#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeWindows.h"

bool OrderTicketIsVisible();
// Whether the ticket waits for the position opened by this order id.
bool OrderTicketWaitsFor(DWORD orderId);
void OrderTicketBringToTop();
// Fills the ticket for the product, shows it on top and moves the focus in.
void OrderTicketOpen(const tagOddOpenParam& param);
void OrderTicketOpenModify(const RAVN5_DATA_ORDER& order, int kind);
void OrderTicketOnOrderResult(const RAVN5_DATA_ORDER& order, int result);
void OrderTicketOnPositionResult(const RAVN5_CHICANG_INDENT& row, int result);
// A refusal of request kind 1 (market), 3 (pending) or 4 (modify).
void OrderTicketOnFailure(int kind, DWORD ret);
void OrderTicketOnQuote(const tagQuoteSnapshot& quote);
void OrderTicketReloadTexts();
// The ticket follows a skin switch.
void OrderTicketApplySkin();

// After an account switch: the ticket of the old account's products goes;
// the next opening builds it with the new account's.
void OrderTicketResetProducts();
// The ticket is sending a request (its submit state is 1).
bool OrderTicketIsSubmitting();
