// The framework archive format as the formula files use it: little-endian
// numbers, strings with their length prefixes (0xFF 0xFFFE marks UTF-16
// text), and object tags (new-class tag with schema and class name, later
// class references). Loading reads from memory and throws CArchiveException
// when the data end early or hold something else.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <string>
#include <vector>

class CArchiveException
{
public:
    enum Cause
    {
        endOfFile = 1,
        badClass = 2,
        badIndex = 3,
        badSchema = 4,
        badLength = 5
    };
    explicit CArchiveException(int cause) : m_cause(cause) {}
    int m_cause;
};

class CArchive
{
public:
    static constexpr uint16_t kNullTag = 0;
    static constexpr uint16_t kNewClassTag = 0xFFFF;
    static constexpr uint16_t kClassTag = 0x8000;
    static constexpr uint16_t kBigObjectTag = 0x7FFF;
    static constexpr uint32_t kBigClassTag = 0x80000000u;

    // A storing archive appending to out.
    explicit CArchive(std::vector<uint8_t>& out);
    // A loading archive over data (kept by the caller while the archive lives).
    CArchive(const uint8_t* data, size_t size);

    bool IsLoading() const { return m_in != nullptr; }
    // Loading: a string longer than this (in characters) is refused with
    // badLength, whatever the data still hold (files from elsewhere).
    void SetMaxStringLength(uint32_t n) { m_maxString = n; }
    bool IsStoring() const { return m_out != nullptr; }
    size_t Remaining() const { return m_size - m_pos; }

    void Write(const void* p, size_t n);
    void Read(void* p, size_t n);

    CArchive& operator<<(uint8_t v)
    {
        Write(&v, 1);
        return *this;
    }
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(float v);
    CArchive& operator>>(uint8_t& v)
    {
        Read(&v, 1);
        return *this;
    }
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(float& v);

    // Strings: always stored as UTF-16 with the 0xFF 0xFFFE marker; loads
    // accept the narrow form too (UTF-8, standing for the ANSI code page).
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(CString& s);

    // Object tags. WriteClassTag writes the new-class tag with schema and
    // name the first time a class is stored, later its reference tag; each
    // object stored takes the next map index as the framework counts them.
    void WriteClassTag(const char* className, uint16_t schema);
    void WriteNullObject();
    // Reads an object's tag: returns true with the class name when an object
    // of a class follows; false for the null tag or a reference to an object
    // read before. Throws on a bad tag.
    bool ReadObjectTag(std::string& className, uint16_t& schema);

private:
    std::vector<uint8_t>* m_out = nullptr;
    const uint8_t* m_in = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    uint32_t m_maxString = UINT32_MAX;
    uint32_t m_mapCount = 1;
    struct ClassEntry
    {
        std::string name;
        uint16_t schema;
        uint32_t index;
    };
    std::vector<ClassEntry> m_classes;
    std::vector<uint8_t> m_isClassIndex; // by map index: 1 class, 0 object
};
