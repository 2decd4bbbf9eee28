// The quote library against a server that misbehaves: a malformed, oversized
// or unknown frame closes the connection (logged), nothing reaches the
// callbacks, and the library connects again.
#include "support/DealerProcess.h"
#include "kdata/KDataLibrary.h"
#include "support/TestSupport.h"
#include "platform/KDataProtocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <thread>

namespace {

// Counts what arrives; every other callback is a failure.
class Sink : public IKDataCallBack
{
public:
    std::atomic<int> serverStates{0}, connected{0}, disconnected{0}, dicts{0}, quotes{0}, other{0};
    int OnNotifyMarket(const void*, int) override
    {
        ++quotes;
        return 0;
    }
    int OnMarketPage(const void*, int) override
    {
        ++other;
        return 0;
    }
    int OnKLine(const void*) override
    {
        ++other;
        return 0;
    }
    int OnPriPriceFeed(const void*) override
    {
        ++other;
        return 0;
    }
    int OnTick(const void*) override
    {
        ++other;
        return 0;
    }
    int OnFinance(const void*) override
    {
        ++other;
        return 0;
    }
    int OnDict(const void*) override
    {
        ++dicts;
        return 0;
    }
    int OnUptrend(const void*) override
    {
        ++other;
        return 0;
    }
    int OnServerTime(const void*) override { return 0; }
    int OnServerState(const void* rec) override
    {
        ++serverStates;
        lastState = static_cast<const tagKServerState*>(rec)->nState;
        std::lock_guard<std::mutex> g(m_statesLock);
        m_states.push_back(lastState.load());
        return 0;
    }
    std::atomic<int> lastState{0};
    std::vector<int> States()
    {
        std::lock_guard<std::mutex> g(m_statesLock);
        return m_states;
    }
    int OnBourseInfo(const void*) override
    {
        ++other;
        return 0;
    }
    int OnBuySell(const void*) override
    {
        ++other;
        return 0;
    }
    int OnSnapshot(const void*) override
    {
        ++other;
        return 0;
    }
    int OnLoginState(const void*) override { return 0; }
    int OnSpreadInfo(const void*) override
    {
        ++other;
        return 0;
    }
    int OnMarketState(const void*) override
    {
        ++other;
        return 0;
    }
    int OnSnapshotCount(const void*) override
    {
        ++other;
        return 0;
    }
    int OnPastDict(const void*) override
    {
        ++other;
        return 0;
    }
    int OnNominalPrice(const void*) override
    {
        ++other;
        return 0;
    }
    int OnFairPrice(const void*) override
    {
        ++other;
        return 0;
    }
    int OnSettlementPrice(const void*) override
    {
        ++other;
        return 0;
    }
    int OnDataSourceState(const void* rec) override
    {
        (static_cast<const tagKDataSourceState*>(rec)->nConnected ? connected : disconnected)++;
        return 0;
    }
    int OnNetFlow(const void*) override
    {
        ++other;
        return 0;
    }
    int OnPackageCount(const void*) override
    {
        ++other;
        return 0;
    }
    int OnDayStart(const void*) override
    {
        ++other;
        return 0;
    }
    int Reserved(const void*)
    {
        ++other;
        return 0;
    }
    int OnReserved25(const void* r) override { return Reserved(r); }
    int OnReserved26(const void* r) override { return Reserved(r); }
    int OnReserved27(const void* r) override { return Reserved(r); }
    int OnReserved28(const void* r) override { return Reserved(r); }
    int OnReserved30(const void* r) override { return Reserved(r); }
    int OnReserved31(const void* r) override { return Reserved(r); }

private:
    std::mutex m_statesLock;
    std::vector<int> m_states;
};

// Accepts connections one by one; each gets TLS (the test certificate),
// HELLO and then `bad` bytes.
class BadServer
{
public:
    explicit BadServer(std::vector<std::vector<uint8_t>> answers) : m_answers(std::move(answers))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~BadServer()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    uint16_t Port() const { return m_port; }
    std::atomic<int> accepted{0};

private:
    void Run()
    {
        for (size_t i = 0; !m_stop; ++i) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            ++accepted;
            testsupport::TlsServerPeer peer(c);
            uint8_t buf[64];
            if (!peer.Accept() || peer.Receive(buf, sizeof buf, testsupport::kEventWaitMs) <= 0) { // the client's HELLO
                ::close(c);
                continue;
            }
            std::vector<uint8_t> out;
            const auto hello = wire::HelloPayload();
            wire::EncodeFrame(out, wire::kCmdHello, 0, hello.data(), hello.size());
            const auto& bad = m_answers[std::min(i, m_answers.size() - 1)];
            out.insert(out.end(), bad.begin(), bad.end());
            peer.Send(out);
            // Wait for the client to hang up.
            for (int k = 0; k < 30 && !m_stop; ++k)
                if (peer.Receive(buf, sizeof buf, 100) < 0) break;
            ::close(c);
        }
    }
    std::vector<std::vector<uint8_t>> m_answers;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::vector<uint8_t> Frame(uint16_t cmd, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    wire::EncodeFrame(out, cmd, 0, payload.data(), payload.size());
    return out;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(KDataLibrary, BadFramesCloseAndReconnectWithoutReachingTheStores)
{
    // A dictionary whose count runs past its bytes, an oversized length, an
    // unknown command, and a quote batch of the wrong size.
    std::vector<uint8_t> dict = kdata::EncodeDict({});
    dict[0] = 5;
    std::vector<uint8_t> oversized = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0};
    auto quotes = kdata::EncodeQuotes(std::vector<tagKQuoteRecord>(2));
    quotes.pop_back();
    BadServer server({Frame(kdata::kCmdDict, dict), oversized, Frame(999, {}), Frame(kdata::kCmdQuotes, quotes)});

    // Four reconnections need not wait four real seconds.
    EXPECT_EQ(GetKDataReconnectDelay(), kDefaultKDataReconnectMs);
    SetKDataReconnectDelay(20);
    struct RestoreDelay
    {
        ~RestoreDelay() { SetKDataReconnectDelay(0); }
    } restore;

    Sink sink;
    SetKDataServerTrust(testsupport::DealerCaFile().c_str(), "");
    IKDataInterface* lib = GetKDataInterface_Market();
    tagKServerList list{};
    list.nVersion = 2;
    list.nCount = 1;
    list.entries[0].nKind = 1;
    std::memcpy(list.entries[0].szHost, u"127.0.0.1", sizeof(u"127.0.0.1"));
    list.entries[0].nPort = server.Port();
    ASSERT_EQ(lib->Initialize(&sink, &list), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.accepted >= 4 && sink.disconnected >= 4; }, testsupport::kEventWaitMs));
    lib->Exit();
    EXPECT_EQ(sink.dicts.load(), 0);
    EXPECT_EQ(sink.quotes.load(), 0);
    EXPECT_EQ(sink.other.load(), 0);
    // Each loss of the server marks its data as stale.
    EXPECT_GE(sink.serverStates.load(), 4);

    // Bad records are refused at the source as well.
    EXPECT_EQ(lib->Initialize(nullptr, &list), -2);
    tagKServerList empty{};
    EXPECT_EQ(lib->Initialize(&sink, &empty), -2);
    std::vector<uint32_t> codes(129, 1);
    tagKSubscription sub{0, 129, codes.data()};
    EXPECT_EQ(lib->Subscribe(&sub), -2);
    EXPECT_EQ(lib->Subscribe(nullptr), -2);
}

TEST(KDataLibrary, RefusesAQuoteServerItDoesNotTrust)
{
    testsupport::TempDir dir;
    testsupport::DealerProcess dealer(1, {"--state-dir", dir.file("state")});
    ASSERT_TRUE(dealer.Ready());
    Sink sink;
    tagKServerList list{};
    list.nCount = 1;
    list.entries[0].nKind = 1;
    std::memcpy(list.entries[0].szHost, u"127.0.0.1", sizeof(u"127.0.0.1"));
    list.entries[0].nPort = dealer.QuotePort();

    // The tests' usual certificate is not this dealer's: every try is refused.
    SetKDataServerTrust(testsupport::DealerCaFile().c_str(), "");
    IKDataInterface* lib = GetKDataInterface_Market();
    ASSERT_EQ(lib->Initialize(&sink, &list), 0);
    EXPECT_TRUE(dealer.WaitStderr("TLS handshake failed", testsupport::kEventWaitMs, 2)) << "the library did not try again";
    EXPECT_EQ(sink.connected.load(), 0);
    lib->Exit();

    // Pinned to this dealer's certificate it connects.
    SetKDataServerTrust("", ravn5tls::CertificateFingerprint(dealer.CertFile()).c_str());
    ASSERT_EQ(lib->Initialize(&sink, &list), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return sink.connected > 0; }, testsupport::kEventWaitMs));
    lib->Exit();
    SetKDataServerTrust(testsupport::DealerCaFile().c_str(), "");
}

// A server that answers "connected" and then drops the link, again and
// again: while the link is lost the library says it is down (never 1 or 3,
// which the status bar and the network tip read as up), and each time it is
// connected again it first says so with 3, so that what came before is
// cleared at the next login, before the server's own report.
TEST(KDataLibrary, ALostLinkIsDownUntilItIsConnectedAgain)
{
    // The server's report of its state, then an unknown command that makes
    // the library hang up.
    BadServer server({Joined(Frame(kdata::kCmdServerState, kdata::EncodeTriple(1, 1, 0)), Frame(999, {}))});
    SetKDataReconnectDelay(20);
    struct RestoreDelay
    {
        ~RestoreDelay() { SetKDataReconnectDelay(0); }
    } restore;

    Sink sink;
    SetKDataServerTrust(testsupport::DealerCaFile().c_str(), "");
    IKDataInterface* lib = GetKDataInterface_Market();
    tagKServerList list{};
    list.nCount = 1;
    list.entries[0].nKind = 1;
    std::memcpy(list.entries[0].szHost, u"127.0.0.1", sizeof(u"127.0.0.1"));
    list.entries[0].nPort = server.Port();
    ASSERT_EQ(lib->Initialize(&sink, &list), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.States().size() >= 7; }, testsupport::kEventWaitMs));
    lib->Exit();
    const std::vector<int> states = sink.States();
    const std::vector<int> expected = {1, kKDataStateReconnecting, 3, 1, kKDataStateReconnecting, 3, 1};
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 7), expected);
}

// A quote server that refuses the connection (nothing listens on its port)
// is reported unreachable after one round, long before any login time-out.
TEST(KDataLibrary, AServerThatRefusesFromTheStartIsReportedUnreachable)
{
    // A port that was free a moment ago: nobody listens on it.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(probe);

    Sink sink;
    tagKServerList list{};
    list.nCount = 1;
    list.entries[0].nKind = 1;
    std::memcpy(list.entries[0].szHost, u"127.0.0.1", sizeof(u"127.0.0.1"));
    list.entries[0].nPort = ntohs(addr.sin_port);
    IKDataInterface* lib = GetKDataInterface_Market();
    ASSERT_EQ(lib->Initialize(&sink, &list), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return sink.lastState.load() == 4; }, testsupport::kEventWaitMs));
    EXPECT_EQ(sink.connected.load(), 0);
    lib->Exit();
}
