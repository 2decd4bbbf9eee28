// The trading session controller: one hidden window ("GoldDlg") that owns the
// session library's object with its two sessions (0 trading gateway, 1
// message server). It is the facade the other subsystems call; each of its
// roles is a class of its own:
//   CSessionStateMachine  the life cycle of both sessions and the login
//   CHostRotation         the server lists and the host rotation
//   CTradeListCache       the symbol and trade-time lists in the client store
//   CTradeDispatcher      the received commands, applied to the trade store
//   CControllerPanel      the panel shown when the controller is made visible
//   CDeviceReport         the report after a login
//   CSessionEventPoster   the library's callbacks posted to this window
//   CControllerTimers     the window's timers
//
// Everything here runs on the GUI thread: the library's callbacks only post
// messages to this window. Windows of later subsystems are reached through
// ITradeSideHooks, which they install; without hooks those steps do nothing.
#pragma once

#include "tradesession/ControllerPanel.h"
#include "tradesession/ControllerTimers.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/HostRotation.h"
#include "tradesession/SessionEventPoster.h"
#include "tradesession/SessionStateMachine.h"
#include "tradesession/TradeDispatcher.h"
#include "tradesession/TradeListCache.h"
#include "tradesession/TradeSideHooks.h"
#include "win/Window.h"
#include "platform/TradeRecords.h"
#include "platform/ZqConSession.h"

#include <functional>
#include <vector>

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
    const CTradeDispatcher& GetDispatcher() const { return m_dispatcher; }

    // ---- the panel ----
    // The panel's status line for the trade session's state.
    CString GetStatusLine() const { return CControllerPanel::StatusLine(m_session); }
    void LayoutPanel(int width, int height) { m_panel.Layout(width, height); }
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
    void InitTradeState() { m_session.InitTradeState(); }
    void DisconnectSession(int session) { m_session.DisconnectSession(session); }

    // ---- dispatcher and the login's lists ----
    LRESULT OnTradeCommand(WPARAM wParam, LPARAM lParam);
    void OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret) { m_session.OnLoginInfo(info, ret); }
    void LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished)
    {
        m_session.LoadAllSymbol(list, finished);
    }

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
    CTradeDispatcher m_dispatcher;
    CControllerPanel m_panel;
};

// The trade-module start: creates the controller once per process (a second
// start resets its session) and posts the connect. Returns the controller.
CGoldTraderDlg* StartTradeModule(ITradeSideHooks* hooks, const std::string& account, const std::string& password,
                                 int language, int connect, const CString& env);
CGoldTraderDlg* GetGoldTraderDlg();
// Destroys the controller (shut-down of the trade module).
void ShutdownTradeModule();
// A controller going away stops being the module's one.
void ForgetTradeModule(const CGoldTraderDlg* controller);
