// AES-128 in ECB mode for the account data that travels as hexadecimal text:
// encryption of requests to the account services and decryption of the URL
// protocol's enciphered login parameters.
#pragma once

#include <mbedtls/aes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The caller's key for AesEncryptToHex: the key text (its first 16 bytes are
// the AES-128 key) and the cipher context, keyed again on every call.
struct tagAesKeyContext
{
    std::string strKey;
    mbedtls_aes_context ctx;

    tagAesKeyContext();
    explicit tagAesKeyContext(std::string key);
    ~tagAesKeyContext();
    tagAesKeyContext(const tagAesKeyContext&) = delete;
    tagAesKeyContext& operator=(const tagAesKeyContext&) = delete;
};

// The cipher text of the zero-terminated input (PKCS#7 padded, ECB) as
// upper-case hexadecimal: 32 digits per started 16-byte block, one whole block
// more when the length is a multiple of 16. Empty when the key text is shorter
// than 16 bytes or the input is null.
std::string AesEncryptToHex(tagAesKeyContext& key, const char* text);

// Pads the input with PKCS#7 (always 1 to 16 bytes) and encrypts it block by
// block with the context's encryption key. Null when the buffer cannot be had.
std::unique_ptr<uint8_t[]> AesEcbEncryptPadded(mbedtls_aes_context* ctx, const uint8_t* input, size_t length,
                                               size_t* paddedLength);

// AES-128 decryption, ECB, in place.
class AES
{
public:
    explicit AES(const uint8_t key[16]);
    virtual ~AES();
    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    // Decrypts every whole 16-byte block of the buffer in place and returns
    // the buffer. A trailing piece shorter than a block is left untouched.
    uint8_t* Decrypt(uint8_t* buffer, size_t length);

private:
    mbedtls_aes_context m_ctx;
};

// Holds the decryptor of the URL protocol's parameters.
struct tagAesDecryptor
{
    std::unique_ptr<AES> pAes;
};

// The decryptor keyed with the installation's URL-parameter key; null when the
// setting holds no valid key.
std::unique_ptr<tagAesDecryptor> CreateCommandLineDecryptor();

// Decrypts a parameter given as hexadecimal text: the bytes are decrypted, the
// PKCS#7 padding is removed and then trailing line feeds. When the text is not
// whole blocks with valid padding, the decrypted bytes are kept as they are
// (only the line feeds go) and *pbPaddingOk is false. Zero bytes inside are
// kept. A null decryptor or text gives "" and false.
std::string DecryptCommandLineParam(const tagAesDecryptor* decryptor, const char* hex, bool* pbPaddingOk = nullptr);
