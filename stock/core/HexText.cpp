/*
 * Converts between bytes and hexadecimal text. The two decoders share DigitValue but treat bad
 * characters differently: HexDecode folds them into the byte and cannot report them, while
 * HexToBytes discards the whole result.
 */
#include "core/HexText.h"

#include "win/CString.h"

namespace {

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

} // namespace

std::string BytesToHexUpper(const void* data, size_t length)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        // The bytes are read as unsigned, so both indexes stay within 0 to 15: 0x4F gives '4',
        // then 'F'.
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 0x0F];
    }
    return out;
}

void HexDecode(const char* hex, size_t count, uint8_t* out)
{
    for (size_t i = 0; i + 1 < count; i += 2) {
        const int hi = DigitValue(static_cast<unsigned char>(hex[i]));
        const int lo = DigitValue(static_cast<unsigned char>(hex[i + 1]));
        // A bad character enters the sum as -1: "G1" gives -16 + 1 = -15, stored as 241.
        out[i / 2] = static_cast<uint8_t>((hi * 16 + lo) & 0xFF);
    }
}

std::string HexToBytes(const CString& text)
{
    const int n = text.GetLength();
    if (n == 0 || n % 2 != 0) return {};
    std::string out(static_cast<size_t>(n / 2), '\0');
    for (int i = 0; i < n; i += 2) {
        const int hi = DigitValue(text[i]);
        const int lo = DigitValue(text[i + 1]);
        // Tested before the digits are combined, since -1 would otherwise yield a plausible byte.
        if (hi < 0 || lo < 0) return {};
        out[static_cast<size_t>(i / 2)] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}
