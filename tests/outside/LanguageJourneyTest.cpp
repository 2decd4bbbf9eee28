// One language at a time, as a person switches it through the System menu:
// the about box, the welcome notice and the charts' texts speak the language
// chosen, and nothing of the one left behind stays on the screen.
#include "driver/Journey.h"
#include "driver/Readings.h"

using namespace outside;

namespace {

// A language with the menu titles it shows and the texts a person reads in
// it; its menu names the three languages in its own words.
struct tagLanguage
{
    int type; // 0 simplified, 1 traditional Chinese, 2 English
    const char* system; // the System menu's title
    const char* language; // System > Language
    const char* items[3]; // the items of Language, by type
    const char* help; // the Help menu's title
    const char* about; // Help > About
    const char* version; // the about box's version line starts so
    const char* ok; // the about box's button
};
const tagLanguage kSimplified{0,      "系统(S)", "语言",   {"简体中文", "繁體中文", "English"},
                              "帮助(H)", "关于",    "版本：", "确定"};
const tagLanguage kTraditional{1,      "系統(S)", "語言",   {"簡體中文", "繁體中文", "English"},
                               "幫助(H)", "關於",    "版本：", "確定"};
const tagLanguage kEnglish{2,       "System(S)", "Language", {"Simplified Chinese", "Traditional Chinese", "English"},
                           "Help(H)", "About",     "Version: ", "OK"};

class LanguageJourney : public Journey
{
protected:
    // From the language shown now (`from`) to another through the menu.
    bool SwitchLanguage(const tagLanguage& from, const tagLanguage& to)
    {
        if (!ChooseMenu({from.system, from.language, from.items[to.type]})) return false;
        return WaitUntil([&](const Census& c) { return c.MenuItem(to.system).has_value(); });
    }
    static std::string Tag(const tagLanguage& lang) { return lang.type == 0 ? "gb" : lang.type == 1 ? "big5" : "en"; }
};

} // namespace

TEST_F(LanguageJourney, TheAboutBoxAndTheWelcomeNoticeFollowTheLanguageChosen)
{
    ASSERT_TRUE(Launch({kDemoUrlLogin}));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame());
    // The dealer welcomes in simplified Chinese and in English; the program
    // shows the notice of its language.
    ASSERT_TRUE(WaitText("欢迎", "CNewPopDlg")) << census.Dump();

    const tagLanguage* from = &kSimplified;
    for (const tagLanguage* lang : {&kEnglish, &kTraditional, &kSimplified}) {
        SCOPED_TRACE(Tag(*lang));
        ASSERT_TRUE(SwitchLanguage(*from, *lang)) << census.Dump();
        from = lang;
        // The welcome of the language left goes with it; it would be the
        // only Chinese on an English screen.
        if (lang == &kEnglish) {
            EXPECT_TRUE(WaitGone("CNewPopDlg")) << census.Dump();
        }

        ASSERT_TRUE(ChooseMenu({lang->help, lang->about})) << census.Dump();
        ASSERT_TRUE(WaitWindow("CAboutDlg")) << census.Dump();
        EXPECT_TRUE(WaitUntil([&](const Census& c) {
            return !c.TextsContaining(lang->version, "CAboutDlg").empty() && c.Text(lang->ok).has_value();
        })) << census.Dump();
        EXPECT_TRUE(census.TextsContaining("version", "CAboutDlg").empty()) << census.Dump();
        SavePicture("about-" + Tag(*lang));
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone("CAboutDlg")) << census.Dump();
    }
}

TEST_F(LanguageJourney, TheFullTradeListIsTitledInEachLanguage)
{
    ASSERT_TRUE(Launch({kDemoUrlLogin}));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame());
    // The title reads as written: "Time & Sales", never "Time  Sales" with
    // its "&" taken for an access key.
    const char* titles[3] = {" 成交明细", " 成交明細", " Time & Sales"};
    const tagLanguage* from = &kSimplified;
    for (const tagLanguage* lang : {&kEnglish, &kTraditional, &kSimplified}) {
        SCOPED_TRACE(Tag(*lang));
        if (lang != from) {
            ASSERT_TRUE(SwitchLanguage(*from, *lang)) << census.Dump();
        }
        from = lang;
        const CensusWindow* chart = Look().Find("CKLineView");
        ASSERT_TRUE(chart) << census.Dump();
        // A click in the chart makes it the active view; Ctrl+2 shows its full trade list.
        screen.Click(chart->rect.x + chart->rect.w / 2, chart->rect.y + chart->rect.h / 3);
        screen.Key("ctrl+2");
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining(titles[lang->type], "CKLineView").empty(); }))
            << census.Dump();
        SavePicture("trade-list-" + Tag(*lang));
        // Its page buttons too: they kept the Chinese of the start.
        if (lang == &kEnglish) {
            for (const CensusText& t : census.Texts())
                for (const char* han : {"上页", "下页", "上頁", "下頁"})
                    EXPECT_EQ(t.text.find(han), std::string::npos) << t.text;
        }
        // Esc brings the chart back.
        screen.Key("Escape");
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return c.TextsContaining(titles[lang->type]).empty(); }))
            << census.Dump();
    }
}
