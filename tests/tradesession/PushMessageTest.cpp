// Pushed notices: what is parsed, what is dropped, and which are shown.
#include "RecordingTradeWindows.h"
#include "tradesession/PushMessages.h"

#include <gtest/gtest.h>

namespace {

// `extra` lands inside the data object right after the type, so it has to begin with a comma to
// keep the JSON valid.
std::string Notice(const std::string& lang, const std::string& extra = "")
{
    return R"({"data":{"dataid":7,"lang":")" + lang +
        R"(","title":"T","description":"<b>D</b>","updatetime":"2026-12-14","url":"u",)"
        R"("type":{"column":"12","subcolumn":"x3"})" +
        extra + "}}";
}

TEST(PushMessage, ParsesTheNoticeFields)
{
    tagPushNotice n;
    ASSERT_TRUE(ParsePushMessage(Notice("zh_TW"), n));
    EXPECT_EQ(n.nDataId, 7);
    EXPECT_EQ(n.nLang, 1);
    // The column arrives as the text "12" and is read as a number.
    EXPECT_EQ(n.nColumn, 12);
    EXPECT_EQ(n.nSubColumn, 0); // not numeric
    EXPECT_EQ(n.strTitle, CString(u"T"));
    // Markup stays text: nothing is interpreted or stripped.
    EXPECT_EQ(n.strDescription, CString(u"<b>D</b>"));
    EXPECT_EQ(n.strUrl, CString(u"u"));
    struct Lang
    {
        const char* text;
        int lang;
    };
    // The same notice is reused for each parse. "fr" comes right after "en" set 2, so its 0 shows
    // that an unknown language falls back to 0 and does not keep the earlier value.
    for (const Lang& l : {Lang{"zh_CN", 0}, Lang{"en", 2}, Lang{"fr", 0}}) {
        ASSERT_TRUE(ParsePushMessage(Notice(l.text), n));
        EXPECT_EQ(n.nLang, l.lang) << l.text;
    }
}

TEST(PushMessage, MalformedOrIncompleteTextsAreDropped)
{
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"data":"text"})",
        R"({"data":[1]})",
        R"({"nodata":{}})",
        R"({"data":{"lang":"en"}})", // neither title nor description
        R"({"data":{"title":5,"lang":"en"}})",
        R"({"data":{"title":"t","dataid":"7"}})",
        R"({"data":{"title":"t")", // cut off
    };
    for (const char* text : bad) {
        tagPushNotice n;
        // A planted value: the 0 expected below shows that a refused text resets the notice and
        // does not merely leave it alone.
        n.nDataId = 99;
        EXPECT_FALSE(ParsePushMessage(text, n)) << text;
        EXPECT_EQ(n.nDataId, 0) << text; // left at its defaults
    }
    tagPushNotice big;
    // Leading spaces are valid JSON, so it is the length that gets this text refused.
    EXPECT_FALSE(ParsePushMessage(std::string(70000, ' ') + R"({"data":{"title":"t"}})", big));
}

TEST(PushMessage, OnlyShownTypesInTheTradeLanguageAreShown)
{
    RecordingTradeWindows windows;
    // Declared after `windows`, so it is destroyed first and never outlives the recorder it points
    // to.
    ScopedTradeWindows installed(&windows);
    struct Case
    {
        int type;
        std::string text;
        int language;
        bool latestVisible;
        bool shown;
    };
    // Types 1 and 2 are shown when the languages match; 3 and 0 are dropped even then. The other
    // refusals are an English notice under language 0, a latest notice already visible, and a text
    // that does not parse.
    const Case cases[] = {
        {1, Notice("en"), 2, false, true},       {2, Notice("zh_CN"), 0, false, true},
        {3, Notice("en"), 2, false, false},      {0, Notice("en"), 2, false, false},
        {1, Notice("en"), 0, false, false},      {1, Notice("zh_TW"), 1, true, false},
        {1, R"({"data":"x"})", 0, false, false},
    };
    for (const Case& c : cases) {
        // One recorder serves all cases, so notices left from an earlier case would spoil the
        // count.
        windows.notices.clear();
        windows.latestNoticeVisible = c.latestVisible;
        EXPECT_EQ(HandlePushMessage(c.type, c.text, c.language), c.shown) << c.type << " " << c.text;
        EXPECT_EQ(windows.notices.size(), c.shown ? 1u : 0u);
    }
}

} // namespace
