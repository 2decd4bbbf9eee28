// The dealer under abuse, each case bounded on loopback: a flood of peers
// that never finish their handshake, an oversized first frame, a silent peer,
// a peer that does not read, an over-long HTTP body and slow HTTP heads. A
// good client is served all the while.
#include "support/DealerLogin.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace testsupport;
using namespace wire;

namespace {

// The deadlines a case may need its clients to meet, set so wide that no
// scheduling delay reaches them, and the short ones that the cases about
// those deadlines wait for.
constexpr int kWideDeadlineMs = 600000;
constexpr int kShortHandshakeMs = 1500;
constexpr int kShortIdleMs = 3000;

// The shipped configuration with small limits, so that every bound is
// reached within a second or two.
std::string LimitedConfig(const TempDir& dir, int handshakeTimeoutMs, int idleTimeoutMs)
{
    const char* bin = std::getenv("RAVN5_DEALER");
    std::ifstream in(std::filesystem::path(bin ? bin : "").parent_path() / "config" / "dealer.json");
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
    Json::Value& l = root["limits"];
    l["maxConnections"] = 8;
    l["maxGuestSessions"] = 4;
    l["handshakeTimeoutMs"] = handshakeTimeoutMs;
    l["idleTimeoutMs"] = idleTimeoutMs;
    l["maxQueuedBytes"] = Json::UInt64(kMaxFrameSize);
    l["webMaxBodyBytes"] = 64 * 1024;
    l["webRequestTimeoutMs"] = 800;
    l["webWorkers"] = 4;
    const std::string path = dir.file("dealer.json");
    std::ofstream(path) << Json::writeString(Json::StreamWriterBuilder(), root);
    return path;
}

// The handshake and idle deadlines of the dealer under test: wide unless a
// case is about one of them.
template <int HandshakeMs, int IdleMs>
class DealerLimitsFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dealer.Ready()); }

    // A client that shakes hands and gets its PING answered.
    static bool Served(uint16_t port, LoopbackClient& c)
    {
        if (!c.IsConnected() && (!c.Connect(port, kEventWaitMs) || !c.Handshake(kEventWaitMs))) return false;
        const std::vector<uint8_t> token = {1, 2, 3};
        Frame f;
        return c.SendFrame(kCmdPing, 9, token) && c.ReceiveFrame(f, kEventWaitMs) && f.command == kCmdPong &&
            f.payload == token;
    }

    // One HTTP exchange on its own connection; what came back before close.
    std::string Http(const std::string& request, int timeoutMs = kEventWaitMs)
    {
        LoopbackClient c;
        if (!c.Connect(dealer.WebPort())) return {};
        c.Send(request);
        return c.ReceiveAll(timeoutMs);
    }
    std::string Health() { return Http("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"); }

    TempDir dir;
    DealerProcess dealer{1, {"--config", LimitedConfig(dir, HandshakeMs, IdleMs)}};
};

using DealerLimitsTest = DealerLimitsFixture<kWideDeadlineMs, kWideDeadlineMs>;
using DealerHandshakeDeadlineTest = DealerLimitsFixture<kShortHandshakeMs, kWideDeadlineMs>;
using DealerIdleDeadlineTest = DealerLimitsFixture<kWideDeadlineMs, kShortIdleMs>;

bool IsOk(const std::string& answer)
{
    return answer.rfind("HTTP/1.1 200", 0) == 0 && answer.find("\"status\":\"ok\"") != std::string::npos;
}

} // namespace

TEST_F(DealerLimitsTest, PreHandshakeFloodGivesWayToGoodClients)
{
    LoopbackClient good;
    ASSERT_TRUE(good.Connect(dealer.TradePort()) && good.Handshake() && TradeLogIn(good)) << dealer.Stderr();
    ASSERT_TRUE(Served(dealer.TradePort(), good)) << dealer.Stderr();

    // Three times the cap in peers that never start TLS: the oldest of them
    // make room for newcomers; the logged-in client stays.
    std::vector<std::unique_ptr<LoopbackClient>> flood;
    for (int i = 0; i < 24; ++i) {
        flood.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(flood.back()->ConnectPlain(dealer.TradePort()));
    }
    EXPECT_TRUE(flood.front()->WaitClosed(kEventWaitMs)) << "the oldest silent peer was not dropped";
    EXPECT_TRUE(Served(dealer.TradePort(), good)) << dealer.Stderr();
    LoopbackClient newcomer;
    EXPECT_TRUE(Served(dealer.TradePort(), newcomer)) << dealer.Stderr();
}

TEST_F(DealerHandshakeDeadlineTest, PeersThatNeverShakeHandsGoAtTheDeadline)
{
    // One that never starts TLS and one that stops after TLS, before HELLO.
    LoopbackClient plain, tlsOnly;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(plain.ConnectPlain(dealer.TradePort()));
    ASSERT_TRUE(tlsOnly.Connect(dealer.TradePort(), kEventWaitMs)) << dealer.Stderr();
    EXPECT_TRUE(plain.WaitClosed(kEventWaitMs));
    EXPECT_TRUE(tlsOnly.WaitClosed(kEventWaitMs));
    // Not before the deadline (less a little for the clocks' grain).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortHandshakeMs - 100));
    EXPECT_TRUE(dealer.WaitStderr("handshake not completed in time", kEventWaitMs, 2)) << dealer.Stderr();
}

TEST_F(DealerLimitsTest, OnlyAHelloSizedFrameBeforeTheHandshake)
{
    // Inside TLS, a first frame announcing 64 KiB is refused before its bytes come.
    LoopbackClient c;
    ASSERT_TRUE(c.Connect(dealer.QuotePort(), kEventWaitMs));
    const uint8_t head[] = {0x00, 0x00, 0x01, 0x00, kCmdHello, 0, 1, 0, 0, 0};
    ASSERT_TRUE(c.Send(head, sizeof head));
    EXPECT_TRUE(c.WaitClosed(kEventWaitMs));
    EXPECT_TRUE(dealer.WaitStderr("oversized frame", kEventWaitMs));
    // After HELLO and login a frame of that size is fine.
    LoopbackClient good;
    ASSERT_TRUE(good.Connect(dealer.QuotePort(), kEventWaitMs) && good.Handshake(kEventWaitMs) && QuoteLogIn(good));
    const std::vector<uint8_t> big(64 * 1024, 0x5A);
    ASSERT_TRUE(good.SendFrame(kCmdPing, 3, big));
    Frame f;
    while (good.ReceiveFrame(f, kEventWaitMs) && f.command != kCmdPong) {} // past the login's pushes
    EXPECT_EQ(f.payload, big);
}

TEST_F(DealerIdleDeadlineTest, SilentPeerIsPingedThenClosed)
{
    LoopbackClient silent;
    ASSERT_TRUE(silent.Connect(dealer.MsgPort(), kEventWaitMs) && silent.Handshake(kEventWaitMs));
    const auto start = std::chrono::steady_clock::now();
    Frame f;
    ASSERT_TRUE(silent.ReceiveFrame(f, kEventWaitMs)) << dealer.Stderr();
    EXPECT_EQ(f.command, kCmdPing);
    EXPECT_TRUE(silent.WaitClosed(kEventWaitMs));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortIdleMs - 500));
    EXPECT_TRUE(dealer.WaitStderr("idle for 3000 ms", kEventWaitMs));
}

TEST_F(DealerLimitsTest, PeerThatDoesNotReadIsDroppedWhileOthersAreServed)
{
    LoopbackClient hog;
    ASSERT_TRUE(hog.Connect(dealer.TradePort(), kEventWaitMs) && hog.Handshake(kEventWaitMs) && TradeLogIn(hog))
        << dealer.Stderr();
    // Each PING of 1 MiB is answered by a PONG of 1 MiB that the hog never
    // reads; once the dealer's queue for it passes the cap, it is closed.
    const std::vector<uint8_t> mib(1024 * 1024, 0x42);
    bool dropped = false;
    for (int i = 0; i < 64 && !dropped; ++i) {
        dropped = !hog.SendFrame(kCmdPing, static_cast<uint32_t>(i + 1), mib) ||
            dealer.WaitStderr("client is not reading", 0);
    }
    EXPECT_TRUE(dealer.WaitStderr("client is not reading", kEventWaitMs)) << dealer.Stderr();
    LoopbackClient good;
    EXPECT_TRUE(Served(dealer.TradePort(), good));
}

TEST_F(DealerLimitsTest, OverLongBodyIsRefusedAndHealthStillAnswers)
{
    const std::string head = "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: 268435456\r\nConnection: close\r\n\r\n";
    LoopbackClient c;
    ASSERT_TRUE(c.Connect(dealer.WebPort()));
    ASSERT_TRUE(c.Send(head));
    c.Send(std::string(256 * 1024, 'x')); // the dealer may stop reading at any point
    const std::string answer = c.ReceiveAll(kEventWaitMs);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 80);
    EXPECT_TRUE(IsOk(Health()));
}

TEST_F(DealerLimitsTest, SlowHeadsCannotHoldEveryWorker)
{
    // Twice as many slow clients as workers, each sending a header line
    // every 100 ms: their requests end at the deadline and /health is answered.
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(slow.back()->Connect(dealer.WebPort()));
        ASSERT_TRUE(slow.back()->Send("GET /health HTTP/1.1\r\n"));
    }
    bool healthy = false;
    // A generous bound: on a loaded machine the workers and this loop may be
    // scheduled late; the loop ends as soon as /health answers.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (int line = 0; std::chrono::steady_clock::now() < end && !healthy; ++line) {
        for (auto& c : slow) c->Send("X-Slow-" + std::to_string(line) + ": 1\r\n");
        healthy = IsOk(Http("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 1000));
    }
    EXPECT_TRUE(healthy);
    // None of the slow requests got an answer; their connections were cut.
    for (auto& c : slow) {
        const std::string got = c->ReceiveAll(kEventWaitMs);
        EXPECT_EQ(got.find("\"status\":\"ok\""), std::string::npos);
        EXPECT_TRUE(c->PeerClosed());
    }
}

TEST_F(DealerLimitsTest, DeeplyNestedJsonBodiesAreRefusedNotFailed)
{
    // Deep enough for the JSON reader to give up (it throws past its limit);
    // each is refused as a bad request, never answered with an internal error.
    auto post = [this](const char* route, const std::string& body) {
        return Http(std::string("POST ") + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    };
    const std::string arrays = std::string(2000, '[') + std::string(2000, ']');
    std::string objects;
    for (int i = 0; i < 1500; ++i) objects += "{\"a\":";
    objects += "1" + std::string(1500, '}');
    const struct
    {
        const char* route;
        const std::string& body;
    } rows[] = {{"/public/app/startLog", arrays},
                {"/public/app/startLog", objects},
                {"/public/app/updateImei", arrays},
                {"/public/app/updateImei", objects}};
    for (const auto& r : rows) {
        const std::string answer = post(r.route, r.body);
        EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << r.route << ": " << answer.substr(0, 80);
    }
    // A flat report is still taken.
    for (const char* route : {"/public/app/startLog", "/public/app/updateImei"}) {
        const std::string flat = post(route, R"({"package_name":"ravn5","version":"5.0.0"})");
        EXPECT_EQ(flat.rfind("HTTP/1.1 200", 0), 0u) << route << ": " << flat.substr(0, 80);
    }
    EXPECT_TRUE(IsOk(Health()));
}
