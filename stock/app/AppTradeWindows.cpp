// The program's trade windows: the trading controller reaches the trade
// dialogs and panes of the libraries above it through this one object,
// installed at start-up (SetTradeWindows). Each method forwards to the
// library that owns the window; what no library has taken yet stays with
// the base (it logs the request).
#include "app/AppTradeWindows.h"

#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgTradeSetting.h"
#include "orders/ClosePosEntry.h"
#include "orders/DlgWaiting.h"
#include "orders/OrderTicketEntry.h"
#include "quoteboard/MiniModeWnd.h"
#include "shell/MainFrm.h"
#include "orders/TradeEntry.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/MiniModeHost.h"
#include "shell/StatusBar.h"
#include "shell/TradePaneContainer.h"
#include "tradepanels/DlgAccount.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/DlgIndentTop.h"
#include "tradepanels/IndentFeed.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"

namespace {
HWND FrameHandle()
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    return frame ? frame->GetSafeHwnd() : nullptr;
}
} // namespace

// ---- order ticket ----

bool CAppTradeWindows::IsDialogVisible(ETradeDialog dialog) const
{
    if (dialog == TD_TICKET) return OrderTicketIsVisible();
    if (dialog == TD_FLASH) return FlashPanelIsVisible();
    if (dialog == TD_CLOSE) return CloseDialogIsVisible();
    if (dialog == TD_STOPS) return StopsDialogIsVisible();
    return ITradeWindows::IsDialogVisible(dialog);
}

bool CAppTradeWindows::DialogWaitsFor(ETradeDialog dialog, DWORD id) const
{
    if (dialog == TD_TICKET) return OrderTicketWaitsFor(id);
    if (dialog == TD_FLASH) return FlashPanelWaitsFor(id);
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

bool CAppTradeWindows::SendFlashOrder(const RAVN5_DATA_ORDER& order) { return FlashPanelSendOrder(order); }

void CAppTradeWindows::OpenTradePreferences() { ::OpenTradePreferences(); }

void CAppTradeWindows::OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) { OrderTicketOpenModify(order, kind); }

void CAppTradeWindows::OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result)
{
    if (dialog == TD_TICKET) return OrderTicketOnOrderResult(order, result);
    if (dialog == TD_FLASH) return FlashPanelOnOrderResult(order, result);
    if (dialog == TD_CLOSE) return CloseDialogOnOrder(order);
    ITradeWindows::OnOrderResult(dialog, order, result);
}

void CAppTradeWindows::OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result)
{
    if (dialog == TD_TICKET) return OrderTicketOnPositionResult(row, result);
    if (dialog == TD_FLASH) return FlashPanelOnPositionResult(row, result);
    if (dialog == TD_CLOSE) return CloseDialogOnPosition(row, result);
    if (dialog == TD_STOPS) return StopsDialogOnPosition(row, result);
    ITradeWindows::OnPositionResult(dialog, row, result);
}

void CAppTradeWindows::OnFailure(int kind, DWORD ret, const std::string& comment)
{
    if (kind == REQ_MARKET_ORDER || kind == REQ_PENDING_ORDER || kind == REQ_MODIFY_ORDER)
        return OrderTicketOnFailure(kind, ret);
    if (kind == REQ_FLASH_ORDER) return FlashPanelOnFailure(ret);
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
void CAppTradeWindows::RefreshAccountLine()
{
    IndentRefreshAccountLine();
    // The mini window's account line follows the same figures.
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance()) mini->UpdateAccountLine();
}
void CAppTradeWindows::ClearPanes() { IndentClearPanes(); }
void CAppTradeWindows::ClearTodayLists() { IndentClearTodayLists(); }
void CAppTradeWindows::ShowPositionsPane(int show)
{
    IndentShowPositionsPane(show);
    // A shown panel needs its pane: the container docks it at its height.
    if (show && GetIndentPaneManager()) ::PostMessageW(GetIndentPaneManager(), WM_TRADE_PANE_CONTAINER, TRADE_PANE_DOCK, 0);
}
bool CAppTradeWindows::IsPositionsPaneVisible() const { return IsIndentPaneVisible(); }
void CAppTradeWindows::PaneInsertOrder(const RAVN5_DATA_ORDER& order) { IndentPaneInsertOrder(order); }
void CAppTradeWindows::PaneUpdateOrder(const RAVN5_DATA_ORDER& order) { IndentPaneUpdateOrder(order); }
void CAppTradeWindows::PaneRemoveOrder(DWORD id) { IndentPaneRemoveOrder(id); }
void CAppTradeWindows::PaneAddDeal(const RAVN5_DATA_DEAL& deal) { IndentPaneAddDeal(deal); }
void CAppTradeWindows::PaneAddProfit(const RAVN5_DATA_DEAL& deal) { IndentPaneAddProfit(deal); }
void CAppTradeWindows::UpdatePositionSummary(const std::string& symbol) { IndentUpdatePositionSummary(symbol); }
void CAppTradeWindows::AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool)
{
    IndentAddTradeEvent(kind, id, symbol, code);
}
void CAppTradeWindows::AddTradeEventLine(int64_t time, int type, const CString& kind, const CString& content,
                                         const CString& kindTraditional, const CString& contentTraditional)
{
    IndentAddTradeEventLine(time, type, kind, content, kindTraditional, contentTraditional);
    // The status bar's strip shows the latest line too.
    CZQStatusBar::ShowTradeEvent(time, content, contentTraditional, std::string());
}
void CAppTradeWindows::ShowAccountPane() { ShowAccountSummaryWindow(); }

void CAppTradeWindows::ShowReportWindow(int, int) { ShowFeatureUnavailable(IDS_FEATURE_REPORTS, FrameHandle()); }

void CAppTradeWindows::ShowMessageCenter(int, const CString&)
{
    ShowFeatureUnavailable(IDS_FEATURE_MESSAGE_CENTRE, FrameHandle());
}

void CAppTradeWindows::ShowSpecification(DWORD, const std::string&)
{
    ShowFeatureUnavailable(IDS_FEATURE_SPECIFICATION, FrameHandle());
}

// ---- the mini mode ----

void CAppTradeWindows::SwitchMiniMode(bool on)
{
    // The mini window stands in for the frame while the mini mode is on.
    if (IMiniModeHost* mini = GetMiniModeHost())
        mini->ShowMiniModeWindow(on);
    else if (CMainFrame* frame = CMainFrame::GetMainFrame())
        frame->ShowWindow(on ? SW_HIDE : SW_SHOW);
    if (CMainFrame* frame = CMainFrame::GetMainFrame()) frame->PostMessage(WM_MINI_MODE_SWITCH, on ? 0 : 1, 0);
}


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

// ---- trade entry points ----

void CAppTradeWindows::OpenOrderDialogForSymbol(DWORD code, int direction, int option)
{
    ::OpenOrderDialogForSymbol(code, direction, option);
}

bool CAppTradeWindows::PlaceFlashOrderForSymbol(DWORD code, int direction, int range, double lots)
{
    return ::PlaceFlashOrderForSymbol(code, direction, range, lots);
}

bool CAppTradeWindows::IsTradeWindow(const CWnd* wnd) const
{
    // The positions panel and its header strip are windows, not dialogs.
    return ::IsTradeWindow(wnd) || dynamic_cast<const CDlgIndent*>(wnd) || dynamic_cast<const CDlgIndentTop*>(wnd);
}

void CAppTradeWindows::ShowWaitBox(bool show) { ::ShowWaitBox(show, GetGoldTraderDlg()); }

void CAppTradeWindows::CloseTradeDialogs() { CloseTradeDialogsAtReset(); }

// The trade dialogs, then the mini window, follow a skin or colour-scheme switch.
void CAppTradeWindows::ApplyColourScheme()
{
    OrderTicketApplySkin();
    ClosePosApplySkin();
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance()) mini->ApplySkin();
}
