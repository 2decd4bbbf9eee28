// Steps of the login's completion that read or refresh what the logged-in
// account brings: its product kind from the account centre's activation
// time, the user's preferences, the page list of the main view and the
// status bar's time zone.
#include "login/LoginWnd.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "login/RealDemoLogic.h"
#include "marketdata/MarketFormat.h"
#include "platform/ClientStore.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/StatusBar.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/SessionStateMachine.h"

namespace {
constexpr UINT IDS_LDS_LATEST_PAGE = 4630;
}

void CDlgLogin::LoginDoneAccountKind(const CString& account)
{
    CConfig* cfg = CConfig::GetInstance();
    const tagGuestAccount guest = GetGuestAccount();
    if (!guest.strAccount.IsEmpty() && account == guest.strAccount) {
        cfg->m_nPrdType = cfg->m_nPrdTypeNonAct;
        return;
    }
    // The account centre knows the account by the trading platform's id of
    // the account just logged in.
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    if (CGoldTraderDlg* c = GetGoldTraderDlg())
        if (const DWORD id = c->GetSessionMachine().GetAccountId(); id != 0 && id <= 0x7FFFFFFF)
            logic->m_nPlatformCustomerId = static_cast<int>(id);
    logic->CheckAccountActivateTime();
}

void CDlgLogin::LoginDonePreferences()
{
    // The favourites are the data store's to load; here the user's display
    // modes (the frame shows in the skin the user left it in).
    CUserUsageHabit::GetInstance()->LoadDisplayModes();
}

void CDlgLogin::LoginDoneReloadPages()
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    CMainView* view = frame ? frame->GetMainView() : nullptr;
    if (!view) return;
    LayoutInfoList pages;
    CClientStore::GetInstance()->LoadUserAllLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, pages);
    for (_LayoutInfo& page : pages)
        if (page.strName == u"最新页面" || page.strName == u"最新頁面") page.strName = LoadLangText(IDS_LDS_LATEST_PAGE);
    view->SetPageList(pages);
}

void CDlgLogin::LoginDoneSyncTimeZone()
{
    LoadTimeZoneSetting();
    CZQStatusBar::SyncTimeZoneCombo();
}
