// A newer client at the dealer: the login window asks whether to update, and
// a person who says no logs in as before. A forced update only tells; where
// no updater is installed beside the program, the person is told that too
// and the login goes on, since ending the program would leave nothing to use.
// The demo dealer's version service answers a newer version to the company
// numbers 9001 (offered) and 9002 (forced).
#include "driver/Journey.h"

using namespace outside;

class VersionJourney : public Journey
{
protected:
    // The program folder names the company the dealer answers for.
    void UseCompany(const std::string& id)
    {
        ASSERT_TRUE(program->Prepare(*dealer));
        std::string ini = program->ReadFile("config/zqclt.ini");
        const size_t at = ini.find("login-companyid=");
        ASSERT_NE(at, std::string::npos);
        const size_t end = ini.find_first_of("\r\n", at);
        ini.replace(at, end - at, "login-companyid=" + id);
        ASSERT_TRUE(WriteText(program->File("config/zqclt.ini"), ini));
    }

    // The box with the text, answered with the button; true once the text
    // has gone (another box may follow it).
    bool AnswerBox(const std::string& text, const std::string& button)
    {
        if (!WaitUntil([&](const Census& c) { return !c.TextsContaining(text, kMessageBox).empty(); })) return false;
        SavePicture("box");
        return ClickButton(button) &&
            WaitUntil([&](const Census& c) { return c.TextsContaining(text, kMessageBox).empty(); });
    }
};

TEST_F(VersionJourney, AnOfferedUpdateDeclinedAndAForcedOneWithoutUpdaterLetTheLoginGoOn)
{
    ASSERT_NO_FATAL_FAILURE(UseCompany("9001"));
    ASSERT_TRUE(Launch());
    const auto box = WaitWindow(kMessageBox);
    ASSERT_TRUE(box) << "no update is offered";
    EXPECT_EQ(box->text, "版本更新");
    ASSERT_TRUE(AnswerBox("发现新版本，是否立即更新？", "取消")) << census.Dump();
    ASSERT_TRUE(WaitGone(kMessageBox));
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    // The release notes are written beside the program, as text.
    EXPECT_NE(program->ReadFile("updateInfo.html").find("&lt;b&gt;New&lt;/b&gt;"), std::string::npos);
    ASSERT_TRUE(QuitThroughMenu());

    ASSERT_NO_FATAL_FAILURE(UseCompany("9002"));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitUntil([](const Census& c) { return !c.TextsContaining("必须更新", kMessageBox).empty(); }))
        << census.Dump();
    // Only telling: no way to say no.
    EXPECT_TRUE(census.TextsContaining("取消", kMessageBox).empty()) << census.Dump();
    ASSERT_TRUE(AnswerBox("必须更新", "确定"));
    ASSERT_TRUE(AnswerBox("更新程序无法启动", "确定")) << census.Dump();
    ASSERT_TRUE(WaitGone(kMessageBox));
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
}
