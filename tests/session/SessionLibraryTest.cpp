// The session library on its own against a scripted loopback server that
// speaks TLS with the test certificate: the connect phase's time-out,
// malformed frames, and no handler call after Close.
#include "platform/Frame.h"
#include "platform/TradeProtocol.h"
#include "platform/ZqConSession.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tls/TlsChannel.h"
#include "tradesession/TradeData.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

namespace {

using testsupport::TlsServerPeer;

// Accepts one connection and runs the script on it.
class ScriptServer
{
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back. The socket is
    // listening before the constructor returns, so a client may connect even before the thread has
    // reached accept.
    explicit ScriptServer(std::function<void(TlsServerPeer& peer)> script)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, script] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            // Creating the peer does not start TLS; the script does that with Accept. A proxy
            // script can therefore first talk in plain text on Fd().
            TlsServerPeer peer(fd);
            script(peer);
            // Hold the connection until the test is done with it.
            testsupport::WaitUntil([this] { return m_done.load(); }, std::numeric_limits<int>::max());
            ::close(fd);
        });
    }
    ~ScriptServer()
    {
        // The flag releases a thread that is holding its connection, and the shutdown wakes one
        // still blocked in accept. Both must come before the join, which would otherwise wait
        // forever.
        m_done = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }

    static void Send(TlsServerPeer& peer, uint16_t cmd, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> out;
        wire::EncodeFrame(out, cmd, 0, payload.data(), payload.size());
        peer.Send(out);
    }
    // Starts TLS and answers the client's HELLO.
    static void AnswerHello(TlsServerPeer& peer)
    {
        uint8_t buf[64];
        // Whatever arrives counts as the HELLO, since its bytes are not checked. If the handshake
        // fails or nothing comes in time, no answer is sent.
        if (!peer.Accept() || peer.Receive(buf, sizeof buf, testsupport::kEventWaitMs) <= 0) return;
        Send(peer, wire::kCmdHello, wire::HelloPayload());
    }

private:
    int m_listen = -1;
    uint16_t m_port = 0;
    // Written by the destructor's thread and polled by the script thread, hence atomic.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Counts the session's callbacks. The counters are atomic because the session's threads raise them
// while the test thread polls them. Each callback goes through Count, so one that comes after
// closed is set is noticed whatever its kind.
struct Handler : IZqConSessionHandler
{
    std::atomic<int> connected{0}, failed{0}, disconnected{0}, queued{0}, calls{0};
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
    void NotifyDataQueued(int) override
    {
        Count();
        ++queued;
    }
    void NotifyLoginInfo(int, const RAVN5_USERLOGININFO&) override { Count(); }
    void NotifyPush(int, char* text) override
    {
        Count();
        // The handler owns the pushed text and has to free it with the array form of delete.
        delete[] text;
    }
};

// A session object trusting the test certificate.
CZqConSession* OpenSession(Handler& h)
{
    CZqConSession* s = CZqConSession::Open(&h);
    // Trust has to be in place before Connect. The first argument names a CA file, the second
    // takes a certificate fingerprint, which the SOCKS5 test uses instead.
    s->SetServerTrust(testsupport::DealerCaFile().c_str(), "");
    return s;
}

TEST(SessionLibrary, UnansweredHelloTimesOut)
{
    ScriptServer server([](TlsServerPeer&) {}); // accepts and stays silent
    Handler h;
    CZqConSession* s = OpenSession(h);
    // The time-out has to cover more than the TCP connect, which succeeds here; it is the TLS
    // handshake that never gets an answer. The 3 s limit below leaves room for a slow machine.
    s->SetConnectTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    s->Connect(0, "127.0.0.1", server.Port(), PROXY_NONE, "", 0, "", "");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(h.connected, 0);
    s->Close();
}

// The HELLO deadline is a due time on the installed clock: with a minute's
// time-out, a HELLO answered after the clock moved 59 s still connects, and
// an unanswered one fails as soon as the clock passes the minute, long
// before a real minute has gone by.
TEST(SessionLibrary, TheHelloDeadlineIsADueTimeOnTheDrivenClock)
{
    // One clock serves both rounds and is not set back between them, so the second deadline counts
    // from a time already moved on by 59 s.
    testsupport::TestClock clock;
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "answered at 59 s" : "unanswered past 60 s");
        // Declared before the server because its script uses them by reference: the server's
        // destructor joins the thread before they go away.
        std::atomic<bool> gotHello{false}, mayAnswer{false};
        ScriptServer server([&](TlsServerPeer& peer) {
            uint8_t buf[64];
            if (!peer.Accept() || peer.Receive(buf, sizeof buf, testsupport::kEventWaitMs) <= 0) return;
            gotHello = true;
            if (!testsupport::WaitUntil([&] { return mayAnswer.load(); }, testsupport::kEventWaitMs)) return;
            ScriptServer::Send(peer, wire::kCmdHello, wire::HelloPayload());
        });
        Handler h;
        CZqConSession* s = OpenSession(h);
        s->SetConnectTimeout(60000);
        s->Connect(0, "127.0.0.1", server.Port(), PROXY_NONE, "", 0, "", "");
        // Once the HELLO has arrived, the client is already waiting for its answer. Moving the
        // clock earlier could shift the start of the wait along with it, and the deadline would
        // not be tested.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return gotHello.load(); }));
        if (answer) {
            clock.Advance(59000);
            mayAnswer = true;
            ASSERT_TRUE(testsupport::WaitUntil([&] { return h.connected == 1; }));
            EXPECT_EQ(h.failed, 0);
        } else {
            EXPECT_EQ(h.failed, 0);
            // 60500 ms is half a second past the 60000 ms deadline; the check above makes sure
            // that nothing failed before the clock moved.
            clock.Advance(60500);
            ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 1; }, testsupport::kEventWaitMs));
            EXPECT_EQ(h.connected, 0);
        }
        s->Close();
        mayAnswer = true; // the script ends
    }
}

TEST(SessionLibrary, EmptyHostAndUnsupportedProxyFailAtOnce)
{
    Handler h;
    CZqConSession* s = OpenSession(h);
    // Four connects that cannot work: the address that marks an empty list entry, an empty host,
    // proxy type 7, and SOCKS5 without a proxy address. Waiting for each failure before the next
    // call ties every count to its own case.
    s->Connect(0, "0.0.0.0", 18001, PROXY_NONE, "", 0, "", "");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 1; }));
    s->Connect(0, "", 0, PROXY_NONE, "", 0, "", "");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 2; }));
    s->Connect(0, "127.0.0.1", 18001, 7, "127.0.0.1", 1080, "", "");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 3; }));
    s->Connect(0, "127.0.0.1", 18001, PROXY_SOCKS5, "", 0, "", "");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 4; }));
    s->Close();
}

TEST(SessionLibrary, MalformedFramesCloseTheConnection)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortLength = {3, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> unknown;
    wire::EncodeFrame(unknown, 0x7777, 0, nullptr, 0);
    std::vector<uint8_t> badRecord;
    const uint8_t junk[3] = {1, 2, 3};
    // The frame is well formed and its command is known, but three bytes are too few for a
    // position record. The error thus has to come from decoding the record, not from the framing.
    wire::EncodeFrame(badRecord, tradeproto::kCmdPositionAdd, 0, junk, sizeof junk);
    for (const Case& c :
         {Case{"short length", shortLength}, Case{"unknown command", unknown}, Case{"truncated record", badRecord}}) {
        // The script reads h, so h is declared before the server and outlives the script thread.
        Handler h;
        // The bad bytes follow once the session stands.
        ScriptServer server([&](TlsServerPeer& peer) {
            ScriptServer::AnswerHello(peer);
            testsupport::WaitUntil([&] { return h.connected > 0; });
            peer.Send(c.bytes);
        });
        CTradeData store;
        CZqConSession* s = OpenSession(h);
        s->SetTradeData(&store);
        s->Connect(0, "127.0.0.1", server.Port(), PROXY_NONE, "", 0, "", "");
        // The session was already up, so the fault must be reported as a disconnect and not as a
        // failed connect. Nothing of the bad frame may reach the store.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return h.disconnected == 1; })) << c.what;
        EXPECT_EQ(h.queued, 0) << c.what;
        EXPECT_EQ(store.GetQueuedCount(), 0u) << c.what;
        EXPECT_FALSE(s->IsConnected(0));
        s->Close();
    }
}

// Reads exactly n bytes from a socket (test side, blocking).
std::string ReadN(int fd, size_t n)
{
    // Reading byte by byte takes nothing beyond n, since what follows belongs to the next proxy
    // step or to the TLS handshake. If the peer closes early, the result is shorter than n.
    std::string s;
    char c;
    while (s.size() < n && ::recv(fd, &c, 1, 0) == 1) s += c;
    return s;
}

TEST(SessionLibrary, ConnectsThroughASocks5ProxyWithCredentials)
{
    std::string request;
    ScriptServer proxy([&](TlsServerPeer& peer) {
        // The proxy checks the exchange and then plays the dealer itself.
        const int fd = peer.Fd();
        request = ReadN(fd, 4); // 05 02 00 02
        ::send(fd, "\x05\x02", 2, MSG_NOSIGNAL);
        // The proxy's answer chose method 2, user name and password, so the client sends them
        // next: 2 + 5 + 1 + 6 = 14 bytes.
        request += ReadN(fd, 2 + 5 + 1 + 6); // 01 05 alice 06 secret
        ::send(fd, "\x01\x00", 2, MSG_NOSIGNAL);
        // The target travels as a name with its length, 0x0b = 11, so the client need not resolve
        // dealer.test itself. The port 18001 is 0x4651, high byte first.
        request += ReadN(fd, 5 + 11 + 2); // 05 01 00 03 0b dealer.test 46 51
        ::send(fd, "\x05\x00\x00\x01\x7f\x00\x00\x01\x46\x51", 10, MSG_NOSIGNAL);
        ScriptServer::AnswerHello(peer);
    });
    Handler h;
    CZqConSession* s = OpenSession(h);
    // The certificate names 127.0.0.1, not dealer.test: the pin is what
    // trusts it here.
    s->SetServerTrust("", ravn5tls::CertificateFingerprint(testsupport::DealerCaFile()).c_str());
    s->Connect(0, "dealer.test", 18001, PROXY_SOCKS5, "127.0.0.1", proxy.Port(), "alice", "secret");
    // The connect can only succeed after the proxy script has answered the HELLO, so request is
    // complete when it is compared below.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.connected == 1; }));
    // The three parts make 4 + 14 + 18 = 36 bytes. The length is given because the text contains
    // zero bytes. The literal is split after \x05 and \x0b because the a of alice and the d of
    // dealer are hex digits and would be read as part of the escape.
    EXPECT_EQ(request,
              std::string("\x05\x02\x00\x02\x01\x05"
                          "alice\x06secret\x05\x01\x00\x03\x0b"
                          "dealer.test\x46\x51",
                          36));
    s->Close();
}

TEST(SessionLibrary, HttpProxyRefusalFailsTheConnect)
{
    std::string request;
    ScriptServer proxy([&](TlsServerPeer& peer) {
        const int fd = peer.Fd();
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // recv returns -1 on an error, which would turn into a huge length if it were cast
        // unchecked.
        request.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
        const char* answer = "HTTP/1.1 403 Forbidden\r\n\r\n";
        ::send(fd, answer, std::strlen(answer), MSG_NOSIGNAL);
    });
    Handler h;
    CZqConSession* s = OpenSession(h);
    s->Connect(0, "127.0.0.1", 18001, PROXY_HTTP, "127.0.0.1", proxy.Port(), "bob", "pw");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.failed == 1; }));
    EXPECT_EQ(h.connected, 0);
    // rfind with position 0 only looks at the very start of the text, so the request line has to
    // come first.
    EXPECT_EQ(request.rfind("CONNECT 127.0.0.1:18001 HTTP/1.1\r\n", 0), 0u);
    // Basic authorization sends user and password joined by a colon in Base64, here made from bob
    // and pw.
    EXPECT_NE(request.find("Proxy-Authorization: Basic Ym9iOnB3\r\n"), std::string::npos);
    s->Close();
}

TEST(SessionLibrary, ReceivedCommandsAreQueuedInOrder)
{
    ScriptServer server([](TlsServerPeer& peer) {
        ScriptServer::AnswerHello(peer);
        wire::FieldWriter w;
        w.PutI64(1700000000);
        ScriptServer::Send(peer, tradeproto::kCmdServerTime, w.Take());
        ScriptServer::Send(peer, tradeproto::kCmdKeepalive, {});
    });
    Handler h;
    CTradeData store;
    CZqConSession* s = OpenSession(h);
    s->SetTradeData(&store);
    s->Connect(0, "127.0.0.1", server.Port(), PROXY_NONE, "", 0, "", "");
    // Both commands are in the store before the first pop, so the two pops test the order and not
    // the timing.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return h.queued == 2; }));
    auto first = store.PopCommand();
    auto second = store.PopCommand();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetCmdId(), tradeproto::kCmdServerTime);
    // The cast has no run-time check; it relies on the server time command being decoded as a
    // CValueAckCmd.
    EXPECT_EQ(static_cast<ravn5::CValueAckCmd&>(*first).GetTime(), 1700000000);
    EXPECT_EQ(second->GetCmdId(), tradeproto::kCmdKeepalive);
    s->Close();
}

TEST(SessionLibrary, NoHandlerCallAfterClose)
{
    // A late call depends on timing, so the race is run five times. The 200 keepalives make it
    // likely that deliveries are still under way when Close is called.
    for (int round = 0; round < 5; ++round) {
        ScriptServer server([](TlsServerPeer& peer) {
            ScriptServer::AnswerHello(peer);
            for (int i = 0; i < 200; ++i) ScriptServer::Send(peer, tradeproto::kCmdKeepalive, {});
        });
        Handler h;
        CTradeData store;
        CZqConSession* s = OpenSession(h);
        s->SetTradeData(&store);
        s->Connect(0, "127.0.0.1", server.Port(), PROXY_NONE, "", 0, "", "");
        ASSERT_TRUE(testsupport::WaitUntil([&] { return h.queued > 0; }, testsupport::kEventWaitMs));
        s->Close();
        // Set only after Close has returned, so calls that arrive while it is still working are
        // not counted as late.
        h.closed = true;
        // Close joins the session threads; a late call would show at once.
        EXPECT_FALSE(testsupport::WaitUntil([&] { return h.callsAfterClose > 0; }, 100));
        EXPECT_EQ(h.callsAfterClose, 0);
    }
}

TEST(SessionLibrary, GroupListPagesGatherAndDecode)
{
    std::vector<tradeproto::Symbol> syms(40);
    for (size_t i = 0; i < syms.size(); ++i) {
        syms[i].id = static_cast<uint32_t>(i + 1);
        syms[i].name = "SYM" + std::to_string(i);
    }
    const std::vector<uint8_t> blob = tradeproto::BuildListBlob(syms);
    auto& shared = ravn5::CGroupSymbolListAckCmd::Shared();
    // Pages gather in one object shared by the whole process. It is emptied before and after so
    // that no bytes left from other use mix with these.
    shared.Free();
    const size_t half = blob.size() / 2;
    // The fourth argument is the number of bytes received including this page, the fifth the size
    // of the whole list: half for this page, blob.size() for the last.
    ravn5::CGroupSymbolListAckCmd p1(tradeproto::kCmdGroupSymbolList, 0, 0, static_cast<DWORD>(half),
                                     static_cast<DWORD>(blob.size()), {blob.begin(), blob.begin() + half});
    ASSERT_TRUE(p1.Depack());
    std::vector<RAVN5_DATA_SYMBOL> partial;
    ASSERT_TRUE(p1.GetList(partial));
    // A half-received list already yields its symbols so far, so the number lies between 0 and 40.
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), syms.size());
    // A page that does not continue the received bytes is refused.
    ravn5::CGroupSymbolListAckCmd skip(tradeproto::kCmdGroupSymbolList, 0, 1, static_cast<DWORD>(blob.size() + 5),
                                       static_cast<DWORD>(blob.size()), {blob.begin() + half, blob.end()});
    // This page claims blob.size() + 5 bytes received, 5 more than the first half plus its own
    // bytes. The refusal must leave the gathered half untouched, because p2 continues from it.
    EXPECT_FALSE(skip.Depack());
    ravn5::CGroupSymbolListAckCmd p2(tradeproto::kCmdGroupSymbolList, 0, 1, static_cast<DWORD>(blob.size()),
                                     static_cast<DWORD>(blob.size()), {blob.begin() + half, blob.end()});
    ASSERT_TRUE(p2.Depack());
    // The two fields use different units: m_uRevSize matches the bytes of the blob, m_uAllSize the
    // 40 symbols.
    EXPECT_EQ(shared.m_uRevSize, blob.size());
    EXPECT_EQ(shared.m_uAllSize, syms.size());
    std::vector<RAVN5_DATA_SYMBOL> all;
    ASSERT_TRUE(p2.GetList(all));
    ASSERT_EQ(all.size(), syms.size());
    EXPECT_EQ(all[39].Name, CString(u"SYM39"));
    shared.Free();

    // DecodeEx takes the whole list in one buffer. Unlike GetList on a first page, it must not
    // accept a partial one, not even with a single byte missing.
    ravn5::CGroupSymbolListAckCmd cached(0);
    ASSERT_TRUE(cached.DecodeEx(blob.data(), blob.size()));
    // A truncated buffer is not a complete list.
    EXPECT_FALSE(cached.DecodeEx(blob.data(), blob.size() - 1));
}

} // namespace
