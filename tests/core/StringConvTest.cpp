/*
 * Pins the conversions between CString, UTF-8 narrow text and code page 936, including empty
 * input, input measured by a byte count and a character the code page lacks.
 */
#include "core/StringConv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(StringConv, NarrowTextIsUtf8AndRoundTrips)
{
    EXPECT_TRUE(AnsiToCString("").IsEmpty());
    EXPECT_EQ(CStringToAnsi(CString()), "");
    const CString cn(u"黄金 XAU");
    EXPECT_EQ(AnsiToCString(CStringToAnsi(cn)), cn);
    EXPECT_EQ(Utf8ToWString("伦敦金"), std::u16string(u"伦敦金"));

    std::string out = "kept";
    // An empty input returns false and leaves the output as it was, so a caller must look at the
    // result before using it.
    EXPECT_FALSE(Utf8ToAnsi("", 0, out));
    EXPECT_EQ(out, "kept");
    const char bytes[] = {'o', 'k', '!', 'x'};
    EXPECT_TRUE(Utf8ToAnsi(bytes, 3, out)); // not zero-terminated: the count rules
    EXPECT_EQ(out, "ok!");
}

TEST(StringConv, CodePage936UsesTwoBytesPerChineseCharacter)
{
    const CString cn(u"白银");
    const std::string gbk = CStringToCp936(cn);
    ASSERT_EQ(gbk.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(gbk[0]), 0xB0); // 白 = B0 D7
    EXPECT_EQ(static_cast<unsigned char>(gbk[1]), 0xD7);
    EXPECT_EQ(Cp936ToCString(gbk), cn);
    EXPECT_EQ(CStringToCp936(CString(u"a€b")).size(), 3u); // € is 0x80 in GBK
    // The emoji is two UTF-16 units but becomes a single question mark.
    EXPECT_EQ(CStringToCp936(CString(u"a😀b")), "a?b");
}
