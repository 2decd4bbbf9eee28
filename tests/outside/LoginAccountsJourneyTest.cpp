// The login window's account box: after two accounts have logged in, a click
// on the box's arrow lists both, and one is deleted from the list by its
// delete mark (after the window asks); it stays gone after a restart. A
// remembered-accounts file too large to be read is set aside, and the
// accounts are remembered again in a new one.
#include "driver/Journey.h"

#include <filesystem>
#include <fstream>

using namespace outside;

namespace {
constexpr int kLoginAnswerMs = 20000;
constexpr const char* kAccountList = "CComboBox::CListWnd";
} // namespace

class LoginAccountsJourney : public Journey
{
protected:
    // Logs an account in (answering the questions of its first use), then
    // quits through the menu; starts the program first unless its login
    // window is showing already.
    bool LogInAndQuit(const std::string& account, const std::string& password, bool start = true)
    {
        if ((start && !Launch()) || !LogIn(account, password)) return false;
        if (!WaitUntil([](const Census& c) {
                return c.Find(kFirstUseSettings) || (c.Find(kMainWindow) && !c.Find(kLoginWindow));
            }))
            return false;
        if (census.Find(kFirstUseSettings) && !AnswerFirstUse(true)) return false;
        return WaitMainFrame() && QuitThroughMenu();
    }
    // Clicks the account box's arrow; true once its list shows the account.
    bool OpenAccountList(const std::string& shows)
    {
        if (!WaitWindow(kLoginWindow)) return false;
        const CensusWindow* box = census.Find(kAccountBox);
        if (!box) return false;
        screen.Click(box->rect.Right() - 8, box->rect.CenterY());
        return WaitText(shows, kAccountList, kLoginAnswerMs).has_value();
    }
};

TEST_F(LoginAccountsJourney, TheArrowListsTheRememberedAccountsAndOneIsDeleted)
{
    ASSERT_TRUE(LogInAndQuit("demo01", "Demo#2024"));
    ASSERT_TRUE(LogInAndQuit("demo02", "Demo#2025"));

    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenAccountList("demo01")) << census.Dump();
    EXPECT_TRUE(census.Text("demo02", kAccountList).has_value());
    SavePicture("list");

    // The delete mark at the end of demo01's entry; the window asks first.
    const CensusText entry = *census.Text("demo01", kAccountList);
    const CensusWindow* list = census.Find(kAccountList);
    ASSERT_TRUE(list);
    screen.Click(list->rect.Right() - 12, entry.rect.CenterY());
    const auto ask = WaitWindow(kMessageBox, kLoginAnswerMs);
    ASSERT_TRUE(ask) << census.Dump();
    EXPECT_EQ(ask->text, "删除账号");
    const CensusWindow* yes = census.Control(kMessageBoxFirst);
    ASSERT_TRUE(yes);
    ClickAt(yes->rect);
    ASSERT_TRUE(WaitGone(kMessageBox));
    EXPECT_TRUE(WaitUntil(
        [&](const Census&) { return program->ReadFile("UserData/User.ini").find("demo01") == std::string::npos; }));

    ASSERT_TRUE(OpenAccountList("demo02"));
    EXPECT_FALSE(census.Text("demo01", kAccountList).has_value());
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kAccountList));

    // Started again, the list holds only the account that is left.
    ASSERT_TRUE(LogInAndQuit("demo02", "Demo#2025", false));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenAccountList("demo02"));
    EXPECT_FALSE(census.Text("demo01", kAccountList).has_value());
}

TEST_F(LoginAccountsJourney, AnOversizedAccountsFileIsSetAsideAndTheAccountRememberedAnew)
{
    // A User.ini past what the program reads (5 MiB), naming an account of
    // its own: it is never read, so that account is not offered.
    ASSERT_TRUE(program->Prepare(*dealer));
    const std::string userIni = program->File("UserData/User.ini");
    std::filesystem::create_directories(program->File("UserData"));
    {
        std::ofstream out(userIni, std::ios::binary | std::ios::trunc);
        out << "[account]\r\ncount=1\r\nname1=demo02\r\n";
        const std::string filler = "; " + std::string(1022, '#') + "\r\n";
        for (int i = 0; i < 5 * 1024; ++i) out << filler;
    }
    const auto bigSize = std::filesystem::file_size(userIni);
    ASSERT_GT(bigSize, 4u << 20);

    ASSERT_TRUE(LogInAndQuit("demo01", "Demo#2024"));
    // The big file is kept aside as it was; a new one remembers the account.
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(userIni + ".damaged", ec), bigSize) << ec.message();
    const std::string fresh = program->ReadFile("UserData/User.ini");
    EXPECT_LT(fresh.size(), 4096u);
    EXPECT_NE(fresh.find("demo01"), std::string::npos) << fresh.substr(0, 400);

    // Started again, the login window offers it.
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenAccountList("demo01")) << census.Dump();
    EXPECT_FALSE(census.Text("demo02", kAccountList).has_value());
}
