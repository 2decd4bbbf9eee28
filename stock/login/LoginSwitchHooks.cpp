// The login side of a switch of the trade login to another account: the new
// identity goes into the account logic, the configuration and the login
// window, the login window's state machine logs in with it, and once it is
// in, the main frame's windows take the new account's settings (toolbar
// buttons, pages and charts, display time zone).
#include "login/LoginWnd.h"

#include "core/Config.h"
#include "login/RealDemoLogic.h"

#include "marketdata/MarketFormat.h"
#include "core/UserUsageHabit.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/StatusBar.h"
#include "shell/TitleBar.h"
#include "shell/ToolBar.h"

#include <QTimer>

void CLoginTradeHooks::RefreshWindowsAfterAccountSwitch()
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    if (!frame) return;
    CZQToolBar& bar = frame->GetToolBar();
    if (bar.GetSafeHwnd()) {
        bar.LoadButtons();
        bar.HideOverflowButtons();
        bar.ShowFittingButtons();
    }
    // The texts of every window follow the account's language (code 23).
    if (frame->GetSafeHwnd()) frame->PostMessage(WM_USER + 1, 23, 0);
    if (CMainView* view = frame->GetMainView()) {
        view->ReloadAllCharts();
        view->SendMessage(WM_COMMAND, 33235, 0);
    }
    if (CZQStatusBar::GetInstance()) {
        LoadTimeZoneSetting();
        CZQStatusBar::SyncTimeZoneCombo();
    }
    SetTimeZoneGmt(g_nDisplayTimeZone);
}

void CLoginTradeHooks::OnTradeAccountSwitch(int env, const CString& account, const CString& password)
{
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    CConfig* cfg = CConfig::GetInstance();
    // A real account that the account centre reported as activated gets the
    // activated product kind; every other account the other one.
    cfg->m_nPrdType = (env == 0 && logic->m_bActivated) ? cfg->m_nPrdTypeAct : cfg->m_nPrdTypeNonAct;
    logic->SetLoginInfo(logic->GetPhoneNumber(), account, password, env == 0 ? 1 : 0, logic->m_bPhoneLogin);
    m_pWnd->TakeSwitchedIdentity(account, password);
}

void CLoginTradeHooks::StartSwitchedLogin() { m_pWnd->OnTypeStates(0); }

void CDlgLogin::TakeSwitchedIdentity(const CString& account, const CString& password)
{
    m_strAccount = account;
    m_strPassword = password;
    if (!GetSafeHwnd()) return;
    m_cmbAccount.SetWindowText(account);
    m_editPassword.SetWindowText(password);
}

void CLoginTradeHooks::ApplySwitchedDisplayModes()
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    if (frame && frame->GetSafeHwnd() && frame->IsWindowVisible()) frame->ApplyChartModeLayout();
}

void CLoginTradeHooks::ReapplyUserTheme()
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    if (!frame || !frame->GetSafeHwnd()) return;
    // The top bar names the environment that just logged in.
    CTopLogoWnd& top = frame->GetTitleBar().m_wndTopLogo;
    if (top.GetSafeHwnd()) top.UpdateAccountLabel();
    // After the repaints that the login information causes.
    QTimer::singleShot(300, [] {
        if (CMainFrame* f = CMainFrame::GetMainFrame(); f && f->GetSafeHwnd()) f->ApplyUserTheme();
    });
}
