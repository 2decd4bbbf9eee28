// How the rest of the program reaches the close dialog and the stop-loss/
// take-profit dialog: the trading controller and the positions pane open
// them and hand them the answers and the quotes through the program's trade
// window roles (COrderWindows below), which forward to these functions.
#pragma once

#include "orders/OrderTicketEntry.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeWindows.h"

bool CloseDialogIsVisible();
bool CloseDialogWaitsFor(DWORD positionId);
// Opens the close dialog for a holding row (a submitting trade dialog is
// brought to the top instead); quickClose lets a fast close mode send it
// at once.
void CloseDialogOpen(const RAVN5_CHICANG_INDENT& row, bool quickClose);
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

// Whether the close or the stops dialog is sending a request.
bool CloseDialogIsSubmitting();
bool StopsDialogIsSubmitting();

// The order side's trade window roles: the order ticket, the one-click
// panel, the close and the stops dialog (their answers go to the askers of
// orders/RequestSinks.h). The
// program's composition installs one (adding the positions panel and the
// mini window to the group calls); the order tests install it as it is.
class COrderWindows : public ITradeDialogs, public IOrderTicketWindow, public ICloseDialogs
{
public:
    // ---- ITradeDialogs ----
    bool IsDialogVisible(ETradeDialog dialog) const override;
    void BringTradeDialogToTop() override;
    bool IsDialogBusy(ETradeDialog dialog) const override;
    BOOL RaiseDialog(ETradeDialog dialog) override;
    void ShowWaitBox(bool show) override;
    void CloseTradeDialogs() override;
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override;
    void ReloadTexts() override;
    void ApplyColourScheme() override;
    bool IsTradeWindow(const CWnd* wnd) const override;
    void OpenTradeSetting() override;
    void ReloadTradeSetting() override;
    // ---- IOrderTicketWindow ----
    void OpenOrderTicket(const tagOddOpenParam& param) override;
    void OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) override;
    bool SendFlashOrder(const RAVN5_DATA_ORDER& order) override;
    void ResetTicketProducts() override;
    // ---- ICloseDialogs ----
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row, bool quickClose) override;
    void OpenBatchCloseDialog(const std::string& product, bool buySide) override;
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) override;
    void OnPositionRemoved(const CString& idText) override;
};
