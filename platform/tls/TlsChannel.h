// The client side of TLS over a connected socket, for the libraries that talk
// to the dealer's framed ports. The peer must show a certificate the trust
// accepts, or the channel does not open.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

typedef struct ssl_st SSL;

namespace ravn5tls {

// What a server's certificate is checked against, from the server ini: a
// pinned certificate (its SHA-256 fingerprint in hex; colons and case do not
// matter), else a CA file (PEM; a relative path is taken from the program
// folder), else the system's CAs. Beyond a pin, the certificate must name
// the host (or IP address) connected to.
struct TlsTrust
{
    std::string caFile;
    std::string pinSha256;
};

// Reads the trust from the [TLS] section ("CAFile", "PinSHA256") of an ini.
TlsTrust ReadTlsTrust(const char16_t* iniPath);

// SHA-256 fingerprint (lower-case hex) of the first certificate of a PEM
// file; empty when there is none.
std::string CertificateFingerprint(const std::string& pemPath);

// While it lives, a write to a socket the peer has closed fails with EPIPE
// instead of raising SIGPIPE in the calling thread (OpenSSL writes with
// write(), which has no MSG_NOSIGNAL). The process's handling is untouched.
class NoSigpipe
{
public:
    NoSigpipe();
    ~NoSigpipe();
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    bool m_wasPending = false;
    bool m_wasBlocked = false;
};

// One TLS session on a non-blocking socket the caller owns. Read and Write
// may run on different threads (calls into the session are serialized).
class TlsChannel
{
public:
    TlsChannel();
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Handshakes within timeoutMs (sooner when *stop turns true) and checks
    // the certificate. False with the reason; the channel is then unusable.
    bool Open(int fd, const std::string& host, const TlsTrust& trust, int timeoutMs, const std::atomic<bool>* stop,
              std::string& why);
    // Up to n bytes: more than 0 read, 0 when nothing came within timeoutMs,
    // -1 when the connection is over (reason in `why`).
    long Read(void* buf, size_t n, int timeoutMs, std::string& why);
    // Writes all n bytes within timeoutMs.
    bool Write(const void* data, size_t n, int timeoutMs);
    // Forgets the session (the socket stays the caller's).
    void Reset();
    bool IsOpen() const { return m_ssl != nullptr; }

private:
    // Waits for the socket as the last call asked (read or write).
    bool WaitFor(int sslError, int timeoutMs) const;

    SSL* m_ssl = nullptr;
    int m_fd = -1;
    std::mutex m_lock;
};

} // namespace ravn5tls
