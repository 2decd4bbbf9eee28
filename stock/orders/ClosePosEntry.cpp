#include "orders/ClosePosEntry.h"

#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "tradesession/TradeData.h"

namespace {

bool ClosePosVisible(CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }

} // namespace

bool CloseDialogIsVisible() { return ClosePosVisible(FindCloseDialog()); }

bool CloseDialogWaitsFor(DWORD positionId)
{
    CDlgPingCang* d = FindCloseDialog();
    return d && d->WaitsFor(positionId);
}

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

void CloseDialogOpen(const RAVN5_CHICANG_INDENT& row)
{
    // While a trade dialog submits, it comes to the top instead.
    if (ClosePosBringSubmittingToTop()) return;
    CDlgPingCang* d = GetCloseDialog();
    if (!d) return;
    d->SetPosition(&row, 0, 0.0);
    if (d->m_nState == 0 && !d->m_bBatch && d->m_holding.strID == row.strID) d->ShowOnTop();
    else if (d->m_nState == 1) d->ShowOnTop();
}

void CloseDialogOpenBatch(const std::string& product, bool buySide)
{
    if (ClosePosBringSubmittingToTop()) return;
    CDlgPingCang* d = GetCloseDialog();
    if (!d) return;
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

void ClosePosOnRowRemoved(const CString& idText)
{
    if (CDlgPingCang* d = FindCloseDialog()) d->OnPositionRemoved(idText);
    if (CDlgSettingStopLoseWin* s = FindStopsDialog()) s->OnPositionRemoved(idText);
}

void ClosePosOnQuote(const tagQuoteSnapshot& quote)
{
    // Quotes are kept while the dialogs are hidden: they open with them.
    if (CDlgPingCang* d = GetCloseDialog()) d->OnQuoteUpdate(quote);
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

// ---- the test windows ----

bool CClosePosWindows::IsDialogVisible(ETradeDialog dialog) const
{
    if (dialog == TD_CLOSE) return CloseDialogIsVisible();
    if (dialog == TD_STOPS) return StopsDialogIsVisible();
    return COrderTicketWindows::IsDialogVisible(dialog);
}

bool CClosePosWindows::DialogWaitsFor(ETradeDialog dialog, DWORD id) const
{
    if (dialog == TD_CLOSE) return CloseDialogWaitsFor(id);
    if (dialog == TD_STOPS) return StopsDialogWaitsFor(id);
    return COrderTicketWindows::DialogWaitsFor(dialog, id);
}

void CClosePosWindows::BringTradeDialogToTop()
{
    if (!ClosePosBringSubmittingToTop()) COrderTicketWindows::BringTradeDialogToTop();
}

void CClosePosWindows::OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) { StopsDialogOpen(row, mode); }

void CClosePosWindows::OpenCloseDialog(const RAVN5_CHICANG_INDENT& row) { CloseDialogOpen(row); }

void CClosePosWindows::OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result)
{
    if (dialog == TD_CLOSE) return CloseDialogOnOrder(order);
    COrderTicketWindows::OnOrderResult(dialog, order, result);
}

void CClosePosWindows::OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result)
{
    if (dialog == TD_CLOSE) return CloseDialogOnPosition(row, result);
    if (dialog == TD_STOPS) return StopsDialogOnPosition(row, result);
    COrderTicketWindows::OnPositionResult(dialog, row, result);
}

void CClosePosWindows::OnFailure(int kind, DWORD ret, const std::string& comment)
{
    if (kind == REQ_MARKET_CLOSE) return CloseDialogOnFailure(ret);
    if (kind == REQ_STOP_LOSS_WIN) return StopsDialogOnFailure(ret);
    COrderTicketWindows::OnFailure(kind, ret, comment);
}

void CClosePosWindows::PaneRemoveRow(const CString& idText) { ClosePosOnRowRemoved(idText); }

void CClosePosWindows::OnCloseDeal(const RAVN5_DATA_DEAL& deal) { CloseDialogOnDeal(deal); }

void CClosePosWindows::OnQuoteUpdate(const tagQuoteSnapshot& quote)
{
    COrderTicketWindows::OnQuoteUpdate(quote);
    ClosePosOnQuote(quote);
}

void CClosePosWindows::ReloadTexts()
{
    COrderTicketWindows::ReloadTexts();
    ClosePosReloadTexts();
}

void CClosePosWindows::ApplyColourScheme() { ClosePosApplySkin(); }
