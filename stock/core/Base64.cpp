/*
 * Encodes bytes as Base64 through OpenSSL and widens the result to 16-bit characters.
 */
#include "core/Base64.h"

#include <openssl/evp.h>

#include <limits>
#include <vector>

int Base64Encode(const void* data, int count, char16_t* out)
{
    if (!data || count < 0) return -1;
    // Above this bound the encoded length would no longer fit in an int.
    if (count > std::numeric_limits<int>::max() / 4 * 3 - 2) return -1;
    const int length = (count + 2) / 3 * 4;
    if (!out || length == 0) return length;
    // EVP_EncodeBlock also writes an ending zero, hence the extra byte.
    std::vector<unsigned char> text(static_cast<size_t>(length) + 1);
    EVP_EncodeBlock(text.data(), static_cast<const unsigned char*>(data), count);
    for (int i = 0; i < length; ++i) out[i] = text[static_cast<size_t>(i)];
    return length;
}
