// The trading session controller: one hidden window ("GoldDlg") that owns the
// session library's object with its two sessions (0 trading gateway, 1
// message server). It is the facade the other subsystems call; each of its
// roles is a class of its own:
//   CSessionStateMachine  the life cycle of both sessions and the login
//   CHostRotation         the server lists and the host rotation
//   CTradeListCache       the symbol and trade-time lists in the client store
//   CTradeDispatcher      the received commands, applied to the trade store
//   CControllerPanel      the panel shown when the controller is made visible
//   CGoldTradeWnd         the panel's trade window: the clock and the tiles
//   CDeviceReport         the report after a login
//   CSessionEventPoster   the library's callbacks posted to this window
//   CControllerTimers     the window's timers
//   CTradeResults         order results, holding rows and floating profit
//
// Everything here runs on the GUI thread: the library's callbacks only post
// messages to this window. Windows of later subsystems are reached through
// ITradeSideHooks, which they install; without hooks those steps do nothing.
#pragma once

#include "tradesession/ControllerPanel.h"
#include "tradesession/ControllerTimers.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTradeWnd.h"
#include "tradesession/HostRotation.h"
#include "tradesession/LiveSchedule.h"
#include "tradesession/SessionEventPoster.h"
#include "tradesession/SessionStateMachine.h"
#include "tradesession/TradeJournal.h"
#include "tradesession/TradeDispatcher.h"
#include "tradesession/TradeListCache.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeSideHooks.h"
#include "marketdata/MarketData.h"
#include "win/Window.h"
#include "platform/TradeRecords.h"
#include "platform/ZqConSession.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct tagTradeProduct;

class CHttpFileDownload;

class CGoldTraderDlg : public CWnd
{
public:
    static constexpr const char16_t* kWindowClass = u"GoldDlg";
    static constexpr int kHitClient = CControllerPanel::kHitClient;
    static constexpr int kHitCaption = CControllerPanel::kHitCaption;

    explicit CGoldTraderDlg(const CString& env = u"Demo");
    ~CGoldTraderDlg() override;

    // Creates the controller's window and runs the initialisation (state
    // reset, session open, timer 401).
    BOOL Create();
    void OnInitDialog();
    // Stops the timers, logs out, closes the session object.
    void OnClose();

    void SetHooks(ITradeSideHooks* hooks) { m_session.SetHooks(hooks); }
    // Tests: the tick count source (default GetTickCount), the server ini
    // (default the environment's server ini of the configuration).
    void SetTickSource(std::function<DWORD()> tick) { m_session.SetTickSource(std::move(tick)); }
    void SetServerIniPath(const CString& path) { m_hosts.SetServerIniPath(path); }
    // Tests: false keeps the window timers off, so that only direct OnTimer
    // calls drive them.
    void SetRealTimers(bool on) { m_timers.SetRealTimers(on); }
    CZqConSession* GetSession() const { return m_session.GetSession(); }
    bool IsTimerActive(UINT_PTR id) const { return m_timers.IsActive(id); }

    // The roles, for the windows that show their state and for tests.
    CSessionStateMachine& GetSessionMachine() { return m_session; }
    CHostRotation& GetHostRotation() { return m_hosts; }
    CTradeListCache& GetListCache() { return m_lists; }
    CControllerPanel& GetPanel() { return m_panel; }
    CGoldTradeWnd& GetTradeWnd() { return m_tradeWnd; }
    const CTradeDispatcher& GetDispatcher() const { return m_dispatcher; }
    CTradeResults& GetResults() { return m_results; }
    CSessionEventPoster& GetPoster() { return m_poster; }

    // ---- the panel ----
    // The panel's status line for the trade session's state.
    CString GetStatusLine() const { return CControllerPanel::StatusLine(m_session); }
    // Lays the panel out for a client size and puts the trade window in its place.
    void LayoutPanel(int width, int height);
    int HitTestPanel(const CPoint& pt) { return m_panel.HitTest(pt); }
    void CreatePanelResources() { m_panel.CreateResources(); }
    // WM_SIZE: the panel layout for the new client size.
    void OnSize(UINT type, int cx, int cy);
    // WM_PAINT: the panel, double-buffered.
    void OnPaint();

    // ---- session open and server lists ----
    void OpenTradeSession() { m_session.OpenTradeSession(&m_poster); }
    void LoadServerLists() { m_session.LoadServerLists(); }
    int FindConfiguredTradeServer() { return m_hosts.FindConfiguredTradeServer(); }

    // ---- life cycle (window messages) ----
    LRESULT OnStartConnect(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnect(WPARAM session, LPARAM failed);
    LRESULT OnDisconnect(WPARAM session, LPARAM lParam);
    LRESULT OnLogin(WPARAM session, LPARAM lParam);
    LRESULT OnKickOut(WPARAM session, LPARAM code);
    LRESULT OnKeepaliveAnswer(WPARAM session, LPARAM lParam);
    LRESULT OnShowErrorText(WPARAM wParam, LPARAM lParam);
    LRESULT OnReconnectNow(WPARAM wParam, LPARAM lParam);
    LRESULT OnPushMessage(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void ResetSession() { m_session.ResetSession(); }
    // The reconnect countdown (timer 203) stops.
    void StopReconnectCountdown() { m_timers.Stop(TIMER_RECONNECT); }
    void InitTradeState() { m_session.InitTradeState(); }
    void DisconnectSession(int session) { m_session.DisconnectSession(session); }

    // ---- smaller window messages ----
    // Another process of the same user (see ControlCommands.h).
    void OnCopyData(DWORD nData);
    LRESULT OnControlCommand(WPARAM nData, LPARAM);
    LRESULT OnTradeButton(WPARAM, LPARAM record);
    LRESULT OnShowController(WPARAM, LPARAM);
    LRESULT OnRestorePositionsPane(WPARAM, LPARAM);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    // Shows a text by number in the owned message box (a posted heap copy).
    void PostErrorText(UINT textId);
    void PostErrorText(const CString& text);
    bool IsLoggedIn() const { return m_session.GetState(0) == SESSION_LOGGED_IN; }
    // Hosted in the trade panel: the controller is never shown by itself.
    void SetHostedInTradePanel(bool hosted) { m_bHosted = hosted; }
    bool IsMiniMode() const { return m_panel.IsMiniMode(); }
    // The panel button: toggles the mini mode.
    void SwitchMiniMode();

    // ---- trade dialog control ----
    // Enters (non-zero) or leaves (0) the mini mode; entering is refused
    // (false) while a foreign pop-up is open.
    bool SwitchMiniMode(int flag);
    // Expanded (501 x 164) or collapsed (501 x 90) panel and trade window.
    void TogglePanelSize();
    void ShowIndentPendingOrdersTab();
    void ShowIndentPositionsTab();
    void ShowIndentTab3();
    // None of the order ticket, stops dialog and close dialog is busy.
    static bool IsTradeDialogFree();
    // Raises the first busy one of them; FALSE when none is busy.
    static BOOL BringTradeDialogToTop();
    // Orders, positions and deals again by a new login cycle.
    void RequestAllIndentList();
    // The quote server allows trading; otherwise the user is told (60754).
    bool CheckQuoteServerReady();
    static void ShowSymbolSpecification(DWORD codeId);
    static void ShowMessageCenter(int id, const CString& url);
    static void ApplyColourSchemeToTradeViews();
    // Ends, as cancelled, the toolkit's own modal dialogs (print, file) of the
    // GUI thread; the program's dialogs stay open.
    static void CloseAllDialogs();
    // Every window follows the account that a switch logged in.
    void RefreshAfterAccountSwitch();

    // ---- trade entry points of the other windows ----
    // Trading possible now for the quote symbol: logged in, quote server
    // ready, tradable, no modal trade dialog open (that one is raised).
    bool CheckTradeAvailable(DWORD quoteId);
    void OpenOrderTicket(DWORD quoteId, BYTE direction, int mode, const std::string& symbol);
    // A chart's trade line dropped at a new price (kinds 1 and 2: the
    // position's stop loss or take profit; 4, 5, 6: the order's price, stop
    // loss or take profit): the stop-loss/take-profit dialog or the
    // modify-order ticket opens with the price filled in. Nothing is sent
    // before the user confirms there.
    void ApplyChartLineDrag(DWORD quoteId, DWORD id, int kind, double price);
    // The same dialogs with the current values (kinds 0 to 3 the position,
    // 4 to 7 the order).
    void OpenChartLineModify(DWORD quoteId, DWORD id, int kind);
    // Kind 4: asks and cancels the pending order; kind 0: the close dialog
    // of the position. Other kinds do nothing.
    void CloseOrCancelChartLine(DWORD id, int kind);
    bool PlaceFlashOrder(const std::string& symbol, BYTE direction, WORD range, double lots);

    // ---- market data changes ----
    LRESULT OnDataUpdate(WPARAM code, LPARAM lParam);
    // codeId 0: every product.
    void UpdateProductQuotes(DWORD codeId = 0);
    // The dictionary is in: first prices, first fills, holding totals.
    void FirstReqTick();
    void LinkHoldingRowsToProducts();

    // ---- dispatcher and the login's lists ----
    LRESULT OnTradeCommand(WPARAM wParam, LPARAM lParam);
    void OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret) { m_session.OnLoginInfo(info, ret); }
    void LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished)
    {
        m_session.LoadAllSymbol(list, finished);
    }

    // ---- live-room schedule ----
    // 0x4C8: the schedule file (request 201) has been downloaded.
    LRESULT OnLiveListDownloaded(WPARAM result, LPARAM requestId);
    CLiveSchedule& GetLiveSchedule() { return m_live; }
    // Fetches the schedule into the program folder ("livelist") from the
    // server ini's [URL] "LiveList"; nothing when that is not an http(s)
    // address.
    void StartLiveListDownload();

    // 0x1081: a new line of the trade event store for the positions panel.
    LRESULT OnTradeEventLine(WPARAM line, LPARAM);

    // The account centre's answers (this window is the account logic's
    // reply window): handed to the installed account switching flows.
    template <UINT M>
    LRESULT OnAccountAnswer(WPARAM wParam, LPARAM lParam)
    {
        return ForwardAccountAnswer(M, wParam, lParam);
    }
    LRESULT ForwardAccountAnswer(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- trade login switch ----
    // Switches the trade login to the account (real or demo) and sets the
    // account-switch flag.
    void SwitchLoginEx(bool real, const CString& account, const CString& password);
    // env 0 real, 1 demo.
    void SwitchTradeAccount(int env, const CString& account, const CString& password);
    // Logs out and resets before the main frame asks for a new login.
    void LogoutForReLogin();
    // The user picked a trade server in the login window: the trade session
    // starts again against it.
    void ReconnectTradeSide();
    static void EnsureConfig();

    // ---- trade journal ----
    CTradeJournal& GetJournal() { return m_journal; }

    // ---- list cache ----
    void SaveSymbolList() { m_lists.SaveSymbolList(m_session.GetGroupId()); }
    void SaveTradeTimeList() { m_lists.SaveTradeTimeList(m_session.GetGroupId()); }
    void OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version);

    DECLARE_MESSAGE_MAP()

private:
    // Declared in the order they depend on each other: the poster outlives
    // the session object whose threads call it.
    CControllerTimers m_timers;
    CHostRotation m_hosts;
    CTradeListCache m_lists;
    CSessionEventPoster m_poster;
    CSessionStateMachine m_session;
    // Per trade product (by source name): the last current price, whether a
    // quote was copied in, whether its quote was asked for once.
    struct tagProductQuoteFlags
    {
        double dLastPrice = 0;
        BYTE bReceived = 0;
        BYTE bRequested = 0;
        tagRequester requester; // the product's own quote request
    };
    void LogOutOfTradeServer();
    // Logs out of the trade server (saving the user's data first) and tears
    // down both sessions, the market-data connection and the market data;
    // the login window shows the given state.
    void TearDownForSwitch(int loginShowState, bool deleteAdapter);
    void StorePrices(tagTradeProduct& product, DWORD codeId, const tagQuote& q);
    std::map<std::string, tagProductQuoteFlags> m_quoteFlags;
    // Before the dispatcher, which writes the journal of a cancellation.
    CTradeJournal m_journal;
    CTradeResults m_results;
    CTradeDispatcher m_dispatcher;
    CControllerPanel m_panel;
    CGoldTradeWnd m_tradeWnd;
    CLiveSchedule m_live;
    std::unique_ptr<CHttpFileDownload> m_pLiveDownload;
    bool m_bHosted = false;
};

// The trade-module start: creates the controller once per process (a second
// start resets its session) and posts the connect. Returns the controller.
CGoldTraderDlg* StartTradeModule(ITradeSideHooks* hooks, const std::string& account, const std::string& password,
                                 int language, int connect, const CString& env);
CGoldTraderDlg* GetGoldTraderDlg();
// The process-wide mini-mode flag: the argument of the last mini-mode switch.
int GetMiniModeFlag();
class CLoginDlg;
// The login progress window, created hidden by the first trade-module start;
// null before it.
CLoginDlg* GetTradeLoginDlg();
// A progress step of the trade session for the login progress window, which
// turns it into its status text and relays that to the notify window
// (nothing before the first trade-module start).
void ShowTradeLoginProgress(int state, int code);
// Destroys the controller (shut-down of the trade module): logs out, closes
// the sessions and releases the trade data store.
void ShutdownTradeModule();
// Stops the trade session and keeps the trade side: the session is reset,
// the reconnect countdown stops and the login progress window goes back to
// the state the session last gave it. Nothing without a controller window.
void StopTradeSession();
// Resets the trade side: trade dialogs closed, both sessions logged out and
// disconnected, the session state as at the start; the login progress
// window idle, showing the reset. Nothing without a controller window.
void ResetTradeModule();
// A controller window exists and its trade session is not logged in.
bool IsTradeSessionLoggedOut();
// Opens the message centre on a message (nothing without a controller).
void OpenMessageCenterItem(int messageId);
// The trade side's language (0 simplified Chinese, 1 traditional, 2 English):
// the text library's language and the web-address selector (2, 3, 1).
void ChangeTradeLanguage(int language);
// A controller going away stops being the module's one.
void ForgetTradeModule(const CGoldTraderDlg* controller);
