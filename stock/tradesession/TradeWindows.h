// The trade windows of the libraries above this one (order ticket, close
// dialog, stop-loss/take-profit dialog, one-click panel, positions pane,
// account pane, swap table, report windows, notice pop-up, chart views) as
// the trading controller drives them. The library that builds them installs
// one implementation at start-up; until then the default below stands in:
// it logs what it was asked and shows nothing.
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <string>

struct tagQuoteSnapshot;
struct tagLiveItem;
class CWnd;

// The modal trade dialogs that a request may be waiting in.
enum ETradeDialog : int
{
    TD_NONE = 0,
    TD_TICKET = 1, // order ticket
    TD_CLOSE = 2, // close dialog
    TD_STOPS = 3, // stop-loss/take-profit dialog
    TD_FLASH = 4, // one-click panel (not modal)
};

enum ETradeEvent : int
{
    TE_FAILURE = 0,
    TE_NEW_PENDING,
    TE_MODIFY_PENDING,
    TE_CANCEL_ORDER, // by the client
    TE_CANCEL_ORDER_SYSTEM,
    TE_STOPS_CHANGED,
    TE_STOPS_CANCELLED,
    TE_DEAL, // a new deal (code: its reason)
};

// What the order ticket is opened with.
struct tagOddOpenParam
{
    std::string strSymbol; // trade symbol name
    double dLots = 0.1;
    BYTE bDirection = 0;
    DWORD nQuoteId = 0;
    int nMode = 0;
};

// A parsed push notice. Every text is plain text: whoever shows it must not
// interpret it as markup.
struct tagPushNotice
{
    int nDataId = 0;
    int nColumn = 0;
    int nSubColumn = 0;
    int nLang = 0; // 0 simplified Chinese, 1 traditional Chinese, 2 English
    CString strTitle;
    CString strDescription;
    CString strUpdateTime;
    CString strUrl;
};

class ITradeWindows
{
public:
    virtual ~ITradeWindows() = default;

    // ---- the modal trade dialogs ----
    virtual bool IsDialogVisible(ETradeDialog) const { return false; }
    // The dialog waits for the answer about this order or position id.
    virtual bool DialogWaitsFor(ETradeDialog, DWORD /*id*/) const { return false; }
    // Brings whichever of ticket, close and stops dialog is shown to the top.
    virtual void BringTradeDialogToTop();
    virtual void OpenOrderTicket(const tagOddOpenParam& param);
    virtual void OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind);
    virtual void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode);
    virtual void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row);
    // One-click order: the panel records the request (kind 2), sends it and
    // starts its time-out; false when it did not take the order.
    virtual bool SendFlashOrder(const RAVN5_DATA_ORDER& order);
    // The account's trade preferences (trade mode, close mode, default lots),
    // opened from the trade side's settings entry.
    virtual void OpenTradePreferences() {}

    // ---- results handed to the waiting dialog ----
    // An order reply (awaited order copy) and its result (0 success).
    virtual void OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result);
    // A position reply for the dialog (ticket market result, one-click deal).
    virtual void OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result);
    // A refusal (result code) for the dialog that sent request kind `kind`.
    virtual void OnFailure(int kind, DWORD ret, const std::string& comment);

    // ---- the positions pane and the other panes ----
    virtual void PaneInsertOrder(const RAVN5_DATA_ORDER&) {}
    virtual void PaneRemoveOrder(DWORD /*id*/) {}
    virtual void PaneUpdateOrder(const RAVN5_DATA_ORDER&) {}
    virtual void PaneInsertRow(const RAVN5_CHICANG_INDENT&) {}
    virtual void PaneUpdateRow(const RAVN5_CHICANG_INDENT&) {}
    virtual void PaneRemoveRow(const CString& /*idText*/) {}
    // Today's deals list; closing deals also go to today's profit list.
    virtual void PaneAddDeal(const RAVN5_DATA_DEAL&) {}
    virtual void PaneAddProfit(const RAVN5_DATA_DEAL&) {}
    // A closing deal for the close dialog (its result, or its figures when it
    // shows the deal's position).
    virtual void OnCloseDeal(const RAVN5_DATA_DEAL&) {}
    // The text of the first data row of a positions-panel grid (EJournalGrid)
    // at a column, for the trade journal; empty when the grid has no row.
    virtual CString GetJournalGridText(int /*grid*/, int /*column*/) const { return {}; }
    // A market-close deal for the trade journal.
    virtual void WriteCloseJournal(const RAVN5_DATA_DEAL&) {}
    virtual void RefreshAccountLine() {}
    virtual void UpdatePositionSummary(const std::string& /*symbol*/) {}
    virtual void ClearPanes() {}
    // The day's settlement: today's deals and profit start afresh.
    virtual void ClearTodayLists() {}
    // show: the pane's show routine argument (5 scrolls its grids to the top).
    virtual void ShowPositionsPane(int show);
    virtual bool IsPositionsPaneVisible() const { return false; }
    virtual void ShowSwapTable();
    virtual bool IsSwapTableVisible() const { return false; }
    virtual void ShowAccountPane();
    virtual void ShowReportWindow(int index, int page);
    // Prices for every trade dialog that shows them.
    virtual void OnQuoteUpdate(const tagQuoteSnapshot&) {}

    // ---- trade events and chart trade lines ----
    // A line of the trade event list, worded by the event store: a refused
    // request (code, request kind in `id`), a new, modified or cancelled
    // pending order, changed or removed stops.
    virtual void AddTradeEvent(ETradeEvent /*kind*/, DWORD /*id*/, const CString& /*symbol*/, int /*code*/,
                               bool /*manual*/)
    {}
    // A finished line (server time in seconds, type, kind and content texts
    // in simplified and traditional Chinese).
    virtual void AddTradeEventLine(int64_t /*time*/, int /*type*/, const CString& /*kind*/, const CString& /*content*/,
                                   const CString& /*kindTraditional*/, const CString& /*contentTraditional*/)
    {}
    virtual void ChartsTradeEvent(DWORD /*codeId*/, DWORD /*id*/, int /*change*/, int /*what*/) {}
    virtual void RefreshTradeLinesAll() {}

    // ---- the trade window, the mini mode, the main window ----
    // The quote server's clock in milliseconds for the trade window.
    virtual void SetTradeWndServerTime(int64_t /*ms*/) {}
    // Trade window mode: 0 expanded, 1 collapsed.
    virtual void SetTradeWndMode(int /*mode*/) {}
    virtual void HideTradeWnd() {}
    virtual void SwitchMiniMode(bool /*on*/) {}
    // Closes the application's main window (the controller's close button
    // while the mini mode runs).
    virtual void CloseMainWindow() {}
    // The quote server is ready for trading (else it has told the user).
    virtual bool CheckQuoteServerReady() { return true; }
    // The live-room schedule is due again: returns the milliseconds until the
    // next entry starts (0: none).
    virtual UINT OnLiveScheduleDue() { return 0; }
    // A window that the framework does not own as a dialog (a system message
    // box, a foreign dialog) is open: the mini mode is not entered then.
    virtual bool IsForeignPopupOpen() const { return false; }
    // The skinned message box; 1 when answered with OK.
    virtual int ShowMessageBox(const CString& /*text*/, const CString& /*caption*/, UINT /*style*/) { return 0; }
    // The modal trade dialog runs a request (its busy flag is 1).
    virtual bool IsDialogBusy(ETradeDialog /*dialog*/) const { return false; }
    // Shows the dialog and brings it to the top: the result of that.
    virtual BOOL RaiseDialog(ETradeDialog /*dialog*/) { return FALSE; }
    // The positions panel as the tab operations drive it: its window exists,
    // it switches to a tab, it is centred and shown with its grids scrolled
    // to the top-left (floatSize: sized as a floating panel first) and
    // brought to the top; the pane container (message 1644) shows it
    // (wParam 1 or 2) and has a docking mode.
    virtual bool HasPositionsPanel() const { return false; }
    virtual void SetPositionsTab(int /*tab*/) {}
    virtual void ShowPositionsPanelCentred(bool /*floatSize*/) {}
    virtual void PostPaneContainer(int /*wParam*/) {}
    virtual int GetPaneContainerMode() const { return 0; }
    // The contract specification dialog, modal, with the built texts.
    virtual void ShowSpecification(DWORD /*codeId*/, const std::string& /*json*/) {}
    // Opens a message in the message centre (when the notice page and the
    // message centre exist).
    virtual void ShowMessageCenter(int /*id*/, const CString& /*url*/) {}
    // Each trade window and the mini-mode window re-apply the colour scheme.
    virtual void ApplyColourScheme() {}
    // After an account switch: the positions panel reloads the account's
    // preferences and the order ticket forgets the old account's products.
    virtual void RefreshPositionsPanel() {}
    virtual void ResetTicketProducts() {}
    // The live room: shown at its place, or given the programme that starts.
    virtual bool HasLiveRoom() const { return false; }
    virtual bool IsLiveRoomVisible() const { return false; }
    virtual void ShowLiveRoom() {}
    virtual void ShowLiveProgramme(const tagLiveItem& /*item*/) {}
    // Every trade window reloads its texts (language switch).
    virtual void ReloadTexts() {}

    // ---- trade entry points of the other windows ----
    // The order ticket for a quote product (direction 0 buy, 1 sell; option
    // 1 the pending page), through the controller's checks.
    virtual void OpenOrderDialogForSymbol(DWORD /*code*/, int /*direction*/, int /*option*/) {}
    // A one-click order for a quote product; true when the panel took it.
    virtual bool PlaceFlashOrderForSymbol(DWORD /*code*/, int /*direction*/, int /*range*/, double /*lots*/)
    {
        return false;
    }
    // One of the trade side's windows (the main frame passes over them).
    virtual bool IsTradeWindow(const CWnd* /*wnd*/) const { return false; }
    // The wait box while the controller waits for a request it started.
    virtual void ShowWaitBox(bool /*show*/) {}
    // A session reset: the trade dialogs and the wait box are hidden, and a
    // record not yet sent never leaves.
    virtual void CloseTradeDialogs() {}

    // ---- notices ----
    // The latest-notice page is on and visible: pushed notices are not shown.
    virtual bool IsLatestNoticePageVisible() const { return false; }
    virtual void ShowNotice(const tagPushNotice& notice, const CString& caption);
};

// The installed implementation (never null).
ITradeWindows* GetTradeWindows();
// Installs one (not owned); null restores the default.
void SetTradeWindows(ITradeWindows* windows);
