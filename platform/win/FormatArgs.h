// Type-safe carrier for printf-style arguments. Format texts follow the Windows
// conventions of the program (%s wide in a wide format, %S narrow, %ld 32-bit,
// %I64d / %lld 64-bit), but the values travel with their types, so a mismatch
// between format and argument can never read the wrong bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

struct FormatArg
{
    enum Kind : uint8_t
    {
        Int,
        UInt,
        Double,
        Wide,
        Narrow,
        Pointer
    };
    Kind kind = Int;
    uint8_t size = 4; // byte size of the integer as passed
    union
    {
        int64_t i;
        uint64_t u;
        double d;
        const char16_t* w;
        const char* n;
        const void* p;
    };
    FormatArg() : i(0) {}
};

namespace fmtdetail {
const char16_t* WideOf(const CString& s);

template <class T>
FormatArg MakeArg(const T& v)
{
    FormatArg a;
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        a.kind = FormatArg::Int;
        a.size = 4;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_same_v<D, char16_t> || std::is_same_v<D, wchar_t>) {
        a.kind = FormatArg::UInt;
        a.size = 2;
        a.u = static_cast<uint64_t>(v);
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = FormatArg::Int;
        a.size = sizeof(D);
        a.i = static_cast<int64_t>(v);
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = FormatArg::Int;
        a.size = sizeof(D);
        a.i = static_cast<int64_t>(v);
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = FormatArg::UInt;
        a.size = sizeof(D);
        a.u = static_cast<uint64_t>(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FormatArg::Double;
        a.size = 8;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, CString>) {
        a.kind = FormatArg::Wide;
        a.w = WideOf(v);
    } else if constexpr (std::is_same_v<D, std::u16string>) {
        a.kind = FormatArg::Wide;
        a.w = v.c_str();
    } else if constexpr (std::is_same_v<D, std::string>) {
        a.kind = FormatArg::Narrow;
        a.n = v.c_str();
    } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
        a.kind = FormatArg::Wide;
        a.w = v;
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        a.kind = FormatArg::Narrow;
        a.n = v;
    } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char16_t>) {
        a.kind = FormatArg::Wide;
        a.w = v;
    } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
        a.kind = FormatArg::Narrow;
        a.n = v;
    } else if constexpr (std::is_pointer_v<D>) {
        a.kind = FormatArg::Pointer;
        a.size = sizeof(void*);
        a.p = static_cast<const void*>(v);
    } else {
        static_assert(sizeof(T) == 0, "unsupported format argument type");
    }
    return a;
}
} // namespace fmtdetail

// Formats a wide format text with the given arguments.
std::u16string FormatWide(const char16_t* format, const FormatArg* args, size_t count);
// Formats a narrow (UTF-8) format text; %s is narrow here and %S wide, as in the C runtime.
std::string FormatNarrow(const char* format, const FormatArg* args, size_t count);

template <class... A>
std::u16string FormatW(const char16_t* format, const A&... a)
{
    if constexpr (sizeof...(A) == 0) {
        return FormatWide(format, nullptr, 0);
    } else {
        const FormatArg args[] = {fmtdetail::MakeArg(a)...};
        return FormatWide(format, args, sizeof...(A));
    }
}

template <class... A>
std::string FormatA(const char* format, const A&... a)
{
    if constexpr (sizeof...(A) == 0) {
        return FormatNarrow(format, nullptr, 0);
    } else {
        const FormatArg args[] = {fmtdetail::MakeArg(a)...};
        return FormatNarrow(format, args, sizeof...(A));
    }
}
