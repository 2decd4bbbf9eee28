// Field lists of the wire records. Every record of the two protocols says its
// fields once, in wire order, as a function template found by
// argument-dependent lookup in the record's namespace:
//
//   template <class V, wire::RecordOf<Order> R>
//   void Fields(V& v, R& o)
//   {
//       v(o.id);                               // width and sign from the member's type
//       v.Text(o.symbol, kMaxName);            // u16-counted UTF-8, at most kMaxName bytes
//       wire::List<uint16_t>(v, o.items, 64);  // u16 count, then the items
//       v.Check([&] { return o.id != 0; });    // a condition the reader enforces
//   }
//
// The Writer walks the list over a const record and appends the fields; the
// Reader walks the same list over a record to fill and checks as it goes:
// text lengths, counts against their limits and against the bytes left (so a
// forged count allocates nothing), and the record's own conditions. Encode
// and Decode turn a record into a payload and back; Decode also rejects bytes
// left over. Integers are little-endian; float and double travel as their
// IEEE bits.
#pragma once

#include "platform/Frame.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace wire {

// R is the record T, const (walked by the Writer) or not (by the Reader).
template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// ---------------------------------------------------------------------------
// Writer: appends the fields of a record.

class Writer
{
public:
    explicit Writer(FieldWriter& w) : m_w(w) {}

    // A scalar, an array of them, or a nested record.
    template <class T>
    void operator()(const T& v)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            Put(v);
        } else if constexpr (std::is_array_v<T>) {
            for (const auto& e : v) (*this)(e);
        } else {
            Fields(*this, v);
        }
    }

    // A text longer than a u16 can count is cut at 65535 bytes; the limit is
    // the reader's.
    void Text(const std::string& s, size_t /*maxLen*/)
    {
        const std::string_view sv(s);
        m_w.PutStr16(sv.size() > 0xFFFF ? sv.substr(0, 0xFFFF) : sv);
    }

    // The count of `items` in the width of `count` (whose value is not used:
    // the items are counted). More than `max` items are written all the same
    // and marked in Overflowed(), for the encoders that refuse them.
    template <class N, class T>
    void Count(const N& /*count*/, const std::vector<T>& items, size_t max)
    {
        static_assert(std::is_integral_v<N>);
        if (items.size() > max) m_overflowed = true;
        Put(static_cast<N>(items.size()));
    }

    // Every item, whatever count was written.
    template <class T, class N>
    void Items(const std::vector<T>& items, const N& /*count*/)
    {
        if constexpr (std::is_same_v<T, uint8_t>) {
            m_w.PutBytes(items.data(), items.size());
        } else {
            for (const T& t : items) (*this)(t);
        }
    }

    // Conditions are the reader's business.
    template <class F>
    void Check(F&&)
    {}

    bool Overflowed() const { return m_overflowed; }

private:
    template <class T>
    void Put(T v)
    {
        if constexpr (std::is_same_v<T, float>) {
            m_w.PutU32(std::bit_cast<uint32_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
            m_w.PutF64(v);
        } else {
            static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
            if constexpr (sizeof(T) == 1)
                m_w.PutU8(static_cast<uint8_t>(v));
            else if constexpr (sizeof(T) == 2)
                m_w.PutU16(static_cast<uint16_t>(v));
            else if constexpr (sizeof(T) == 4)
                m_w.PutU32(static_cast<uint32_t>(v));
            else
                m_w.PutU64(static_cast<uint64_t>(v));
        }
    }

    FieldWriter& m_w;
    bool m_overflowed = false;
};

// ---------------------------------------------------------------------------
// Sizer: the fewest bytes a record takes on the wire (texts empty, lists
// without items). The Reader uses it to refuse a count the bytes left cannot
// hold before it allocates the items.

class Sizer
{
public:
    template <class T>
    void operator()(const T& v)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            m_size += sizeof(T);
        } else if constexpr (std::is_array_v<T>) {
            for (const auto& e : v) (*this)(e);
        } else {
            Fields(*this, v);
        }
    }
    void Text(const std::string&, size_t) { m_size += 2; }
    template <class N, class T>
    void Count(const N&, const std::vector<T>&, size_t)
    {
        m_size += sizeof(N);
    }
    template <class T, class N>
    void Items(const std::vector<T>&, const N&)
    {}
    template <class F>
    void Check(F&&)
    {}

    size_t Size() const { return m_size; }

private:
    size_t m_size = 0;
};

template <class T>
size_t MinWireSize()
{
    static const size_t size = [] {
        Sizer s;
        s(T{});
        return s.Size();
    }();
    return size;
}

// ---------------------------------------------------------------------------
// Reader: fills a record from the fields, with every check of its list. After
// the first failure the reader stays failed (FieldReader::Ok()); the rest of
// the walk reads nothing and allocates nothing.

class Reader
{
public:
    explicit Reader(FieldReader& r) : m_r(r) {}

    template <class T>
    void operator()(T& v)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            Get(v);
        } else if constexpr (std::is_array_v<T>) {
            for (auto& e : v) (*this)(e);
        } else {
            Fields(*this, v);
        }
    }

    void Text(std::string& s, size_t maxLen) { m_r.GetStr16(s, maxLen); }

    // Reads the count into `count`; fails when it is negative or above `max`.
    template <class N, class T>
    void Count(N& count, const std::vector<T>& /*items*/, size_t max)
    {
        static_assert(std::is_integral_v<N>);
        Get(count);
        if (!m_r.Ok()) return;
        if constexpr (std::is_signed_v<N>) {
            if (count < 0) return m_r.Fail();
        }
        if (static_cast<uint64_t>(count) > max) m_r.Fail();
    }

    // Reads `count` items (a count read before and checked by Count).
    template <class T, class N>
    void Items(std::vector<T>& items, const N& count)
    {
        items.clear();
        if (!m_r.Ok()) return;
        const auto n = static_cast<size_t>(count);
        const size_t least = MinWireSize<T>();
        if (least && n > m_r.Remaining() / least) return m_r.Fail();
        if constexpr (std::is_same_v<T, uint8_t>) {
            m_r.GetBytes(items, n);
        } else {
            items.resize(n);
            for (T& t : items) (*this)(t);
        }
    }

    template <class F>
    void Check(F&& condition)
    {
        if (m_r.Ok() && !condition()) m_r.Fail();
    }

    bool Ok() const { return m_r.Ok(); }

private:
    template <class T>
    void Get(T& v)
    {
        if constexpr (std::is_same_v<T, float>) {
            uint32_t bits = 0;
            m_r.GetU32(bits);
            v = std::bit_cast<float>(bits);
        } else if constexpr (std::is_same_v<T, double>) {
            m_r.GetF64(v);
        } else {
            static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
            if constexpr (sizeof(T) == 1) {
                uint8_t x = 0;
                m_r.GetU8(x);
                v = static_cast<T>(x);
            } else if constexpr (sizeof(T) == 2) {
                uint16_t x = 0;
                m_r.GetU16(x);
                v = static_cast<T>(x);
            } else if constexpr (sizeof(T) == 4) {
                uint32_t x = 0;
                m_r.GetU32(x);
                v = static_cast<T>(x);
            } else {
                uint64_t x = 0;
                m_r.GetU64(x);
                v = static_cast<T>(x);
            }
        }
    }

    FieldReader& m_r;
};

// A count of type N directly followed by the items.
template <class N, class V, class Vec>
void List(V& v, Vec& items, size_t max)
{
    N count = 0;
    v.Count(count, items, max);
    v.Items(items, count);
}

// ---------------------------------------------------------------------------
// Records as payloads.

template <class T>
void Write(FieldWriter& w, const T& t)
{
    Writer v(w);
    v(t);
}

// Reads one record from where `r` stands (more may follow).
template <class T>
bool Read(FieldReader& r, T& t)
{
    Reader v(r);
    v(t);
    return r.Ok();
}

template <class T>
std::vector<uint8_t> Encode(const T& t)
{
    FieldWriter w;
    Write(w, t);
    return w.Take();
}

// False, and `out` untouched, when a list holds more items than its limit.
template <class T>
bool EncodeChecked(const T& t, std::vector<uint8_t>& out)
{
    FieldWriter w;
    Writer v(w);
    v(t);
    if (v.Overflowed()) return false;
    out = w.Take();
    return true;
}

// The whole payload as one record; false when malformed or when bytes are
// left over. The record starts from its default value.
template <class T>
bool Decode(const uint8_t* data, size_t size, T& t)
{
    t = T{};
    FieldReader r(data, size);
    return Read(r, t) && r.Finish();
}

template <class T>
bool Decode(const std::vector<uint8_t>& payload, T& t)
{
    return Decode(payload.data(), payload.size(), t);
}

} // namespace wire
