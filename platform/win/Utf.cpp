#include "win/Utf.h"

std::u16string Utf8ToUtf16(std::string_view in)
{
    // Every byte gives at most one unit (four bytes give two): the result is
    // written in place into room for all and cut to its length at the end.
    const size_t n = in.size();
    std::u16string out(n, u'\0');
    char16_t* const o = out.data();
    size_t w = 0, i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) { // ASCII, most of any text the program reads
            o[w++] = c;
            ++i;
            continue;
        }
        char32_t cp;
        size_t len;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            o[w++] = 0xFFFD;
            ++i;
            continue;
        }
        if (i + len > n) {
            o[w++] = 0xFFFD;
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static const char32_t minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            o[w++] = 0xFFFD;
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            o[w++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            o[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            o[w++] = static_cast<char16_t>(cp);
        }
        i += len;
    }
    out.resize(w);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in)
{
    // A unit gives at most three bytes (a pair of units four): written in
    // place into room for all and cut to its length at the end.
    const size_t n = in.size();
    std::string out(n * 3, '\0');
    char* const o = out.data();
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = in[i];
        if (cp < 0x80) { // ASCII
            o[w++] = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            o[w++] = static_cast<char>(0xC0 | (cp >> 6));
            o[w++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            o[w++] = static_cast<char>(0xE0 | (cp >> 12));
            o[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o[w++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            o[w++] = static_cast<char>(0xF0 | (cp >> 18));
            o[w++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            o[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o[w++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(w);
    return out;
}
