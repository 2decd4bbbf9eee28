// The dealer under floods that once locked its ports, each bounded and on
// loopback: quiet peers past HELLO and half-sent frames while a good client
// logs in and trades, one budget for the bytes of all connections, password
// and token guessing, absurd prices, and slow, idle and churning web clients
// while /health answers. The attacks that once kept good clients out run at
// full size (guests holding nearly a frame each, guests filling the quote
// port, many connections guessing one password): a good client's trade
// login, quote page and message login succeed during each, and the owner
// gets in within the throttle's cap. Those print their figures ("figure:
// ...") so that a run against another dealer binary (RAVN5_DEALER) compares.
#include "DealerAttack.h"
#include "support/DealerLogin.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>

using namespace dealerattack;
using namespace testsupport;
using namespace tradeproto;
using wire::Frame;

namespace {

using Clock = std::chrono::steady_clock;

Json::Value SmallFramedLimits()
{
    Json::Value l;
    l["maxConnections"] = 32;
    l["maxGuestSessions"] = 16;
    l["maxUnauthenticated"] = 8;
    l["handshakeTimeoutMs"] = 20000;
    l["loginTimeoutMs"] = 1500;
    l["frameTimeoutMs"] = 1500;
    l["maxBufferedBytes"] = Json::UInt64(wire::kMaxFrameSize);
    return l;
}

// Sends a request on a logged-in trade connection and reads its answer.
SimpleResponse Request(LoopbackClient& c, uint16_t cmd, const std::vector<uint8_t>& payload, uint32_t seq)
{
    SimpleResponse r;
    r.ret = 0xFF;
    if (!c.SendFrame(cmd, seq, payload)) return r;
    Frame f;
    while (c.ReceiveFrame(f, 10000))
        if (f.command == kCmdSimpleResponse && f.requestNo == seq) {
            EXPECT_TRUE(Decode(f.payload, r));
            break;
        }
    return r;
}

// A market order, tried again while the market has no first price yet.
SimpleResponse Market(LoopbackClient& c, Order o, uint32_t& seq)
{
    SimpleResponse r;
    for (int i = 0; i < 100; ++i) {
        r = Request(c, kReqPendOrder, Encode(o), ++seq);
        if (r.ret != kRetMarketClosed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return r;
}

// A frame header announcing `length` bytes after the length field.
std::vector<uint8_t> Head(uint32_t length, uint16_t command)
{
    return {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24),
            uint8_t(command), uint8_t(command >> 8), 1, 0, 0, 0};
}

struct GoodClient
{
    bool trade = false;
    bool quote = false;
    bool msg = false;
};

// A client with an account: trade login, the message server and the quote
// server with its token, and a page of the quote board.
GoodClient GoodClientGetsIn(const DealerProcess& dealer, const std::string& account = "demo02")
{
    GoodClient g;
    LoopbackClient trade;
    LoginInfo info;
    const std::string password = account == "demo02" ? "Demo#2025" : "Demo#2024";
    g.trade = trade.Connect(dealer.TradePort()) && trade.Handshake() && TradeLogIn(trade, account, password, info);
    if (g.trade) {
        LoopbackClient msg;
        MsgLoginReq req;
        req.account = account;
        req.token = info.token;
        Frame f;
        if (msg.Connect(dealer.MsgPort()) && msg.Handshake() && msg.SendFrame(kReqLoginMsg, 7, Encode(req)))
            while (msg.ReceiveFrame(f, 10000))
                if (f.command == kAckMsgLogin) {
                    MsgLoginAck ack;
                    g.msg = Decode(f.payload, ack) && ack.ret == 0;
                    break;
                }
    }
    LoopbackClient quote;
    if (quote.Connect(dealer.QuotePort()) && quote.Handshake() && QuoteLogIn(quote, account, info.token)) {
        const tagKMarketRequest req{9, 0x080302, 0, 2, 0, 2, 0};
        Frame f;
        if (quote.SendFrame(kdata::kCmdMarketReq, 9, kdata::EncodeMarketRequest(req)))
            while (quote.ReceiveFrame(f, 10000))
                if (f.command == kdata::kCmdMarketPage) {
                    kdata::MarketPage page;
                    g.quote = kdata::DecodeMarketPage(f.payload, page) && page.rows.size() == 2;
                    break;
                }
    }
    return g;
}

} // namespace

TEST(DealerFlood, QuietAndHalfSentPeersGiveWayToAClientThatLogsInAndTrades)
{
    TempDir dir;
    DealerProcess dealer(1, {"--config", ConfigWith(dir, SmallFramedLimits())});
    ASSERT_TRUE(dealer.Ready());

    // Three times the cap of peers not logged in: half quiet after HELLO,
    // half with a login-sized frame begun and never ended.
    std::vector<std::unique_ptr<LoopbackClient>> flood;
    for (int i = 0; i < 24; ++i) {
        flood.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(flood.back()->Connect(dealer.TradePort()) && flood.back()->Handshake()) << i;
        if (i % 2) {
            ASSERT_TRUE(flood.back()->Send(Head(2000, kReqLogin)));
        }
    }
    EXPECT_TRUE(flood.front()->WaitClosed(5000)) << "the oldest peer not logged in was not dropped";

    LoopbackClient good;
    ASSERT_TRUE(good.Connect(dealer.TradePort()) && good.Handshake() && TradeLogIn(good)) << dealer.Stderr();
    Order o;
    o.symbol = "XAUUSD";
    o.dr = 1;
    o.type = kOrderMarket;
    o.volume = 0.1;
    uint32_t seq = 10;
    EXPECT_EQ(Market(good, o, seq).ret, kRetOk);

    // The rest go at the login deadline; the trader stays.
    for (auto& peer : flood) EXPECT_TRUE(peer->WaitClosed(10000));
    EXPECT_TRUE(dealer.WaitStderr("not logged in within 1500 ms"));
    o.dr = 2;
    EXPECT_EQ(Market(good, o, seq).ret, kRetOk);
}

TEST(DealerFlood, FramesAreBoundedBeforeLoginInTimeAndAcrossConnections)
{
    TempDir dir;
    DealerProcess dealer(1, {"--config", ConfigWith(dir, SmallFramedLimits())});
    ASSERT_TRUE(dealer.Ready());

    // Before login a frame larger than a login is refused as it is announced.
    LoopbackClient big;
    ASSERT_TRUE(big.Connect(dealer.QuotePort()) && big.Handshake());
    ASSERT_TRUE(big.Send(Head(64 * 1024, wire::kCmdPing)));
    EXPECT_TRUE(big.WaitClosed(5000));
    EXPECT_TRUE(dealer.WaitStderr("oversized frame"));

    // A logged-in peer may announce a large frame but must finish it in time.
    LoopbackClient slow;
    ASSERT_TRUE(slow.Connect(dealer.QuotePort()) && slow.Handshake() && QuoteLogIn(slow));
    ASSERT_TRUE(slow.Send(Head(1024, wire::kCmdPing)));
    EXPECT_TRUE(slow.WaitClosed(6000));
    EXPECT_TRUE(dealer.WaitStderr("frame not completed within 1500 ms"));

    // Two peers holding 3 MiB each pass the 4 MiB budget of all
    // connections: whichever comes second is closed, the other finishes its
    // frame and gets its answer.
    const std::vector<uint8_t> part(3u << 20, 0x33);
    const uint32_t length = static_cast<uint32_t>(wire::kFrameHeaderSize - 4 + part.size() + 1);
    LoopbackClient peers[2];
    for (LoopbackClient& p : peers) {
        ASSERT_TRUE(p.Connect(dealer.QuotePort()) && p.Handshake() && QuoteLogIn(p));
        ASSERT_TRUE(p.Send(Head(length, wire::kCmdPing)));
    }
    for (LoopbackClient& p : peers) p.Send(part); // the dealer may close one half-way
    EXPECT_TRUE(dealer.WaitStderr("its budget is 4194304", 10000));
    int served = 0;
    for (LoopbackClient& p : peers) {
        const uint8_t last = 0x33;
        Frame f;
        if (!p.Send(&last, 1)) continue;
        while (p.ReceiveFrame(f, 8000) && f.command != wire::kCmdPong) {}
        served += f.command == wire::kCmdPong && f.payload.size() == part.size() + 1;
    }
    EXPECT_EQ(served, 1);
}

TEST(DealerFlood, OwnerLogsInWithinTheCapWhileGuessesPourIn)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    std::atomic<int> refused{0};
    GuesserThreads guessers;
    // Each bound below only has to hold on a loaded machine: the waits end
    // with the refusals they wait for.
    for (int i = 0; i < 8; ++i)
        guessers.threads.emplace_back([&, i] {
            LoopbackClient c;
            if (!c.Connect(dealer.TradePort()) || !c.Handshake()) return;
            const auto end = Clock::now() + std::chrono::seconds(120);
            while (!guessers.stop && Clock::now() < end) {
                LoginInfo info;
                if (TradeLogIn(c, "demo01", "guess" + std::to_string(i), info, 8000)) break;
                if (info.ret != kRetWrongPassword) break;
                ++refused;
            }
        });
    // The owner comes once the guessing has driven the account's delay to
    // its cap (seven failures).
    ASSERT_TRUE(WaitUntil([&] { return refused >= 8; }, 90000)) << refused << "\n" << dealer.Stderr();
    LoopbackClient owner;
    ASSERT_TRUE(owner.Connect(dealer.TradePort()) && owner.Handshake());
    const auto start = Clock::now();
    const bool in = TradeLogIn(owner);
    const auto took = Clock::now() - start;
    guessers.StopAndJoin();
    EXPECT_TRUE(in) << dealer.Stderr();
    // The cap is 5 s; before, guesses arriving during the wait pushed the
    // owner back again and again (16 s and more).
    EXPECT_LT(took, std::chrono::milliseconds(7000));
}

TEST(DealerFlood, MessageTokenEndsWithItsTradeSessionAndGuessesEndTheConnection)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    auto msgLogin = [&](LoopbackClient& c, const std::string& token) {
        MsgLoginReq req;
        req.account = "demo01";
        req.token = token;
        Frame f;
        if (!c.SendFrame(kReqLoginMsg, 7, Encode(req))) return -1;
        while (c.ReceiveFrame(f, 5000))
            if (f.command == kAckMsgLogin) {
                MsgLoginAck ack;
                return Decode(f.payload, ack) ? int(ack.ret) : -1;
            }
        return -1;
    };

    std::string token;
    {
        LoopbackClient trade;
        LoginInfo info;
        ASSERT_TRUE(trade.Connect(dealer.TradePort()) && trade.Handshake() &&
                    TradeLogIn(trade, "demo01", "Demo#2024", info));
        token = info.token;
        LoopbackClient msg;
        ASSERT_TRUE(msg.Connect(dealer.MsgPort()) && msg.Handshake());
        EXPECT_EQ(msgLogin(msg, token), 0) << "the live session's token opens the message server";
    } // the trade connection drops without a logout
    // The dealer sees the drop before a new connection's TLS handshake ends.
    LoopbackClient late;
    ASSERT_TRUE(late.Connect(dealer.MsgPort()) && late.Handshake());
    EXPECT_EQ(msgLogin(late, token), 1) << "a token outlived its trade session";

    // Wrong tokens on one connection: a few are answered, then it is closed.
    LoopbackClient guesser;
    ASSERT_TRUE(guesser.Connect(dealer.MsgPort()) && guesser.Handshake());
    int answered = 0;
    for (int i = 0; i < 10 && msgLogin(guesser, "0123456789abcdef0123456789abcdef" + std::to_string(i)) == 1; ++i)
        ++answered;
    EXPECT_EQ(answered, 3);
    EXPECT_TRUE(guesser.WaitClosed(5000));
}

TEST(DealerFlood, AbsurdPricesAndVolumesAreRefusedWithTheirCodes)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    LoopbackClient c;
    ASSERT_TRUE(c.Connect(dealer.TradePort()) && c.Handshake() && TradeLogIn(c));
    uint32_t seq = 10;
    Order o;
    o.symbol = "XAUUSD";
    o.dr = 1;
    o.type = kOrderMarket;
    o.volume = 0.1;
    ASSERT_EQ(Market(c, o, seq).ret, kRetOk) << "the market has a price";

    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        uint8_t type, dr;
        double price, sl, tp;
        uint8_t ret;
    };
    const Case cases[] = {
        {"buy stop at 1e308", kOrderStop, 1, 1e308, 0, 0, kRetInvalidPrice},
        {"buy limit at 5e-324", kOrderLimit, 1, 5e-324, 0, 0, kRetInvalidPrice},
        {"sell limit at infinity", kOrderLimit, 2, inf, 0, 0, kRetInvalidPrice},
        {"market buy, take-profit 1e308", kOrderMarket, 1, 0, 0, 1e308, kRetInvalidStops},
        {"market sell, stop-loss 1e300", kOrderMarket, 2, 0, 1e300, 0, kRetInvalidStops},
        {"market buy, stop-loss 1e-300", kOrderMarket, 1, 0, 1e-300, 0, kRetInvalidStops},
        {"sell limit at 5000 (far, but a price)", kOrderLimit, 2, 5000, 0, 0, kRetOk},
    };
    uint32_t resting = 0;
    for (const Case& k : cases) {
        Order x = o;
        x.type = k.type;
        x.dr = k.dr;
        x.price = k.price;
        x.sl = k.sl;
        x.tp = k.tp;
        const SimpleResponse r = Request(c, kReqPendOrder, Encode(x), ++seq);
        EXPECT_EQ(int(r.ret), int(k.ret)) << k.what;
        if (r.ret == kRetOk && k.type == kOrderLimit) resting = r.id;
    }
    ASSERT_NE(resting, 0u);

    // A modification whose volume is not a volume is refused, not taken as
    // "unchanged"; one with a real volume goes through.
    const std::pair<double, uint8_t> volumes[] = {{std::nan(""), kRetInvalidVolume},
                                                  {-1, kRetInvalidVolume},
                                                  {0, kRetInvalidVolume},
                                                  {0.2, kRetOk}};
    for (auto [volume, ret] : volumes) {
        Order m;
        m.id = resting;
        m.symbol = "XAUUSD";
        m.dr = 2;
        m.type = kOrderLimit;
        m.price = 4900;
        m.volume = volume;
        EXPECT_EQ(int(Request(c, kReqUpdateOrder, Encode(m), ++seq).ret), int(ret)) << volume;
    }
    Order far;
    far.id = resting;
    far.symbol = "XAUUSD";
    far.volume = 0.2;
    far.price = 1e308;
    EXPECT_EQ(int(Request(c, kReqUpdateOrder, Encode(far), ++seq).ret), int(kRetInvalidPrice));
}

namespace {

bool HealthOk(uint16_t port, int timeoutMs)
{
    LoopbackClient c;
    if (!c.ConnectPlain(port) ||
        !c.Send(std::string("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")))
        return false;
    const std::string a = c.ReceiveAll(timeoutMs);
    return a.rfind("HTTP/1.1 200", 0) == 0 && a.find("\"status\":\"ok\"") != std::string::npos;
}

} // namespace

TEST(DealerFlood, HealthAnswersUnderSlowIdleAndChurningWebClients)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    // 2,000 connections that never send a byte and 128 that send their head
    // a line at a time: none of them holds a worker.
    std::vector<std::unique_ptr<LoopbackClient>> idle, slow;
    for (int i = 0; i < 2000; ++i) {
        idle.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(idle.back()->ConnectPlain(dealer.WebPort())) << i;
    }
    for (int i = 0; i < 128; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(slow.back()->ConnectPlain(dealer.WebPort()));
        ASSERT_TRUE(slow.back()->Send(std::string("GET /health HTTP/1.1\r\n")));
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow) c->Send("X-Slow-" + std::to_string(round) + ": 1\r\n");
        EXPECT_TRUE(HealthOk(dealer.WebPort(), 3000)) << round;
    }
    idle.clear();
    slow.clear();

    // A churn of connections, each one request: every one is answered.
    int answered = 0;
    for (int i = 0; i < 300; ++i) answered += HealthOk(dealer.WebPort(), 3000);
    EXPECT_EQ(answered, 300);

    // Keep-alive: several requests on one connection, then an idle one is closed.
    LoopbackClient keep;
    ASSERT_TRUE(keep.ConnectPlain(dealer.WebPort()));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(keep.Send(std::string("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
        const std::string a = keep.Receive(3000);
        EXPECT_EQ(a.rfind("HTTP/1.1 200", 0), 0u) << i;
    }
    EXPECT_TRUE(keep.WaitClosed(10000)) << "an idle keep-alive connection stays open";
}

TEST(DealerFlood, GuestsHoldingNearlyAFrameEachGiveWayToGoodClients)
{
    TempDir dir;
    // Frames may take their time: the guests keep what they hold for the
    // whole test.
    Json::Value limits;
    limits["frameTimeoutMs"] = 600000;
    DealerProcess dealer(1, {"--config", ConfigWith(dir, limits)});
    ASSERT_TRUE(dealer.Ready());

    // 64 guests, each with 4 MiB - 1 byte of a 4 MiB frame sent.
    const std::vector<uint8_t> part(wire::kMaxFrameSize - wire::kFrameHeaderSize - 1, 0x5A);
    std::vector<std::unique_ptr<LoopbackClient>> guests;
    for (int i = 0; i < 64; ++i) {
        guests.push_back(std::make_unique<LoopbackClient>());
        LoopbackClient& g = *guests.back();
        ASSERT_TRUE(g.Connect(dealer.QuotePort()) && g.Handshake() && QuoteLogIn(g, std::to_string(1 + i))) << i;
        // The dealer may close a guest half-way: what it holds goes then.
        if (g.Send(Head(uint32_t(wire::kMaxFrameSize - 4), wire::kCmdPing))) g.Send(part);
    }

    int trade = 0, quote = 0, msg = 0;
    for (int i = 0; i < 22; ++i) {
        const GoodClient g = GoodClientGetsIn(dealer);
        trade += g.trade;
        quote += g.quote;
        msg += g.msg;
    }
    Figure("64 guests holding 4 MiB - 1 byte: trade logins " + std::to_string(trade) + " of 22, quote pages " +
           std::to_string(quote) + " of 22, message logins " + std::to_string(msg) + " of 22");
    EXPECT_EQ(trade, 22) << dealer.Stderr().substr(0, 4000);
    EXPECT_EQ(quote, 22);
    EXPECT_EQ(msg, 22);
    // The guests gave way, each with its reason in the log.
    EXPECT_TRUE(dealer.WaitStderr("gives way to one asking for room"));
}

TEST(DealerFlood, GuestLoginsLeaveRoomForAccounts)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    // 256 + 44 guests log in and keep their sessions alive with PINGs.
    std::vector<std::unique_ptr<LoopbackClient>> guests;
    int in = 0;
    for (int i = 0; i < 300; ++i) {
        auto g = std::make_unique<LoopbackClient>();
        if (g->Connect(dealer.QuotePort()) && g->Handshake() && QuoteLogIn(*g, std::to_string(1 + i % 499)) &&
            g->SendFrame(wire::kCmdPing, 0)) {
            ++in;
            guests.push_back(std::move(g));
        }
    }
    const GoodClient g = GoodClientGetsIn(dealer, "demo01");
    Figure("300 guest logins: " + std::to_string(in) + " let in; a good client's trade login " +
           (g.trade ? "ok" : "failed") + ", quote page " + (g.quote ? "ok" : "failed") + ", message login " +
           (g.msg ? "ok" : "failed"));
    EXPECT_TRUE(g.trade);
    EXPECT_TRUE(g.quote);
    EXPECT_TRUE(g.msg);
    EXPECT_EQ(in, 128) << "the guests' own cap";
    EXPECT_TRUE(dealer.WaitStderr("guest quote sessions full (128)"));
    // The guests still there are served.
    ASSERT_FALSE(guests.empty());
    Frame f;
    ASSERT_TRUE(guests.back()->SendFrame(wire::kCmdPing, 5));
    bool pong = false;
    while (!pong && guests.back()->ReceiveFrame(f, 10000)) pong = f.command == wire::kCmdPong && f.requestNo == 5;
    EXPECT_TRUE(pong);
}

TEST(DealerFlood, GuessersOnManyConnectionsNeitherSpeedUpNorKeepTheOwnerOut)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    // 64 connections from another address guess the owner's password, each
    // again as soon as it is answered, and come back when dropped.
    std::atomic<int> refused{0};
    GuesserThreads guessers;
    for (int i = 0; i < 64; ++i)
        guessers.threads.emplace_back([&, i] {
            LoopbackClient c;
            c.SetSourceAddress("127.0.0.2");
            while (!guessers.stop) {
                if (!c.IsConnected() || c.PeerClosed()) {
                    if (!c.Connect(dealer.TradePort()) || !c.Handshake()) continue;
                }
                LoginInfo info;
                if (TradeLogIn(c, "demo01", "guess" + std::to_string(i), info, 2000)) break;
                if (info.ret == kRetWrongPassword) ++refused;
                // The dealer drops a connection that has not logged in within
                // its login time; this one then comes back.
                if (c.PeerClosed()) c.Close();
            }
        });
    const auto start = Clock::now();
    // The owner comes once the guessing has driven the delay to its cap
    // (seven failures).
    ASSERT_TRUE(WaitUntil([&] { return refused >= 8; }, 90000)) << refused << "\n"
                                                                 << dealer.Stderr().substr(0, 4000);

    LoopbackClient owner;
    ASSERT_TRUE(owner.Connect(dealer.TradePort()) && owner.Handshake());
    LoginInfo ownerInfo;
    const auto asked = Clock::now();
    const bool ownerIn = TradeLogIn(owner, "demo01", "Demo#2024", ownerInfo, 30000);
    const auto took = Clock::now() - asked;
    const GoodClient good = GoodClientGetsIn(dealer);
    guessers.StopAndJoin();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int guesses = refused;

    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f", guesses / seconds);
    Figure("64 guessing connections: " + std::to_string(guesses) + " guesses answered in " +
           std::to_string(int(seconds)) + " s (" + rate + " a second); the owner " + (ownerIn ? "got in" : "stayed out") +
           " after " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms");
    EXPECT_TRUE(ownerIn) << dealer.Stderr().substr(0, 4000);
    // The cap is 5 s; the slack covers a loaded machine's answer.
    EXPECT_LT(took, std::chrono::milliseconds(7000));
    EXPECT_TRUE(good.trade);
    EXPECT_TRUE(good.quote);
    EXPECT_TRUE(good.msg);
    // One check per slot of the account: the seven quick ones of the first
    // delays (100 ms to 3.2 s), then at most one each 5 s, however many
    // connections ask.
    EXPECT_LE(guesses, 8 + int(seconds / 5.0) + 1);
}
