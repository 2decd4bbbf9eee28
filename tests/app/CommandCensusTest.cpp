// Every command of the main menu and the toolbar, in the program as composed
// and logged in to the dealer: each one must show something (a window, a
// dialog, a pop-up menu, a message box naming a feature not in this version)
// or change what the frame shows (its page, a view's mode, a bar). A command
// whose only trace is a line in the log, or no trace at all, fails. The table
// of what each command did is printed.
#include "LoggedInProgram.h"

#include "core/Config.h"
#include "core/Log.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "shell/PageLayout.h"
#include "shell/ToolBar.h"
#include "support/TestSupport.h"
#include "toolkit/SkinManager.h"

#include <QCoreApplication>

#include <cstdio>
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
    bool operator==(const Picture& o) const
    {
        return visible == o.visible && page == o.page && active == o.active && frame == o.frame &&
               menu == o.menu && look == o.look;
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
            program.Reset();
            g_opened.clear();
            const Picture before = TakePicture(frame);
            const std::uintmax_t logBefore = LogSize();

            frame->SendMessage(WM_COMMAND, id, 0);
            Settle();

            const LoggedInProgram::Seen& seen = program.seen();
            if (!seen.boxes.empty())
                effect = "message box: " + seen.boxes.front().ToUtf8();
            else if (seen.modals > 0)
                effect = "dialog";
            else if (seen.popups > 0)
                effect = "pop-up menu";
            else if (!g_opened.empty())
                effect = "opens " + g_opened.front().ToUtf8();
            else if (!(TakePicture(frame) == before))
                effect = "view, window or look changed";
            else if (LogSize() != logBefore)
                effect = "LOG LINE ONLY";
            else
                effect = "NOTHING";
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
