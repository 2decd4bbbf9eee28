// The dispatcher and the list cache without a dealer: commands queued by
// hand, cached list records put into the client store by hand, and a
// recording loopback server to see what the controller requests.
#include "SessionFixture.h"
#include "tradesession/SymbolParams.h"

#include "win/AppFolder.h"
#include "core/Crc32.h"
#include "platform/ClientStore.h"
#include "platform/Frame.h"
#include "platform/TradeProtocol.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace testsupport;

namespace {

// Answers HELLO (inside TLS with the test certificate) and records the
// command ids it receives.
class RecordingServer
{
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and parallel test
    // runs do not collide. The socket is already listening before the thread starts, so a client
    // may connect as soon as the constructor returns.
    RecordingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        // getsockname reads the buffer size from len and writes the real length back. It fills in
        // the port the kernel chose, in network byte order.
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Started in the constructor body rather than the initializer list: m_lock and m_cmds are
        // declared after m_thread and must exist before Run uses them.
        m_thread = std::thread([this] { Run(); });
    }
    // Ends Run whichever step it is in. The flag stops the receive loop at its next pass, and on
    // Linux the shutdown wakes a thread still blocked in accept, so join returns even when no
    // client ever connected.
    ~RecordingServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }
    // Called from the test thread while Run appends, hence the lock. Ids are never removed, so
    // this tells whether a command has come at some time since the server started, not how often
    // or how recently. Tests poll it through WaitUntil.
    bool Received(uint16_t cmd)
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (uint16_t c : m_cmds)
            if (c == cmd) return true;
        return false;
    }

private:
    // Serves one connection and then ends, so a test that reconnects needs a new server. After the
    // HELLO exchange nothing is answered: a login sent here stays pending, which the login
    // time-out test relies on.
    void Run()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) return;
        testsupport::TlsServerPeer peer(fd);
        // Lives outside the receive loop because a frame may be split over two reads; the decoder
        // keeps the first part until the rest is fed.
        wire::FrameDecoder d;
        bool hello = false;
        const bool tls = peer.Accept();
        while (tls && !m_stop) {
            uint8_t buf[4096];
            const long n = peer.Receive(buf, sizeof buf, 50);
            if (n < 0) break;
            // Nothing arrived during this wait. Going round again is what lets the loop notice
            // m_stop on a quiet connection.
            if (n == 0) continue;
            d.Feed(buf, static_cast<size_t>(n));
            wire::Frame f;
            // One read can hold several frames, so the decoder is drained before the next read.
            while (d.Next(f) == wire::FrameDecoder::kFrame) {
                // The first frame is taken as the client's HELLO whatever its command id is. It is
                // answered but not recorded, so m_cmds starts with the first real request.
                if (!hello) {
                    hello = true;
                    std::vector<uint8_t> out;
                    const auto p = wire::HelloPayload();
                    wire::EncodeFrame(out, wire::kCmdHello, 0, p.data(), p.size());
                    peer.Send(out);
                    continue;
                }
                std::lock_guard<std::mutex> g(m_lock);
                m_cmds.push_back(f.command);
            }
        }
        ::close(fd);
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    // Written by the destructor on the test thread and read by Run on its own thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<uint16_t> m_cmds;
};

// Drives the controller by calling its message handlers directly, so a test decides when each
// command, connect result or timer tick happens. Group 7 runs through the helpers: the session,
// the symbols and the cached records must agree on it or the symbols do not count as products.
class TradeDispatcherTest : public ::testing::Test
{
protected:
    // The CTradeData singleton is destroyed before the controller is built, so no queue, holiday
    // or product is left over from an earlier test. The ini file named here is not created, which
    // leaves the host lists empty until a test writes the file and loads it.
    void SetUp() override
    {
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        dlg = std::make_unique<CGoldTraderDlg>(u"Demo");
        dlg->SetHooks(&hooks);
        dlg->SetServerIniPath(CString(dir.file("none.ini")));
        // Timers are still reported by IsTimerActive, but ticks come from the tests' own calls to
        // OnTimer, so countdowns do not depend on the clock.
        dlg->SetRealTimers(false);
        ASSERT_TRUE(dlg->Create());
        dlg->GetSessionMachine().SetGroupId(7);
    }
    // The controller goes first, while the client store and the trade data still exist.
    void TearDown() override
    {
        dlg.reset();
        CClientStore::GetInstance()->CloseDb();
        CTradeData::DestroyInstance();
        ResetAppFolderForTest();
    }
    // Connects session 0 straight to the recording server, past the host lists and OnStartConnect.
    // The test CA has to be set before connecting because the server speaks TLS with the test
    // certificate. A failed wait returns from this helper, not from the calling test.
    void Connect(RecordingServer& server)
    {
        dlg->GetSession()->SetServerTrust(testsupport::DealerCaFile().c_str(), "");
        dlg->GetSession()->Connect(0, "127.0.0.1", server.Port(), PROXY_NONE, "", 0, "", "");
        ASSERT_TRUE(WaitUntil([&] { return dlg->GetSession()->IsConnected(0); }));
    }
    // Ids start at 1 while names start at 0: Symbols(3) gives ids 1, 2, 3 named S0, S1, S2.
    static std::vector<tradeproto::Symbol> Symbols(size_t n)
    {
        std::vector<tradeproto::Symbol> v(n);
        for (size_t i = 0; i < n; ++i) {
            v[i].id = static_cast<uint32_t>(i + 1);
            v[i].groupId = 7;
            v[i].name = v[i].source = "S" + std::to_string(i);
            v[i].dipName = "Symbol " + std::to_string(i);
            v[i].enable = 1; // a disabled symbol (0) leaves the group
        }
        return v;
    }
    // Puts a cached symbol list into the client store.
    void Cache(const std::vector<uint8_t>& blob, uint16_t id, uint64_t version, bool compressed)
    {
        std::vector<uint8_t> data = blob;
        if (compressed) {
            // compressBound gives the worst-case size, so compress cannot run out of room. It then
            // stores the real length in len, and the buffer is cut to that.
            uLongf len = compressBound(blob.size());
            data.resize(len);
            ASSERT_EQ(compress(data.data(), &len, blob.data(), blob.size()), Z_OK);
            data.resize(len);
        }
        tagTradeInfoDB rec;
        rec.nKind = 0;
        // Taken over the plain blob even when the stored bytes are compressed, so it can be
        // checked only after unpacking.
        rec.uCrc = Crc32(blob.data(), static_cast<int>(blob.size()));
        rec.wCompressed = compressed ? 1 : 0;
        // The record points into the local vector, which must stay alive and keep its size until
        // the save below returns.
        rec.pData = data.data();
        rec.uDataLen = static_cast<uint32_t>(data.size());
        rec.wListId = id;
        rec.uVersion = version;
        rec.uGroupId = 7;
        ASSERT_EQ(CClientStore::GetInstance()->SaveTradeInfoBlobInfo1(&rec), 1);
    }
    // Symbol list id 1 is the id the tests cache under, so the lookup can find their record.
    // Trade-time list 2 is never cached here, so the trade times have to come from the server.
    RAVN5_GROUP_LIST_VERSION_ITEM Version(uint64_t v) const
    {
        RAVN5_GROUP_LIST_VERSION_ITEM item;
        item.SymbolListId = 1;
        item.SymbolListVersion = v;
        item.TradeTimeListId = 2;
        item.TradeTimeListVersion = 5;
        return item;
    }

    TempAppFolder app;
    TempDir dir;
    RecordingHooks hooks;
    // Declared after hooks, whose address it is given, so it is destroyed before them.
    std::unique_ptr<CGoldTraderDlg> dlg;
};

TEST_F(TradeDispatcherTest, OneMessageHandlesEveryQueuedCommandInOrder)
{
    CodeObserver obs;
    ASSERT_TRUE(obs.CreateMessageWindow());
    CTradeData* store = CTradeData::GetInstance();
    store->AddObserver(obs.m_hWnd);
    RAVN5_HOLIDAY_INFO h;
    h.ID = 4;
    store->PushCommand(std::make_unique<ravn5::CHolidayAckCmd>(tradeproto::kCmdHolidayAdd, 0, h));
    // Same id with a new name. Were the add applied after the update, the stored name would not be
    // "renamed", so the later check on the name proves the order.
    h.Name = u"renamed";
    store->PushCommand(std::make_unique<ravn5::CHolidayAckCmd>(tradeproto::kCmdHolidayUpdate, 0, h));
    // A symbol of another group tells the observers but is not a product.
    RAVN5_DATA_SYMBOL s;
    s.id = 31;
    s.Groupid = 8;
    s.Name = s.Source = u"OTHER";
    store->PushCommand(std::make_unique<ravn5::CSymbolAckCmd>(tradeproto::kCmdSymbolAdd, 0, s));
    store->PushCommand(std::make_unique<ravn5::CValueAckCmd>(0x7777, 0, 0, 0, 0, std::string())); // unknown: dropped
    dlg->OnTradeCommand(0, 0);
    // The unknown command counts as handled although it produces no observer code: four commands,
    // three codes.
    EXPECT_EQ(dlg->GetDispatcher().GetCommandsHandled(), 4);
    EXPECT_EQ(store->GetQueuedCount(), 0u);
    // A second message finds the queue empty and must not raise the count.
    dlg->OnTradeCommand(0, 0);
    EXPECT_EQ(dlg->GetDispatcher().GetCommandsHandled(), 4);
    ASSERT_TRUE(store->FindHoliday(4));
    EXPECT_EQ(store->FindHoliday(4)->Name, CString(u"renamed"));
    EXPECT_FALSE(store->FindProductByName("OTHER"));
    // The codes arrive through the observer's message window rather than during the dispatch, so
    // the test waits for them.
    ASSERT_TRUE(WaitUntil([&] { return obs.codes.size() == 3; }));
    EXPECT_EQ(obs.codes[0], (std::pair<WPARAM, LPARAM>(TC_HOLIDAY_ADD, 4)));
    EXPECT_EQ(obs.codes[1], (std::pair<WPARAM, LPARAM>(TC_HOLIDAY_UPDATE, 4)));
    EXPECT_EQ(obs.codes[2], (std::pair<WPARAM, LPARAM>(TC_SYMBOL_ADD, 31)));
}

TEST_F(TradeDispatcherTest, DisabledCurrentAccountIsKickedOut)
{
    CTradeData* store = CTradeData::GetInstance();
    RAVN5_ACCOUNT_INFO acc;
    acc.AccID = 50001;
    acc.Enable = 1;
    // The stored account is enabled. The queued record has the same AccID with Enable 0, and that
    // change is what kicks the session out with reason 2.
    store->SetCurrentAccount(acc);
    acc.Enable = 0;
    store->PushCommand(std::make_unique<ravn5::CAccountAckCmd>(tradeproto::kCmdAccountGet, 0, acc));
    dlg->OnTradeCommand(0, 0);
    EXPECT_TRUE(dlg->GetSessionMachine().IsKickedOut());
    EXPECT_EQ(dlg->GetSessionMachine().GetKickReason(), 2);
    ASSERT_EQ(hooks.prompts.size(), 1u);
    EXPECT_EQ(hooks.prompts[0], 26012u);
    // A forced logout is ignored while the login window switches accounts.
    dlg->GetSessionMachine().SetKickedOut(false, dlg->GetSessionMachine().GetKickReason());
    g_bLoginSwitchingAccount = 1;
    store->PushCommand(
        std::make_unique<ravn5::CValueAckCmd>(tradeproto::kCmdForceLogout, 0, 1001, 1, 0, std::string()));
    dlg->OnTradeCommand(0, 0);
    // The flag is global, so it is cleared straight after the dispatch and does not reach later
    // tests. A second logout is then pushed to show that the flag alone held the first one back.
    g_bLoginSwitchingAccount = 0;
    EXPECT_FALSE(dlg->GetSessionMachine().IsKickedOut());
    store->PushCommand(
        std::make_unique<ravn5::CValueAckCmd>(tradeproto::kCmdForceLogout, 0, 1001, 1, 0, std::string()));
    dlg->OnTradeCommand(0, 0);
    EXPECT_TRUE(dlg->GetSessionMachine().IsKickedOut());
    // Kick-out codes and their prompts.
    for (auto [code, text, reason] : {std::tuple<int, UINT, int>{0, 60027, 0}, {3, 62576, 2}, {1, 26012, 2}}) {
        // Prompts pile up over the test, so the newest is compared. Code 0 comes first: it must
        // bring the reason down from the 2 left by the forced logout to 0.
        dlg->OnKickOut(0, code);
        EXPECT_EQ(hooks.prompts.back(), text) << code;
        EXPECT_EQ(dlg->GetSessionMachine().GetKickReason(), reason) << code;
    }
}

TEST_F(TradeDispatcherTest, CachedListIsUsedOnlyWhenItChecksOut)
{
    ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"demo01"), 1);
    ASSERT_EQ(CClientStore::GetInstance()->InitTradeInfo(u"demo"), 1);
    const auto blob = tradeproto::BuildListBlob(Symbols(3));
    CTradeData* store = CTradeData::GetInstance();

    struct Case
    {
        const char* what;
        bool compressed;
        // Versions are 64 bits wide. 0x200000001 and 0x100000001 share the low half 1, so a
        // comparison cut to 32 bits would wrongly accept the third case; the fourth differs in the
        // low half alone.
        uint64_t cachedVersion;
        uint64_t serverVersion;
        bool used;
    };
    const Case cases[] = {
        {"matching compressed record", true, 0x100000001ull, 0x100000001ull, true},
        {"raw record", false, 0x100000001ull, 0x100000001ull, false},
        {"high half differs", true, 0x200000001ull, 0x100000001ull, false},
        {"low half differs", true, 0x100000002ull, 0x100000001ull, false},
    };
    for (const Case& c : cases) {
        // A new server for each case, because it takes one connection and its record would still
        // hold the previous case's requests.
        RecordingServer server;
        Connect(server);
        // The first case loads three products and marks lists as complete or requested. Without
        // these resets the later cases would see that state instead of their own result.
        store->ClearProducts();
        dlg->GetListCache().SetSymbolListComplete(false);
        dlg->GetListCache().SetTradeTimeListComplete(false);
        dlg->GetSessionMachine().ResetAccountLists();
        Cache(blob, 1, c.cachedVersion, c.compressed);
        dlg->OnListVersion(Version(c.serverVersion));
        EXPECT_TRUE(dlg->GetListCache().IsListVersionKnown());
        // Checked without waiting, since a cached list is loaded inside OnListVersion. The
        // requests below travel over the socket and are polled for.
        EXPECT_EQ(store->GetProductsCopy().size(), c.used ? 3u : 0u) << c.what;
        if (c.used) {
            // The cached list leads on to the account's lists.
            EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqOrderList); })) << c.what;
            EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqGroupTradeTimes); })) << c.what;
        } else {
            EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqGroupSymbols); })) << c.what;
            // Without the symbol cache the trade-time cache is not consulted:
            // both lists are requested.
            EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqGroupTradeTimes); })) << c.what;
        }
        dlg->GetSession()->Disconnect(0);
    }
}

TEST_F(TradeDispatcherTest, EmptyListsDoNotStallTheLogin)
{
    ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"demo01"), 1);
    ASSERT_EQ(CClientStore::GetInstance()->InitTradeInfo(u"demo"), 1);
    // A cached list that decodes to no symbols: the pages are requested.
    Cache(tradeproto::BuildListBlob(Symbols(0)), 1, 9, true);
    RecordingServer server;
    Connect(server);
    // Version 9 matches the cached record, so it is the lack of symbols that makes the controller
    // ask the server.
    dlg->OnListVersion(Version(9));
    EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqGroupSymbols); }));
    // An empty list from the server still leads on to the account's lists.
    dlg->LoadAllSymbol({}, true);
    // The last-page flag, not the number of symbols, moves the login on. The empty final page
    // above must therefore still request the account's lists.
    EXPECT_TRUE(dlg->GetSessionMachine().AreAllListsRequested());
    EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqPositionList); }));
}

TEST_F(TradeDispatcherTest, ControllerStateMachineEdges)
{
    // A connect result for a session that is not connecting is ignored.
    dlg->OnConnect(0, 0);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_TRUE(hooks.progress.empty());
    // A second connect request while connecting is ignored.
    dlg->GetSessionMachine().SetState(0, SESSION_CONNECTING);
    dlg->OnStartConnect(0, 0);
    EXPECT_TRUE(hooks.progress.empty());
    // An empty host list (missing ini) fails the round at once instead of
    // staying in "connecting".
    dlg->GetSessionMachine().SetState(0, SESSION_IDLE);
    // The failure is reported within this call, as there is no host to wait for.
    dlg->OnStartConnect(0, 0);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_EQ(hooks.progress.back(), PROGRESS_CONNECT_FAILED);
    // A disconnect of an idle session does nothing.
    dlg->GetSessionMachine().SetAutoReconnect(true);
    dlg->OnDisconnect(0, 0);
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_RECONNECT));
    // The message-session countdown reconnects at 0 and stops.
    dlg->GetSessionMachine().SetMsgReconnectCountdown(2);
    dlg->OnStartConnect(1, 0);
    dlg->OnTimer(TIMER_MSG_RECONNECT);
    EXPECT_EQ(dlg->GetSessionMachine().GetMsgReconnectCountdown(), 1);
}

TEST_F(TradeDispatcherTest, FailedLoginsCountDownOnlyWithAutoReconnect)
{
    // Trade login refused while auto-reconnect is on: 10 s countdown.
    dlg->GetSessionMachine().SetState(0, SESSION_CONNECTED);
    dlg->GetSessionMachine().SetAutoReconnect(true);
    // Session 0 gets its login result as a record whose address travels in the LPARAM, while
    // session 1 further down gets a plain number there.
    auto* info = new RAVN5_USERLOGININFO;
    info->ret = tradeproto::kRetWrongPassword;
    dlg->OnLogin(0, reinterpret_cast<LPARAM>(info));
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_EQ(dlg->GetSessionMachine().GetReconnectCountdown(), 10);
    EXPECT_EQ(dlg->GetSessionMachine().GetReconnectButtonText(), 12021u);
    EXPECT_TRUE(dlg->IsTimerActive(TIMER_RECONNECT));
    EXPECT_EQ(hooks.progress.back(), PROGRESS_WAIT_RECONNECT);
    // The countdown only runs while the trade session is idle.
    dlg->GetSessionMachine().SetState(0, SESSION_CONNECTING);
    dlg->OnTimer(TIMER_RECONNECT);
    // The tick came while the session was connecting, so the count stays at 10. The same tick in
    // the idle state takes it to 9.
    EXPECT_EQ(dlg->GetSessionMachine().GetReconnectCountdown(), 10);
    dlg->GetSessionMachine().SetState(0, SESSION_IDLE);
    dlg->OnTimer(TIMER_RECONNECT);
    EXPECT_EQ(dlg->GetSessionMachine().GetReconnectCountdown(), 9);

    // Message-server login refused: closed, 30 s countdown while trading is logged in.
    dlg->GetSessionMachine().SetState(0, SESSION_LOGGED_IN);
    dlg->GetSessionMachine().SetState(1, SESSION_CONNECTED);
    dlg->OnLogin(1, 1);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(1), SESSION_IDLE);
    EXPECT_EQ(dlg->GetSessionMachine().GetMsgReconnectCountdown(), 30);
    EXPECT_TRUE(dlg->IsTimerActive(TIMER_MSG_RECONNECT));
    // A login result for a session that is not logging in changes nothing.
    dlg->OnLogin(1, 0);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(1), SESSION_IDLE);
}

TEST_F(TradeDispatcherTest, LoginTimeoutMovesOnAndGivesUpAfterTheRound)
{
    RecordingServer server; // answers HELLO, never the login
    // Written after the controller was created, so LoadServerLists has to read it again. The
    // CAFile entry makes the session accept the test certificate, which Connect does by hand in
    // other tests.
    WriteFile(dir.file("none.ini"),
              "[ZQGAMESVR]\ncount=1\nhost1=127.0.0.1\nport1=" + std::to_string(server.Port()) +
                  "\n[TLS]\nCAFile=" + testsupport::DealerCaFile() + "\n");
    dlg->LoadServerLists();
    dlg->GetHostRotation().SetHostIndex(0, 1);
    dlg->OnStartConnect(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return dlg->GetSessionMachine().GetState(0) == SESSION_CONNECTED; }));
    EXPECT_TRUE(dlg->IsTimerActive(TIMER_LOGIN0));
    EXPECT_TRUE(WaitUntil([&] { return server.Received(tradeproto::kReqLogin); }));
    dlg->OnTimer(TIMER_LOGIN0);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    // With a single host the round is over after one failure. This test does not turn
    // auto-reconnect on, so the controller gives up instead of starting the reconnect countdown.
    EXPECT_EQ(hooks.progress.back(), PROGRESS_GAVE_UP);
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_LOGIN0));
    EXPECT_FALSE(dlg->IsTimerActive(TIMER_RECONNECT));
    // Outside state 2 the time-out does nothing.
    hooks.progress.clear();
    dlg->OnTimer(TIMER_LOGIN0);
    EXPECT_TRUE(hooks.progress.empty());
}

// The main window needs three things, in whatever order they come: orders, positions and the last
// symbol page. Here the symbols come last, in two pages, and the window may open only with the
// second.
TEST_F(TradeDispatcherTest, HandOverWaitsForEveryListAndRefreshesOnceAfterASwitch)
{
    CSessionStateMachine& session = dlg->GetSessionMachine();
    session.SetAccountSwitch(true);
    // The account's lists arrive before the symbol list ends.
    session.OnOrdersComplete();
    session.OnPositionsComplete();
    EXPECT_EQ(hooks.mainWindowShown, 0);
    RAVN5_DATA_SYMBOL jpy;
    jpy.id = 41;
    jpy.Groupid = 7;
    jpy.Name = u"USDJPY.t";
    jpy.DipName = u"USDJPY";
    jpy.Source = u"USDJPY";
    jpy.Digits = 3;
    jpy.Enable = 1;
    jpy.type = 2;
    jpy.StopLevel = 50;
    jpy.PipsRatio = 10;
    // Copied from the yen record, so the group, type and StopLevel of 50 are the same and the
    // ratio alone explains the different stop levels below.
    RAVN5_DATA_SYMBOL gold = jpy;
    gold.id = 42;
    gold.Name = u"XAUUSD.t";
    gold.DipName = u"XAUUSD";
    gold.Source = u"XAUUSD";
    gold.Digits = 2;
    gold.PipsRatio = 0; // no ratio at all: 1, never a division by 0
    session.LoadAllSymbol({jpy}, false);
    EXPECT_EQ(hooks.mainWindowShown, 0);
    session.LoadAllSymbol({gold}, true);
    EXPECT_EQ(hooks.mainWindowShown, 1);
    EXPECT_EQ(hooks.windowsRefreshed, 1);
    EXPECT_FALSE(session.IsAccountSwitch());
    // Later calls only log.
    session.ShowMainWindow();
    session.LoadAllSymbol({}, true);
    EXPECT_EQ(hooks.mainWindowShown, 1);

    CSymbolParamMap& params = CSymbolParamMap::Instance();
    // Looked up without the ".t" that Name carries.
    auto p = params.Find("USDJPY");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->dPriceStep, 0.01); // yen: hundredths whatever the digits
    // StopLevel divided by PipsRatio: 50 / 10 = 5.
    EXPECT_DOUBLE_EQ(p->dStopLevel, 5.0);
    // Three digits give a point of 0.001, a tenth of the price step. Compared with a tolerance
    // because it is a computed floating-point value.
    EXPECT_NEAR(p->dPointSize, 0.001, 1e-12);
    auto g = params.Find("XAUUSD");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nPipRatio, 1u);
    // The ratio of 0 was replaced by 1, so 50 / 1 stays 50.
    EXPECT_DOUBLE_EQ(g->dStopLevel, 50.0);
    // An update keeps the record under the name it came with, and its lots.
    RAVN5_DATA_SYMBOL renamed = jpy;
    renamed.DipName = u"Yen";
    renamed.StopLevel = 100;
    session.ApplySymbolRecord(renamed);
    ASSERT_TRUE(params.Find("USDJPY"));
    // The new StopLevel of 100 is divided by the same ratio of 10, which shows that the existing
    // record was updated.
    EXPECT_DOUBLE_EQ(params.Find("USDJPY")->dStopLevel, 10.0);
    EXPECT_DOUBLE_EQ(params.Find("USDJPY")->dDefaultLots, InitialLotsOf(jpy)); // as the product's
    EXPECT_FALSE(params.Find("Yen"));
    // A symbol leaving the group leaves the map; one never added changes nothing.
    RAVN5_DATA_SYMBOL gone = gold;
    gone.Enable = 0;
    session.ApplySymbolRecord(gone);
    EXPECT_FALSE(params.Find("XAUUSD"));
    gone.id = 999;
    session.ApplySymbolRecord(gone);
    // A state reset empties the map.
    session.ResetTradeState();
    // The map is a singleton that outlives the controller, so entries left in it would be visible
    // to later tests.
    EXPECT_EQ(params.Size(), 0u);
}

TEST_F(TradeDispatcherTest, RefusedSwitchedLoginTellsTheUserAndEndsTheSwitch)
{
    CSessionStateMachine& session = dlg->GetSessionMachine();
    session.SetAccountSwitch(true);
    session.OnLoginRefused(tradeproto::kRetInvalidAccount);
    EXPECT_FALSE(session.IsAccountSwitch());
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_FALSE(hooks.messages[0].IsEmpty());
    // The first refusal already ended the switch, so this one is an ordinary refusal and adds no
    // message.
    session.OnLoginRefused(tradeproto::kRetInvalidAccount);
    EXPECT_EQ(hooks.messages.size(), 1u);
}

} // namespace

namespace {

// An account switch ends by its hand-over or by a refused login; either way a
// forced logout from another client is handled again afterwards.
TEST_F(TradeDispatcherTest, ForcedLogoutIsHandledAgainOnceASwitchEnds)
{
    // Each ending is run through the same steps below, and its name labels a failure.
    const std::pair<const char*, std::function<void(CSessionStateMachine&)>> endings[] = {
        {"hand-over",
         [](CSessionStateMachine& s) {
             s.OnOrdersComplete();
             s.OnPositionsComplete();
             s.LoadAllSymbol({}, true);
         }},
        {"refused", [](CSessionStateMachine& s) { s.OnLoginRefused(tradeproto::kRetInvalidAccount); }},
    };
    for (const auto& [name, end] : endings) {
        CSessionStateMachine& session = dlg->GetSessionMachine();
        // Both endings share one controller. Without this, the kick-out from the first pass would
        // satisfy the check in the second.
        session.SetKickedOut(false, 0);
        // What the switch sets when it starts the new login.
        g_bLoginSwitchingAccount = 1;
        session.SetAccountSwitch(true);
        // The global flag is deliberately not cleared here by the test. The logout pushed next
        // gets through only if the ending itself cleared it.
        end(session);
        EXPECT_FALSE(session.IsAccountSwitch()) << name;
        CTradeData::GetInstance()->PushCommand(
            std::make_unique<ravn5::CValueAckCmd>(tradeproto::kCmdForceLogout, 0, 1001, 1, 0, std::string()));
        dlg->OnTradeCommand(0, 0);
        EXPECT_TRUE(session.IsKickedOut()) << name;
        // Clears the global even when a check above failed, since EXPECT does not leave the loop.
        g_bLoginSwitchingAccount = 0;
    }
}

} // namespace
