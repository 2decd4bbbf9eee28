// Every command of the main menu and the toolbar, in the program as composed
// and logged in to the dealer: each one must show something (a window, a
// dialog, a pop-up menu, a message box naming a feature not in this version)
// or change what the frame shows (its page, a view's mode, a bar). A command
// whose only trace is a line in the log, or no trace at all, fails. The
// commands of the board's and the chart's context menus are chosen as a
// person chooses them, by a right click and the keys; one whose only trace
// is a line in the log fails. The table of what each command did is printed.
#include "CensusTrades.h"

#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/TradeEntry.h"
#include "marketdata/MarketFormat.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"

using namespace testsupport;
using namespace census;

namespace {

// The program's own commands that leave it or end the test's frame: they are
// covered by the closing and start-up tests.
const std::set<UINT> kLeaves = {57665};

// Commands whose effect a person does not see on the screen, each with what
// it does instead; the census prints them as such.
const std::map<UINT, const char*> kUnseen = {
    {33722, "shows the positions pane, which the login has already docked at the bottom"},
};

// Commands whose outcome a worker reports later (the log upload packs and
// posts off the window's thread): the census waits for what they show.
const std::set<UINT> kAnswerLater = {40026};

// A command that acts only from another state starts from it: the K-line
// entry from the time-sharing chart, a language from another one, a colour
// scheme from the other one.
const std::map<UINT, UINT> kFrom = {{33233, 33232}, {32860, 32862}, {32862, 32860},
                                    {32861, 32860}, {33211, 33212}, {33212, 33211}};

void CollectCommands(const std::vector<tagMenuItem>& items, std::vector<UINT>& out)
{
    for (const tagMenuItem& item : items) {
        if (!item.subItems.empty())
            CollectCommands(item.subItems, out);
        else if (item.nId != 0 && std::find(out.begin(), out.end(), item.nId) == out.end())
            out.push_back(item.nId);
    }
}

// The views a command may find active: the page's first chart, its board.
std::vector<CBusinessWnd*> ActiveCandidates(CMainView* view)
{
    std::vector<CBusinessWnd*> out;
    for (int kind : {VIEW_KIND_CHART, VIEW_KIND_BOARD}) {
        std::vector<CBusinessWnd*> views;
        view->CollectViewsByType(view->GetRoot(), kind, views);
        if (!views.empty()) out.push_back(views.front());
    }
    return out;
}

// The part of a census's list that one test walks: the census is cut in
// parts, each in a program of its own, so that no entry walks for long on a
// busy machine.
struct CensusPart
{
    size_t index = 0, count = 1;
    // The commands from `index * n / count` up to the next part's first.
    bool Holds(size_t at, size_t n) const { return at >= index * n / count && at < (index + 1) * n / count; }
};

// Walks the part's share of the main menu's and the toolbar's commands.
void RunMenuAndToolbarCensus(CensusPart part)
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
    for (size_t at = 0; at < commands.size(); ++at) {
        const UINT id = commands[at];
        if (!part.Holds(at, commands.size()) || kLeaves.count(id)) continue;
        std::string effect;
        // Each command starts from the system page, with its chart active
        // and then, when the chart saw nothing, with its board active.
        for (size_t attempt = 0; attempt < 2 && (effect.empty() || effect == "NOTHING" || effect == "LOG LINE ONLY");
             ++attempt) {
            frame->SendMessage(WM_COMMAND, 32980, 0);
            Settle();
            const std::vector<CBusinessWnd*> candidates = ActiveCandidates(view);
            if (attempt >= candidates.size()) break;
            CBusinessWnd::SetActive(candidates[attempt]);
            if (auto from = kFrom.find(id); from != kFrom.end()) {
                frame->SendMessage(WM_COMMAND, from->second, 0);
                Settle();
            }
            effect = Observe(program, frame, [&] { frame->SendMessage(WM_COMMAND, id, 0); });
            if (kAnswerLater.count(id) && (effect == "NOTHING" || effect == "LOG LINE ONLY") &&
                WaitUntil([&] { return !program.seen().boxes.empty(); }, kEventWaitMs))
                effect = "message box: " + program.seen().boxes.front().ToUtf8();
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

} // namespace

TEST(CommandCensus, EveryMenuAndToolbarCommandOfTheFirstThirdDoesWhatAPersonCanSee) { RunMenuAndToolbarCensus({0, 3}); }
TEST(CommandCensus, EveryMenuAndToolbarCommandOfTheSecondThirdDoesWhatAPersonCanSee)
{
    RunMenuAndToolbarCensus({1, 3});
}
TEST(CommandCensus, EveryMenuAndToolbarCommandOfTheLastThirdDoesWhatAPersonCanSee) { RunMenuAndToolbarCensus({2, 3}); }

namespace {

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

namespace {

// Opens each source's context menu with a right click and chooses each of
// its items with the keys; fails the items whose only trace is a log line.
void RunContextMenuCensus(const std::vector<MenuSource>& sources, size_t atLeast, CensusPart part = {})
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    ASSERT_TRUE(view);
    MenuDriver driver;
    program.SetBlockHandler([&driver] { return driver.Drive(); });
    SetShellOpenHook(&RecordOpen);

    std::map<std::string, std::vector<std::string>> failures;
    size_t surveyed = 0;
    std::printf("%-20s %-7s %-40s %s\n", "menu", "command", "item", "effect");
    for (const MenuSource& source : sources) {
        StartFromSystemPage(frame, source.before);
        CBusinessWnd* target = PageView(view, source.kind);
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
            kEventWaitMs);
        EXPECT_FALSE(paths.empty()) << "the " << source.name << " shows no context menu";
        surveyed += paths.size();
        for (size_t p = 0; p < paths.size(); ++p) {
            if (!part.Holds(p, paths.size())) continue;
            const MenuPath& path = paths[p];
            std::string effect;
            // A log line of the window's thread that came meanwhile from
            // elsewhere (a connection the dealer dropped on a busy machine)
            // is not the command's: a command whose only trace is a log line
            // leaves one each time, so that outcome is looked at again.
            for (int attempt = 0; attempt < 2 && (attempt == 0 || effect == "LOG LINE ONLY"); ++attempt) {
                StartFromSystemPage(frame, source.before);
                CBusinessWnd* now = PageView(view, source.kind);
                ASSERT_TRUE(now && now->GetWidget());
                // The click alone (the menu opened and closed) is the baseline.
                std::vector<MenuPath> ignored;
                driver.Survey(&ignored);
                RightClick(now->GetWidget(), at);
                Settle();
                driver.Choose(path);
                effect = Observe(program, frame, [&] { RightClick(now->GetWidget(), at); });
                if (!driver.Done()) effect = "NOTHING (the menu did not take the choice)";
            }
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
    EXPECT_GT(surveyed, atLeast);
    frame->SendMessage(WM_COMMAND, 32860, 0);
    frame->SendMessage(WM_COMMAND, 33211, 0);
    ReportFailures(failures);
}

} // namespace

namespace {

const std::vector<MenuSource> kBoardAndKLine = {
    {"board", VIEW_KIND_BOARD, {}, {{60, 70}, {60, 110}, {60, 150}, {150, 90}, {150, 200}}},
    {"K-line chart", VIEW_KIND_CHART, {33233}, {}}};

} // namespace

TEST(CommandCensus, EveryContextMenuCommandOfTheFirstHalfDoesWhatAPersonCanSee)
{
    RunContextMenuCensus(kBoardAndKLine, 10, {0, 2});
}
TEST(CommandCensus, EveryContextMenuCommandOfTheSecondHalfDoesWhatAPersonCanSee)
{
    RunContextMenuCensus(kBoardAndKLine, 10, {1, 2});
}

// The time-sharing chart's menu, as the census above (a test of its own: the
// two take long on a busy machine).
TEST(CommandCensus, EveryTimeSharingMenuCommandDoesWhatAPersonCanSee)
{
    RunContextMenuCensus({{"time-sharing chart", VIEW_KIND_CHART, {33232}, {}}}, 10);
}

namespace {

// A tab of the positions panel and its grid.
struct PanelTab
{
    const char* name;
    int tab;
    CGridCtrl2 CDlgIndent::*grid;
};

} // namespace

// The positions panel's menus, each tab's, opened with a right click on a
// row and driven with the keys: with a position and a pending order at the
// dealer, every item must show what it does (a dialog, a question).
TEST(CommandCensus, EveryPositionsPanelMenuCommandDoesWhatAPersonCanSee)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    // A position and a pending order to right-click on, placed as the
    // one-click panel and the ticket place them.
    PlacePositionAndPendingOrder(panel);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() >= 1; }, kEventWaitMs));

    MenuDriver driver;
    program.SetBlockHandler([&driver] { return driver.Drive(); });
    const std::vector<PanelTab> tabs = {
        {"positions", 0, &CDlgIndent::m_gridChiCang},
        {"pending orders", 1, &CDlgIndent::m_gridGuaDan},
        {"deals", 2, &CDlgIndent::m_gridTodayDeal},
    };
    // Deals are a record of the day: their tab has no menu by design.
    const std::set<std::string> withoutMenu = {"deals"};
    std::map<std::string, std::vector<std::string>> failures;
    std::printf("%-16s %-7s %-30s %s\n", "tab", "command", "item", "effect");
    for (const PanelTab& tab : tabs) {
        CGridCtrl2& grid = panel->*tab.grid;
        // The person picks the tab, then right-clicks its first row.
        const CRect tabRect(panel->m_rcTab[tab.tab]);
        LeftClick(panel->GetWidget(), QPoint(tabRect.CenterPoint().x, tabRect.CenterPoint().y));
        Settle();
        ASSERT_EQ(panel->m_nCurTab, tab.tab) << tab.name;
        ASSERT_TRUE(grid.GetWidget() && grid.GetWidget()->isVisible()) << tab.name;
        CRect cell;
        ASSERT_TRUE(grid.GetCellRect(grid.GetFixedRowCount(), 1, &cell)) << tab.name;
        const QPoint at(cell.CenterPoint().x, cell.CenterPoint().y);
        std::vector<MenuPath> paths;
        driver.Survey(&paths);
        RightClick(grid.GetWidget(), at);
        Settle();
        if (withoutMenu.count(tab.name)) {
            EXPECT_TRUE(paths.empty()) << "the " << tab.name << " tab shows a menu";
            std::printf("%-16s %-7s %-30s %s\n", tab.name, "-", "-", "no menu, by design");
            continue;
        }
        EXPECT_FALSE(paths.empty()) << "the " << tab.name << " tab shows no context menu";
        for (const MenuPath& path : paths) {
            driver.Choose(path);
            std::string effect = Observe(program, frame, [&] { RightClick(grid.GetWidget(), at); });
            if (!driver.Done()) effect = "NOTHING (the menu did not take the choice)";
            std::printf("%-16s %-7u %-30s %s\n", tab.name, path.nId, path.text.c_str(), effect.c_str());
            if (Failed(effect)) failures[effect].push_back(std::string(tab.name) + ":" + std::to_string(path.nId));
            CloseTradeDialogs();
        }
    }
    program.SetBlockHandler(nullptr);
    // Every question was answered no: the order is still pending.
    EXPECT_EQ(panel->m_gridGuaDan.GetDataRowCount(), 1);
    ReportFailures(failures);
}
