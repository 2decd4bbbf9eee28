// How the rest of the program reaches the close dialog and the stop-loss/
// take-profit dialog: the trading controller and the positions pane open
// them and hand them the answers and the quotes through the program's trade
// windows (ITradeWindows), which forward to these functions.
#pragma once

#include "orders/OrderTicketEntry.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeWindows.h"

bool CloseDialogIsVisible();
bool CloseDialogWaitsFor(DWORD positionId);
// Opens the close dialog for a holding row (a submitting trade dialog is
// brought to the top instead).
void CloseDialogOpen(const RAVN5_CHICANG_INDENT& row);
// The batch close of a product's positions of one side.
void CloseDialogOpenBatch(const std::string& product, bool buySide);
void CloseDialogOnOrder(const RAVN5_DATA_ORDER& order);
void CloseDialogOnPosition(const RAVN5_CHICANG_INDENT& row, int result);
void CloseDialogOnFailure(DWORD ret);
void CloseDialogOnDeal(const RAVN5_DATA_DEAL& deal);

bool StopsDialogIsVisible();
bool StopsDialogWaitsFor(DWORD positionId);
void StopsDialogOpen(const RAVN5_CHICANG_INDENT& row, int mode);
void StopsDialogOnPosition(const RAVN5_CHICANG_INDENT& row, int result);
void StopsDialogOnFailure(DWORD ret);

// Both dialogs: a position left the store; the quotes; texts.
void ClosePosOnRowRemoved(const CString& idText);
void ClosePosOnQuote(const tagQuoteSnapshot& quote);
void ClosePosReloadTexts();
// The close and stop-loss dialogs follow a skin switch.
void ClosePosApplySkin();
// Whether one of the two is submitting; brings it to the top.
bool ClosePosBringSubmittingToTop();

// The trade windows as far as the order ticket and these two dialogs go;
// tests install this one, the program's own implementation calls the same
// functions.
class CClosePosWindows : public COrderTicketWindows
{
public:
    bool IsDialogVisible(ETradeDialog dialog) const override;
    bool DialogWaitsFor(ETradeDialog dialog, DWORD id) const override;
    void BringTradeDialogToTop() override;
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) override;
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row) override;
    void OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result) override;
    void OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result) override;
    void OnFailure(int kind, DWORD ret, const std::string& comment) override;
    void PaneRemoveRow(const CString& idText) override;
    void OnCloseDeal(const RAVN5_DATA_DEAL& deal) override;
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override;
    void ReloadTexts() override;
    void ApplyColourScheme() override;
};
