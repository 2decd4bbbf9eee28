// What the demo gateway books: money of the account's currency (a closed
// position's profit, the balance it moves and the margin a position holds,
// for a product whose quote currency is the account's, one whose base
// currency is, and a cross of neither), and the trading day a settlement
// ends. The gateway runs in this process on a state file of the test's, and
// the test sets the prices.
#include "dealer/DealerConfig.h"
#include "dealer/FrameServer.h"
#include "dealer/Market.h"
#include "dealer/StateStore.h"
#include "dealer/TradeGateway.h"
#include "platform/TradeProtocol.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

using namespace tradeproto;
using testsupport::LoopbackClient;

namespace {

class GatewayBooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("RAVN5_DEALER");
        ASSERT_TRUE(bin);
        std::string error;
        ASSERT_TRUE(dealer::LoadDealerConfig(
            (std::filesystem::path(bin).parent_path() / "config" / "dealer.json").string(), cfg, error))
            << error;
        ASSERT_TRUE(market.Load(cfg.products, 7, error)) << error;
        ASSERT_TRUE(gateway.Start(cfg.accounts, state.file("dealer.db"), error)) << error;
        ASSERT_TRUE(trade.Listen("127.0.0.1", 0, error)) << error;
        ASSERT_TRUE(msg.Listen("127.0.0.1", 0, error)) << error;
        market.Step(now);
        thread = std::thread([this] {
            auto guard = asio::make_work_guard(io);
            io.run();
        });
        ASSERT_TRUE(client.Connect(trade.Port()) && client.Handshake());
        LoginReq req;
        req.account = "demo01";
        req.password = "Demo#2024";
        client.SendFrame(kReqLogin, 1, Encode(req));
        wire::Frame f;
        ASSERT_TRUE(Next(kCmdUserLoginInfo, f) && Decode(f.payload, login));
        ASSERT_EQ(login.ret, kRetOk);
    }
    void TearDown() override
    {
        asio::post(io, [this] {
            trade.Stop();
            msg.Stop();
            io.stop();
        });
        thread.join();
    }

    void OnIo(std::function<void()> fn)
    {
        std::promise<void> done;
        asio::post(io, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }
    bool Next(uint16_t cmd, wire::Frame& f)
    {
        while (client.ReceiveFrame(f, testsupport::kEventWaitMs))
            if (f.command == cmd) return true;
        return false;
    }
    template <class T>
    T NextRecord(uint16_t cmd)
    {
        wire::Frame f;
        T rec;
        EXPECT_TRUE(Next(cmd, f) && Decode(f.payload, rec)) << "command " << cmd;
        return rec;
    }
    SimpleResponse Send(uint16_t cmd, const Order& o)
    {
        client.SendFrame(cmd, ++seq, Encode(o));
        return NextRecord<SimpleResponse>(kCmdSimpleResponse);
    }
    // The product's bid jumps there, as a market move would take it.
    void MoveBid(const std::string& symbol, double bid)
    {
        const dealer::Product* p = market.FindBySymbol(symbol);
        ASSERT_TRUE(p) << symbol;
        bool moved = false;
        OnIo([&] { moved = market.MoveTo(p->codeId, bid, ++now); });
        ASSERT_TRUE(moved) << symbol << " to " << bid;
    }
    double Bid(const std::string& symbol)
    {
        double bid = 0, ask = 0;
        uint32_t t = 0;
        const dealer::Product* p = market.FindBySymbol(symbol);
        EXPECT_TRUE(p && market.CurrentQuote(p->codeId, bid, ask, t)) << symbol;
        return bid;
    }
    static double Cents(double x) { return std::round(x * 100.0) / 100.0; }
    Position Buy(const std::string& symbol, double lots)
    {
        Order o;
        o.symbol = symbol;
        o.dr = 1;
        o.type = kOrderMarket;
        o.volume = lots;
        EXPECT_EQ(Send(kReqPendOrder, o).ret, kRetOk) << symbol;
        return NextRecord<Position>(kCmdPositionAdd);
    }
    std::vector<Deal> TodaysDeals()
    {
        client.SendFrame(kReqDealTodayList, ++seq, Encode(PageReq{login.account.accId, 0}));
        return NextRecord<Page<Deal>>(kCmdDealTodayList).items;
    }

    testsupport::TempDir state;
    dealer::DealerConfig cfg;
    asio::io_context io;
    dealer::FrameServer trade{io, "trade"};
    dealer::FrameServer msg{io, "msg"};
    dealer::Market market;
    dealer::TradeGateway gateway{io, trade, msg, market};
    std::thread thread;
    LoopbackClient client;
    LoginInfo login;
    uint32_t now = 1700000000;
    uint32_t seq = 300;
};

// A buy of one lot opened, the price moved up, closed at market. demo01
// keeps its money in US dollars: the profit of a product quoted in another
// currency is that currency's amount at the dollar pair's bid (the side a
// buy closes on), as the client values the position while it is open; the
// margin is the lot's notional at the products' reference prices, in dollars.
TEST_F(GatewayBooksTest, ProfitBalanceAndMarginAreBookedInTheAccountsCurrency)
{
    const struct
    {
        const char* symbol;
        const char* kind;
        // The dollar pair of the quote currency, and whether its price is
        // dollars per unit (multiply) or units per dollar (divide).
        const char* pair;
        bool multiply;
    } cases[] = {
        {"EURUSD", "account currency as quote", nullptr, true},
        {"USDJPY", "account currency as base", "USDJPY", false},
        {"EURJPY", "neither (yen through USD/JPY)", "USDJPY", false},
        {"EURGBP", "neither (pound through GBP/USD)", "GBPUSD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + ", " + c.kind);
        const dealer::Product* p = market.FindBySymbol(c.symbol);
        ASSERT_TRUE(p);
        // Every product starts at its reference price, so the pairs convert
        // at the prices the margin is figured at.
        MoveBid(c.symbol, p->basePrice);
        if (c.pair) MoveBid(c.pair, market.FindBySymbol(c.pair)->basePrice);
        const Position opened = Buy(c.symbol, 1.0);
        ASSERT_NE(opened.posid, 0u);
        const Account afterOpen = NextRecord<Account>(kCmdAccountUpdate);

        double rate = 1;
        if (c.pair) {
            const double ref = market.FindBySymbol(c.pair)->basePrice;
            rate = c.multiply ? ref : 1.0 / ref;
        }
        const double perLot = std::round(p->basePrice * p->contractSize / 100.0 * rate);
        EXPECT_NEAR(afterOpen.margin, perLot, 0.005) << "the margin of one lot in dollars";

        // Up by a hundredth of the price; then the dollar pair moves too, so
        // the profit converts at the pair's price of the moment it is booked.
        MoveBid(c.symbol, p->basePrice * 1.01);
        if (c.pair) MoveBid(c.pair, market.FindBySymbol(c.pair)->basePrice * 1.02);
        const double closeBid = Bid(c.symbol);
        double closeRate = 1;
        if (c.pair) closeRate = c.multiply ? Bid(c.pair) : 1.0 / Bid(c.pair);
        Order close;
        close.symbol = c.symbol;
        close.type = kOrderMarket;
        close.pos = opened.posid;
        close.volume = opened.volume;
        ASSERT_EQ(Send(kReqPendOrder, close).ret, kRetOk);
        const Deal closing = NextRecord<Deal>(kCmdDealAdd);
        const Account afterClose = NextRecord<Account>(kCmdAccountUpdate);
        const double expected = Cents((closeBid - opened.price) * p->contractSize * closeRate);
        EXPECT_NEAR(closing.profit, expected, 0.011);
        EXPECT_NEAR(closing.aDst - closing.aSrc, closing.profit, 1e-6) << "the balance moves by the profit";
        EXPECT_NEAR(afterClose.balance, closing.aDst, 1e-6);
        EXPECT_NEAR(afterClose.margin, afterOpen.margin - perLot, 0.005) << "the close frees what the open held";
    }
}

// A close of part of a position: the dealer closes the lots asked for and
// keeps the rest open under the same ticket, open price and stops, with its
// share of the margin; lots it cannot close are refused with their reason
// and leave the position as it was. The rest closes later as a whole.
TEST_F(GatewayBooksTest, APartialCloseClosesTheLotsAskedForAndKeepsTheRestOpen)
{
    const dealer::Product* p = market.FindBySymbol("EURUSD");
    ASSERT_TRUE(p);
    MoveBid("EURUSD", p->basePrice);
    Order open;
    open.symbol = "EURUSD";
    open.dr = 1;
    open.type = kOrderMarket;
    open.volume = 0.15;
    open.sl = std::round((p->basePrice - 0.01) * 1e5) / 1e5;
    open.tp = std::round((p->basePrice + 0.01) * 1e5) / 1e5;
    ASSERT_EQ(Send(kReqPendOrder, open).ret, kRetOk);
    const Position opened = NextRecord<Position>(kCmdPositionAdd);
    ASSERT_NE(opened.posid, 0u);
    const Account afterOpen = NextRecord<Account>(kCmdAccountUpdate);

    Order close;
    close.type = kOrderMarket;
    close.pos = opened.posid;
    const struct
    {
        double lots;
        uint32_t ret;
    } refused[] = {
        {0.20, kRetVolumeAboveMax}, // more than the position holds
        {0.005, kRetVolumeBelowMin}, // below the product's minimum (0.01)
        {0.055, kRetVolumeStep}, // not on the product's step (0.01)
        {0, kRetInvalidVolume}, // a close that names no lots closes nothing
        {-0.05, kRetInvalidVolume},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.lots);
        close.volume = c.lots;
        EXPECT_EQ(Send(kReqPendOrder, close).ret, c.ret);
    }

    MoveBid("EURUSD", p->basePrice + 0.002);
    const double bid = Bid("EURUSD");
    close.volume = 0.05;
    ASSERT_EQ(Send(kReqPendOrder, close).ret, kRetOk);
    const Order order = NextRecord<Order>(kCmdOrderAdd);
    EXPECT_EQ(order.type, kOrderMarketClose);
    EXPECT_DOUBLE_EQ(order.volume, 0.05) << "the close order names the lots closed";
    const Position rest = NextRecord<Position>(kCmdPositionUpdate);
    EXPECT_EQ(rest.posid, opened.posid);
    EXPECT_EQ(rest.status, 1) << "the rest stays open";
    EXPECT_DOUBLE_EQ(rest.volume, 0.10);
    EXPECT_DOUBLE_EQ(rest.price, opened.price);
    EXPECT_DOUBLE_EQ(rest.sl, open.sl);
    EXPECT_DOUBLE_EQ(rest.tp, open.tp);
    const Deal part = NextRecord<Deal>(kCmdDealAdd);
    EXPECT_EQ(part.posid, opened.posid);
    EXPECT_DOUBLE_EQ(part.volume, 0.05);
    EXPECT_NEAR(part.profit, Cents((bid - opened.price) * p->contractSize * 0.05), 0.011);
    const Account afterPart = NextRecord<Account>(kCmdAccountUpdate);
    EXPECT_NEAR(afterPart.margin, afterOpen.margin * 2.0 / 3.0, 0.011) << "the rest holds its share of the margin";

    // The books on disk hold the same: the rest open, two deals.
    {
        dealer::StateStore stored;
        dealer::TradingState st;
        std::string error;
        ASSERT_TRUE(stored.Open(state.file("dealer.db"), error)) << error;
        ASSERT_TRUE(stored.Load(st, error)) << error;
        ASSERT_EQ(st.positions.count(opened.posid), 1u);
        EXPECT_DOUBLE_EQ(st.positions[opened.posid].p.volume, 0.10);
        ASSERT_EQ(st.deals.size(), 2u);
        EXPECT_DOUBLE_EQ(st.deals.back().second.volume, 0.05);
    }

    close.volume = 0.10;
    ASSERT_EQ(Send(kReqPendOrder, close).ret, kRetOk);
    const Position gone = NextRecord<Position>(kCmdPositionUpdate);
    EXPECT_EQ(gone.status, 2);
    EXPECT_DOUBLE_EQ(NextRecord<Deal>(kCmdDealAdd).volume, 0.10);
    EXPECT_NEAR(NextRecord<Account>(kCmdAccountUpdate).margin, 0.0, 0.011) << "nothing is held any more";
}

// A settlement ends the trading day: the logged-in client is told, today's
// deals start afresh (also for the dealer started again on its state), while
// positions and the balance stay.
TEST_F(GatewayBooksTest, TheSettlementStartsANewTradingDay)
{
    const Position held = Buy("XAUUSD", 0.1);
    ASSERT_NE(held.posid, 0u);
    ASSERT_EQ(TodaysDeals().size(), 1u);
    int told = -1;
    OnIo([&] { told = gateway.Settle(1); });
    EXPECT_EQ(told, 1);
    const Settlement notice = NextRecord<Settlement>(kCmdSettlement);
    EXPECT_EQ(notice.value, 1u) << "the weekend flag";
    EXPECT_GT(notice.time, 0);
    EXPECT_TRUE(TodaysDeals().empty());
    const Position next = Buy("EURUSD", 0.1);
    const std::vector<Deal> today = TodaysDeals();
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today.front().posid, next.posid);

    dealer::StateStore stored;
    dealer::TradingState st;
    std::string error;
    ASSERT_TRUE(stored.Open(state.file("dealer.db"), error)) << error;
    ASSERT_TRUE(stored.Load(st, error)) << error;
    ASSERT_EQ(st.deals.size(), 1u) << "the settled day's deal came back as today's";
    EXPECT_EQ(st.deals.front().second.id, today.front().id);
    EXPECT_EQ(st.positions.size(), 2u);
    EXPECT_GT(st.nextDeal, today.front().id);
}

// A benchmark's book is the account's own: the positions opened at the ask
// and the limit orders placed below the bid reach the logged-in client as
// its own orders would, and stay in the trading state. A book the gateway
// cannot make is refused with its reason, and opens nothing.
TEST_F(GatewayBooksTest, ABookFilledForABenchmarkIsTheAccountsOwn)
{
    const dealer::Product* p = market.FindBySymbol("EURUSD");
    ASSERT_TRUE(p);
    MoveBid("EURUSD", p->basePrice);
    const double bid = Bid("EURUSD");
    const struct
    {
        const char* account;
        const char* symbol;
        double lots;
        const char* why;
    } refused[] = {
        {"nobody", "EURUSD", 0.01, "no such account"},
        {"demo01", "NOSUCH", 0.01, "the symbol does not trade those lots now"},
        {"demo01", "EURUSD", 0.001, "the symbol does not trade those lots now"},
    };
    for (const auto& r : refused) {
        bool filled = true;
        std::string why;
        OnIo([&] { filled = gateway.FillBookForDemo(r.account, r.symbol, 2, r.lots, 2, why); });
        EXPECT_FALSE(filled) << r.account << " " << r.symbol;
        EXPECT_EQ(why, r.why);
    }

    bool filled = false;
    std::string why;
    OnIo([&] { filled = gateway.FillBookForDemo("demo01", "EURUSD", 3, 0.02, 2, why); });
    ASSERT_TRUE(filled) << why;
    for (int i = 0; i < 3; ++i) {
        const Position pos = NextRecord<Position>(kCmdPositionAdd);
        EXPECT_EQ(pos.symbol, "EURUSD");
        EXPECT_DOUBLE_EQ(pos.volume, 0.02) << "a refused book opened a position";
        EXPECT_GT(pos.price, bid) << "a buy opens at the ask";
    }
    std::vector<Order> placed;
    while (placed.size() < 2) {
        const Order o = NextRecord<Order>(kCmdOrderAdd);
        if (o.type != kOrderLimit) continue; // the filled market orders come first
        EXPECT_EQ(o.status, kOrderPlaced);
        EXPECT_LT(o.price, bid);
        if (!placed.empty()) {
            EXPECT_LT(o.price, placed.back().price) << "each further below the market";
        }
        placed.push_back(o);
    }

    // An account that never logged in starts from its configured balance,
    // as at its first login.
    dealer::TradeAccount second;
    bool known = false;
    OnIo([&] { known = gateway.FindAccount("demo02", second); });
    ASSERT_TRUE(known);
    OnIo([&] { filled = gateway.FillBookForDemo("demo02", "EURUSD", 1, 0.01, 0, why); });
    EXPECT_TRUE(filled) << why;

    dealer::StateStore stored;
    dealer::TradingState st;
    std::string error;
    ASSERT_TRUE(stored.Open(state.file("dealer.db"), error)) << error;
    ASSERT_TRUE(stored.Load(st, error)) << error;
    EXPECT_EQ(st.positions.size(), 4u);
    EXPECT_EQ(st.orders.size(), 2u);
    ASSERT_EQ(st.balances.count(second.accountId), 1u);
    EXPECT_DOUBLE_EQ(st.balances.at(second.accountId).balance, second.balance);
    EXPECT_GT(st.balances.at(second.accountId).margin, 0.0);
}

} // namespace

// A price moved through the demo control stays moved: the walk goes on from
// it (the same steps as the unmoved walk, a jump higher) instead of snapping
// back at the next second.
TEST(DemoMarket, AMovedPriceWalksOnFromWhereItWasMoved)
{
    const char* bin = std::getenv("RAVN5_DEALER");
    ASSERT_TRUE(bin);
    dealer::DealerConfig cfg;
    std::string error;
    ASSERT_TRUE(dealer::LoadDealerConfig((std::filesystem::path(bin).parent_path() / "config" / "dealer.json").string(),
                                         cfg, error))
        << error;
    dealer::Market moved, unmoved;
    ASSERT_TRUE(moved.Load(cfg.products, 7, error)) << error;
    ASSERT_TRUE(unmoved.Load(cfg.products, 7, error)) << error;
    const dealer::Product* gold = moved.FindBySymbol("XAUUSD");
    ASSERT_TRUE(gold);
    const uint32_t start = 1'750'000'000;
    moved.Step(start);
    unmoved.Step(start);
    double bid = 0, ask = 0;
    uint32_t t = 0;
    ASSERT_TRUE(moved.CurrentQuote(gold->codeId, bid, ask, t));
    ASSERT_TRUE(moved.MoveTo(gold->codeId, bid * 1.02, start + 1));
    for (uint32_t second = start + 2; second < start + 120; second += 7) {
        moved.Step(second);
        unmoved.Step(second);
        double walked = 0, plain = 0;
        ASSERT_TRUE(moved.CurrentQuote(gold->codeId, walked, ask, t));
        ASSERT_TRUE(unmoved.CurrentQuote(gold->codeId, plain, ask, t));
        EXPECT_NEAR(walked / plain, 1.02, 0.002) << "at second " << second - start;
    }
}

// The dealing desk's controls that a client's waits are walked with: an
// answer held (the order is carried out and the client hears nothing of it
// until the desk lets the answer go, once, while its next request is
// answered), the company's order delay sent
// to the logged-in client, and a holiday of one product for the rest of
// today (named by its quote code, as the client matches it): its orders are
// refused with the holiday's code while another product trades.
TEST_F(GatewayBooksTest, TheDesksHeldAnswerOrderDelayAndHolidayReachTheClientAsSaid)
{
    OnIo([&] { gateway.HoldAnswers(1); });
    Order o;
    o.symbol = "EURUSD";
    o.dr = 1;
    o.type = kOrderMarket;
    o.volume = 0.1;
    client.SendFrame(kReqPendOrder, ++seq, Encode(o));
    const uint32_t heldSeq = seq;
    const uint32_t uid = login.userId;
    client.SendFrame(kReqKeepLive, ++seq, EncodeU32(uid));
    wire::Frame f;
    while (client.ReceiveFrame(f, testsupport::kEventWaitMs) && f.command != kCmdKeepalive)
        EXPECT_TRUE(f.command != kCmdSimpleResponse && f.command != kCmdPositionAdd && f.command != kCmdDealAdd &&
                    f.command != kCmdAccountUpdate)
            << "the held order was answered with command " << f.command;
    ASSERT_EQ(f.command, kCmdKeepalive);
    ASSERT_EQ(TodaysDeals().size(), 1u) << "the held order was not carried out";
    int sent = 0;
    OnIo([&] { sent = gateway.ReleaseAnswers(); });
    EXPECT_GE(sent, 2) << "the answer and the new position";
    ASSERT_TRUE(Next(kCmdSimpleResponse, f));
    EXPECT_EQ(f.requestNo, heldSeq);
    OnIo([&] { sent = gateway.ReleaseAnswers(); });
    EXPECT_EQ(sent, 0) << "an answer went twice";
    EXPECT_NE(Buy("EURUSD", 0.1).posid, 0u) << "the next order went unanswered too";

    int told = -1;
    OnIo([&] { told = gateway.SetOrderDelay(4); });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(NextRecord<CompanyGet>(kCmdCompanyGet).kind, 4u);

    OnIo([&] { told = gateway.CloseForToday({"NOSUCH"}); });
    EXPECT_EQ(told, -1);
    OnIo([&] { told = gateway.CloseForToday({"XAUUSD"}); });
    EXPECT_EQ(told, 1);
    const Holiday h = NextRecord<Holiday>(kCmdHolidayAdd);
    EXPECT_EQ(h.symbols, market.FindBySymbol("XAUUSD")->code);
    const int64_t nowReal = static_cast<int64_t>(std::time(nullptr));
    EXPECT_TRUE(h.enable && h.fromTime <= nowReal && nowReal <= h.toTime);
    o.symbol = "XAUUSD";
    EXPECT_EQ(Send(kReqPendOrder, o).ret, 63u) << "a gold order on gold's holiday";
    EXPECT_NE(Buy("EURUSD", 0.1).posid, 0u);
}

// An account of a group that trades under quote codes names gold 101: its
// order for 101 is booked as gold and reported back as 101, and the symbol
// its group does not trade under is an unknown product to it.
TEST_F(GatewayBooksTest, AGroupTradingUnderQuoteCodesIsAnsweredInThem)
{
    LoopbackClient pm;
    ASSERT_TRUE(pm.Connect(trade.Port()) && pm.Handshake());
    LoginReq req;
    req.account = "pm01";
    req.password = "Demo#2026";
    pm.SendFrame(kReqLogin, 1, Encode(req));
    auto next = [&](uint16_t cmd, wire::Frame& f) {
        while (pm.ReceiveFrame(f, testsupport::kEventWaitMs))
            if (f.command == cmd) return true;
        return false;
    };
    wire::Frame f;
    LoginInfo info;
    ASSERT_TRUE(next(kCmdUserLoginInfo, f) && Decode(f.payload, info));
    ASSERT_EQ(info.ret, kRetOk);
    const std::string goldCode = market.FindBySymbol("XAUUSD")->code;

    Order o;
    o.dr = 1;
    o.type = kOrderMarket;
    o.volume = 0.1;
    const struct
    {
        std::string name;
        uint8_t ret;
    } cases[] = {{goldCode, kRetOk}, {"XAUUSD", kRetUnknownSymbol}};
    for (const auto& c : cases) {
        o.symbol = c.name;
        pm.SendFrame(kReqPendOrder, ++seq, Encode(o));
        SimpleResponse r;
        ASSERT_TRUE(next(kCmdSimpleResponse, f) && Decode(f.payload, r)) << c.name;
        EXPECT_EQ(r.ret, c.ret) << c.name;
    }
    std::vector<Deal> booked;
    OnIo([&] { booked = gateway.DealsOf(info.account.accId); });
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_EQ(booked.front().symbol, "XAUUSD");
    pm.SendFrame(kReqPositionList, ++seq, Encode(PageReq{info.account.accId, 0}));
    Page<Position> held;
    ASSERT_TRUE(next(kCmdPositionList, f) && Decode(f.payload, held));
    ASSERT_EQ(held.items.size(), 1u);
    EXPECT_EQ(held.items.front().symbol, goldCode);
}
