// The switch of the trade login to another account (demo to real, real to
// demo, a bound or a new account): log out, tear down both sessions and the
// market-data connection, record the new identity everywhere the program
// keeps it, reopen the user's database and start the normal login again.
#include "tradesession/GoldTraderDlg.h"

#include "core/Config.h"
#include "core/Des.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeEventStore.h"
#include "platform/ClientStore.h"
#include "tradesession/AccountSwitchFlows.h"
#include "tradesession/TradeWindows.h"
#include "win/Dialog.h"

void CGoldTraderDlg::LogOutOfTradeServer()
{
    CZqConSession* session = m_session.GetSession();
    if (!session) return;
    CTradeData* store = CTradeData::GetInstance();
    const DWORD id = m_session.GetAccountId();
    session->LogOut2(store->IsAccountInList(id) ? id : 0, store->m_nLoginCompanyId);
}

void CGoldTraderDlg::TearDownForSwitch(int loginShowState, bool deleteAdapter)
{
    ITradeSideHooks& hooks = m_session.Hooks();
    if (m_session.GetSession()) CConfig::GetInstance()->SaveUserDataInfo();
    LogOutOfTradeServer();
    CState::GetInstance()->SetTradeServerState(0);
    m_session.SetAutoReconnect(false);
    hooks.SetLoginShowState(loginShowState);
    CTradeEventStore::GetInstance()->Clear();
    hooks.ShowConnectState(PROGRESS_RESET, 0);
    ResetSession();
    m_timers.Stop(TIMER_RECONNECT);
    OnDisconnect(0, 0);
    OnDisconnect(1, 0);
    // The K-data libraries stop and join their threads before the adapter,
    // their callback sink, goes: no callback can reach a deleted sink.
    CDataInterface::GetInstance()->InformExit();
    if (deleteAdapter) CDataInterface::DestroyInstance();
    CData::GetInstance()->Clear();
}

void CGoldTraderDlg::SwitchLoginEx(bool real, const CString& account, const CString& password)
{
    // The account names the login; the password never goes into the log.
    WriteLog(1, u"SwitchLoginEx: . bReal=%d, account=%s", real ? 1 : 0, account.GetString());
    SwitchTradeAccount(real ? 0 : 1, account, password);
    g_bLoginSwitchingAccount = 1;
    // The hand-over of the new login refreshes the windows for it.
    m_session.SetAccountSwitch(true);
}

void CGoldTraderDlg::CloseAllDialogs() { EndForeignModalDialogs(); }

void CGoldTraderDlg::RefreshAfterAccountSwitch()
{
    m_session.Hooks().RefreshWindowsAfterAccountSwitch();
    CConfig::GetInstance()->LoadHotKeys();
    CTradeSettings::GetInstance()->Load();
    TradePanes().RefreshPositionsPanel();
    ApplyColourSchemeToTradeViews();
    OrderTicketWindow().ResetTicketProducts();
    const CState* state = CState::GetInstance();
    const auto up = [](int s) { return s == 1 || s == 3 ? 1 : 0; };
    WriteLog(1, u"switch account success. realquoteconnect=%d, klinequoteconnect=%d",
             up(state->m_nQuoteServerState.load()), up(state->m_nHistoryServerState.load()));
    FirstReqTick();
}

void CGoldTraderDlg::SwitchTradeAccount(int env, const CString& account, const CString& password)
{
    ITradeSideHooks& hooks = m_session.Hooks();
    TearDownForSwitch(3, true);

    CConfig* cfg = CConfig::GetInstance();
    cfg->SetDemo(env == 1);
    m_session.SetEnv(env == 0 ? u"Real" : u"Demo");
    GetTradeStartParam()->strEnv = m_session.GetEnv();
    GetTradeStartParam()->strLoginAccount = account;
    cfg->SetCurrentUser(account, DesEncryptToHex(password), cfg->m_nRememberPassword);
    hooks.SetLoginAccount(account);
    hooks.SetLoginPassword(password);
    hooks.OnTradeAccountSwitch(env, account, password);
    m_session.SetAutoReconnect(true);
    // The user's own database belongs to the new account.
    CClientStore* db = CClientStore::GetInstance();
    db->CloseDb();
    db->OpenDb(account);
    hooks.StartSwitchedLogin();
}

void CGoldTraderDlg::LogoutForReLogin() { TearDownForSwitch(0, false); }

namespace {
// Stays: a provider slot the composition fills at start-up and empties at exit.
IAccountSwitchFlows* g_pAccountSwitchFlows = nullptr;
} // namespace

IAccountSwitchFlows* GetAccountSwitchFlows() { return g_pAccountSwitchFlows; }
void SetAccountSwitchFlows(IAccountSwitchFlows* flows) { g_pAccountSwitchFlows = flows; }

LRESULT CGoldTraderDlg::ForwardAccountAnswer(UINT message, WPARAM wParam, LPARAM lParam)
{
    IAccountSwitchFlows* flows = GetAccountSwitchFlows();
    if (!flows || !flows->OnAccountAnswer(message, wParam, lParam))
        WriteLog(2, u"account answer 0x%x without a receiver", message);
    return 0;
}

void CGoldTraderDlg::ReconnectTradeSide()
{
    // Only after the user picked a trade server in the login window.
    if (!CConfig::GetInstance()->m_nServerChosen) return;
    ResetSession();
    const int progress = m_session.GetProgress();
    if (progress >= 0 && progress <= 3) m_session.Hooks().SetLoginShowState(progress);
    GetTradeStartParam();
    if (GetSafeHwnd()) m_session.LoadServerLists();
    OnStartConnect(0, 0);
}

void CGoldTraderDlg::EnsureConfig() { CConfig::GetInstance(); }
