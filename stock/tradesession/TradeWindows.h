// The trade windows of the libraries above this one (order ticket, close
// dialog, stop-loss/take-profit dialog, one-click panel, positions pane,
// account pane, swap table, report windows, notice pop-up, chart views) as
// the trading controller drives them, one small interface per role. Each
// interface is a call upward: it has no behaviour of its own, and the
// program's composition installs a provider for every role at start-up
// (CheckTradeWindowSlots lists a role left without one).
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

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
    int64_t nUpdateTimeMs = 0; // "updatetimestamp" (ms since 1970), 0 when the push has none
};

// ---- the modal trade dialogs as a group (ticket, close, stops, one-click) ----
class ITradeDialogs
{
public:
    virtual ~ITradeDialogs() = default;
    virtual bool IsDialogVisible(ETradeDialog dialog) const = 0;
    // Brings whichever of ticket, close and stops dialog is shown to the top.
    virtual void BringTradeDialogToTop() = 0;
    // The modal trade dialog runs a request (its busy flag is 1).
    virtual bool IsDialogBusy(ETradeDialog dialog) const = 0;
    // Shows the dialog and brings it to the top: the result of that.
    virtual BOOL RaiseDialog(ETradeDialog dialog) = 0;
    // The wait box while the controller waits for a request it started.
    virtual void ShowWaitBox(bool show) = 0;
    // A session reset: the trade dialogs and the wait box are hidden, and a
    // record not yet sent never leaves.
    virtual void CloseTradeDialogs() = 0;
    // Prices for every trade dialog that shows them.
    virtual void OnQuoteUpdate(const tagQuoteSnapshot& quote) = 0;
    // Every trade window reloads its texts (language switch).
    virtual void ReloadTexts() = 0;
    // Each trade window and the mini-mode window re-apply the colour scheme.
    virtual void ApplyColourScheme() = 0;
    // One of the trade side's windows (the main frame passes over them).
    virtual bool IsTradeWindow(const CWnd* wnd) const = 0;
    // The account's trade preferences window; its OK stores them.
    virtual void OpenTradeSetting() = 0;
    // A session reset: the account's preferences file into the store (a
    // missing file is written with the defaults).
    virtual void ReloadTradeSetting() = 0;
};

// ---- order entry: the order ticket and the one-click panel ----
class IOrderTicketWindow
{
public:
    virtual ~IOrderTicketWindow() = default;
    virtual void OpenOrderTicket(const tagOddOpenParam& param) = 0;
    virtual void OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) = 0;
    // One-click order: the panel records the request (kind 2), sends it and
    // starts its time-out; false when it did not take the order.
    virtual bool SendFlashOrder(const RAVN5_DATA_ORDER& order) = 0;
    // After an account switch the order ticket forgets the old account's
    // products.
    virtual void ResetTicketProducts() = 0;
};

// ---- the close dialog and the stop-loss/take-profit dialog ----
class ICloseDialogs
{
public:
    virtual ~ICloseDialogs() = default;
    // quickClose lets the close dialog send at once when a fast close mode
    // is on; without it the dialog always shows and waits for the user.
    virtual void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row, bool quickClose) = 0;
    // The close dialog in its batch mode: the positions of one product and
    // side, to close together.
    virtual void OpenBatchCloseDialog(const std::string& product, bool buySide) = 0;
    virtual void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) = 0;
    // A position left the store: a close or stops dialog showing it learns so.
    virtual void OnPositionRemoved(const CString& idText) = 0;
};

// ---- the answers of a request, for whoever sent it ----
// The sender registers with its request (CTradeData::AddRequest); the
// answers reach it whichever window is in front. Answers that carry an
// order or position id instead of the request number go to the asker that
// still waits for that id (WaitsFor).
class ITradeRequestSink
{
public:
    virtual ~ITradeRequestSink() = default;
    // The asker still waits for the answer about this order or position id.
    virtual bool WaitsFor(DWORD id) const = 0;
    // An order reply (the awaited order copy) and its result (0 success).
    virtual void OnOrderResult(const RAVN5_DATA_ORDER& order, int result) = 0;
    // A position reply (a market order's position, a close, changed stops).
    virtual void OnPositionResult(const RAVN5_CHICANG_INDENT& row, int result) = 0;
    // A refusal (result code) of request kind `kind`.
    virtual void OnFailure(int kind, DWORD ret, const std::string& comment) = 0;
    // A closing deal (a close's result, or its figures).
    virtual void OnCloseDeal(const RAVN5_DATA_DEAL& deal) = 0;
};

// ---- the positions panel: its lists, its account line, its pane ----
class ITradePanes
{
public:
    virtual ~ITradePanes() = default;
    virtual void PaneInsertOrder(const RAVN5_DATA_ORDER& order) = 0;
    virtual void PaneRemoveOrder(DWORD id) = 0;
    virtual void PaneUpdateOrder(const RAVN5_DATA_ORDER& order) = 0;
    virtual void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) = 0;
    virtual void PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) = 0;
    virtual void PaneRemoveRow(const CString& idText) = 0;
    // Today's deals list; closing deals also go to today's profit list.
    virtual void PaneAddDeal(const RAVN5_DATA_DEAL& deal) = 0;
    virtual void PaneAddProfit(const RAVN5_DATA_DEAL& deal) = 0;
    // The text of the first data row of a positions-panel grid (EJournalGrid)
    // at a column, for the trade journal; empty when the grid has no row.
    virtual CString GetJournalGridText(int grid, int column) const = 0;
    virtual void RefreshAccountLine() = 0;
    virtual void UpdatePositionSummary(const std::string& symbol) = 0;
    virtual void ClearPanes() = 0;
    // The day's settlement: today's deals and profit start afresh.
    virtual void ClearTodayLists() = 0;
    // show: the pane's show routine argument (5 scrolls its grids to the top).
    virtual void ShowPositionsPane(int show) = 0;
    virtual bool IsPositionsPaneVisible() const = 0;
    // The positions panel as the tab operations drive it: its window exists,
    // it switches to a tab, it is centred and shown with its grids scrolled
    // to the top-left (floatSize: sized as a floating panel first) and
    // brought to the top; the pane container (message 1644) shows it
    // (wParam 1 or 2) and has a docking mode.
    virtual bool HasPositionsPanel() const = 0;
    virtual void SetPositionsTab(int tab) = 0;
    virtual void ShowPositionsPanelCentred(bool floatSize) = 0;
    virtual void PostPaneContainer(int wParam) = 0;
    virtual int GetPaneContainerMode() const = 0;
    // After an account switch the positions panel reloads the account's
    // preferences.
    virtual void RefreshPositionsPanel() = 0;
    // A line of the trade event list, worded by the event store: a refused
    // request (code, request kind in `id`), a new, modified or cancelled
    // pending order, changed or removed stops, a deal (code: its reason).
    // time: when it happened (server seconds, a deal's own time); 0 for now.
    virtual void AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool manual,
                               int64_t time) = 0;
    // The dictionary came: the panel's product names are written again and
    // the mini window hears of it.
    virtual void OnDictionaryArrived() = 0;
    // The display time zone changed: the panel's time columns are written
    // again in the new zone.
    virtual void OnDisplayTimeZoneChanged() = 0;
};

// ---- the report windows: swap table, account summary, reports ----
class ITradeReportWindows
{
public:
    virtual ~ITradeReportWindows() = default;
    virtual void ShowSwapTable() = 0;
    virtual bool IsSwapTableVisible() const = 0;
    virtual void ShowAccountPane() = 0;
    virtual void ShowReportWindow(int index, int page) = 0;
};

// ---- the chart views' trade lines (positions and pending orders) ----
class ITradeChartLines
{
public:
    virtual ~ITradeChartLines() = default;
    // change: 3 positions, 7 pending orders; what: 1 added, 2 changed, 0 gone.
    virtual void ChartsTradeEvent(DWORD codeId, DWORD id, int change, int what) = 0;
    virtual void RefreshTradeLinesAll() = 0;
};

// ---- notices and pages: pushed notices, message centre, contract
// specification, the live room ----
class ITradeNotices
{
public:
    virtual ~ITradeNotices() = default;
    // The latest-notice page is on and visible: pushed notices are not shown.
    virtual bool IsLatestNoticePageVisible() const = 0;
    virtual void ShowNotice(const tagPushNotice& notice, const CString& caption) = 0;
    // Opens a message in the message centre.
    virtual void ShowMessageCenter(int id, const CString& url) = 0;
    // The trade session has sent its login: the latest notices of the
    // company are asked for (the answers of the last login are gone).
    virtual void QueryLatestNotices() = 0;
    // The contract specification dialog, modal, with the built texts.
    virtual void ShowSpecification(DWORD codeId, const std::string& json) = 0;
    // The live room: shown at its place, or given the programme that starts.
    virtual bool HasLiveRoom() const = 0;
    virtual bool IsLiveRoomVisible() const = 0;
    virtual void ShowLiveRoom() = 0;
    virtual void ShowLiveProgramme(const tagLiveItem& item) = 0;
};

// ---- the trade window, the mini mode and the main window ----
class ITradeMiniMode
{
public:
    virtual ~ITradeMiniMode() = default;
    virtual void SwitchMiniMode(bool on) = 0;
    // Closes the application's main window (the controller's close button
    // while the mini mode runs).
    virtual void CloseMainWindow() = 0;
    // A window that the framework does not own as a dialog (a system message
    // box, a foreign dialog) is open: the mini mode is not entered then.
    virtual bool IsForeignPopupOpen() const = 0;
    // The skinned message box; 1 when answered with OK.
    virtual int ShowMessageBox(const CString& text, const CString& caption, UINT style) = 0;
};

// The providers of every role; a null member is a role without a provider.
struct tagTradeWindowSlots
{
    ITradeDialogs* dialogs = nullptr;
    IOrderTicketWindow* ticket = nullptr;
    ICloseDialogs* closeDialogs = nullptr;
    ITradePanes* panes = nullptr;
    ITradeReportWindows* reports = nullptr;
    ITradeChartLines* chartLines = nullptr;
    ITradeNotices* notices = nullptr;
    ITradeMiniMode* miniMode = nullptr;
};

// Installs the providers (not owned), replacing every slot; {} empties them.
void SetTradeWindowSlots(const tagTradeWindowSlots& slots);
const tagTradeWindowSlots& GetTradeWindowSlots();
// The names of the roles still without a provider (empty: all provided).
std::vector<std::string> CheckTradeWindowSlots();

// The installed provider of a role. Until one is installed the calls go to
// a stand-in that writes each call to the log as a wiring fault (level 3)
// and shows nothing; the program's composition leaves no role to it.
ITradeDialogs& TradeDialogs();
IOrderTicketWindow& OrderTicketWindow();
ICloseDialogs& CloseDialogs();
ITradePanes& TradePanes();
ITradeReportWindows& TradeReportWindows();
ITradeChartLines& TradeChartLines();
ITradeNotices& TradeNotices();
ITradeMiniMode& TradeMiniMode();
