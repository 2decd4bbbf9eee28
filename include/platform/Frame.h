// Frames of the binary protocol between the client's stand-in libraries and
// the demo dealer, and the little-endian field reader/writer every record
// codec is built on. Shared by both sides; plain C++, no Qt.
//
// A frame on the wire:
//   u32 length      bytes after this field (command + request number + payload)
//   u16 command     command id
//   u32 requestNo   request number; an answer carries the number of its request
//   ...             payload, `length - 6` bytes
// All integers little-endian and fixed-width.
//
// The first frame in each direction is HELLO (u32 magic "RAV5", u16 protocol
// version). The server answers with its own version; a wrong magic, a version
// mismatch or a first frame that is not HELLO ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

constexpr size_t kFrameLengthSize = 4; // the u32 length field
constexpr size_t kFrameCommandSize = 6; // u16 command + u32 request number
constexpr size_t kFrameHeaderSize = kFrameLengthSize + kFrameCommandSize;
constexpr size_t kMaxFrameSize = 4u * 1024u * 1024u; // whole frame, length field included
constexpr size_t kMaxPayloadSize = kMaxFrameSize - kFrameHeaderSize;

constexpr uint16_t kCmdHello = 1;
constexpr uint16_t kCmdPing = 2;
constexpr uint16_t kCmdPong = 3;

// "RAV5" as it appears on the wire (R first), read as a little-endian u32.
constexpr uint32_t kHelloMagic = uint32_t('R') | uint32_t('A') << 8 | uint32_t('V') << 16 | uint32_t('5') << 24;
// 2: the symbol record carries its hedged, holiday and stop-out margins and
// its three-day swap day.
// 3: the quote login carries the token of the account's trade login; the
// trade login carries the device token of the client's last login to the
// account, and its answer the next one.
constexpr uint16_t kProtocolVersion = 3;
constexpr size_t kHelloPayloadSize = 6;

struct Frame
{
    uint16_t command = 0;
    uint32_t requestNo = 0;
    std::vector<uint8_t> payload;
};

// ---------------------------------------------------------------------------
// Field writer: appends little-endian fields to a byte buffer.

class FieldWriter
{
public:
    void PutU8(uint8_t v) { m_buf.push_back(v); }
    void PutU16(uint16_t v) { PutLE(v, 2); }
    void PutU32(uint32_t v) { PutLE(v, 4); }
    void PutU64(uint64_t v) { PutLE(v, 8); }
    void PutI8(int8_t v) { PutU8(static_cast<uint8_t>(v)); }
    void PutI16(int16_t v) { PutU16(static_cast<uint16_t>(v)); }
    void PutI32(int32_t v) { PutU32(static_cast<uint32_t>(v)); }
    void PutI64(int64_t v) { PutU64(static_cast<uint64_t>(v)); }
    void PutF64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutU64(bits);
    }
    void PutBytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_buf.insert(m_buf.end(), p, p + n);
    }
    void PutZeros(size_t n) { m_buf.insert(m_buf.end(), n, 0); }
    // u16 byte count, then the bytes (UTF-8 text). False, and nothing
    // written, when the text is longer than a u16 can count.
    bool PutStr16(std::string_view s)
    {
        if (s.size() > 0xFFFF) return false;
        PutU16(static_cast<uint16_t>(s.size()));
        PutBytes(s.data(), s.size());
        return true;
    }

    const std::vector<uint8_t>& Data() const { return m_buf; }
    size_t Size() const { return m_buf.size(); }
    std::vector<uint8_t> Take() { return std::move(m_buf); }

private:
    void PutLE(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i) m_buf.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> m_buf;
};

// ---------------------------------------------------------------------------
// Field reader: reads little-endian fields from a byte range with bounds
// checks. A read past the end fails, yields zero/empty, and marks the reader
// failed; every later read fails as well, so a record is read field by field
// and checked once with Ok() (or Finish(), which also rejects trailing bytes).

class FieldReader
{
public:
    FieldReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit FieldReader(const std::vector<uint8_t>& bytes) : FieldReader(bytes.data(), bytes.size()) {}

    bool GetU8(uint8_t& v) { return GetLE(v); }
    bool GetU16(uint16_t& v) { return GetLE(v); }
    bool GetU32(uint32_t& v) { return GetLE(v); }
    bool GetU64(uint64_t& v) { return GetLE(v); }
    bool GetI8(int8_t& v) { return GetSigned<uint8_t>(v); }
    bool GetI16(int16_t& v) { return GetSigned<uint16_t>(v); }
    bool GetI32(int32_t& v) { return GetSigned<uint32_t>(v); }
    bool GetI64(int64_t& v) { return GetSigned<uint64_t>(v); }
    bool GetF64(double& v)
    {
        uint64_t bits = 0;
        bool ok = GetU64(bits);
        std::memcpy(&v, &bits, sizeof v);
        return ok;
    }
    bool GetBytes(void* out, size_t n)
    {
        if ((!out && n) || !Take(n)) {
            m_failed = true;
            if (out && n) std::memset(out, 0, n);
            return false;
        }
        if (n) std::memcpy(out, m_data + m_pos - n, n);
        return true;
    }
    bool GetBytes(std::vector<uint8_t>& out, size_t n)
    {
        out.clear();
        if (!Take(n)) return false;
        out.assign(m_data + m_pos - n, m_data + m_pos);
        return true;
    }
    bool Skip(size_t n) { return Take(n); }
    // u16 byte count, then the bytes; fails when the count passes the end or
    // exceeds maxLen.
    bool GetStr16(std::string& s, size_t maxLen = 0xFFFF)
    {
        s.clear();
        uint16_t n = 0;
        if (!GetU16(n)) return false;
        if (n > maxLen) {
            m_failed = true;
            return false;
        }
        if (!Take(n)) return false;
        s.assign(reinterpret_cast<const char*>(m_data + m_pos - n), n);
        return true;
    }

    // Marks the record malformed (a check on the fields read failed); every
    // later read fails.
    void Fail() { m_failed = true; }
    bool Ok() const { return !m_failed; }
    // Every read succeeded and the whole range was consumed.
    bool Finish() const { return !m_failed && m_pos == m_size; }
    size_t Offset() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }

private:
    bool Take(size_t n)
    {
        if (m_failed || n > m_size - m_pos) {
            m_failed = true;
            return false;
        }
        m_pos += n;
        return true;
    }
    template <class T>
    bool GetLE(T& v)
    {
        v = 0;
        if (!Take(sizeof(T))) return false;
        const uint8_t* p = m_data + m_pos - sizeof(T);
        uint64_t x = 0;
        for (size_t i = 0; i < sizeof(T); ++i) x |= uint64_t(p[i]) << (8 * i);
        v = static_cast<T>(x);
        return true;
    }
    template <class U, class S>
    bool GetSigned(S& v)
    {
        U u = 0;
        bool ok = GetLE(u);
        v = static_cast<S>(u);
        return ok;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_failed = false;
};

// ---------------------------------------------------------------------------
// Encoder.

// Appends one frame to `out`. False, and nothing appended, when the payload
// would make the frame larger than kMaxFrameSize.
inline bool EncodeFrame(std::vector<uint8_t>& out, uint16_t command, uint32_t requestNo, const void* payload,
                        size_t size)
{
    if (size > kMaxPayloadSize || (size && !payload)) return false;
    const uint32_t length = static_cast<uint32_t>(kFrameCommandSize + size);
    const size_t at = out.size();
    out.resize(at + kFrameHeaderSize);
    uint8_t* h = out.data() + at;
    for (int i = 0; i < 4; ++i) h[i] = static_cast<uint8_t>(length >> (8 * i));
    for (int i = 0; i < 2; ++i) h[4 + i] = static_cast<uint8_t>(command >> (8 * i));
    for (int i = 0; i < 4; ++i) h[6 + i] = static_cast<uint8_t>(requestNo >> (8 * i));
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size) out.insert(out.end(), p, p + size);
    return true;
}

inline bool EncodeFrame(std::vector<uint8_t>& out, const Frame& f)
{
    return EncodeFrame(out, f.command, f.requestNo, f.payload.data(), f.payload.size());
}

// ---------------------------------------------------------------------------
// Incremental decoder: feed bytes as they arrive, take complete frames with
// Next(). A malformed or oversized length is detected as soon as the length
// field is in (nothing of an oversized frame is buffered); after an error the
// decoder stays failed and refuses further bytes until Reset().

class FrameDecoder
{
public:
    enum Result
    {
        kNeedMore,
        kFrame,
        kError
    };

    explicit FrameDecoder(size_t maxFrameSize = kMaxFrameSize)
        : m_maxFrameSize(maxFrameSize < kFrameHeaderSize ? kFrameHeaderSize : maxFrameSize)
    {}

    // Appends bytes. False when the decoder has already failed (the bytes are
    // dropped; Error() keeps the first reason).
    bool Feed(const void* data, size_t n)
    {
        if (m_failed) return false;
        if (!n) return true;
        if (!data) return Fail("null data fed to frame decoder");
        Compact();
        const auto* p = static_cast<const uint8_t*>(data);
        m_buf.insert(m_buf.end(), p, p + n);
        return true;
    }

    // Takes the next complete frame into `out`.
    Result Next(Frame& out)
    {
        if (m_failed) return kError;
        const size_t avail = m_buf.size() - m_pos;
        if (avail < kFrameLengthSize) return kNeedMore;
        const uint8_t* p = m_buf.data() + m_pos;
        const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (length < kFrameCommandSize) {
            Fail("malformed frame: length " + std::to_string(length) + " is shorter than the " +
                 std::to_string(kFrameCommandSize) + "-byte command header");
            return kError;
        }
        if (length > m_maxFrameSize - kFrameLengthSize) {
            Fail("oversized frame: length " + std::to_string(length) + " exceeds the maximum of " +
                 std::to_string(m_maxFrameSize - kFrameLengthSize) + " bytes");
            return kError;
        }
        if (avail - kFrameLengthSize < length) return kNeedMore;
        out.command = static_cast<uint16_t>(p[4] | p[5] << 8);
        out.requestNo = uint32_t(p[6]) | uint32_t(p[7]) << 8 | uint32_t(p[8]) << 16 | uint32_t(p[9]) << 24;
        out.payload.assign(p + kFrameHeaderSize, p + kFrameLengthSize + length);
        m_pos += kFrameLengthSize + length;
        if (m_pos == m_buf.size()) {
            m_buf.clear();
            m_pos = 0;
        }
        return kFrame;
    }

    // Changes the largest frame accepted from now on (a server takes only a
    // HELLO-sized frame before the handshake).
    void SetMaxFrameSize(size_t maxFrameSize)
    {
        m_maxFrameSize = maxFrameSize < kFrameHeaderSize ? kFrameHeaderSize : maxFrameSize;
    }

    bool Failed() const { return m_failed; }
    const std::string& Error() const { return m_error; }
    // Bytes received but not yet taken as frames.
    size_t Buffered() const { return m_buf.size() - m_pos; }
    void Reset()
    {
        m_buf.clear();
        m_pos = 0;
        m_failed = false;
        m_error.clear();
    }

private:
    bool Fail(std::string reason)
    {
        m_failed = true;
        m_error = std::move(reason);
        m_buf.clear();
        m_pos = 0;
        return false;
    }
    // Drops consumed bytes once they make up most of the buffer.
    void Compact()
    {
        if (m_pos && m_pos * 2 >= m_buf.size()) {
            m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
            m_pos = 0;
        }
    }

    size_t m_maxFrameSize;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;
    bool m_failed = false;
    std::string m_error;
};

// ---------------------------------------------------------------------------
// HELLO.

inline std::vector<uint8_t> HelloPayload(uint16_t version = kProtocolVersion, uint32_t magic = kHelloMagic)
{
    FieldWriter w;
    w.PutU32(magic);
    w.PutU16(version);
    return w.Take();
}

// Reads a HELLO frame. False when it is not HELLO or its payload is not
// exactly magic + version.
inline bool ParseHello(const Frame& f, uint32_t& magic, uint16_t& version)
{
    magic = 0;
    version = 0;
    if (f.command != kCmdHello) return false;
    FieldReader r(f.payload);
    r.GetU32(magic);
    r.GetU16(version);
    return r.Finish();
}

// Checks the peer's HELLO against ours. True when the connection may go on;
// otherwise `reason` says why not and `peerVersion` holds what the peer sent.
inline bool CheckHello(const Frame& f, std::string& reason, uint16_t* peerVersion = nullptr)
{
    uint32_t magic = 0;
    uint16_t version = 0;
    const bool parsed = ParseHello(f, magic, version);
    if (peerVersion) *peerVersion = version;
    if (f.command != kCmdHello) {
        reason = "first frame is command " + std::to_string(f.command) + ", not HELLO";
        return false;
    }
    if (!parsed) {
        reason = "malformed HELLO: payload of " + std::to_string(f.payload.size()) + " bytes, expected " +
            std::to_string(kHelloPayloadSize);
        return false;
    }
    if (magic != kHelloMagic) {
        char hex[16];
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 8; ++i) hex[i] = digits[(magic >> (28 - 4 * i)) & 0xF];
        hex[8] = 0;
        reason = std::string("bad HELLO magic 0x") + hex;
        return false;
    }
    if (version != kProtocolVersion) {
        reason = "protocol version " + std::to_string(version) + " not supported (this side speaks " +
            std::to_string(kProtocolVersion) + ")";
        return false;
    }
    reason.clear();
    return true;
}

} // namespace wire
