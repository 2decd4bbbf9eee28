// The trading session controller: one hidden window ("GoldDlg") that owns the
// session library's object with its two sessions (0 trading gateway, 1
// message server), logs in, keeps both alive, reconnects with host rotation
// and countdowns, handles kick-out, applies every received command to the
// trade data store and caches the group lists in the client store.
//
// Everything here runs on the GUI thread: the library's callbacks only post
// messages to this window. Windows of later subsystems (login progress
// window, panes, dialogs, the main frame's prompts) are reached through
// ITradeSideHooks, which they install; without hooks those steps do nothing.
#pragma once

#include "win/Window.h"
#include "platform/TradeRecords.h"
#include "platform/ZqConSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFont;
class CImageList;
class CTradeData;
struct tagTradeInfoDB;

// Controller window messages.
enum : UINT {
    WM_TRADE_RECONNECT_NOW = 0x58E,
    WM_TRADE_SHOW_ERROR = 0x58F,
    WM_TRADE_SHOW = 0x590,
    WM_TRADE_START_CONNECT = 0x591,
    WM_TRADE_KEEPALIVE = 0x592,
    WM_TRADE_CONNECT0 = 0x594,
    WM_TRADE_DISCONNECT0 = 0x595,
    WM_TRADE_LOGIN0 = 0x596,
    WM_TRADE_KICKOUT = 0x597,
    WM_TRADE_CONNECT1 = 0x5B9,
    WM_TRADE_DISCONNECT1 = 0x5BA,
    WM_TRADE_LOGIN1 = 0x5BB,
    WM_TRADE_COMMAND = 0x5C7,
    WM_TRADE_PUSH = 0x5C8,
};

// Controller timers.
enum : UINT_PTR {
    TIMER_QUOTE_CLOCK = 100,
    TIMER_SERVER_TIME = 101,
    TIMER_TRADE_CLOCK = 103,
    TIMER_LOGIN0 = 200,
    TIMER_LOGIN1 = 201,
    TIMER_RECONNECT = 203,
    TIMER_KEEPALIVE0 = 204,
    TIMER_KEEPALIVE1 = 205,
    TIMER_MSG_RECONNECT = 206,
    TIMER_MSG_LOGIN_RETRY = 301,
    TIMER_DEVICE_REPORT = 310,
    TIMER_PARENT_CHECK = 401,
    TIMER_AFTER_LOGIN = 501,
};

// Progress states shown by the trade login window.
enum : int {
    PROGRESS_START = 0, PROGRESS_RESET = 1, PROGRESS_CONNECTING = 2, PROGRESS_CONNECTED = 3,
    PROGRESS_CONNECT_FAILED = 4, PROGRESS_LOGGING_IN = 5, PROGRESS_LOGGED_IN = 6, PROGRESS_LOGIN_FAILED = 7,
    PROGRESS_GAVE_UP = 9, PROGRESS_KICKED_OUT = 11, PROGRESS_WAIT_RECONNECT = 13,
};

// The trade-login identity record. The trade side keeps one process-wide
// instance, reset at initialisation and at every session reset and not
// filled otherwise; the shut-down and the swap-table query read its account.
struct tagTradeLoginInfo
{
    std::string strAccount;
    int64_t nValue = 0;
    std::string strServer = "0.0.0.0";
    std::string strCode;        // three letters
    void Reset() { strAccount.clear(); nValue = 0; strServer = "0.0.0.0"; strCode.clear(); }
};
extern tagTradeLoginInfo g_tradeLoginInfo;

// The trade side's server clock in milliseconds (refreshed by timer 103).
extern int64_t g_tradeClockMs;

// What the controller asks of the windows of other subsystems.
class ITradeSideHooks
{
public:
    virtual ~ITradeSideHooks() = default;
    // Trade login progress window.
    virtual void ShowConnectState(int state, int code) {}
    virtual CString GetLoginAccount() const { return CString(); }
    virtual CString GetLoginPassword() const { return CString(); }
    virtual void SetLoginAccount(const CString&) {}
    virtual void SetLoginPassword(const CString&) {}
    virtual void SetLoginShowState(int) {}
    virtual bool IsPhoneLogin() const { return false; }
    virtual CString GetProgressText() const { return CString(); }
    // Main frame: the re-login prompt after a kick-out (text number).
    virtual void ShowReloginPrompt(UINT textId) {}
    // Owned message box for refusals and library errors.
    virtual void ShowMessage(const CString& text) {}
    // Login flow: restart the connection state machine (switch to the built-in server list).
    virtual void RestartLoginStateMachine() {}
    // Hand-over to the main window once the orders and positions are in.
    virtual void ShowMainWindow() {}
    // Trade panes: close the positions pane (kick-out), clear the panes (reset).
    virtual void CloseTradePane() {}
    virtual void ClearTradePanes() {}
    // A pushed notice (heap text already copied).
    virtual void OnPush(int type, const std::string& text) {}
    // Order entry replies (order added or updated, cancelled, position added or
    // updated, the simple response of a request).
    virtual void OnOrderReply(WORD cmd, const RAVN5_DATA_ORDER& order, DWORD seq) {}
    virtual void OnPositionReply(WORD cmd, const _st_Data2_Pos& pos, DWORD seq) {}
    virtual void OnSimpleResponse(WORD reqCmd, DWORD id, DWORD ret, const std::string& comment, DWORD seq) {}
    // The device report POST; returns the request's result code, or -1 to
    // let the controller send it itself (blocking, through libcurl).
    virtual int PostDeviceReport(const std::string& url, const std::string& body) { return -1; }
};

class CGoldTraderDlg : public CWnd, public IZqConSessionHandler
{
public:
    static constexpr const char16_t* kWindowClass = u"GoldDlg";

    explicit CGoldTraderDlg(const CString& env = u"Demo");
    ~CGoldTraderDlg() override;

    // Creates the controller's window and runs the initialisation (state
    // reset, session open, timer 401).
    BOOL Create();
    void OnInitDialog();
    // Stops the timers, logs out, closes the session object.
    void OnClose();

    void SetHooks(ITradeSideHooks* hooks) { m_pHooks = hooks ? hooks : &m_noHooks; }
    // Tests: the tick count source (default GetTickCount), the server ini
    // (default the environment's server ini of the configuration).
    void SetTickSource(std::function<DWORD()> tick) { m_tick = std::move(tick); }
    void SetServerIniPath(const CString& path) { m_strServerIni = path; }
    // Tests: false keeps the window timers off, so that only direct OnTimer
    // calls drive them.
    void SetRealTimers(bool on) { m_bRealTimers = on; }
    CZqConSession* GetSession() const { return m_pSession; }

    // The panel's status line for the trade session's state.
    CString GetStatusLine() const;

    // ---- the caption-less panel (shown only when the controller is made visible) ----
    static constexpr int kHitClient = 1;    // HTCLIENT
    static constexpr int kHitCaption = 2;   // HTCAPTION
    // Lays the panel out for a client size: the close button (item 0), the
    // expand button (16), the text items 11 to 15, the trade window and the
    // reconnect button.
    void LayoutPanel(int width, int height);
    // HTCAPTION over the title strip outside every item, else HTCLIENT;
    // clears a hovered item when the strip is hit.
    int HitTestPanel(const CPoint& pt);
    // WM_SIZE: the panel layout for the new client size.
    void OnSize(UINT type, int cx, int cy);
    // WM_PAINT: the panel, double-buffered.
    void OnPaint();
    // The two panel fonts ("宋体" 13 px bold, 12 px underlined) and the two
    // image lists of 16 x 16 caption faces (close button, expand button).
    void CreatePanelResources();
    CRect m_rcItems[17];
    CRect m_rcTradeWnd;
    CRect m_rcReconnect;
    int m_nHoverItem = -1;
    int m_bPressed = 0;
    int m_bExpanded = 1;
    int m_bMiniMode = 0;                    // item 15 offers the other mode
    std::unique_ptr<CImageList> m_imgClose; // faces 0 normal, 1 hovered, 2 pressed
    std::unique_ptr<CImageList> m_imgExpand; // 0..2 expanded, 3..5 collapsed
    std::unique_ptr<CFont> m_fontBold;
    std::unique_ptr<CFont> m_fontUnderline;

    // ---- session open and server lists ----
    void OpenTradeSession();
    void LoadServerLists();
    int FindConfiguredTradeServer();
    CString ChooseServerIni() const;
    CString EnvServerIni() const;
    bool ReadHost(int session, int index, std::string& host, uint16_t& port) const;

    // ---- life cycle ----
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
    void ResetSession();
    void InitTradeState();
    void DisconnectSession(int session);
    void StartReconnectCountdown(int seconds);

    // ---- dispatcher ----
    LRESULT OnTradeCommand(WPARAM wParam, LPARAM lParam);
    void OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret);
    void LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished);
    void OnAccountListsLoaded();
    // Connects the message session when it is idle.
    void ConnectMsgSession();

    // ---- list cache ----
    void SaveSymbolList();
    void SaveTradeTimeList();
    void OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version);

    // ---- IZqConSessionHandler (library threads; post only) ----
    void NotifyConnected(int session) override;
    void NotifyConnectFailed(int session) override;
    void NotifyDisconnected(int session) override;
    void NotifyError(int code) override;
    void NotifyLoginResult(int session, BYTE result) override;
    void NotifyKeepalive(int session) override;
    void NotifyDataQueued(int session) override;
    void NotifyLoginInfo(int session, const RAVN5_USERLOGININFO& info) override;
    void NotifyPush(int type, char* text) override;

    // ---- state (other Parts and tests read it) ----
    CString m_strEnv;
    CZqConSession* m_pSession = nullptr;
    int m_nSessionState[2] = {0, 0};
    int m_nHostIndex[2] = {1, 1};
    int m_nHostCount[2] = {1, 1};
    int m_nHostTries[2] = {0, 0};
    DWORD m_dwLastKeepalive[2] = {0, 0};
    int m_bAutoReconnect = 0;
    int m_bKickedOut = 0;
    int m_nKickReason = 0;
    int m_nReconnectCountdown = 0;
    int m_nMsgReconnectCountdown = 0;
    DWORD m_nAccountId = 0;
    int m_nGroupId = -1;
    CString m_strToken;
    int m_nProgress = -1;
    int m_nProgressCode = 0;
    int m_nShowState = 0;
    UINT m_nReconnectButtonText = 0;
    bool m_bReconnectButtonVisible = false;
    // list cache
    int m_bListVersionKnown = 0;
    int m_bSymbolListComplete = 0;
    int m_bTradeTimeListComplete = 0;
    RAVN5_GROUP_LIST_VERSION_ITEM m_listVersion;
    // lists of the login
    int m_bDealsComplete = 0;
    int m_bPositionsComplete = 0;
    int m_bOrdersComplete = 0;
    bool m_bAllListsRequested = false;
    tagTradeUserInfo m_loginUser;
    std::vector<UINT_PTR> m_activeTimers;   // running timers (tests read them)
    int m_nCommandsHandled = 0;

    bool IsTimerActive(UINT_PTR id) const;

    DECLARE_MESSAGE_MAP()

private:
    void StartTimer(UINT_PTR id, UINT ms);
    void StopTimer(UINT_PTR id);
    void Progress(int state, int code = 0);
    // Moves to the next host; false when the round is over.
    bool NextHost(int session);
    // Connects the session's current host; false for an empty entry.
    bool ConnectCurrent(int session);
    void RoundFailed(int session);
    void KeepaliveCheck(int session);
    void LoginMsgSession();
    void DeviceReport();
    DWORD Tick() const { return m_tick ? m_tick() : 0; }

    ITradeSideHooks m_noHooks;
    ITradeSideHooks* m_pHooks = &m_noHooks;
    std::function<DWORD()> m_tick;
    CString m_strServerIni;
    CString m_strErrorFormat;       // text 60751, read once on the GUI thread
    bool m_bRealTimers = true;
};

// The trade-module start: creates the controller once per process (a second
// start resets its session) and posts the connect. Returns the controller.
CGoldTraderDlg* StartTradeModule(ITradeSideHooks* hooks, const std::string& account, const std::string& password,
                                 int language, int connect, const CString& env);
CGoldTraderDlg* GetGoldTraderDlg();
// Destroys the controller (shut-down of the trade module).
void ShutdownTradeModule();
// Set by the login window while it switches accounts itself: a forced logout
// from the server is then ignored.
extern int g_bLoginSwitchingAccount;
// The first network adapter's address for the login record (never logged).
CString GetMacAddress();
// The web-address language selector (2 simplified, 3 traditional, 1 English).
extern int g_nWebLangSelector;
