/*
 * Tests the settings kept for each user in UserData/<name>/setting.ini, reached through free
 * functions and through the CUserUsageHabit singleton, which also mirrors some values in memory
 * and notifies observers. The file is found from the configuration's current user name at each
 * call, so a test has to log in before anything can be stored. Without a usable name, reads give
 * defaults and writes reach no file. Several tests change the file past the singleton to show
 * whether a value comes from the mirror or from disk.
 */
#include "core/UserUsageHabit.h"

#include "win/AppFolder.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using HabitObserver = testsupport::MessageRecorder;

class UserUsageHabitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the next use build the client configuration again, so it can pick up an ini that a
        // test writes into its own folder.
        CClientConfig::DestroyInstance();
        NoUser();
        // The singleton lives for the process: start every test from its
        // initial mirrors.
        Habit()->ResetMirrors();
    }
    void TearDown() override
    {
        NoUser();
        CClientConfig::DestroyInstance();
    }
    static CUserUsageHabit* Habit() { return CUserUsageHabit::GetInstance(); }
    // An empty name is what logged out means here: the settings path is then empty too.
    static void NoUser() { CConfig::GetInstance()->m_strUserName.Empty(); }
    // A failed ASSERT leaves only this helper; the calling test carries on without the user, with
    // the failure recorded.
    static void LogIn(const char16_t* name) { ASSERT_TRUE(CConfig::GetInstance()->SetCurrentUser(name, u"", 0)); }
    std::string SettingFile(const std::string& user = "alice") const
    {
        return m_home.file("UserData/" + user + "/setting.ini");
    }
    std::string Setting() const { return testsupport::ReadFile(SettingFile()); }

    testsupport::TempAppFolder m_home;
};

} // namespace

TEST_F(UserUsageHabitTest, BeforeALoginReadersGiveDefaultsAndWritersWriteNothing)
{
    testsupport::WriteFile(m_home.file("config/zqclt.ini"), "[CONFIGVALUE]\r\ngmt-timezone=8\r\n");
    // A stray file directly under UserData must not be taken for a user's file.
    testsupport::WriteFile(m_home.file("UserData/setting.ini"), "[MZSM]\r\nNotShowAgain=1\r\n[GMT]\r\nTimeZone=3\r\n");
    EXPECT_TRUE(GetUserSettingPath().IsEmpty());
    EXPECT_FALSE(HasUserFolder());
    EXPECT_TRUE(NeedFirstUseDefaultSetting());
    EXPECT_FALSE(HasStoredChartMode());
    EXPECT_FALSE(GetMzsmNotShowAgain());
    // The client ini says 8 and the stray file 3, so the result tells which one was read.
    EXPECT_EQ(GetTimeZoneGmt(), 8) << "the client ini's default";
    // The 9s show that all three outputs are overwritten even without a user. The mini grid reader
    // below does the opposite: it returns false and keeps the caller's values.
    int theme = 9, chart = 9, colour = 9;
    GetDefaultModeSettings(theme, chart, colour);
    EXPECT_EQ(theme + chart + colour, 0);
    bool b[6] = {true, true, true, true, true, true};
    EXPECT_FALSE(GetMiniGridTitleSettings(b[0], b[1], b[2], b[3], b[4], b[5]));
    EXPECT_TRUE(b[0] && b[5]) << "outputs untouched";
    EXPECT_EQ(Habit()->GetKLineViewCount(1), 2);
    EXPECT_EQ(Habit()->GetFenShiViewCount(1), 1);
    EXPECT_EQ(GetUserSettingInt(u"MainGrid", u"LeftFrameWidth", 400), 400);
    EXPECT_EQ(GetUserSettingString(u"X", u"Y", u"dflt"), u"dflt");

    // Comparing the whole text catches a write of any key to the stray file, not just of those set
    // here.
    const std::string before = testsupport::ReadFile(m_home.file("UserData/setting.ini"));
    SetUserSettingInt(u"MainGrid", u"LeftFrameWidth", 500);
    SetTimeZoneGmt(-5);
    Habit()->SetTheme(1);
    EXPECT_EQ(testsupport::ReadFile(m_home.file("UserData/setting.ini")), before);
    EXPECT_EQ(Habit()->GetTheme(), 1) << "the object still takes the value";
}

TEST_F(UserUsageHabitTest, ANameThatCouldLeaveUserDataIsRefusedAndNeverNamesAFile)
{
    for (const char16_t* name : {u"..", u"../evil", u"a/b", u"a\\b", u"x\ty", u"."}) {
        EXPECT_FALSE(CConfig::GetInstance()->SetCurrentUser(name, u"", 0));
        // Even when set behind the configuration's back, it names no folder.
        CConfig::GetInstance()->m_strUserName = name;
        EXPECT_TRUE(GetUserSettingPath().IsEmpty());
        // Had the write landed where the read looks, the read would give 1 and not its default 0.
        SetUserSettingInt(u"S", u"K", 1);
        EXPECT_EQ(GetUserSettingInt(u"S", u"K", 0), 0);
    }
    // These are the places the bad names would lead to from UserData: "../evil" to a folder beside
    // it, ".." to a setting.ini in the program folder, and "." to one directly in UserData.
    EXPECT_FALSE(fs::exists(m_home.file("evil")));
    EXPECT_FALSE(fs::exists(m_home.file("setting.ini")));
    EXPECT_FALSE(fs::exists(m_home.file("UserData/setting.ini")));
}

TEST_F(UserUsageHabitTest, DisplayModeSettersWriteTheFileAndPostCode181)
{
    LogIn(u"alice");
    HabitObserver observer;
    Habit()->AddObserver(observer.m_hWnd);
    EXPECT_TRUE(NeedFirstUseDefaultSetting());

    // Taken before the setters run, as the lower bound for the LastTime they store.
    const long long before = static_cast<long long>(std::time(nullptr));
    Habit()->SetChartMode(2);
    Habit()->SetTheme(1);
    Habit()->SetUpDownColorMode(1);
    // The notices are posted, not delivered inside the setters, so the test has to wait for them
    // before comparing their order.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return observer.got.size() == 3; }));
    // Each notice says which mode changed.
    EXPECT_EQ(observer.got, (std::vector<std::pair<WPARAM, LPARAM>>{{DC_DISPLAY_MODE, DISPLAY_MODE_CHART_LAYOUT},
                                                                    {DC_DISPLAY_MODE, DISPLAY_MODE_THEME},
                                                                    {DC_DISPLAY_MODE, DISPLAY_MODE_UPDOWN_COLOURS}}));
    EXPECT_TRUE(fs::is_directory(m_home.file("UserData/alice"))) << "the writer creates the folder";
    // The file holds a power of two, not the index: 0, 1 and 2 are stored as 1, 2 and 4, and the
    // reader turns them back.
    EXPECT_EQ(GetUserSettingString(u"DefaultMode", u"ChartMode", u""), u"4");
    EXPECT_EQ(GetUserSettingString(u"DefaultMode", u"Theme", u""), u"1");
    const long long lastTime = std::stoll(GetUserSettingString(u"DefaultMode", u"LastTime", u"0").ToUtf8());
    EXPECT_GE(lastTime, before);
    EXPECT_LE(lastTime, before + 60);

    int theme = 0, chart = 0, colour = 0;
    GetDefaultModeSettings(theme, chart, colour);
    EXPECT_EQ(theme, 1);
    EXPECT_EQ(chart, 2);
    EXPECT_EQ(colour, 1);
    EXPECT_TRUE(HasStoredChartMode());

    // The next start reads them back before anything is shown.
    Habit()->ResetMirrors();
    // The mirrors were just reset, so the values checked next can only have come from the file.
    Habit()->LoadDisplayModes();
    EXPECT_EQ(Habit()->GetTheme(), 1);
    EXPECT_EQ(Habit()->GetChartMode(), 2);
    EXPECT_EQ(Habit()->GetUpDownColorMode(), 1);

    // Chart mode values: the setter writes 1, 2, 4 and refuses any other index.
    struct Case
    {
        int index;
        const char16_t* stored;
        int back;
    };
    // Order matters: index 7 is refused, so it must follow index 1 and find that case's stored 2
    // still there.
    for (const Case& c : {Case{0, u"1", 0}, Case{1, u"2", 1}, Case{7, u"2", 1}}) {
        Habit()->SetChartMode(c.index);
        EXPECT_EQ(GetUserSettingString(u"DefaultMode", u"ChartMode", u""), c.stored);
        GetDefaultModeSettings(theme, chart, colour);
        EXPECT_EQ(chart, c.back);
        EXPECT_TRUE(HasStoredChartMode());
    }
    SetUserSettingInt(u"DefaultMode", u"ChartMode", 3);
    // The key exists, but 3 is none of the stored forms 1, 2 and 4, so it does not count as a
    // chart mode.
    EXPECT_FALSE(HasStoredChartMode());

    // The first-use dialog is due until the disclaimer choice is stored too.
    EXPECT_TRUE(NeedFirstUseDefaultSetting());
    // Storing false is enough, because the dialog depends on a choice being present and not on
    // what it is. ChartMode still holds the invalid 3 at this point, which does not keep the
    // dialog due.
    SetMzsmNotShowAgain(false);
    EXPECT_FALSE(NeedFirstUseDefaultSetting());
    EXPECT_FALSE(GetMzsmNotShowAgain());
    SetMzsmNotShowAgain(true);
    EXPECT_TRUE(GetMzsmNotShowAgain());

    // The user's folder is taken at every call: another user starts afresh.
    LogIn(u"bob");
    EXPECT_TRUE(NeedFirstUseDefaultSetting());
    EXPECT_FALSE(HasStoredChartMode());
    observer.DestroyWindow();
}

TEST_F(UserUsageHabitTest, DisclaimerTimeZoneAndMiniGrid)
{
    LogIn(u"carol");
    // The mini grid writer does not create the folder.
    SetMiniGridTitleSettings(true, false, true, false, true, false);
    // Logging in does not create the folder either; it appears with the first writer that makes
    // it.
    EXPECT_FALSE(fs::exists(m_home.file("UserData/carol")));

    Habit()->SetMzsmLastTime();
    // The flag is 1 after this user's first call and 0 after the next, so it has to be read before
    // calling again.
    EXPECT_EQ(Habit()->m_bFirstMzsm, 1);
    Habit()->SetMzsmLastTime();
    EXPECT_EQ(Habit()->m_bFirstMzsm, 0);

    // The same call that stored nothing above succeeds now, because SetMzsmLastTime() has created
    // the folder. The alternating values would reveal two neighbouring settings being swapped.
    SetMiniGridTitleSettings(true, false, true, false, true, false);
    bool b[6] = {};
    EXPECT_TRUE(GetMiniGridTitleSettings(b[0], b[1], b[2], b[3], b[4], b[5]));
    EXPECT_TRUE(b[0] && !b[1] && b[2] && !b[3] && b[4] && !b[5]);

    SetTimeZoneGmt(-5);
    EXPECT_EQ(GetTimeZoneGmt(), -5);
    SetMainGridViewShow(0, false);
    SetMainGridViewShow(1, true);
    SetMainGridViewShow(2, false);
    // Each default is the opposite of the expected value, so a key that was not written fails the
    // check.
    EXPECT_EQ(GetUserSettingInt(u"MainGrid", u"ReportViewShow", 1), 0);
    EXPECT_EQ(GetUserSettingInt(u"MainGrid", u"FenbiViewShow", 0), 1);
    EXPECT_EQ(Setting().find("[MainGrid]"), Setting().rfind("[MainGrid]"));
}

TEST_F(UserUsageHabitTest, FloatPaneSizeIsRaisedToItsMinimumAndWrittenOnlyWhenChanged)
{
    LogIn(u"dave");
    // Both sizes are below the minimum and are raised to 1130 by 320 before the comparison with
    // the current size.
    Habit()->SetFloatPaneSize(1000, 200);
    EXPECT_FALSE(fs::exists(SettingFile("dave"))) << "the minimum equals the initial size: nothing changed";
    // Moves the size off the minimum, so that the next call is a real change and gets written.
    Habit()->SetFloatPaneSize(1500, 400);
    Habit()->SetFloatPaneSize(1000, 200);
    EXPECT_EQ(Habit()->m_nFloatWidth, 1130);
    EXPECT_EQ(Habit()->m_nFloatHeight, 320);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatWidth", 0), 1130);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatHeight", 0), 320);
    // Same sizes again: the file is not touched (an edit made meanwhile stays).
    SetUserSettingInt(u"IndentInfo", u"FloatWidth", 1);
    // The comparison is with the members, not with the file, so the 1 put there directly survives.
    Habit()->SetFloatPaneSize(1130, 320);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatWidth", 0), 1);
}

TEST_F(UserUsageHabitTest, ChartPaneCountsIndicatorsAndFlags)
{
    LogIn(u"erin");
    SetUserSettingInt(u"tickChart", u"ViewCount2", 7);
    SetUserSettingInt(u"klineChart", u"ViewCount3", 4);
    // The stored 7 is out of range, so the getter gives 2 and puts that in the mirror, while the
    // file keeps its 7.
    EXPECT_EQ(Habit()->GetTickViewCount(2), 2);
    // One array mirrors the counts of several chart kinds: tick view 2 is at index 10, K-line view
    // 3 at index 3.
    EXPECT_EQ(Habit()->m_nViewCount[10], 2);
    EXPECT_EQ(Habit()->GetKLineViewCount(3), 4);
    EXPECT_EQ(Habit()->m_nViewCount[3], 4);
    // Views 0 and 5 do not exist, so the getters fall back to the default of their kind, 2 for
    // K-line and 1 for the other.
    EXPECT_EQ(Habit()->GetKLineViewCount(0), 2);
    EXPECT_EQ(Habit()->GetFenShiViewCount(5), 1);
    // Only the presence of the key counts here: the out-of-range 7 still gives true.
    EXPECT_TRUE(HasChartViewCount(CHART_TICK, 2));
    EXPECT_FALSE(HasChartViewCount(CHART_TICK, 1));
    EXPECT_FALSE(HasChartViewCount(3, 2));

    Habit()->SetTickViewCount(2, 6); // count out of range: ignored
    EXPECT_EQ(GetUserSettingInt(u"tickChart", u"ViewCount2", 0), 7);
    Habit()->SetTickViewCount(5, 3); // view out of range: ignored
    EXPECT_FALSE(HasChartViewCount(CHART_TICK, 1));
    Habit()->SetTickViewCount(2, 3);
    EXPECT_EQ(Habit()->GetTickViewCount(2), 3);
    // Written past the object, which leaves its mirror at 3 while the file says 1.
    SetUserSettingInt(u"tickChart", u"ViewCount2", 1);
    Habit()->SetTickViewCount(2, 3); // equal to the mirror: not written
    EXPECT_EQ(GetUserSettingInt(u"tickChart", u"ViewCount2", 0), 1);

    EXPECT_FALSE(HasMainChartIndicator(1));
    EXPECT_TRUE(GetMainChartIndicator(1).IsEmpty());
    SetUserSettingString(u"klineChart", u"ZhuTuZhiBiao1", u"BOLL");
    EXPECT_TRUE(HasMainChartIndicator(1));
    EXPECT_EQ(GetMainChartIndicator(1), u"BOLL");
    EXPECT_FALSE(HasMainChartIndicator(5));

    // The key is built from the view and the pane, giving FuTuZhiBiao2_3, and the section from the
    // chart kind. The same view and pane under CHART_KLINE is therefore still unset.
    SetSubChartIndicator(CHART_FENSHI, 2, 3, u"MACD");
    EXPECT_EQ(GetUserSettingString(u"fenshiChart", u"FuTuZhiBiao2_3", u""), u"MACD");
    EXPECT_TRUE(HasSubChartIndicator(CHART_FENSHI, 2, 3));
    EXPECT_EQ(GetSubChartIndicator(CHART_FENSHI, 2, 3), u"MACD");
    EXPECT_FALSE(HasSubChartIndicator(CHART_KLINE, 2, 3));
    SetSubChartIndicator(3, 2, 3, u"X");
    SetSubChartIndicator(CHART_FENSHI, 2, 5, u"X");
    EXPECT_EQ(Setting().find("FuTuZhiBiao2_5"), std::string::npos);
    EXPECT_TRUE(GetChartSectionName(3).IsEmpty());

    // A view that does not exist hands the default back untouched, 7. For a valid view the result
    // is reduced to 0 or 1, even when it comes from the default, so the next line gets 1.
    EXPECT_EQ(GetChartFlag(5, u"Linkage", 7), 7);
    EXPECT_EQ(GetChartFlag(1, u"Linkage", 7), 1);
    SetChartFlag(2, u"JYX", false);
    EXPECT_EQ(GetChartFlag(2, u"JYX", 1), 0);
    SetChartValue(4, u"MinuteType", 15);
    // Unlike a flag, a chart value comes back as the number stored.
    EXPECT_EQ(GetChartValue(4, u"MinuteType", -1), 15);
    EXPECT_EQ(GetChartValue(0, u"MinuteType", -1), -1);
    SetChartFlag(0, u"JYX", true);
    SetChartValue(5, u"MinuteType", 1);
    EXPECT_EQ(Setting().find("[Chart0]"), std::string::npos);
    EXPECT_EQ(Setting().find("[Chart5]"), std::string::npos);
}
