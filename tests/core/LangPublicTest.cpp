/*
 * Checks how the program picks its display language, switches it and serves texts and menus from
 * that language's files. A switch loads the text library, sets the global language number, tells
 * the dictionary handler and posts a message to the observers; a refused switch must leave all of
 * this as it was. The language object and the text library are process-wide, so the fixture
 * releases both around each test. Each test works in its own program folder, where it can rewrite
 * or remove language files before the switch that reads them.
 */
#include "core/LangPublic.h"

#include "core/ClientConfig.h"
#include "win/Menu.h"
#include "support/TestSupport.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

using LangObserver = testsupport::MessageRecorder;

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may not stay
        // valid after it.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty when the variable was not set, so the destructor removes it. A variable that was set
    // to an empty text is put back as empty instead.
    std::optional<std::string> m_old;
};

class LangPublicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this a language left by an earlier test would still be in force, and asking for
        // it again would load and post nothing.
        CLangPublic::GetInstance()->Release();
        CTextRes::DestroyInstance();
    }
    void TearDown() override
    {
        // A handler may hold references to locals of the test body, which are gone by now, so it
        // is removed before anything can call it.
        SetDictLanguageHandler(nullptr);
        CLangPublic::GetInstance()->Release();
        CTextRes::DestroyInstance();
        // Creates the text library anew in language 0, the state that tests outside this fixture
        // start from.
        CTextRes::GetInstance()->SetLangType(0);
        m_observer.DestroyWindow();
    }

    CLangPublic* Lang()
    {
        CLangPublic* lang = CLangPublic::GetInstance();
        // The observer is added on the first call only. A test that counts messages must therefore
        // reach the language object through here, and not through GetInstance.
        if (!m_registered) lang->AddObserver(m_observer.m_hWnd);
        m_registered = true;
        return lang;
    }
    // The codes that reached the observer after the queue has run a while.
    size_t Notified()
    {
        // Notices are posted, not sent, so they arrive only while the queue is pumped. The count
        // covers the whole test, not the time since the last call.
        PumpMessages(30);
        return m_observer.got.size();
    }
    void WriteClientIni(const std::string& text) { testsupport::WriteFile(m_home.file("config/zqclt.ini"), text); }

    testsupport::TempAppFolder m_home;
    LangObserver m_observer;
    bool m_registered = false;
};

} // namespace

TEST_F(LangPublicTest, InitTakesTheSavedLanguageElseTheDefaultOfTheCodePage)
{
    struct Case
    {
        // A saved 1 or 2 wins over the locale, while -1 and 3 are no languages and count as
        // nothing saved. The locale then decides: zh_CN and zh_SG give simplified Chinese, and the
        // other locales here, even en_US and C, give traditional.
        const char* userIni; // null: no User.ini
        const char* locale;
        int expected;
    };
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", LANG_GB},
        {nullptr, "en_US.UTF-8", LANG_BIG5},
        {nullptr, "zh_TW.UTF-8", LANG_BIG5},
        {"[INFO]\r\nnLang=2\r\n", "zh_CN.UTF-8", LANG_EN},
        {"[INFO]\r\nnLang=1\r\n", "zh_CN.UTF-8", LANG_BIG5},
        {"[INFO]\r\nnLang=-1\r\n", "zh_SG.UTF-8", LANG_GB},
        {"[INFO]\r\nnLang=3\r\n", "C", LANG_BIG5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userIni ? c.userIni : "(none)") + " " + c.locale);
        // Takes away the file of the row before, which would otherwise decide the rows that have
        // none.
        std::filesystem::remove(m_home.file("UserData/User.ini"));
        if (c.userIni) testsupport::WriteFile(m_home.file("UserData/User.ini"), c.userIni);
        // LC_ALL overrides the other locale variables, so the settings of the machine do not
        // matter.
        ScopedEnv all("LC_ALL", c.locale);
        // Each row must start from a released object, or the language of the previous row would
        // still be in force.
        CLangPublic::GetInstance()->Release();
        EXPECT_TRUE(CLangPublic::GetInstance()->Init());
        EXPECT_EQ(CLangPublic::GetInstance()->m_nLangType, c.expected);
        EXPECT_EQ(g_nLanguage, c.expected);
    }
}

// A language the user chooses is the one the next start begins in; a plain
// switch (a test, a passing display) leaves the saved choice alone.
TEST_F(LangPublicTest, AChosenLanguageIsKeptForTheNextStart)
{
    ScopedEnv all("LC_ALL", "zh_CN.UTF-8");
    CLangPublic::GetInstance()->Release();
    ASSERT_TRUE(CLangPublic::GetInstance()->Init());
    ASSERT_EQ(CLangPublic::GetInstance()->m_nLangType, LANG_GB);
    // The three languages tell the outcomes apart. English after the restart means the choice was
    // kept, traditional Chinese would mean the plain switch was saved too, and simplified Chinese
    // would mean nothing was saved and the locale decided.
    EXPECT_TRUE(CLangPublic::GetInstance()->ChooseLanguage(LANG_EN));
    EXPECT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_BIG5));
    CLangPublic::GetInstance()->Release();
    ASSERT_TRUE(CLangPublic::GetInstance()->Init());
    EXPECT_EQ(CLangPublic::GetInstance()->m_nLangType, LANG_EN);
}

TEST_F(LangPublicTest, SwitchLoadsTheTextsTellsTheTextLibraryAndTheDictionaryAndPostsCode23Once)
{
    std::vector<int> dictKinds;
    SetDictLanguageHandler([&](int kind) { dictKinds.push_back(kind); });
    // 9999 stands for no language loaded yet. It matches no real kind, so the first switch is
    // never taken for a repeat.
    EXPECT_EQ(Lang()->m_nLangType, 9999);
    EXPECT_TRUE(LoadLangText(308).IsEmpty()) << "no library loaded yet";

    ASSERT_TRUE(Lang()->SetLanguage(LANG_EN));
    EXPECT_EQ(LoadLangText(308), u"Name");
    EXPECT_EQ(CTextRes::GetInstance()->GetLangType(), LANG_EN);
    // The message is posted, so it has to be waited for; checking at once could find the list
    // empty.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_observer.got.size() == 1; }));
    EXPECT_EQ(m_observer.got[0], (std::pair<WPARAM, LPARAM>(DC_LANGUAGE, 0)));

    // The language already in force: nothing reloads, nothing is posted.
    EXPECT_TRUE(Lang()->SetLanguage(LANG_EN));
    EXPECT_EQ(Notified(), 1u);

    ASSERT_TRUE(Lang()->SetLanguage(LANG_BIG5));
    EXPECT_EQ(LoadLangText(308), u"名稱");
    EXPECT_EQ(g_nLanguage, LANG_BIG5);
    EXPECT_EQ(Notified(), 2u);
    // One call for each real switch: the repeated request for English did not reach the
    // dictionary.
    EXPECT_EQ(dictKinds, (std::vector<int>{LANG_EN, LANG_BIG5}));

    // Unknown ids and kinds.
    EXPECT_TRUE(LoadLangText(4000000000u).IsEmpty());
    // Kinds outside the three languages are refused before anything changes, so language and
    // message count stay as they were.
    EXPECT_FALSE(Lang()->SetLanguage(3));
    EXPECT_FALSE(Lang()->SetLanguage(-1));
    EXPECT_EQ(Lang()->m_nLangType, LANG_BIG5);
    EXPECT_EQ(Notified(), 2u);
}

TEST_F(LangPublicTest, OnlySimplifiedChineseTurnsEveryRequestIntoIt)
{
    WriteClientIni("[FUNCCTL]\r\nonlychsimple=1\r\n");
    // The switch reports success although another language than the one asked for is loaded.
    ASSERT_TRUE(Lang()->SetLanguage(LANG_EN));
    EXPECT_EQ(Lang()->m_nLangType, LANG_GB);
    EXPECT_EQ(LoadLangText(308), u"名称");
    EXPECT_EQ(Notified(), 1u);
    // English asked again differs from the kind in force: reloaded and announced.
    ASSERT_TRUE(Lang()->SetLanguage(LANG_EN));
    // The check for a language already in force uses the kind asked for, not the one it is turned
    // into. English is not simplified Chinese, so the same texts load again and a second message
    // goes out.
    EXPECT_EQ(Notified(), 2u);
    // Simplified Chinese asked while in force: nothing.
    ASSERT_TRUE(Lang()->SetLanguage(LANG_GB));
    EXPECT_EQ(Notified(), 2u);
}

TEST_F(LangPublicTest, AMissingLibraryKeepsTheOldLanguage)
{
    std::filesystem::remove(m_home.file("lang/langEn.txt"));
    // The first failure happens with no language loaded and must leave that state: the 9999
    // marker, empty texts and no menu.
    EXPECT_FALSE(Lang()->SetLanguage(LANG_EN));
    EXPECT_EQ(Lang()->m_nLangType, 9999);
    EXPECT_TRUE(LoadLangText(308).IsEmpty());
    EXPECT_EQ(LoadLangMenu(105), nullptr);

    ASSERT_TRUE(Lang()->SetLanguage(LANG_GB));
    // Now a language is in force, and the failed switch must keep its number, the global and its
    // texts. The single message counted below belongs to the successful switch.
    EXPECT_FALSE(Lang()->SetLanguage(LANG_EN));
    EXPECT_EQ(Lang()->m_nLangType, LANG_GB);
    EXPECT_EQ(g_nLanguage, LANG_GB);
    EXPECT_EQ(LoadLangText(308), u"名称");
    EXPECT_EQ(Notified(), 1u);
}

TEST_F(LangPublicTest, LongTextsAreCutTo1023Characters)
{
    const std::string longText(2000, 'x');
    std::string table = testsupport::ReadFile(m_home.file("lang/langGB.txt"));
    // The row is added to the real table, so its other texts stay. The id is above the signed
    // 32-bit range, hence the unsigned literals below.
    testsupport::WriteFile(m_home.file("lang/langGB.txt"), table + "\n4100000000\t" + longText + "\n");
    ASSERT_TRUE(Lang()->SetLanguage(LANG_GB));
    EXPECT_EQ(LoadLangText(4100000000u).GetLength(), 1023);
    EXPECT_EQ(LoadTextResText(4100000000u).GetLength(), 2000) << "the text library itself does not cut";
}

// After a restart the positions panel may be hidden: the trade menu of every
// language offers it again.
TEST_F(LangPublicTest, TheTradeMenuOfEveryLanguageOffersThePositionsWindow)
{
    // The main menu has a different id in each language, so language and id must be kept in pairs.
    const std::pair<int, UINT> mains[] = {{LANG_GB, 129}, {LANG_BIG5, 1426}, {LANG_EN, 1427}};
    for (const auto& [lang, id] : mains) {
        ASSERT_TRUE(Lang()->SetLanguage(lang));
        std::unique_ptr<CMenu> menu = LoadLangMenu(id);
        ASSERT_NE(menu, nullptr) << lang;
        CString text;
        // A search by command also looks inside the popups, so this holds wherever in the menu the
        // command sits. The result is the length of its text, 0 when it is absent.
        EXPECT_GT(menu->GetMenuString(33722, text, MF_BYCOMMAND), 0) << lang;
    }
}

// A person who switches language finds every menu and command where it was:
// the main menus of the three languages have one shape, the one whose places
// the main view prunes by.
TEST_F(LangPublicTest, TheMainMenusOfTheThreeLanguagesHaveOneShape)
{
    // Writes the tree as text: a popup with commands 1 and 2 followed by command 3 gives
    // "(1,2,)3,". Labels are left out because they differ by language. It is a std::function
    // because a lambda that calls itself needs a name to call.
    std::function<void(CMenu&, std::string&)> shape = [&](CMenu& m, std::string& out) {
        for (UINT i = 0; i < m.GetMenuItemCount(); ++i) {
            if (CMenu* sub = m.GetSubMenu(int(i))) {
                out += "(";
                shape(*sub, out);
                out += ")";
            } else {
                out += std::to_string(m.GetMenuItemID(int(i))) + ",";
            }
        }
    };
    const std::pair<int, UINT> mains[] = {{LANG_GB, 129}, {LANG_BIG5, 1426}, {LANG_EN, 1427}};
    std::string first;
    for (const auto& [lang, id] : mains) {
        ASSERT_TRUE(Lang()->SetLanguage(lang));
        std::unique_ptr<CMenu> menu = LoadLangMenu(id);
        ASSERT_NE(menu, nullptr) << lang;
        std::string s;
        shape(*menu, s);
        // The main view finds the trade menu at the third place in every language.
        CMenu* trade = menu->GetSubMenu(2);
        ASSERT_NE(trade, nullptr) << lang;
        CString text;
        // Command 50900 shows that the popup at this place really is the trade menu, not just some
        // popup.
        EXPECT_GT(trade->GetMenuString(50900, text, MF_BYCOMMAND), 0) << lang;
        // The first language sets the pattern that the later ones are compared with.
        if (first.empty()) first = s;
        EXPECT_EQ(s, first) << lang;
    }
}

TEST_F(LangPublicTest, MenusComeFromTheMenuTableOfTheLanguage)
{
    // The columns are menu id, depth, command and label; P opens a popup and - is a separator.
    // Four rows must have no effect beyond a skipped line: the comment, depth 3 with no popup open
    // there, the command that is no number, and menu 105 taken up again after 106 began.
    testsupport::WriteFile(m_home.file("lang/menuEn.txt"),
                           "# test menus\n"
                           "105\t0\tP\tIndicators\n"
                           "105\t1\t41001\tMACD\\tAlt+M\n"
                           "105\t1\t-\t\n"
                           "105\t1\tP\tMore\n"
                           "105\t2\t41002\tKDJ\n"
                           "105\t0\t33244\tSettings\n"
                           "105\t3\t1\tdepth without a popup\n"
                           "106\t0\tbad\tbad command\n"
                           "106\t0\t7\tSeven\n"
                           "105\t0\t9\treopened menu\n");
    testsupport::WriteFile(m_home.file("lang/menuGB.txt"), "105\t0\t33244\t设置\n");
    ASSERT_TRUE(Lang()->SetLanguage(LANG_EN));

    std::unique_ptr<CMenu> menu = LoadLangMenu(105);
    ASSERT_NE(menu, nullptr);
    // Only the Indicators popup and Settings remain at the top level of menu 105.
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    // A popup has no command id of its own and reports all bits set, unlike a separator, which
    // reports 0.
    EXPECT_EQ(menu->GetMenuItemID(0), 0xFFFFFFFFu);
    EXPECT_EQ(menu->GetMenuItemID(1), 33244u);
    CMenu* popup = menu->GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 3u);
    EXPECT_EQ(popup->GetMenuItemID(1), 0u) << "separator";
    CString text;
    // The table holds a backslash and a t, which loading turns into one tab: 4 + 1 + 5 = 10
    // characters.
    EXPECT_EQ(popup->GetMenuString(0, text, MF_BYPOSITION), 10);
    EXPECT_EQ(text, u"MACD\tAlt+M");
    EXPECT_EQ(menu->GetMenuString(41002, text, MF_BYCOMMAND), 3) << "found through the popups";
    EXPECT_EQ(text, u"KDJ");
    // Command 1 stood only in the row with the impossible depth, so finding nothing shows that the
    // row was dropped and not hung elsewhere.
    EXPECT_EQ(menu->GetMenuString(1, text, MF_BYCOMMAND), 0);

    // Each call hands out its own copy.
    menu->AppendItem(5, u"added");
    EXPECT_EQ(LoadLangMenu(105)->GetMenuItemCount(), 2u);

    std::unique_ptr<CMenu> other = LoadLangMenu(106);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetMenuItemCount(), 1u);
    EXPECT_EQ(LoadLangMenu(183), nullptr);

    ASSERT_TRUE(Lang()->SetLanguage(LANG_GB));
    ASSERT_NE(LoadLangMenu(105), nullptr);
    EXPECT_EQ(LoadLangMenu(105)->GetMenuString(0, text, MF_BYPOSITION), 2);
    EXPECT_EQ(text, u"设置");
    // Menu 106 exists only in the English table. A switch replaces the menus as a whole, and a
    // menu missing from the new language is not taken from the old one.
    EXPECT_EQ(LoadLangMenu(106), nullptr);
}
