// Certificate and host-name checks of every request, against a TLS server of
// the test's own on 127.0.0.1 with a self-signed certificate made here.
#include "core/HttpRequest.h"
#include "win/Profile.h"
#include "support/TestSupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// A self-signed certificate (its own authority) for the given subject
// alternative name, written with its key as PEM files.
bool MakeCertificate(const std::string& san, const std::string& certPath, const std::string& keyPath)
{
    // The smart pointers free key and certificate on each early return below.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert) return false;
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago until a day ahead, so a small clock difference does no harm.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ravn5 test"), -1, -1,
                               0);
    // Issuer and subject are the same name, which makes the certificate its own authority.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here as well. The "hash" key identifier below is
    // computed from the subject's public key, so the key must have been set before this point.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // CA:TRUE lets the certificate act as the authority when it is named as the CA file; the
    // alternative name is what the client compares with the host in the URL.
    for (const auto& [nid, value] : {std::pair<int, std::string>{NID_basic_constraints, "critical,CA:TRUE"},
                                     {NID_subject_alt_name, san},
                                     {NID_subject_key_identifier, "hash"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        if (!ext) return false;
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the fields and extensions set above; a later
    // change would make it invalid.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) return false;
    FILE* f = std::fopen(certPath.c_str(), "wb");
    if (!f) return false;
    const bool certOk = PEM_write_X509(f, cert.get()) == 1;
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "wb");
    if (!f) return false;
    // No cipher and no passphrase: the key is written unencrypted, so the server can load it
    // without asking.
    const bool keyOk = PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    return certOk && keyOk;
}

// "/hello" answers "hello"; "/redirect?to=URL" sends the client to any address.
void AddRoutes(httplib::Server& svr)
{
    svr.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    svr.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.get_param_value("to"), 302);
    });
}

// An HTTP server on a free loopback port with a thread of its own. The constructor waits up to 5
// seconds for it to run; when no port could be bound it starts no thread and does not wait.
class PlainServer
{
public:
    PlainServer()
    {
        AddRoutes(m_svr);
        m_port = m_svr.bind_to_any_port("127.0.0.1");
        if (m_port > 0) m_thread = std::thread([this] { m_svr.listen_after_bind(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_port > 0 && !m_svr.is_running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PlainServer()
    {
        // Stop before join: listen_after_bind returns only once the server is stopped, so the join
        // would otherwise wait for ever.
        m_svr.stop();
        if (m_thread.joinable()) m_thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_svr;
    int m_port = 0;
    std::thread m_thread;
};

// The HTTPS counterpart of PlainServer, with the same routes. It reads the certificate and key
// from the given PEM files while it is constructed, so MakeCertificate has to run first.
class TlsServer
{
public:
    TlsServer(const std::string& cert, const std::string& key) : m_svr(cert.c_str(), key.c_str())
    {
        AddRoutes(m_svr);
        m_port = m_svr.bind_to_any_port("127.0.0.1");
        if (m_port > 0) m_thread = std::thread([this] { m_svr.listen_after_bind(); });
        if (m_port > 0) testsupport::WaitUntil([this] { return m_svr.is_running(); });
    }
    ~TlsServer()
    {
        m_svr.stop();
        if (m_thread.joinable()) m_thread.join();
    }
    // False when no port was bound or the certificate or key did not load; tests check it before
    // the first request, so a broken set-up is not mistaken for a refusal.
    bool Ok() const { return m_port > 0 && m_svr.is_valid(); }
    std::string Url() const { return Base() + "/hello"; }
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::SSLServer m_svr;
    int m_port = 0;
    std::thread m_thread;
};

class HttpsTest : public ::testing::Test
{
protected:
    // Takes effect with the next request, also between two requests of one test. A failing ASSERT
    // in here leaves only this helper; the test itself goes on.
    void SetCaFile(const std::string& path)
    {
        const CString ini = CString(m_app.file("config/zqclt.ini").c_str());
        ASSERT_TRUE(WritePrivateProfileStringW(u"HTTP", u"ca_file", CString(path.c_str()), ini));
    }
    int Get(const std::string& url, std::string& body)
    {
        int len = 0;
        return CurlHttpRequest("", url.c_str(), "", body, len, false, false, false);
    }

    testsupport::TempAppFolder m_app;
    testsupport::TempDir m_dir;
};

TEST_F(HttpsTest, SelfSignedServerIsRefusedUntilTrusted)
{
    const std::string cert = m_dir.file("cert.pem"), key = m_dir.file("key.pem");
    ASSERT_TRUE(MakeCertificate("IP:127.0.0.1", cert, key));
    TlsServer server(cert, key);
    ASSERT_TRUE(server.Ok());

    std::string body = "keep";
    SetCaFile("");
    EXPECT_EQ(Get(server.Url(), body), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(body, "keep");

    // Server and certificate stay the same and just the setting changes, so trust alone decides
    // between refusal and answer.
    SetCaFile(cert);
    ASSERT_EQ(Get(server.Url(), body), 0);
    EXPECT_EQ(body, "hello");
}

TEST_F(HttpsTest, TrustedCertificateForAnotherHostIsRefused)
{
    const std::string cert = m_dir.file("cert.pem"), key = m_dir.file("key.pem");
    ASSERT_TRUE(MakeCertificate("DNS:other.example", cert, key));
    TlsServer server(cert, key);
    ASSERT_TRUE(server.Ok());
    // The certificate is trusted here on purpose: an untrusted one gives the same curl code, and
    // the test would then say nothing about the host name.
    SetCaFile(cert);
    std::string body = "keep";
    EXPECT_EQ(Get(server.Url(), body), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(body, "keep");
}

TEST_F(HttpsTest, RedirectsNeverLeaveHttpsForHttp)
{
    const std::string cert = m_dir.file("cert.pem"), key = m_dir.file("key.pem");
    ASSERT_TRUE(MakeCertificate("IP:127.0.0.1", cert, key));
    TlsServer tls(cert, key);
    ASSERT_TRUE(tls.Ok());
    PlainServer plain;
    SetCaFile(cert);
    // Percent-encodes each character that is not a letter or digit, so a whole URL fits into one
    // query value. Calls can be nested: "/" becomes %2F, then %252F in the outer one, and each hop
    // decodes one layer.
    auto to = [](const std::string& url) {
        std::string q;
        for (char c : url)
            q += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : [c] {
                // Room for "%", two hex digits and the closing null. The cast to unsigned char
                // keeps a negative char from printing more than two digits.
                char b[4];
                std::snprintf(b, sizeof b, "%%%02X", static_cast<unsigned char>(c));
                return std::string(b);
            }();
        return "/redirect?to=" + q;
    };
    // The last case starts at http, moves up to https and is then sent down again, so the rule has
    // to hold for each hop and not just for the scheme of the first URL.
    const struct
    {
        std::string url;
        int rc;
    } cases[] = {
        // https to https and http to https are followed.
        {tls.Base() + to("/hello"), 0},
        {plain.Base() + to(tls.Url()), 0},
        {plain.Base() + to(plain.Base() + "/hello"), 0},
        // Down to http: straight away, or after an upgrade on the way.
        {tls.Base() + to(plain.Base() + "/hello"), CURLE_UNSUPPORTED_PROTOCOL},
        {plain.Base() + to(tls.Base() + to(plain.Base() + "/hello")), CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const auto& c : cases) {
        std::string body = "keep";
        EXPECT_EQ(Get(c.url, body), c.rc) << c.url;
        // A refused redirect leaves the caller's body alone, even though earlier hops did answer.
        EXPECT_EQ(body, c.rc ? "keep" : "hello") << c.url;
    }
}

} // namespace
