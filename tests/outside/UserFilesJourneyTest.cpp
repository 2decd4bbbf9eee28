// What a person's own files keep between runs: a password the login window
// was asked to remember fills its box after a restart and lies in the
// program's folder only as cipher text; a settings store of the account that
// was damaged meanwhile is set aside whole, and the login goes on with a
// fresh one; the display time zone chosen on the status bar holds.
#include "driver/Journey.h"

#include <filesystem>
#include <fstream>
#include <ctime>
#include <regex>

using namespace outside;
namespace fs = std::filesystem;

namespace {

// The files of the folder whose bytes hold the text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.file_size() > (16u << 20)) continue;
        if (ReadText(e.path().string()).find(text) != std::string::npos) found.push_back(e.path().string());
    }
    return found;
}

// The status bar's clock ("2026-12-18 04:51:41") shows the hour of the zone
// (the demo dealer's clock is the machine's).
bool ClockShowsZone(const Census& c, int zone)
{
    static const std::regex clock(R"(\d{4}-\d{2}-\d{2} (\d{2}):\d{2}:\d{2})");
    const std::time_t now = std::time(nullptr);
    for (const CensusText& t : c.TextsIn(c.Find(kStatusBar) ? c.Find(kStatusBar)->rect : Rect{})) {
        std::smatch m;
        if (!std::regex_match(t.text, m, clock)) continue;
        const int hour = std::stoi(m[1].str());
        // The clock may have been drawn up to a minute before the census.
        for (const std::time_t at : {now, now - 60}) {
            std::tm utc{};
            gmtime_r(&at, &utc);
            if (hour == (utc.tm_hour + zone + 24) % 24) return true;
        }
    }
    return false;
}

} // namespace

using UserFilesJourney = Journey;

TEST_F(UserFilesJourney, ARememberedPasswordIsKeptEncipheredAndADamagedStoreIsSetAside)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(TypeLogin(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(ClickText("记住我"));
    ASSERT_TRUE(ClickLogin());
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame());
    ASSERT_TRUE(QuitThroughMenu());

    // The account is remembered with its password as upper-case hexadecimal
    // cipher text, whole 8-byte blocks; the password itself is in no file.
    EXPECT_EQ(program->IniValue("UserData/User.ini", "account", "name1"), kDemoAccount);
    EXPECT_EQ(program->IniValue("UserData/User.ini", "account", "check1"), "1");
    const std::string cipher = program->IniValue("UserData/User.ini", "account", "encrypt1");
    EXPECT_TRUE(std::regex_match(cipher, std::regex("([0-9A-F]{16})+"))) << cipher;
    EXPECT_EQ(FilesHolding(program->Folder(), kDemoPassword), std::vector<std::string>{});

    // The account's settings store is damaged while the program is away.
    const std::string store = program->File(std::string("UserData/") + kDemoAccount + "/ClientStore.db");
    ASSERT_TRUE(fs::exists(store));
    std::string garbage(64 * 1024, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131) ^ (i >> 7));
    {
        std::ofstream out(store, std::ios::binary | std::ios::trunc);
        out << garbage;
    }

    // Started again, the login window fills in the password it remembered;
    // the login needs only the button.
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        for (const CensusWindow& w : c.Windows())
            if (w.secret == static_cast<int>(std::string(kDemoPassword).size())) return true;
        return false;
    })) << census.Dump();
    ASSERT_TRUE(ClickLogin());
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    SavePicture("fresh-store");
    ASSERT_TRUE(QuitThroughMenu());

    // The damaged store is kept aside as it was; the account has a sound one.
    EXPECT_EQ(ReadText(store + ".corrupt"), garbage);
    EXPECT_EQ(ReadText(store).substr(0, 16), std::string("SQLite format 3\0", 16));
}

// The display time zone chosen on the status bar: every zone of its list can
// be reached (the list opens where it fits on the screen, above the box at
// the bottom of the frame), the clock moves by the zones' difference, and the
// zone holds after a restart.
TEST_F(UserFilesJourney, EveryDisplayZoneCanBeChosenAndTheChosenOneHoldsAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    auto zoneBox = [](const Census& c) -> const CensusWindow* {
        for (const CensusWindow& w : c.Windows())
            if (w.cls == kDropDown && w.text.rfind("GMT", 0) == 0) return &w;
        return nullptr;
    };
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return zoneBox(c) != nullptr; }));
    const std::string before = zoneBox(census)->text;
    ASSERT_EQ(before, "GMT+8(北京,香港)");

    // The list shows every zone on the screen; Tokyo, one hour on, is chosen.
    const CensusWindow box = *zoneBox(census);
    screen.Click(box.rect.Right() - 8, box.rect.CenterY());
    ASSERT_TRUE(WaitWindow(kDropDownList));
    const CensusWindow list = *census.Find(kDropDownList);
    EXPECT_GE(list.rect.y, 0);
    EXPECT_LE(list.rect.y + list.rect.h, screen.Height()) << "the list runs past the screen's bottom";
    ASSERT_TRUE(ClickText("GMT+9(东京)", kDropDownList));
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* b = zoneBox(c);
        return b && b->text == "GMT+9(东京)";
    }));
    // The status bar's clock shows the time of Tokyo.
    EXPECT_TRUE(WaitUntil([](const Census& c) { return ClockShowsZone(c, 9); })) << census.Dump();
    SavePicture("tokyo");

    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* b = zoneBox(c);
        return b && b->text == "GMT+9(东京)";
    })) << census.Dump();
    EXPECT_EQ(program->IniValue(std::string("UserData/") + kDemoAccount + "/setting.ini", "GMT", "TimeZone"), "9");
}
