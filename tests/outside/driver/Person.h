// A person at a virtual screen with the shipped program and its dealer: the
// steps a person takes with the mouse and the keys, each found on the screen
// through the program's census. The journeys take them, and so do the
// benchmarks that measure the program on a screen as a person runs it.
#pragma once

#include "driver/Census.h"
#include "driver/DemoDealer.h"
#include "driver/Names.h"
#include "driver/Program.h"
#include "driver/XScreen.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace outside {

class Person
{
public:
    // ---- the program's life ----
    // Points the folder at the dealer and starts the program; true once its
    // login window (or, with a login on the command line, any window) shows.
    bool Launch(const std::vector<std::string>& args = {});
    // Quits through the main menu (System, Exit) and confirms; true when the
    // process ended by itself with exit code 0.
    bool QuitThroughMenu();
    // After a person asked the program to quit: agrees when it asks to be
    // sure; true when the process ended by itself with exit code 0.
    bool WaitQuitConfirmed();
    // Launch again in the same folder.
    bool Restart() { return QuitThroughMenu() && Launch(); }

    // ---- finding things on the screen ----
    // Every wait ends as soon as what it waits for is there; one that ends
    // without it fails the journey with what it waited for and `where` it
    // was asked for (see OnWaitUnmet), unless it is a Question.
    // Takes censuses until the condition holds; false after the wait.
    bool WaitUntil(const std::function<bool(const Census&)>& cond, int timeoutMs = kWaitMs,
                   const std::source_location& where = std::source_location::current());
    // Waits for a shown window of the class; null after the wait. A window
    // whose top-level window lies wholly beyond the screen's edges ends the
    // step with Unreachable: a person could not see it, nor read it.
    std::optional<CensusWindow> WaitWindow(const std::string& cls, int timeoutMs = kWaitMs,
                                           const std::source_location& where = std::source_location::current());
    // Waits for a painted text (in a window of the class, when given).
    // 工具 → 配色 → the scheme ("黑色" or "白色"); true once the chart's
    // ground shows it (dark or light): the program changes a scheme a
    // moment after the menu is chosen.
    bool ChooseScheme(const std::string& scheme);
    // Waits for a window of the class to stand on the X screen where the
    // program has it: a window manager frames and places a new window a
    // moment after it shows, and may move it then. Its place is read after this.
    std::optional<CensusWindow> WaitPlaced(const std::string& cls, int timeoutMs = kWaitMs,
                                           const std::source_location& where = std::source_location::current());
    std::optional<CensusText> WaitText(const std::string& text, const std::string& inClass = {},
                                       int timeoutMs = kWaitMs,
                                       const std::source_location& where = std::source_location::current());
    // Waits until the window of the class has the keyboard (its top-level
    // window is the active one): a person presses a key for a window once
    // it shows that it takes them, not the moment it appears.
    bool WaitKeyboard(const std::string& cls, int timeoutMs = kWaitMs,
                      const std::source_location& where = std::source_location::current());
    bool WaitGone(const std::string& cls, int timeoutMs = kWaitMs,
                  const std::source_location& where = std::source_location::current());
    // Waits until a web page is drawn in the area of the screen: more than a
    // plain ground (a page still loading is white), and a good part of the
    // area changed from the screen before it was asked for (the windows under
    // it, as dark as many pages, no longer showing there; they change only
    // in a few figures).
    bool WaitPageDrawn(const Rect& area, const Picture& before, int timeoutMs = kLongWaitMs,
                       const std::source_location& where = std::source_location::current());
    // Takes pictures of the screen until one meets the condition; `shot`
    // holds the last one taken.
    bool WaitScreen(const std::function<bool(const Picture&)>& cond, Picture& shot, int timeoutMs = kWaitMs,
                    const std::source_location& where = std::source_location::current());

    // ---- the person's hands ----
    // Each aimed at the middle of a place the last census gave (a window's,
    // a text's or a menu item's): the hand reaches only what shows there on
    // top, so a place covered by another window, or off the screen, ends the
    // step with Unreachable and nothing is clicked.
    void ClickAt(const Rect& r);
    void DoubleClickAt(const Rect& r);
    void RightClickAt(const Rect& r);
    // Why a person's hand would not reach the point ("" when it would): the
    // window on top there is not the program's, the point is on a window
    // manager's frame, or the window aimed at lies under another one. Every
    // aimed action of the screen's hands asks it first (see Launch).
    std::string Obstacle(int x, int y);
    // Why a person would not see the middle of the place in the window (a
    // window of the last census): "" when the window's top-level window
    // shows there on top, on the screen.
    std::string HiddenIn(const CensusWindow& window, const Rect& place);
    // Clicks at the point, which a person aims into the window (a window of
    // the last census): refused like ClickAt when another window lies on top
    // there.
    void ClickIn(const CensusWindow& window, int x, int y, int button = 1);
    // The enabled control of a shown window, once it shows.
    std::optional<Rect> ControlOf(const ControlName& ctrl,
                                  const std::source_location& where = std::source_location::current());
    bool ClickControl(const ControlName& ctrl, const std::source_location& where = std::source_location::current());
    // Clicks the shown, enabled button with that label (a dialog's push
    // button), once it shows.
    bool ClickButton(const std::string& label, const std::source_location& where = std::source_location::current());
    // Clicks a painted text, once it shows.
    bool ClickText(const std::string& text, const std::string& inClass = {},
                   const std::source_location& where = std::source_location::current());
    // Clicks into a box, selects what it holds and types the text over it.
    void TypeInto(const Rect& box, const std::string& text);
    // Types the text into the line box at the place (TypeInto) until the
    // box holds it whole: keys typed while a dialog still settles its
    // keyboard, or fills the box itself, go astray. False after three tries.
    bool TypeUntilHeld(const Rect& box, const std::string& text);
    // Types the name into the open file dialog's name box until it holds
    // the name, and presses Enter.
    bool NameFile(const std::string& name, const std::source_location& where = std::source_location::current());
    // Charts → Save page, the name typed, saved.
    bool SavePageAs(const std::string& name);
    // Opens each menu of the path in turn (menu bar title, then items) and
    // clicks the last item; false when an item does not show or is disabled.
    bool ChooseMenu(const std::vector<std::string>& path,
                    const std::source_location& where = std::source_location::current());
    // Chooses an item of the pop-up menu that is open (after a right click).
    bool ChoosePopup(const std::string& item, const std::source_location& where = std::source_location::current());

    // The dealer pushes a notice titled "RavnNotice" ("Prices move") to the
    // logged-in clients; true once its pop-up shows the title.
    bool DealerPushesNotice();

    // ---- a person's log-in ----
    // Types the account and the password into the login window; the login
    // button is left to LogIn or to the caller.
    bool TypeLogin(const std::string& account, const std::string& password);
    // Clicks the login window's login button, where the last census shows it.
    bool ClickLogin();
    // Types the account and the password into the login window and clicks
    // its login button.
    bool LogIn(const std::string& account, const std::string& password)
    {
        return TypeLogin(account, password) && ClickLogin();
    }
    // The first login's questions: the display defaults (left as offered)
    // and the disclaimer (agreed, "not again" ticked when asked).
    bool AnswerFirstUse(bool notAgain = false);
    // Waits for the main frame with its views. The first time after a
    // launch it also waits for the dealer's welcome notice, where the
    // program's language has one: the pop-up takes the keyboard when it
    // shows, and a key pressed before it came would go to it.
    bool WaitMainFrame();
    // A login without the login window (a switch to another account) brings
    // the dealer's welcome as well: the next WaitMainFrame waits for it and
    // for the keyboard to settle, as after a launch.
    void ExpectWelcome() { m_welcomeDue = true; }

    // ---- a person's session ----
    // The demo account the journeys log in with, unless they are about accounts.
    static constexpr const char* kDemoAccount = "demo01";
    static constexpr const char* kDemoPassword = "Demo#2024";
    // Starts the program and logs in with the demo account; true once the
    // main frame shows. The first start also answers the first login's
    // questions (the login disclaimer told "not again" unless notAgain is false).
    bool StartAndLogIn(bool firstStart = true, bool notAgain = true);
    // Starts the program through the demo account's login link (as a web
    // page's link starts it), the first start's questions answered; true
    // once the main frame shows.
    bool StartFromDemoLink(bool firstStart = true);
    // Quits through the menu, starts again in the same folder and logs in;
    // agrees to the login disclaimer when it asks again.
    bool RestartAndLogIn();
    // After a quit: starts again in the same folder and logs in, as
    // RestartAndLogIn does after its quit (the journey changes the folder's
    // files in between).
    bool StartAgainAndLogIn();

    // The language the program finds on the machine (its locale).
    std::string m_locale = "zh_CN.UTF-8";

    XScreen screen;
    std::unique_ptr<DemoDealer> dealer;
    std::unique_ptr<Program> program;
    Census census; // the last one looked at

private:
    // The top-level window, as the last census has it, that holds the place
    // (a window's, a text's or a menu item's); none when the census has no
    // such place.
    std::optional<CensusWindow> TopLevelHolding(const Rect& place) const;

    // What the hand aims at now: the top-level window that must be on top
    // where it lands.
    std::optional<CensusWindow> m_aim;

    // Clicks a title of the menu bar until its drop-down opens.
    bool OpenFromBar(std::string title, Rect at, const std::source_location& where);
    // Takes censuses until the condition holds, a wait for `what`.
    bool WaitCensus(const std::function<bool(const Census&)>& cond, int timeoutMs, const std::string& what,
                    const std::source_location& where);

    bool m_welcomeDue = false; // launched, the welcome not seen yet
};

} // namespace outside
