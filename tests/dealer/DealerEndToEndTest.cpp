// The dealer binary as the client meets it: READY line, HELLO, PING/PONG,
// bad frames, /health and a clean stop.
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include <unistd.h>

using namespace testsupport;
using namespace wire;

namespace {

// The order trade, message, quote matters: a test below pairs each index of this list with the
// well-behaved client at the same index.
std::vector<uint16_t> TcpPorts(const DealerProcess& d) { return {d.TradePort(), d.MsgPort(), d.QuotePort()}; }

// PING with a payload; the PONG must carry the same request number and payload.
void ExpectPong(LoopbackClient& c, uint32_t requestNo)
{
    // The first byte is the low byte of the request number, so payloads differ between
    // neighbouring requests: request 1 sends 01 A5 5A, and request 0xFFFFFFFF sends FF A5 5A. A
    // PONG with another request's payload would be noticed.
    const std::vector<uint8_t> token = {uint8_t(requestNo), 0xA5, 0x5A};
    // A failed ASSERT returns from this helper only. The calling test records the failure but
    // carries on with its next line.
    ASSERT_TRUE(c.SendFrame(kCmdPing, requestNo, token));
    Frame f;
    ASSERT_TRUE(c.ReceiveFrame(f));
    EXPECT_EQ(f.command, kCmdPong);
    EXPECT_EQ(f.requestNo, requestNo);
    EXPECT_EQ(f.payload, token);
}

} // namespace

TEST(DealerEndToEnd, EveryTcpPortShakesHandsAndAnswersPing)
{
    DealerProcess dealer(7);
    ASSERT_TRUE(dealer.Ready());
    const auto ports = TcpPorts(dealer);
    EXPECT_NE(ports[0], ports[1]);
    EXPECT_NE(ports[1], ports[2]);
    for (uint16_t port : ports) {
        SCOPED_TRACE(port);
        LoopbackClient c;
        ASSERT_TRUE(c.Connect(port));
        // The HELLO arrives a byte at a time: the server reassembles it.
        std::vector<uint8_t> hello;
        EncodeFrame(hello, kCmdHello, 900, HelloPayload().data(), kHelloPayloadSize);
        // Each byte goes out in its own send, so the server cannot rely on one read holding a
        // whole frame, nor even the whole length field.
        for (uint8_t b : hello) ASSERT_TRUE(c.Send(&b, 1));
        Frame answer;
        ASSERT_TRUE(c.ReceiveFrame(answer));
        std::string reason;
        EXPECT_TRUE(CheckHello(answer, reason)) << reason;
        EXPECT_EQ(answer.requestNo, 900u);
        ExpectPong(c, 1);
        ExpectPong(c, 0xFFFFFFFF);

        // Two pings in one write, two pongs in order.
        std::vector<uint8_t> two;
        // EncodeFrame appends to the buffer, so the second call puts its frame right behind the
        // first and both leave in a single send. The server must go on to the second frame without
        // waiting for more bytes.
        EncodeFrame(two, kCmdPing, 10, nullptr, 0);
        EncodeFrame(two, kCmdPing, 11, nullptr, 0);
        ASSERT_TRUE(c.Send(two));
        Frame p1, p2;
        ASSERT_TRUE(c.ReceiveFrame(p1));
        ASSERT_TRUE(c.ReceiveFrame(p2));
        EXPECT_EQ(p1.requestNo, 10u);
        EXPECT_EQ(p2.requestNo, 11u);
    }
    EXPECT_EQ(dealer.Stderr(), "") << "normal traffic logs nothing";
}

TEST(DealerEndToEnd, BadInputClosesOnlyThatConnection)
{
    DealerProcess dealer(8);
    ASSERT_TRUE(dealer.Ready());

    auto frame = [](uint16_t cmd, uint32_t req, std::vector<uint8_t> payload) {
        std::vector<uint8_t> out;
        EncodeFrame(out, cmd, req, payload.data(), payload.size());
        return out;
    };
    // Cases that test the time after the handshake need a valid HELLO first. afterHello puts this
    // one in front of the bad bytes, and both go out in one send.
    const std::vector<uint8_t> hello = frame(kCmdHello, 1, HelloPayload());
    auto afterHello = [&](std::vector<uint8_t> more) {
        std::vector<uint8_t> out = hello;
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const std::string http = "GET / HTTP/1.1\r\n\r\n";
    // The length field is read with its low byte first. The text "GET " therefore announces
    // 0x20544547 bytes, about 542 million, and is refused as oversized before anything is read as
    // a command. The blank after "length 0" and "length 1" keeps those fragments from also
    // matching a longer number such as 10.
    const Case cases[] = {
        {"text instead of frames", std::vector<uint8_t>(http.begin(), http.end()), "oversized frame"},
        {"oversized length alone", {0xFF, 0xFF, 0xFF, 0x7F}, "oversized frame"},
        {"zero length", {0, 0, 0, 0}, "malformed frame: length 0 "},
        {"first frame is not HELLO", frame(kCmdPing, 1, {}), "not HELLO"},
        {"HELLO with a wrong magic", frame(kCmdHello, 1, HelloPayload(kProtocolVersion, 0x12345678)),
         "bad HELLO magic"},
        {"HELLO too short", frame(kCmdHello, 1, {'R', 'A'}), "malformed HELLO"},
        {"unknown command", afterHello(frame(999, 2, {})), "unknown command 999"},
        {"second HELLO", afterHello(hello), "unexpected HELLO"},
        {"bad frame after the handshake", afterHello({1, 0, 0, 0}), "malformed frame: length 1 "},
    };

    // A client that behaves, connected throughout on each port.
    std::vector<std::unique_ptr<LoopbackClient>> good;
    for (uint16_t port : TcpPorts(dealer)) {
        good.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(good.back()->Connect(port));
        ASSERT_TRUE(good.back()->Handshake());
    }

    // The number rises with each PING and is never used twice, so an answer left over from an
    // earlier round cannot pass for the current one.
    uint32_t pingNo = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < 3; ++i) {
            LoopbackClient bad;
            ASSERT_TRUE(bad.Connect(TcpPorts(dealer)[i]));
            ASSERT_TRUE(bad.Send(c.bytes));
            // Waiting for the close first makes sure the dealer has dealt with the bad bytes. Only
            // then does the PING on the same port show that the good client was left alone.
            EXPECT_TRUE(bad.WaitClosed()) << "the dealer kept a connection that sent bad bytes";
            ExpectPong(*good[i], ++pingNo);
        }
        // The 3 stands for the three ports, each of which has just been sent the same bytes.
        EXPECT_TRUE(dealer.WaitStderr(c.logged, kEventWaitMs, 3)) << dealer.Stderr();
    }

    // Each close is logged as one line naming the server and the reason.
    const std::string log = dealer.Stderr();
    size_t lines = 0;
    // The search result is stored in the condition, and the step moves past the line break just
    // found, so each one is counted once.
    for (size_t at = 0; (at = log.find('\n', at)) != std::string::npos; ++at) ++lines;
    // Nine cases on three ports make 27 lines. The count is exact, so a line logged for one of the
    // good clients or a second line for the same close would fail it.
    EXPECT_EQ(lines, std::size(cases) * 3) << log;
    EXPECT_NE(log.find("ravn5-dealer: trade 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("ravn5-dealer: quote 127.0.0.1:"), std::string::npos) << log;

    // New clients are still welcome.
    LoopbackClient fresh;
    ASSERT_TRUE(fresh.Connect(dealer.MsgPort()));
    EXPECT_TRUE(fresh.Handshake());
}

TEST(DealerEndToEnd, OtherProtocolVersionLearnsOursThenIsClosed)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    LoopbackClient c;
    ASSERT_TRUE(c.Connect(dealer.QuotePort()));
    // This HELLO is well formed and differs only in its version, 1. The dealer answers with its
    // own version under the same request number before it closes, which lets the client tell a
    // version mismatch from a broken connection.
    ASSERT_TRUE(c.SendFrame(kCmdHello, 5, HelloPayload(1)));
    Frame answer;
    ASSERT_TRUE(c.ReceiveFrame(answer));
    uint32_t magic = 0;
    uint16_t version = 0;
    ASSERT_TRUE(ParseHello(answer, magic, version));
    EXPECT_EQ(version, kProtocolVersion);
    EXPECT_EQ(answer.requestNo, 5u);
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_TRUE(dealer.WaitStderr("protocol version 1 not supported")) << dealer.Stderr();
}

TEST(DealerEndToEnd, HealthAnswersWithTheSeed)
{
    DealerProcess dealer(4242);
    ASSERT_TRUE(dealer.Ready());
    LoopbackClient c;
    ASSERT_TRUE(c.Connect(dealer.WebPort()));
    // Connection: close makes the server end the connection after its answer, and ReceiveAll
    // relies on that end to know the response is complete.
    ASSERT_TRUE(c.Send(std::string("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")));
    const std::string response = c.ReceiveAll();
    ASSERT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response;
    EXPECT_NE(response.find("application/json"), std::string::npos) << response;
    const auto bodyAt = response.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    const std::string body = response.substr(bodyAt + 4);

    Json::Value v;
    std::string err;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    ASSERT_TRUE(reader->parse(body.data(), body.data() + body.size(), &v, &err)) << body;
    EXPECT_EQ(v["status"].asString(), "ok");
    EXPECT_EQ(v["seed"].asUInt(), 4242u);
    // Looking up a key in a Json::Value that is not const adds it when it is absent. The size
    // therefore only proves that nothing extra was sent, while the two checks above prove that
    // both members were there.
    EXPECT_EQ(v.size(), 2u);

    LoopbackClient missing;
    ASSERT_TRUE(missing.Connect(dealer.WebPort()));
    ASSERT_TRUE(missing.Send(std::string("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")));
    EXPECT_EQ(missing.ReceiveAll().rfind("HTTP/1.1 404", 0), 0u);
}

TEST(DealerEndToEnd, TerminationSignalsStopCleanly)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        DealerProcess dealer;
        ASSERT_TRUE(dealer.Ready());
        // Open connections of every kind do not hold the dealer up.
        LoopbackClient idle, halfFrame, ready, web;
        ASSERT_TRUE(idle.Connect(dealer.TradePort()));
        ASSERT_TRUE(halfFrame.Connect(dealer.MsgPort()));
        // The header announces 20 bytes and only one of them follows, so the server is left
        // waiting for 19 more when the signal arrives.
        ASSERT_TRUE(halfFrame.Send(std::vector<uint8_t>{20, 0, 0, 0, 1}));
        ASSERT_TRUE(ready.Connect(dealer.QuotePort()));
        ASSERT_TRUE(ready.Handshake());
        ASSERT_TRUE(web.Connect(dealer.WebPort()));

        if (sig == SIGTERM) {
            EXPECT_EQ(dealer.Stop(), 0) << dealer.Stderr();
        } else {
            ASSERT_EQ(kill(dealer.Pid(), SIGINT), 0);
            // The test waits for the process to end before it calls Stop(), so the exit is the
            // work of SIGINT and Stop() is left to give the exit code.
            EXPECT_TRUE(testsupport::WaitUntil([&] { return !dealer.Running(); }));
            EXPECT_EQ(dealer.Stop(), 0) << dealer.Stderr();
        }
        EXPECT_TRUE(ready.WaitClosed());
        EXPECT_TRUE(idle.WaitClosed());
    }
}

namespace {

// The JSON body of a GET on the dealer's web port (null on any failure).
Json::Value GetJson(const DealerProcess& dealer, const std::string& target)
{
    LoopbackClient c;
    if (!c.Connect(dealer.WebPort()) ||
        !c.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
        return {};
    const std::string response = c.ReceiveAll();
    const auto bodyAt = response.find("\r\n\r\n");
    // A null value is enough to report a failure: its "code" reads as an empty string, which
    // matches neither "success" nor "fail", so the callers' checks do not pass by accident.
    if (bodyAt == std::string::npos) return {};
    Json::Value v;
    std::string err;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    const char* body = response.data() + bodyAt + 4;
    if (!reader->parse(body, response.data() + response.size(), &v, &err)) return {};
    return v;
}

} // namespace

// The demo control that tells a product's bars, as tests work out from them
// what a chart shows: the newest bars, oldest first; a bad ask is refused.
TEST(DealerEndToEnd, DemoBarsTellTheNewestBarsAndRefuseBadAsks)
{
    DealerProcess dealer(4242);
    ASSERT_TRUE(dealer.Ready());
    const Json::Value days = GetJson(dealer, "/demo/bars?symbol=XAUUSD&period=5&count=3");
    ASSERT_EQ(days["code"].asString(), "success");
    // The size has to be settled before the loop, which indexes three bars without looking again.
    ASSERT_EQ(days["bars"].size(), 3u);
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        const Json::Value& b = days["bars"][i];
        EXPECT_LE(b["low"].asDouble(), std::min(b["open"].asDouble(), b["close"].asDouble()));
        EXPECT_GE(b["high"].asDouble(), std::max(b["open"].asDouble(), b["close"].asDouble()));
        // The first bar has none before it, and the index is unsigned, so i - 1 would wrap round
        // to a huge number. The times must rise strictly, which also rules out the same bar told
        // twice.
        if (i > 0) {
            EXPECT_GT(b["time"].asUInt(), days["bars"][i - 1]["time"].asUInt());
        }
    }

    // Each request spoils one thing and keeps the rest valid: an unknown symbol, an unknown
    // period, a count of 0, a count too large, a count with a letter behind it, and no period at
    // all.
    for (const char* bad :
         {"/demo/bars?symbol=NOPE&period=5&count=3", "/demo/bars?symbol=XAUUSD&period=99&count=3",
          "/demo/bars?symbol=XAUUSD&period=5&count=0", "/demo/bars?symbol=XAUUSD&period=5&count=100001",
          "/demo/bars?symbol=XAUUSD&period=5&count=3x", "/demo/bars?symbol=XAUUSD&count=3"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GetJson(dealer, bad)["code"].asString(), "fail");
    }
}
