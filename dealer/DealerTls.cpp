/*
 * Prepares the server side of TLS from a key and certificate kept in the state folder.
 * LoadServerTls makes sure of the folder, has CreateIdentity generate the pair when the
 * certificate is missing, and loads both into a context. The files are the only state, so later
 * starts present the same certificate. Key and certificate are each written to a temporary file
 * and renamed, the key first, and that order decides how an interrupted start is recovered.
 */
#include "dealer/DealerTls.h"

#include "dealer/DealerLog.h"
#include "dealer/SslPtr.h"

#include <asio/ssl/context.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace dealer {

namespace {

namespace fs = std::filesystem;


// Builds one extension from OpenSSL's text form and adds it. The certificate is passed as both
// issuer and subject because it signs itself. X509_add_ext stores a copy, so ext is freed here
// either way.
bool AddExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Returns null when a step fails; the && chain stops at the first one. Its order matters: the
// "hash" key identifier is computed from the public key, which must be set before it, and the
// signature covers all the other fields, so it comes last.
Cert MakeCertificate(EVP_PKEY* key)
{
    Cert cert(X509_new());
    if (!cert) return nullptr;
    uint8_t serial[16];
    std::FILE* r = std::fopen("/dev/urandom", "rb");
    const bool haveSerial = r && std::fread(serial, 1, sizeof serial, r) == sizeof serial;
    if (r) std::fclose(r);
    if (!haveSerial) return nullptr;
    // With the top bit clear the serial encodes in at most 16 bytes; a first byte of 0xFF, for
    // example, becomes 0x7F. With the bit set, DER would need an extra zero byte in front.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Points into the certificate, which owns it, so it is filled in place and not freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    // Version value 2 means X.509 v3, which extensions require. Validity starts an hour back, so a
    // client whose clock runs slightly behind still accepts it, and ends after ten years of 365
    // days.
    const bool ok = serialOk && X509_set_version(cert.get(), 2) &&
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600) &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("RAVN5 demo dealer"), -1, -1, 0) &&
        X509_set_issuer_name(cert.get(), name) && X509_set_pubkey(cert.get(), key) &&
        AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
        AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") &&
        AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
        AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
        AddExtension(cert.get(), NID_subject_key_identifier, "hash") && X509_sign(cert.get(), key, EVP_sha256()) > 0;
    return ok ? std::move(cert) : nullptr;
}

// Writes through a temporary file renamed into place, with the given mode
// from the start.
bool WriteFileAtomic(const fs::path& path, const std::string& bytes, mode_t mode, std::string& error)
{
    // Beside the target, hence on the same file system, where rename can replace the file in one
    // step.
    const fs::path tmp = path.string() + ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL makes the open fail if something, even a symbolic link, has taken the name since the
    // unlink. Passing the mode here means the key is not readable by others even for a moment.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    size_t at = 0;
    // write may take only part of the bytes, so the loop continues from where it stopped; an
    // interrupted call is retried.
    while (ok && at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    // The bytes must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = "cannot write \"" + path.string() + "\": " + std::strerror(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

// Runs a PEM writer against a memory buffer. An empty string means failure.
std::string Pem(const std::function<int(BIO*)>& write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) return {};
    char* data = nullptr;
    // data points into the buffer owned by bio, so it is copied out before bio is released.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

bool CreateIdentity(const fs::path& keyPath, const fs::path& certPath, std::string& error)
{
    Pkey key(EVP_EC_gen("P-256"));
    Cert cert = key ? MakeCertificate(key.get()) : nullptr;
    if (!cert) {
        error = "cannot make the TLS certificate";
        return false;
    }
    const std::string keyPem =
        Pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    const std::string certPem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    if (keyPem.empty() || certPem.empty()) {
        error = "cannot encode the TLS certificate";
        return false;
    }
    // The key first: a certificate on disk always has its key.
    return WriteFileAtomic(keyPath, keyPem, 0600, error) && WriteFileAtomic(certPath, certPem, 0644, error);
}

} // namespace

std::string DealerCertPath(const std::string& stateDir) { return (fs::path(stateDir) / "dealer-cert.pem").string(); }

std::string DealerKeyPath(const std::string& stateDir) { return (fs::path(stateDir) / "dealer-key.pem").string(); }

// A folder that exists is accepted as it is; the mode is set just for one made here.
bool EnsureStateDir(const std::string& stateDir, std::string& error)
{
    std::error_code ec;
    if (fs::is_directory(stateDir, ec)) return true;
    // create_directories also returns false when there was nothing left to create, so the second
    // look separates that from a real failure.
    if (!fs::create_directories(stateDir, ec) && !fs::is_directory(stateDir)) {
        error = "cannot create the state folder \"" + stateDir + "\": " + ec.message();
        return false;
    }
    fs::permissions(stateDir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

// Safe to repeat at each start: once both files exist, nothing is generated.
std::shared_ptr<asio::ssl::context> LoadServerTls(const std::string& stateDir, std::string& error)
{
    if (!EnsureStateDir(stateDir, error)) return nullptr;
    const fs::path keyPath = DealerKeyPath(stateDir), certPath = DealerCertPath(stateDir);
    std::error_code ec;
    const bool haveKey = fs::exists(keyPath, ec), haveCert = fs::exists(certPath, ec);
    // The key cannot be recovered from the certificate, and replacing the pair would break clients
    // that already trust it, so this is left to the operator.
    if (haveCert && !haveKey) {
        error = "\"" + certPath.string() + "\" has no key beside it; remove it to make a new certificate";
        return nullptr;
    }
    // Also reached with a key alone, as after a stop between the two writes. The old key is then
    // replaced along with the certificate.
    if (!haveCert) {
        if (!CreateIdentity(keyPath, certPath, error)) return nullptr;
        DealerLog("made a new TLS certificate: " + certPath.string());
    }
    // The key stays the owner's alone, whoever made it.
    ::chmod(keyPath.c_str(), 0600);

    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
    asio::error_code e;
    ctx->use_certificate_chain_file(certPath.string(), e);
    if (!e) ctx->use_private_key_file(keyPath.string(), asio::ssl::context::pem, e);
    // e keeps the first load error. The extra check refuses a key that does not belong to the
    // certificate, at startup instead of at the first handshake.
    if (e || SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
        error = "cannot use the TLS certificate in \"" + stateDir + "\"" + (e ? ": " + e.message() : std::string());
        return nullptr;
    }
    return ctx;
}

} // namespace dealer
