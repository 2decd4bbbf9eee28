// How the rest of the program reaches the order ticket: the trading
// controller opens it (for a product or for a pending order to change) and
// hands it the answers and the quotes, through the program's trade windows
// (ITradeWindows), which forward to these functions.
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

// The trade windows as far as the order ticket goes: ticket calls forwarded,
// everything else left to the base. The program's own implementation calls
// the same functions; tests install this one.
class COrderTicketWindows : public ITradeWindows
{
public:
    bool IsDialogVisible(ETradeDialog dialog) const override;
    bool DialogWaitsFor(ETradeDialog dialog, DWORD id) const override;
    void BringTradeDialogToTop() override;
    void OpenOrderTicket(const tagOddOpenParam& param) override;
    void OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) override;
    void OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result) override;
    void OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result) override;
    void OnFailure(int kind, DWORD ret, const std::string& comment) override;
    // The one-click panel.
    bool SendFlashOrder(const RAVN5_DATA_ORDER& order) override;
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override;
    void ReloadTexts() override;
    void ApplyColourScheme() override;
};
