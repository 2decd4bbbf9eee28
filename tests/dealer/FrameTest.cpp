// The frame codec shared by the client and the dealer.
#include "platform/Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wire;

namespace {

// Taking ints lets a test mix character literals and numbers in one list without narrowing errors;
// each value is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

// Spells a 32-bit length as four bytes, low byte first, with nothing after it. For example
// 0x3FFFFD becomes FD FF 3F 00.
std::vector<uint8_t> LengthOnly(uint32_t length)
{
    return Bytes({int(length & 0xFF), int(length >> 8 & 0xFF), int(length >> 16 & 0xFF), int(length >> 24)});
}

// Drains the frames that are complete so far. The loop ends on kNeedMore and on kError alike, so a
// caller that must tell them apart checks Failed() afterwards. Each frame is copied out because f
// is reused for the next call.
std::vector<Frame> DecodeAll(FrameDecoder& d)
{
    std::vector<Frame> out;
    Frame f;
    while (d.Next(f) == FrameDecoder::kFrame) out.push_back(f);
    return out;
}

} // namespace

TEST(FrameCodec, HelloHasTheDocumentedLayout)
{
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodeFrame(out, kCmdHello, 0x01020304, HelloPayload().data(), kHelloPayloadSize));
    // The length field doesn't count itself: 12 is 2 bytes of command, 4 of request number and 6
    // of payload, while the whole frame takes 16 bytes. The request number 0x01020304 shows its
    // byte order as 4, 3, 2, 1.
    EXPECT_EQ(out, Bytes({12, 0, 0, 0, 1, 0, 4, 3, 2, 1, 'R', 'A', 'V', '5', 3, 0}));
    EXPECT_EQ(kFrameHeaderSize, 10u);
    EXPECT_EQ(kMaxFrameSize, 4u * 1024 * 1024);
}

TEST(FrameCodec, FieldsRoundTripLittleEndian)
{
    FieldWriter w;
    w.PutU8(0xAB);
    w.PutU16(0xBEEF);
    w.PutU32(0xDEADBEEF);
    w.PutU64(0x0102030405060708ull);
    w.PutI8(-2);
    w.PutI16(-300);
    w.PutI32(std::numeric_limits<int32_t>::min());
    w.PutI64(-1234567890123ll);
    w.PutF64(-3.25);
    ASSERT_TRUE(w.PutStr16("招商银行 600036"));
    w.PutBytes("xyz", 3);
    w.PutZeros(2);
    // 70000 characters don't fit a 16-bit count, whose maximum is 65535. The refused string must
    // leave no bytes behind, or the Finish() below would find data left over.
    ASSERT_FALSE(w.PutStr16(std::string(70000, 'a')));
    // Index 0 holds the single byte 0xAB, so the 16-bit field starts at index 1.
    EXPECT_EQ(w.Data()[1], 0xEF); // low byte first
    EXPECT_EQ(w.Data()[2], 0xBE);

    FieldReader r(w.Data());
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    double f64 = 0;
    std::string s;
    char raw[3] = {};
    // The fields carry no tags, so they must be read in the order they were written; && keeps that
    // order and stops at the first read that fails. Skip(2) consumes the two zeros.
    EXPECT_TRUE(r.GetU8(u8) && r.GetU16(u16) && r.GetU32(u32) && r.GetU64(u64) && r.GetI8(i8) && r.GetI16(i16) &&
                r.GetI32(i32) && r.GetI64(i64) && r.GetF64(f64) && r.GetStr16(s) && r.GetBytes(raw, 3) && r.Skip(2));
    EXPECT_TRUE(r.Finish());
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(i64, -1234567890123ll);
    EXPECT_EQ(f64, -3.25);
    EXPECT_EQ(s, "招商银行 600036");
    EXPECT_EQ(std::string(raw, 3), "xyz");
}

TEST(FrameCodec, ReadsPastTheEndFailAndStayFailed)
{
    const std::vector<uint8_t> three = Bytes({1, 2, 3});
    FieldReader r(three);
    // Starts nonzero so that the check below proves a failed read sets its output to zero.
    uint32_t u32 = 77;
    EXPECT_FALSE(r.GetU32(u32));
    EXPECT_EQ(u32, 0u);
    uint8_t u8 = 9;
    EXPECT_FALSE(r.GetU8(u8)) << "a failed reader must not go on reading";
    EXPECT_EQ(u8, 0);
    EXPECT_FALSE(r.Ok());

    // Counts that pass the end, including ones that would overflow a pointer sum.
    FieldReader r2(three);
    std::vector<uint8_t> v;
    EXPECT_FALSE(r2.GetBytes(v, std::numeric_limits<size_t>::max()));
    // Failure sticks to a reader, so each case gets a fresh one; on a reused reader Skip(4) would
    // fail whatever its count.
    FieldReader r3(three);
    EXPECT_FALSE(r3.Skip(4));

    // A string whose count runs past the payload, and one above the caller's limit.
    const std::vector<uint8_t> longCount = Bytes({10, 0, 'a', 'b'});
    FieldReader r4(longCount);
    std::string s = "old";
    EXPECT_FALSE(r4.GetStr16(s));
    EXPECT_TRUE(s.empty());
    const std::vector<uint8_t> fiveChars = Bytes({5, 0, 'a', 'b', 'c', 'd', 'e'});
    FieldReader r5(fiveChars);
    EXPECT_FALSE(r5.GetStr16(s, 4));
    FieldReader r6(fiveChars);
    // The limit is inclusive: five characters pass with a limit of 5 and fail with 4.
    EXPECT_TRUE(r6.GetStr16(s, 5));
    EXPECT_EQ(s, "abcde");

    // Trailing bytes are not a whole record.
    FieldReader r7(three);
    uint16_t u16 = 0;
    EXPECT_TRUE(r7.GetU16(u16));
    EXPECT_EQ(u16, 0x0201);
    EXPECT_TRUE(r7.Ok());
    // One byte of the three is unread. That is no read error, so Ok() still holds, but Finish()
    // also demands that the input is used up.
    EXPECT_FALSE(r7.Finish());
    // A null buffer that claims five bytes must fail the read instead of being dereferenced.
    FieldReader empty(nullptr, 5);
    EXPECT_FALSE(empty.GetU8(u8));
}

TEST(FrameCodec, DecodesWhateverWayTheBytesArrive)
{
    std::vector<Frame> sent(3);
    sent[0] = {kCmdHello, 1, HelloPayload()};
    sent[1] = {kCmdPing, 0xFFFFFFFF, {}};
    sent[2] = {0x1234, 42, std::vector<uint8_t>(1000)};
    // The pattern repeats only after 256 bytes, so a lost, doubled or shifted piece changes the
    // payload.
    for (size_t i = 0; i < sent[2].payload.size(); ++i) sent[2].payload[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> stream;
    for (const auto& f : sent) ASSERT_TRUE(EncodeFrame(stream, f));

    // The sizes sit around the 10-byte header: 9 splits it, 10 matches it, 11 runs one byte past
    // it. The last size delivers the whole stream in one piece.
    for (size_t chunk : {size_t(1), size_t(3), size_t(9), size_t(10), size_t(11), size_t(500), stream.size()}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        FrameDecoder d;
        std::vector<Frame> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            ASSERT_TRUE(d.Feed(stream.data() + at, std::min(chunk, stream.size() - at)));
            for (auto& f : DecodeAll(d)) got.push_back(f);
        }
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].command, sent[i].command);
            EXPECT_EQ(got[i].requestNo, sent[i].requestNo);
            EXPECT_EQ(got[i].payload, sent[i].payload);
        }
        EXPECT_EQ(d.Buffered(), 0u);
        EXPECT_FALSE(d.Failed());
    }

    // A frame cut short is simply not complete yet.
    FrameDecoder d;
    // The three frames take 16, 10 and 1010 bytes. With 1035 of 1036 fed, two are complete and the
    // third lacks its last byte.
    d.Feed(stream.data(), stream.size() - 1);
    EXPECT_EQ(DecodeAll(d).size(), 2u);
    Frame f;
    EXPECT_EQ(d.Next(f), FrameDecoder::kNeedMore);
    d.Feed(&stream.back(), 1);
    EXPECT_EQ(d.Next(f), FrameDecoder::kFrame);
    EXPECT_EQ(f.payload, sent[2].payload);
}

TEST(FrameCodec, RejectsBadLengthsWithAReason)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // A length must cover at least the 6 bytes of command and request number, so 5 is malformed.
    // The text case reads "GET " as a little-endian length of 0x20544547, far above the maximum.
    const Case cases[] = {
        {"zero length", LengthOnly(0), "malformed"},
        {"length below the command header", Bytes({5, 0, 0, 0, 2, 0, 0, 0, 0}), "malformed"},
        // Only the length has arrived: the frame is refused before its body is buffered.
        {"one byte over the maximum", LengthOnly(uint32_t(kMaxFrameSize - kFrameLengthSize + 1)), "oversized"},
        {"largest length", LengthOnly(0xFFFFFFFF), "oversized"},
        {"text where a frame should be", Bytes({'G', 'E', 'T', ' ', '/', ' '}), "oversized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDecoder d;
        // A valid frame ahead of the bad one is still delivered.
        std::vector<uint8_t> stream;
        EncodeFrame(stream, kCmdPing, 5, nullptr, 0);
        stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
        d.Feed(stream.data(), stream.size());
        Frame f;
        EXPECT_EQ(d.Next(f), FrameDecoder::kFrame);
        EXPECT_EQ(d.Next(f), FrameDecoder::kError);
        EXPECT_TRUE(d.Failed());
        EXPECT_NE(d.Error().find(c.reason), std::string::npos) << d.Error();
        // A failed decoder refuses more bytes until reset.
        EXPECT_FALSE(d.Feed(stream.data(), stream.size()));
        EXPECT_EQ(d.Next(f), FrameDecoder::kError);
        d.Reset();
        // The first 10 bytes are exactly the ping, a header without payload, so the decoder must
        // start clean after the reset to return it.
        EXPECT_TRUE(d.Feed(stream.data(), 10));
        EXPECT_EQ(d.Next(f), FrameDecoder::kFrame);
    }

    // The largest frame allowed is accepted.
    FrameDecoder d;
    std::vector<uint8_t> big;
    std::vector<uint8_t> payload(kMaxPayloadSize, 0x5A);
    ASSERT_TRUE(EncodeFrame(big, 7, 8, payload.data(), payload.size()));
    EXPECT_EQ(big.size(), kMaxFrameSize);
    d.Feed(big.data(), big.size());
    Frame f;
    ASSERT_EQ(d.Next(f), FrameDecoder::kFrame);
    EXPECT_EQ(f.payload.size(), kMaxPayloadSize);
}

TEST(FrameCodec, EncoderRefusesOversizedPayloads)
{
    // EncodeFrame appends to its output, so two bytes already there show that a refusal leaves
    // earlier content alone.
    std::vector<uint8_t> out = Bytes({1, 2});
    std::vector<uint8_t> payload(kMaxPayloadSize + 1);
    EXPECT_FALSE(EncodeFrame(out, 9, 1, payload.data(), payload.size()));
    EXPECT_EQ(out, Bytes({1, 2})) << "nothing appended";
    // A null payload is fine with size 0, as for a ping, but not with a nonzero size.
    EXPECT_FALSE(EncodeFrame(out, 9, 1, nullptr, 4));
}

TEST(FrameCodec, ChecksTheHello)
{
    struct Case
    {
        const char* name;
        Frame frame;
        bool ok;
        const char* reason;
    };
    auto withTail = HelloPayload();
    withTail.push_back(0);
    const Case cases[] = {
        {"ours", {kCmdHello, 1, HelloPayload()}, true, ""},
        {"not HELLO first", {kCmdPing, 1, HelloPayload()}, false, "not HELLO"},
        {"short payload", {kCmdHello, 1, Bytes({'R', 'A', 'V', '5'})}, false, "malformed HELLO"},
        {"trailing bytes", {kCmdHello, 1, withTail}, false, "malformed HELLO"},
        {"wrong magic", {kCmdHello, 1, HelloPayload(kProtocolVersion, 0x31564152)}, false, "magic 0x31564152"},
        {"an older version", {kCmdHello, 1, HelloPayload(1)}, false, "protocol version 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty so that the accepted case proves CheckHello clears the reason.
        std::string reason = "stale";
        EXPECT_EQ(CheckHello(c.frame, reason), c.ok);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // An empty expected reason is found in any string, so the check above proves nothing for
        // the accepted case.
        if (c.ok) {
            EXPECT_TRUE(reason.empty());
        }
    }
}
