// The demo gateway in-process, with the market stepped by the test: pending
// orders trigger when the price crosses, take-profit closes, a closed market
// refuses, and the same login on a new connection drops the old one.
#include "dealer/DealerConfig.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "dealer/FrameServer.h"
#include "dealer/Market.h"
#include "dealer/TradeGateway.h"
#include "platform/SessionCommands.h"
#include "platform/TradeProtocol.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

using namespace tradeproto;
using testsupport::LoopbackClient;

namespace {

class GatewayTest : public ::testing::Test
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
        ASSERT_TRUE(gateway.Start(cfg.accounts, error)) << error;
        ASSERT_TRUE(trade.Listen("127.0.0.1", 0, error)) << error;
        ASSERT_TRUE(msg.Listen("127.0.0.1", 0, error)) << error;
        market.Step(now);
        thread = std::thread([this] {
            auto guard = asio::make_work_guard(io);
            io.run();
        });
        product = market.FindBySymbol("XAUUSD");
        ASSERT_TRUE(product);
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

    // Runs fn on the io thread and waits for it.
    void OnIo(std::function<void()> fn)
    {
        std::promise<void> done;
        asio::post(io, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }

    bool Login(LoopbackClient& c, const std::string& name, const std::string& password, LoginInfo& info)
    {
        if (!c.Connect(trade.Port()) || !c.Handshake()) return false;
        LoginReq req;
        req.account = name;
        req.password = password;
        c.SendFrame(kReqLogin, 1, Encode(req));
        wire::Frame f;
        return Next(c, kCmdUserLoginInfo, f) && Decode(f.payload, info);
    }
    // Reads frames until one of the command arrives.
    bool Next(LoopbackClient& c, uint16_t cmd, wire::Frame& f, int timeoutMs = testsupport::kEventWaitMs)
    {
        while (c.ReceiveFrame(f, timeoutMs))
            if (f.command == cmd) return true;
        return false;
    }
    uint32_t Request(LoopbackClient& c, uint16_t cmd, const std::vector<uint8_t>& payload)
    {
        c.SendFrame(cmd, ++seq, payload);
        return seq;
    }
    SimpleResponse Response(LoopbackClient& c)
    {
        wire::Frame f;
        SimpleResponse r;
        r.ret = 0xFFFF;
        if (Next(c, kCmdSimpleResponse, f)) {
            EXPECT_TRUE(Decode(f.payload, r));
        }
        return r;
    }
    // Steps the market until a frame of the command arrives.
    bool StepUntil(LoopbackClient& c, uint16_t cmd, wire::Frame& f, int steps = 5000)
    {
        for (int i = 0; i < steps; ++i) {
            market.Step(++now);
            OnIo([] {});
            while (c.ReceiveFrame(f, 5))
                if (f.command == cmd) return true;
        }
        return false;
    }
    void Quote(double& bid, double& ask)
    {
        uint32_t t = 0;
        ASSERT_TRUE(market.CurrentQuote(product->codeId, bid, ask, t));
    }

    dealer::DealerConfig cfg;
    asio::io_context io;
    dealer::FrameServer trade{io, "trade"};
    dealer::FrameServer msg{io, "msg"};
    dealer::Market market;
    dealer::TradeGateway gateway{io, trade, msg, market};
    std::thread thread;
    const dealer::Product* product = nullptr;
    uint32_t now = 1700000000;
    uint32_t seq = 300;
};

TEST_F(GatewayTest, PendingStopTriggersAndTakeProfitCloses)
{
    LoopbackClient c;
    LoginInfo info;
    ASSERT_TRUE(Login(c, "demo01", "Demo#2024", info));
    ASSERT_EQ(info.ret, kRetOk);
    EXPECT_EQ(info.token.size(), 32u);
    double bid = 0, ask = 0;
    Quote(bid, ask);

    Order o;
    o.symbol = "XAUUSD";
    o.dr = 1;
    o.type = kOrderStop;
    o.volume = 0.5;
    o.price = ask + 0.05;
    Request(c, kReqPendOrder, Encode(o));
    SimpleResponse r = Response(c);
    ASSERT_EQ(r.ret, kRetOk);
    wire::Frame f;
    ASSERT_TRUE(StepUntil(c, kCmdOrderUpdate, f));
    Order filled;
    ASSERT_TRUE(Decode(f.payload, filled));
    EXPECT_EQ(filled.status, kOrderFilled);
    ASSERT_TRUE(Next(c, kCmdPositionAdd, f));
    Position p;
    ASSERT_TRUE(Decode(f.payload, p));
    ASSERT_TRUE(Next(c, kCmdDealAdd, f));
    Deal d;
    ASSERT_TRUE(Decode(f.payload, d));
    EXPECT_EQ(d.reason, kDealPendingStopOpen);

    // A take-profit just above the bid closes the position when reached.
    Quote(bid, ask);
    Position sltp;
    sltp.posid = p.posid;
    sltp.tp = bid + 0.05;
    const double tp = sltp.tp;
    Request(c, kReqUpdatePosition, Encode(sltp));
    ASSERT_EQ(Response(c).ret, kRetOk);
    // A stop-loss above the bid of a buy position is refused.
    sltp.tp = 0;
    sltp.sl = bid + 100;
    Request(c, kReqUpdatePosition, Encode(sltp));
    EXPECT_EQ(Response(c).ret, kRetInvalidStops);
    Deal closing;
    for (int i = 0; i < 5000 && closing.reason == 0; ++i) {
        ASSERT_TRUE(StepUntil(c, kCmdDealAdd, f));
        ASSERT_TRUE(Decode(f.payload, closing));
    }
    EXPECT_EQ(closing.reason, kDealTakeProfit);
    EXPECT_EQ(closing.posid, p.posid);
    // Closed at the bid that reached the take-profit; the profit is counted
    // from the open price (the ask, so the spread can make it negative).
    EXPECT_GE(closing.price, tp);
    EXPECT_NEAR(closing.profit, std::round((closing.price - p.price) * 100 * 0.5 * 100) / 100, 1e-9);
}

// A product the desk leaves to closing only: its clients are sent the new
// record, a new order is refused and the close of a position is taken.
TEST_F(GatewayTest, AProductLeftToClosingOnlyTakesClosesAndRefusesOpens)
{
    LoopbackClient c;
    LoginInfo info;
    ASSERT_TRUE(Login(c, "demo01", "Demo#2024", info));
    Order o;
    o.symbol = "XAUUSD";
    o.dr = 1;
    o.volume = 0.1;
    Request(c, kReqPendOrder, Encode(o));
    ASSERT_EQ(Response(c).ret, kRetOk);
    wire::Frame f;
    ASSERT_TRUE(Next(c, kCmdPositionAdd, f));
    Position p;
    ASSERT_TRUE(Decode(f.payload, p));

    int told = -1;
    OnIo([&] { told = gateway.ChangeSymbolState("XAUUSD", 3); });
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(Next(c, kCmdSymbolUpdate, f));
    Symbol s;
    ASSERT_TRUE(Decode(f.payload, s));
    EXPECT_EQ(s.name, "XAUUSD");
    EXPECT_EQ(s.tradeState, 3);

    Request(c, kReqPendOrder, Encode(o));
    EXPECT_EQ(Response(c).ret, kRetMarketClosed);
    Order close = o;
    close.pos = p.posid;
    Request(c, kReqPendOrder, Encode(close));
    EXPECT_EQ(Response(c).ret, kRetOk);
    OnIo([&] { told = gateway.ChangeSymbolState("NOSUCH", 1); });
    EXPECT_EQ(told, -1);
}

TEST_F(GatewayTest, ClosedMarketAndForeignOrdersAreRefused)
{
    LoopbackClient c;
    LoginInfo info;
    ASSERT_TRUE(Login(c, "demo01", "Demo#2024", info));
    OnIo([&] { gateway.ChangeSymbolState("XAUUSD", 0); });
    Order o;
    o.symbol = "XAUUSD";
    o.dr = 2;
    o.volume = 0.1;
    Request(c, kReqPendOrder, Encode(o));
    EXPECT_EQ(Response(c).ret, kRetMarketClosed);
    OnIo([&] { gateway.ChangeSymbolState("XAUUSD", 1); });
    o.type = kOrderLimit;
    o.price = 1e6; // sell limit far above: rests
    Request(c, kReqPendOrder, Encode(o));
    const SimpleResponse placed = Response(c);
    ASSERT_EQ(placed.ret, kRetOk);

    // Another account cannot cancel it, nor read the first account's lists.
    LoopbackClient c2;
    LoginInfo info2;
    ASSERT_TRUE(Login(c2, "demo02", "Demo#2025", info2));
    ASSERT_EQ(info2.ret, kRetOk);
    Order cancel;
    cancel.id = placed.id;
    Request(c2, kReqCancelOrder, Encode(cancel));
    EXPECT_EQ(Response(c2).ret, kRetOrderNotFound);
    Request(c2, kReqOrderList, Encode(PageReq{info.account.accId, 0}));
    EXPECT_EQ(Response(c2).ret, kRetInvalidAccount);
    // Requests before a login are refused.
    LoopbackClient c3;
    ASSERT_TRUE(c3.Connect(trade.Port()) && c3.Handshake());
    Request(c3, kReqPendOrder, Encode(o));
    EXPECT_EQ(Response(c3).ret, kRetInvalidAccount);
}

TEST_F(GatewayTest, SameAccountElsewhereDropsTheOlderConnection)
{
    LoopbackClient first, second;
    LoginInfo info;
    ASSERT_TRUE(Login(first, "demo01", "Demo#2024", info));
    ASSERT_TRUE(Login(second, "demo01", "Demo#2024", info));
    wire::Frame f;
    ASSERT_TRUE(Next(first, kCmdForceLogout, f));
    ForceLogout fl;
    ASSERT_TRUE(Decode(f.payload, fl));
    EXPECT_EQ(fl.userId, 1001u);
    EXPECT_TRUE(first.WaitClosed());
    // The new connection stays usable.
    second.SendFrame(kReqKeepLive, 9, EncodeU32(1001));
    EXPECT_TRUE(Next(second, kCmdKeepalive, f));
}

TEST_F(GatewayTest, WrongPasswordsAndUnknownAccountsGetTheSameAnswer)
{
    for (auto [name, pw] : {std::pair<const char*, const char*>{"demo01", "demo01"},
                            {"demo01", ""},
                            {"nobody", "Demo#2024"},
                            {"DEMO01", "Demo#2024"}}) {
        LoopbackClient c;
        LoginInfo info;
        ASSERT_TRUE(Login(c, name, pw, info)) << name;
        EXPECT_EQ(info.ret, kRetWrongPassword) << name << " / " << pw;
        EXPECT_TRUE(info.token.empty());
    }
}

// The message server opens only with the token of the account's latest
// trade login; a made-up token, another account's or an old one is refused
// and gets no pushes.
TEST_F(GatewayTest, MessageServerChecksTheTradeLoginToken)
{
    LoopbackClient t1, t2;
    LoginInfo info1, info2;
    ASSERT_TRUE(Login(t1, "demo01", "Demo#2024", info1));
    ASSERT_TRUE(Login(t2, "demo02", "Demo#2025", info2));
    ASSERT_EQ(info1.ret, kRetOk);
    ASSERT_EQ(info2.ret, kRetOk);
    ASSERT_NE(info1.token, info2.token);

    auto msgLogin = [&](const std::string& account, const std::string& token, bool& pushed) {
        LoopbackClient m;
        EXPECT_TRUE(m.Connect(msg.Port()) && m.Handshake());
        MsgLoginReq req;
        req.account = account;
        req.token = token;
        m.SendFrame(kReqLoginMsg, 7, Encode(req));
        wire::Frame f;
        EXPECT_TRUE(Next(m, kAckMsgLogin, f));
        wire::FieldReader r(f.payload);
        uint8_t ret = 0xFF;
        r.GetU8(ret);
        pushed = Next(m, kPushNotice, f, ret == 0 ? testsupport::kEventWaitMs : 200);
        return ret;
    };
    std::string forged = info1.token;
    forged[0] = forged[0] == 'a' ? 'b' : 'a';
    const struct
    {
        const char* account;
        std::string token;
        uint8_t ret;
    } cases[] = {
        {"demo01", info1.token, 0}, {"demo01", forged, 1},
        {"demo01", info2.token, 1}, // another account's token
        {"demo01", "", 1},          {"demo01", info1.token + "0", 1},
        {"nobody", info1.token, 1},
    };
    for (const auto& c : cases) {
        bool pushed = false;
        EXPECT_EQ(msgLogin(c.account, c.token, pushed), c.ret) << c.account << " / " << c.token;
        EXPECT_EQ(pushed, c.ret == 0) << c.account << " / " << c.token;
    }
    // A new trade login replaces the token.
    LoopbackClient t3;
    LoginInfo info3;
    ASSERT_TRUE(Login(t3, "demo01", "Demo#2024", info3));
    bool pushed = false;
    EXPECT_EQ(msgLogin("demo01", info1.token, pushed), 1);
    EXPECT_EQ(msgLogin("demo01", info3.token, pushed), 0);
}

// Guesses of one account are checked a slot apart, the slots growing with
// each failure, while other clients are served at once; the right password
// on a fresh connection goes first at the next slot and gets in, and does
// not clear what the guesses earned.
TEST_F(GatewayTest, WrongPasswordsSlowDownWithoutBlockingOthers)
{
    using Clock = std::chrono::steady_clock;
    LoopbackClient guesser;
    ASSERT_TRUE(guesser.Connect(trade.Port()) && guesser.Handshake());
    auto guess = [&](const std::string& password, LoginInfo& info) {
        LoginReq req;
        req.account = "demo01";
        req.password = password;
        guesser.SendFrame(kReqLogin, ++seq, Encode(req));
        wire::Frame f;
        return Next(guesser, kCmdUserLoginInfo, f) && Decode(f.payload, info);
    };
    const auto start = Clock::now();
    LoginInfo info;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(guess("guess" + std::to_string(i), info));
        EXPECT_EQ(info.ret, kRetWrongPassword);
    }
    // Checked at 0, 100, 300 and 700 ms at the least.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));

    // A fifth guess waits for the account's next slot (800 ms on). Meanwhile
    // another account logs in at once, and the right password on a fresh
    // connection, sent after the guess, is checked first at that slot.
    LoginReq req;
    req.account = "demo01";
    req.password = "guess5";
    const auto sent = Clock::now();
    guesser.SendFrame(kReqLogin, ++seq, Encode(req));
    LoopbackClient other;
    LoginInfo otherInfo;
    ASSERT_TRUE(Login(other, "demo02", "Demo#2025", otherInfo));
    EXPECT_EQ(otherInfo.ret, kRetOk);
    wire::Frame f;
    EXPECT_FALSE(guesser.ReceiveFrame(f, 0)) << "the guess is not answered yet";
    LoopbackClient right;
    ASSERT_TRUE(Login(right, "demo01", "Demo#2024", info));
    EXPECT_EQ(info.ret, kRetOk);
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(600));
    ASSERT_TRUE(Next(guesser, kCmdUserLoginInfo, f));
    ASSERT_TRUE(Decode(f.payload, info));
    EXPECT_EQ(info.ret, kRetWrongPassword);

    // The success did not clear what the guesses earned: the next wrong
    // password waits for the account's slot again (1.6 s after the fifth).
    LoopbackClient after;
    const auto t0 = Clock::now();
    ASSERT_TRUE(Login(after, "demo01", "wrong", info));
    EXPECT_EQ(info.ret, kRetWrongPassword);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(1000));
}

// Notices of the message server: the welcome notices at the login, the
// scheduled market notice and one sent on request, each in the notice form
// the client parses.
TEST_F(GatewayTest, MessageServerPushesNotices)
{
    LoopbackClient t;
    LoginInfo info;
    ASSERT_TRUE(Login(t, "demo01", "Demo#2024", info));
    ASSERT_EQ(info.ret, kRetOk);
    LoopbackClient m;
    ASSERT_TRUE(m.Connect(msg.Port()) && m.Handshake());
    MsgLoginReq req;
    req.account = "demo01";
    req.token = info.token;
    m.SendFrame(kReqLoginMsg, 7, Encode(req));
    wire::Frame f;
    ASSERT_TRUE(Next(m, kAckMsgLogin, f));
    auto nextNotice = [&](PushNotice& n) {
        wire::Frame frame;
        return Next(m, kPushNotice, frame) && Decode(frame.payload, n);
    };
    auto data = [](const PushNotice& n) {
        Json::Value root;
        std::istringstream in(n.text);
        in >> root;
        return root["data"];
    };
    PushNotice n;
    ASSERT_TRUE(nextNotice(n));
    EXPECT_EQ(n.type, 1u);
    EXPECT_EQ(data(n)["lang"].asString(), "en");
    EXPECT_EQ(data(n)["title"].asString(), "Welcome");
    EXPECT_EQ(data(n)["type"]["column"].asString(), "1");
    ASSERT_TRUE(nextNotice(n));
    EXPECT_EQ(data(n)["lang"].asString(), "zh_CN");

    OnIo([&] { gateway.SetNoticeInterval(1); });
    ASSERT_TRUE(nextNotice(n));
    EXPECT_EQ(n.type, 2u);
    EXPECT_FALSE(data(n)["description"].asString().empty());

    std::promise<int> sent;
    OnIo([&] {
        sent.set_value(gateway.SendNotice(1, dealer::TradeGateway::NoticeJson(42, "en", "Asked", "by the test", 3)));
    });
    EXPECT_EQ(sent.get_future().get(), 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(nextNotice(n));
        if (data(n)["dataid"].asInt() == 42) break;
    }
    EXPECT_EQ(data(n)["title"].asString(), "Asked");
    OnIo([&] { gateway.SetNoticeInterval(0); });
}

} // namespace

// The symbol list carries each product's stop distance, its hedged and
// holiday margins and its three-day swap day as the client decodes them, and
// the gateway keeps the stop distance it announces.
TEST_F(GatewayTest, SymbolsCarryStopDistanceHolidayAndHedgedMarginAndTheTripleSwapDay)
{
    LoopbackClient c;
    LoginInfo info;
    ASSERT_TRUE(Login(c, "demo01", "Demo#2024", info));
    // The list comes in chunks, each asked for from where the last ended.
    std::vector<uint8_t> blob;
    for (int chunk = 0; chunk < 100; ++chunk) {
        Request(c, kReqGroupSymbols, Encode(PageReq{0, uint32_t(blob.size())}));
        wire::Frame f;
        ASSERT_TRUE(Next(c, kCmdGroupSymbolList, f));
        BlobPage page;
        ASSERT_TRUE(Decode(f.payload, page));
        blob.insert(blob.end(), page.bytes.begin(), page.bytes.end());
        if (page.finished) break;
    }
    std::vector<RAVN5_DATA_SYMBOL> symbols;
    ASSERT_TRUE(ravn5::DecodeSymbolListBlob(blob.data(), blob.size(), true, symbols));
    auto find = [&](const char16_t* name) -> const RAVN5_DATA_SYMBOL* {
        for (const RAVN5_DATA_SYMBOL& s : symbols)
            if (s.Name == CString(name)) return &s;
        return nullptr;
    };
    struct Want
    {
        const char16_t* name;
        DWORD stopLevel;
        int holidayPercent;
        BYTE tripleSwapDay;
    };
    for (const Want& w : {Want{u"XAUUSD", 0, 200, 3}, Want{u"XAGUSD", 50, 200, 3}, Want{u"EURUSD", 30, 150, 3},
                          Want{u"UKOil", 10, 200, 5}, Want{u"US500", 5, 200, 5}}) {
        const RAVN5_DATA_SYMBOL* s = find(w.name);
        ASSERT_TRUE(s) << CString(w.name).ToUtf8();
        const std::string what = CString(w.name).ToUtf8();
        EXPECT_EQ(s->StopLevel, w.stopLevel) << what;
        ASSERT_GT(s->marginInitial, 0u) << what;
        EXPECT_NEAR(double(s->holidayMarginInitial), s->marginInitial * w.holidayPercent / 100.0, 1.0) << what;
        EXPECT_EQ(s->holidayMarginMaintenance, s->holidayMarginInitial) << what;
        EXPECT_EQ(s->marginStopout, s->marginInitial / 2) << what;
        // The gateway holds the full margin on both legs of a hedge.
        EXPECT_EQ(s->marginHedged, 100) << what;
        EXPECT_EQ(s->holidayMarginHedged, 100) << what;
        EXPECT_EQ(s->ThreeDaySwapDay, w.tripleSwapDay) << what;
    }

    // Silver keeps stops 50 points (0.050) from the market: 49 points is
    // refused, 50 accepted.
    const dealer::Product* silver = market.FindBySymbol("XAGUSD");
    ASSERT_TRUE(silver);
    double bid = 0, ask = 0;
    uint32_t t = 0;
    ASSERT_TRUE(market.CurrentQuote(silver->codeId, bid, ask, t));
    Order o;
    o.symbol = "XAGUSD";
    o.dr = 1;
    o.type = kOrderLimit;
    o.volume = 0.1;
    o.price = std::round((bid - 0.5) * 1000) / 1000; // a buy limit below the market rests
    o.sl = o.price - 0.049;
    Request(c, kReqPendOrder, Encode(o));
    EXPECT_EQ(Response(c).ret, kRetInvalidStops);
    o.sl = 0;
    o.tp = o.price + 0.049;
    Request(c, kReqPendOrder, Encode(o));
    EXPECT_EQ(Response(c).ret, kRetInvalidStops);
    o.sl = o.price - 0.050;
    o.tp = o.price + 0.050;
    Request(c, kReqPendOrder, Encode(o));
    EXPECT_EQ(Response(c).ret, kRetOk);
}
