/*
 * Turns numbers, strings and object tags into little-endian bytes and back, either appending to a
 * caller's vector or reading from a caller's memory. Everything passes through Write or Read,
 * which hold the checks for direction and for the end of the data. Class tags refer to earlier
 * classes by map index, so storing and loading must count classes and objects in the same order.
 * Both sides therefore advance m_mapCount and m_isClassIndex together, one entry per class and one
 * per object. Failures are thrown as CArchiveException.
 */
#include "formula/FormulaArchive.h"

#include "win/Utf.h"

#include <cstring>

// Map index 0 belongs to the null object, so its flag is entered here and real entries start at 1.
CArchive::CArchive(std::vector<uint8_t>& out) : m_out(&out) { m_isClassIndex.push_back(0); }

// Null data becomes an empty range with a non-null m_in, so IsLoading still holds and a read of
// one byte or more throws endOfFile.
CArchive::CArchive(const uint8_t* data, size_t size)
    : m_in(data ? data : reinterpret_cast<const uint8_t*>("")), m_size(data ? size : 0)
{
    m_isClassIndex.push_back(0);
}

void CArchive::Write(const void* p, size_t n)
{
    if (!m_out) throw CArchiveException(CArchiveException::badIndex);
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_out->insert(m_out->end(), b, b + n);
}

void CArchive::Read(void* p, size_t n)
{
    // m_pos never passes m_size, so the subtraction cannot wrap; a refused read leaves the
    // position where it was.
    if (!m_in || n > m_size - m_pos) throw CArchiveException(CArchiveException::endOfFile);
    std::memcpy(p, m_in + m_pos, n);
    m_pos += n;
}

namespace {

template <class T>
void PutLe(CArchive& ar, T v)
{
    uint8_t b[sizeof(T)];
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    U u;
    // Copying the bit pattern lets floats and signed values share the shifts below, which give the
    // same bytes on any host: 0x1234 is stored as 34 12.
    std::memcpy(&u, &v, sizeof u);
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    ar.Write(b, sizeof b);
}

template <class T>
void GetLe(CArchive& ar, T& v)
{
    uint8_t b[sizeof(T)];
    ar.Read(b, sizeof b);
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
    std::memcpy(&v, &u, sizeof v);
}

} // namespace

CArchive& CArchive::operator<<(uint16_t v)
{
    PutLe(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(int32_t v)
{
    PutLe(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(uint32_t v)
{
    PutLe(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(float v)
{
    PutLe(*this, v);
    return *this;
}
CArchive& CArchive::operator>>(uint16_t& v)
{
    GetLe(*this, v);
    return *this;
}
CArchive& CArchive::operator>>(int32_t& v)
{
    GetLe(*this, v);
    return *this;
}
CArchive& CArchive::operator>>(uint32_t& v)
{
    GetLe(*this, v);
    return *this;
}
CArchive& CArchive::operator>>(float& v)
{
    GetLe(*this, v);
    return *this;
}

// The length takes the shortest form that fits. 300 characters give FF FE FF (marker), FF 2C 01
// (length), then 600 bytes of text. A length of 0xFFFE goes to the 32-bit form, since that 16-bit
// value is the marker.
CArchive& CArchive::operator<<(const CString& s)
{
    const size_t n = static_cast<size_t>(s.GetLength());
    *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    if (n < 0xFF) {
        *this << static_cast<uint8_t>(n);
    } else if (n < 0xFFFE) {
        *this << uint8_t(0xFF) << static_cast<uint16_t>(n);
    } else {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << static_cast<uint32_t>(n);
    }
    const char16_t* p = s.GetString();
    for (size_t i = 0; i < n; ++i) *this << static_cast<uint16_t>(p[i]);
    return *this;
}

// The target string is assigned only after all its text has been read, so a throw leaves it
// unchanged, though the archive position may have moved.
CArchive& CArchive::operator>>(CString& s)
{
    bool wide = false;
    uint32_t length = 0;
    uint8_t b = 0;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        uint16_t w = 0;
        *this >> w;
        if (w == 0xFFFE) {
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                length = b;
                goto haveLength;
            }
            *this >> w;
        }
        // Both forms arrive here with w holding a 16-bit length, or 0xFFFF when a 32-bit one
        // follows.
        if (w < 0xFFFF) {
            length = w;
        } else {
            uint32_t d = 0;
            *this >> d;
            if (d == 0xFFFFFFFFu) throw CArchiveException(CArchiveException::badLength);
            length = d;
        }
    }
haveLength:
    if (length > m_maxString) throw CArchiveException(CArchiveException::badLength);
    const size_t bytes = static_cast<size_t>(length) * (wide ? 2 : 1);
    // Checked before the buffers are allocated, so a false length cannot ask for more memory than
    // the data justify.
    if (bytes > Remaining()) throw CArchiveException(CArchiveException::endOfFile);
    if (wide) {
        std::u16string text(length, u'\0');
        for (uint32_t i = 0; i < length; ++i) {
            uint16_t c = 0;
            *this >> c;
            text[i] = static_cast<char16_t>(c);
        }
        s = CString(std::move(text));
    } else {
        std::string narrow(length, '\0');
        Read(narrow.data(), length);
        s = CString(Utf8ToUtf16(narrow));
    }
    return *this;
}

void CArchive::WriteClassTag(const char* className, uint16_t schema)
{
    for (const ClassEntry& c : m_classes) {
        if (c.name == className) {
            // Index 0x7FFF would give 0xFFFF, the new-class tag, so from there on the 32-bit form
            // is used. The first class takes index 1 and its object 2; a second object writes
            // 0x8001 and takes 3.
            if (c.index < kBigObjectTag)
                *this << static_cast<uint16_t>(kClassTag | c.index);
            else
                *this << kBigObjectTag << static_cast<uint32_t>(kBigClassTag | c.index);
            m_isClassIndex.push_back(0);
            ++m_mapCount; // the object
            return;
        }
    }
    const uint16_t len = static_cast<uint16_t>(std::strlen(className));
    *this << kNewClassTag << schema << len;
    Write(className, len);
    m_classes.push_back({className, schema, m_mapCount++});
    m_isClassIndex.push_back(1);
    m_isClassIndex.push_back(0);
    ++m_mapCount; // the object
}

void CArchive::WriteNullObject() { *this << kNullTag; }

bool CArchive::ReadObjectTag(std::string& className, uint16_t& schema)
{
    uint16_t tag = 0;
    *this >> tag;
    uint32_t obTag = 0;
    if (tag == kBigObjectTag) {
        *this >> obTag;
    } else {
        // Widens the short tag to the 32-bit layout: 0x8001 becomes 0x80000001. The new-class tag
        // keeps its class bit too, so it passes the test below.
        obTag = (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }
    if (!(obTag & kBigClassTag)) {
        // The null tag or a reference to an object read before.
        if (obTag >= m_mapCount || (obTag != 0 && m_isClassIndex[obTag]))
            throw CArchiveException(CArchiveException::badIndex);
        return false;
    }
    if (tag == kNewClassTag) {
        uint16_t len = 0;
        *this >> schema >> len;
        // Names must have 1 to 63 bytes to load; WriteClassTag does not enforce this.
        if (len == 0 || len >= 64) throw CArchiveException(CArchiveException::badClass);
        className.assign(len, '\0');
        Read(className.data(), len);
        m_classes.push_back({className, schema, m_mapCount++});
        m_isClassIndex.push_back(1);
    } else {
        const uint32_t index = obTag & ~kBigClassTag;
        const ClassEntry* found = nullptr;
        for (const ClassEntry& c : m_classes)
            if (c.index == index) found = &c;
        if (!found) throw CArchiveException(CArchiveException::badClass);
        className = found->name;
        schema = found->schema;
    }
    // The object is numbered before its contents are read, so objects nested in it take later
    // indexes.
    m_isClassIndex.push_back(0);
    ++m_mapCount; // the object
    return true;
}
