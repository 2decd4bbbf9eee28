// A person has the program start with the desktop session: 设置 → 开机自动启动
// → 确定 puts an entry among the session's autostart entries that starts this
// program; a restart keeps it and offers the box ticked, so that a click
// clears it, and 确定 takes the entry away.
#include "driver/PageSteps.h"
#include "driver/Readings.h"

#include <filesystem>

using namespace outside;

namespace {

class AutoStartJourney : public PageJourney
{
protected:
    // 设置 → 常规 → a click on 开机自动启动 → 确定.
    bool ClickAutoStart()
    {
        if (!OpenSystemSettings()) return false;
        // The tab's name is padded with spaces.
        if (!WaitUntil([](const Census& c) { return !c.TextsContaining("常规", kSystemSettings).empty(); }))
            return false;
        ClickAt(census.TextsContaining("常规", kSystemSettings).front().rect);
        return ClickText("开机自动启动", kSystemSettings) && ConfirmSystemSettings();
    }
};

} // namespace

TEST_F(AutoStartJourney, StartingWithTheSessionIsSwitchedOnAndOffInTheSettings)
{
    ASSERT_TRUE(StartFirstTime());
    // The entry is named by the client ini's autorun name.
    const std::string name = program->IniValue("config/zqsvr.ini", "system", "autorun_name");
    ASSERT_FALSE(name.empty());
    const std::string entry = program->Home() + "/config/autostart/" + name + ".desktop";
    ASSERT_FALSE(std::filesystem::exists(entry)) << "an entry before the box was ticked";

    ASSERT_TRUE(ClickAutoStart()) << census.Dump();
    // The entry starts the program of this folder.
    const std::string text = ReadText(entry);
    EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec="), std::string::npos) << text;
    EXPECT_NE(text.find(program->Folder()), std::string::npos) << "the entry starts another program:\n" << text;
    EXPECT_EQ(program->IniValue("config/zqsvr.ini", "system", "autorun"), "1");

    // After a restart the entry is there and the box is ticked: one click
    // clears it.
    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(std::filesystem::exists(entry));
    ASSERT_TRUE(ClickAutoStart()) << census.Dump();
    EXPECT_FALSE(std::filesystem::exists(entry)) << "the entry stayed after the box was cleared";
    EXPECT_EQ(program->IniValue("config/zqsvr.ini", "system", "autorun"), "0");
}
