/*
 * Holds the MD5, CRC-32 and Base64 helpers to known pairs of input and output. MD5 is checked in
 * three forms: the one-shot digest, the digest built from several updates, and the decimal text
 * made from the digest bytes. The tests share no state, so each can run alone. Empty texts,
 * negative lengths and a null source sit beside the normal inputs, because what they return is
 * part of what callers see.
 */
#include "core/Base64.h"
#include "core/Crc32.h"
#include "core/HexText.h"
#include "core/Md5.h"
#include "core/PriceHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The 16 digest bytes become 32 uppercase hex digits, so the expected values must be uppercase
// too.
std::string Md5Hex(const std::string& s)
{
    uint8_t d[16];
    Md5Digest(s.data(), s.size(), d);
    return BytesToHexUpper(d, 16);
}
} // namespace

TEST(Md5Test, Rfc1321Suite)
{
    struct Case
    {
        std::string in;
        const char* hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.in), c.hex) << c.in;

    // Updates in pieces across the 64-byte block border give the same digest.
    tagMd5Context ctx;
    const std::string s = cases[6].in;
    // The 80 bytes go in as 10, 0, 60 and 10. The empty update must change nothing; the third
    // piece passes byte 64 and leaves 6 bytes over, which the last piece joins.
    Md5Update(ctx, s.data(), 10);
    Md5Update(ctx, s.data() + 10, 0);
    Md5Update(ctx, s.data() + 10, 60);
    Md5Update(ctx, s.data() + 70, s.size() - 70);
    Md5Final(ctx);
    EXPECT_EQ(BytesToHexUpper(ctx.digest, 16), cases[6].hex);
}

TEST(Md5Test, DecimalDigestText)
{
    // d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e: three-digit values are
    // cut to two digits, one-digit values get a leading zero.
    EXPECT_EQ(Md5TextOfBuffer("", 0), "21291421140017042312091523246612");
    // 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72
    EXPECT_EQ(Md5TextOfBuffer("abc", 3), "14018015602179172115631240221211");
    EXPECT_EQ(Md5OfCString(CString(u"abc")), CString(u"14018015602179172115631240221211"));
    EXPECT_EQ(Md5OfCString(CString(u"")), CString(u"21291421140017042312091523246612"));
    // Non-ASCII text is hashed in its narrow form.
    const char narrow[] = "\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(Md5OfCString(CString(u"中文")), CString(Md5TextOfBuffer(narrow, 6)));

    // Two digits for each of the 16 bytes make 32 for any input. The text cannot be turned back
    // into the digest: 210 to 219 are all written as 21.
    for (const char* s : {"x", "session-42", "The quick brown fox"}) {
        const std::string t = Md5TextOfBuffer(s, std::strlen(s));
        ASSERT_EQ(t.size(), 32u);
        EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
    }
}

TEST(Crc32Test, Values)
{
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    // A negative length gives 0 just as empty input does, so the result cannot tell the two apart.
    EXPECT_EQ(Crc32("123456789", -1), 0u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(Base64Test, Rfc4648Vectors)
{
    struct Case
    {
        // Rows with raw bytes pass an explicit length, since a zero byte would end a plain literal
        // early.
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"f", u"Zg=="},
        {"fo", u"Zm8="},
        {"foo", u"Zm9v"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
        {std::string("\xFB\xFF", 2), u"+/8="},
        {std::string("\0\0\0", 3), u"AAAA"},
    };
    for (const auto& c : cases) {
        char16_t buf[16];
        std::fill(std::begin(buf), std::end(buf), u'#');
        const int n = Base64Encode(c.in.data(), static_cast<int>(c.in.size()), buf);
        ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.in;
        EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), c.out);
        EXPECT_EQ(buf[n], u'#'); // the caller ends the text
        // Without a buffer the call only counts, so a caller can size its buffer first.
        EXPECT_EQ(Base64Encode(c.in.data(), static_cast<int>(c.in.size()), nullptr), n);
    }

    char16_t buf[4] = {u'#', u'#', u'#', u'#'};
    // Bad input returns -1, not the 0 of empty input, and writes nothing.
    EXPECT_EQ(Base64Encode("abc", -1, buf), -1);
    EXPECT_EQ(Base64Encode(nullptr, 3, buf), -1);
    EXPECT_EQ(buf[0], u'#');
}
