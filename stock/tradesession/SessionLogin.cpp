// The login's hand-over: the login information, the symbol list and the
// account's lists it leads to, and the main window once they are in.
#include "tradesession/SessionStateMachine.h"

#include "tradesession/ControllerTimers.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/SymbolParams.h"
#include "core/BehaviorReport.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "tradesession/TradeWindows.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "marketdata/InterfaceSymbol.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeTexts.h"
#include "platform/KDataInterface.h"
#include "platform/ZqConSession.h"

void CSessionStateMachine::ResetAccountLists()
{
    m_bDealsComplete = m_bPositionsComplete = m_bOrdersComplete = 0;
    m_bAllListsRequested = false;
    m_bSymbolsComplete = false;
    m_bMainWindowShown = false;
}

void CSessionStateMachine::OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret)
{
    if (ret != 0) {
        // The library reports the refusal too; whichever comes first resets.
        if (m_nSessionState[0] != SESSION_IDLE) OnLoginRefused(ret);
        return;
    }
    CTradeData* store = CTradeData::GetInstance();
    m_nAccountId = info.Account.AccID;
    m_nGroupId = static_cast<int>(info.Account.GroupID);
    // A token longer than the protocol allows keeps its first 32 characters.
    m_strToken = CString(info.token.substr(0, RAVN5_USERLOGININFO::kTokenMax));
    store->SetAccountSessionID(m_strToken);
    SetBehaviorStatsSessionId(m_strToken.ToUtf8());
    // The quote and history sessions open as the account's with it.
    SetKDataLoginToken(m_strToken.ToUtf8().c_str());
    // The next login to the account brings the device token this one got.
    if (!info.device.empty())
        SetUserSettingString(kDeviceTokenSection, m_pHooks->GetLoginAccount().GetString(), CString(info.device));
    m_loginUser = info.User;
    // The account this session logged in with, for the reports that ask by
    // it (the swap table); a reset empties it again.
    g_tradeLoginInfo.strAccount = CStringToAnsi(m_pHooks->GetLoginAccount());
    store->SetUser(info.User);
    store->SetCurrentAccount(info.Account);
    // The account's trade preferences, now that the login named it.
    TradeDialogs().ReloadTradeSetting();
    // The token stays out of the log.
    WriteLog(1, u"logininfo : account=%s, token=", info.Account.Name);
    TradePanes().ClearPanes();
    if (m_bAccountSwitch) ApplySwitchedAccountSettings();
    m_pHooks->ReapplyUserTheme();
    m_timers.Stop(TIMER_LOGIN0);
    // Nothing of a previous login stays: registry, per-symbol data, flags.
    CInterfaceSymbol::GetInstance()->Clear();
    CSymbolParamMap::Instance().Clear();
    store->ResetAccount();
    ResetAccountLists();
    m_bListFailed = 0;
    if (m_onLogin) m_onLogin();
    m_bAutoReconnect = 1;
    m_timers.Start(TIMER_AFTER_LOGIN, 3000);
}

void CSessionStateMachine::OnLoginRefused(int code)
{
    if (m_bAccountSwitch) {
        EndAccountSwitch();
        m_pHooks->ShowMessage(GetTradeErrorText(code));
    }
    TradeDialogs().ShowWaitBox(false);
    m_timers.Stop(TIMER_LOGIN0);
    if (code == 14 && m_nAccountId && m_pSession && m_nSessionState[0] != SESSION_LOGGED_IN)
        m_pSession->LogOut2(m_nAccountId, CTradeData::GetInstance()->m_nLoginCompanyId);
    Progress(PROGRESS_LOGIN_FAILED, code);
    WriteLog(1, u"Reset.");
    ResetSession();
    if (code == 36) {
        // The account may not log in here: no automatic retry.
        m_bAutoReconnect = 0;
        m_bKickedOut = 0;
        m_nKickReason = 0;
        m_pHooks->SetLoginShowState(m_nShowState);
    } else {
        m_pHooks->SetLoginShowState(m_nShowState);
        if (m_bAutoReconnect) {
            StartReconnectCountdown(10);
        } else {
            m_nReconnectButtonText = 12027;
            m_bReconnectButtonVisible = true;
        }
    }
    Repaint();
}

// Takes the symbol list into the store; once the list is complete the
// account's orders, positions and today's deals are requested, once per login.
void CSessionStateMachine::LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished)
{
    for (const RAVN5_DATA_SYMBOL& s : list)
        if (s.Groupid == static_cast<DWORD>(m_nGroupId) || m_nGroupId < 0) ApplySymbolRecord(s);
    if (!finished) return;
    m_bSymbolsComplete = true;
    if (!m_bAllListsRequested && m_pSession) {
        // Also for an empty list: the login must go on to the account's lists.
        m_bAllListsRequested = true;
        m_pSession->GetOrderList(0, m_nAccountId, 0);
        m_pSession->GetPositionList(0, m_nAccountId, 0);
        m_pSession->GetDealTodayList(m_nAccountId, 0);
    }
    // The tradable products are all in (also after a reconnection, when the
    // board had lost them): what shows blocks of them rebuilds.
    CTradeData::GetInstance()->NotifyObservers(0, TC_SYMBOL_UPDATE, 0);
    // The account's lists may have come first.
    ShowMainWindow();
    WriteLog(3, u"LoadAllSymbol Finish!");
}

void CSessionStateMachine::ApplySymbolRecord(const RAVN5_DATA_SYMBOL& symbol)
{
    if (CTradeData::ClassifySymbolRecord(symbol) == 2) {
        RemoveSymbol(symbol.id);
        return;
    }
    CTradeData* store = CTradeData::GetInstance();
    CInterfaceSymbol* registry = CInterfaceSymbol::GetInstance();
    ITradeEnvironment* env = GetTradeEnvironment();
    const CString xau = env ? env->GetXauUsdCode() : CString();
    const CString xag = env ? env->GetXagUsdCode() : CString();
    if (const RAVN5_DATA_SYMBOL* known = registry->Find(symbol.id)) {
        // The dialogs know the symbol by the display name it came with.
        RAVN5_DATA_SYMBOL params = symbol;
        params.DipName = known->DipName;
        registry->Update(symbol);
        store->AddProductFromSymbol(symbol);
        CSymbolParamMap::Instance().Update(params, xau, xag);
    } else {
        store->SaveSymbolDigits(symbol);
        registry->Add(symbol);
        store->AddProductFromSymbol(symbol);
        store->AddNameMapping(symbol.DipName.ToUtf8(), symbol.Name.ToUtf8());
        CSymbolParamMap::Instance().Insert(symbol, xau, xag);
    }
    // The product follows the registry's record (profit, margin, digits).
    // Its Source is the quote product's code, so the packed code is the quote
    // code id the market data knows the product by.
    if (auto product = store->FindProductByName(symbol.Source.ToUtf8())) {
        product->pSymbol = registry->FindShared(symbol.id);
        if (!product->nQuoteCodeId) product->nQuoteCodeId = TradeCodeStringToInt(product->strSourceName);
    }
}

void CSessionStateMachine::RemoveSymbol(DWORD symbolId)
{
    CInterfaceSymbol* registry = CInterfaceSymbol::GetInstance();
    const RAVN5_DATA_SYMBOL* known = registry->Find(symbolId);
    if (!known) return;
    CSymbolParamMap::Instance().Remove(known->DipName.ToUtf8());
    CTradeData* store = CTradeData::GetInstance();
    store->DeleteProductBySymbolId(symbolId);
    registry->Disable(symbolId);
    GetTradeEnvironment()->NotifyDeepReport(36, 0);
}

void CSessionStateMachine::OnOrdersComplete()
{
    m_bOrdersComplete = 1;
    if (m_bPositionsComplete) OnAccountListsLoaded();
}

void CSessionStateMachine::OnPositionsComplete()
{
    m_bPositionsComplete = 1;
    if (m_bOrdersComplete) OnAccountListsLoaded();
}

// The orders and positions are in: the hand-over to the main window, and the
// server clocks start (server time every 30 s, trade clock every 500 ms).
void CSessionStateMachine::OnAccountListsLoaded()
{
    ShowMainWindow();
}

void CSessionStateMachine::ShowMainWindow()
{
    WriteLog(1, u"ShowMainWindow");
    if (m_bMainWindowShown || !m_bSymbolsComplete || !m_bOrdersComplete || !m_bPositionsComplete) return;
    m_bMainWindowShown = true;
    TradeDialogs().ShowWaitBox(false);
    if (m_bAccountSwitch) {
        EndAccountSwitch();
        if (m_onAccountSwitched) m_onAccountSwitched();
    }
    if (m_onHandOver) m_onHandOver();
    m_timers.Start(TIMER_SERVER_TIME, 30000);
    m_timers.Start(TIMER_TRADE_CLOCK, 500);
    // The trade window's clock.
    m_timers.Start(TIMER_QUOTE_CLOCK, 500);
    m_pHooks->ShowMainWindow();
    // The hand-over connects the message session the first time.
    ConnectMsgSession();
}

void CSessionStateMachine::ApplySwitchedAccountSettings()
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    int theme = 0, chart = 0, colours = 0;
    GetDefaultModeSettings(theme, chart, colours);
    if (!HasStoredChartMode()) {
        theme = habit->GetTheme();
        chart = habit->GetChartMode();
        colours = habit->GetUpDownColorMode();
    }
    habit->SetChartMode(chart);
    habit->SetTheme(theme);
    habit->SetUpDownColorMode(colours);
    m_pHooks->ApplySwitchedDisplayModes();
    m_bAutoReconnect = 0;
    CConfig* cfg = CConfig::GetInstance();
    cfg->LoadUserConfig();
    cfg->LoadHotKeys();
    // The message session logs in again for the new account.
    OnDisconnect(1);
    m_timers.Stop(TIMER_MSG_RECONNECT);
    ConnectMsgSession();
}
