// The login window's own controls, as a person meets them before any login:
// the language button opens a small menu under it (each language with its
// icon) and an item chosen with the mouse puts the window's texts in that
// language; the login button shows when the mouse is over it and when it is
// held down, and a press let go away from it logs nothing in; Tab goes from
// the account box to the password box and Enter logs in; the language chosen
// is the one the window speaks after a restart.
#include "driver/Journey.h"

using namespace outside;

namespace {
// The language menu's icons: badges on a blue ground for traditional
// Chinese, on a red one for simplified.
constexpr Rgb kTraditionalGround = 0x1E6EBE, kSimplifiedGround = 0xC8281E;
} // namespace

class LoginWindowJourney : public Journey
{
protected:
    // The login button where the last census shows it.
    std::optional<Rect> LoginButton()
    {
        const CensusWindow* button = census.Control(kLoginButton);
        return button ? std::optional<Rect>(button->rect) : std::nullopt;
    }
    // The button's ground: a column of it left of its text, inside its frame.
    static std::vector<Rgb> Ground(const Picture& p, const Rect& button)
    {
        std::vector<Rgb> column;
        for (int y = button.y + 3; y < button.Bottom() - 3; ++y) column.push_back(p.At(button.x + 8, y));
        return column;
    }
    // Waits until the button's ground no longer looks as in `before`.
    bool ButtonLooksOtherThan(const Picture& before, const Rect& button, Picture& shot)
    {
        return WaitScreen([&](const Picture& p) { return Ground(p, button) != Ground(before, button); }, shot);
    }
    // Over the button, then held down, then moved off it and let go: each
    // look shows in turn. `idle` is the screen before the mouse came.
    void HoldAndLetGoOff(const Rect& login, Picture& idle)
    {
        screen.MoveTo(login.x - 30, login.y - 30);
        ASSERT_TRUE(WaitScreen([](const Picture&) { return true; }, idle));
        screen.MoveTo(login.CenterX(), login.CenterY());
        Picture hovered;
        EXPECT_TRUE(ButtonLooksOtherThan(idle, login, hovered)) << "the login button does not show the mouse over it";
        screen.Press();
        Picture pressed;
        EXPECT_TRUE(ButtonLooksOtherThan(hovered, login, pressed)) << "the login button does not show it is held";
        SavePicture("login-button-held");
        screen.MoveTo(login.x + login.w / 2, login.Bottom() + 40);
        screen.Release();
    }
};

TEST_F(LoginWindowJourney, TheLanguageChosenWithTheMouseHoldsAndTheKeysLogIn)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitText("记住我", kLoginWindow)) << census.Dump();

    // The menu drops under the language button, an icon beside each name.
    const auto button = WaitText("简体", kLoginWindow);
    ASSERT_TRUE(button) << census.Dump();
    ClickAt(button->rect);
    const auto menu = WaitWindow(kLoginLanguageMenu);
    ASSERT_TRUE(menu) << census.Dump();
    EXPECT_GE(menu->rect.y, button->rect.Bottom()) << "the menu covers its button";
    EXPECT_LT(std::abs(menu->rect.x - button->rect.x), 60) << "the menu is not under its button";
    const auto traditional = WaitText("繁體", kLoginLanguageMenu);
    ASSERT_TRUE(traditional) << census.Dump();
    Picture shot;
    EXPECT_TRUE(WaitScreen(
        [&](const Picture& p) {
            return p.Count(menu->rect, kTraditionalGround, 24) >= 20 &&
                p.Count(menu->rect, kSimplifiedGround, 24) >= 20;
        },
        shot))
        << "the menu's items show no icons";
    SavePicture("language-menu");

    // A language chosen with the mouse: the menu goes, the window speaks it.
    ClickAt(traditional->rect);
    ASSERT_TRUE(WaitGone(kLoginLanguageMenu)) << census.Dump();
    ASSERT_TRUE(WaitText("記住我", kLoginWindow)) << census.Dump();
    EXPECT_TRUE(WaitText("繁體", kLoginWindow)) << "the language button names another language";

    // The login button's looks; let go away from it, no login starts (the
    // empty account box would be named). The menu opened after it shows the
    // release was taken.
    ASSERT_TRUE(WaitWindow(kLoginWindow));
    const auto login = LoginButton();
    ASSERT_TRUE(login) << census.Dump();
    Picture idle;
    HoldAndLetGoOff(*login, idle);
    const auto languageButton = WaitText("繁體", kLoginWindow);
    ASSERT_TRUE(languageButton) << census.Dump();
    ClickAt(languageButton->rect);
    ASSERT_TRUE(WaitWindow(kLoginLanguageMenu)) << census.Dump();
    EXPECT_TRUE(census.TextsContaining("請輸入賬號", kLoginWindow).empty()) << "a press let go outside logged in";
    Picture after;
    ASSERT_TRUE(WaitScreen([](const Picture&) { return true; }, after));
    EXPECT_TRUE(Ground(after, *login) == Ground(idle, *login)) << "the login button still looks held";
    // A second click on the language button closes its menu.
    ClickAt(languageButton->rect);
    ASSERT_TRUE(WaitGone(kLoginLanguageMenu)) << census.Dump();

    // The keys alone: the account, Tab to the password, Enter to log in.
    ASSERT_TRUE(WaitKeyboard(kLoginWindow));
    const CensusWindow* accountBox = census.Find(kAccountBox);
    ASSERT_TRUE(accountBox) << census.Dump();
    TypeInto(accountBox->rect, kDemoAccount);
    ASSERT_TRUE(screen.Key("Tab"));
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        for (const CensusWindow& w : c.Windows())
            if (w.secret >= 0 && w.focus) return true;
        return false;
    })) << "Tab does not lead to the password box";
    ASSERT_TRUE(screen.Type(kDemoPassword));
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        for (const CensusWindow& w : c.Windows())
            if (w.secret == int(std::string(kDemoPassword).size())) return true;
        return false;
    }));
    ASSERT_TRUE(screen.Key("Return"));
    ASSERT_TRUE(AnswerFirstUse(true)) << census.Dump();
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();

    // After a restart the window speaks the language chosen in it.
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(WaitText("記住我", kLoginWindow)) << census.Dump();
    const auto again = WaitText("繁體", kLoginWindow);
    ASSERT_TRUE(again) << census.Dump();
    SavePicture("login-after-restart");

    // The menu's keys: it opens on the language in use, Up goes to the one
    // above it and Enter chooses it.
    ClickAt(again->rect);
    ASSERT_TRUE(WaitWindow(kLoginLanguageMenu)) << census.Dump();
    ASSERT_TRUE(screen.Key("Up"));
    ASSERT_TRUE(screen.Key("Return"));
    ASSERT_TRUE(WaitGone(kLoginLanguageMenu)) << census.Dump();
    EXPECT_TRUE(WaitText("记住我", kLoginWindow)) << census.Dump();
}

JOURNEY_UNDER_WINDOW_MANAGER(LoginWindowJourney, TheLanguageChosenWithTheMouseHoldsAndTheKeysLogIn);

// The new look (the client ini's choice): its login button shows the mouse
// and the hold as well, lets go of the mouse off it, and its language area
// opens no menu.
TEST_F(LoginWindowJourney, TheNewLooksLoginButtonAndLanguageArea)
{
    ASSERT_TRUE(program->Prepare(*dealer));
    std::string ini = program->ReadFile("config/zqclt.ini");
    const size_t at = ini.find("newloginbk=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 12, "newloginbk=1");
    ASSERT_TRUE(WriteText(program->File("config/zqclt.ini"), ini));
    ASSERT_TRUE(Launch());
    const auto window = WaitWindow(kLoginWindow);
    ASSERT_TRUE(window) << census.Dump();
    const auto login = LoginButton();
    ASSERT_TRUE(login) << census.Dump();
    Picture idle;
    HoldAndLetGoOff(*login, idle);
    // The language area at the window's upper right, then the login button:
    // the login names the empty account, and no menu came before it.
    ClickIn(*census.Find(kLoginWindow), window->rect.Right() - 40, window->rect.y + 65);
    ClickAt(*login);
    EXPECT_TRUE(WaitText("请输入账号", kLoginWindow)) << census.Dump();
    EXPECT_FALSE(census.Find(kLoginLanguageMenu)) << "the new look's language area opened the menu";
}

JOURNEY_UNDER_WINDOW_MANAGER(LoginWindowJourney, TheNewLooksLoginButtonAndLanguageArea);

// The borderless window is moved by its top band, and its drawn close box
// shows the mouse over it; the minimise box beside it keeps its look then.
TEST_F(LoginWindowJourney, TheTopBandMovesTheWindowAndTheCloseBoxShowsTheMouse)
{
    ASSERT_TRUE(Launch());
    auto window = WaitPlaced(kLoginWindow);
    ASSERT_TRUE(window) << census.Dump();
    const Rect before = window->rect;
    // The boxes at the band's right end (close rightmost, minimise left of it).
    const Rect close{before.Right() - 25, before.y + 10, 21, 21}, minimise{before.Right() - 50, before.y + 10, 21, 21};
    screen.MoveTo(before.x + 5, before.y + 60);
    Picture idle;
    ASSERT_TRUE(WaitScreen([](const Picture&) { return true; }, idle));
    screen.MoveTo(close.CenterX(), close.CenterY());
    Picture over;
    EXPECT_TRUE(WaitScreen(
        [&](const Picture& p) {
            return p.Crop(close).Commonest({0, 0, close.w, close.h}) !=
                idle.Crop(close).Commonest({0, 0, close.w, close.h});
        },
        over))
        << "the close box does not show the mouse";
    EXPECT_EQ(over.Crop(minimise).Commonest({0, 0, minimise.w, minimise.h}),
              idle.Crop(minimise).Commonest({0, 0, minimise.w, minimise.h}))
        << "the minimise box changed with the mouse over the close box";

    screen.Drag(before.x + 200, before.y + 20, before.x + 260, before.y + 60);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* w = c.Find(kLoginWindow);
        return w && w->rect.x == before.x + 60 && w->rect.y == before.y + 40;
    })) << "the window did not follow its top band";
}

JOURNEY_UNDER_WINDOW_MANAGER(LoginWindowJourney, TheTopBandMovesTheWindowAndTheCloseBoxShowsTheMouse);
