/*
 * Routes calls from the trading side to the close dialog and the stops dialog, and implements the
 * trade window roles on top of these functions and those of the order ticket and flash panel.
 * Answers, text and skin changes go through the Find functions and are dropped when there is no
 * dialog; opening and quotes go through the Get functions. Both dialogs share the convention that
 * m_nState 1 means a request is being sent. Each open call checks for that first, so a dialog in
 * the middle of a request is not given another position.
 */
#include "orders/ClosePosEntry.h"

#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "core/Log.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgTradeSetting.h"
#include "orders/DlgWaiting.h"
#include "orders/TradeEntry.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"

namespace {

// The handle is tested before the visibility, so a missing object or one without a window simply
// counts as not visible.
bool ClosePosVisible(CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }

} // namespace

bool CloseDialogIsVisible() { return ClosePosVisible(FindCloseDialog()); }

bool CloseDialogWaitsFor(DWORD positionId)
{
    CDlgPingCang* d = FindCloseDialog();
    return d && d->WaitsFor(positionId);
}

// The close dialog is looked at first; if both are submitting, it alone is raised. False means
// neither is submitting, which the open functions take as leave to go on.
bool ClosePosBringSubmittingToTop()
{
    if (CDlgPingCang* d = FindCloseDialog(); d && d->m_nState == 1) {
        d->ShowOnTop();
        return true;
    }
    if (CDlgSettingStopLoseWin* s = FindStopsDialog(); s && s->m_nState == 1) {
        s->ShowWindow(SW_SHOW);
        s->SetFocus();
        return true;
    }
    return false;
}

void CloseDialogOpen(const RAVN5_CHICANG_INDENT& row, bool quickClose)
{
    // While a trade dialog submits, it comes to the top instead.
    if (ClosePosBringSubmittingToTop()) return;
    CDlgPingCang* d = GetCloseDialog();
    if (!d) return;
    // The flag is inverted on the way: a quick close passes 0, an ordinary one 1.
    d->SetPosition(&row, quickClose ? 0 : 1, 0.0);
    // SetPosition may not have taken the row, so the dialog is shown only if it is idle, not in a
    // batch and now holds this very position. A submit already running was dealt with at the top,
    // so state 1 here arose during SetPosition, and the dialog is shown for that as well. In other
    // cases this function leaves the window as it was.
    if (d->m_nState == 0 && !d->m_bBatch && d->m_holding.strID == row.strID) d->ShowOnTop();
    else if (d->m_nState == 1) d->ShowOnTop();
}

void CloseDialogOpenBatch(const std::string& product, bool buySide)
{
    if (ClosePosBringSubmittingToTop()) return;
    CDlgPingCang* d = GetCloseDialog();
    if (!d) return;
    // The side goes over as 1 for buy and 0 for sell. Unlike the single close, the dialog is then
    // shown without looking at its state.
    d->StartBatch(product, buySide ? 1 : 0);
    d->ShowOnTop();
}

void CloseDialogOnOrder(const RAVN5_DATA_ORDER& order)
{
    if (CDlgPingCang* d = FindCloseDialog()) d->OnCloseOrder(order);
}

void CloseDialogOnPosition(const RAVN5_CHICANG_INDENT& row, int result)
{
    if (CDlgPingCang* d = FindCloseDialog()) d->OnCloseResult(&row, result);
}

// The code arrives unsigned and is handed on as a signed int, so 0xFFFFFFFF reaches the dialog as
// -1.
void CloseDialogOnFailure(DWORD ret)
{
    if (CDlgPingCang* d = FindCloseDialog()) d->OnCloseFailure(static_cast<int>(ret));
}

void CloseDialogOnDeal(const RAVN5_DATA_DEAL& deal)
{
    if (CDlgPingCang* d = FindCloseDialog()) d->OnCloseDeal(deal);
}

bool StopsDialogIsVisible() { return ClosePosVisible(FindStopsDialog()); }

bool StopsDialogWaitsFor(DWORD positionId)
{
    CDlgSettingStopLoseWin* d = FindStopsDialog();
    return d && d->WaitsFor(positionId);
}

void StopsDialogOpen(const RAVN5_CHICANG_INDENT& row, int mode)
{
    if (ClosePosBringSubmittingToTop()) return;
    CDlgSettingStopLoseWin* d = GetStopsDialog();
    if (!d) return;
    d->SetPosition(row, mode);
    // The inputs are reset only when the dialog really took this row; otherwise they belong to
    // another position and must stay.
    if (d->m_holding.strID == row.strID) d->ResetInputs(mode);
}

void StopsDialogOnPosition(const RAVN5_CHICANG_INDENT& row, int result)
{
    if (CDlgSettingStopLoseWin* d = FindStopsDialog()) d->OnSetResult(&row, result);
}

void StopsDialogOnFailure(DWORD ret)
{
    if (CDlgSettingStopLoseWin* d = FindStopsDialog()) d->OnSetFailure(static_cast<int>(ret));
}

// Both dialogs are told, since each keeps a position of its own and either may be showing the
// removed one.
void ClosePosOnRowRemoved(const CString& idText)
{
    if (CDlgPingCang* d = FindCloseDialog()) d->OnPositionRemoved(idText);
    if (CDlgSettingStopLoseWin* s = FindStopsDialog()) s->OnPositionRemoved(idText);
}

void ClosePosOnQuote(const tagQuoteSnapshot& quote)
{
    // Quotes are kept while the dialogs are hidden: they open with them.
    if (CDlgPingCang* d = GetCloseDialog()) d->OnQuoteUpdate(quote);
    // Get is used here, not Find as in the other forwarding calls, so that the dialog has the
    // quote before it is first opened.
    if (CDlgSettingStopLoseWin* s = GetStopsDialog()) s->OnQuoteUpdate(quote);
}

void ClosePosReloadTexts()
{
    if (CDlgPingCang* d = FindCloseDialog()) d->RefreshTexts();
    if (CDlgSettingStopLoseWin* s = FindStopsDialog()) s->RefreshTexts();
}

void ClosePosApplySkin()
{
    if (CDlgPingCang* d = FindCloseDialog()) d->ApplySkin();
    if (CDlgSettingStopLoseWin* s = FindStopsDialog()) s->ApplySkin();
}

bool CloseDialogIsSubmitting()
{
    CDlgPingCang* d = FindCloseDialog();
    return d && d->m_nState == 1;
}

// Unlike StopsDialogIsVisible this looks at the state alone, so a hidden dialog that is still
// sending counts.
bool StopsDialogIsSubmitting()
{
    CDlgSettingStopLoseWin* s = FindStopsDialog();
    return s && s->m_nState == 1;
}

// ---- the order side's trade window roles ----

bool COrderWindows::IsDialogVisible(ETradeDialog dialog) const
{
    switch (dialog) {
    case TD_TICKET: return OrderTicketIsVisible();
    case TD_CLOSE: return CloseDialogIsVisible();
    case TD_STOPS: return StopsDialogIsVisible();
    case TD_FLASH: return FlashPanelIsVisible();
    default: return false;
    }
}

// A submitting close or stops dialog goes before the ticket. When neither is submitting, a visible
// ticket is raised, but an idle close or stops dialog is not.
void COrderWindows::BringTradeDialogToTop()
{
    if (ClosePosBringSubmittingToTop()) return;
    if (OrderTicketIsVisible()) OrderTicketBringToTop();
}

bool COrderWindows::IsDialogBusy(ETradeDialog dialog) const
{
    switch (dialog) {
    case TD_TICKET: return OrderTicketIsSubmitting();
    case TD_CLOSE: return CloseDialogIsSubmitting();
    case TD_STOPS: return StopsDialogIsSubmitting();
    // The flash panel has no case here, so TD_FLASH is reported as not busy, although
    // IsDialogVisible does answer for it.
    default: return false;
    }
}

// The ticket is raised whenever it exists, submitting or not. TRUE tells the caller that a window
// was brought up.
BOOL COrderWindows::RaiseDialog(ETradeDialog dialog)
{
    if (dialog == TD_TICKET) {
        if (!FindOrderTicket()) return FALSE;
        OrderTicketBringToTop();
        return TRUE;
    }
    // Both values lead to the same call, so asking for the stops dialog can raise the close dialog
    // if that is the one submitting. If neither is submitting the answer is FALSE, even when the
    // dialog asked for is visible.
    if (dialog == TD_CLOSE || dialog == TD_STOPS) return ClosePosBringSubmittingToTop() ? TRUE : FALSE;
    return FALSE;
}

// The leading :: is needed because the member hides the free function of the same name, which also
// takes the main dialog as its second argument.
void COrderWindows::ShowWaitBox(bool show) { ::ShowWaitBox(show, GetGoldTraderDlg()); }

void COrderWindows::CloseTradeDialogs() { CloseTradeDialogsAtReset(); }

// Quotes go to the ticket and then to the two position dialogs; the flash panel is not fed from
// here.
void COrderWindows::OnQuoteUpdate(const tagQuoteSnapshot& quote)
{
    OrderTicketOnQuote(quote);
    ClosePosOnQuote(quote);
}

void COrderWindows::ReloadTexts()
{
    OrderTicketReloadTexts();
    ClosePosReloadTexts();
    // The flash panel is reached directly, and only if it exists, so a language switch does not
    // bring one into being.
    if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->ResetTexts();
}

void COrderWindows::ApplyColourScheme()
{
    OrderTicketApplySkin();
    ClosePosApplySkin();
    if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->ApplySkin();
}

// Without the :: this would call itself without end.
bool COrderWindows::IsTradeWindow(const CWnd* wnd) const { return ::IsTradeWindow(wnd); }

void COrderWindows::OpenTradeSetting() { RunTradeSettingDialog(); }

void COrderWindows::ReloadTradeSetting() { ReloadTradeSettingAtReset(); }

void COrderWindows::OpenOrderTicket(const tagOddOpenParam& param) { OrderTicketOpen(param); }

void COrderWindows::OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) { OrderTicketOpenModify(order, kind); }

bool COrderWindows::SendFlashOrder(const RAVN5_DATA_ORDER& order) { return FlashPanelSendOrder(order); }

void COrderWindows::ResetTicketProducts() { OrderTicketResetProducts(); }

void COrderWindows::OpenCloseDialog(const RAVN5_CHICANG_INDENT& row, bool quickClose)
{
    CloseDialogOpen(row, quickClose);
}

void COrderWindows::OpenBatchCloseDialog(const std::string& product, bool buySide)
{
    CloseDialogOpenBatch(product, buySide);
}

void COrderWindows::OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) { StopsDialogOpen(row, mode); }

// Passed to the close and stops dialogs only; the ticket and the flash panel are not told from
// here.
void COrderWindows::OnPositionRemoved(const CString& idText) { ClosePosOnRowRemoved(idText); }
