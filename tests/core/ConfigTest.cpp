/*
 * Tests CConfig around a user's session: taking a login name, loading the user's data, saving it
 * on exit and telling observer windows about changes. Data goes to ini files and database blobs in
 * the user's folder, and the tests read both back directly instead of trusting the object's own
 * fields. Most tests log in first, because without a user there is no folder to write to. The
 * stored settings version runs through several of them, since it decides whether a user's database
 * counts as current.
 */
#include "ConfigTestFixture.h"

#include "win/AppFolder.h"
#include "core/ServerLists.h"
#include "core/UserName.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(UserNameTest, OnlyNamesThatStayInsideTheUserFolderPass)
{
    const char16_t* good[] = {u"8800123", u"demo.user", u"张三", u"a@b.com", u"x_y-z"};
    for (const char16_t* n : good) EXPECT_TRUE(IsSafeUserName(n)) << CString(n).ToUtf8();
    // Covers separators, drive colons, control characters, blanks at either end, and dots that
    // lead, trail or come in pairs. A single dot inside a name, as in demo.user, is fine.
    const char16_t* bad[] = {u"",    u"..",   u".",    u"../x",  u"a/b",    u"a\\b",    u"..\\x", u"a..b",
                             u"c:x", u"a\nb", u"a\tb", u" lead", u"trail ", u".hidden", u"dot.",  u"\x85x"};
    for (const char16_t* n : bad) EXPECT_FALSE(IsSafeUserName(n)) << CString(n).ToUtf8();
    // The limit itself is still allowed; one character more is not.
    EXPECT_TRUE(IsSafeUserName(CString(u'a', kMaxUserNameLength)));
    EXPECT_FALSE(IsSafeUserName(CString(u'a', kMaxUserNameLength + 1)));
    // 0xD800 opens a surrogate pair, but a plain letter follows, so the string is not valid UTF-16
    // and is refused.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_FALSE(IsSafeUserName(lone));
}

using ConfigTest = ConfigFixture;

TEST_F(ConfigTest, UnsafeLoginNameIsRefusedAndNamesNoFolder)
{
    // Sets up a known user first, so that the refusal below has something it could wrongly
    // overwrite.
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"alice", u"AB", 1));
    EXPECT_FALSE(Cfg()->SetCurrentUser(u"../../config", u"CD", 0));
    // The refused name changes nothing: the previous user stays.
    EXPECT_EQ(Cfg()->GetUserName(), u"alice");
    EXPECT_EQ(Cfg()->m_strPasswordCipher, u"AB");
    EXPECT_EQ(Cfg()->GetUserFolder(), Path("UserData/alice/"));

    // Even a name set directly names no file: reads give defaults, writes nothing.
    Cfg()->m_strUserName = u"../evil";
    // The assignment above bypasses SetCurrentUser, so the name has to be checked again when the
    // folder is built.
    EXPECT_TRUE(Cfg()->GetUserFolder().IsEmpty());
    // Gives the save a value to write, so the 0 it returns comes from the missing folder.
    Cfg()->m_strDefaultTradeIp = u"1.2.3.4";
    EXPECT_EQ(Cfg()->SaveUserDataInfo(), 0);
    Cfg()->SetIndentButtonExpanded(1);
    // Both paths name the place where "../evil" under UserData would end up.
    EXPECT_FALSE(fs::exists(m_app.file("evil")));
    EXPECT_FALSE(fs::exists(m_app.file("UserData/../evil")));
}

TEST_F(ConfigTest, SetCurrentUserReadsTheEnvironmentsAddresses)
{
    WritePrivateProfileStringW(u"NEWS", u"redirect", u"http://msg.demo", Path("config/zqsvrDemo.ini"));
    WritePrivateProfileStringW(u"NEWS", u"redirect", u"http://msg.real", Path("config/zqsvrReal.ini"));
    WritePrivateProfileStringW(u"NEWS", u"redirectReport", u"http://rpt.demo", Path("config/zqsvrDemo.ini"));
    Cfg()->SetDemo(true);
    // The addresses are read during this call, so the ini entries and the demo flag have to be in
    // place before it.
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"bob", CString(), 0));
    EXPECT_EQ(Cfg()->GetMessageServerUrl(), u"http://msg.demo");
    EXPECT_EQ(Cfg()->GetReportServerUrl(), u"http://rpt.demo");
    CString url, company;
    GetRealNewsRedirectUrl(url, company);
    // Comes from the real environment's ini although the demo flag is set.
    EXPECT_EQ(url, u"http://msg.real");
    EXPECT_FALSE(company.IsEmpty());
    EXPECT_EQ(Cfg()->GetCompanyId(), company);
}

TEST_F(ConfigTest, ExitWithoutLoginWritesNothingButDropsTheBackupServerList)
{
    testsupport::WriteFile(m_app.file("config/zqsvrback.ini"), "[ZQGAMESVR]\ncount=1\n");
    // A missing User.ini is read as empty text, so the comparison holds whether or not it exists,
    // and also catches one being created.
    const std::string userIniBefore =
        fs::exists(m_app.file("UserData/User.ini")) ? testsupport::ReadFile(m_app.file("UserData/User.ini")) : "";
    Cfg()->Release();
    EXPECT_FALSE(fs::exists(m_app.file("config/zqsvrback.ini")));
    const std::string userIniAfter =
        fs::exists(m_app.file("UserData/User.ini")) ? testsupport::ReadFile(m_app.file("UserData/User.ini")) : "";
    EXPECT_EQ(userIniBefore, userIniAfter);
    // No user folder (no database, no "UserDataInfo.ini") came into being.
    for (const auto& e : fs::directory_iterator(m_app.file("UserData"))) EXPECT_FALSE(e.is_directory()) << e.path();
}

TEST_F(ConfigTest, ExitSaveWritesEveryUserBlobWithItsSize)
{
    LoginAs(u"carol");
    // A new user has no stored version yet, which counts as pending.
    ASSERT_EQ(Cfg()->IsDefaultSettingPending(), 1);
    // An older version's risk-notice flag in the user's preferences.
    testsupport::WriteFile(m_app.file("UserData/carol/setting.ini"), "[FXSM]\r\nNoShowAgain=1\r\n");
    Cfg()->LoadUserConfig();
    // Both flags are set by hand to stand for a completed login. The earlier exit test sets
    // neither and expects nothing to be written.
    Cfg()->m_bAppLoggedIn = 1;
    Cfg()->m_bLoginRecorded = 1;
    Cfg()->m_strDefaultTradeIp = u"127.0.0.1";
    Cfg()->m_nDefaultTradePort = 18001;
    Cfg()->Release();

    struct
    {
        int type;
        size_t size;
    } expected[] = {
        {DB_CONFIG_FONT_TABLE, 920},   {DB_CONFIG_OPTION_BLOCK, 200},    {DB_CONFIG_TEXT_SLOTS, 10240},
        {DB_CONFIG_HOTKEYS, 42 * 124}, {DB_CONFIG_PERIOD_CYCLE, 15 * 8}, {DB_CONFIG_SETTINGS_VERSION, 4},
    };
    // The sizes are a storage format: 42 hot keys of 124 bytes make 5208, and 15 periods of 8
    // bytes make 120. A changed struct layout would no longer fit the blobs users already have.
    for (const auto& e : expected) {
        std::string blob;
        ASSERT_TRUE(UserBlob(e.type, blob)) << e.type;
        EXPECT_EQ(blob.size(), e.size) << e.type;
    }
    std::string version;
    ASSERT_TRUE(UserBlob(DB_CONFIG_SETTINGS_VERSION, version));
    // Compared byte for byte with a 32-bit 9, the current settings version.
    EXPECT_EQ(version, Raw(int32_t{9}));
    EXPECT_TRUE(Cfg()->m_hotKeys.empty()); // freed by the exit save
    EXPECT_EQ(Ini("UserData/carol/UserDataInfo.ini", u"DefaultTrade", u"Ip"), u"127.0.0.1");
    EXPECT_EQ(Ini("UserData/carol/UserDataInfo.ini", u"DefaultTrade", u"Port"), u"18001");
    EXPECT_EQ(Ini("UserData/carol/setting.ini", u"DefaultIndent", u"btnExpand"), u"0");
    // Nothing reads that flag any more, and the exit save leaves it as it was.
    EXPECT_EQ(Ini("UserData/carol/setting.ini", u"FXSM", u"NoShowAgain"), u"1");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"carol");
}

// A user's first session that ends without the exit save (a crash) must not
// make the next login take the database for an old one and delete it.
TEST_F(ConfigTest, SettingsVersionIsStoredWhenTheUserDataIsLoaded)
{
    LoginAs(u"dave");
    ASSERT_EQ(Cfg()->IsDefaultSettingPending(), 1);
    // The load alone must store the version, as no Release follows in this test.
    Cfg()->LoadUserConfig();
    std::string version;
    ASSERT_TRUE(UserBlob(DB_CONFIG_SETTINGS_VERSION, version));
    EXPECT_EQ(version, Raw(int32_t{9}));

    // "Crash": no Release. The next login finds a current database.
    CConfig::DestroyInstance();
    // The store is released along with the configuration, so the second login cannot lean on
    // objects left in memory.
    CClientStore::ReleaseInstance();
    LoginAs(u"dave");
    // Not pending means that the stored version was found and the user's data is kept.
    EXPECT_EQ(Cfg()->IsDefaultSettingPending(), 0);
}

TEST_F(ConfigTest, SettingsVersionRule)
{
    LoginAs(u"erin");
    PutUserBlob(DB_CONFIG_SETTINGS_VERSION, Raw(int32_t{8}));
    // This call also fills the two version fields checked next, so it has to come first. A stored
    // 8 against the current 9 makes the settings pending.
    EXPECT_EQ(Cfg()->IsDefaultSettingPending(), 1);
    EXPECT_EQ(Cfg()->m_nSettingsVersion, 9);
    EXPECT_EQ(Cfg()->m_nStoredSettingsVersion, 8);
    PutUserBlob(DB_CONFIG_SETTINGS_VERSION, Raw(int32_t{9}));
    EXPECT_EQ(Cfg()->IsDefaultSettingPending(), 0);
    EXPECT_EQ(Cfg()->m_nSettingsVersion, 9);
    // Without a current version nothing is stored: a 0 would condemn the database.
    Cfg()->m_nSettingsVersion = 0;
    EXPECT_EQ(Cfg()->SaveSettingsVersion(), 0);
}

TEST_F(ConfigTest, SecondUserLoadKeepsOneCopyOfEachHotKey)
{
    LoginAs(u"frank");
    // Loading twice must replace the lists, not add to them; otherwise there would be 84 hot keys
    // and 30 periods.
    Cfg()->LoadUserConfig();
    Cfg()->LoadUserConfig();
    EXPECT_EQ(Cfg()->m_hotKeys.size(), 42u);
    EXPECT_EQ(Cfg()->m_periodCycle.size(), 15u);
}

TEST_F(ConfigTest, ProductNameModeCyclesByLanguage)
{
    struct
    {
        int lang;
        int from;
        int to;
    } cases[] = {
        {2, 2, 0}, {1, 2, 1}, {0, 2, 0}, {0, 0, 2}, {1, 1, 2}, {2, 7, 0}, {0, -1, 0},
    };
    for (const auto& c : cases) {
        g_nLanguage = c.lang;
        Cfg()->m_nDisplayMode = c.from;
        // Mode 2 goes to 1 under language 1 and to 0 under languages 0 and 2. Modes 0 and 1 go to
        // 2, and the out-of-range values 7 and -1 end at 0.
        Cfg()->CycleDisplayMode();
        EXPECT_EQ(Cfg()->m_nDisplayMode, c.to) << c.lang << " " << c.from;
    }
    // The reset at each login and language change, in order: names in the
    // interface's own form follow the language (English names in English);
    // a form chosen by the header stays while the language does.
    struct
    {
        int lang;
        int from;
        int to;
    } resets[] = {{2, 0, 2}, {2, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, 1, 0}, {2, 0, 2}, {0, 2, 0},
                  {0, 2, 2}, {1, 2, 2}, {1, 0, 1}, {2, 1, 2}};
    // Matches none of the languages, so the first row counts as a language change.
    Cfg()->m_nNamesLanguage = -1;
    // The rows build on each other, as the object remembers the last language. In {0, 2, 0} the
    // language before was English, where mode 2 is the default, so it is dropped. In {1, 2, 2}
    // mode 2 had been kept under language 0, so it counts as a choice and survives the change.
    for (const auto& r : resets) {
        g_nLanguage = r.lang;
        Cfg()->m_nDisplayMode = r.from;
        Cfg()->LoadLanguageNames();
        EXPECT_EQ(Cfg()->m_nDisplayMode, r.to) << r.lang << " " << r.from;
    }
}

TEST_F(ConfigTest, ImageFoldersAndColours)
{
    // Kinds other than 1 and 2 give the plain img folder.
    EXPECT_EQ(GetImageFolder(1), GetAppFolder() + u"img/white/");
    EXPECT_EQ(GetImageFolder(2), GetAppFolder() + u"img/black/");
    EXPECT_EQ(GetImageFolder(0), GetAppFolder() + u"img/");
    EXPECT_EQ(GetImageFolder(3), GetAppFolder() + u"img/");
    CUserUsageHabit::GetInstance()->SetTheme(1);
    EXPECT_EQ(Cfg()->GetSkinImageFolder(), GetImageFolder(1));

    EXPECT_DOUBLE_EQ(IntPower(10.0, 3), 1000.0);
    EXPECT_DOUBLE_EQ(IntPower(10.0, -2), 0.01);
    // Tolerance 0.001 for 2 digits: a difference inside it is "unchanged".
    EXPECT_EQ(Cfg()->GetRiseFallColor(2, 1.2345f, 1.2340f), 0u);
    EXPECT_NE(Cfg()->GetRiseFallColor(2, 1.25f, 1.24f), 0u);
    EXPECT_NE(Cfg()->GetRiseFallColor(2, 1.25f, 1.24f), Cfg()->GetRiseFallColor(2, 1.23f, 1.24f));
    EXPECT_EQ(Cfg()->GetRiseFallColor(2, 5.0f, 0.0f), RGB(127, 127, 127)); // no reference price
    // Three marker values show which slot is used: 35 for a positive number, 36 for zero and 37
    // for a negative one.
    Cfg()->m_curColors[35] = 1;
    Cfg()->m_curColors[36] = 2;
    Cfg()->m_curColors[37] = 3;
    EXPECT_EQ(Cfg()->GetSignColor(0.5f), 1u);
    EXPECT_EQ(Cfg()->GetSignColor(0.0f), 2u);
    EXPECT_EQ(Cfg()->GetSignColor(-0.5f), 3u);
}

TEST_F(ConfigTest, PerUserSwitchesAndOrderDefaults)
{
    LoginAs(u"gina");
    EXPECT_FALSE(Cfg()->HasDefaultIndentSection());
    EXPECT_FALSE(Cfg()->IsIndentButtonExpanded());
    // Every non-zero value is meant to be stored as 1, so the 5 does not reach the ini.
    Cfg()->SetIndentButtonExpanded(5);
    EXPECT_TRUE(Cfg()->HasDefaultIndentSection());
    EXPECT_TRUE(Cfg()->IsIndentButtonExpanded());
    EXPECT_EQ(Ini("UserData/gina/setting.ini", u"DefaultIndent", u"btnExpand"), u"1");

    const CString orders = Path("UserData/gina/OrderInfo.ini");
    WritePrivateProfileStringW(u"XAUUSD", u"Band", u"30", orders);
    WritePrivateProfileStringW(u"XAUUSD", u"Hands", u"0.005", orders);
    WritePrivateProfileStringW(u"XAUUSD", u"nPips", u"12", orders);
    WritePrivateProfileStringW(u"XAGUSD", u"Hands", u"2.5", orders);
    // Starts at -1, a value the ini does not hold, so an output left untouched would show.
    int band = -1, pips = -1;
    double hands = -1;
    EXPECT_EQ(Cfg()->ReadOrderInfoIni(u"XAUUSD", band, hands, pips), 1);
    EXPECT_EQ(band, 30);
    EXPECT_DOUBLE_EQ(hands, 0.01); // raised to the minimum
    EXPECT_EQ(pips, 12);
    // The variables still hold 30 and 12 from XAUUSD. This section has neither Band nor nPips, so
    // both must be reset to 0.
    Cfg()->ReadOrderInfoIni(u"XAGUSD", band, hands, pips);
    EXPECT_EQ(band, 0);
    EXPECT_DOUBLE_EQ(hands, 2.5);
    EXPECT_EQ(pips, 0);
}

// A window that notes the change codes of the announcements it is sent.
struct DataChangedSink : CWnd
{
    std::vector<WPARAM> codes;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_DATA_CHANGED) codes.push_back(w);
        return CWnd::WindowProc(msg, w, l);
    }
};

TEST_F(ConfigTest, ObserversGetTheChangeCodes)
{
    DataChangedSink sink;
    ASSERT_TRUE(sink.CreateMessageWindow());
    // Observers are registered by window handle, so the window has to exist before this call.
    Cfg()->AddObserver(sink.GetSafeHwnd());
    Cfg()->NotifyFormulasChanged();
    Cfg()->NotifyColumnsChanged();
    Cfg()->NotifyUserSettingsLoaded();
    // The codes reach the sink through its window procedure, so the test waits until all three are
    // in before comparing their order.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sink.codes.size() == 3; }));
    EXPECT_EQ(sink.codes, (std::vector<WPARAM>{24, 17, 16}));
    // Closed while sink still exists, because its WindowProc writes to codes.
    sink.DestroyWindow();
}

// A store announces to the windows registered when it announces: none after
// the last one left, again once one registers anew.
TEST_F(ConfigTest, AStoreAnnouncesOnlyToTheWindowsRegisteredThen)
{
    DataChangedSink a, b;
    ASSERT_TRUE(a.CreateMessageWindow());
    ASSERT_TRUE(b.CreateMessageWindow());
    // A store of its own, so no observers registered through the configuration take part.
    CDataBase store;
    store.AddObserver(a.GetSafeHwnd());
    store.AddObserver(b.GetSafeHwnd());
    store.RemoveObserver(a.GetSafeHwnd());
    store.NotifyObservers(1, 0); // b only
    store.RemoveObserver(b.GetSafeHwnd());
    store.NotifyObservers(2, 0); // nobody
    store.AddObserver(a.GetSafeHwnd());
    store.NotifyObservers(3, 0); // a only
    // Each announcement carries its own code, so one sent to the wrong window, or the 2 that
    // nobody should get, would show in the lists below.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return a.codes.size() == 1 && b.codes.size() == 1; }));
    EXPECT_EQ(a.codes, (std::vector<WPARAM>{3}));
    EXPECT_EQ(b.codes, (std::vector<WPARAM>{1}));
    a.DestroyWindow();
    b.DestroyWindow();
}

} // namespace
