/*
 * Turns a printf-style format and an array of typed arguments into UTF-16 or UTF-8 text. Both
 * entry points at the end run the same template, which walks the format once and takes arguments
 * strictly from left to right. Each value is converted by the kind it carries, so a conversion
 * letter that does not match it yields zero or empty text instead of misread memory. Numbers go
 * through the C library's snprintf with a rebuilt specifier, while texts and characters are padded
 * here.
 */
#include "win/FormatArgs.h"
#include "win/CString.h"
#include "win/Utf.h"

#include <cstdio>
#include <cstring>

// Lets the header work with CString only declared. The pointer still belongs to the string, which
// must outlive the formatting call.
const char16_t* fmtdetail::WideOf(const CString& s) { return s.GetString(); }

namespace {

template <class Ch>
struct Out
{
    std::basic_string<Ch> s;
    // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // 0xFFxx unit in wide output.
    void PutAscii(const char* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) s.push_back(static_cast<Ch>(static_cast<unsigned char>(p[i])));
    }
};

std::u16string ToWide(const FormatArg& a)
{
    if (a.kind == FormatArg::Wide) return a.w ? std::u16string(a.w) : std::u16string(u"(null)");
    if (a.kind == FormatArg::Narrow) return a.n ? Utf8ToUtf16(a.n) : std::u16string(u"(null)");
    // A number given to %s prints as nothing, since its bits must not be followed as a pointer.
    return std::u16string();
}

std::string ToNarrow(const FormatArg& a)
{
    if (a.kind == FormatArg::Narrow) return a.n ? std::string(a.n) : std::string("(null)");
    if (a.kind == FormatArg::Wide) return a.w ? Utf16ToUtf8(a.w) : std::string("(null)");
    return std::string();
}

// Unsigned values above the signed range come out negative here, but the unsigned conversions cast
// back and recover the same 64 bits. Texts count as 0.
int64_t AsInt(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Int: return a.i;
    case FormatArg::UInt: return static_cast<int64_t>(a.u);
    case FormatArg::Double: return static_cast<int64_t>(a.d);
    case FormatArg::Pointer: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.p));
    default: return 0;
    }
}

double AsDouble(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Double: return a.d;
    case FormatArg::Int: return static_cast<double>(a.i);
    case FormatArg::UInt: return static_cast<double>(a.u);
    default: return 0.0;
    }
}

template <class Ch>
void PadAndAppend(Out<Ch>& out, const std::basic_string<Ch>& body, int width, bool left)
{
    // Without a width the caller passes -1, so pad is negative and neither loop runs. Width counts
    // code units: a two-byte UTF-8 character uses up two. A longer body is kept whole.
    int pad = width - static_cast<int>(body.size());
    if (!left)
        for (int i = 0; i < pad; ++i) out.s.push_back(static_cast<Ch>(' '));
    out.s += body;
    if (left)
        for (int i = 0; i < pad; ++i) out.s.push_back(static_cast<Ch>(' '));
}

template <class Ch>
std::basic_string<Ch> Fmt(const Ch* format, const FormatArg* args, size_t count)
{
    Out<Ch> out;
    if (!format) return out.s;
    size_t next = 0;
    // Gives null once the arguments run out, and each caller then substitutes zero or empty text.
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };

    for (const Ch* p = format; *p; ++p) {
        if (*p != '%') {
            out.s.push_back(*p);
            continue;
        }
        // Remembered so that an unknown or cut-off conversion can be copied out from its percent
        // sign.
        const Ch* start = p;
        ++p;
        if (*p == '%') {
            out.s.push_back('%');
            continue;
        }
        std::string flags;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') flags.push_back(static_cast<char>(*p++));
        int width = -1;
        if (*p == '*') {
            const FormatArg* w = take();
            width = w ? static_cast<int>(AsInt(*w)) : 0;
            // A negative width from an argument means left alignment: -8 becomes the '-' flag with
            // width 8.
            if (width < 0) {
                flags.push_back('-');
                width = -width;
            }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        // -1 stands for "not given", which differs from the 0 that a bare "." means. A negative
        // value from '*' also counts as not given in the later tests.
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                const FormatArg* pr = take();
                precision = pr ? static_cast<int>(AsInt(*pr)) : 0;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        int bits = 32; // Windows: int and long are 32-bit
        int strWidth = 0; // 0 natural, 1 narrow, 2 wide
        for (;;) {
            if (*p == 'h') {
                bits = (p[1] == 'h') ? 8 : 16;
                p += (p[1] == 'h') ? 2 : 1;
                strWidth = 1;
            } else if (*p == 'l') {
                if (p[1] == 'l') {
                    bits = 64;
                    p += 2;
                } else {
                    ++p;
                    strWidth = 2;
                }
            } else if (*p == 'L' || *p == 'q' || *p == 'j') {
                bits = 64;
                ++p;
            } else if (*p == 'w') {
                strWidth = 2;
                ++p;
            } else if (*p == 'z' || *p == 't') {
                bits = 64;
                ++p;
            } else if (*p == 'I') {
                if (p[1] == '6' && p[2] == '4') {
                    bits = 64;
                    p += 3;
                } else if (p[1] == '3' && p[2] == '2') {
                    bits = 32;
                    p += 3;
                } else {
                    bits = 64;
                    ++p;
                }
            } else
                break;
        }
        (void)strWidth;
        Ch conv = *p;
        // The text ended inside a conversion, as in "50%". The rest is copied as written, and the
        // loop must stop here because its own ++p would step past the terminator.
        if (!conv) {
            for (const Ch* q = start; *q; ++q) out.s.push_back(*q);
            break;
        }
        bool left = flags.find('-') != std::string::npos;
        char spec[64];
        char buf[512];
        // Rebuilds the specifier for a value already widened to 64 bits: "%-8.3ld" becomes
        // "%-8.3lld".
        auto numspec = [&](const char* lenmod, char c) {
            std::string s = "%" + flags;
            if (width >= 0) s += std::to_string(width);
            if (precision >= 0) s += "." + std::to_string(precision);
            s += lenmod;
            s.push_back(c);
            std::snprintf(spec, sizeof spec, "%s", s.c_str());
        };
        switch (conv) {
        case 'd':
        case 'i': {
            const FormatArg* a = take();
            int64_t v = a ? AsInt(*a) : 0;
            // Cutting to the stated size and widening again gives the value Windows would show:
            // 70000 under %hd prints 4464.
            if (bits == 8)
                v = static_cast<int8_t>(v);
            else if (bits == 16)
                v = static_cast<int16_t>(v);
            else if (bits == 32)
                v = static_cast<int32_t>(v);
            numspec("ll", 'd');
            int n = std::snprintf(buf, sizeof buf, spec, static_cast<long long>(v));
            // snprintf returns the length it wanted, so the count is capped at the 511 characters
            // that buf can hold.
            out.PutAscii(buf, n < 0 ? 0 : std::min<size_t>(n, sizeof buf - 1));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const FormatArg* a = take();
            uint64_t v = a ? static_cast<uint64_t>(AsInt(*a)) : 0;
            // Masking drops the sign bits that widening added: -1 under %x prints ffffffff and not
            // sixteen f's.
            if (bits == 8)
                v &= 0xFFu;
            else if (bits == 16)
                v &= 0xFFFFu;
            else if (bits == 32)
                v &= 0xFFFFFFFFu;
            numspec("ll", static_cast<char>(conv));
            int n = std::snprintf(buf, sizeof buf, spec, static_cast<unsigned long long>(v));
            out.PutAscii(buf, n < 0 ? 0 : std::min<size_t>(n, sizeof buf - 1));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const FormatArg* a = take();
            double v = a ? AsDouble(*a) : 0.0;
            numspec("", static_cast<char>(conv));
            int n = std::snprintf(buf, sizeof buf, spec, v);
            // A large width or precision can outgrow buf. The first call has measured the length,
            // so the second writes into a string of that size plus the terminator.
            if (n >= static_cast<int>(sizeof buf)) {
                std::string big(static_cast<size_t>(n) + 1, '\0');
                std::snprintf(big.data(), big.size(), spec, v);
                out.PutAscii(big.data(), static_cast<size_t>(n));
            } else {
                out.PutAscii(buf, n < 0 ? 0 : static_cast<size_t>(n));
            }
            break;
        }
        case 'p': {
            const FormatArg* a = take();
            uint64_t v = a ? static_cast<uint64_t>(AsInt(*a)) : 0;
            // Sixteen upper-case digits, zero-filled; flags and width from the format are not
            // applied.
            int n = std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
            out.PutAscii(buf, static_cast<size_t>(n));
            break;
        }
        case 'c':
        case 'C': {
            const FormatArg* a = take();
            uint32_t c = a ? static_cast<uint32_t>(AsInt(*a)) : 0;
            std::basic_string<Ch> body;
            if constexpr (sizeof(Ch) == 1) {
                // Other values are taken as one UTF-16 unit and encoded, so 0xE9 becomes two bytes
                // in narrow output.
                if (c < 0x80)
                    body.push_back(static_cast<char>(c));
                else
                    body = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(c)));
            } else {
                body.push_back(static_cast<Ch>(c));
            }
            PadAndAppend(out, body, width, left);
            break;
        }
        case 's':
        case 'S':
        case 'Z': {
            const FormatArg* a = take();
            std::basic_string<Ch> body;
            if (a) {
                if constexpr (sizeof(Ch) == 1)
                    body = ToNarrow(*a);
                else
                    body = ToWide(*a);
            }
            // Precision cuts the text after its conversion, so it counts units of the output
            // encoding.
            if (precision >= 0 && static_cast<size_t>(precision) < body.size())
                body.resize(static_cast<size_t>(precision));
            PadAndAppend(out, body, width, left);
            break;
        }
        // The argument is used up to keep later ones in step, but nothing is written through it.
        case 'n': take(); break;
        default:
            // Unknown conversion: keep the text as written.
            for (const Ch* q = start; q <= p; ++q) out.s.push_back(*q);
            break;
        }
    }
    return out.s;
}

} // namespace

std::u16string FormatWide(const char16_t* format, const FormatArg* args, size_t count)
{
    return Fmt<char16_t>(format, args, count);
}

std::string FormatNarrow(const char* format, const FormatArg* args, size_t count)
{
    return Fmt<char>(format, args, count);
}
