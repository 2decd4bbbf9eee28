// The trade module: one controller per process, started by the login flow
// and destroyed at shut-down.
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeSideState.h"

#include "tradesession/LoginDlg.h"
#include "core/Log.h"
#include "platform/TextRes.h"

#include <memory>

namespace {

#define g_pController (TradeSideState().pController)
// The login progress window and the hooks through which the controller
// reaches it when the start brought no hooks of its own.
#define g_pLoginDlg (TradeSideState().pLoginDlg)
#define g_pLoginHooks (TradeSideState().pLoginHooks)

ITradeSideHooks* LoginDlgHooks()
{
    if (!g_pLoginDlg) {
        g_pLoginDlg = std::make_unique<CLoginDlg>();
        g_pLoginDlg->Create(IDD_TRADE_LOGIN);
        g_pLoginDlg->ShowWindow(SW_HIDE);
        g_pLoginHooks = std::make_unique<CLoginDlgHooks>(*g_pLoginDlg);
    }
    return g_pLoginHooks.get();
}

} // namespace

CLoginDlg* GetTradeLoginDlg() { return g_pLoginDlg.get(); }

void ShowTradeLoginProgress(int state, int code)
{
    if (g_pLoginDlg) g_pLoginDlg->ShowConnectState(0, state, code);
}

CGoldTraderDlg* StartTradeModule(ITradeSideHooks* hooks, const std::string& account, const std::string& password,
                                 int language, int connect, const CString& env)
{
    // The text language and the web-address selector follow the login's
    // language.
    ChangeTradeLanguage(language);
    // The login progress window comes with the first start whoever starts
    // it: it holds the login's credentials and relays its progress.
    ITradeSideHooks* progressHooks = LoginDlgHooks();
    if (!hooks) hooks = progressHooks;
    // The trade side always runs inside the main program: the controller
    // shows itself only when another process asks, and its close button
    // then hides it rather than ending the trade session.
    if (g_pController) {
        g_pController->SetHostedInTradePanel(true);
        hooks->ShowConnectState(PROGRESS_RESET, 0);
        g_pController->SetHooks(hooks);
        g_pController->ResetSession();
        g_pController->KillTimer(TIMER_RECONNECT);
    } else {
        g_pController = new CGoldTraderDlg(env);
        g_pController->SetHooks(hooks);
        g_pController->SetHostedInTradePanel(true);
        g_pController->Create();
    }
    if (connect) {
        hooks->SetLoginAccount(CString(account));
        hooks->SetLoginPassword(CString(password));
        if (hooks != progressHooks) {
            progressHooks->SetLoginAccount(CString(account));
            progressHooks->SetLoginPassword(CString(password));
        }
        g_pController->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    }
    return g_pController;
}

CGoldTraderDlg* GetGoldTraderDlg() { return g_pController; }

void ForgetTradeModule(const CGoldTraderDlg* controller)
{
    if (g_pController == controller) g_pController = nullptr;
}

namespace {

CGoldTraderDlg* ControllerWithWindow()
{
    return g_pController && g_pController->GetSafeHwnd() ? g_pController : nullptr;
}

} // namespace

void StopTradeSession()
{
    CGoldTraderDlg* c = ControllerWithWindow();
    if (!c) return;
    if (g_pLoginDlg) g_pLoginDlg->ShowConnectState(-1, PROGRESS_RESET, 0);
    c->ResetSession();
    c->StopReconnectCountdown();
    const int state = c->GetSessionMachine().GetShowState();
    if (g_pLoginDlg && state >= 0 && state <= 3) g_pLoginDlg->SetShowState(state);
}

void ResetTradeModule()
{
    CGoldTraderDlg* c = ControllerWithWindow();
    if (!c) return;
    WriteLog(1, u"Reset.");
    // The session reset closes the trade dialogs, logs out and disconnects
    // both sessions.
    c->ResetSession();
    c->InitTradeState();
    if (g_pLoginDlg) {
        g_pLoginDlg->SetShowState(0);
        g_pLoginDlg->ShowConnectState(0, PROGRESS_CONNECT_FAILED, 1);
    }
}

bool IsTradeSessionLoggedOut()
{
    const CGoldTraderDlg* c = ControllerWithWindow();
    return c && !c->IsLoggedIn();
}

void OpenMessageCenterItem(int messageId)
{
    if (ControllerWithWindow()) CGoldTraderDlg::ShowMessageCenter(messageId, CString());
}

void ShutdownTradeModule()
{
    if (!g_pController) return;
    CGoldTraderDlg* c = g_pController;
    g_pController = nullptr;
    c->OnClose();
    c->DestroyWindow();
    delete c;
    if (g_pLoginDlg) {
        g_pLoginDlg->DestroyWindow();
        g_pLoginHooks.reset();
        g_pLoginDlg.reset();
    }
}
