/*
 * Runs a TLS client session over a socket that stays the caller's. Open performs the handshake and
 * checks the server either by a pinned fingerprint or through OpenSSL's verification, and only
 * then stores the session for Read and Write. Those two hold the lock for each OpenSSL call but
 * wait for the socket without it, so a reader waiting for data does not hold up a writer. Each
 * OpenSSL call that may write to the socket runs under a NoSigpipe guard, and failures empty the
 * thread's OpenSSL error queue, which SSL_get_error looks at.
 */
#include "tls/TlsChannel.h"

#include "win/AppFolder.h"
#include "win/Clock.h"
#include "win/Profile.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace ravn5tls {

namespace {

// Brings a pin to the form Fingerprint writes, so the two compare as plain strings: "AB:CD 01"
// becomes "abcd01". Other characters stay and make the pin match nothing.
std::string NormalizeHex(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        out += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    return out;
}

// Two digits a byte, 64 for SHA-256; the byte 0xA7 gives "a7". Without a certificate the result is
// empty, which cannot equal a pin that is set.
std::string Fingerprint(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), md, &len) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string ResolveCaFile(const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(GetAppFolder().ToUtf8()) / p;
    return p.string();
}

// Takes the oldest error in the thread's queue and drops the rest, so that none is left to be
// mistaken for the result of a later call.
std::string LastSslError()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e) return "connection closed";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

// Due times are on the installed clock: a test passes one by advancing it.
int MsLeft(uint64_t end) { return ClockMsLeft(end); }

} // namespace

// The signal mask belongs to the thread, so the guard must be destroyed on the thread that made
// it.
NoSigpipe::NoSigpipe()
{
    sigset_t pending, pipe, old;
    sigemptyset(&pending);
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    if (m_wasPending) return; // one is queued already: leave it as it was
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    // Remembered so that the destructor does not unblock a SIGPIPE the caller, or an outer guard,
    // had blocked itself.
    m_wasBlocked = sigismember(&old, SIGPIPE) == 1;
}

NoSigpipe::~NoSigpipe()
{
    if (m_wasPending) return;
    sigset_t pipe, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigemptyset(&pending);
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
        // Take the SIGPIPE our write raised before unblocking.
        const timespec none{0, 0};
        // The zero timeout takes a signal that is already there and never waits for one.
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {}
    }
    if (!m_wasBlocked) pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

// Missing keys leave both fields empty, which Open takes as the system's CAs.
TlsTrust ReadTlsTrust(const char16_t* iniPath)
{
    char16_t buf[1024] = {};
    TlsTrust t;
    GetPrivateProfileStringW(u"TLS", u"CAFile", u"", buf, 1023, iniPath);
    t.caFile = CString(buf).ToUtf8();
    GetPrivateProfileStringW(u"TLS", u"PinSHA256", u"", buf, 1023, iniPath);
    t.pinSha256 = CString(buf).ToUtf8();
    return t;
}

std::string CertificateFingerprint(const std::string& pemPath)
{
    std::FILE* f = std::fopen(pemPath.c_str(), "rb");
    if (!f) return {};
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    // An unreadable PEM gives a null certificate: Fingerprint answers that with an empty text, and
    // X509_free accepts it.
    const std::string fp = Fingerprint(cert);
    X509_free(cert);
    return fp;
}

TlsChannel::TlsChannel() = default;

TlsChannel::~TlsChannel() { Reset(); }

// SSL_free neither closes a descriptor given by SSL_set_fd nor sends a closing message. Taking the
// lock lets a running OpenSSL call finish first; the next Read or Write then finds no session and
// fails.
void TlsChannel::Reset()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_ssl) SSL_free(m_ssl);
    m_ssl = nullptr;
    m_fd = -1;
}

bool TlsChannel::WaitFor(int sslError, int timeoutMs) const
{
    if (timeoutMs <= 0) return false;
    pollfd p{m_fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    int r;
    do r = ::poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    // An error or hang-up on the socket also counts as ready: the OpenSSL call made next reports
    // what happened.
    return r > 0;
}

// The session stays in a local until every check has passed, so each failure after its creation
// must free it here. The socket must be non-blocking, or SSL_connect could sit past the timeout
// and the stop flag.
bool TlsChannel::Open(int fd, const std::string& host, const TlsTrust& trust, int timeoutMs,
                      const std::atomic<bool>* stop, std::string& why)
{
    Reset();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return (why = "TLS: no context"), false;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    const std::string pin = NormalizeHex(trust.pinSha256);
    bool ok = true;
    // With a pin, neither the issuer nor the host name is checked; the fingerprint compared after
    // the handshake decides alone.
    if (pin.empty()) {
        // Checked by OpenSSL against the CA file (or the system's CAs) and the host.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        ok = trust.caFile.empty()
            ? SSL_CTX_set_default_verify_paths(ctx) == 1
            : SSL_CTX_load_verify_locations(ctx, ResolveCaFile(trust.caFile).c_str(), nullptr) == 1;
        if (!ok) why = "TLS: cannot read the CA file \"" + trust.caFile + "\"";
    }
    SSL* ssl = ok ? SSL_new(ctx) : nullptr;
    SSL_CTX_free(ctx); // the session keeps its own reference
    if (!ssl) {
        if (why.empty()) why = "TLS: no session";
        ERR_clear_error();
        return false;
    }
    in6_addr addr{};
    // The parsed address is not used, only whether the text is one; in6_addr has room for either
    // kind.
    const bool isIp = ::inet_pton(AF_INET, host.c_str(), &addr) == 1 || ::inet_pton(AF_INET6, host.c_str(), &addr) == 1;
    if (pin.empty()) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        // A certificate lists IP addresses apart from host names, so an address has to be set as
        // one to be matched.
        if (isIp)
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
        else
            SSL_set1_host(ssl, host.c_str());
    }
    // The server name extension carries host names only, not literal addresses. It is sent with a
    // pin too, as a server with several certificates chooses by it.
    if (!isIp) SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set_fd(ssl, fd);
    m_fd = fd;

    const uint64_t end = ClockDueIn(timeoutMs);
    for (;;) {
        NoSigpipe guard;
        const int r = SSL_connect(ssl);
        if (r == 1) break;
        const int err = SSL_get_error(ssl, r);
        if ((err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) && !(stop && *stop)) {
            // Waits in slices of at most 100 ms so that the stop flag is seen soon. With 250 ms
            // left and a silent server the waits are about 100, 100 and 50 ms, and then the time
            // is up.
            if (WaitFor(err, std::min(MsLeft(end), 100)) || MsLeft(end) > 0) continue;
            why = "TLS handshake timed out";
        } else if (stop && *stop) {
            why = "stopped";
        } else {
            const long v = SSL_get_verify_result(ssl);
            why = v != X509_V_OK
                ? std::string("TLS: the server's certificate is not trusted: ") + X509_verify_cert_error_string(v)
                : "TLS handshake failed: " + LastSslError();
        }
        SSL_free(ssl);
        m_fd = -1;
        ERR_clear_error();
        return false;
    }
    if (!pin.empty()) {
        // This call returns a reference of our own, hence the X509_free once the fingerprint is
        // taken.
        X509* cert = SSL_get1_peer_certificate(ssl);
        const std::string fp = Fingerprint(cert);
        X509_free(cert);
        if (fp != pin) {
            why = "TLS: the server's certificate does not match the pinned fingerprint";
            SSL_free(ssl);
            m_fd = -1;
            return false;
        }
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_ssl = ssl;
    return true;
}

// The time limit covers the whole call, however often it waits. A return of 0 leaves the session
// open, and the caller may simply read again.
long TlsChannel::Read(void* buf, size_t n, int timeoutMs, std::string& why)
{
    const uint64_t end = ClockDueIn(timeoutMs);
    for (;;) {
        int r, err;
        {
            // SSL_get_error must follow its SSL_read under the same lock, before another thread's
            // call can change the session's state.
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_ssl) return (why = "not connected"), -1;
            NoSigpipe guard;
            // OpenSSL takes the length as an int, so a request is capped at 1 GiB; the caller
            // learns from the result how much came.
            r = SSL_read(m_ssl, buf, static_cast<int>(n > 1u << 30 ? 1u << 30 : n));
            err = r > 0 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, r);
        }
        if (r > 0) return r;
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            // The wait follows what OpenSSL asked for, not the direction of the call: a read may
            // have to send protocol data first.
            if (!WaitFor(err, MsLeft(end))) return 0;
            continue;
        }
        if (err == SSL_ERROR_ZERO_RETURN)
            why = "closed by the server";
        else if (err == SSL_ERROR_SYSCALL && errno == 0)
            why = "closed by the server";
        else
            why = "TLS: " + LastSslError();
        ERR_clear_error();
        return -1;
    }
}

// False can come after part of the data has gone out, so the caller cannot take it to mean that
// nothing was sent.
bool TlsChannel::Write(const void* data, size_t n, int timeoutMs)
{
    const auto* p = static_cast<const char*>(data);
    const uint64_t end = ClockDueIn(timeoutMs);
    while (n) {
        int r, err;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_ssl) return false;
            NoSigpipe guard;
            // After a "want" result OpenSSL expects the same buffer and length again. Both hold
            // here, as p and n move only after a successful write.
            r = SSL_write(m_ssl, p, static_cast<int>(n > 1u << 30 ? 1u << 30 : n));
            err = r > 0 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, r);
        }
        if (r > 0) {
            p += r;
            n -= static_cast<size_t>(r);
            continue;
        }
        if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || !WaitFor(err, MsLeft(end))) {
            ERR_clear_error();
            return false;
        }
    }
    return true;
}

} // namespace ravn5tls
