// The trading controller against the demo dealer: order results handed to
// the waiting dialogs, holding rows with their margin and floating profit,
// pushed notices, a reset between two logins, the quote session opening as
// the account's with the trade login's token, a login getting past guessers
// on its own address with the device token of the last one, the control
// commands of another process and the login progress window's relay.
#include "RecordingTradeWindows.h"
#include "TradeDealerFixture.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "marketdata/ProfitCalc.h"
#include "tradesession/ControlCommands.h"
#include "tradesession/LoginDlg.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeTexts.h"
#include "win/AppFolder.h"
#include "platform/ClientStore.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "platform/TradeProtocol.h"
#include "tradesession/TradeSettings.h"

#include "support/DealerKData.h"
#include "support/DealerLogin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testsupport;

BEGIN_MESSAGE_MAP(CodeObserver, CWnd)
ON_MESSAGE(WM_USER + 1, OnCode)
END_MESSAGE_MAP()

namespace {

// Records the relay messages of the login progress window.
class RelayWindow : public CWnd
{
public:
    struct Relay
    {
        WPARAM w;
        LPARAM l;
        CString text;
    };
    std::vector<Relay> relays;
    LRESULT OnRelay(WPARAM w, LPARAM l)
    {
        Relay r{w, l, CString()};
        if (w == 0 || w == 1) {
            // A text comes as a token, read once.
            EXPECT_TRUE(TakeTradeReportText(l, r.text));
            CString again;
            EXPECT_FALSE(TakeTradeReportText(l, again));
            r.l = 0;
        }
        relays.push_back(r);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RelayWindow, CWnd)
ON_MESSAGE(kTradeProgressMessage, OnRelay)
END_MESSAGE_MAP()

// Points the trade-start parameter's relay at a window for one test.
struct ScopedRelayTarget
{
    explicit ScopedRelayTarget(HWND wnd) : saved(*GetTradeStartParam())
    {
        GetTradeStartParam()->hNotifyWnd = wnd;
        GetTradeStartParam()->nNotifyMsg = kTradeProgressMessage;
    }
    ~ScopedRelayTarget() { *GetTradeStartParam() = saved; }
    tagTradeStartParam saved;
};

class ControllerDealerTest : public TradeDealerFixture
{
protected:
    void SetUp() override
    {
        TradeDealerFixture::SetUp();
        if (HasFatalFailure()) return;
        CTextRes::GetInstance()->SetLangType(2);
    }
    void TearDown() override
    {
        dlg.reset();
        CTextRes::GetInstance()->SetLangType(0);
        TradeDealerFixture::TearDown();
    }
    void Login()
    {
        ASSERT_TRUE(CreateController(dlg, &hooks));
        Connect();
    }
    void Connect()
    {
        hooks.mainWindowShown = 0;
        StartDealerLogin(*dlg);
        ASSERT_TRUE(WaitDealerLogin(*dlg, hooks));
    }
    DWORD Send(const RAVN5_DATA_ORDER& o, DWORD kind) { return SendDealerOrder(*dlg, o, kind, windows.AskerFor(kind)); }
    static RAVN5_DATA_ORDER Order(BYTE type, double volume, double price = 0)
    {
        RAVN5_DATA_ORDER o;
        o.Symbol = u"XAUUSD";
        o.dr = 1;
        o.Type = type;
        o.volume = volume;
        o.price = price;
        return o;
    }

    RecordingHooks hooks;
    RecordingTradeWindows windows;
    ScopedTradeWindows installed{&windows};
    std::unique_ptr<CGoldTraderDlg> dlg;
};

TEST_F(ControllerDealerTest, MarketAndPendingOrdersReachTheirDialogsWithProfitAndMarginTotals)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    // No dialog is in front: the answers go to whoever sent each request.

    // A market order: its order goes to the ticket, its request is taken
    // out, and the position becomes a holding row linked to its product.
    const DWORD seq = Send(Order(tradeproto::kOrderMarket, 1.25), REQ_MARKET_ORDER);
    ASSERT_TRUE(WaitUntil([&] { return store->GetHoldingRows().size() == 1; }));
    ASSERT_EQ(windows.orderResults.size(), 1u);
    EXPECT_EQ(windows.orderResults[0].dialog, TD_TICKET);
    EXPECT_EQ(windows.orderResults[0].order.seq, seq);
    EXPECT_EQ(store->FindRequest(seq), nullptr);
    auto row = store->GetHoldingRows().begin()->second;
    auto product = row->pProduct.lock();
    ASSERT_TRUE(product && product->pSymbol);
    EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetLastLots(product->strSourceName), 1.25);
    ASSERT_EQ(windows.paneRows.size(), 1u);
    // Margin: 125 hundredths of a lot at the symbol's per-lot factor.
    EXPECT_DOUBLE_EQ(row->margin, 125.0 * product->pSymbol->marginInitial / 100.0);

    // Prices move: the row's floating profit, its net result and the store's
    // totals follow.
    product->dBuyPrice = row->openprice + 3.0;
    product->dSellPrice = row->openprice + 2.5;
    CTradeResults::RecalcRowsOfQuote(*product, product->nQuoteCodeId);
    const double profit = RoundPrice(2, CalcPositionProfit(1, product.get(), row->openprice, 1.25));
    EXPECT_GT(profit, 0);
    EXPECT_DOUBLE_EQ(row->profit, profit);
    EXPECT_DOUBLE_EQ(row->netResult, profit + RoundPrice(2, row->swap) + row->commission);
    EXPECT_DOUBLE_EQ(store->m_dHoldingProfitTotal, profit);
    EXPECT_DOUBLE_EQ(store->m_dHoldingNetTotal, row->netResult);
    EXPECT_DOUBLE_EQ(store->m_dHoldingMarginTotal, row->margin);
    auto totals = store->FindSymbolPositionTotals("XAUUSD");
    ASSERT_TRUE(totals);
    EXPECT_DOUBLE_EQ(totals->buyLots, 1.25);
    EXPECT_DOUBLE_EQ(totals->buyNet, row->netResult);

    // A pending order: the ticket gets its result 0, the pane its row.
    const DWORD pseq = Send(Order(tradeproto::kOrderLimit, 0.5, 100.0), REQ_PENDING_ORDER);
    ASSERT_TRUE(WaitUntil([&] { return windows.paneOrders.size() == 1; }));
    ASSERT_EQ(windows.orderResults.size(), 2u);
    EXPECT_EQ(windows.orderResults[1].order.seq, pseq);
    EXPECT_EQ(windows.orderResults[1].result, 0);
    EXPECT_TRUE(windows.SawEvent(TE_NEW_PENDING));
    EXPECT_EQ(store->FindRequest(pseq), nullptr);
    const DWORD orderId = windows.paneOrders[0];

    // A refused request reaches the dialog that sent it, once.
    const DWORD bad = Send(Order(tradeproto::kOrderMarket, 0.001), REQ_MARKET_ORDER);
    ASSERT_TRUE(WaitUntil([&] { return !windows.failures.empty(); }));
    EXPECT_EQ(windows.failures[0],
              std::make_pair(static_cast<int>(REQ_MARKET_ORDER), DWORD(tradeproto::kRetVolumeBelowMin)));
    EXPECT_EQ(store->FindRequest(bad), nullptr);
    EXPECT_TRUE(windows.SawEvent(TE_FAILURE));

    // Cancelling the pending order takes it out of the pane.
    RAVN5_DATA_ORDER cancel;
    cancel.id = orderId;
    cancel.seq = NextRequestNumber();
    cancel.AccountID = dlg->GetSessionMachine().GetAccountId();
    ASSERT_EQ(dlg->GetSession()->CancelOrder(cancel), 1);
    ASSERT_TRUE(WaitUntil([&] { return !windows.paneRemovedOrders.empty(); }));
    EXPECT_EQ(windows.paneRemovedOrders[0], orderId);

    // Closing the position: the close dialog gets the close order, the row,
    // its per-symbol totals and the account totals go.
    RAVN5_DATA_ORDER close;
    close.pos = static_cast<DWORD>(std::stoul(row->strID.ToUtf8()));
    close.volume = row->lots;
    close.Type = tradeproto::kOrderMarket;
    const DWORD cseq = Send(close, REQ_MARKET_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return store->GetHoldingRows().empty(); }));
    EXPECT_EQ(windows.orderResults.back().dialog, TD_CLOSE);
    EXPECT_EQ(windows.orderResults.back().order.Type, tradeproto::kOrderMarketClose);
    EXPECT_EQ(windows.orderResults.back().order.seq, cseq);
    EXPECT_EQ(store->FindSymbolPositionTotals("XAUUSD"), nullptr);
    EXPECT_EQ(store->m_dHoldingNetTotal, 0);
    EXPECT_EQ(store->m_dHoldingMarginTotal, 0);
    ASSERT_EQ(windows.paneRemovedRows.size(), 1u);
    EXPECT_EQ(product->holdingRows.size(), 0u);
}

TEST_F(ControllerDealerTest, PushedNoticeInTheTradeLanguageIsShown)
{
    CConfig::GetInstance()->m_strWebToken = u"web-token";
    Login();
    // English: of the welcome notices in English and simplified Chinese only
    // the English one is shown.
    ASSERT_TRUE(WaitUntil([&] { return hooks.pushes.size() >= 2; }));
    PumpMessages(50);
    ASSERT_EQ(windows.notices.size(), 1u);
    EXPECT_EQ(windows.notices[0].nLang, 2);
    EXPECT_EQ(windows.notices[0].strTitle, CString(u"Welcome"));
    EXPECT_EQ(windows.notices[0].strDescription, CString(u"Demo trading server"));
    EXPECT_EQ(windows.notices[0].nColumn, 1);
    CConfig::GetInstance()->m_strWebToken = CString();
}

TEST_F(ControllerDealerTest, ResetLeavesNothingOfTheFirstLoginForTheSecond)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    Send(Order(tradeproto::kOrderMarket, 0.1), REQ_MARKET_ORDER);
    ASSERT_TRUE(WaitUntil([&] { return store->GetHoldingRows().size() == 1; }));
    const DWORD firstAccount = store->GetCurrentAccount().AccID;
    const DWORD firstPosition = static_cast<DWORD>(std::stoul(store->GetHoldingRows().begin()->first.ToUtf8()));
    EXPECT_FALSE(store->GetAccountSessionID().IsEmpty());

    // A command of the first session still queued, and a login record the
    // library posted before the reset: neither is applied after it.
    _st_Data2_Pos ghost;
    ghost.posid = 999999;
    ghost.Symbol = u"XAUUSD";
    ghost.volume = 5;
    store->PushCommand(std::make_unique<ravn5::CPosAckCmd>(tradeproto::kCmdPositionAdd, 0, ghost));
    auto* staleLogin = new RAVN5_USERLOGININFO();
    staleLogin->Account.AccID = firstAccount;
    staleLogin->Account.Balance = 123456;
    const WPARAM oldGeneration = (1u << 8);
    ASSERT_TRUE(dlg->GetPoster().IsCurrent(oldGeneration));

    dlg->OnStartConnect(1, 0); // reset
    dlg->OnLogin(oldGeneration, reinterpret_cast<LPARAM>(staleLogin));
    dlg->OnTradeCommand(0, 0);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_EQ(store->GetQueuedCount(), 0u);
    EXPECT_TRUE(store->GetHoldingRows().empty());
    EXPECT_EQ(store->GetPositionCount(), 0u);
    EXPECT_TRUE(store->GetProductsCopy().empty());
    EXPECT_TRUE(store->GetDealList().empty());
    EXPECT_EQ(store->GetCurrentAccount().Balance, 0);
    EXPECT_TRUE(store->GetAccountSessionID().IsEmpty());

    // The second account logs in and sees only its own.
    hooks.account = u"demo02";
    hooks.password = u"Demo#2025";
    Connect();
    EXPECT_NE(store->GetCurrentAccount().AccID, firstAccount);
    EXPECT_EQ(store->FindPosition(firstPosition), nullptr);
    EXPECT_EQ(store->FindHoldingRow(CString(std::to_string(firstPosition))), nullptr);
    EXPECT_EQ(store->FindHoldingRow(u"999999"), nullptr);
    EXPECT_EQ(store->GetHoldingRows().size(), store->GetPositionCount());
    EXPECT_EQ(store->GetProductsCopy().size(), 25u);
}

// The dealer lets a quote login under an account's name in as the
// account's only with the token of its live trade login: the quote library
// sends the token the trade login brought, and none once the session is reset.
TEST_F(ControllerDealerTest, QuoteSessionOpensAsTheAccountsWithTheTradeLoginsToken)
{
    Login();
    ASSERT_TRUE(CData::GetInstance()->Init());
    CDataInterface* di = CDataInterface::GetInstance();
    ASSERT_TRUE(StartDealerKData(dealer, false));
    ASSERT_TRUE(WaitUntil([] { return CState::GetInstance()->m_nQuoteServerState.load() == 1; }, kEventWaitMs));
    di->Login(u"demo01", false);
    EXPECT_TRUE(dealer.WaitStderr("logged in as account \"demo01\"", kEventWaitMs)) << dealer.Stderr();

    dlg->OnStartConnect(1, 0); // reset: the trade login is over
    di->Login(u"demo01", false);
    EXPECT_TRUE(dealer.WaitStderr("logged in as guest \"demo01\"", kEventWaitMs)) << dealer.Stderr();
    di->InformExit();
    CData::GetInstance()->Clear();
}

// Guessers on the client's own address, each on a fresh connection, keep the
// account's slot taken; the client's next login brings the device token its
// last one got and is checked at once.
TEST_F(ControllerDealerTest, ALoginWithTheLastOnesDeviceTokenGetsPastGuessersOnItsOwnAddress)
{
    // The user's settings keep the token; the user goes with the test.
    struct ForgetUser
    {
        std::unique_ptr<CGoldTraderDlg>& dlg;
        ~ForgetUser()
        {
            dlg.reset();
            CConfig::DestroyInstance();
        }
    } forget{dlg};
    ASSERT_TRUE(CConfig::GetInstance()->SetCurrentUser(u"demo01", u"", 0));
    Login();
    const CString device = GetUserSettingString(kDeviceTokenSection, u"demo01", u"");
    EXPECT_EQ(device.GetLength(), 32) << "the login's device token was not kept";
    dlg->OnStartConnect(1, 0); // reset

    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 8; ++i)
        guessers.emplace_back([&, i] {
            for (int n = 0; !stop; ++n) {
                LoopbackClient c;
                c.SetMayBeDropped(true);
                tradeproto::LoginInfo info;
                if (!c.Connect(dealer.TradePort()) || !c.Handshake()) continue;
                if (!TradeLogIn(c, "demo01", "guess" + std::to_string(i) + "-" + std::to_string(n), info, 6000) &&
                    info.ret == tradeproto::kRetWrongPassword)
                    ++refused;
            }
        });
    struct Join
    {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Join()
        {
            stop = true;
            for (auto& t : threads) t.join();
        }
    } join{stop, guessers};
    // Seven failures drive the account's delay to its cap of 5 s, eight
    // guesses wait: without its token the client would wait for all of them.
    ASSERT_TRUE(WaitUntil([&] { return refused >= 8; }, kEventWaitMs)) << dealer.Stderr();
    Connect();
    EXPECT_NE(GetUserSettingString(kDeviceTokenSection, u"demo01", u""), device) << "a token serves one login";
}

TEST_F(ControllerDealerTest, ControlCommandsOfAnotherProcess)
{
    WriteFile(app.file("config/zqsvrDemo.ini"), "[ZQGAMESVR]\ncount=1\n");
    CGoldTraderDlg* c = StartTradeModule(&hooks, "demo01", "pw", 2, 0, u"Demo");
    ASSERT_TRUE(c);
    c->SetRealTimers(false);
    // The start set the trade language: English texts, English addresses.
    EXPECT_EQ(CTextRes::GetInstance()->GetLangType(), 2);
    EXPECT_EQ(CClientConfig::GetInstance()->GetUrlSection(), 1);

    struct Case
    {
        DWORD nData;
        size_t payload;
        bool accepted;
    };
    const Case cases[] = {{2, 0, false}, {6, 0, false}, {0xFFFFFFFF, 0, false}, {4, 8, false},
                          {3, 0, true},  {4, 0, true},  {5, 0, true},           {1, 0, true}};
    for (const Case& k : cases)
        EXPECT_EQ(HandleControlCommand(k.nData, std::vector<uint8_t>(k.payload, 0x41)), k.accepted) << k.nData;
    PumpMessages(100);
    ASSERT_TRUE(WaitUntil([&] { return !hooks.messages.empty(); }));
    EXPECT_EQ(hooks.messages[0], CTextRes::GetInstance()->LoadStringW(32024));
    EXPECT_EQ(windows.positionsPaneShows, std::vector<int>{5});
    EXPECT_EQ(windows.swapTableShows, 1);
    // 1: shown, top at 50, right edge at the desktop's.
    ASSERT_TRUE(c->IsWindowVisible());
    CRect rc;
    c->GetWindowRect(&rc);
    EXPECT_EQ(rc.top, 50);
    // Shown already: a second 1 does not move it.
    c->MoveWindow(10, 60, rc.Width(), rc.Height());
    ASSERT_TRUE(HandleControlCommand(1, {}));
    PumpMessages(50);
    c->GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 10);
    // 0 closes the controller's sessions.
    ASSERT_TRUE(HandleControlCommand(0, {}));
    ASSERT_TRUE(WaitUntil([&] { return c->GetSession() == nullptr; }));
    ShutdownTradeModule();
    EXPECT_FALSE(HandleControlCommand(3, {})); // no controller
}

// The controller's trade window: hidden until the account's lists are in,
// then one tile per product in name order; the panel's size toggle gives it
// one row of tiles or two; a click on a tile asks for that product's order
// ticket; a reset empties and hides it.
TEST_F(ControllerDealerTest, TheTradeWindowShowsTheAccountsProductsAndFollowsThePanelSize)
{
    ASSERT_TRUE(CreateController(dlg, &hooks));
    CGoldTradeWnd& trade = dlg->GetTradeWnd();
    ASSERT_TRUE(trade.GetSafeHwnd());
    EXPECT_FALSE(trade.IsWindowVisible());
    EXPECT_EQ(trade.GetDlgCtrlID(), 1361);
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(trade.IsWindowVisible());

    CTradeData* store = CTradeData::GetInstance();
    int products = 0;
    for (const auto& [source, product] : store->GetProductsCopy()) products += product && product->pSymbol ? 1 : 0;
    ASSERT_GT(products, 1);
    ASSERT_EQ(trade.GetTileCount(), products);
    for (int i = 1; i < trade.GetTileCount(); ++i)
        EXPECT_LE(trade.GetTileName(i - 1).Compare(trade.GetTileName(i)), 0) << i;

    // Expanded, collapsed, expanded: the controller's height, the trade
    // window's place in it and its rows of tiles.
    struct Size
    {
        int controllerHeight, top, bottom, rows;
    };
    for (const Size& want : {Size{90, 19, 85, 1}, Size{164, 21, 157, 2}}) {
        dlg->TogglePanelSize();
        CRect panel, window;
        dlg->GetWindowRect(&panel);
        trade.GetWindowRect(&window);
        EXPECT_EQ(panel.Height(), want.controllerHeight);
        EXPECT_EQ(panel.Width(), 501);
        EXPECT_EQ(window.top - panel.top, want.top);
        EXPECT_EQ(window.bottom - panel.top, want.bottom);
        EXPECT_EQ(trade.GetWndMode(), want.rows == 2 ? 0 : 1);
        const int perRow = (window.Width() - CGoldTradeWnd::kTileGap) / (CGoldTradeWnd::kTileWidth + CGoldTradeWnd::kTileGap);
        EXPECT_EQ(trade.GetShownTileCount(), std::min(products, perRow * want.rows));
        const CRect last = trade.GetTileRect(trade.GetShownTileCount() - 1);
        EXPECT_LE(last.bottom, window.Height());
        EXPECT_TRUE(trade.GetTileRect(trade.GetShownTileCount()).IsRectEmpty());
    }

    // A click on a tile: that product's ticket, when it may be traded.
    CState* state = CState::GetInstance();
    const int savedQuote = state->m_nQuoteServerState;
    state->m_nQuoteServerState = 1;
    int open = -1, closeOnly = -1;
    for (int i = 0; i < trade.GetShownTileCount(); ++i) {
        int code = 0;
        const auto product = store->ProductOfTradeName(trade.GetTileSymbol(i));
        ASSERT_TRUE(product);
        const bool tradable = store->IsProductTradable(product->strSourceName, &code);
        if (tradable && open < 0) open = i;
        if (!tradable && code == 3) closeOnly = i;
    }
    ASSERT_GE(open, 0);
    ASSERT_GE(closeOnly, 0);
    hooks.messages.clear();
    trade.OnLButtonUp(0, trade.GetTileRect(closeOnly).CenterPoint());
    ASSERT_TRUE(WaitUntil([&] { return !hooks.messages.empty(); }));
    EXPECT_EQ(hooks.messages[0], GetTradeStateText(3));
    EXPECT_TRUE(windows.tickets.empty());
    trade.OnLButtonUp(0, trade.GetTileRect(open).CenterPoint());
    state->m_nQuoteServerState = savedQuote;
    ASSERT_EQ(windows.tickets.size(), 1u);
    EXPECT_EQ(windows.tickets[0].strSymbol, trade.GetTileSymbol(open));

    dlg->ResetSession();
    EXPECT_EQ(trade.GetTileCount(), 0);
    EXPECT_FALSE(trade.IsWindowVisible());
}

TEST_F(ControllerDealerTest, LoginProgressWindowRelaysTheLoginToTheLoginWindow)
{
    RelayWindow relay;
    ASSERT_TRUE(relay.CreateMessageWindow());
    ScopedRelayTarget target(relay.m_hWnd);

    // No hooks: the controller reports through the login progress window.
    CGoldTraderDlg* c = StartTradeModule(nullptr, "demo01", "wrong", 2, 0, u"Demo");
    ASSERT_TRUE(c && GetTradeLoginDlg());
    c->SetServerIniPath(CString(ini));
    c->LoadServerLists();
    c->GetHostRotation().SetHostIndex(0, 1);
    GetTradeLoginDlg()->SetAccount(u"demo01");
    GetTradeLoginDlg()->SetPassword(u"wrong");
    c->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    auto sawError = [&] {
        for (const auto& r : relay.relays)
            if (r.w == 1 && r.text == GetTradeErrorText(tradeproto::kRetWrongPassword)) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(sawError, kEventWaitMs));
    bool sawConnecting = false;
    for (const auto& r : relay.relays)
        sawConnecting |= r.w == 0 && r.text == CTextRes::GetInstance()->LoadStringW(7009);
    EXPECT_TRUE(sawConnecting);
    ShutdownTradeModule();
}

// The entry functions through which the frame and the login window stop,
// reset and ask about the trade side, on the module's own controller.
TEST_F(ControllerDealerTest, EntryFunctionsStopAndResetTheModulesSession)
{
    // Without a controller each is a no-op and nothing counts as logged out.
    EXPECT_FALSE(IsTradeSessionLoggedOut());
    StopTradeSession();
    ResetTradeModule();
    OpenMessageCenterItem(7);
    EXPECT_TRUE(windows.messageCentreItems.empty());

    CGoldTraderDlg* c = StartTradeModule(&hooks, "demo01", "Demo#2024", 2, 0, u"Demo");
    ASSERT_TRUE(c && GetTradeLoginDlg());
    c->SetServerIniPath(CString(ini));
    c->LoadServerLists();
    auto login = [&] {
        StartDealerLogin(*c);
        return WaitDealerLogin(*c, hooks);
    };
    ASSERT_TRUE(login());
    EXPECT_FALSE(IsTradeSessionLoggedOut());
    EXPECT_EQ(g_tradeLoginInfo.strAccount, "demo01");
    OpenMessageCenterItem(7);
    EXPECT_EQ(windows.messageCentreItems, std::vector<int>{7});

    // A network break: the session stops, the countdown with it, and the
    // login window is back in the state the session gave it last.
    c->GetSessionMachine().StartReconnectCountdown(10);
    ASSERT_TRUE(c->IsTimerActive(TIMER_RECONNECT));
    GetTradeLoginDlg()->ShowConnectState(0, 13, 0);
    ASSERT_NE(GetTradeLoginDlg()->GetCountdownInterval(), 0u);
    const int shown = c->GetSessionMachine().GetShowState();
    GetTradeLoginDlg()->SetShowState(shown == 1 ? 0 : 1);
    StopTradeSession();
    EXPECT_TRUE(IsTradeSessionLoggedOut());
    EXPECT_EQ(c->GetSessionMachine().GetState(1), SESSION_IDLE);
    EXPECT_FALSE(c->IsTimerActive(TIMER_RECONNECT));
    EXPECT_EQ(GetTradeLoginDlg()->GetCountdownInterval(), 0u);
    EXPECT_EQ(GetTradeLoginDlg()->IsBusy(), shown == 1);

    // A failed server list resets the module: logged out, the session state
    // cleared, and the login window idle with the reset's text.
    hooks.mainWindowShown = 0;
    ASSERT_TRUE(login());
    ASSERT_NE(CTradeData::GetInstance()->GetCurrentAccount().AccID, 0u);
    ResetTradeModule();
    EXPECT_TRUE(IsTradeSessionLoggedOut());
    EXPECT_EQ(c->GetSessionMachine().GetState(1), SESSION_IDLE);
    EXPECT_EQ(c->GetSessionMachine().GetGroupId(), -1);
    EXPECT_TRUE(g_tradeLoginInfo.strAccount.empty());
    EXPECT_FALSE(GetTradeLoginDlg()->IsBusy());
    EXPECT_EQ(GetTradeLoginDlg()->GetStatusText(), CTextRes::GetInstance()->LoadStringW(7012));
    ShutdownTradeModule();
    EXPECT_FALSE(IsTradeSessionLoggedOut());
}

TEST(LoginProgressWindow, StatesAndCountdown)
{
    TempAppFolder app;
    RelayWindow relay;
    ASSERT_TRUE(relay.CreateMessageWindow());
    ScopedRelayTarget target(relay.m_hWnd);
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TRADE_LOGIN));
    dlg.SetPassword(u"0123456789abcdefXYZ");
    EXPECT_EQ(dlg.GetPassword(), CString(u"0123456789abcdef"));

    // The hand-over: exactly (2, 1) then (3, 2).
    dlg.SetShowState(2);
    PumpMessages(50);
    ASSERT_EQ(relay.relays.size(), 2u);
    EXPECT_EQ(relay.relays[0].w, 2u);
    EXPECT_EQ(relay.relays[0].l, 1);
    EXPECT_EQ(relay.relays[1].w, 3u);
    EXPECT_EQ(relay.relays[1].l, 2);
    relay.relays.clear();
    dlg.SetShowState(1);
    EXPECT_TRUE(dlg.IsBusy());
    dlg.SetShowState(3); // idle without a relay
    EXPECT_FALSE(dlg.IsBusy());
    // A refusal of the message server changes no text.
    dlg.ShowConnectState(1, 7, 49);
    PumpMessages(50);
    ASSERT_EQ(relay.relays.size(), 1u);
    EXPECT_EQ(relay.relays[0].w, 3u);
    relay.relays.clear();

    // The countdown: four ticks say nothing, the fifth says 5.
    int next = 4600;
    dlg.SetRandom([&] { return next; });
    dlg.ShowConnectState(0, 13, 0);
    EXPECT_EQ(dlg.GetCountdown(), 10);
    EXPECT_EQ(dlg.GetCountdownInterval(), 500u + 4600u % 4500u);
    for (int i = 0; i < 4; ++i) dlg.OnTimer(TIMER_LOGIN_COUNTDOWN);
    PumpMessages(50);
    EXPECT_TRUE(relay.relays.empty());
    dlg.OnTimer(TIMER_LOGIN_COUNTDOWN);
    PumpMessages(50);
    ASSERT_EQ(relay.relays.size(), 1u);
    CString expected;
    expected.Format(CTextRes::GetInstance()->LoadStringW(23221).GetString(), 5);
    EXPECT_EQ(relay.relays[0].text, expected);
    // The count stops at 0: no negative seconds, the timer ends.
    for (int i = 0; i < 8; ++i) dlg.OnTimer(TIMER_LOGIN_COUNTDOWN);
    PumpMessages(50);
    EXPECT_EQ(dlg.GetCountdown(), 0);
    EXPECT_EQ(dlg.GetCountdownInterval(), 0u);
    expected.Format(CTextRes::GetInstance()->LoadStringW(23221).GetString(), 0);
    EXPECT_EQ(dlg.GetStatusText(), expected);
    for (const auto& r : relay.relays) EXPECT_EQ(r.text.Find(u"-"), -1) << r.text.ToUtf8();
    // State 13 again restarts the countdown.
    dlg.ShowConnectState(-1, 13, 0);
    EXPECT_EQ(dlg.GetCountdown(), 10);
    dlg.ShowConnectState(0, 0, 0);
    dlg.DestroyWindow();
}

} // namespace
