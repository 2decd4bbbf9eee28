/*
 * Encrypts short texts with an RSA public key in PEM form through OpenSSL and returns the raw
 * cipher bytes. RsaEncryptLoginParam splits a longer text into pieces and can fall back to the key
 * from the settings; RsaEncryptWithPemFile takes one piece and only the key file. Both return an
 * empty string on failure.
 */
#include "core/Rsa.h"

#include "win/AppFolder.h"
#include "core/SecuritySettings.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// PKCS#1 v1.5 leaves 117 bytes of a 1024-bit block for the message.
constexpr size_t kMaxPiece = 117;
constexpr std::streamoff kMaxKeyFileSize = 64 * 1024;

struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree
{
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BioFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::optional<std::string> ReadKeyFile(const char* name)
{
    if (!name || !*name) return std::nullopt;
    std::string path = name;
    // A name without a leading slash is taken relative to the program folder.
    if (path.front() != '/') path = GetAppFolderUtf8() + path;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // The file was opened at its end, so the position is its size, checked before anything is
    // read.
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxKeyFileSize) return std::nullopt;
    in.seekg(0);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PkeyPtr ReadPublicKey(const std::string& pem)
{
    if (pem.empty()) return nullptr;
    // The BIO reads from pem without copying it, so pem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    return PkeyPtr(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

std::optional<std::string> EncryptPiece(EVP_PKEY* key, const unsigned char* data, size_t count)
{
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return std::nullopt;
    size_t outLen = 0;
    // This call only asks for the buffer size; the second encrypts and sets the real length.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, data, count) <= 0) return std::nullopt;
    std::string out(outLen, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen, data, count) <= 0)
        return std::nullopt;
    out.resize(outLen);
    return out;
}

} // namespace

std::string RsaEncryptLoginParam(const std::string& text, const char* keyFile)
{
    if (text.empty()) return {};
    const std::optional<std::string> fromFile = ReadKeyFile(keyFile);
    // The settings key is used only when the file cannot be read. A file without a valid key gives
    // an empty result.
    PkeyPtr key = ReadPublicKey(fromFile ? *fromFile : GetSecuritySettings().strRsaPublicKeyPem);
    if (!key) return {};

    const size_t n = text.size();
    const size_t pieces = (n + kMaxPiece - 1) / kMaxPiece;
    // Spreads the text evenly: 250 bytes need 3 pieces, so the length is 84 and the pieces are 84,
    // 84 and 82.
    const size_t pieceLength = static_cast<size_t>(std::ceil(static_cast<double>(n) / static_cast<double>(pieces)));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    for (size_t pos = 0; pos < n; pos += pieceLength) {
        const auto cipher = EncryptPiece(key.get(), p + pos, std::min(pieceLength, n - pos));
        // One failed piece drops the whole result, so no partial cipher text gets out.
        if (!cipher) return {};
        out += *cipher;
    }
    return out;
}

std::string RsaEncryptWithPemFile(const char* keyFile, const std::string& text)
{
    if (text.empty()) return {};
    const std::optional<std::string> pem = ReadKeyFile(keyFile);
    if (!pem) return {};
    PkeyPtr key = ReadPublicKey(*pem);
    if (!key) return {};
    // The text is not split, so one too long for the key's block fails and gives an empty string.
    return EncryptPiece(key.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size())
        .value_or(std::string());
}
