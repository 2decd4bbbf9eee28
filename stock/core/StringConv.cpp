/*
 * Narrow text here is UTF-8, so the "ANSI" conversions only move between UTF-8 and UTF-16. Code
 * page 936 is reached in two steps with UTF-8 in the middle: Convert runs iconv between GBK and
 * UTF-8, and the UTF helpers do the rest. Empty or null input gives an empty result, except in
 * Utf8ToAnsi, which reports failure.
 */
#include "core/StringConv.h"

#include <cctype>

#include "win/Utf.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <iconv.h>

CString AnsiToCString(const char* text)
{
    if (!text || !*text) return CString();
    return CString(Utf8ToUtf16(text));
}

CString AnsiToCString(const std::string& text) { return text.empty() ? CString() : CString(Utf8ToUtf16(text)); }

std::string CStringToAnsi(const CString& text)
{
    if (text.IsEmpty()) return std::string();
    std::string s = Utf16ToUtf8(text.view());
    // The result ends at the first zero byte, as callers expect of a C string.
    size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

std::u16string Utf8ToWString(const char* text)
{
    if (!text || !*text) return std::u16string();
    return Utf8ToUtf16(text);
}

bool Utf8ToAnsi(const char* bytes, size_t byteCount, std::string& out)
{
    if (!bytes || byteCount == 0) return false;
    std::u16string wide = Utf8ToUtf16(std::string_view(bytes, byteCount));
    if (wide.empty()) return false;
    // The result is built in a local string and moved out last, so every early return leaves the
    // caller's string as it was.
    std::string narrow = Utf16ToUtf8(wide);
    if (narrow.empty()) return false;
    out = std::move(narrow);
    return true;
}

namespace {
// Converts in one iconv call when the input is clean. The loop goes round again only after the
// buffer has grown or a bad unit has been skipped. An encoding pair that iconv does not know gives
// an empty string.
std::string Convert(const char* to, const char* from, const std::string& in, bool replaceInvalid)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(outp - out.data());
            out.resize(out.size() * 2);
            // The resize may move the buffer, so the write position is rebuilt from the byte
            // count; the old pointer would dangle.
            outp = out.data() + used;
            outLeft = out.size() - used;
        } else if (errno == EILSEQ || errno == EINVAL) {
            if (!replaceInvalid) break;
            // Skip one input unit and write a replacement.
            size_t step = 1;
            unsigned char lead = static_cast<unsigned char>(*inp);
            if (std::string_view(from) == "UTF-8") {
                // The lead byte gives the length of the UTF-8 sequence, so one character costs one
                // replacement: 0xE4 skips 3 bytes and yields a single "?".
                step = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            } else if (lead >= 0x81 && inLeft >= 2) {
                step = 2;
            }
            // A sequence cut off at the end of the input must not carry the pointer past it.
            step = std::min(step, inLeft);
            inp += step;
            inLeft -= step;
            // Room for the longest replacement, the three bytes of U+FFFD, is made before writing.
            if (outLeft < 4) {
                size_t used = static_cast<size_t>(outp - out.data());
                out.resize(out.size() * 2);
                outp = out.data() + used;
                outLeft = out.size() - used;
            }
            if (std::string_view(to) == "UTF-8") {
                *outp++ = static_cast<char>(0xEF);
                *outp++ = static_cast<char>(0xBF);
                *outp++ = static_cast<char>(0xBD);
                outLeft -= 3;
            } else {
                *outp++ = '?';
                --outLeft;
            }
        } else {
            break;
        }
    }
    out.resize(static_cast<size_t>(outp - out.data()));
    iconv_close(cd);
    return out;
}
} // namespace

std::string CStringToCp936(const CString& text)
{
    if (text.IsEmpty()) return std::string();
    return Convert("GBK", "UTF-8", Utf16ToUtf8(text.view()), true);
}

CString Cp936ToCString(const std::string& bytes)
{
    if (bytes.empty()) return CString();
    return CString(Utf8ToUtf16(Convert("UTF-8", "GBK", bytes, true)));
}

std::string UrlEncodeNarrow(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The unsigned type matters: a negative char is not valid for isalnum and would index outside
    // the digit table. Byte 0xE4 gives hex[14] and hex[4], so "%E4".
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else if (std::isspace(c)) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
