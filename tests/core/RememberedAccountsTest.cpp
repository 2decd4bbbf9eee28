/*
 * Checks how logins are remembered in User.ini, from reading an older file layout to recording,
 * deleting and the save on exit. The tests write the file as text or record logins through the
 * configuration object, then inspect both the loaded list and the raw keys. A login takes its name
 * and password from the registered login source, while the configuration's current user decides
 * whether anything is recorded and whether the password is kept. Loaded lists run from the newest
 * login to the oldest, so positions in the list can differ from the numbers in the file.
 */
#include "ConfigTestFixture.h"

#include "core/Des.h"
#include "core/RememberedAccounts.h"
#include "win/Profile.h"

namespace {

class RememberedAccountsTest : public ConfigFixture
{
protected:
    // Stands in for the login source. The fixture owns it and registers its address, so a test can
    // change the name or password later and the next save sees the new values.
    struct Login : IConfigLoginSource
    {
        CString name, password;
        CString GetLoginName() const override { return name; }
        CString GetPassword() const override { return password; }
    } m_login;

    void SetUp() override
    {
        ConfigFixture::SetUp();
        CConfig::SetLoginSource(&m_login);
    }
    void WriteUserIni(const std::string& text) { testsupport::WriteFile(m_app.file("UserData/User.ini"), text); }
    std::string UserIni() { return testsupport::ReadFile(m_app.file("UserData/User.ini")); }

    // Records a login as the exit save does.
    void Record(const char16_t* name, const char16_t* password, int remember)
    {
        // The name goes to both the login source and the current user, because the save consults
        // both. A failed ASSERT here leaves only this helper, and the calling test carries on.
        m_login.name = name;
        m_login.password = password;
        ASSERT_TRUE(Cfg()->SetCurrentUser(name, DesEncryptToHex(password), remember));
        ASSERT_EQ(Cfg()->SaveAccountToUserIni(), 1);
    }
    static std::vector<std::string> Names(const AccountList& list)
    {
        std::vector<std::string> r;
        for (const tagAccountItem& a : list) r.push_back(a.strName.ToUtf8());
        return r;
    }
};

// The older layout: one section per environment, other key names.
const char* const kLegacyUserIni =
    "[INFO]\r\nnStyle=0\r\nnLang=2\r\n"
    "[Real]\r\ncount=3\r\n"
    "name1=real-old\r\nnCheck1=1\r\nnLang1=1\r\nnStyle1=1\r\nLastTime1=1600000000\r\nEncrypt1=0011223344556677\r\n"
    "name2=\r\nLastTime2=1900000000\r\n"
    "name3=real-tie\r\nLastTime3=1700000000\r\n"
    "[Demo]\r\ncount=2\r\n"
    "name1=demo-new\r\nnCheck1=0\r\nLastTime1=1800000000\r\nEncrypt1=8899AABBCCDDEEFF\r\n"
    "name2=demo-tie\r\nnCheck2=1\r\nLastTime2=1700000000\r\nEncrypt2=0123456789ABCDEF\r\n";

TEST_F(RememberedAccountsTest, OlderLayoutIsReadNewestFirstAndMigratedOnce)
{
    WriteUserIni(kLegacyUserIni);
    AccountList list;
    // This reads the older sections directly, before Init has converted them. The skipped empty
    // name carries the latest time, 1900000000, so it would head the list if it were kept.
    LoadAccountList(list);
    // Empty names are skipped; equal times keep the reading order (Demo, then Real).
    EXPECT_EQ(Names(list), (std::vector<std::string>{"demo-new", "demo-tie", "real-tie", "real-old"}));
    // The last entry is the first one of the Real section. Its values must have come through from
    // the older key names, such as nCheck1 and LastTime1.
    EXPECT_TRUE(list[3].bRemember);
    EXPECT_EQ(list[3].nLang, 1);
    EXPECT_EQ(list[3].nStyle, 1);
    EXPECT_EQ(list[3].nLastTime, 1600000000);
    EXPECT_EQ(list[3].strEncrypt, u"0011223344556677");

    // Init writes the merged list into one new section, numbered in list order: the oldest login,
    // first in its own section, becomes number 4.
    EXPECT_TRUE(Cfg()->Init());
    const CString file = GetUserIniPath();
    EXPECT_TRUE(IniSectionExists(file, u"account"));
    EXPECT_FALSE(IniSectionExists(file, u"ACCOUNT")); // exact name only
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"4");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"demo-new");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name4"), u"real-old");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"lasttime4"), u"1600000000");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt4"), u"0011223344556677");
    // A password the user did not ask to remember is not carried over.
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"check1"), u"0");
    // The older file did hold a password for this account, but its nCheck1 was 0, so the new key
    // is left empty.
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt1"), u"");
    // The older sections stay; a second Init changes nothing.
    EXPECT_EQ(Ini("UserData/User.ini", u"Real", u"name1"), u"real-old");
    // The whole file text is kept, so that even a rewritten or reordered line in the second run
    // would be noticed.
    const std::string once = UserIni();
    EXPECT_TRUE(Cfg()->Init());
    EXPECT_EQ(UserIni(), once);

    LoadAccountList(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"demo-new", "demo-tie", "real-tie", "real-old"}));
}

TEST_F(RememberedAccountsTest, PasswordIsStoredOnlyWhenTheUserAskedForIt)
{
    Record(u"8800001", u"secret-1", 1);
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"1");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"check1"), u"1");
    const CString stored = Ini("UserData/User.ini", u"account", u"encrypt1");
    // The emptiness check comes first so that a missing password is reported as such. The value
    // must then decrypt to the original, and the plain text must not occur anywhere in the file.
    EXPECT_FALSE(stored.IsEmpty());
    EXPECT_EQ(DesDecryptFromHex(stored), u"secret-1");
    EXPECT_EQ(UserIni().find("secret-1"), std::string::npos);

    // The same account without "remember": the earlier password is cleared.
    Record(u"8800001", u"secret-1", 0);
    // The count stays at 1 because the same name updates its existing entry instead of adding
    // another.
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"1");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"check1"), u"0");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt1"), u"");

    Record(u"8800002", u"other", 0);
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt2"), u"");
}

TEST_F(RememberedAccountsTest, RecordingComparesExactlyDeletingIgnoresCase)
{
    // Language and skin style are taken from the global settings at the moment of recording. The
    // style is changed between the two records, and the second one must carry it.
    g_nLanguage = 2;
    Record(u"Trader", u"pw", 1);
    CUserUsageHabit::GetInstance()->SetTheme(1);
    Record(u"trader", u"pw", 1);
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"2");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name2"), u"trader");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"lang2"), u"2");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"style2"), u"1");

    // Equal login times keep the reading order, so the first match is "Trader"
    // whichever second each record fell in.
    WritePrivateProfileStringW(u"account", u"lasttime1", u"1700000000", GetUserIniPath());
    WritePrivateProfileStringW(u"account", u"lasttime2", u"1700000000", GetUserIniPath());
    // Both names match when case is ignored, yet one call removes one entry: the first in list
    // order.
    EXPECT_EQ(DeleteAccountFromUserIni(u"TRADER"), 1);
    AccountList list;
    LoadAccountList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].strName, u"trader");

    // Deleting an unknown name still reports 1, but must leave the file text exactly as it was.
    const std::string before = UserIni();
    EXPECT_EQ(DeleteAccountFromUserIni(u"nobody"), 1);
    EXPECT_EQ(UserIni(), before);

    EXPECT_EQ(DeleteAccountFromUserIni(u"trader"), 1);
    // Removing the last account removes the section itself, not just its keys.
    EXPECT_FALSE(IniSectionExists(GetUserIniPath(), u"account"));
}

TEST_F(RememberedAccountsTest, NothingIsRecordedWithoutAUserOrWithAnUnsafeName)
{
    // No current user has been set at this point, so the save returns 0.
    EXPECT_EQ(Cfg()->SaveAccountToUserIni(), 0);
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"ok", CString(), 1));
    // Written as it stands, this name would end its own line and open a second account section
    // with a count of 99. The save must refuse it although a valid current user is set.
    m_login.name = u"evil\r\n[account]\r\ncount=99";
    EXPECT_EQ(Cfg()->SaveAccountToUserIni(), 0);
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"<none>");
}

TEST_F(RememberedAccountsTest, DamagedCountIsBounded)
{
    // The count promises two billion entries while only one exists. The load must come back with
    // that single entry instead of trusting the number.
    WriteUserIni("[account]\r\ncount=2000000000\r\nname1=a\r\nlasttime1=5\r\n");
    AccountList list;
    LoadAccountList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].strName, u"a");
}

TEST_F(RememberedAccountsTest, AThousandAccountsAreReadInOneVisitToTheFile)
{
    std::string text = "[account]\r\ncount=1000\r\n";
    for (int i = 1; i <= 1000; ++i) {
        const std::string n = std::to_string(i);
        // The login time equals the entry number, so the file runs from oldest to newest, the
        // opposite of the order expected from the load.
        text += "name" + n + "=user" + n + "\r\nlasttime" + n + "=" + n + "\r\ncheck" + n + "=1\r\nlang" + n +
            "=2\r\nstyle" + n + "=1\r\nencrypt" + n + "=0011223344556677\r\n";
    }
    WriteUserIni(text);
    // The counter is compared as a difference, since writing the file and the fixture's setup may
    // already have moved it.
    const uint64_t visits = GetProfileFileVisits();
    AccountList list;
    LoadAccountList(list);
    // One visit finds the section and reads it.
    EXPECT_EQ(GetProfileFileVisits() - visits, 1u);
    ASSERT_EQ(list.size(), 1000u);
    // Entry 1000 has the latest time and comes first, which leaves entry 1 at the back.
    EXPECT_EQ(list.front().strName, u"user1000");
    EXPECT_EQ(list.front().nLastTime, 1000);
    EXPECT_EQ(list.back().strEncrypt, u"0011223344556677");
}

TEST_F(RememberedAccountsTest, LastLoginInfoAndSkinStyle)
{
    struct
    {
        const char* style;
        int expected;
    } cases[] = {{"0", 0}, {"1", 1}, {"5", 1}, {"-1", 1}};
    // A style of 0 stays 0, and the other values tried, 5 and -1 included, become 1.
    for (const auto& c : cases) {
        WriteUserIni(std::string("[INFO]\r\nnStyle=") + c.style +
                     "\r\n[REAL]\r\nname=r1\r\nnCheck=1\r\n[DEMO]\r\nname=d1\r\n");
        EXPECT_EQ(Cfg()->LoadLastLoginInfo(), 1);
        EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), c.expected) << c.style;
    }
    // These values come from the last pass of the loop. The DEMO section has no nCheck key, so its
    // remember flag reads as 0.
    EXPECT_EQ(Cfg()->m_strLastRealUser, u"r1");
    EXPECT_EQ(Cfg()->m_strLastDemoUser, u"d1");
    EXPECT_EQ(Cfg()->m_nRealRemember, 1);
    EXPECT_EQ(Cfg()->m_nDemoRemember, 0);
}

TEST_F(RememberedAccountsTest, ExitSaveRecordsTheAccountAndTheLastEnvironment)
{
    WriteUserIni("[INFO]\r\nnLang=0\r\n");
    ASSERT_EQ(Store()->OpenDb(u"henry"), 1);
    m_login.name = u"henry";
    m_login.password = u"pw";
    // The current user is set with an empty password, yet the file must end up with "pw". That
    // shows the exit save takes the password from the login source.
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"henry", CString(), 1));
    // The flag and the environment name have to be in place before Release, which does the saving.
    Cfg()->m_bLoginRecorded = 1;
    Cfg()->m_strLastEnv = u"demo";
    Cfg()->Release();
    EXPECT_EQ(Ini("UserData/User.ini", u"INFO", u"LastEnv"), u"demo");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"henry");
    EXPECT_EQ(DesDecryptFromHex(Ini("UserData/User.ini", u"account", u"encrypt1")), u"pw");
}

} // namespace
