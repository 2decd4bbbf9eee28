// The main frame's timers, change notifications and connection supervision.
#include "shell/MainFrm.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "core/StockPublic.h"
#include "shell/FullScreen.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainView.h"
#include "shell/MiniModeHost.h"
#include "toolkit/MenuItems.h"
#include "shell/SorvandApp.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeWindows.h"
#include "shell/TradePaneContainer.h"
#include "win/WidgetOwner.h"

#include <QApplication>
#include <QWidget>

namespace {

// Supervises the running session: timers, change notifications, server speed tests and the way
// back to the login. A lost quote source leads OnDataChange to RestartServerTest, whose outcome
// reaches OnServerTestResult; that stores the servers and, for a retest, starts the reconnection
// or arms a timer for another try. A broken connection is posted as a message and ends in
// ShowReLoginDlg, which clears the session through ResetData before showing the login. m_bRetest
// and m_nSavedTestMode link the timers with the tests, and m_bLoggedIn decides whether the frame
// may be restored or resized.
constexpr uint32_t kResetSecondOfDay = 4 * 3600 + 5 * 60;
// The low four bits of these values are zero, which FilterSysCommand relies on when it masks the
// command.
constexpr WPARAM SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_RESTORE = 0xF120;

// Does not ask whether the manager was destroyed; each caller checks IsDestroyed first, and a new
// one has to do the same.
ILoginWindow* LoginWindow()
{
    CLoginDialogManager* m = CLoginDialogManager::GetInstance();
    return m ? m->GetLoginDlg() : nullptr;
}

bool LoginVisible()
{
    if (CLoginDialogManager::IsDestroyed()) return false;
    ILoginWindow* w = LoginWindow();
    return w && w->IsLoginVisible();
}

} // namespace

void CMainFrame::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_SERVER_CLOCK:
        CheckServerClock(GetQuoteServerTime());
        // Re-armed after its work, so one slow check never stops the clock.
        SetTimer(TIMER_SERVER_CLOCK, 60000);
        break;
    case TIMER_QUOTE_RETEST:
        // Tells OnServerTestResult that this test serves a reconnection, so an empty result is
        // tried again instead of being reported to the login window.
        m_bRetest = 1;
        RestartServerTest(m_nSavedTestMode);
        break;
    case TIMER_QUOTE_FLUSH: CData::GetInstance()->m_marketData.FlushChangedQuotes(); break;
    default: break;
    }
}

// Resets the market once when server time passes 04:05:00 and returns true for that call. Times
// are in seconds, with the mark 14700 seconds into the day.
bool CMainFrame::CheckServerClock(uint32_t now)
{
    const uint32_t last = m_nLastClockCheck;
    // Stored before any early return. A reading of 0 is stored too, so the next real reading is
    // treated as a first check.
    m_nLastClockCheck = now;
    if (now == 0) return false;
    bool due = false;
    if (last == 0 || now <= last) {
        // The first check (or a clock that went back): only inside the minute 04:05.
        const uint32_t sod = now % 86400;
        // True for seconds 14700 to 14759. Without an earlier reading nothing shows whether the
        // mark was passed, so a first check at 09:00 must not reset.
        due = sod >= kResetSecondOfDay && sod < kResetSecondOfDay + 60;
    } else {
        // 04:05:00 of the day of `now`, or of the day before: did the clock
        // pass it since the last check?
        const uint32_t day = now - now % 86400;
        // The latest 04:05:00 not after now. With checks at 04:04:30 and 04:05:30 the mark lies
        // between them and the reset is due; at 04:06:30 the same mark is no longer later than the
        // last check. From 03:00 one day to 02:00 the next, the previous day's mark counts. A gap
        // of several days still gives one reset.
        const uint32_t mark = now % 86400 >= kResetSecondOfDay ? day + kResetSecondOfDay
                                                                : day - 86400 + kResetSecondOfDay;
        due = mark > last && mark <= now;
    }
    if (!due) return false;
    ++m_nDailyResets;
    WriteLog(1, u"daily reset at server time %u", now);
    CData::GetInstance()->ResetMarket(4);
    return true;
}

LRESULT CMainFrame::OnDataChange(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case DC_USER_CONFIG:
        KillTimer(TIMER_QUOTE_FLUSH);
        SetTimer(TIMER_QUOTE_FLUSH, 500);
        // The clock check stopped with the last reset comes back with the login.
        SetTimer(TIMER_SERVER_CLOCK, 60000);
        break;
    case DC_HOT_KEYS: ShowMenuKeys(); break;
    case DC_SERVER_STATE: {
        // State 4 counts as a break, state 2 just while no login has been recorded. With the login
        // window visible the person is already there, so nothing is posted. Posting lets this
        // notification return before the session is torn down.
        const int state = CState::GetInstance()->m_nQuoteServerState.load();
        if ((state == 4 || (state == 2 && CConfig::GetInstance()->m_bLoginRecorded == 0)) && !LoginVisible())
            PostMessage(WM_NET_BREAK, IDS_NET_BREAK, 0);
        break;
    }
    case DC_LANGUAGE: {
        UpdateTitle();
        if (m_pPalette) m_pPalette->SetWindowText(LoadLangText(IDS_PALETTE_FRAME_TITLE));
        // Kept before m_nLangKind is overwritten, as the old entry's check mark has to be cleared
        // further down.
        const int oldKind = m_nLangKind;
        if (CLangPublic* lang = CLangPublic::GetInstance()) m_nLangKind = lang->m_nLangType;
        if (CMainView* view = m_pView.get()) {
            MenuItems& menu = view->GetMainMenu();
            if (GetFuncCtlSwitch(FUNCCTL_AUDIOMENU_SHOW)) {
                CheckMenuCommand(menu, ID_LANGUAGE_FIRST + static_cast<UINT>(oldKind), false);
                CheckMenuCommand(menu, ID_LANGUAGE_FIRST + static_cast<UINT>(m_nLangKind), true);
            }
        }
        MarkFrameCommands();
        RefreshCommandBars();
        CZQToolBar::RefreshButtonTexts();
        CStockPublic::GetInstance()->InitNameCodeMaps();
        // The indicators' categories and descriptions the chart menus list.
        CData::GetInstance()->m_kline.ApplyFormulaLanguage(m_nLangKind);
        break;
    }
    case DC_SOURCE_DISCONNECTED:
        WriteLog(3, u"data src state disconnected from(%d).", static_cast<int>(lParam));
        // In state 1 no new test is started; in any other state the servers are tested again with
        // the mode used last.
        if (CState::GetInstance()->m_nQuoteServerState.load() != 1) {
            m_bRetest = 1;
            RestartServerTest(m_nSavedTestMode);
        }
        break;
    case DC_DISPLAY_MODE: OnDisplayModeChange(static_cast<int>(lParam)); break;
    case 172:
    case 173:
        if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.PostMessage(0x4C6, 0, 0);
        break;
    default: break;
    }
    return -1;
}

// ---- speed test -------------------------------------------------------------------

void CMainFrame::ResetServerTest()
{
    // Both go together: OnServerTestResult appends to m_quoteServers without clearing it, so
    // entries of an earlier test would otherwise remain.
    m_nTestAttempts = 0;
    m_quoteServers.clear();
    if (ISpeedTester* t = GetSpeedTester()) t->ResetTest();
}

void CMainFrame::StartServerTest(int mode)
{
    ResetServerTest();
    ISpeedTester* t = GetSpeedTester();
    if (!t) return;
    CConfig* cfg = CConfig::GetInstance();
    t->SetTestMode(mode);
    t->EnableTradeTest(1);
    // The name is given just while m_nServerListFlag is set; otherwise the tester gets an empty
    // one. OnServerTestResult can clear that flag.
    t->SetUserName(cfg->m_nServerListFlag ? cfg->GetUserName() : CString());
    t->RunTest(1, 0, nullptr);
}

void CMainFrame::RestartServerTest(int mode)
{
    ResetServerTest();
    // Saved before the tester is looked up, so later retests use this mode even if no tester
    // exists now. StartServerTest leaves the saved mode alone.
    m_nSavedTestMode = mode;
    ISpeedTester* t = GetSpeedTester();
    if (!t) return;
    CConfig* cfg = CConfig::GetInstance();
    t->SetTestMode(mode);
    t->SetEnvironment(cfg->IsDemo() ? 1 : 0);
    t->SetUserName(cfg->m_nServerListFlag ? cfg->GetUserName() : CString());
    t->RunTest(1, 1, nullptr);
}

LRESULT CMainFrame::OnServerTestResult(WPARAM, LPARAM kind)
{
    ++m_nTestAttempts;
    ISpeedTester* t = GetSpeedTester();
    std::vector<tagSpeedTestResult> results;
    // With 0 as first argument the call collects results instead of starting a test. Without a
    // tester the list stays empty and the branches for an empty result apply.
    if (t) t->RunTest(0, static_cast<int>(kind), &results);
    CConfig* cfg = CConfig::GetInstance();
    if (kind == 1) {
        if (!results.empty()) {
            // Points into results, which is not changed again before these pointers are used.
            // Servers that failed are a last resort: statuses 1, 0, 1 store two servers, while 0,
            // 0 stores both failed ones.
            std::vector<const tagSpeedTestResult*> failed;
            for (const tagSpeedTestResult& r : results) {
                if (r.nStatus == 1) {
                    m_quoteServers.push_back({1, r.strAddress, r.nPort});
                } else {
                    failed.push_back(&r);
                    WriteLog(3, u"ERR: DataSource ip(%s) port(%d).", r.strAddress, static_cast<int>(r.nPort));
                }
            }
            // Never leave the list empty when the test returned something.
            if (m_quoteServers.empty())
                for (const tagSpeedTestResult* r : failed) m_quoteServers.push_back({1, r->strAddress, r->nPort});
        } else if (m_bRetest) {
            // Nothing came back from a retest: OnTimer starts another one in 20 seconds, and the
            // early return keeps the login window from being told of a failure.
            SetTimer(TIMER_QUOTE_RETEST, 20000);
            return 0;
        }
        if (m_bRetest) {
            KillTimer(TIMER_QUOTE_RETEST);
            // Reconnects only if the source is still down and its address is known, as the
            // connection may have recovered while the test ran.
            if (!CState::GetInstance()->m_bDataSourceConnected.load() && !m_strDataSource[0].IsEmpty()) {
                CState::GetInstance()->m_nQuoteServerState = 5;
                WriteLog(1, u"Test speed over, begin connect server!");
                CDataInterface* di = CDataInterface::GetInstance();
                di->m_bQuoteLogin = di->m_bHistoryLogin = false;
                di->InformExit();
            }
        }
        ILoginWindow* login = CLoginDialogManager::IsDestroyed() ? nullptr : LoginWindow();
        if (!results.empty()) {
            if (login && login->GetWindow()) login->GetWindow()->PostMessage(WM_LOGIN_SPEED_RESULT, 2, 0);
        } else {
            // A first test without any server: the login window learns of it, and quote flushing
            // stops until DC_USER_CONFIG arms its timer again.
            if (login) login->OnTypeStates(6);
            KillTimer(TIMER_QUOTE_FLUSH);
        }
    } else if (kind == 0) {
        ILoginWindow* login = CLoginDialogManager::IsDestroyed() ? nullptr : LoginWindow();
        if (!results.empty()) {
            // The first entry is taken as it comes, so the order of the results decides which
            // trade server is used.
            cfg->m_strServerHost = results[0].strAddress;
            cfg->m_nTradePort = results[0].nPort;
            if (CGoldTraderDlg* c = GetGoldTraderDlg()) c->LoadServerLists();
            if (login) login->OnTypeStates(0);
            WriteLog(1, u"Test speed over, begin connect server!");
        } else if (!cfg->m_nBackupList) {
            cfg->m_nServerListFlag = 0;
        } else {
            // The backup list is good for one empty result: with the value 1, this one clears it
            // and reports state 13, and the next empty one takes the branch above and clears
            // m_nServerListFlag.
            cfg->m_nBackupList = 0;
            if (login) login->OnTypeStates(13);
        }
    }
    return 0;
}

// ---- activation, network break, re-login ------------------------------------------

LRESULT CMainFrame::OnActiveShow(WPARAM wParam, LPARAM)
{
    CSorvandApp* app = CSorvandApp::GetApp();
    if (wParam == 100) {
        // A second start: only once a login was handed over.
        if (!app || !app->m_bLoginHandedOver) return 0;
        WriteLog(1, u"recv active [%s]...m_bExitApp=%d", g_strWndClassName, m_bExitApp);
        // The mini window or the frame, whichever the mini mode shows.
        if (IMiniModeHost* mini = GetMiniModeWindowHost()) mini->ShowMiniModeWindow(IsMiniModeActive());
        if (!IsMiniModeActive()) {
            if (IsIconic()) ShowWindow(SW_RESTORE);
            ActivateFrame();
        }
        WriteLog(1, u"recv active end...");
        return 0;
    }
    // For other values of wParam the first window found showing is brought forward: the frame,
    // then the login. With neither visible, the session is reset and the login shown without a
    // text.
    if (IsWindowVisible()) {
        ActivateFrame();
        return 0;
    }
    ILoginWindow* login = CLoginDialogManager::IsDestroyed() ? nullptr : LoginWindow();
    if (login && login->IsLoginVisible()) {
        if (QWidget* w = login->GetWindow() ? login->GetWindow()->GetWidget() : nullptr) {
            w->raise();
            w->activateWindow();
        }
        return 0;
    }
    WriteLog(1, u"MainFrm OnActiveShow.");
    ShowReLoginDlg(CString());
    return 0;
}

LRESULT CMainFrame::OnNetBreakProcess(WPARAM textId, LPARAM)
{
    WriteLog(4, u"OnNetBreakProcess");
    // Lets go of a mouse capture held by a drag under way, before the windows it belongs to are
    // closed or hidden.
    ReleaseCapture();
    const CString text = LoadLangText(static_cast<UINT>(textId));
    DismissPopups();
    StopTradeSession();
    WriteLog(1, u"MainFrm NetBreakProcess ");
    ShowReLoginDlg(text);
    return 0;
}

LRESULT CMainFrame::OnMiniModeSwitch(WPARAM wParam, LPARAM)
{
    // Value 0 clears the pop-ups but leaves trade windows open; value 1 brings the floating
    // toolbar back. Other values change nothing.
    if (wParam == 0) DismissPopupsKeepTrade();
    if (wParam == 1) ShowFloatingToolbarAgain(*this);
    return 1;
}

// Answering 0 makes the system keep the frame minimized, so it cannot be opened from its icon
// before a login.
LRESULT CMainFrame::OnQueryOpen(WPARAM, LPARAM) { return m_bLoggedIn ? 1 : 0; }

bool CMainFrame::FilterSysCommand(WPARAM command)
{
    // The system uses the low four bits of the command itself: 0xF032, sent by a double click on
    // the title bar, must still compare equal to SC_MAXIMIZE (0xF030).
    const WPARAM cmd = command & 0xFFF0;
    if (cmd != SC_MAXIMIZE && cmd != SC_MINIMIZE && cmd != SC_RESTORE) return false;
    return m_bLoggedIn == 0;
}

void CMainFrame::ResetData()
{
    WriteLog(4, u"CMainFrame::ResetData()");
    // The login's timers stop first, so none of them fires while the session data below is being
    // cleared.
    if (!CLoginDialogManager::IsDestroyed())
        if (ILoginWindow* login = LoginWindow()) login->KillLoginTimers();
    KillTimer(TIMER_SERVER_CLOCK);
    if (CGoldTraderDlg* c = GetGoldTraderDlg()) c->ResetSession();
    CState::GetInstance()->Clear();
    CData::GetInstance()->Clear();
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_bUserSettingsLoaded = 0;
    cfg->m_bLoginRecorded = 0;
    CDataInterface* di = CDataInterface::GetInstance();
    di->m_bQuoteLogin = di->m_bHistoryLogin = false;
    // The login flags are cleared in any case, but the exit is announced only while a quote or
    // history connection object exists.
    if (di->m_pQuote || di->m_pHistory) {
        WriteLog(3, u"Inform Exit!");
        di->InformExit();
    }
    KillTimer(TIMER_QUOTE_RETEST);
    ResetServerTest();
    // Makes the next CheckServerClock a first check, so the time between two sessions cannot
    // trigger a daily reset.
    m_nLastClockCheck = 0;
    if (LoginVisible()) LoginWindow()->FocusPassword();
}

void CMainFrame::ShowReLoginDlg(const CString& text)
{
    WriteLog(4, u"ShowReLoginDlg %s", text);
    CConfig* cfg = CConfig::GetInstance();
    const int32_t version = cfg->m_nSettingsVersion;
    CClientStore::GetInstance()->SavUserConfigParamBlobInfo(105, &version, sizeof(version));
    ResetData();
    // From here on FilterSysCommand and OnQueryOpen refuse to bring the frame back until
    // ShowAfterLogin sets the flag again.
    m_bLoggedIn = 0;
    // Full screen is left before the frame is hidden, so the frame shown after the next login
    // starts in its normal state.
    if (m_bFullScreen) SwitchFullScreen(*this);
    ShowWindow(SW_HIDE);
    DismissPopups();
    if (CLoginDialogManager::IsDestroyed()) return;
    ILoginWindow* login = LoginWindow();
    if (!login) return;
    // A login window that is already showing skips the reload of its texts and settings; it just
    // gets the focus, the linking state and the message below.
    if (!login->IsLoginVisible()) {
        login->HideLogin();
        login->ReloadTexts();
        login->RefreshFromConfig();
    }
    login->ShowLogin();
    login->FocusPassword();
    login->SetLinkingState(0);
    login->SetTipText(text, 1);
}

void CMainFrame::DismissPopups()
{
    // A re-login or a broken connection ends the session: its trade windows
    // and the docked trade pane go with the other pop-ups.
    DismissPopupWindows(false);
    // The pane is docked inside the frame, so the walk over top-level windows does not reach it.
    // It is closed with SendMessage and has therefore handled the request before this returns.
    if (CTradePaneContainer* pane = m_pView ? m_pView->GetTradePaneContainer() : nullptr)
        if (pane->GetSafeHwnd()) pane->SendMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_CLOSE, 0);
}

void CMainFrame::DismissPopupsKeepTrade() { DismissPopupWindows(true); }

void CMainFrame::DismissPopupWindows(bool bKeepTrade)
{
    // Pop-up windows of this program other than the frame and the login
    // window are closed (a modal one ends its loop as by Cancel) or hidden;
    // the trade side's windows stay when asked to (the mini mode keeps an
    // open order ticket).
    QWidget* frame = GetWidget();
    // Stays null when there is no login window; a null pointer matches no widget in the loop, so
    // the comparison needs no extra test.
    QWidget* login = nullptr;
    if (!CLoginDialogManager::IsDestroyed())
        if (ILoginWindow* l = LoginWindow(); l && l->GetWindow()) login = l->GetWindow()->GetWidget();
    // The mini window stays: it is what the mini mode shows in the frame's place.
    QWidget* mini = nullptr;
    if (IMiniModeHost* host = GetMiniModeHost())
        if (CWnd* m = host->GetMiniWindow()) mini = m->GetWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == frame || w == login || w == mini || !w->isVisible()) continue;
        // Qt's dialog, tool and popup types all include the Qt::Window bit, so that bit is masked
        // out. What remains is 0xA: a plain window (0x1) gives 0 and is skipped, a dialog (0x3)
        // gives 2 and is dealt with.
        if (!(w->windowFlags() & (Qt::Dialog | Qt::Tool | Qt::Popup) & ~Qt::Window)) continue;
        if (bKeepTrade && TradeDialogs().IsTradeWindow(WndFromWidget(w))) continue;
        if (w->isModal())
            w->close();
        else
            w->hide();
    }
}

void CMainFrame::ShowAfterLogin()
{
    // Lifts the block that FilterSysCommand and OnQueryOpen put on minimizing, maximizing and
    // restoring.
    m_bLoggedIn = 1;
    ShowWindow(SW_SHOWMAXIMIZED);
    // The environment is known now: its toolbar buttons and skin.
    CZQToolBar::ReloadButtons();
    // OnClose sets this back to 0 when it hides the frame to the tray.
    m_bMainShownFlag = 1;
}
