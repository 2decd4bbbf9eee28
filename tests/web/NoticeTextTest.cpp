// The texts of the notice pages: the message server's answers as a table
// (private, public, detail, latest; empty, malformed, huge), the read marks,
// the message times and labels, and what reaches a page from the server:
// hostile titles and bodies are escaped or cut down to plain tags.
#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"
#include "web/NoticePopup.h"
#include "web/NoticeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NoticeTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The texts of this program folder, whatever ran before.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    }
    testsupport::TempAppFolder folder;
};

std::string Item(int id, const char* extra)
{
    return "{\"dataid\":" + std::to_string(id) + ",\"title\":\"t" + std::to_string(id) +
           "\",\"content\":\"<p>c</p>\",\"updatetimestamp\":1700000000000,\"type\":{\"column\":\"9\",\"subcolumn\":5}" +
           extra + "}";
}

std::vector<int64_t> Ids(const std::vector<tagMessageItem>& items)
{
    std::vector<int64_t> ids;
    for (const tagMessageItem& i : items) ids.push_back(i.id);
    return ids;
}

} // namespace

TEST_F(NoticeTextTest, ListAnswersKeepValidItemsAndMarkTheUnreadOnes)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool privateList;
        int count; // what the parser returns
        std::vector<int64_t> ids;
    };
    const std::string ok = "{\"code\":\"success\",\"data\":[";
    const Case cases[] = {
        {"private", ok + Item(1, ",\"isvalid\":true") + "," + Item(2, ",\"isvalid\":true,\"deleted\":true") + "," +
                        Item(3, ",\"isvalid\":false") + ",null," + Item(4, ",\"isvalid\":1") + "]}",
         true, 5, {1, 4}},
        {"public keeps deleted", ok + Item(1, ",\"isvalid\":true,\"deleted\":true") + "]}", false, 1, {1}},
        {"empty", ok + "]}", true, 0, {}},
        {"no data array", "{\"code\":\"success\",\"data\":7}", true, 0, {}},
        {"all invalid", ok + Item(1, ",\"isvalid\":false") + "," + Item(2, "") + "]}", true, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<tagMessageItem> items;
        std::string newIds;
        int pending = -1;
        EXPECT_EQ(ParseMessageList(c.text, c.privateList, "|1|", 0, 0, items, newIds, pending), c.count) << c.name;
        EXPECT_EQ(Ids(items), c.ids) << c.name;
        for (const tagMessageItem& i : items) EXPECT_EQ(i.bNew, i.id == 1 ? 0 : 1) << c.name << " " << i.id;
        EXPECT_EQ(newIds.find("|1|"), std::string::npos) << c.name;
    }
    // Malformed and oversized answers leave the list as it was.
    const std::string pad = ",\"isvalid\":true,\"pad\":\"" + std::string(kNoticeAnswerMax, 'x') + "\"";
    const std::string huge = ok + Item(9, pad.c_str()) + "]}";
    for (const std::string& bad : {std::string("{\"code\":\"success\",\"data\":["), std::string("<html>"), huge}) {
        std::vector<tagMessageItem> items(1);
        items[0].id = 77;
        std::string newIds;
        int pending = -1;
        EXPECT_EQ(ParseMessageList(bad, true, "", 0, 0, items, newIds, pending), -1);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].id, 77);
    }
}

TEST_F(NoticeTextTest, TheRequestedMessageBecomesThePendingRowOfItsList)
{
    const std::string text = "{\"code\":\"success\",\"data\":[" + Item(10, ",\"isvalid\":true") + "," +
                             Item(11, ",\"isvalid\":true") + "]}";
    std::vector<tagMessageItem> items;
    std::string newIds;
    int pending = 0;
    ParseMessageList(text, true, "", 11, 8, items, newIds, pending);
    EXPECT_EQ(pending, 2);
    EXPECT_EQ(newIds, "|10||11|");
    EXPECT_EQ(items[0].time, "2023-11-15 06:13:20"); // 1700000000 s at UTC+8
    EXPECT_EQ(items[0].column, 9);
    EXPECT_EQ(items[0].subcolumn, 5);
    // A public notice asked for has its row in the public list; a list
    // without it leaves the row alone.
    pending = 0;
    ParseMessageList(text, false, "", 11, 8, items, newIds, pending);
    EXPECT_EQ(pending, 2);
    pending = -1;
    ParseMessageList(text, false, "", 12, 8, items, newIds, pending);
    EXPECT_EQ(pending, -1);
}

TEST_F(NoticeTextTest, DetailAndLatestAnswers)
{
    tagMessageItem item;
    bool found = true;
    EXPECT_TRUE(ParseMessageDetail("{\"code\":\"success\",\"data\":[]}", 0, item, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(ParseMessageDetail("{\"code\":\"success\",\"data\":[null]}", 0, item, found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(ParseMessageDetail("{\"code\":\"success\",\"data\":[", 0, item, found));
    EXPECT_TRUE(ParseMessageDetail("{\"code\":\"success\",\"data\":[" + Item(5, "") + "]}", 0, item, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(item.id, 5);
    EXPECT_EQ(item.title, "t5");
    // The latest page: a single object is a list of one; an invalid first
    // notice gives way to the next.
    EXPECT_EQ(Ids(ParseNoticeList("{\"code\":\"success\",\"data\":" + Item(3, ",\"isvalid\":true") + "}", 0)),
              std::vector<int64_t>{3});
    EXPECT_EQ(Ids(ParseNoticeList("{\"code\":\"success\",\"data\":[" + Item(1, ",\"isvalid\":false") + "," +
                                  Item(2, ",\"isvalid\":true") + "]}", 0)),
              std::vector<int64_t>{2});
    EXPECT_TRUE(ParseNoticeList("{\"code\":\"success\",\"data\":[]}", 0).empty());
    EXPECT_TRUE(ParseNoticeList("not json", 0).empty());
}

// The latest notices' times are in the display time zone, and follow a
// change of it; without a time stamp the time stays as the server sent it.
TEST_F(NoticeTextTest, LatestNoticeTimesFollowTheDisplayTimeZone)
{
    std::vector<tagMessageItem> list = ParseNoticeList(
        "{\"code\":\"success\",\"data\":[" + Item(1, ",\"isvalid\":true,\"updatetime\":\"sent\"") +
            ",{\"dataid\":2,\"isvalid\":true,\"updatetime\":\"2023-11-14 22:13:20\"}]}",
        8);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].time, "2023-11-15 06:13:20");
    EXPECT_EQ(list[1].time, "2023-11-14 22:13:20");
    RetimeMessageItems(list, -5);
    EXPECT_EQ(list[0].time, "2023-11-14 17:13:20");
    EXPECT_EQ(list[1].time, "2023-11-14 22:13:20");
}

// Whole numbers beyond the signed 64-bit range (a hostile or broken answer)
// are read without a throw out of the parser.
TEST_F(NoticeTextTest, NumbersBeyondTheSignedRangeAreReadSafely)
{
    const std::string huge = "18446744073709551615";
    const std::string answer = "{\"code\":\"success\",\"data\":[{\"dataid\":" + huge +
                               ",\"isvalid\":" + huge + ",\"deleted\":false,\"title\":" + huge +
                               ",\"updatetimestamp\":" + huge + ",\"type\":{\"column\":" + huge + "}}]}";
    std::vector<tagMessageItem> list;
    EXPECT_NO_THROW(list = ParseNoticeList(answer, 0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].title, huge);
    std::vector<tagMessageItem> items;
    std::string newIds;
    int pending = 0;
    EXPECT_NO_THROW(ParseMessageList(answer, false, "", 0, 0, items, newIds, pending));
    tagMessageItem item;
    bool found = false;
    EXPECT_NO_THROW(ParseMessageDetail(answer, 0, item, found));
    EXPECT_TRUE(found);
}

// A real number where a text belongs is shown as the number it is, never
// longer than the answer wrote it (found by the answers' fuzz target: 3e51
// came out as 52 digits).
TEST_F(NoticeTextTest, RealNumbersAsTextsKeepTheirShortForm)
{
    const struct
    {
        const char* number;
        const char* text;
    } cases[] = {{"3e51", "3e+51"}, {"1.5", "1.5"}, {"-0.1", "-0.1"}, {"1e-300", "1e-300"}, {"2.0", "2"}};
    for (const auto& c : cases) {
        const std::string answer =
            std::string("{\"code\":\"success\",\"data\":[{\"dataid\":1,\"isvalid\":2,\"title\":") + c.number + "}]}";
        const std::vector<tagMessageItem> list = ParseNoticeList(answer, 0);
        ASSERT_EQ(list.size(), 1u) << c.number;
        EXPECT_EQ(list[0].title, c.text);
        tagMessageItem item;
        bool found = false;
        ASSERT_TRUE(ParseMessageDetail(answer, 0, item, found)) << c.number;
        EXPECT_EQ(item.title, c.text);
    }
}

TEST_F(NoticeTextTest, ReadIdsKeepTheNewestAndDropTheOldest)
{
    std::string ids;
    for (int i = 1; i <= 300; ++i) ids = AppendReadIds(ids, ReadIdToken(1000 + i));
    EXPECT_LE(ids.size(), kReadIdsMax);
    EXPECT_EQ(ids.front(), '|');
    EXPECT_EQ(ids.rfind("|1300|"), ids.size() - 6); // the newest stays
    EXPECT_EQ(ids.find("|1001|"), std::string::npos); // the oldest went
    // Whole tokens only: every token in the text is one that was added.
    for (size_t p = 0; p < ids.size(); p += 6) EXPECT_EQ(ids.substr(p, 2), "|1") << p;
    EXPECT_EQ(ReadIdToken(0x100000005LL), "|5|");
}

TEST_F(NoticeTextTest, TimesLabelsAndRowTexts)
{
    EXPECT_EQ(FormatMessageTime(0, 8), u"1970-01-01 08:00:00");
    EXPECT_EQ(FormatMessageTime(32535244799LL * 1000, 0), u"3001-01-01 07:59:59");
    EXPECT_EQ(FormatMessageTime(32535244800LL * 1000, 0), u"");
    EXPECT_EQ(GetNoticeCategoryText(8), u"服务提示");
    EXPECT_EQ(GetNoticeCategoryText(0), u"最新公告");
    EXPECT_EQ(GetNoticeCategoryText(10), u"最新公告");
    EXPECT_EQ(GetNoticeCategoryText(99), u"我的消息");
    EXPECT_EQ(GetCategoryLabel(1), u"【重要公告】");
    EXPECT_EQ(GetCategoryLabel(-1), u"目前没有公告或消息");
    tagMessageItem item;
    item.subcolumn = 1; // a label of 6 characters
    item.title = "123456789012";
    EXPECT_EQ(BuildRowText(item), u"【重要公告】123456789012");
    item.title = "1234567890123";
    EXPECT_EQ(BuildRowText(item), u"【重要公告】123456789012...");
}

TEST_F(NoticeTextTest, HostileTitlesAndBodiesReachThePagesAsText)
{
    tagMessageItem item;
    item.id = 1;
    item.bNew = 1;
    item.title = "\"><script>x</script>";
    item.time = "<b>";
    const CString row = BuildRowHtml(3, item, u"<i>mark</i>");
    EXPECT_EQ(row.Find(u"<script"), -1) << row.ToUtf8();
    EXPECT_NE(row.Find(u"&quot;&gt;&lt;script"), -1) << row.ToUtf8();
    EXPECT_NE(row.Find(u"id=ButtonList3"), -1);
    EXPECT_NE(row.Find(u"&lt;b&gt;"), -1);

    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<p>a</p><script>alert(1)</script>b", "<p>a</p>b"},
        {"<p onclick=\"x()\" style=\"color:red\">a</p>", "<p>a</p>"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href='https://example.org/a?b=1&c=\"2\"'>x</a>", "<a>x</a>"},
        {"<a href=https://example.org/a?b=1 target=_blank>x</a>", "<a href=\"https://example.org/a?b=1\">x</a>"},
        {"<img src=x onerror=alert(1)>t", "t"},
        {"<iframe src=\"http://x\">in</iframe>after", "after"},
        {"<style>body{}</style><STYLE>x</STYLE>ok", "ok"},
        {"a < b &amp; c & d > e", "a &lt; b &amp; c &amp; d &gt; e"},
        {"<!-- <script> -->x<svg><script>y</script></svg>z", "xz"},
        {"<b>bold</b><font color=red>f</font>", "<b>bold</b>f"},
        {"tail <p", "tail "},
        {"<scr<script>ipt>alert(1)</script>", "ipt&gt;alert(1)"},
        // A scheme in any case is the same scheme (a fuzz input held "htTp://").
        {"<a href=\"HTTP://example.org/\">c</a>", "<a href=\"HTTP://example.org/\">c</a>"},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitiseNoticeHtml(c.in), c.out) << c.in;
}

TEST_F(NoticeTextTest, TheDetailPageFillsItsTemplateSafely)
{
    const std::string templ = "<h2><!--ZQ_TITLE--></h2><i><!--ZQ_DATETIME--></i><div><!--ZQ_CONTENT--></div><!--ZQ_X-->";
    EXPECT_EQ(BuildDetailPage(templ, "<!--ZQ_CONTENT--><b>", "1 & 2", "<p>x</p><script>y</script>", true),
              "<h2>&lt;!--ZQ_CONTENT--&gt;&lt;b&gt;</h2><i>1 &amp; 2</i><div><p>x</p></div><!--ZQ_X-->");
    // An address body is a link to it, nothing more.
    EXPECT_EQ(BuildDetailPage("<!--ZQ_CONTENT-->", "", "", "http://example.org/a\"b", false), "");
    EXPECT_EQ(BuildDetailPage("<!--ZQ_CONTENT-->", "", "", "http://example.org/n?a=1&b=2", false),
              "<p><a href=\"http://example.org/n?a=1&amp;b=2\">http://example.org/n?a=1&amp;b=2</a></p>");
}

TEST_F(NoticeTextTest, PopupTextAndItsThreeLines)
{
    CString text, caption;
    HtmlToPopupText(u"A<br/>B<img src=x/>C<a href=y>D</a>", 0, text, caption);
    EXPECT_EQ(text, u"A\nBCD");
    EXPECT_EQ(caption, u"查看详情");
    HtmlToPopupText(u"<img src=x>rest", 0, text, caption);
    EXPECT_EQ(text, u"<img src=x>rest"); // no "/>": the tag stays as text
    // Six pixels a character, 272 pixels a line: 45 characters.
    auto measure = [](const CString& s) { return s.GetLength() * 6; };
    EXPECT_EQ(LayoutPopupBody(u"short", 272, measure), std::vector<CString>{u"short"});
    CString longText;
    for (int i = 0; i < 40; ++i) longText += u"word ";
    const std::vector<CString> lines = LayoutPopupBody(longText, 272, measure);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LE(lines[0].GetLength(), 45);
    EXPECT_EQ(lines[0].Right(4), u"word"); // broken after a blank, no word cut
    EXPECT_EQ(lines[2], u"word word word word..."); // cut at its last blank within 20 (at 19)
    // Two line breaks in a row: the next line starts after them, nothing twice.
    EXPECT_EQ(LayoutPopupBody(u"one\n\ntwo", 272, measure), (std::vector<CString>{u"one", u"two"}));
    EXPECT_EQ(LayoutPopupBody(u"\r\n", 272, measure), std::vector<CString>{});
}
