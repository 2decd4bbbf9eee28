// The trading session against the demo dealer on loopback: login, the lists,
// orders through the dispatcher, refusals, kick-out, reconnect and rotation.
#include "SessionFixture.h"

#include "dealer/DealerConfig.h"
#include "dealer/Market.h"
#include "tradesession/ProductGroup.h"

#include "win/AppFolder.h"
#include "core/Config.h"
#include "support/DealerProcess.h"
#include "platform/ClientStore.h"
#include "platform/TradeProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

using namespace testsupport;

BEGIN_MESSAGE_MAP(CodeObserver, CWnd)
ON_MESSAGE(WM_USER + 1, OnCode)
END_MESSAGE_MAP()

namespace {

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The members are constructed before SetUp runs, so the temporary folders and the dealer
        // process already exist at this point.
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // listening dealer and an open client database. TearDown still runs.
        ASSERT_TRUE(dealer.Ready());
        ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"demo01"), 1);
    }
    void TearDown() override
    {
        // The dialog goes first because it works on the store and the client database, which are
        // closed and destroyed in the next steps.
        dlg.reset();
        CClientStore::GetInstance()->CloseDb();
        CTradeData::DestroyInstance();
        ResetAppFolderForTest();
    }

    // Writes the hosts and the dealer's message port to a server list and builds the dialog on it.
    // The list path and the hooks are set before Create(), so the dialog has both from its start.
    // Nothing connects yet: a test can still change the clock or the hooks before it posts the
    // connect message.
    void MakeController(const std::vector<std::string>& hosts)
    {
        ini = WriteServerIni(dir, hosts, dealer.MsgPort());
        dlg = std::make_unique<CGoldTraderDlg>(u"Demo");
        dlg->SetServerIniPath(CString(ini));
        dlg->SetHooks(&hooks);
        ASSERT_TRUE(dlg->Create());
        // Host numbers count from 1. With three hosts of which only the last answers, the rotation
        // test starts here at 1 and ends at 3.
        dlg->GetHostRotation().SetHostIndex(0, 1);
    }
    std::string TradeHost() const { return "127.0.0.1:" + std::to_string(dealer.TradePort()); }

    // A login counts as done only when the trade connection is logged in, the main window was
    // shown and the deal list is complete. The window counter is never lowered here, so a test
    // that logs in a second time has to set it to 0 first, or the earlier login already meets that
    // condition.
    bool LoggedIn(int timeoutMs = kEventWaitMs)
    {
        const CSessionStateMachine& session = dlg->GetSessionMachine();
        return WaitUntil(
            [&] {
                return session.GetState(0) == SESSION_LOGGED_IN && hooks.mainWindowShown > 0 &&
                    session.IsDealsComplete();
            },
            timeoutMs);
    }
    void Login()
    {
        MakeController({TradeHost()});
        dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
        ASSERT_TRUE(LoggedIn());
    }
    // Takes the order by value, stamps it with a fresh request number and the logged-in account,
    // and returns the number for WaitResponse(). The 1 from PendOrder is not the dealer's verdict:
    // refused orders get it too, and their result code comes later in the response.
    DWORD Send(RAVN5_DATA_ORDER o)
    {
        o.seq = NextRequestNumber();
        o.AccountID = dlg->GetSessionMachine().GetAccountId();
        EXPECT_EQ(dlg->GetSession()->PendOrder(o), 1);
        return o.seq;
    }
    // Returns null when no response with this number came in time, so callers assert the pointer
    // before they read it.
    const RecordingHooks::Response* WaitResponse(DWORD seq)
    {
        WaitUntil([&] { return hooks.ResponseFor(seq) != nullptr; }, kEventWaitMs);
        return hooks.ResponseFor(seq);
    }

    // Members are destroyed in reverse order, so the dialog must stay below the hooks whose
    // address it was given, and the dealer below the folders.
    TempAppFolder app;
    TempDir dir;
    DealerProcess dealer;
    RecordingHooks hooks;
    std::unique_ptr<CGoldTraderDlg> dlg;
    std::string ini;
};

TEST_F(SessionTest, LoginFillsTheStoreWithEveryList)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    EXPECT_EQ(dlg->GetSessionMachine().GetAccountId(), 50001u);
    EXPECT_EQ(dlg->GetSessionMachine().GetGroupId(), 7);
    EXPECT_EQ(store->GetCurrentAccount().AccID, 50001u);
    EXPECT_EQ(store->GetGroup().Name, CString(u"DEMO-USD"));
    EXPECT_EQ(store->GetAccountList().size(), 1u);
    // The symbol list came in several pages and is complete.
    EXPECT_TRUE(dlg->GetListCache().IsSymbolListComplete());
    EXPECT_EQ(store->GetProductsCopy().size(), 25u);
    // Products are keyed by their source, the quote product's code.
    EXPECT_FALSE(store->FindProductByName("XAUUSD"));
    auto gold = store->FindProductByName("101");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->strTradeName, "XAUUSD");
    // The trade times are not part of what LoggedIn() waits for, so they get a wait of their own.
    // The full count is 25 products with 7 entries each, 175 in all.
    EXPECT_TRUE(WaitUntil([&] { return store->GetTradeTimeList().size() == 25u * 7; }));
    EXPECT_EQ(store->GetHolidayList().size(), 1u);
    EXPECT_TRUE(dlg->IsTimerActive(TIMER_KEEPALIVE0));
    EXPECT_TRUE(dlg->GetSessionMachine().IsAutoReconnect());
    EXPECT_TRUE(hooks.Saw(PROGRESS_CONNECTING));
    EXPECT_TRUE(hooks.Saw(PROGRESS_LOGGED_IN));
    // One device report after the login information, with the login name.
    ASSERT_TRUE(WaitUntil([&] { return hooks.deviceReports.size() == 1; }));
    EXPECT_NE(hooks.deviceReports[0].find("/public/app/updateImei {"), std::string::npos);
    EXPECT_NE(hooks.deviceReports[0].find("\"loginname\":\"demo01\""), std::string::npos);

    // The keepalive is answered (0x1009 through the dispatcher).
    dlg->SetRealTimers(false);
    // The tick is delivered by a direct call, so the test does not have to sit through the timer's
    // interval.
    dlg->OnTimer(TIMER_KEEPALIVE0);
    EXPECT_TRUE(WaitUntil([&] { return dlg->GetSessionMachine().GetLastKeepalive(0) != 0; }));
}

TEST_F(SessionTest, SecondLoginTakesTheListsFromTheCache)
{
    Login();
    // A version other than 0 shows that the first login left a symbol list in the cache, without
    // which the second login would have nothing to reuse.
    const auto version = dlg->GetListCache().GetListVersion();
    EXPECT_NE(version.SymbolListVersion, 0u);
    dlg->OnStartConnect(1, 0); // reset
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    // Cleared so that LoggedIn() waits for the window of the second login and is not satisfied by
    // the first.
    hooks.mainWindowShown = 0;
    dlg->GetHostRotation().SetHostIndex(0, 1);
    dlg->OnStartConnect(0, 0);
    ASSERT_TRUE(LoggedIn());
    // No page of either list was received this time.
    EXPECT_EQ(ravn5::CGroupSymbolListAckCmd::Shared().m_uRevSize, 0u);
    EXPECT_EQ(ravn5::CGroupTradeTimeListAckCmd::Shared().m_uRevSize, 0u);
    // The lists must be as full as after the first login, 25 products and 175 trade times,
    // although no page was transferred.
    EXPECT_EQ(CTradeData::GetInstance()->GetProductsCopy().size(), 25u);
    EXPECT_EQ(CTradeData::GetInstance()->GetTradeTimeList().size(), 25u * 7);
}

TEST_F(SessionTest, WrongPasswordIsRefused)
{
    // The dialog takes the password from the hooks, so it has to be changed before the connect
    // message is posted.
    hooks.password = u"wrong";
    MakeController({TradeHost()});
    dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return hooks.Saw(PROGRESS_LOGIN_FAILED); }));
    // The two vectors run in parallel: progressCodes[i] belongs to progress[i]. The whole record
    // is searched because the failure need not be its last entry.
    bool sawCode = false;
    for (size_t i = 0; i < hooks.progress.size(); ++i)
        sawCode |=
            hooks.progress[i] == PROGRESS_LOGIN_FAILED && hooks.progressCodes[i] == tradeproto::kRetWrongPassword;
    EXPECT_TRUE(sawCode);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    // A refused password must not be retried by itself, so automatic reconnect is off, and no
    // account may have reached the store.
    EXPECT_FALSE(dlg->GetSessionMachine().IsAutoReconnect());
    EXPECT_EQ(dlg->GetSessionMachine().GetReconnectButtonText(), 12027u);
    EXPECT_EQ(CTradeData::GetInstance()->GetCurrentAccount().AccID, 0u);
}

TEST_F(SessionTest, MarketOrderArrivesAsOrderPositionAndDeal)
{
    Login();
    // The store notifies observers through a window handle, so the observer needs a window of its
    // own before it is added. The message map at the top routes WM_USER + 1 to its OnCode.
    CodeObserver obs;
    ASSERT_TRUE(obs.CreateMessageWindow());
    CTradeData* store = CTradeData::GetInstance();
    store->AddObserver(obs.m_hWnd);
    // Read before the order is sent, as the starting point for the balance check after the close.
    const double balance = store->GetCurrentAccount().Balance;

    RAVN5_DATA_ORDER o;
    o.Symbol = u"XAUUSD";
    // 1 is the buy side.
    o.dr = 1;
    o.Type = tradeproto::kOrderMarket;
    o.volume = 0.1;
    const DWORD seq = Send(o);
    const auto* r = WaitResponse(seq);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ret, 0u);
    // The response, the position and the deal are separate events, so a response with code 0 does
    // not mean the store is up to date. Both counts are awaited together.
    ASSERT_TRUE(WaitUntil([&] { return store->GetPositionCount() == 1 && store->GetDealList().size() == 1; }));
    ASSERT_FALSE(hooks.orderReplies.empty());
    EXPECT_EQ(hooks.orderReplies[0].first, tradeproto::kCmdOrderAdd);
    EXPECT_EQ(hooks.orderReplies[0].second.Status, tradeproto::kOrderFilled);
    ASSERT_FALSE(hooks.positionReplies.empty());
    EXPECT_EQ(hooks.positionReplies[0].first, tradeproto::kCmdPositionAdd);
    // Copied because the position is gone from the store after the close, while its id and volume
    // are still needed to build the closing order.
    const _st_Data2_Pos pos = hooks.positionReplies[0].second;
    EXPECT_EQ(pos.Symbol, CString(u"XAUUSD"));
    EXPECT_DOUBLE_EQ(pos.volume, 0.1);
    EXPECT_EQ(store->GetDealList()[0]->Reason, tradeproto::kDealMarketOpen);
    // The deal and the account update tell the observers (174).
    EXPECT_TRUE(WaitUntil([&] { return obs.Count(TC_ACCOUNT_GROUP) >= 2; }));

    // Close it: the position leaves the store, a closing deal arrives and the
    // balance moves by its profit.
    RAVN5_DATA_ORDER c;
    // A market order that names a position closes it. Giving the position's full volume leaves
    // nothing open, and neither symbol nor direction is filled in.
    c.pos = pos.posid;
    c.volume = pos.volume;
    c.Type = tradeproto::kOrderMarket;
    const DWORD seq2 = Send(c);
    ASSERT_TRUE(WaitResponse(seq2));
    EXPECT_EQ(hooks.ResponseFor(seq2)->ret, 0u);
    ASSERT_TRUE(WaitUntil([&] { return store->GetPositionCount() == 0 && store->GetDealList().size() == 2; }));
    const auto& closing = *store->GetDealList()[1];
    EXPECT_EQ(closing.Reason, tradeproto::kDealMarketClose);
    // With a balance of 10000 and a closing profit of -12.5 the account must read 9987.5. The
    // tolerance only absorbs floating-point rounding.
    EXPECT_NEAR(store->GetCurrentAccount().Balance, balance + closing.Profit, 1e-6);
}

TEST_F(SessionTest, OrdersAreRefusedWithTheirResultCodes)
{
    Login();
    struct Case
    {
        const char16_t* symbol;
        double volume;
        uint8_t type;
        double price;
        DWORD ret;
    };
    // Each row fails for one reason of its own. 0.015 must fail on the volume step and not on the
    // minimum, as 0.001 does; 100 must pass the upper limit that stops 500 and fail on money
    // instead.
    const Case cases[] = {
        {u"NOSUCH", 0.1, tradeproto::kOrderMarket, 0, tradeproto::kRetUnknownSymbol},
        {u"XAUUSD", 0.001, tradeproto::kOrderMarket, 0, tradeproto::kRetVolumeBelowMin},
        {u"XAUUSD", 0.015, tradeproto::kOrderMarket, 0, tradeproto::kRetVolumeStep},
        {u"XAUUSD", 500, tradeproto::kOrderMarket, 0, tradeproto::kRetVolumeAboveMax},
        {u"XAUUSD", 100, tradeproto::kOrderMarket, 0, tradeproto::kRetNoMoney},
        {u"XAUUSD", 0.1, tradeproto::kOrderLimit, 1e9, tradeproto::kRetInvalidPrice}, // buy limit above the market
    };
    for (const Case& c : cases) {
        RAVN5_DATA_ORDER o;
        o.Symbol = c.symbol;
        o.dr = 1;
        o.Type = c.type;
        o.volume = c.volume;
        o.price = c.price;
        // Each order is answered before the next one goes out, so a wrong code can be tied to its
        // row, which the failure message names.
        const auto* r = WaitResponse(Send(o));
        ASSERT_TRUE(r) << CString(c.symbol).ToUtf8() << " " << c.volume;
        EXPECT_EQ(r->ret, c.ret) << CString(c.symbol).ToUtf8() << " " << c.volume;
    }
    // None of the refused orders may have opened a position.
    EXPECT_EQ(CTradeData::GetInstance()->GetPositionCount(), 0u);
}

TEST_F(SessionTest, PendingOrderIsPlacedModifiedAndCancelled)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    RAVN5_DATA_ORDER o;
    o.Symbol = u"XAUUSD";
    o.dr = 1;
    o.Type = tradeproto::kOrderLimit;
    o.volume = 0.2;
    o.price = 10.0; // far below the market: never triggers
    const auto* r = WaitResponse(Send(o));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->ret, 0u);
    // The dealer assigns the order id and returns it in the response. Later changes and cancels
    // refer to the order by this id, not by the request number.
    const DWORD orderId = r->id;
    ASSERT_TRUE(WaitUntil([&] { return store->FindOrder(orderId) != nullptr; }));

    // Starts from a copy of the stored order, so only the price and the request number differ.
    // Changing the stored object itself would make the next check pass without the dealer.
    RAVN5_DATA_ORDER m = *store->FindOrder(orderId);
    m.price = 12.0;
    m.seq = NextRequestNumber();
    ASSERT_EQ(dlg->GetSession()->UpdateOrder(m), 1);
    ASSERT_TRUE(WaitUntil([&] {
        // Looked up afresh on each poll, with a null check, so the wait does not depend on whether
        // an update replaces the stored object. 12.0 is exact in a double, so plain equality
        // works.
        auto f = store->FindOrder(orderId);
        return f && f->price == 12.0;
    }));

    RAVN5_DATA_ORDER c;
    // A cancel needs just the order id and its own request number.
    c.id = orderId;
    c.seq = NextRequestNumber();
    ASSERT_EQ(dlg->GetSession()->CancelOrder(c), 1);
    ASSERT_TRUE(WaitUntil([&] { return store->FindOrder(orderId) == nullptr; }));
    EXPECT_EQ(hooks.orderReplies.back().first, tradeproto::kCmdOrderCancel);

    // A second cancel of the same order is refused (order not found).
    c.seq = NextRequestNumber();
    // The call still returns 1 although the order is gone. The refusal arrives only as the
    // response to this request number.
    ASSERT_EQ(dlg->GetSession()->CancelOrder(c), 1);
    const auto* r2 = WaitResponse(c.seq);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->ret, tradeproto::kRetOrderNotFound);
}

// A second client logging in with the same account.
struct PlainHandler : IZqConSessionHandler
{
    // Atomic, so that the test can poll the counters while the session's callbacks change them,
    // whatever thread those run on.
    std::atomic<int> connected{0}, failed{0}, disconnected{0}, loginInfos{0}, calls{0};
    // -1 means that no login information has come yet, which keeps it apart from 0, an accepted
    // login.
    std::atomic<int> lastRet{-1};
    std::atomic<bool> closed{false};
    std::atomic<int> callsAfterClose{0};
    void Count()
    {
        ++calls;
        if (closed) ++callsAfterClose;
    }
    void NotifyConnected(int) override
    {
        Count();
        ++connected;
    }
    void NotifyConnectFailed(int) override
    {
        Count();
        ++failed;
    }
    void NotifyDisconnected(int) override
    {
        Count();
        ++disconnected;
    }
    void NotifyError(int) override { Count(); }
    void NotifyLoginResult(int, BYTE) override { Count(); }
    void NotifyKeepalive(int) override { Count(); }
    void NotifyDataQueued(int) override { Count(); }
    void NotifyLoginInfo(int, const RAVN5_USERLOGININFO& info) override
    {
        Count();
        // Stored before the counter goes up: the test waits for loginInfos and then reads lastRet.
        // In the other order it could wake up and still see -1.
        lastRet = info.ret;
        ++loginInfos;
    }
    void NotifyPush(int, char* text) override
    {
        Count();
        // The handler owns the pushed text and must free it with delete[], even when it has no use
        // for it.
        delete[] text;
    }
};

TEST_F(SessionTest, SecondLoginOfTheAccountKicksTheFirst)
{
    Login();
    PlainHandler h;
    CZqConSession* other = CZqConSession::Open(&h);
    // The trust settings must be in place before Connect(), since the certificate is checked while
    // the connection is being made.
    other->SetServerTrust(DealerCaFile().c_str(), "");
    other->Connect(0, "127.0.0.1", dealer.TradePort(), PROXY_NONE, "", 0, "", "");
    // The login is sent only once the connection is up.
    ASSERT_TRUE(WaitUntil([&] { return h.connected == 1; }));
    RAVN5_USERLOGIN login;
    login.Account = u"demo01";
    login.Password = u"Demo#2024";
    other->Login2(login);
    ASSERT_TRUE(WaitUntil([&] { return h.loginInfos == 1; }));
    EXPECT_EQ(h.lastRet, 0);
    // The new login is accepted first; the dialog then learns of the kick-out on its own
    // connection, hence the separate wait.
    ASSERT_TRUE(WaitUntil([&] { return dlg->GetSessionMachine().IsKickedOut(); }));
    EXPECT_EQ(dlg->GetSessionMachine().GetKickReason(), 2);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_FALSE(dlg->GetSessionMachine().IsAutoReconnect());
    ASSERT_EQ(hooks.prompts.size(), 1u);
    EXPECT_EQ(hooks.prompts[0], 26012u);
    // No automatic reconnect follows a kick-out, even after the old
    // connection's close arrives.
    PumpMessages(300);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_RECONNECT));
    // The session was given the address of the local handler, so it is closed while that handler
    // still exists.
    other->Close();
}

TEST_F(SessionTest, ReconnectsAfterTheDealerRestarts)
{
    Login();
    // From here the reconnect countdown moves only when the test calls OnTimer, so the value read
    // later cannot run down while the new dealer starts.
    dlg->SetRealTimers(false);
    // Noted before the stop because the new dealer must listen on the same ports: the dialog's
    // server list still names them.
    const uint16_t trade = dealer.TradePort(), msg = dealer.MsgPort();
    dealer.Stop();
    ASSERT_TRUE(WaitUntil([&] { return dlg->IsTimerActive(TIMER_RECONNECT); }));
    EXPECT_TRUE(hooks.Saw(PROGRESS_WAIT_RECONNECT));
    EXPECT_GE(dlg->GetSessionMachine().GetReconnectCountdown(), 5);
    EXPECT_LE(dlg->GetSessionMachine().GetReconnectCountdown(), 20);
    EXPECT_EQ(dlg->GetSessionMachine().GetReconnectButtonText(), 12024u);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);

    DealerProcess again(1, {"--port-trade", std::to_string(trade), "--port-msg", std::to_string(msg)});
    ASSERT_TRUE(again.Ready());
    // The countdown runs one second per tick and connects at 0.
    const int ticks = dlg->GetSessionMachine().GetReconnectCountdown();
    // Stops one tick short. With a countdown of 7 the loop delivers ticks 1 to 6, each leaving the
    // session idle, and the seventh, after the loop, starts the connect.
    for (int i = 1; i < ticks; ++i) {
        dlg->OnTimer(TIMER_RECONNECT);
        EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE) << i;
    }
    // The window counter and the account lists are cleared before the last tick, so that
    // LoggedIn() has to see a new login and does not pass on what the first one left behind.
    hooks.mainWindowShown = 0;
    dlg->GetSessionMachine().ResetAccountLists();
    dlg->OnTimer(TIMER_RECONNECT);
    EXPECT_NE(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    ASSERT_TRUE(LoggedIn());
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_RECONNECT));
}

TEST_F(SessionTest, RotationSkipsEmptyAndDeadHostsAndGivesUpAfterOneRound)
{
    // A port that refuses: bind one and close it again.
    uint16_t deadPort = 0;
    {
        DealerProcess tmp(2);
        deadPort = tmp.TradePort();
    }
    // The first entry is an empty host, the second refuses the connection and the third is the
    // live dealer, so the login succeeds only if the rotation gets past both.
    MakeController({"0.0.0.0:0", "127.0.0.1:" + std::to_string(deadPort), TradeHost()});
    dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(dlg->GetHostRotation().GetHostIndex(0), 3);

    // Every host bad: the round ends after each was tried once.
    dlg->OnStartConnect(1, 0);
    // Both vectors are emptied together to keep their indexes matched, and so that what is found
    // below comes from the second round.
    hooks.progress.clear();
    hooks.progressCodes.clear();
    ini = WriteServerIni(dir, {"0.0.0.0:0", "127.0.0.1:" + std::to_string(deadPort)}, dealer.MsgPort());
    // The rewritten list takes effect only when it is loaded again. The rotation is then set back
    // to host 1, as it still stands at 3 from the first round.
    dlg->LoadServerLists();
    dlg->GetHostRotation().SetHostIndex(0, 1);
    dlg->OnStartConnect(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return hooks.Saw(PROGRESS_CONNECT_FAILED); }));
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_EQ(hooks.progressCodes.back(), 1);
    // After a full round without success the session stays idle and no countdown to another try is
    // started.
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_RECONNECT));
}

// The silence is counted on the clock the login was stamped with; the clock
// reads 0 at the login, which is a time like any other.
TEST_F(SessionTest, ALinkQuietFromTheLoginIsDroppedAfterTheSilence)
{
    DWORD now = 0;
    MakeController({TradeHost()});
    // Set before the connect message is posted, so that the login is stamped from this clock and
    // not from the real one.
    dlg->SetTickSource([&] { return now; });
    dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    ASSERT_TRUE(LoggedIn());
    dlg->SetRealTimers(false);
    // The stamp is a true 0 here. Code that read 0 as "no time noted" would not drop the link
    // below.
    ASSERT_EQ(dlg->GetSessionMachine().GetLastKeepalive(0), 0u);
    // Exactly the limit: 180000 ms after a stamp of 0 the link counts as silent. The next test
    // shows that 179999 is still accepted.
    now += 180000;
    dlg->OnTimer(TIMER_KEEPALIVE0); // nothing answered since the login
    ASSERT_TRUE(WaitUntil([&] { return dlg->IsTimerActive(TIMER_RECONNECT); }));
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
}

TEST_F(SessionTest, KeepaliveSilenceCountsFromTheLastAnswer)
{
    DWORD now = 1000;
    MakeController({TradeHost()});
    dlg->SetTickSource([&] { return now; });
    dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    ASSERT_TRUE(LoggedIn());
    dlg->SetRealTimers(false);
    // The last answer is moved to 501000, far from the login at 1000. Counted from the login, the
    // next tick would already be past the limit.
    now += 500000;
    // An answer just now keeps the session for the whole silence.
    dlg->GetSessionMachine().SetLastKeepalive(0, now);
    // 680999 - 501000 = 179999, one millisecond short of the limit, so the session must survive
    // this tick. The short pump gives a wrongly started disconnect time to show.
    now += 179999;
    dlg->OnTimer(TIMER_KEEPALIVE0);
    PumpMessages(50);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_LOGGED_IN);
    // The answer to that keepalive may arrive meanwhile; pin the last answer.
    dlg->GetSessionMachine().SetLastKeepalive(0, now - 179999);
    // 681000 less the pinned 501000 is 180000, which reaches the limit and drops the link.
    now += 1;
    dlg->OnTimer(TIMER_KEEPALIVE0);
    ASSERT_TRUE(WaitUntil([&] { return dlg->IsTimerActive(TIMER_RECONNECT); }));
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
}

TEST_F(SessionTest, MessageSessionWaitsForTheWebTokenThenLogsIn)
{
    // The configuration is a singleton that outlives the test, so the token is emptied before the
    // login and again at the end.
    CConfig::GetInstance()->m_strWebToken = CString();
    Login();
    dlg->SetRealTimers(false);
    // Connected by the hand-over, but without a web-login token it waits.
    ASSERT_TRUE(WaitUntil([&] { return dlg->GetSessionMachine().GetState(1) == SESSION_CONNECTED; }));
    EXPECT_TRUE(dlg->IsTimerActive(TIMER_MSG_LOGIN_RETRY));
    // A retry without a token must change nothing: the message session stays connected but not
    // logged in.
    dlg->OnTimer(TIMER_MSG_LOGIN_RETRY);
    PumpMessages(100);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(1), SESSION_CONNECTED);
    CConfig::GetInstance()->m_strWebToken = u"web-token";
    // The same tick with a token present ends the retries at once and sends the login, whose
    // success is awaited next.
    dlg->OnTimer(TIMER_MSG_LOGIN_RETRY);
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_MSG_LOGIN_RETRY));
    ASSERT_TRUE(WaitUntil([&] { return dlg->GetSessionMachine().GetState(1) == SESSION_LOGGED_IN; }));
    EXPECT_TRUE(dlg->IsTimerActive(TIMER_KEEPALIVE1));
    EXPECT_TRUE(WaitUntil([&] { return !hooks.pushes.empty(); }));
    EXPECT_NE(hooks.pushes[0].find("Welcome"), std::string::npos);
    dlg->OnTimer(TIMER_KEEPALIVE1);
    EXPECT_TRUE(WaitUntil([&] { return dlg->GetSessionMachine().GetLastKeepalive(1) != 0; }));
    EXPECT_EQ(dlg->GetSessionMachine().GetMsgReconnectCountdown(), 30);
    CConfig::GetInstance()->m_strWebToken = CString();
}

} // namespace

// Every product of the symbol list carries the code id the quote server
// streams its quotes under, so quotes, margins and digits find it.
TEST_F(SessionTest, SymbolListProductsCarryTheQuoteServersCodeIds)
{
    // Loads the dealer's own product configuration into a second market inside the test, which
    // serves as the reference for what the session receives.
    dealer::DealerConfig cfg;
    dealer::Market market;
    std::string error;
    // The variable holds the path of the dealer program; its configuration is expected in a config
    // folder beside it.
    const char* bin = std::getenv("RAVN5_DEALER");
    ASSERT_TRUE(bin);
    ASSERT_TRUE(dealer::LoadDealerConfig(
        (std::filesystem::path(bin).parent_path() / "config" / "dealer.json").string(), cfg, error))
        << error;
    ASSERT_TRUE(market.Load(cfg.products, 1, error)) << error;
    Login();
    CTradeData* store = CTradeData::GetInstance();
    const auto products = store->GetProductsCopy();
    // Equal counts make the loop work both ways: it finds a quoted product for each received one,
    // and the count rules out quoted products that never arrived.
    ASSERT_EQ(products.size(), market.Products().size());
    for (const auto& [source, product] : products) {
        const dealer::Product* quoted = market.FindBySymbol(product->strTradeName);
        ASSERT_TRUE(quoted) << product->strTradeName;
        EXPECT_EQ(source, quoted->code) << product->strTradeName;
        EXPECT_EQ(product->nQuoteCodeId, quoted->codeId) << product->strTradeName;
        // Looking up the code id as text must give the very same product object as the symbol
        // list, not merely an equal one.
        EXPECT_EQ(store->FindProductByName(TradeCodeIntToString(quoted->codeId)), product);
        ASSERT_TRUE(product->pSymbol);
        EXPECT_GT(product->pSymbol->marginInitial, 0u) << product->strTradeName;
    }
    // The margin of a new order is found through the quote code id.
    auto gold = store->FindProductByName("101");
    ASSERT_TRUE(gold);
    // The expected margin is volume times initial margin: with an initial margin of 1000, a volume
    // of 2.0 needs 2000.
    EXPECT_DOUBLE_EQ(store->CalcOrderMargin(gold->nQuoteCodeId, 1, 2.0), 2.0 * gold->pSymbol->marginInitial);
}
