// The dealer keeps its trading state: killed with SIGKILL and started again on
// the same state folder it has the account's balance, positions, orders and
// deals, and goes on with its ids; a fresh folder starts empty.
#include "dealer/Dealer.h"
#include "dealer/DealerConfig.h"
#include "dealer/FrameServer.h"
#include "dealer/Market.h"
#include "dealer/StateStore.h"
#include "dealer/TradeGateway.h"
#include "platform/TradeProtocol.h"
#include "support/DealerProcess.h"

#include <asio/io_context.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace tradeproto;
using testsupport::DealerProcess;
using testsupport::LoopbackClient;

namespace {

// Checks that trading state survives a dealer's end, at two levels: through a running dealer
// process over its trade port, and directly on the state store, the gateway and the dealer class.
// For the process tests a small client logs in, sends orders and reads lists on one connection. It
// drops frames it is not waiting for, so records must be asked for in the order they arrive. The
// kill test takes a snapshot of the account before and after and compares the two. The store tests
// write in one scope and read through a new store in a later one, so what they see comes from the
// database file.
class TradeClient
{
public:
    // True means only that a login answer came and could be decoded. A refusal may come back the
    // same way, so callers look at info.ret as well.
    bool Login(uint16_t port, const std::string& name, const std::string& password, LoginInfo& info)
    {
        if (!m_c.Connect(port) || !m_c.Handshake()) return false;
        LoginReq req;
        req.account = name;
        req.password = password;
        m_c.SendFrame(kReqLogin, ++m_seq, Encode(req));
        wire::Frame f;
        return Next(kCmdUserLoginInfo, f) && Decode(f.payload, info);
    }
    // Frames with another command are read and thrown away, and a later call cannot get them back.
    // The time limit holds for one frame, so a stream of other frames can make the whole wait
    // longer.
    bool Next(uint16_t cmd, wire::Frame& f)
    {
        while (m_c.ReceiveFrame(f, testsupport::kEventWaitMs))
            if (f.command == cmd) return true;
        return false;
    }
    // A record that does not come or cannot be decoded marks the test as failed but does not end
    // it: the caller goes on with whatever rec holds by then.
    template <class T>
    T NextRecord(uint16_t cmd)
    {
        wire::Frame f;
        T rec;
        EXPECT_TRUE(Next(cmd, f) && Decode(f.payload, rec)) << "command " << cmd;
        return rec;
    }
    // Sends one request and waits for the simple response with the same number. Pushed records
    // that come before that response are lost, so a NextRecord after a request finds only what
    // follows the response. Without an answer ret stays 0xFF.
    SimpleResponse Request(uint16_t cmd, const std::vector<uint8_t>& payload)
    {
        m_c.SendFrame(cmd, ++m_seq, payload);
        SimpleResponse r;
        r.ret = 0xFF;
        wire::Frame f;
        // A response to some other request is passed over, so a late answer is not taken for this
        // one.
        while (Next(kCmdSimpleResponse, f))
            if (f.requestNo == m_seq) {
                EXPECT_TRUE(Decode(f.payload, r));
                break;
            }
        return r;
    }
    // A market order, tried again while the market has no first price yet.
    SimpleResponse Market(const std::string& symbol, uint8_t dr, double volume, uint32_t closing = 0)
    {
        Order o;
        o.symbol = symbol;
        o.dr = dr;
        o.type = kOrderMarket;
        o.volume = volume;
        // Zero opens a new position; otherwise this is the id of the position to close, and the
        // tests then pass an empty symbol and direction 0.
        o.pos = closing;
        SimpleResponse r;
        // Up to 30 s: the first price is the event, and a loaded machine may
        // start the walk late.
        for (int i = 0; i < 600; ++i) {
            // Each try is a new request with a new number. 600 tries with 50 ms between them give
            // the 30 s; after the last one the caller gets kRetMarketClosed.
            r = Request(kReqPendOrder, Encode(o));
            if (r.ret != kRetMarketClosed) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return r;
    }
    // Collects a paged list. The first request asks from offset 0, each later one from the offset
    // the page before it gave, until a page says it is finished. A missing or unreadable page
    // fails the test and returns the items gathered so far.
    template <class T>
    std::vector<T> List(uint16_t req, uint16_t answer, uint32_t account)
    {
        std::vector<T> all;
        for (uint32_t offset = 0;;) {
            m_c.SendFrame(req, ++m_seq, Encode(PageReq{account, offset}));
            wire::Frame f;
            Page<T> page;
            if (!Next(answer, f) || !Decode(f.payload, page)) {
                ADD_FAILURE() << "no page of list " << req;
                return all;
            }
            all.insert(all.end(), page.items.begin(), page.items.end());
            if (page.finished) return all;
            offset = page.offset;
        }
    }

private:
    LoopbackClient m_c;
    // Raised before each send, so the first request is number 101 and no two on this connection
    // share a number.
    uint32_t m_seq = 100;
};

struct Snapshot
{
    Account account;
    std::vector<Position> positions;
    std::vector<Order> orders;
    std::vector<Deal> deals;
};

// The lists are asked for now, but the account comes from the login answer. Balance and margin are
// therefore as old as info, and a current snapshot needs a login just before it.
Snapshot Read(TradeClient& c, const LoginInfo& info)
{
    Snapshot s;
    s.account = info.account;
    s.positions = c.List<Position>(kReqPositionList, kCmdPositionList, info.account.accId);
    s.orders = c.List<Order>(kReqOrderList, kCmdOrderList, info.account.accId);
    s.deals = c.List<Deal>(kReqDealTodayList, kCmdDealTodayList, info.account.accId);
    return s;
}

} // namespace

TEST(DealerState, KilledDealerRestartsWhereItStopped)
{
    DealerProcess dealer(5);
    ASSERT_TRUE(dealer.Ready());
    Snapshot before;
    // Both ids are needed after the kill, so they live outside the scope that holds the clients.
    uint32_t kept = 0, lastOrder = 0;
    {
        TradeClient c;
        LoginInfo info;
        ASSERT_TRUE(c.Login(dealer.TradePort(), "demo01", "Demo#2024", info));
        ASSERT_EQ(info.ret, kRetOk);
        // Two positions, one closed again (a profit or loss on the balance),
        // and a resting order.
        const SimpleResponse first = c.Market("XAUUSD", 1, 0.1);
        ASSERT_EQ(first.ret, kRetOk);
        kept = c.NextRecord<Position>(kCmdPositionAdd).posid;
        ASSERT_EQ(c.Market("XAGUSD", 2, 0.2).ret, kRetOk);
        const uint32_t closing = c.NextRecord<Position>(kCmdPositionAdd).posid;
        ASSERT_EQ(c.Market("", 0, 0.2, closing).ret, kRetOk);
        // The deals of the two openings were dropped while later answers were awaited, so the next
        // deal record belongs to the closing.
        const Deal closed = c.NextRecord<Deal>(kCmdDealAdd);
        EXPECT_EQ(closed.posid, closing);
        Order limit;
        limit.symbol = "XAUUSD";
        limit.dr = 2;
        limit.type = kOrderLimit;
        limit.volume = 0.3;
        limit.price = 5000; // a sell limit far above the market: rests
        const SimpleResponse placed = c.Request(kReqPendOrder, Encode(limit));
        ASSERT_EQ(placed.ret, kRetOk);
        lastOrder = placed.id;
        // What a new login shows is what must come back.
        TradeClient again;
        // This login overwrites info, which was filled before any trade; the snapshot would
        // otherwise hold the old balance.
        ASSERT_TRUE(again.Login(dealer.TradePort(), "demo01", "Demo#2024", info));
        before = Read(again, info);
    }
    ASSERT_EQ(before.positions.size(), 1u);
    ASSERT_EQ(before.orders.size(), 1u);
    // Two openings and one closing make three deals; the resting limit order makes none.
    ASSERT_EQ(before.deals.size(), 3u);
    EXPECT_NE(before.account.balance, 100000.0) << "the closed position changed the balance";
    EXPECT_GT(before.account.margin, 0);

    dealer.Kill();
    ASSERT_TRUE(dealer.Restart()) << dealer.Stderr();

    TradeClient c;
    LoginInfo info;
    ASSERT_TRUE(c.Login(dealer.TradePort(), "demo01", "Demo#2024", info));
    ASSERT_EQ(info.ret, kRetOk);
    const Snapshot after = Read(c, info);
    EXPECT_DOUBLE_EQ(after.account.balance, before.account.balance);
    EXPECT_DOUBLE_EQ(after.account.margin, before.account.margin);
    ASSERT_EQ(after.positions.size(), 1u);
    EXPECT_EQ(after.positions[0].posid, kept);
    EXPECT_EQ(after.positions[0].symbol, "XAUUSD");
    EXPECT_DOUBLE_EQ(after.positions[0].price, before.positions[0].price);
    EXPECT_DOUBLE_EQ(after.positions[0].volume, 0.1);
    ASSERT_EQ(after.orders.size(), 1u);
    EXPECT_EQ(after.orders[0].id, lastOrder);
    EXPECT_DOUBLE_EQ(after.orders[0].price, 5000);
    ASSERT_EQ(after.deals.size(), before.deals.size());
    for (size_t i = 0; i < after.deals.size(); ++i) {
        // Compared index by index, so the deals must also come back in the same order.
        EXPECT_EQ(after.deals[i].id, before.deals[i].id);
        EXPECT_EQ(after.deals[i].posid, before.deals[i].posid);
        EXPECT_DOUBLE_EQ(after.deals[i].profit, before.deals[i].profit);
    }

    // The ids go on: nothing from before the kill is handed out again.
    const SimpleResponse next = c.Market("XAUUSD", 1, 0.1);
    ASSERT_EQ(next.ret, kRetOk);
    EXPECT_GT(next.id, lastOrder);
    const Position p = c.NextRecord<Position>(kCmdPositionAdd);
    // Taking the opening's deal here also clears the way for the last check, where the next deal
    // record has to be the one of the closing.
    const Deal d = c.NextRecord<Deal>(kCmdDealAdd);
    for (const Deal& old : before.deals) {
        // The old deals include those of the closed position, so its id may not come back either,
        // although no open position holds it any more.
        EXPECT_GT(p.posid, old.posid);
        EXPECT_GT(d.id, old.id);
    }
    // A position from before the kill is the same one: closing it by its id works.
    ASSERT_EQ(c.Market("", 0, 0.1, kept).ret, kRetOk);
    EXPECT_EQ(c.NextRecord<Deal>(kCmdDealAdd).posid, kept);
}

// The first dealer keeps running to the end: its position shows that the second one's empty list
// is its own, and its hold on the folder is what the third one runs into.
TEST(DealerState, EachDealerStartsOnAFreshStateAndOneStateHasOneDealer)
{
    DealerProcess one(5);
    ASSERT_TRUE(one.Ready());
    {
        TradeClient c;
        LoginInfo info;
        ASSERT_TRUE(c.Login(one.TradePort(), "demo02", "Demo#2025", info));
        ASSERT_EQ(c.Market("XAGUSD", 1, 0.01).ret, kRetOk);
    }
    DealerProcess two(5);
    ASSERT_TRUE(two.Ready());
    EXPECT_NE(two.StateDir(), one.StateDir());
    TradeClient c;
    LoginInfo info;
    ASSERT_TRUE(c.Login(two.TradePort(), "demo02", "Demo#2025", info));
    EXPECT_TRUE(c.List<Position>(kReqPositionList, kCmdPositionList, info.account.accId).empty());

    // A second dealer on a state folder in use refuses to start: it would
    // hand out the same ids.
    const char* bin = std::getenv("RAVN5_DEALER");
    ASSERT_TRUE(bin);
    dealer::DealerConfig cfg;
    std::string error;
    ASSERT_TRUE(dealer::LoadDealerConfig((std::filesystem::path(bin).parent_path() / "config" / "dealer.json").string(),
                                         cfg, error))
        << error;
    // With zero ports the start does not depend on fixed port numbers being free, which leaves the
    // state folder as the thing to fail on. The error text is checked for it below.
    cfg.portTrade = cfg.portMsg = cfg.portQuote = cfg.portWeb = 0;
    cfg.stateDir = one.StateDir();
    dealer::Dealer clash(cfg);
    EXPECT_FALSE(clash.Start(error));
    EXPECT_NE(error.find("in use by another dealer"), std::string::npos) << error;
}

// The first store goes out of scope before the second opens the same path, so the values loaded
// are those that were committed.
TEST(DealerState, StoreKeepsCreatedAccountsAndRefusesOtherSchemas)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("dealer.db");
    dealer::TradeAccount a;
    a.name = "newdemo";
    a.salt.assign(8, 1);
    a.hash.assign(32, 2);
    a.userId = 77;
    a.accountId = 70001;
    a.balance = 5000;
    {
        dealer::StateStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, error)) << error;
        ASSERT_TRUE(store.Begin());
        store.AddCreatedAccount(a);
        // Of these, 2000 is read back below as nextOrder and 10000 as nextDeal.
        store.PutNextIds(2000, 6000, 10000);
        ASSERT_TRUE(store.Commit());
        // A change that fails part-way leaves nothing behind.
        ASSERT_TRUE(store.Begin());
        // This write has nothing wrong with it by itself. It must still vanish with the failed one
        // after it, which the empty balances after loading show.
        store.PutBalance(70001, 1, 0);
        store.AddCreatedAccount(a); // the name is taken
        // The write calls are not checked one by one; a failure among them shows in the result of
        // Commit.
        EXPECT_FALSE(store.Commit());
    }
    dealer::StateStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, error)) << error;
    dealer::TradingState st;
    ASSERT_TRUE(store.Load(st, error)) << error;
    ASSERT_EQ(st.createdAccounts.size(), 1u);
    EXPECT_EQ(st.createdAccounts[0].name, "newdemo");
    EXPECT_EQ(st.createdAccounts[0].hash, a.hash);
    EXPECT_EQ(st.nextOrder, 2000u);
    EXPECT_EQ(st.nextDeal, 10000u);
    EXPECT_TRUE(st.balances.empty());
    // The same store object is used for the next Open, so it lets go of the first database before
    // that.
    store.Close();

    testsupport::WriteFile(dir.file("other.db"), "not a database at all, not even close to one........");
    EXPECT_FALSE(store.Open(dir.file("other.db"), error));
}

// A pending order keeps its validity and stop distances across a restart;
// a state of the first schema (without them) opens and reads them as 0.
TEST(DealerState, PendingOrdersKeepValidityAndStopDistances)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("old.db");
    {
        // The old state is built with SQLite directly, since the store would create its present
        // schema. The table has no columns for validity, usedip, losspoint or winpoint, and
        // user_version marks it as version 1.
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
        const char* old =
            "CREATE TABLE orders(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
            " seq INTEGER NOT NULL, pos INTEGER NOT NULL, dr INTEGER NOT NULL, type INTEGER NOT NULL,"
            " status INTEGER NOT NULL, symbol TEXT NOT NULL, comment TEXT NOT NULL, price REAL NOT NULL,"
            " volume REAL NOT NULL, sl REAL NOT NULL, tp REAL NOT NULL, time INTEGER NOT NULL);"
            "INSERT INTO orders VALUES(5, 70001, 77, 1, 0, 1, 2, 1, 'XAUUSD', '', 1800.5, 1, 0, 0, 100);"
            "PRAGMA user_version=1;";
        // A failure here does not leave the test at once, so the database is still closed below.
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, old, nullptr, nullptr, nullptr));
        sqlite3_close(db);
    }
    tradeproto::Order o;
    o.id = 6;
    o.accountId = 70001;
    o.dr = 2;
    o.type = tradeproto::kOrderStop;
    o.symbol = "XAUUSD";
    o.price = 1790;
    o.volume = 2;
    o.validity = 2;
    o.usedip = 1;
    o.losspoint = 150;
    // 65000 is above 32767, so a value squeezed into a signed 16-bit number on the way would not
    // come back equal.
    o.winpoint = 65000;
    {
        dealer::StateStore store;
        std::string error;
        // This Open meets the old schema, and the new order is then written beside the old row.
        // The second store below reads both from the converted file.
        ASSERT_TRUE(store.Open(path, error)) << error;
        ASSERT_TRUE(store.Begin());
        store.PutOrder(o);
        ASSERT_TRUE(store.Commit());
    }
    dealer::StateStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, error)) << error;
    dealer::TradingState st;
    ASSERT_TRUE(store.Load(st, error)) << error;
    ASSERT_EQ(st.orders.size(), 2u);
    // Orders are looked up by id: 5 is the row written by hand, 6 the one stored through PutOrder.
    const tradeproto::Order& before = st.orders.at(5);
    EXPECT_EQ(before.price, 1800.5);
    EXPECT_EQ(before.validity, 0);
    EXPECT_EQ(before.losspoint, 0);
    const tradeproto::Order& after = st.orders.at(6);
    EXPECT_EQ(after.validity, 2);
    EXPECT_EQ(after.usedip, 1);
    EXPECT_EQ(after.losspoint, 150);
    EXPECT_EQ(after.winpoint, 65000);
}

TEST(DealerState, CreatedAccountsComeBackAfterARestart)
{
    const char* bin = std::getenv("RAVN5_DEALER");
    ASSERT_TRUE(bin);
    dealer::DealerConfig cfg;
    std::string error;
    ASSERT_TRUE(dealer::LoadDealerConfig((std::filesystem::path(bin).parent_path() / "config" / "dealer.json").string(),
                                         cfg, error))
        << error;
    testsupport::TempDir dir;
    dealer::TradeAccount a;
    a.name = "newdemo";
    a.salt.assign(8, 3);
    a.hash = std::vector<uint8_t>(32, 4);
    a.userId = 1099;
    a.accountId = 59999;
    // Everything that holds the database is made inside the loop and destroyed at the end of a
    // pass. The second pass thus starts a new gateway on the file of the first, and only there is
    // "newdemo" already known.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        asio::io_context io;
        dealer::FrameServer trade(io, "trade"), msg(io, "msg");
        dealer::Market market;
        ASSERT_TRUE(market.Load(cfg.products, 1, error)) << error;
        dealer::TradeGateway gateway(io, trade, msg, market);
        ASSERT_TRUE(gateway.Start(cfg.accounts, dir.file("dealer.db"), error)) << error;
        // Taken in the second run: it was stored in the first.
        EXPECT_EQ(gateway.CreateAccount(a, error), run == 0) << error;
        dealer::TradeAccount clash = a;
        clash.name = "demo01";
        // The account id differs from the one just used, so the refusal does not rest on a
        // repeated account id.
        clash.accountId = 12345;
        EXPECT_FALSE(gateway.CreateAccount(clash, error)) << "a configured name";
    }
    asio::io_context io;
    dealer::FrameServer trade(io, "trade"), msg(io, "msg");
    dealer::Market market;
    dealer::TradeGateway gateway(io, trade, msg, market);
    // SQLite creates a missing file but not missing folders, so this path cannot be opened.
    EXPECT_FALSE(gateway.Start(cfg.accounts, dir.file("missing/folder/dealer.db"), error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// A stored id at the end of the id range (or beyond it, as a damaged or
// edited state may hold) leaves no next id: the state is refused with the
// reason instead of handing an id out twice. Found by the state's fuzz target.
TEST(DealerState, IdsThatLeaveNoNextIdAreRefused)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("dealer.db");
    {
        // Opening an empty path once creates the tables that the plain INSERT statements below
        // need.
        dealer::StateStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, error)) << error;
    }
    // Each case has one id without a successor in 32 bits: 4294967295 plus one wraps to 0, and
    // 8589934592 is twice 2^32, so it is out of range already. The third case has an ordinary deal
    // id, 9001, so that only its position id can be the cause.
    const struct
    {
        const char* rows;
        const char* reason;
    } cases[] = {
        {"INSERT INTO orders(id,account_id,user_id,seq,pos,dr,type,status,symbol,comment,price,volume,sl,tp,time)"
         " VALUES(4294967295,1,1,1,0,1,2,0,'XAUUSD','',2000,0.1,0,0,0)",
         "an order id"},
        {"INSERT INTO deals VALUES(8589934592,1,5001,1,0,0,'XAUUSD','',0.1,2000,2000,0,0,0,0,0,0,0)", "a deal id"},
        {"INSERT INTO deals VALUES(9001,1,4294967295,1,0,0,'XAUUSD','',0.1,2000,2000,0,0,0,0,0,0,0)",
         "a deal's position id"},
        {"INSERT INTO positions VALUES(4294967295,1,0,1,1,1,0,'XAUUSD','',0.1,2000,2000,0,0,0,0,0)", "a position id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The cases share one file. Without this the bad row of the case before would still be
        // there and could be the one refused.
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM orders; DELETE FROM deals; DELETE FROM positions;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, c.rows, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        dealer::StateStore store;
        std::string error;
        // Opening succeeds even with the bad row in place; the ids are judged when the state is
        // loaded.
        ASSERT_TRUE(store.Open(path, error)) << error;
        dealer::TradingState st;
        EXPECT_FALSE(store.Load(st, error));
        // The reason is the start of the message, as in "an order id at the end of the id range",
        // so a refusal over another kind of id does not pass.
        EXPECT_NE(error.find(std::string(c.reason) + " at the end of the id range"), std::string::npos) << error;
    }
}
