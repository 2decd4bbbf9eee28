// Quitting the program as composed and logged in to the dealer, after a
// person has opened its windows: the exit command ends every window once,
// before its owner, and writes the settings a restart reads. A window ended
// twice or after its owner takes the whole test process down with it.
#include "CensusTrades.h"

#include "tradepanels/DlgAccount.h"
#include "win/Profile.h"

#include <filesystem>

using namespace testsupport;
using namespace census;

namespace {

constexpr UINT kExit = 57665;

void CollectMenuCommands(const std::vector<tagMenuItem>& items, std::vector<UINT>& out)
{
    for (const tagMenuItem& item : items) {
        if (!item.subItems.empty())
            CollectMenuCommands(item.subItems, out);
        else if (item.nId != 0 && item.nId != kExit && std::find(out.begin(), out.end(), item.nId) == out.end())
            out.push_back(item.nId);
    }
}

std::string BarsFile(LoggedInProgram& program) { return program.env.app.file("UserData/CommandBars.ini"); }

// The exit command ends the frame; the rest of the quit runs as main() runs it.
// The bars' state is what the exit writes: it must be there afterwards.
void QuitAndExpectSettingsWritten(LoggedInProgram& program)
{
    std::filesystem::remove(BarsFile(program));
    program.Frame()->SendMessage(WM_COMMAND, kExit, 0);
    EXPECT_TRUE(program.Frame()->m_bExitApp);
    EXPECT_TRUE(std::filesystem::exists(BarsFile(program))) << "the exit wrote no bar state";
}

} // namespace

// The account summary is owned by the trade controller, which the exit ends
// before the program's own release of the trade windows.
TEST(QuitCensus, QuitAfterTheAccountSummaryWasOpenedAndHidden)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    ShowAccountSummaryWindow();
    CDlgAccount* summary = GetAccountSummaryWindow();
    ASSERT_TRUE(summary && summary->IsWindowVisible());
    summary->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    summary->OnCancel();
    Settle();
    QuitAndExpectSettingsWritten(program);
    // A new start on the same folder finds the summary made anew, not the old one.
    ASSERT_TRUE(program.Restart());
    ShowAccountSummaryWindow();
    ASSERT_TRUE(GetAccountSummaryWindow() && GetAccountSummaryWindow()->IsWindowVisible());
    QuitAndExpectSettingsWritten(program);
}

// Every window a person reaches: the trade windows with a position and a
// pending order, the account summary, and whatever each command of the main
// menu and the toolbar opens (modal dialogs are cancelled as they come).
// Then the exit; the program starts again from what it wrote.
TEST(QuitCensus, QuitAfterEveryWindowOfTheProgramWasOpened)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    PlacePositionAndPendingOrder(GetPositionsPanel());
    ShowAccountSummaryWindow();

    std::vector<UINT> commands;
    CollectMenuCommands(frame->GetMainView()->GetMainMenu(), commands);
    for (UINT id : frame->GetToolBar().m_ids)
        if (id && id != kExit && std::find(commands.begin(), commands.end(), id) == commands.end())
            commands.push_back(id);
    ASSERT_GT(commands.size(), 40u);
    SetShellOpenHook(&RecordOpen);
    for (UINT id : commands) {
        frame->SendMessage(WM_COMMAND, id, 0);
        Settle();
    }
    SetShellOpenHook(nullptr);
    // Back to the language the restart logs in with.
    frame->SendMessage(WM_COMMAND, 32860, 0);
    Settle();
    ASSERT_EQ(program.Frame(), frame) << "a command replaced the frame";
    QuitAndExpectSettingsWritten(program);
    ASSERT_TRUE(program.Restart());
    EXPECT_TRUE(program.Frame()->IsWindowVisible());
}
