// The trade module: one controller per process, started by the login flow
// and destroyed at shut-down.
#include "tradesession/GoldTraderDlg.h"

namespace {

CGoldTraderDlg* g_pController = nullptr;

} // namespace

CGoldTraderDlg* StartTradeModule(ITradeSideHooks* hooks, const std::string& account, const std::string& password,
                                 int language, int connect, const CString& env)
{
    if (language == 0)
        g_nWebLangSelector = 2;
    else if (language == 1)
        g_nWebLangSelector = 3;
    else if (language == 2)
        g_nWebLangSelector = 1;
    if (g_pController) {
        if (hooks) g_pController->SetHooks(hooks);
        g_pController->ResetSession();
        g_pController->KillTimer(TIMER_RECONNECT);
    } else {
        g_pController = new CGoldTraderDlg(env);
        g_pController->SetHooks(hooks);
        g_pController->Create();
    }
    if (connect) {
        if (hooks) {
            hooks->SetLoginAccount(CString(account));
            hooks->SetLoginPassword(CString(password));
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

void ShutdownTradeModule()
{
    if (!g_pController) return;
    CGoldTraderDlg* c = g_pController;
    g_pController = nullptr;
    c->OnClose();
    c->DestroyWindow();
    delete c;
}
