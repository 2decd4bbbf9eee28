/*
 * Encrypts text to upper-case hexadecimal and decrypts hexadecimal login parameters, with AES-128
 * in ECB mode through mbedTLS. Encryption keys the caller's context, pads and enciphers, then
 * hands the bytes to BytesToHexUpper. Decryption needs a tagAesDecryptor from
 * CreateCommandLineDecryptor first; DecryptCommandLineParam then decodes the digits, decrypts in
 * place and strips the padding.
 */
#include "core/Aes.h"

#include "core/HexText.h"
#include "core/SecuritySettings.h"

#include <cstring>
#include <new>

namespace {
constexpr size_t kBlock = 16;
constexpr unsigned kKeyBits = 128;
} // namespace

// Both constructors initialise the context, so the destructor can free one that was never keyed.
tagAesKeyContext::tagAesKeyContext() { mbedtls_aes_init(&ctx); }

tagAesKeyContext::tagAesKeyContext(std::string key) : strKey(std::move(key)) { mbedtls_aes_init(&ctx); }

tagAesKeyContext::~tagAesKeyContext() { mbedtls_aes_free(&ctx); }

std::unique_ptr<uint8_t[]> AesEcbEncryptPadded(mbedtls_aes_context* ctx, const uint8_t* input, size_t length,
                                               size_t* paddedLength)
{
    // A length of 20 gives pad 12 and total 32; a length of 16 gives pad 16 and also total 32.
    const size_t pad = kBlock - length % kBlock;
    const size_t total = length + pad;
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[total]);
    if (!out) return nullptr;

    const size_t whole = length / kBlock * kBlock;
    for (size_t i = 0; i < whole; i += kBlock)
        mbedtls_aes_crypt_ecb(ctx, MBEDTLS_AES_ENCRYPT, input + i, out.get() + i);

    uint8_t last[kBlock];
    const size_t rest = length - whole;
    if (rest) std::memcpy(last, input + whole, rest);
    // With 4 bytes left over, the other 12 bytes of the block are set to 12; with none left over,
    // all 16 are set to 16.
    std::memset(last + rest, static_cast<int>(pad), kBlock - rest);
    mbedtls_aes_crypt_ecb(ctx, MBEDTLS_AES_ENCRYPT, last, out.get() + whole);

    if (paddedLength) *paddedLength = total;
    return out;
}

std::string AesEncryptToHex(tagAesKeyContext& key, const char* text)
{
    // The key setup reads 16 bytes from strKey, so a shorter key must stop here.
    if (!text || key.strKey.size() < kBlock) return {};
    if (mbedtls_aes_setkey_enc(&key.ctx, reinterpret_cast<const unsigned char*>(key.strKey.data()), kKeyBits) != 0)
        return {};
    size_t padded = 0;
    auto cipher = AesEcbEncryptPadded(&key.ctx, reinterpret_cast<const uint8_t*>(text), std::strlen(text), &padded);
    if (!cipher) return {};
    return BytesToHexUpper(cipher.get(), padded);
}

AES::AES(const uint8_t key[16])
{
    mbedtls_aes_init(&m_ctx);
    mbedtls_aes_setkey_dec(&m_ctx, key, kKeyBits);
}

AES::~AES() { mbedtls_aes_free(&m_ctx); }

uint8_t* AES::Decrypt(uint8_t* buffer, size_t length)
{
    // Of 40 bytes, the blocks at offsets 0 and 16 are decrypted and the last 8 bytes stay.
    for (size_t i = 0; i + kBlock <= length; i += kBlock)
        mbedtls_aes_crypt_ecb(&m_ctx, MBEDTLS_AES_DECRYPT, buffer + i, buffer + i);
    return buffer;
}

std::unique_ptr<tagAesDecryptor> CreateCommandLineDecryptor()
{
    const std::string key = GetSecuritySettings().strUrlParamAesKey;
    // The length must match exactly here, while AesEncryptToHex also takes a longer key text.
    if (key.size() != kBlock) return nullptr;
    auto d = std::make_unique<tagAesDecryptor>();
    d->pAes = std::make_unique<AES>(reinterpret_cast<const uint8_t*>(key.data()));
    return d;
}

std::string DecryptCommandLineParam(const tagAesDecryptor* decryptor, const char* hex, bool* pbPaddingOk)
{
    if (pbPaddingOk) *pbPaddingOk = false;
    if (!decryptor || !decryptor->pAes || !hex) return {};

    const size_t count = std::strlen(hex);
    std::string bytes(count / 2, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    HexDecode(hex, count, p);
    decryptor->pAes->Decrypt(p, bytes.size());

    // The sender pads with PKCS#7; without removing it the last value (the
    // password) would carry the pad bytes.
    bool padOk = false;
    if (!bytes.empty() && bytes.size() % kBlock == 0) {
        const uint8_t pad = p[bytes.size() - 1];
        // The size is at least 16 here, so a pad in this range cannot make the subtraction below
        // wrap.
        if (pad >= 1 && pad <= kBlock) {
            padOk = true;
            // An ending of 03 03 03 passes; 02 03 03 fails and nothing is cut off.
            for (size_t i = bytes.size() - pad; i < bytes.size(); ++i) padOk = padOk && p[i] == pad;
        }
        if (padOk) bytes.resize(bytes.size() - pad);
    }
    while (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (pbPaddingOk) *pbPaddingOk = padOk;
    return bytes;
}
