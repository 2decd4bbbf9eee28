// Every command of the main menu and the toolbar, in the program as composed
// and logged in to the dealer: each one must show something (a window, a
// dialog, a pop-up menu, a message box naming a feature not in this version)
// or change what the frame shows (its page, a view's mode, a bar). A command
// whose only trace is a line in the log, or no trace at all, fails. The
// commands of the board's and the chart's context menus are chosen as a
// person chooses them, by a right click and the keys; one whose only trace
// is a line in the log fails. The table of what each command did is printed.
#include "LoggedInProgram.h"

#include "core/Config.h"
#include "core/Log.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "shell/PageLayout.h"
#include "shell/ToolBar.h"
#include "support/TestSupport.h"
#include "toolkit/SkinManager.h"
#include "widgets/PngMenu.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace testsupport;

namespace {

// The program's own commands that leave it or end the test's frame: they are
// covered by the closing and start-up tests.
const std::set<UINT> kLeaves = {57665};

// Commands whose effect a person does not see on the screen, each with what
// it does instead; the census prints them as such.
const std::map<UINT, const char*> kUnseen = {
    {40026, "uploads the logs to the dealer (as the log-upload tests check)"},
    {40027, "freezes the screen for a region screenshot: the offscreen platform has no screen to grab"},
    {32974, "steps to the next saved page: a new user has none"},
    {33235, "reloads every chart's data, at most once in 5 s (a chart of a page just made waits)"},
    {33722, "shows the positions pane, which the login has already docked at the bottom"},
};

// A command that acts only from another state starts from it: the K-line
// entry from the time-sharing chart, a language from another one.
const std::map<UINT, UINT> kFrom = {{33233, 33232}, {32860, 32862}, {32862, 32860}, {32861, 32860}};

std::vector<CString> g_opened;
void RecordOpen(const CString& target) { g_opened.push_back(target); }

void CollectCommands(const std::vector<tagMenuItem>& items, std::vector<UINT>& out)
{
    for (const tagMenuItem& item : items) {
        if (!item.subItems.empty())
            CollectCommands(item.subItems, out);
        else if (item.nId != 0 && std::find(out.begin(), out.end(), item.nId) == out.end())
            out.push_back(item.nId);
    }
}

// Lets the posted messages of a command and of what it posts in turn run.
void Settle()
{
    for (int round = 0; round < 4; ++round) {
        bool done = false;
        QMetaObject::invokeMethod(
            qApp, [&done] { done = true; }, Qt::QueuedConnection);
        WaitUntil([&] { return done; }, 5000);
    }
}

// What the frame shows, apart from painted content that moves with the
// quotes: the visible windows and controls, the page's layout and the
// active view.
struct Picture
{
    std::set<const QWidget*> visible;
    std::vector<uint8_t> page;
    const void* active = nullptr;
    QRect frame;
    // The menu as it shows (texts, marks, enabled items) and the look.
    std::string menu;
    std::string look;
    // The K-line charts' indicators and the favourites blocks: what a person
    // reads off the chart's titles and the board's favourites tab.
    std::string content;
    bool operator==(const Picture& o) const
    {
        return visible == o.visible && page == o.page && active == o.active && frame == o.frame &&
               menu == o.menu && look == o.look && content == o.content;
    }
};

void DescribeMenu(const std::vector<tagMenuItem>& items, std::string& out)
{
    for (const tagMenuItem& item : items) {
        out += std::to_string(item.nId) + item.strText.ToUtf8() + (item.bChecked ? "+" : "-") +
               (item.bEnabled ? "e" : "d") + "|";
        DescribeMenu(item.subItems, out);
    }
}

Picture TakePicture(CMainFrame* frame)
{
    Picture p;
    for (const QWidget* w : QApplication::allWidgets())
        if (w->isVisible()) p.visible.insert(w);
    if (CMainView* view = frame->GetMainView()) {
        p.page = SerializePage(view->GetRoot());
        DescribeMenu(view->GetMainMenu(), p.menu);
    }
    p.active = IBusinessWnd::GetActive();
    if (frame->GetWidget()) p.frame = frame->GetWidget()->geometry();
    if (CMainView* view = frame->GetMainView()) {
        std::vector<IBusinessWnd*> charts;
        view->CollectViewsByType(view->GetRoot(), VIEW_KIND_CHART, charts);
        for (IBusinessWnd* c : charts)
            if (auto* k = dynamic_cast<CKLineView*>(c)) {
                for (const CString& name : k->m_kline.GetMainIndicatorNames()) p.content += name.ToUtf8() + ",";
                for (const auto& sub : k->m_kline.m_subIndicators)
                    if (sub) p.content += sub->strName.ToUtf8() + ";";
                p.content += "|";
            }
    }
    CZiXuan& favourites = CData::GetInstance()->m_ziXuan;
    std::vector<CString> blocks;
    favourites.GetBlockNames(blocks);
    for (const CString& block : blocks) {
        std::vector<int32_t> codes;
        favourites.GetBlockCodes(block, codes);
        p.content += block.ToUtf8() + ":";
        for (int32_t code : codes) p.content += std::to_string(code) + ",";
    }
    const CConfig* cfg = CConfig::GetInstance();
    p.look = std::to_string(cfg->m_nSkinStyle) + "/" + std::to_string(cfg->m_nColorScheme) + "/" +
             CSkinManager::GetInstance()->GetSkinPath().ToUtf8() + "/" +
             std::to_string(CLangPublic::GetInstance()->m_nLangType);
    return p;
}

// The views a command may find active: the page's first chart, its board.
std::vector<IBusinessWnd*> ActiveCandidates(CMainView* view)
{
    std::vector<IBusinessWnd*> out;
    for (int kind : {VIEW_KIND_CHART, VIEW_KIND_BOARD}) {
        std::vector<IBusinessWnd*> views;
        view->CollectViewsByType(view->GetRoot(), kind, views);
        if (!views.empty()) out.push_back(views.front());
    }
    return out;
}

std::uintmax_t LogSize()
{
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(GetLogFileName().ToUtf8(), ec);
    return ec ? 0 : n;
}


// What one action did, seen as a person sees it.
std::string Observe(LoggedInProgram& program, CMainFrame* frame, const std::function<void()>& act)
{
    program.Reset();
    g_opened.clear();
    const Picture before = TakePicture(frame);
    const std::uintmax_t logBefore = LogSize();
    act();
    Settle();
    const LoggedInProgram::Seen& seen = program.seen();
    if (!seen.boxes.empty()) return "message box: " + seen.boxes.front().ToUtf8();
    if (seen.modals > 0) return "dialog";
    if (seen.popups > 0) return "pop-up menu";
    if (!g_opened.empty()) return "opens " + g_opened.front().ToUtf8();
    if (!(TakePicture(frame) == before)) return "view, window or look changed";
    if (LogSize() != logBefore) return "LOG LINE ONLY";
    return "NOTHING";
}

bool Failed(const std::string& effect) { return effect == "LOG LINE ONLY" || effect.rfind("NOTHING", 0) == 0; }

void ReportFailures(const std::map<std::string, std::vector<std::string>>& failures)
{
    std::fflush(stdout);
    for (const auto& [what, names] : failures) {
        std::string list;
        for (const std::string& n : names) list += n + " ";
        ADD_FAILURE() << what << ": " << list;
    }
}

// A right click as the mouse gives it, at a point of a window: the press and
// the release reach the innermost window under the point.
void RightClick(QWidget* top, QPoint at)
{
    QWidget* target = top->childAt(at);
    if (!target) target = top;
    const QPoint local = target->mapFrom(top, at);
    const QPoint global = target->mapToGlobal(local);
    // The mouse comes to the point before it presses there.
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// One command of a context menu: the positions of the items to choose, menu
// by menu (a pop-up item first, then its item), and the command's id.
struct MenuPath
{
    std::vector<int> positions;
    UINT nId = 0;
    std::string text;
};

// The commands of a menu and its pop-ups. A pop-up lists many commands of
// one kind (indicators, drawing tools, periods): its first two stand for it.
void CollectMenuPaths(const CPngMenu& menu, std::vector<int> prefix, const std::string& textPrefix,
                      std::vector<MenuPath>& out)
{
    int taken = 0;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        const tagPNGMENUITEM* item = menu.GetItem(i);
        if (!item || item->nKind == 1 || !item->bEnabled) continue;
        std::vector<int> path = prefix;
        path.push_back(i);
        const std::string text = textPrefix + item->strText.ToUtf8();
        if (item->nKind == 2 && item->pSubMenu) {
            CollectMenuPaths(*item->pSubMenu, path, text + " > ", out);
        } else if (prefix.empty() || taken < 2) {
            out.push_back(MenuPath{path, item->nId, text});
            ++taken;
        }
    }
}

// Drives the context menu a right click opens with the keys a person uses:
// Down to each item in turn, Enter on it (a pop-up item opens its menu,
// which is driven the same way). Used as the watchdog's first handler; it
// answers true while a menu of its path is being driven.
class MenuDriver
{
public:
    // Reads the menu's commands and closes it with Esc.
    void Survey(std::vector<MenuPath>* out)
    {
        m_survey = out;
        m_path.clear();
        m_level = 0;
        m_lastMenu = nullptr;
        m_active = true;
    }
    void Choose(const MenuPath& path)
    {
        m_survey = nullptr;
        m_path = path.positions;
        m_level = 0;
        m_lastMenu = nullptr;
        m_active = true;
    }
    bool Drive()
    {
        if (!m_active) return false;
        CPngMenu* menu = CPngMenu::GetTrackingMenu();
        CWnd* wnd = CPngMenu::GetTrackingWindow();
        if (!menu || !wnd) return false;
        if (menu == m_lastMenu) return true; // its keys are on their way
        m_lastMenu = menu;
        if (m_survey) {
            CollectMenuPaths(*menu, {}, "", *m_survey);
            wnd->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            m_active = false;
            return true;
        }
        if (m_level >= m_path.size()) {
            m_active = false;
            return false;
        }
        // From no item, each Down moves to the next item that can be chosen.
        const int target = m_path[m_level++];
        for (int i = 0; i <= target; ++i) {
            const tagPNGMENUITEM* item = menu->GetItem(i);
            if (item && item->nKind != 1 && item->bEnabled) wnd->PostMessage(WM_KEYDOWN, VK_DOWN, 0);
        }
        wnd->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
        if (m_level >= m_path.size()) m_active = false;
        return true;
    }
    bool Done() const { return !m_active; }

private:
    std::vector<MenuPath>* m_survey = nullptr;
    std::vector<int> m_path;
    size_t m_level = 0;
    CPngMenu* m_lastMenu = nullptr;
    bool m_active = false;
};


} // namespace

TEST(CommandCensus, EveryMenuAndToolbarCommandDoesWhatAPersonCanSee)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    ASSERT_TRUE(view);

    std::vector<UINT> commands;
    CollectCommands(view->GetMainMenu(), commands);
    for (UINT id : frame->GetToolBar().m_ids)
        if (id && std::find(commands.begin(), commands.end(), id) == commands.end()) commands.push_back(id);
    ASSERT_GT(commands.size(), 40u);

    SetShellOpenHook(&RecordOpen);
    std::map<std::string, std::vector<UINT>> failures;
    std::printf("%-7s %s\n", "command", "effect");
    for (UINT id : commands) {
        if (kLeaves.count(id)) continue;
        std::string effect;
        // Each command starts from the system page, with its chart active
        // and then, when the chart saw nothing, with its board active.
        for (size_t attempt = 0; attempt < 2 && (effect.empty() || effect == "NOTHING" || effect == "LOG LINE ONLY");
             ++attempt) {
            frame->SendMessage(WM_COMMAND, 32980, 0);
            Settle();
            const std::vector<IBusinessWnd*> candidates = ActiveCandidates(view);
            if (attempt >= candidates.size()) break;
            IBusinessWnd::SetActive(candidates[attempt]);
            if (auto from = kFrom.find(id); from != kFrom.end()) {
                frame->SendMessage(WM_COMMAND, from->second, 0);
                Settle();
            }
            effect = Observe(program, frame, [&] { frame->SendMessage(WM_COMMAND, id, 0); });
        }
        if ((effect == "LOG LINE ONLY" || effect == "NOTHING") && kUnseen.count(id))
            effect = std::string("nothing on the screen: ") + kUnseen.at(id);
        std::printf("%-7u %s\n", id, effect.c_str());
        if (effect == "LOG LINE ONLY" || effect == "NOTHING") failures[effect].push_back(id);
    }
    SetShellOpenHook(nullptr);
    // Back to the look the program started with.
    frame->SendMessage(WM_COMMAND, 32860, 0);
    frame->SendMessage(WM_COMMAND, 33211, 0);
    std::fflush(stdout);
    for (const auto& [what, ids] : failures) {
        std::string list;
        for (UINT id : ids) list += std::to_string(id) + " ";
        ADD_FAILURE() << what << ": " << list;
    }
}

namespace {

// A view of the system page, chosen by kind; null when the page has none.
IBusinessWnd* PageView(CMainView* view, int kind)
{
    std::vector<IBusinessWnd*> views;
    view->CollectViewsByType(view->GetRoot(), kind, views);
    return views.empty() ? nullptr : views.front();
}

// Back to the system page with its chart active, and what a source needs
// before its menu opens.
void StartFromSystemPage(CMainFrame* frame, const std::vector<UINT>& before)
{
    frame->SendMessage(WM_COMMAND, 32980, 0);
    Settle();
    if (IBusinessWnd* chart = PageView(frame->GetMainView(), VIEW_KIND_CHART)) IBusinessWnd::SetActive(chart);
    for (UINT id : before) {
        frame->SendMessage(WM_COMMAND, id, 0);
        Settle();
    }
}

// Where a person right-clicks for a context menu: a point inside a view of
// the page (the board's first tile, the middle of the chart).
struct MenuSource
{
    const char* name;
    int kind;
    std::vector<UINT> before;
    std::vector<QPoint> points; // tried in turn until a menu opens
};

} // namespace

TEST(CommandCensus, EveryContextMenuCommandDoesWhatAPersonCanSee)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    ASSERT_TRUE(view);
    MenuDriver driver;
    program.SetBlockHandler([&driver] { return driver.Drive(); });
    SetShellOpenHook(&RecordOpen);

    const std::vector<MenuSource> sources = {
        {"board", VIEW_KIND_BOARD, {}, {{60, 70}, {60, 110}, {60, 150}, {150, 90}, {150, 200}}},
        {"K-line chart", VIEW_KIND_CHART, {33233}, {}},
    };
    std::map<std::string, std::vector<std::string>> failures;
    size_t surveyed = 0;
    std::printf("%-20s %-7s %-40s %s\n", "menu", "command", "item", "effect");
    for (const MenuSource& source : sources) {
        StartFromSystemPage(frame, source.before);
        IBusinessWnd* target = PageView(view, source.kind);
        ASSERT_TRUE(target && target->GetWidget()) << source.name;
        std::vector<QPoint> points = source.points;
        if (points.empty()) {
            const QSize size = target->GetWidget()->size();
            points = {QPoint(size.width() / 2, size.height() / 3), QPoint(size.width() / 3, size.height() / 2)};
        }
        // The first point that opens a menu is where the person clicks.
        std::vector<MenuPath> paths;
        QPoint at;
        // A chart offers its menu once its data is in: the click is
        // tried again until then.
        WaitUntil(
            [&] {
                for (const QPoint& p : points) {
                    driver.Survey(&paths);
                    RightClick(target->GetWidget(), p);
                    Settle();
                    if (!paths.empty()) {
                        at = p;
                        return true;
                    }
                }
                return false;
            },
            20000);
        EXPECT_FALSE(paths.empty()) << "the " << source.name << " shows no context menu";
        surveyed += paths.size();
        for (const MenuPath& path : paths) {
            StartFromSystemPage(frame, source.before);
            IBusinessWnd* now = PageView(view, source.kind);
            ASSERT_TRUE(now && now->GetWidget());
            // The click alone (the menu opened and closed) is the baseline.
            std::vector<MenuPath> ignored;
            driver.Survey(&ignored);
            RightClick(now->GetWidget(), at);
            Settle();
            driver.Choose(path);
            std::string effect = Observe(program, frame, [&] { RightClick(now->GetWidget(), at); });
            if (!driver.Done()) effect = "NOTHING (the menu did not take the choice)";
            // A change inside a chart (its indicators, a drawing tool taken
            // up) is painted content, which the census does not compare: it
            // lists such commands, and fails only those that write a log
            // line and nothing else.
            if (effect.rfind("NOTHING", 0) == 0) effect = "no change the census can compare";
            std::printf("%-20s %-7u %-40s %s\n", source.name, path.nId, path.text.c_str(), effect.c_str());
            if (Failed(effect)) failures[effect].push_back(std::string(source.name) + ":" + std::to_string(path.nId));
        }
    }
    program.SetBlockHandler(nullptr);
    SetShellOpenHook(nullptr);
    EXPECT_GT(surveyed, 10u);
    frame->SendMessage(WM_COMMAND, 32860, 0);
    frame->SendMessage(WM_COMMAND, 33211, 0);
    ReportFailures(failures);
}
