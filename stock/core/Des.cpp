/*
 * Encrypts short texts to upper-case hex with single DES in ECB mode and turns them back. Both
 * free functions build their own cipher object, key it from the security settings, and give an
 * empty string when the input is empty or too long or the key is not eight bytes. A key must be
 * set before a block is processed; Reset drops it together with the last cipher text.
 */
#include "core/Des.h"

#include "win/CString.h"
#include "core/HexText.h"
#include "core/SecuritySettings.h"
#include "core/StringConv.h"

#include <cstring>

namespace {
constexpr size_t kBlock = 8;
} // namespace

CDesCipher::CDesCipher()
{
    mbedtls_des_init(&m_enc);
    mbedtls_des_init(&m_dec);
}

CDesCipher::~CDesCipher()
{
    mbedtls_des_free(&m_enc);
    mbedtls_des_free(&m_dec);
}

void CDesCipher::Reset()
{
    mbedtls_des_free(&m_enc);
    mbedtls_des_free(&m_dec);
    mbedtls_des_init(&m_enc);
    mbedtls_des_init(&m_dec);
    m_bKeyed = false;
    m_cipher.clear();
}

bool CDesCipher::SetKey()
{
    const std::string key = GetSecuritySettings().strPasswordDesKey;
    if (key.size() != kBlock) return false;
    SetKey(reinterpret_cast<const uint8_t*>(key.data()));
    return true;
}

void CDesCipher::SetKey(const uint8_t key[8])
{
    // Parity bits are dropped by the key schedule, as the standard does.
    mbedtls_des_setkey_enc(&m_enc, key);
    mbedtls_des_setkey_dec(&m_dec, key);
    m_bKeyed = true;
}

void CDesCipher::EncryptBlock(const uint8_t in[8], uint8_t out[8]) { mbedtls_des_crypt_ecb(&m_enc, in, out); }

void CDesCipher::DecryptBlock(const uint8_t in[8], uint8_t out[8]) { mbedtls_des_crypt_ecb(&m_dec, in, out); }

void CDesCipher::Encrypt(const uint8_t* data, size_t n)
{
    // Rounds up to whole blocks, with one zero block for empty input: 9 bytes make 2 blocks, so 16
    // cipher bytes.
    const size_t blocks = n == 0 ? 1 : (n + kBlock - 1) / kBlock;
    m_cipher.assign(blocks * kBlock, '\0');
    auto* out = reinterpret_cast<uint8_t*>(m_cipher.data());
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t block[kBlock] = {};
        // The last block may be short: with n = 9, block 1 takes 9 - 8 = 1 byte and the rest stays
        // zero.
        const size_t take = std::min(kBlock, n - std::min(n, b * kBlock));
        if (take) std::memcpy(block, data + b * kBlock, take);
        EncryptBlock(block, out + b * kBlock);
    }
}

std::string CDesCipher::CipherToHex(size_t plainLength) const
{
    // The size follows the plain length: 9 gives 16 bytes, or 32 hex digits, and 0 gives none
    // although Encrypt stored a block.
    const size_t bytes = std::min(m_cipher.size(), (plainLength + kBlock - 1) / kBlock * kBlock);
    return BytesToHexUpper(m_cipher.data(), bytes);
}

std::string CDesCipher::Decrypt(const std::string& cipher)
{
    std::string plain(cipher.size(), '\0');
    const auto* in = reinterpret_cast<const uint8_t*>(cipher.data());
    auto* out = reinterpret_cast<uint8_t*>(plain.data());
    size_t i = 0;
    for (; i + kBlock <= cipher.size(); i += kBlock) DecryptBlock(in + i, out + i);
    if (i < cipher.size()) {
        uint8_t block[kBlock] = {}, clear[kBlock];
        std::memcpy(block, in + i, cipher.size() - i);
        DecryptBlock(block, clear);
        std::memcpy(out + i, clear, cipher.size() - i);
    }
    // The zero padding records no length, so the text ends at the first zero byte; without one,
    // the whole result is kept.
    const size_t end = plain.find('\0');
    if (end != std::string::npos) plain.resize(end);
    return plain;
}

CString DesEncryptToHex(const CString& text)
{
    std::string plain = CStringToAnsi(text);
    // Decrypt cuts at the first zero byte, so whatever follows one is dropped before encrypting.
    if (const size_t z = plain.find('\0'); z != std::string::npos) plain.resize(z);
    if (plain.empty() || plain.size() > CDesCipher::kMaxPlainBytes) return CString();

    CDesCipher des;
    des.Reset();
    if (!des.SetKey()) return CString();
    des.Encrypt(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    return CString(des.CipherToHex(plain.size()));
}

CString DesDecryptFromHex(const CString& hex)
{
    const std::string cipher = HexToBytes(hex);
    if (cipher.empty() || cipher.size() > CDesCipher::kMaxCipherBytes) return CString();

    CDesCipher des;
    des.Reset();
    if (!des.SetKey()) return CString();
    return AnsiToCString(des.Decrypt(cipher));
}
