#include "driver/Person.h"

#include "driver/Readings.h"

#include <algorithm>

namespace outside {

namespace {

bool SamePlace(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// A top-level window of the census and a window of the X screen are the
// same by their X window, or by place and title: the program makes a
// window's X window anew when it changes its kind.
bool SameWindow(const CensusWindow& w, const XWindowInfo& x)
{
    return (w.xid && w.xid == x.id) || (SamePlace(w.rect, x.rect) && w.title == x.title);
}

} // namespace

bool Person::Launch(const std::vector<std::string>& args)
{
    // A window the program has just shown, raised or moved reaches the
    // screen a moment later (a window manager maps and frames it first): the
    // hand waits for the place to show what it aims at, and is refused only
    // when it never does.
    screen.SetReachCheck([this](int x, int y) {
        std::string why;
        const Question mayNotShow;
        WaitFor(
            [&] {
                why = Obstacle(x, y);
                return why.empty();
            },
            kWaitMs);
        return why;
    });
    if (!dealer->Running() && !dealer->Start()) return false;
    if (!program->Prepare(*dealer)) return false;
    program->SetLocale(m_locale);
    if (!program->Start(args)) return false;
    m_welcomeDue = true;
    Waiting wait(kLongWaitMs, "the program's first window", std::source_location::current());
    if (WaitFor([&] { return !program->Running() || !program->Windows().empty(); }, kLongWaitMs) && program->Running())
        return true;
    if (!program->Running()) wait.Found("the program ended with " + std::to_string(program->ExitCode()));
    return wait.Unmet();
}

bool Person::WaitCensus(const std::function<bool(const Census&)>& cond, int timeoutMs, const std::string& what,
                        const std::source_location& where)
{
    Waiting wait(timeoutMs, what, where);
    if (program->WaitCensus(cond, census, timeoutMs)) return true;
    if (!program->Running()) wait.Found("the program ended with " + std::to_string(program->ExitCode()));
    return wait.Unmet();
}

bool Person::WaitUntil(const std::function<bool(const Census&)>& cond, int timeoutMs, const std::source_location& where)
{
    return WaitCensus(cond, timeoutMs, "the screen the step waits for", where);
}

std::optional<CensusWindow> Person::WaitWindow(const std::string& cls, int timeoutMs, const std::source_location& where)
{
    if (!WaitCensus([&](const Census& c) { return c.Find(cls) != nullptr; }, timeoutMs, "a window " + cls, where))
        return std::nullopt;
    const CensusWindow& found = *census.Find(cls);
    const Rect top = census.TopOf(found)->rect;
    if (!top.Intersects(Rect{0, 0, screen.Width(), screen.Height()})) {
        const std::string why = "the " + cls + " window's top-level window lies at " + Box(top) + ", off the " +
            std::to_string(screen.Width()) + "x" + std::to_string(screen.Height()) + " screen";
        Trail(why);
        throw Unreachable(why);
    }
    return found;
}

std::optional<CensusWindow> Person::TopLevelHolding(const Rect& place) const
{
    const CensusWindow* holder = nullptr;
    for (const CensusWindow& w : census.Windows()) {
        if (!holder && SamePlace(w.rect, place)) holder = &w;
        for (const CensusItem& i : w.items)
            if (!holder && SamePlace(i.rect, place)) holder = &w;
    }
    for (const CensusText& t : census.Texts())
        if (!holder && SamePlace(t.rect, place)) holder = census.ById(t.window);
    if (!holder) return std::nullopt;
    return *census.TopOf(*holder);
}

void Person::ClickAt(const Rect& r)
{
    m_aim = TopLevelHolding(r);
    screen.Click(r.CenterX(), r.CenterY());
    m_aim.reset();
}

void Person::DoubleClickAt(const Rect& r)
{
    m_aim = TopLevelHolding(r);
    screen.DoubleClick(r.CenterX(), r.CenterY());
    m_aim.reset();
}

void Person::RightClickAt(const Rect& r)
{
    m_aim = TopLevelHolding(r);
    screen.Click(r.CenterX(), r.CenterY(), 3);
    m_aim.reset();
}

std::string Person::HiddenIn(const CensusWindow& window, const Rect& place)
{
    const int x = place.CenterX(), y = place.CenterY();
    if (x < 0 || y < 0 || x >= screen.Width() || y >= screen.Height()) return "off the screen";
    m_aim = *census.TopOf(window);
    const std::string why = Obstacle(x, y);
    m_aim.reset();
    return why;
}

void Person::ClickIn(const CensusWindow& window, int x, int y, int button)
{
    m_aim = *census.TopOf(window);
    screen.Click(x, y, button);
    m_aim.reset();
}

std::string Person::Obstacle(int x, int y)
{
    const auto top = screen.WindowAt(x, y);
    if (!top) return "no window shows there, only the bare screen";
    const std::string shown = "'" + top->title + "' " + Box(top->rect);
    if (!program || top->pid != program->Pid()) return "the window on top there is " + shown + ", not the program's";
    if (!top->rect.Contains(x, y)) return "it is on the window manager's frame round " + shown;
    // The aimed window by its X window, or at its place with its title: the
    // program makes a window's X window anew when it changes its kind.
    const bool aimed = !m_aim || !m_aim->xid || SameWindow(*m_aim, *top);
    if (!aimed)
        return "the " + m_aim->cls + " window at " + Box(m_aim->rect) + " that holds it is covered there by " + shown;
    return {};
}

bool Person::ChooseScheme(const std::string& scheme)
{
    if (!ChooseMenu({"工具(O)", "配色", scheme})) return false;
    const bool light = scheme == "白色";
    Picture shot;
    return WaitScreen(
        [&](const Picture& p) {
            const CensusWindow* chart = census.Find(kChart);
            if (!chart) return false;
            const Rect ground{chart->rect.x + 8, chart->rect.y + 30, chart->rect.w / 2, chart->rect.h / 3};
            return (Luma(p.Commonest(ground)) > 128) == light;
        },
        shot);
}

std::optional<CensusWindow> Person::WaitPlaced(const std::string& cls, int timeoutMs, const std::source_location& where)
{
    const auto placed = [&](const Census& c) {
        const CensusWindow* w = c.Find(cls);
        const CensusWindow* top = w ? c.TopOf(*w) : nullptr;
        if (!top) return false;
        for (const XWindowInfo& x : screen.Windows())
            if (x.id == top->xid) return SamePlace(x.rect, top->rect);
        return false;
    };
    if (!WaitCensus(placed, timeoutMs, "a window " + cls + " in its place on the screen", where)) return std::nullopt;
    return *census.Find(cls);
}

std::optional<CensusText> Person::WaitText(const std::string& text, const std::string& inClass, int timeoutMs,
                                           const std::source_location& where)
{
    if (!WaitCensus([&](const Census& c) { return c.Text(text, inClass).has_value(); }, timeoutMs,
                    "the text '" + text + "'" + (inClass.empty() ? "" : " in a " + inClass), where))
        return std::nullopt;
    return census.Text(text, inClass);
}

bool Person::WaitKeyboard(const std::string& cls, int timeoutMs, const std::source_location& where)
{
    return WaitCensus(
        [&](const Census& c) {
            const CensusWindow* w = c.Find(cls);
            const CensusWindow* top = w ? c.TopOf(*w) : nullptr;
            return top && top->active;
        },
        timeoutMs, "the keyboard in a window " + cls, where);
}

bool Person::WaitGone(const std::string& cls, int timeoutMs, const std::source_location& where)
{
    return WaitCensus([&](const Census& c) { return c.Find(cls) == nullptr; }, timeoutMs, "the " + cls + " to go",
                      where);
}

bool Person::WaitScreen(const std::function<bool(const Picture&)>& cond, Picture& shot, int timeoutMs,
                        const std::source_location& where)
{
    return WaitFor(
        [&] {
            shot = screen.Capture();
            return cond(shot);
        },
        timeoutMs, "the screen the step waits for", where);
}

bool Person::ClickText(const std::string& text, const std::string& inClass, const std::source_location& where)
{
    const auto t = WaitText(text, inClass, kWaitMs, where);
    if (!t) return false;
    // Of the windows that paint it, the one a person sees it in (another
    // may lie under it, at the same place).
    CensusText seen = *t;
    for (const CensusText& each : census.TextsEqual(text, inClass))
        if (const CensusWindow* w = census.ById(each.window); w && HiddenIn(*w, each.rect).empty()) {
            seen = each;
            break;
        }
    Trail("the text '" + text + "'");
    if (const CensusWindow* w = census.ById(seen.window))
        ClickIn(*w, seen.rect.CenterX(), seen.rect.CenterY());
    else
        ClickAt(seen.rect);
    return true;
}

void Person::TypeInto(const Rect& box, const std::string& text)
{
    ClickAt(box);
    // A person types once the box shows the caret. A window manager takes
    // the click first (to raise and activate the window) and hands it on
    // after the keys that follow at once have gone to the box that had the
    // keyboard before.
    // The caret shows only while the box's window has the keyboard, both as
    // the program knows it and as the X screen sends the keys (a manager's
    // frame stands for its window): a dialog closed just before can leave
    // the keys with another window a moment longer.
    WaitUntil([&](const Census& c) {
        const CensusWindow* f = c.Focused();
        if (!f || f->top || !f->rect.Contains(box.CenterX(), box.CenterY())) return false;
        const CensusWindow* top = c.TopOf(*f);
        const std::optional<XWindowInfo> keys = screen.FocusedWindow();
        return top && top->active && keys &&
            (SameWindow(*top, *keys) || (keys->pid == program->Pid() && keys->title == top->title));
    });
    screen.Key("ctrl+a");
    screen.Type(text);
}

bool Person::DealerPushesNotice()
{
    std::string answer;
    if (dealer->Http("POST", "/demo/pushNotice?title=RavnNotice&content=%3Cp%3EPrices+move%3C%2Fp%3E&subcolumn=1",
                     &answer) != 200) {
        Trail("the dealer pushed no notice: " + answer);
        return false;
    }
    return WaitText("RavnNotice", kNoticePopup).has_value();
}

bool Person::TypeUntilHeld(const Rect& box, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Question asking;
        TypeInto(box, text);
        const bool held = WaitUntil(
            [&](const Census& c) {
                for (const CensusWindow& w : c.Windows())
                    if (w.cls == "QLineEdit" && w.rect.x == box.x && w.rect.y == box.y) return w.text == text;
                return false;
            },
            5000);
        if (held) return true;
    }
    return false;
}

bool Person::NameFile(const std::string& name, const std::source_location& where)
{
    Rect box;
    const auto nameBox = [&](const Census& c) {
        const CensusWindow* dialog = c.Find("QFileDialog");
        if (!dialog) return false;
        for (const CensusWindow& w : c.Windows())
            if (w.cls == "QLineEdit" && c.Within(w, *dialog)) {
                box = w.rect;
                return true;
            }
        return false;
    };
    if (!WaitCensus(nameBox, kWaitMs, "the file dialog's name box", where)) return false;
    if (!TypeUntilHeld(box, name)) {
        Trail("the file dialog's name box never held '" + name + "'");
        return false;
    }
    screen.Key("Return");
    return true;
}

bool Person::SavePageAs(const std::string& name)
{
    if (!ChooseMenu({"图表(C)", "保存页面"})) return false;
    if (!WaitWindow(kPageManager)) return false;
    const CensusWindow* dialog = census.Find(kPageManager);
    const CensusWindow* box = nullptr;
    for (const CensusWindow& w : census.Windows())
        if (w.cls == "QLineEdit" && census.Within(w, *dialog)) box = &w;
    if (!box) return false;
    const Rect where = box->rect;
    // The dialog fills in the name of the page on screen as it opens: the
    // name is typed over it until the box holds it.
    if (!TypeUntilHeld(where, name)) {
        Trail("the page's name box never held '" + name + "'");
        return false;
    }
    screen.Key("Return");
    return WaitGone(kPageManager);
}

bool Person::ChooseMenu(const std::vector<std::string>& path, const std::source_location& where)
{
    // A drop-down can close before its item is reached, when a window the
    // program shows meanwhile takes the screen's focus: a person opens it
    // again from the bar's title, a few times at most.
    std::optional<size_t> barTitle;
    int reopened = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        std::optional<CensusItem> item;
        int closed = 0;
        const bool mayReopen = barTitle && reopened < 3;
        const bool shown = WaitCensus(
            [&](const Census& c) {
                item = c.MenuItem(path[i]);
                if (item) return true;
                closed = c.Find("QMenu") ? 0 : closed + 1;
                return mayReopen && closed >= 3;
            },
            kWaitMs, "the menu item '" + path[i] + "'", where);
        if (!shown) return false;
        if (!item) {
            Trail("the drop-down under '" + path[*barTitle] + "' closed; opened again");
            ++reopened;
            i = *barTitle - 1; // the loop's step brings it back to the title
            continue;
        }
        if (!item->enabled) {
            Trail("the menu item '" + path[i] + "' is disabled");
            return false;
        }
        Trail("menu '" + path[i] + "'");
        // A menu bar's title opens by a click, a sub-menu under the pointer;
        // the last item is clicked.
        if (i + 1 < path.size() && item->submenu && !item->inMenuBar)
            screen.MoveTo(item->rect.CenterX(), item->rect.CenterY());
        else if (item->inMenuBar && i + 1 < path.size()) {
            if (!OpenFromBar(path[i], item->rect, where)) return false;
            barTitle = i;
        } else
            ClickAt(item->rect);
    }
    return true;
}

bool Person::OpenFromBar(std::string title, Rect at, const std::source_location& where)
{
    // A title opens its drop-down as the program takes the click. The bar
    // can be laid out afresh between the census that placed the title and
    // the click (a change of skin or language does it): the click then
    // misses, and a person clicks the title again where it now is. A few
    // censuses after the click the program has taken it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ClickAt(at);
        int answered = 0;
        if (!WaitCensus([&](const Census& c) { return c.Find("QMenu") != nullptr || ++answered >= 3; }, kWaitMs,
                        "the menu bar to take the click on '" + title + "'", where))
            return false;
        if (census.Find("QMenu")) return true;
        const auto again = census.MenuItem(title);
        if (!again) return false;
        Trail("no drop-down opened under '" + title + "'; clicked again");
        at = again->rect;
    }
    Trail("no drop-down opened under '" + title + "' after five clicks");
    return false;
}

std::optional<Rect> Person::ControlOf(const ControlName& ctrl, const std::source_location& where)
{
    std::optional<Rect> r;
    WaitCensus(
        [&](const Census& c) {
            const CensusWindow* w = c.Control(ctrl);
            if (w && w->enabled) r = w->rect;
            return r.has_value();
        },
        kWaitMs, "the control " + std::to_string(ctrl.id) + " of a " + ctrl.window + ", enabled", where);
    return r;
}

bool Person::ClickControl(const ControlName& ctrl, const std::source_location& where)
{
    const auto r = ControlOf(ctrl, where);
    if (r) ClickAt(*r);
    return r.has_value();
}

bool Person::ClickButton(const std::string& label, const std::source_location& where)
{
    std::optional<Rect> at;
    const bool shown = WaitCensus(
        [&](const Census& c) {
            for (const CensusWindow& w : c.Windows())
                if (w.text == label && w.enabled && (w.cls == "QPushButton" || w.cls == kPictureButton)) {
                    at = w.rect;
                    return true;
                }
            return false;
        },
        kWaitMs, "a button '" + label + "', enabled", where);
    if (!shown) return false;
    ClickAt(*at);
    return true;
}

bool Person::ChoosePopup(const std::string& item, const std::source_location& where)
{
    // A pop-up is a toolkit menu or one of the program's own drawn menus.
    std::optional<Rect> at;
    const bool shown = WaitCensus(
        [&](const Census& c) {
            if (auto i = c.MenuItem(item); i && i->enabled)
                at = i->rect;
            else if (auto t = c.Text(item, kDrawnMenu))
                at = t->rect;
            else if (auto t2 = c.Text(item, kPopupMenu))
                at = t2->rect;
            return at.has_value();
        },
        kWaitMs, "the pop-up's item '" + item + "'", where);
    if (!shown) return false;
    Trail("the pop-up's '" + item + "'");
    ClickAt(*at);
    return true;
}

bool Person::TypeLogin(const std::string& account, const std::string& password)
{
    const auto login = WaitWindow(kLoginWindow);
    if (!login) return false;
    const CensusWindow* accountBox = census.Find(kAccountBox);
    if (!accountBox) accountBox = census.Find(kDropDown);
    const CensusWindow* passwordBox = nullptr;
    for (const CensusWindow& w : census.Windows())
        if (w.secret >= 0 && census.Within(w, *census.Find(kLoginWindow))) passwordBox = &w;
    if (!accountBox || !passwordBox) return false;
    const Rect accountRect = accountBox->rect, passwordRect = passwordBox->rect;
    TypeInto(accountRect, account);
    TypeInto(passwordRect, password);
    // The password box holds what was typed before the click.
    return WaitUntil([&](const Census& c) {
        for (const CensusWindow& w : c.Windows())
            if (w.secret == int(password.size())) return true;
        return false;
    });
}

bool Person::ClickLogin()
{
    // The login window as the last census saw it: asking for another would
    // cost the program work just before the click.
    const CensusWindow* button = census.Control(kLoginButton);
    if (!button) return false;
    ClickAt(button->rect);
    return true;
}

bool Person::AnswerFirstUse(bool notAgain)
{
    const auto defaults = WaitWindow(kFirstUseSettings);
    if (!defaults) return false;
    const CensusWindow* ok = census.Control(kFirstUseOk);
    if (!ok) return false;
    ClickAt(ok->rect);
    const auto disclaimer = WaitWindow(kLoginDisclaimer);
    if (!disclaimer) return false;
    const CensusWindow& dlg = *census.Find(kLoginDisclaimer);
    if (notAgain) {
        const CensusWindow* box = census.Control(dlg, kLoginDisclaimerNotAgain);
        if (!box) return false;
        ClickAt(box->rect);
    }
    const CensusWindow* agree = census.Control(kLoginDisclaimerAgree);
    if (!agree) return false;
    ClickAt(agree->rect);
    return WaitGone(kLoginDisclaimer);
}

bool Person::WaitPageDrawn(const Rect& area, const Picture& before, int timeoutMs, const std::source_location& where)
{
    const Picture under = before.Crop(area);
    return WaitFor(
        [&] {
            const Picture now = screen.Capture(area);
            return !now.Empty() && now.DistinctColours(Rect{0, 0, now.Width(), now.Height()}) > 20 &&
                now.DifferenceShare(under, 8) > 0.25;
        },
        timeoutMs, "a web page drawn in the area", where);
}

bool Person::WaitMainFrame()
{
    const auto here = std::source_location::current();
    const bool framed = WaitCensus(
        [](const Census& c) {
            const CensusWindow* frame = c.Find(kMainWindow);
            return frame && c.Find(kMainView) && !c.Find(kLoginWindow);
        },
        kLongWaitMs, "the main frame with its views, the login window gone", here);
    if (!framed || !m_welcomeDue) return framed;
    m_welcomeDue = false;
    // The dealer welcomes in simplified Chinese and in English; a program
    // in traditional Chinese shows no welcome. The notice asks for the
    // keyboard as the screen shows it, and takes it unless the frame asked
    // after it; a window manager may also hand it back to the frame. The
    // keyboard is where the X screen sends the keys, which the program's
    // own idea of its active window follows late or, after such a hand-back,
    // not at all: the person goes on once the notice shows and the keyboard
    // is in the notice (as the program knows) or in the frame.
    // A manager may place the notice elsewhere than it asked (inside the
    // screen with its frame): the program's window of that title is the one.
    const auto ours = [this](const CensusWindow& w, const XWindowInfo& x) {
        return SameWindow(w, x) || (x.pid == program->Pid() && x.title == w.title);
    };
    const auto inFrame = [&](const Census& c) {
        const CensusWindow* frame = c.Find(kMainWindow);
        const std::optional<XWindowInfo> focused = screen.FocusedWindow();
        return frame && focused && ours(*frame, *focused);
    };
    if (!WaitCensus(
            [&](const Census& c) {
                const CensusWindow* bar = c.Find("QMenuBar");
                if (bar && !bar->items.empty() && bar->items.front().text == "系統(S)") return true;
                const CensusWindow* notice = c.Find(kNoticePopup);
                if (!notice) return false;
                const std::vector<XWindowInfo> shown = screen.Windows();
                if (std::none_of(shown.begin(), shown.end(), [&](const XWindowInfo& x) { return ours(*notice, x); }))
                    return false;
                const std::optional<XWindowInfo> focused = screen.FocusedWindow();
                // The live room shown at the login may take the keyboard
                // after the notice; the person then clicks back into the
                // frame as from the notice.
                const CensusWindow* room = c.Find(kLiveRoom);
                return inFrame(c) || (focused && notice->active && ours(*notice, *focused)) ||
                    (focused && room && room->active && ours(*room, *focused));
            },
            kWaitMs, "the dealer's welcome notice on the screen, the keyboard settled", here))
        return false;
    const CensusWindow* frame = census.Find(kMainWindow);
    if (!frame) return false;
    if (frame->active && inFrame(census)) return true;
    // The manager handed the keyboard back to the frame and the program
    // still sends the keys to the notice: the person clicks the notice (its
    // title, clear of its link), so that the program hears where the
    // keyboard goes from then on.
    if (const CensusWindow* notice = census.Find(kNoticePopup);
        notice && screen.UnderWindowManager() && inFrame(census)) {
        ClickIn(*notice, notice->rect.x + 12, notice->rect.y + 12);
        const Question mayStay;
        WaitFor([&] { return !inFrame(census); }, kWaitMs);
    }
    // The welcome has the keyboard: the person clicks back into the frame,
    // on the empty middle of its status bar.
    // A click the window manager took before it handed the frame the
    // keyboard leaves it inactive: the person clicks again.
    const auto settled = [&](const Census& c) {
        const CensusWindow* f = c.Find(kMainWindow);
        return f && f->active && inFrame(c);
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        frame = census.Find(kMainWindow);
        if (!frame) return false;
        screen.Click(frame->rect.x + frame->rect.w / 3, frame->rect.Bottom() - 8);
        int looks = 0;
        if (!WaitCensus([&](const Census& c) { return settled(c) || ++looks >= 20; }, kWaitMs,
                        "the frame to take the keyboard at a click", here))
            return false;
        if (settled(census)) return true;
        Trail("the frame did not take the keyboard at the click; clicked again");
    }
    return WaitUntil(settled);
}

bool Person::StartAndLogIn(bool firstStart, bool notAgain)
{
    if (!Launch() || !LogIn(kDemoAccount, kDemoPassword)) return false;
    if (firstStart && !AnswerFirstUse(notAgain)) return false;
    return WaitMainFrame();
}

bool Person::StartFromDemoLink(bool firstStart)
{
    if (!Launch({kDemoUrlLogin})) return false;
    if (firstStart && !AnswerFirstUse(true)) return false;
    return WaitMainFrame();
}

bool Person::RestartAndLogIn() { return QuitThroughMenu() && StartAgainAndLogIn(); }

bool Person::StartAgainAndLogIn()
{
    if (!Launch() || !LogIn(kDemoAccount, kDemoPassword)) return false;
    // The login disclaimer asks again unless it was told not to.
    if (!WaitUntil([](const Census& c) {
            return c.Find(kLoginDisclaimer) || (c.Find(kMainWindow) && c.Find(kMainView) && !c.Find(kLoginWindow));
        }))
        return false;
    if (census.Find(kLoginDisclaimer) && (!ClickControl(kLoginDisclaimerAgree) || !WaitGone(kLoginDisclaimer)))
        return false;
    return WaitMainFrame();
}

bool Person::QuitThroughMenu()
{
    const CensusWindow* bar = nullptr;
    if (!WaitUntil([&](const Census& c) {
            bar = c.Find("QMenuBar");
            return bar && !bar->items.empty();
        }))
        return false;
    // The first title of the menu bar is the system menu; its last item
    // quits. Its drop-down can close before the item is reached (see
    // ChooseMenu): it is opened again.
    const CensusItem title = bar->items.front();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!OpenFromBar(title.text, title.rect, std::source_location::current())) return false;
        const CensusWindow* menu = nullptr;
        int closed = 0;
        if (!WaitUntil([&](const Census& c) {
                menu = c.Find("QMenu");
                closed = menu ? 0 : closed + 1;
                return (menu && !menu->items.empty()) || closed >= 3;
            }))
            return false;
        if (menu && !menu->items.empty()) {
            ClickAt(menu->items.back().rect);
            return WaitQuitConfirmed();
        }
        Trail("the drop-down under '" + title.text + "' closed; opened again");
    }
    return false;
}

bool Person::WaitQuitConfirmed()
{
    // The program may ask to be sure, with its own box: its first button agrees.
    const bool ended = WaitFor(
        [&] {
            if (!program->Running()) return true;
            Census c;
            if (!program->TakeCensus(c, 5000)) return !program->Running();
            for (const char* confirm : {kQuitBox, kMessageBox})
                if (const CensusWindow* box = c.Find(confirm)) {
                    for (const CensusWindow& w : c.Windows())
                        if (w.cls == kPictureButton && c.Within(w, *box) && w.ctrl == 1 /* IDOK */) ClickAt(w.rect);
                }
            return !program->Running();
        },
        kWaitMs, "the program to end after its quit");
    return ended && program->ExitCode() == 0;
}

} // namespace outside
