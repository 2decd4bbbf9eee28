/*
 * Runs the client side of a framed protocol over TLS, with one worker thread per library object.
 * The worker tries the servers in turn, exchanges HELLO frames, publishes the socket, then decodes
 * frames and hands them to the sink until the connection ends, and starts again. Requests may come
 * from other threads: they are encoded and written through Send, whose lock keeps frames whole and
 * guards the socket number. Sink callbacks run on the worker without that lock, so a callback may
 * send a request itself. Two static objects exist, kind 0 for quotes and kind 1 for history,
 * sharing the login token and the reconnect delay.
 */
#include "kdata/KDataLibrary.h"
#include "win/Clock.h"

#include "kdata/KDataCache.h"

#include "win/PaintTrace.h"
#include "win/PlatformLog.h"
#include "win/Utf.h"
#include "platform/KDataProtocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Stays: a setting of the library, set once before it starts (tests set it short).
std::atomic<int> g_nReconnectMs{kDefaultKDataReconnectMs};
// Stays: the token of the trade login, shared by both libraries; the trade
// session sets it from its own thread.
std::mutex g_tokenLock;
std::string g_loginToken;

// Returns a copy, so the token can be replaced while a login is being encoded.
std::string LoginToken()
{
    std::lock_guard<std::mutex> g(g_tokenLock);
    return g_loginToken;
}
// Longest wait of one read, and so roughly how long the read loops take to notice m_stop.
constexpr int kPollMs = 100;
constexpr int kHandshakeMs = 5000;

const char16_t* LibName(int kind) { return kind == 0 ? u"kdata-market" : u"kdata"; }

} // namespace

CKDataLibrary::CKDataLibrary(int kind) : m_kind(kind) {}

// Destroying a std::thread that is still joinable ends the program, so the worker is stopped
// first.
CKDataLibrary::~CKDataLibrary() { Exit(); }

// Restarts the library with a new sink and server list. The earlier worker is stopped before these
// are replaced, because Run reads both without a lock. Null arguments or an empty list are refused
// with the earlier run untouched, but a list without one usable entry is refused after that run
// has ended. The sink is kept as a pointer and must outlive the run.
int CKDataLibrary::Initialize(IKDataCallBack* sink, const tagKServerList* servers)
{
    if (!sink || !servers || servers->nCount <= 0) return kRefused;
    Exit();
    std::vector<Server> list;
    const int count = servers->nCount > kKDataMaxServers ? kKDataMaxServers : servers->nCount;
    // The quote library takes the quote servers (kind 1), the history library
    // the history servers (kind 2); a list without its kind serves both.
    for (int pass = 0; pass < 2 && list.empty(); ++pass) {
        // The first pass takes only this library's kind, the second any kind. A history library
        // given only kind 1 entries finds nothing in pass 0 and uses them all in pass 1. Entries
        // with a bad port or host are skipped in both.
        for (int i = 0; i < count; ++i) {
            const tagKServerEntry& e = servers->entries[i];
            if (pass == 0 && e.nKind != (m_kind == 0 ? 1 : 2)) continue;
            if (e.nPort <= 0 || e.nPort > 65535) continue;
            size_t n = 0;
            while (n < size_t(kKDataHostChars) && e.szHost[n]) ++n;
            if (n == size_t(kKDataHostChars)) continue; // no terminator
            list.push_back({Utf16ToUtf8(std::u16string_view(e.szHost, n)), static_cast<uint16_t>(e.nPort)});
        }
    }
    if (list.empty()) return kRefused;
    m_sink = sink;
    m_servers = std::move(list);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return kOk;
}

int CKDataLibrary::Exit()
{
    // Set before the shutdown, so that the worker woken by it sees a stop and not a lost
    // connection to report and retry.
    m_stop = true;
    {
        // The lock keeps the worker from closing the socket between the test and the shutdown.
        // Closing stays with the worker. While it is still connecting, m_fd is -1 and only m_stop
        // ends it, so the join can last until the current connection step gives up.
        std::lock_guard<std::mutex> g(m_sendLock);
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }
    if (m_thread.joinable()) {
        // Exit from a callback runs on the library's own thread: it cannot
        // wait for itself; the thread ends when the callback returns.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    return kOk;
}

bool CKDataLibrary::SleepUnlessStopped(int ms)
{
    // Sleeps in 20 ms slices so that Exit need not wait out a long delay; 50 ms becomes three
    // slices, 60 ms. False means a stop was asked for.
    for (int waited = 0; waited < ms && !m_stop; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !m_stop;
}

// Returns a connected socket with the TLS session open in m_tls, or -1 with the socket already
// closed. Blocks the worker while it connects and checks the server.
int CKDataLibrary::Connect(const Server& s)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.port);
    // Hosts must be numeric IPv4 addresses, since no name lookup is done; "localhost" is the one
    // name accepted. The TLS check below receives the replaced address too.
    std::string host = s.host == "localhost" ? "127.0.0.1" : s.host;
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        PlatformLogF(1, u"%s: bad server address %s", LibName(m_kind), CString(Utf8ToUtf16(host)));
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // On Linux the send time-out also bounds a blocking connect, so a silent server costs about 2
    // seconds. It must be set before connect; the socket turns non-blocking only afterwards.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved at once, because the string conversions and logging below may change errno.
        const int err = errno;
        PlatformLogF(1, u"%s: cannot connect to %s:%d: %s", LibName(m_kind), CString(Utf8ToUtf16(host)), int(s.port),
                     CString(Utf8ToUtf16(std::strerror(err))));
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ravn5tls::TlsTrust trust;
    {
        // Copied so that the lock is not held through the TLS handshake. A trust set meanwhile
        // counts from the next connection.
        std::lock_guard<std::mutex> g(m_trustLock);
        trust = m_trust;
    }
    std::string why;
    if (!m_tls.Open(fd, host, trust, kHandshakeMs, &m_stop, why)) {
        PlatformLogF(1, u"%s: %s:%d refused: %s", LibName(m_kind), CString(Utf8ToUtf16(host)), int(s.port),
                     CString(Utf8ToUtf16(why)));
        ::close(fd);
        return -1;
    }
    return fd;
}

void CKDataLibrary::SetServerTrust(const ravn5tls::TlsTrust& trust)
{
    std::lock_guard<std::mutex> g(m_trustLock);
    m_trust = trust;
}

// Sends our HELLO and waits for the server's. It writes to m_tls directly because m_fd is not
// published yet: until then Send answers kNotConnected, so no request can go ahead of the HELLO.
bool CKDataLibrary::Handshake(wire::FrameDecoder& dec)
{
    std::vector<uint8_t> out;
    const auto hello = wire::HelloPayload();
    wire::EncodeFrame(out, wire::kCmdHello, 0, hello.data(), hello.size());
    if (!m_tls.Write(out.data(), out.size(), kHandshakeMs)) return false;
    // The due time is on the installed clock: a test passes it by advancing the clock.
    const uint64_t due = ClockDueIn(kHandshakeMs);
    uint8_t buf[256];
    while (!m_stop) {
        wire::Frame f;
        // The decoder is emptied before the clock is looked at, so a HELLO that has already
        // arrived is accepted even when the time is just up.
        const auto r = dec.Next(f);
        if (r == wire::FrameDecoder::kError) return false;
        if (r == wire::FrameDecoder::kFrame) {
            std::string reason;
            if (!wire::CheckHello(f, reason)) {
                PlatformLogF(1, u"%s: handshake refused: %s", LibName(m_kind), CString(Utf8ToUtf16(reason)));
                return false;
            }
            // Frames that came with the HELLO stay in the decoder for the
            // read loop.
            return true;
        }
        if (ClockMsLeft(due) == 0) return false;
        std::string why;
        const long n = m_tls.Read(buf, sizeof buf, kPollMs, why);
        if (n < 0) return false;
        dec.Feed(buf, size_t(n));
    }
    return false;
}

// The worker's whole life: connect, serve, report the loss, wait, try again. It returns only once
// m_stop is set.
void CKDataLibrary::Run()
{
    size_t next = 0;
    // Until a first connection, a whole round of servers that refuse (or
    // fail their check) is reported once as unreachable, so that a waiting
    // login can say so at once instead of waiting for its time-out. Later
    // losses are the usual reconnection.
    bool everConnected = false, reported = false;
    size_t failures = 0;
    while (!m_stop) {
        // The reference stays valid because the list is not changed while the worker runs. The
        // index moves on after successes too, so a lost connection is followed by the next server:
        // with three servers the order is 0, 1, 2, 0.
        const Server& s = m_servers[next % m_servers.size()];
        ++next;
        const int fd = Connect(s);
        wire::FrameDecoder dec;
        if (fd < 0 || !Handshake(dec)) {
            // The TLS session goes before the socket it uses. Connect has closed its own socket
            // when it returns -1; only a failed handshake leaves one to close here.
            m_tls.Reset();
            if (fd >= 0) ::close(fd);
            // With two servers the first failure stays silent and the second reports state 4.
            // Further rounds add nothing, as reported is then set.
            if (!everConnected && !reported && ++failures >= m_servers.size()) {
                reported = true;
                tagKServerState st{4, 1, m_kind};
                m_sink->OnServerState(&st);
            }
            if (!SleepUnlessStopped(g_nReconnectMs.load())) break;
            continue;
        }
        // Taken before the flag is set, so the first connection is not reported as a reconnection.
        const bool again = everConnected;
        everConnected = true;
        {
            // From here on Send can write to the connection and Exit can shut it down.
            std::lock_guard<std::mutex> g(m_sendLock);
            m_fd = fd;
        }
        m_connected = true;
        PlatformLogF(1, u"%s: connected to %s:%d", LibName(m_kind), CString(Utf8ToUtf16(s.host)), int(s.port));
        if (again) {
            // Connected again: what was received before the loss is stale
            // until the next login, which the server's own state report
            // (asked for below) starts.
            tagKServerState st{3, 1, m_kind};
            m_sink->OnServerState(&st);
        }
        if (m_kind == 0) {
            tagKDataSourceState st{1};
            m_sink->OnDataSourceState(&st);
        }
        // Must follow the publishing of m_fd, or Send would refuse it. The result can be ignored:
        // a failed write shuts the socket down, and the read loop then ends.
        Send(kdata::kCmdStateQuery, 0, {});
        ReadLoop(dec);
        CloseSocket();
        m_connected = false;
        // A stop asked for by Exit ends here without a loss report to the sink.
        if (m_stop) break;
        // Lost: down, and being connected again (the loop below), until a
        // server answers; a state of 1 or 3 here would tell the status bar
        // and the network tip that the link is up.
        tagKServerState st{kKDataStateReconnecting, 1, m_kind};
        m_sink->OnServerState(&st);
        if (m_kind == 0) {
            tagKDataSourceState ds{0};
            m_sink->OnDataSourceState(&ds);
        }
        if (!SleepUnlessStopped(g_nReconnectMs.load())) break;
    }
}

// Serves one connection; returning means it is finished and Run must close it. The decoder is
// asked before each read, because it may still hold frames that came with the HELLO or several
// from one read, and these would otherwise wait for new bytes.
void CKDataLibrary::ReadLoop(wire::FrameDecoder& dec)
{
    std::vector<uint8_t> buf(64 * 1024);
    while (!m_stop) {
        wire::Frame f;
        const auto r = dec.Next(f);
        if (r == wire::FrameDecoder::kError) {
            PlatformLogF(1, u"%s: %s; connection closed", LibName(m_kind), CString(Utf8ToUtf16(dec.Error())));
            return;
        }
        if (r == wire::FrameDecoder::kFrame) {
            if (!Dispatch(f)) return;
            continue;
        }
        std::string why;
        const long n = m_tls.Read(buf.data(), buf.size(), kPollMs, why);
        // Nothing arrived within the poll time; going round again checks m_stop.
        if (n == 0) continue;
        if (n < 0) {
            if (!m_stop) PlatformLogF(1, u"%s: connection ended: %s", LibName(m_kind), CString(Utf8ToUtf16(why)));
            return;
        }
        dec.Feed(buf.data(), size_t(n));
    }
}

// Decodes one frame and passes it to the sink; false makes the read loop drop the connection.
// Decoding comes before the callback, so the sink gets nothing from a malformed frame. The
// pointers handed over lead to local objects and hold only during the call, so a sink must copy
// what it keeps.
bool CKDataLibrary::Dispatch(const wire::Frame& f)
{
    // Returns false so that a case can log and give up in one statement. Bars, ticks and
    // time-sharing days reaching the quote library end here as well.
    auto bad = [&](const char16_t* what) {
        PlatformLogF(1, u"%s: malformed %s (command %d, %d bytes); connection closed", LibName(m_kind), what,
                     int(f.command), int(f.payload.size()));
        return false;
    };
    switch (f.command) {
    case wire::kCmdPing: return Send(wire::kCmdPong, f.requestNo, {}) == kOk;
    case wire::kCmdPong: return true;
    case kdata::kCmdServerState: {
        tagKServerState st{};
        if (!kdata::DecodeTriple(f.payload, st.nState, st.nServerType, st.nKind)) return bad(u"server state");
        st.nKind = m_kind; // the report is about this library's server
        m_sink->OnServerState(&st);
        return true;
    }
    case kdata::kCmdLoginState: {
        tagKLoginState st{};
        if (!kdata::DecodeTriple(f.payload, st.nServerKind, st.nState, st.nUserType)) return bad(u"login state");
        m_sink->OnLoginState(&st);
        return true;
    }
    case kdata::kCmdServerTime: {
        tagKServerTime t{};
        if (!kdata::DecodeServerTime(f.payload, t.nTime)) return bad(u"server time");
        m_sink->OnServerTime(&t);
        return true;
    }
    case kdata::kCmdDict: {
        std::vector<kdata::DictEntry> entries;
        if (!kdata::DecodeDict(f.payload, entries)) return bad(u"dictionary");
        std::vector<tagKDictRecord> records(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) kdata::ToDictRecord(entries[i], records[i]);
        tagKDictBatch batch{static_cast<uint32_t>(records.size()), records.data()};
        m_sink->OnDict(&batch);
        return true;
    }
    case kdata::kCmdMarketPage: {
        kdata::MarketPage page;
        if (!kdata::DecodeMarketPage(f.payload, page)) return bad(u"market page");
        // The callback takes the head and the rows in one block.
        std::vector<uint8_t> block(sizeof(tagKMarketPageHead) + page.rows.size() * sizeof(tagKQuoteRecord));
        std::memcpy(block.data(), &page.head, sizeof page.head);
        // An empty vector may give a null data pointer, which memcpy must not get even for zero
        // bytes. The cases below test for the same reason.
        if (!page.rows.empty())
            std::memcpy(block.data() + sizeof page.head, page.rows.data(), page.rows.size() * sizeof(tagKQuoteRecord));
        m_sink->OnMarketPage(block.data(), 1);
        return true;
    }
    case kdata::kCmdQuotes: {
        std::vector<tagKQuoteRecord> quotes;
        if (!kdata::DecodeQuotes(f.payload, quotes)) return bad(u"quote batch");
        if (painttrace::On()) {
            // One arrival time for the whole batch, taken before the first callback, so time spent
            // in callbacks does not shift later quotes.
            const int64_t arrived = painttrace::Now();
            for (const auto& q : quotes) painttrace::Quote(arrived, q.nCodeId, q.fPrice);
        }
        for (const auto& q : quotes) m_sink->OnNotifyMarket(&q, 0);
        return true;
    }
    case kdata::kCmdKLine: {
        kdata::KLineBatch batch;
        if (m_kind != 1 || !kdata::DecodeKLineBatch(f.payload, batch)) return bad(u"bar batch");
        std::vector<uint8_t> block(sizeof batch.head + batch.bars.size() * sizeof(tagKKLineBatchBar));
        std::memcpy(block.data(), &batch.head, sizeof batch.head);
        if (!batch.bars.empty())
            std::memcpy(block.data() + sizeof batch.head, batch.bars.data(),
                        batch.bars.size() * sizeof(tagKKLineBatchBar));
        // Stored before the callback, so the sink already finds the bars in the file if the write
        // worked. A failed write is ignored and the bars are still delivered. The file work runs
        // on the worker and delays the next frame.
        KeepBarsInCache(batch.head, batch.bars);
        m_sink->OnKLine(block.data());
        return true;
    }
    case kdata::kCmdTicks: {
        kdata::TickBatch batch;
        if (m_kind != 1 || !kdata::DecodeTickBatch(f.payload, batch)) return bad(u"tick batch");
        std::vector<uint8_t> block(sizeof batch.head + batch.ticks.size() * sizeof(tagKTickBatchTick));
        std::memcpy(block.data(), &batch.head, sizeof batch.head);
        if (!batch.ticks.empty())
            std::memcpy(block.data() + sizeof batch.head, batch.ticks.data(),
                        batch.ticks.size() * sizeof(tagKTickBatchTick));
        m_sink->OnTick(block.data());
        return true;
    }
    case kdata::kCmdUptrend: {
        kdata::UptrendDay day;
        if (m_kind != 1 || !kdata::DecodeUptrendDay(f.payload, day)) return bad(u"time-sharing day");
        std::vector<uint8_t> block(sizeof day.head + day.points.size() * sizeof(tagKUptrendDayPoint));
        std::memcpy(block.data(), &day.head, sizeof day.head);
        if (!day.points.empty())
            std::memcpy(block.data() + sizeof day.head, day.points.data(),
                        day.points.size() * sizeof(tagKUptrendDayPoint));
        m_sink->OnUptrend(block.data());
        return true;
    }
    // An unknown command counts as a protocol error and is not skipped.
    default:
        PlatformLogF(1, u"%s: unknown command %d; connection closed", LibName(m_kind), int(f.command));
        return false;
    }
}

// Writes one frame. kRefused means it could not be encoded and the connection is untouched;
// kNotConnected means there is no connection or the write failed. kOk says only that the frame was
// written, as answers arrive through the sink.
int CKDataLibrary::Send(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    if (!wire::EncodeFrame(out, command, requestNo, payload.data(), payload.size())) return kRefused;
    // Taken after encoding, so it is held only for the write. It keeps frames from different
    // threads from mixing.
    std::lock_guard<std::mutex> g(m_sendLock);
    if (m_fd < 0) return kNotConnected;
    // After a failed write part of the frame may be out, and the server could not find the next
    // frame's start, so the connection is given up. The socket is only shut down here because the
    // worker may still be reading from it.
    if (!m_tls.Write(out.data(), out.size(), 2000)) {
        // The reader sees the broken connection and reconnects.
        ::shutdown(m_fd, SHUT_RDWR);
        return kNotConnected;
    }
    return kOk;
}

void CKDataLibrary::CloseSocket()
{
    // Closing and setting -1 under one lock keeps Send and Exit from using a number that the
    // system may already have given to another file.
    std::lock_guard<std::mutex> g(m_sendLock);
    m_tls.Reset();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int CKDataLibrary::Login(const char16_t* userName)
{
    if (!userName) return kRefused;
    // The token is read at the moment of the call, so it must be set before Login. The outcome
    // comes later through OnLoginState.
    return Send(kdata::kCmdLogin, 0, kdata::EncodeLogin(m_kind, Utf16ToUtf8(userName), LoginToken()));
}

int CKDataLibrary::RequestMarket(const tagKMarketRequest* req)
{
    if (!req || m_kind != 0) return kRefused;
    // The request's id also travels as the frame's request number, as in the other requests that
    // carry an id.
    return Send(kdata::kCmdMarketReq, uint32_t(req->nReqId), kdata::EncodeMarketRequest(*req));
}

int CKDataLibrary::RequestZiXuan(const tagKZiXuanRequest* req)
{
    // The count is checked before entries is copied. Negative values are refused first, since as
    // size_t they would turn huge; zero passes and sends an empty list.
    if (!req || m_kind != 0 || req->nCount < 0 || size_t(req->nCount) > kdata::kMaxZiXuanEntries) return kRefused;
    kdata::ZiXuanRequest z;
    z.reqId = req->nReqId;
    z.entries.assign(req->entries, req->entries + req->nCount);
    return Send(kdata::kCmdZiXuanReq, uint32_t(req->nReqId), kdata::EncodeZiXuan(z));
}

int CKDataLibrary::Cancel(const tagKCancelRequest* req)
{
    // Each library cancels its own requests (pages and quotes, or history).
    if (!req) return kRefused;
    return Send(kdata::kCmdCancel, uint32_t(req->nReqId), kdata::EncodeCancel(*req));
}

int CKDataLibrary::Subscribe(const tagKSubscription* req)
{
    // A null pCodes is accepted with a count of zero, which sends an empty subscription.
    if (!req || m_kind != 0 || req->nCount < 0 || (req->nCount > 0 && !req->pCodes)) return kRefused;
    if (req->nCount > kKDataMaxSubscription) {
        PlatformLogF(1, u"%s: subscription of %d products refused (at most %d)", LibName(m_kind), int(req->nCount),
                     kKDataMaxSubscription);
        return kRefused;
    }
    std::vector<uint32_t> codes(req->pCodes, req->pCodes + req->nCount);
    std::vector<uint8_t> payload;
    if (!kdata::EncodeSubscription(codes, payload)) return kRefused;
    return Send(kdata::kCmdSubscribe, 0, payload);
}

// History requests go to the history server on this library's connection;
// the answers come back through the bar, tick and time-sharing callbacks.
int CKDataLibrary::RequestUptrend(const tagKUptrendRequest* req)
{
    if (!req || m_kind != 1) return kRefused;
    return Send(kdata::kCmdUptrendReq, uint32_t(req->nReqId), kdata::EncodeUptrendRequest(*req));
}

int CKDataLibrary::RequestKLine(const tagKKLineRequest* req)
{
    if (!req || m_kind != 1) return kRefused;
    return Send(kdata::kCmdKLineReq, uint32_t(req->nReqId), kdata::EncodeKLineRequest(*req));
}

int CKDataLibrary::RequestTick(const void* req)
{
    if (!req || m_kind != 1) return kRefused;
    // The untyped pointer must lead to a tagKTickRequest; nothing here can check that.
    const auto* q = static_cast<const tagKTickRequest*>(req);
    return Send(kdata::kCmdTickReq, uint32_t(q->nReqId), kdata::EncodeTickRequest(*q));
}

int CKDataLibrary::ClearData(const tagKClearData* req)
{
    if (!req || m_kind != 1) return kRefused;
    // Only sends the request to the server; the cache files on disk are not touched here.
    return Send(kdata::kCmdClearData, 0, kdata::EncodeClearData(*req));
}

// Zero or a negative value restores the default. A wait already running keeps its old length; the
// next one uses the new value.
void SetKDataReconnectDelay(int ms) { g_nReconnectMs = ms > 0 ? ms : kDefaultKDataReconnectMs; }

int GetKDataReconnectDelay() { return g_nReconnectMs.load(); }

IKDataInterface* GetKDataInterface()
{
    // Created on the first call and destroyed at program end, when the destructor stops the
    // worker. Callers must not delete the pointer.
    static CKDataLibrary history(1);
    return &history;
}

IKDataInterface* GetKDataInterface_Market()
{
    static CKDataLibrary quotes(0);
    return &quotes;
}

void SetKDataLoginToken(const char* token)
{
    std::lock_guard<std::mutex> g(g_tokenLock);
    // Null clears the token. A connection already logged in is not told; the next Login sends the
    // new value.
    g_loginToken = token ? token : "";
}

void SetKDataServerTrust(const char* caFile, const char* pinSha256)
{
    // Null becomes an empty string. Both libraries get the same trust, and both objects are
    // created here if they do not exist yet. Set it before Initialize for it to cover the first
    // connection; open connections keep the trust they started with.
    ravn5tls::TlsTrust trust{caFile ? caFile : "", pinSha256 ? pinSha256 : ""};
    static_cast<CKDataLibrary*>(GetKDataInterface())->SetServerTrust(trust);
    static_cast<CKDataLibrary*>(GetKDataInterface_Market())->SetServerTrust(trust);
}
