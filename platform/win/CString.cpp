/*
 * Carries out the string's conversion, comparison, searching, cutting and editing on one
 * std::u16string. Many pointer arguments pass through a helper that turns null into an empty view,
 * so a null text or character set acts as an empty one. Positions and lengths count UTF-16 units,
 * and those out of range are clamped or answered with -1 or an empty string. Extracting methods
 * return new strings, while editing methods work in place and return the string for chaining, a
 * count or the new length. Direct writing takes two calls: get the buffer, then release it so that
 * the length matches what was written.
 */
#include "win/CString.h"
#include "win/Utf.h"

#include <algorithm>

namespace {
// The no-break space 0xA0 is not in the set, so trimming leaves it in place.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x3000;
}
char16_t Upper(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Latin-1 letters lie 32 apart like the ASCII ones: 0xE9 becomes 0xC9. The division sign 0xF7
    // is left out, and 0xDF and 0xFF stay because their capitals are not in this range.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}
char16_t Lower(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // The multiplication sign 0xD7 must stay, or it would become the division sign 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}
std::u16string_view Sv(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }
} // namespace

char16_t FoldCase(char16_t ch) { return Lower(ch); }

// Both sides are folded to lower case, which also settles the order: "_" (0x5F) sorts before "A",
// since "A" is compared as 0x61. When one text begins the other, the shorter comes first.
int CompareNoCaseW(std::u16string_view a, std::u16string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

CString::CString(const char* utf8) : m_s(utf8 ? Utf8ToUtf16(utf8) : std::u16string()) {}
CString::CString(const std::string& utf8) : m_s(Utf8ToUtf16(utf8)) {}

std::string CString::ToUtf8() const { return Utf16ToUtf8(m_s); }

int CString::Compare(const char16_t* s) const
{
    int r = m_s.compare(Sv(s));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* s) const { return CompareNoCaseW(m_s, Sv(s)); }

int CString::Find(char16_t ch, int start) const
{
    // A start equal to the length finds nothing here, while the text search below accepts it, so
    // that an empty text is found at the very end.
    if (start < 0 || start >= GetLength()) return -1;
    size_t r = m_s.find(ch, static_cast<size_t>(start));
    return r == std::u16string::npos ? -1 : static_cast<int>(r);
}

int CString::Find(const char16_t* s, int start) const
{
    if (!s || start < 0 || start > GetLength()) return -1;
    size_t r = m_s.find(s, static_cast<size_t>(start));
    return r == std::u16string::npos ? -1 : static_cast<int>(r);
}

int CString::ReverseFind(char16_t ch) const
{
    size_t r = m_s.rfind(ch);
    return r == std::u16string::npos ? -1 : static_cast<int>(r);
}

int CString::FindOneOf(const char16_t* chars) const
{
    size_t r = m_s.find_first_of(Sv(chars));
    return r == std::u16string::npos ? -1 : static_cast<int>(r);
}

CString CString::Left(int n) const
{
    return CString(m_s.substr(0, static_cast<size_t>(std::clamp(n, 0, GetLength()))));
}

CString CString::Right(int n) const
{
    int k = std::clamp(n, 0, GetLength());
    return CString(m_s.substr(static_cast<size_t>(GetLength() - k)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// A negative first becomes 0 without shortening n: Mid(-1, 2) of "abcd" gives "ab". Taking the
// minimum with the remaining length avoids computing first + n, which could overflow.
CString CString::Mid(int first, int n) const
{
    first = std::max(first, 0);
    if (first >= GetLength() || n <= 0) return CString();
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(std::min(n, GetLength() - first))));
}

CString CString::SpanIncluding(const char16_t* chars) const
{
    size_t r = m_s.find_first_not_of(Sv(chars));
    // When every unit belongs to the set, r is npos and substr returns the whole text.
    return CString(m_s.substr(0, r));
}

CString CString::SpanExcluding(const char16_t* chars) const
{
    size_t r = m_s.find_first_of(Sv(chars));
    return CString(m_s.substr(0, r));
}

// Returns the next non-empty token and moves pos past the delimiter that ends it. For "a,,b" with
// "," pos goes from 0 to 2 with "a", then to 4 with "b"; the next call sets pos to -1 and returns
// an empty string. Callers start at 0 and stop at -1, not at the last token, which still leaves
// pos at the length.
CString CString::Tokenize(const char16_t* delims, int& pos) const
{
    if (pos < 0 || pos > GetLength()) {
        pos = -1;
        return CString();
    }
    std::u16string_view d = Sv(delims);
    size_t b = m_s.find_first_not_of(d, static_cast<size_t>(pos));
    if (b == std::u16string::npos) {
        pos = -1;
        return CString();
    }
    size_t e = m_s.find_first_of(d, b);
    if (e == std::u16string::npos) e = m_s.size();
    pos = static_cast<int>(e == m_s.size() ? e : e + 1);
    return CString(m_s.substr(b, e - b));
}

CString& CString::MakeUpper()
{
    for (auto& c : m_s) c = Upper(c);
    return *this;
}
CString& CString::MakeLower()
{
    for (auto& c : m_s) c = Lower(c);
    return *this;
}
CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char16_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(char16_t ch)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(const char16_t* chars)
{
    size_t i = m_s.find_first_not_of(Sv(chars));
    m_s.erase(0, i == std::u16string::npos ? m_s.size() : i);
    return *this;
}
CString& CString::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back())) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(char16_t ch)
{
    while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(const char16_t* chars)
{
    size_t i = m_s.find_last_not_of(Sv(chars));
    // The last unit outside the set stays, so erasing starts one after it; with no such unit the
    // whole text goes.
    m_s.erase(i == std::u16string::npos ? 0 : i + 1);
    return *this;
}

int CString::Replace(char16_t from, char16_t to)
{
    int n = 0;
    for (auto& c : m_s)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

// Builds the result aside and resumes after each hit, so inserted text is not searched again:
// replacing "aa" by "b" in "aaa" gives "ba" and returns 1. As m_s stays untouched until the swap,
// from and to may point into it.
int CString::Replace(const char16_t* from, const char16_t* to)
{
    std::u16string_view f = Sv(from), t = Sv(to);
    // An empty text would match at each position without moving pos forward, and the loop would
    // not end.
    if (f.empty()) return 0;
    int n = 0;
    std::u16string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_s.find(f, pos);
        if (hit == std::u16string::npos) break;
        out.append(m_s, pos, hit - pos);
        out.append(t);
        pos = hit + f.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::u16string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char16_t ch)
{
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char16_t ch)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, const char16_t* s)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), Sv(s));
    return GetLength();
}

// A count reaching beyond the end removes the rest. A negative index becomes 0 with the count
// unchanged, so Delete(-2, 3) removes the first three units.
int CString::Delete(int index, int count)
{
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

char16_t* CString::GetBuffer(int minLength)
{
    // Growth fills with zeros and counts in GetLength at once, so ReleaseBuffer must follow to
    // drop the unused tail.
    if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

char16_t* CString::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<size_t>(std::max(length, 0)));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        size_t z = m_s.find(char16_t(0));
        if (z != std::u16string::npos) m_s.resize(z);
    } else {
        // Releasing can only shorten: a length above the current size leaves the text as it is.
        m_s.resize(std::min(static_cast<size_t>(newLength), m_s.size()));
    }
}
