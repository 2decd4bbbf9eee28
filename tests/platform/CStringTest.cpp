/*
 * Pins the string class to Windows conventions in two independent cases. The first compares text
 * formatted through FormatW, FormatA, Format and AppendFormat with what is expected. The second
 * searches, slices and edits strings in place, so an expectation there builds on the edits before
 * it.
 */
#include "win/CString.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(CStringFormat, WindowsConventions)
{
    struct Case
    {
        const char16_t* expect;
        CString got;
    };
    CString s;
    const char16_t* wide = u"宽";
    const char* narrow = "narrow";
    int32_t neg = -1;
    LONG l = 2147483647;
    int64_t big = 9000000000LL;
    // In FormatW %s takes wide text and %S narrow. %hd keeps the low 16 bits as signed: 65531 is
    // 0xFFFB, which reads as -5.
    const Case cases[] = {
        {u"[宽]", CString(FormatW(u"[%s]", wide))},
        {u"[narrow]", CString(FormatW(u"[%S]", narrow))},
        {u"2147483647", CString(FormatW(u"%ld", l))},
        {u"9000000000", CString(FormatW(u"%I64d", big))},
        {u"9000000000", CString(FormatW(u"%lld", big))},
        {u"ffffffff", CString(FormatW(u"%x", neg))},
        {u"0A", CString(FormatW(u"%02X", 10))},
        {u"  3.14", CString(FormatW(u"%6.2f", 3.14159))},
        {u"abc  |", CString(FormatW(u"%-5s|", u"abc"))},
        {u"ab", CString(FormatW(u"%.2s", u"abcdef"))},
        {u"100%", CString(FormatW(u"%d%%", 100))},
        {u"007", CString(FormatW(u"%03d", 7))},
        {u"x=Z", CString(FormatW(u"x=%c", u'Z'))},
        {u"(null)", CString(FormatW(u"%s", static_cast<const char16_t*>(nullptr)))},
        {u"2024-3-7.txt", CString(FormatW(u"%d-%d-%d.txt", 2024, 3, 7))},
        {u"a1b", CString(FormatW(u"a%ub", 1u))},
        {u"-5", CString(FormatW(u"%hd", static_cast<int32_t>(65531)))},
    };
    for (const auto& c : cases) EXPECT_EQ(CString(c.expect), c.got) << c.got.ToUtf8();

    CString arg(u"text");
    s.Format(u"<%s:%d>", arg, 5);
    EXPECT_EQ(s, u"<text:5>");
    // A narrow argument under the wide %s still comes out as its text.
    s.AppendFormat(u"%s", "+");
    EXPECT_EQ(s, u"<text:5>+");
    // A missing argument formats as empty/zero instead of reading garbage.
    EXPECT_EQ(CString(FormatW(u"%d|%s|", 1)), u"1||");
    // The narrow formatter swaps the two: %s is narrow, %S wide.
    EXPECT_EQ(FormatA("%s=%S", "k", u"值"), "k=值");
}

TEST(CStringOps, SearchSliceAndEdit)
{
    CString s(u"  Hello, World  ");
    s.Trim();
    EXPECT_EQ(s, u"Hello, World");
    EXPECT_EQ(s.Find(u','), 5);
    EXPECT_EQ(s.Find(u"World"), 7);
    // The only match starts at 7, so a search from 8 finds nothing.
    EXPECT_EQ(s.Find(u"World", 8), -1);
    EXPECT_EQ(s.ReverseFind(u'o'), 8);
    EXPECT_EQ(s.Left(5), u"Hello");
    EXPECT_EQ(s.Right(5), u"World");
    // A count past the end is cut to what remains, and a start past it gives an empty string.
    EXPECT_EQ(s.Mid(7, 100), u"World");
    EXPECT_EQ(s.Mid(100), u"");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(CString(u"abc").CompareNoCase(u"ABC"), 0);
    EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);

    CString r(u"a.b.c");
    EXPECT_EQ(r.Replace(u".", u"::"), 2);
    EXPECT_EQ(r, u"a::b::c");
    // Two replacements put in two colons each, hence four removed.
    EXPECT_EQ(r.Remove(u':'), 4);
    EXPECT_EQ(r, u"abc");
    r.Insert(1, u"XY");
    EXPECT_EQ(r, u"aXYbc");
    r.Delete(1, 2);
    EXPECT_EQ(r, u"abc");
    r.MakeUpper();
    EXPECT_EQ(r, u"ABC");

    CString list(u"1,,2;3");
    int pos = 0;
    std::vector<CString> tokens;
    // Empty fields are skipped, so the double comma adds no token; pos turns -1 once none is left.
    for (CString t = list.Tokenize(u",;", pos); pos != -1; t = list.Tokenize(u",;", pos)) tokens.push_back(t);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[2], u"3");

    CString b;
    char16_t* p = b.GetBuffer(10);
    p[0] = u'o';
    p[1] = u'k';
    // ReleaseBuffer without a length measures up to this terminator.
    p[2] = 0;
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 2);
    EXPECT_EQ(CString("中文").ToUtf8(), "中文");
}
