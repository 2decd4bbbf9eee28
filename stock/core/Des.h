// DES (FIPS 46-3, ECB) of the remembered passwords: the stored form is
// upper-case hexadecimal cipher text under the installation's password key.
#pragma once

#include <mbedtls/des.h>

#include <cstddef>
#include <cstdint>
#include <string>

class CString;

// One conversion's cipher context. Every conversion starts with Reset and
// SetKey.
class CDesCipher
{
public:
    // The longest plain text stored (63 blocks, 1008 digits).
    static constexpr size_t kMaxPlainBytes = 504;
    // The most cipher text accepted for decryption (the cipher-text area).
    static constexpr size_t kMaxCipherBytes = 8192;

    CDesCipher();
    ~CDesCipher();
    CDesCipher(const CDesCipher&) = delete;
    CDesCipher& operator=(const CDesCipher&) = delete;

    // Forgets keys and buffers.
    void Reset();
    // Keys the cipher with the installation's password key; false when the
    // setting holds no valid key.
    bool SetKey();
    // Keys the cipher with the given 8-byte key.
    void SetKey(const uint8_t key[8]);

    void EncryptBlock(const uint8_t in[8], uint8_t out[8]);
    void DecryptBlock(const uint8_t in[8], uint8_t out[8]);

    // Fills the cipher-text buffer: the bytes in blocks of 8, the last one
    // completed with zero bytes.
    void Encrypt(const uint8_t* data, size_t n);
    // The first ceil(n / 8) blocks of the cipher-text buffer as upper-case
    // hexadecimal, for a plain text of n bytes.
    std::string CipherToHex(size_t plainLength) const;
    // Decrypts cipher bytes (whole blocks; a trailing part shorter than a
    // block is decrypted as a zero-completed block and cut back to its length)
    // and returns the plain text up to its first zero byte.
    std::string Decrypt(const std::string& cipher);

private:
    bool m_bKeyed = false;
    mbedtls_des_context m_enc;
    mbedtls_des_context m_dec;
    std::string m_cipher;
};

// The password's text (UTF-8 at this border) up to its first zero byte as
// 16 digits per started 8-byte block; empty for an empty text, a text longer
// than CDesCipher::kMaxPlainBytes, or when no key is configured.
CString DesEncryptToHex(const CString& text);
// The text back from its hexadecimal cipher text; empty when the text is
// empty, of odd length, not hexadecimal, too long, or no key is configured.
CString DesDecryptFromHex(const CString& hex);
