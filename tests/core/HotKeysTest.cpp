/*
 * Checks how a user's hot keys and chart period cycle are read from the client store, completed
 * with defaults, named in the current language and written back. Each test logs in as a user with
 * an empty store, puts raw bytes in as a blob where it needs stored data, calls the load method
 * and looks at the tables in the configuration object. The save tests then read the blob back and
 * compare bytes. Names depend on the language in force, so they are loaded after the tables and
 * after a language switch.
 */
#include "ConfigTestFixture.h"

namespace {

class HotKeysTest : public ConfigFixture
{
protected:
    // The base call must come first: it destroys the configuration and store instances, and a
    // login made before it would be lost with them.
    void SetUp() override
    {
        ConfigFixture::SetUp();
        LoginAs(u"hotkeys");
    }
    // The bytes of one record as they lie in memory: a 4-byte id, 20 characters of name and 40 of
    // key, two bytes each, 124 in all. The 20 and 40 are counts of characters, not bytes.
    static std::string Record(int id, const CString& name, const CString& key)
    {
        tagHotKeyItem r;
        r.nId = id;
        SetHotKeyText(r.szName, 20, name);
        SetHotKeyText(r.szKey, 40, key);
        return Raw(r);
    }
    // Keeps the table's order, so a comparison also checks where added keys land. Names are left
    // out.
    std::vector<std::pair<int, std::string>> Table()
    {
        std::vector<std::pair<int, std::string>> t;
        for (const auto& r : Cfg()->m_hotKeys) t.emplace_back(r->nId, GetHotKeyText(r->szKey, 40).ToUtf8());
        return t;
    }
};

TEST_F(HotKeysTest, NewUserGetsTheDefaultTableAndTheEnsuredKeys)
{
    Cfg()->LoadHotKeys();
    const auto t = Table();
    // The 39 defaults already end with command 54, so only 55, 56 and 57 are appended: 39 + 3 =
    // 42.
    ASSERT_EQ(t.size(), 42u);
    const auto& defaults = GetDefaultHotKeys();
    ASSERT_EQ(defaults.size(), 39u);
    for (size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(t[i].first, defaults[i].nId);
        EXPECT_EQ(t[i].second, CString(defaults[i].szKey).ToUtf8());
    }
    EXPECT_EQ(t[38], (std::pair<int, std::string>{54, "CTRL+S"}));
    EXPECT_EQ(t[39], (std::pair<int, std::string>{55, "HOME"}));
    EXPECT_EQ(t[40], (std::pair<int, std::string>{56, "END"}));
    EXPECT_EQ(t[41], (std::pair<int, std::string>{57, "SHIFT+F8"}));

    // Lowercase and mixed-case key texts find their command. An empty text or a key with no
    // command gives 0.
    EXPECT_EQ(Cfg()->FindHotKeyCommand(u"f5"), 30);
    EXPECT_EQ(Cfg()->FindHotKeyCommand(u"Ctrl+1"), 50);
    EXPECT_EQ(Cfg()->FindHotKeyCommand(u""), 0);
    EXPECT_EQ(Cfg()->FindHotKeyCommand(u"F1"), 0);

    std::vector<tagHotKeyItem*> matches;
    Cfg()->MatchEnterHotKeys(matches, u"1");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]->nId, 2);
    matches.clear();
    Cfg()->MatchEnterHotKeys(matches, u"D");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]->nId, 13);
    matches.clear();
    Cfg()->MatchEnterHotKeys(matches, u"");
    EXPECT_EQ(matches.size(), 10u); // every "x+ENTER" key
}

TEST_F(HotKeysTest, StoredTablesKeepTheirKeysAndGetTheMissingOnes)
{
    // Commands 37, 54, 55, 56 and 57 are ensured: those missing are appended in order of id, and a
    // stored one keeps its own key, as 55 does here. Other defaults are not brought back, so the
    // second table below gets no command 30.
    PutUserBlob(DB_CONFIG_HOTKEYS, Record(30, u"", u"F6") + Record(55, u"", u"CTRL+H"));
    Cfg()->LoadHotKeys();
    EXPECT_EQ(Table(),
              (std::vector<std::pair<int, std::string>>{
                  {30, "F6"}, {55, "CTRL+H"}, {37, "F4"}, {54, "CTRL+S"}, {56, "END"}, {57, "SHIFT+F8"}}));
    // Index 2 is the appended command 37, which arrives with its name filled in.
    EXPECT_EQ(GetHotKeyText(Cfg()->m_hotKeys[2]->szName, 20), u"新订单");

    PutUserBlob(DB_CONFIG_HOTKEYS, Record(37, u"", u"F6"));
    Cfg()->LoadHotKeys();
    EXPECT_EQ(Table(),
              (std::vector<std::pair<int, std::string>>{
                  {37, "F6"}, {54, "CTRL+S"}, {55, "HOME"}, {56, "END"}, {57, "SHIFT+F8"}}));
}

TEST_F(HotKeysTest, RecordsRoundTripAndUnterminatedTextsAreCut)
{
    // A record whose texts fill their fields with no terminator, and a torn tail.
    tagHotKeyItem full;
    full.nId = 99;
    for (char16_t& c : full.szName) c = u'N';
    for (char16_t& c : full.szKey) c = u'K';
    PutUserBlob(DB_CONFIG_HOTKEYS, Raw(full) + Record(30, u"", u"F5") + std::string(60, 'x'));
    Cfg()->LoadHotKeys();
    ASSERT_GE(Cfg()->m_hotKeys.size(), 2u);
    EXPECT_EQ(Cfg()->m_hotKeys[0]->nId, 99);
    // One of the 20 places is kept for the terminator, so 19 characters are left; likewise 39 of
    // 40 for the key.
    EXPECT_EQ(GetHotKeyText(Cfg()->m_hotKeys[0]->szName, 20), CString(u'N', 19));
    EXPECT_EQ(GetHotKeyText(Cfg()->m_hotKeys[0]->szKey, 40), CString(u'K', 39));
    EXPECT_EQ(Cfg()->m_hotKeys[1]->nId, 30);

    // A key changed in place (the hot-key dialog) survives the save.
    std::vector<tagHotKeyItem*> list;
    Cfg()->GetHotKeyList(list);
    // The list points at the table's own records, so this edit reaches the save without being
    // handed back. Index 1 is command 30.
    SetHotKeyText(list[1]->szKey, 40, u"CTRL+F5");
    const size_t count = list.size();
    Cfg()->SaveHotKeys();
    std::string blob;
    ASSERT_TRUE(UserBlob(DB_CONFIG_HOTKEYS, blob));
    // The blob is whole records with no header. The ensured keys are saved too, so the reload
    // below adds none twice.
    EXPECT_EQ(blob.size(), count * 124);
    Cfg()->LoadHotKeys();
    EXPECT_EQ(Cfg()->FindHotKeyCommand(u"CTRL+F5"), 30);
    EXPECT_EQ(Cfg()->m_hotKeys.size(), count);
}

TEST_F(HotKeysTest, PeriodCycleDefaultsStoredCyclesAndNames)
{
    Cfg()->LoadPeriodCycle();
    std::vector<std::pair<int, int>> got;
    for (const auto& e : Cfg()->m_periodCycle) got.emplace_back(e.nPeriod, e.nShow);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>(GetDefaultPeriodCycle().begin(), GetDefaultPeriodCycle().end())));
    EXPECT_EQ(got.front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(got.back(), (std::pair<int, int>{15, 0}));

    // Sixteen stored entries are used as stored, whatever their codes.
    std::string blob;
    // Each entry is two 32-bit numbers, period then show flag, 8 bytes in all. Entry 3 takes code
    // 9, which entry 9 also has, so a repeated code must survive. The three extra bytes stored
    // after the entries are ignored.
    for (int i = 0; i < 16; ++i) blob += Raw(int32_t{i == 3 ? 9 : i}) + Raw(int32_t{i % 2});
    PutUserBlob(DB_CONFIG_PERIOD_CYCLE, blob + "abc");
    Cfg()->LoadPeriodCycle();
    ASSERT_EQ(Cfg()->m_periodCycle.size(), 16u);
    EXPECT_EQ(Cfg()->m_periodCycle[3].nPeriod, 9);
    EXPECT_EQ(Cfg()->m_periodCycle[5].nShow, 1);
    Cfg()->LoadLanguageNames();
    // A code without a name of its own gets the text for an unknown period, not an empty one.
    EXPECT_EQ(Cfg()->m_periodCycle[3].strName, u"未知周期");
    EXPECT_EQ(GetPeriodName(37), CString(u"120") + LoadLangText(50265));

    Cfg()->SavePeriodCycle();
    std::string back;
    ASSERT_TRUE(UserBlob(DB_CONFIG_PERIOD_CYCLE, back));
    // Only the two numbers of each entry are written: neither the names loaded above nor the three
    // extra bytes come back.
    EXPECT_EQ(back, blob);

    // An empty cycle writes nothing.
    Cfg()->m_periodCycle.clear();
    // A marker that a save of the empty cycle would replace.
    PutUserBlob(DB_CONFIG_PERIOD_CYCLE, "12345678");
    Cfg()->SavePeriodCycle();
    ASSERT_TRUE(UserBlob(DB_CONFIG_PERIOD_CYCLE, back));
    EXPECT_EQ(back, "12345678");
}

TEST_F(HotKeysTest, NamesComeFromTheLanguageTables)
{
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2) || g_nLanguage == 2);
    Cfg()->LoadHotKeys();
    Cfg()->LoadPeriodCycle();
    Cfg()->LoadLanguageNames();
    // Every named command of the default table has a name in English.
    for (const auto& r : Cfg()->m_hotKeys) EXPECT_FALSE(GetHotKeyText(r->szName, 20).IsEmpty()) << r->nId;
    for (const auto& e : Cfg()->m_periodCycle) EXPECT_FALSE(e.strName.IsEmpty()) << e.nPeriod;
    EXPECT_EQ(GetHotKeyCommandName(18), CString(u"+1") + LoadTextResText(7168));
    // The fixture resets only g_nLanguage, not the language object, so the test itself switches
    // back for those that follow.
    CLangPublic::GetInstance()->SetLanguage(0);
}

} // namespace
