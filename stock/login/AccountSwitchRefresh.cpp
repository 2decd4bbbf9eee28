// After a switch of the trade login to another account, the main frame's
// windows take the new account's settings: its toolbar buttons, its pages
// and charts, and the display time zone.
#include "login/LoginWnd.h"

#include "marketdata/MarketFormat.h"
#include "core/UserUsageHabit.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/StatusBar.h"
#include "shell/ToolBar.h"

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
