// The framework's wide string: UTF-16 text, with the operations the program
// calls. Narrow text given to it is UTF-8 (it stands for the ANSI code page).
#pragma once

#include "win/FormatArgs.h"
#include "win/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>

// Owns its text through one std::u16string, so copies are independent and the destructor needs no
// code. Reading out of range yields a zero unit and writing there does nothing, so callers may
// probe past the end.
class CString
{
public:
    CString() = default;
    CString(const char16_t* s) : m_s(s ? s : u"") {}
    // Copies exactly len units, embedded zeros included, so s must have that many readable; a
    // negative len gives an empty string.
    CString(const char16_t* s, int len)
        : m_s(s ? std::u16string(s, len < 0 ? 0 : static_cast<size_t>(len)) : std::u16string())
    {}
    // A repeat of zero or less gives an empty string, but a zero ch still counts:
    // CString(char16_t(0)) has length 1.
    CString(char16_t ch, int repeat = 1) : m_s(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
    CString(std::u16string s) : m_s(std::move(s)) {}
    CString(std::u16string_view s) : m_s(s) {}
    // Explicit, so that narrow text is not converted from UTF-8 unnoticed when passed where a
    // CString is expected.
    explicit CString(const char* utf8);
    explicit CString(const std::string& utf8);

    // Counts UTF-16 units, not characters: one outside the basic plane, such as U+1F600, counts as
    // 2.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char16_t* GetString() const { return m_s.c_str(); }
    // Lets the string be passed wherever a zero-terminated text is taken. The pointer belongs to
    // m_s and must not be kept across a change to the string or beyond its life.
    operator const char16_t*() const { return m_s.c_str(); }
    const std::u16string& str() const { return m_s; }
    std::u16string_view view() const { return m_s; }
    std::string ToUtf8() const;

    char16_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[static_cast<size_t>(i)] : char16_t(0); }
    // Returns a copy of the unit, so text cannot be changed through the brackets; SetAt does that.
    char16_t operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char16_t ch)
    {
        if (i >= 0 && i < GetLength()) m_s[static_cast<size_t>(i)] = ch;
    }

    CString& operator=(const char16_t* s)
    {
        m_s = s ? s : u"";
        return *this;
    }
    CString& operator=(char16_t ch)
    {
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const char16_t* s)
    {
        if (s) m_s += s;
        return *this;
    }
    CString& operator+=(char16_t ch)
    {
        m_s.push_back(ch);
        return *this;
    }
    // Reads len units without stopping at a zero, so s must hold at least that many. Null or a len
    // of zero or less appends nothing.
    void Append(const char16_t* s, int len)
    {
        if (s && len > 0) m_s.append(s, static_cast<size_t>(len));
    }
    void Append(const CString& s) { m_s += s.m_s; }
    void AppendChar(char16_t ch) { m_s.push_back(ch); }

    int Compare(const char16_t* s) const;
    int CompareNoCase(const char16_t* s) const;

    int Find(char16_t ch, int start = 0) const;
    int Find(const char16_t* s, int start = 0) const;
    int ReverseFind(char16_t ch) const;
    int FindOneOf(const char16_t* chars) const;

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    CString SpanIncluding(const char16_t* chars) const;
    CString SpanExcluding(const char16_t* chars) const;
    CString Tokenize(const char16_t* delims, int& pos) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char16_t ch);
    CString& Trim(const char16_t* chars);
    CString& TrimLeft();
    CString& TrimLeft(char16_t ch);
    CString& TrimLeft(const char16_t* chars);
    CString& TrimRight();
    CString& TrimRight(char16_t ch);
    CString& TrimRight(const char16_t* chars);

    int Replace(char16_t from, char16_t to);
    int Replace(const char16_t* from, const char16_t* to);
    int Remove(char16_t ch);
    int Insert(int index, char16_t ch);
    int Insert(int index, const char16_t* s);
    int Delete(int index, int count = 1);

    // Buffer access as the framework gives it: GetBuffer grows the string to
    // at least n units; ReleaseBuffer(-1) cuts at the first zero.
    char16_t* GetBuffer(int minLength = 0);
    char16_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    template <class... A>
    void Format(const char16_t* format, const A&... a)
    {
        // FormatW finishes before m_s is assigned, so the string may stand among its own
        // arguments, as in s.Format(u"%s!", s).
        m_s = FormatW(format, a...);
    }
    template <class... A>
    void AppendFormat(const char16_t* format, const A&... a)
    {
        m_s += FormatW(format, a...);
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char16_t* b)
    {
        CString r(a);
        r += b;
        return r;
    }
    // A null pointer counts as empty text on either side of +, since the constructor and += both
    // accept it.
    friend CString operator+(const char16_t* a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, char16_t b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(char16_t a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // Compares contents, not addresses, and a null pointer equals an empty string. The pointer's
    // text ends at its first zero, so a string with an embedded zero differs from its own
    // GetString(), though it equals a copy of itself.
    friend bool operator==(const CString& a, const char16_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char16_t* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, const char16_t* b) { return a.Compare(b) != 0; }
    friend bool operator!=(const char16_t* a, const CString& b) { return b.Compare(a) != 0; }
    // Orders by code unit with case kept, so "Z" comes before "a". This agrees with ==, which lets
    // strings serve as keys of ordered containers; CompareNoCase gives a different order.
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }

private:
    // May hold embedded zeros, for instance between GetBuffer and ReleaseBuffer; the length comes
    // from its size, not from a terminator.
    std::u16string m_s;
};

using CStringW = CString;

template <>
struct std::hash<CString>
{
    // Hashes the same text that == compares, as unordered containers require. Case is not folded,
    // so "Key" and "key" are separate keys.
    size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};

// Case-insensitive comparison of UTF-16 text as the Windows string functions do
// it for the texts the program compares (ASCII and Latin letters fold).
int CompareNoCaseW(std::u16string_view a, std::u16string_view b);
// Folds a single unit to lower case with the same mapping as CompareNoCaseW, so keys built from
// folded units match exactly when that comparison returns 0.
char16_t FoldCase(char16_t ch);
