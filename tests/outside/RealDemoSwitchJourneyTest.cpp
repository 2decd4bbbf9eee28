// A phone user's two accounts, one demo and one real, with one password:
// from the top bar (模拟账户 → 真实) the demo customer goes over to the real
// account without the login window, the bar then names the real account, and
// back again (真实账户 → 模拟). The next start offers the account last used,
// in the environment it belongs to. A phone user whose real account is only
// offered binds it on the way over, with that account's password, and on the
// way back confirms the demo account's password. A real customer without a
// demo account picks one of the demo accounts offered and gives its password;
// one with none offered gets a new demo account, which the next start offers.
#include "driver/Journey.h"
#include "driver/Readings.h"

using namespace outside;

namespace {

// The dealer's phone user 13700137000: demo03 and the real 81000001 are
// bound to it, both with the same password.
constexpr const char* kDemo = "demo03";
constexpr const char* kReal = "81000001";
constexpr const char* kPassword = "Demo#2027";
constexpr int kSwitchMs = 30000;
// The dealer's phone user 13600136000: demo04 bound, the real 81000002
// offered for binding, each with a password of its own.
constexpr const char* kDemoToBind = "demo04";
constexpr const char* kDemoToBindPassword = "Demo#2028";
constexpr const char* kRealToBind = "81000002";
constexpr const char* kRealToBindPassword = "Real#2028";
// The dealer's phone user 13500135000: the real 81000003 bound, demo01 and
// demo02 offered for binding.
constexpr const char* kRealWithoutDemo = "81000003";
constexpr const char* kRealWithoutDemoPassword = "Real#2029";
// The dealer's phone user 13400134000: the real 81000004 bound, no demo
// account bound or offered.
constexpr const char* kRealAlone = "81000004";
constexpr const char* kRealAlonePassword = "Real#2030";

// A time as the program shows it ("2026-12-18 10:21:47") in a window of the
// class, "" when none shows; such times compare as texts.
std::string ShownTime(const Census& c, const char* cls)
{
    const CensusWindow* w = c.Find(cls);
    if (!w) return {};
    for (const CensusText& t : c.TextsIn(w->rect))
        if (t.text.size() == 19 && t.text[4] == '-' && t.text[13] == ':') return t.text;
    return {};
}

class RealDemoSwitchJourney : public Journey
{
protected:
    // The account's line (its name and currency) shows once its login is done;
    // a first login of the account answers its questions first.
    bool WaitLoggedIn(const std::string& account)
    {
        const std::string line = account + "(USD)";
        if (!WaitUntil([&](const Census& c) { return c.Find(kFirstUseSettings) || c.Text(line).has_value(); },
                       kSwitchMs))
            return false;
        if (census.Find(kFirstUseSettings) && !AnswerFirstUse(true)) return false;
        return WaitText(line, {}, kSwitchMs).has_value();
    }
    // Top bar: the account kind's button, then the other kind in its menu.
    // Every login brings the dealer's welcome, which pops up over an open
    // menu and closes it: the person first lets the last login's welcome
    // come (it tells the second of its login), and switches once the status
    // bar's clock has passed that second, so that the next welcome is told
    // apart by its time.
    bool SwitchFromTopBar(const std::string& shown, const std::string& choice)
    {
        if (!WaitWelcome()) return false;
        if (!WaitUntil([&](const Census& c) { return ShownTime(c, kStatusBar) > m_lastWelcome; })) return false;
        return ClickText(shown, kTopBar) && ChoosePopup(choice);
    }
    // The welcome of the last login (its time is later than the one before)
    // and the keyboard back in the frame.
    bool WaitWelcome()
    {
        std::string time;
        if (!WaitUntil([&](const Census& c) {
                time = ShownTime(c, kNoticePopup);
                return !time.empty() && time > m_lastWelcome;
            }))
            return false;
        m_lastWelcome = time;
        ExpectWelcome();
        return WaitMainFrame();
    }
    // The password box of the shown dialog of the class.
    std::optional<Rect> PasswordBox(const char* dialogClass)
    {
        const CensusWindow* dialog = Look().Find(dialogClass);
        if (!dialog) return std::nullopt;
        for (const CensusWindow* box : census.FindAll(kTextBox))
            if (census.Within(*box, *dialog)) return box->rect;
        return std::nullopt;
    }
    // Types the password into the dialog's box; true once the box holds as
    // many characters (a password box shows no more of what it holds).
    bool TypePassword(const char* dialogClass, const std::string& password)
    {
        const auto box = PasswordBox(dialogClass);
        if (!box) return false;
        TypeInto(*box, password);
        return WaitUntil([&](const Census& c) {
            for (const CensusWindow* w : c.FindAll(kTextBox))
                if (w->rect.x == box->x && w->rect.y == box->y) return w->secret == static_cast<int>(password.size());
            return false;
        });
    }
    // The dialog's prompt holds the words.
    bool Prompts(const char* dialogClass, const std::string& words)
    {
        const CensusWindow* dialog = census.Find(dialogClass);
        if (!dialog) return false;
        for (const CensusText& t : census.TextsIn(dialog->rect))
            if (t.text.find(words) != std::string::npos) return true;
        return false;
    }
    std::string m_lastWelcome;
};

} // namespace

TEST_F(RealDemoSwitchJourney, TheDemoCustomerGoesToItsRealAccountAndBack)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemo, kPassword));
    ASSERT_TRUE(WaitLoggedIn(kDemo)) << census.Dump();
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    ASSERT_TRUE(WaitText("模拟账户", kTopBar)) << census.Dump();

    ASSERT_TRUE(SwitchFromTopBar("模拟账户", "真实")) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(kReal)) << census.Dump();
    EXPECT_TRUE(WaitText("真实账户", kTopBar, kSwitchMs)) << census.Dump();
    // No password was asked for: the account centre said both share it.
    EXPECT_FALSE(census.Find(kConfirmPassword));
    EXPECT_FALSE(census.Find(kLoginWindow));
    SavePicture("real");

    ASSERT_TRUE(SwitchFromTopBar("真实账户", "模拟")) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(kDemo)) << census.Dump();
    EXPECT_TRUE(WaitText("模拟账户", kTopBar, kSwitchMs)) << census.Dump();

    // Over to the real account once more, and the program started again:
    // the login window offers the real account, and logs it in as real.
    ASSERT_TRUE(SwitchFromTopBar("模拟账户", "真实")) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(kReal)) << census.Dump();
    // The welcome pops up over an open menu: the person lets it come first.
    ASSERT_TRUE(WaitWelcome()) << census.Dump();
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitText(kReal, kLoginWindow)) << census.Dump();
    ASSERT_TRUE(LogIn(kReal, kPassword));
    ASSERT_TRUE(WaitLoggedIn(kReal)) << census.Dump();
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    EXPECT_TRUE(WaitText("真实账户", kTopBar)) << census.Dump();
}
JOURNEY_UNDER_WINDOW_MANAGER(RealDemoSwitchJourney, TheDemoCustomerGoesToItsRealAccountAndBack);

TEST_F(RealDemoSwitchJourney, TheDemoCustomerBindsTheOfferedRealAccountAndComesBackWithTheDemoPassword)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoToBind, kDemoToBindPassword));
    ASSERT_TRUE(WaitLoggedIn(kDemoToBind)) << census.Dump();
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();

    // Over to the real account: it is offered for binding, by its password.
    ASSERT_TRUE(SwitchFromTopBar("模拟账户", "真实")) << census.Dump();
    ASSERT_TRUE(WaitWindow(kBindRealAccount, kSwitchMs)) << census.Dump();
    EXPECT_TRUE(Prompts(kBindRealAccount, kRealToBind)) << census.Dump();
    // The demo account's password is not the real one's: refused, and the
    // refused password stands selected for typing over.
    ASSERT_TRUE(TypePassword(kBindRealAccount, kDemoToBindPassword)) << census.Dump();
    ASSERT_TRUE(ClickControl(kBindRealOk));
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* focus = c.Focused();
        return !PasswordErrorLine(c, kBindRealAccount).empty() && focus && focus->cls == kTextBox;
    })) << census.Dump();
    ASSERT_TRUE(screen.Type(kRealToBindPassword));
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* focus = c.Focused();
        return PasswordErrorLine(c, kBindRealAccount).empty() && focus &&
            focus->secret == static_cast<int>(std::string(kRealToBindPassword).size());
    })) << census.Dump();
    ASSERT_TRUE(ClickControl(kBindRealOk));
    ASSERT_TRUE(WaitGone(kBindRealAccount, kSwitchMs)) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(kRealToBind)) << census.Dump();
    EXPECT_TRUE(WaitText("真实账户", kTopBar, kSwitchMs)) << census.Dump();
    SavePicture("bound-real");

    // Back to the demo account: the real password does not open it, so its
    // own is asked for.
    ASSERT_TRUE(SwitchFromTopBar("真实账户", "模拟")) << census.Dump();
    ASSERT_TRUE(WaitWindow(kConfirmPassword, kSwitchMs)) << census.Dump();
    EXPECT_TRUE(Prompts(kConfirmPassword, "模拟账户的密码")) << census.Dump();
    ASSERT_TRUE(TypePassword(kConfirmPassword, kDemoToBindPassword)) << census.Dump();
    ASSERT_TRUE(ClickControl(kConfirmPasswordOk));
    ASSERT_TRUE(WaitGone(kConfirmPassword, kSwitchMs)) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(kDemoToBind)) << census.Dump();
    EXPECT_TRUE(WaitText("模拟账户", kTopBar, kSwitchMs)) << census.Dump();

    // The binding holds: over to the real account again, its password is
    // asked for once more (the two differ), and no binding is offered.
    ASSERT_TRUE(SwitchFromTopBar("模拟账户", "真实")) << census.Dump();
    ASSERT_TRUE(WaitWindow(kConfirmPassword, kSwitchMs)) << census.Dump();
    EXPECT_FALSE(census.Find(kBindRealAccount));
    EXPECT_TRUE(Prompts(kConfirmPassword, "真实账户的密码")) << census.Dump();
    ASSERT_TRUE(TypePassword(kConfirmPassword, kRealToBindPassword)) << census.Dump();
    ASSERT_TRUE(ClickControl(kConfirmPasswordOk));
    ASSERT_TRUE(WaitGone(kConfirmPassword, kSwitchMs)) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(kRealToBind)) << census.Dump();
}
JOURNEY_UNDER_WINDOW_MANAGER(RealDemoSwitchJourney,
                             TheDemoCustomerBindsTheOfferedRealAccountAndComesBackWithTheDemoPassword);

TEST_F(RealDemoSwitchJourney, TheRealCustomerPicksADemoAccountToBindAndGoesOverToIt)
{
    // A real account's number logs in to the real environment.
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kRealWithoutDemo, kRealWithoutDemoPassword));
    ASSERT_TRUE(WaitLoggedIn(kRealWithoutDemo)) << census.Dump();
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    ASSERT_TRUE(WaitText("真实账户", kTopBar)) << census.Dump();

    ASSERT_TRUE(SwitchFromTopBar("真实账户", "模拟")) << census.Dump();
    ASSERT_TRUE(WaitWindow(kBindDemoAccount, kSwitchMs)) << census.Dump();
    // Both offered accounts are choices.
    ASSERT_TRUE(WaitText("demo01", kBindDemoAccount)) << census.Dump();
    ASSERT_TRUE(ClickText("demo02", kBindDemoAccount)) << census.Dump();
    ASSERT_TRUE(ClickControl(kBindDemoOk));
    ASSERT_TRUE(WaitWindow(kConfirmPassword, kSwitchMs)) << census.Dump();
    EXPECT_TRUE(Prompts(kConfirmPassword, "模拟账户的密码")) << census.Dump();
    ASSERT_TRUE(TypePassword(kConfirmPassword, "Demo#2025")) << census.Dump();
    ASSERT_TRUE(ClickControl(kConfirmPasswordOk));
    ASSERT_TRUE(WaitGone(kConfirmPassword, kSwitchMs)) << census.Dump();
    ASSERT_TRUE(WaitGone(kBindDemoAccount, kSwitchMs)) << census.Dump();
    ASSERT_TRUE(WaitLoggedIn("demo02")) << census.Dump();
    EXPECT_TRUE(WaitText("模拟账户", kTopBar, kSwitchMs)) << census.Dump();
}
JOURNEY_UNDER_WINDOW_MANAGER(RealDemoSwitchJourney, TheRealCustomerPicksADemoAccountToBindAndGoesOverToIt);

TEST_F(RealDemoSwitchJourney, TheRealCustomerWithoutADemoAccountGetsANewOne)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kRealAlone, kRealAlonePassword));
    ASSERT_TRUE(WaitLoggedIn(kRealAlone)) << census.Dump();
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();

    // The dealer opens a demo account (its numbers begin with 51) and the
    // program logs in to it at once.
    ASSERT_TRUE(SwitchFromTopBar("真实账户", "模拟")) << census.Dump();
    std::string demo;
    ASSERT_TRUE(WaitUntil(
        [&](const Census& c) {
            const CensusWindow* frame = c.Find(kMainWindow);
            if (!frame) return false;
            for (const CensusText& t : c.TextsIn(frame->rect))
                if (t.text.size() == 13 && t.text.rfind("51", 0) == 0 && t.text.substr(8) == "(USD)")
                    demo = t.text.substr(0, 8);
            return !demo.empty();
        },
        kSwitchMs))
        << census.Dump();
    ASSERT_TRUE(WaitLoggedIn(demo)) << census.Dump();
    EXPECT_TRUE(WaitText("模拟账户", kTopBar, kSwitchMs)) << census.Dump();

    // The next start offers the new demo account and logs it in as demo.
    ASSERT_TRUE(WaitWelcome()) << census.Dump();
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitText(demo, kLoginWindow)) << census.Dump();
}
JOURNEY_UNDER_WINDOW_MANAGER(RealDemoSwitchJourney, TheRealCustomerWithoutADemoAccountGetsANewOne);
