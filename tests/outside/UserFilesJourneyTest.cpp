// What a person's own files keep between runs: a password the login window
// was asked to remember fills its box after a restart and lies in the
// program's folder only as cipher text; a settings store of the account that
// was damaged meanwhile is set aside whole, and the login goes on with a
// fresh one.
#include "driver/Journey.h"

#include <filesystem>
#include <fstream>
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
