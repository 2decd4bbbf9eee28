// The program as composed, logged in to the dealer: the chart menu's
// time-sharing entry, the skins a person switches from the menu (colour
// scheme and toolkit skin, seen in the rendered board and chart), the board's
// collapse button, the chart title bar's mode controls and the toolbar's
// chart buttons right after a first login.
#include "LoggedInProgram.h"

#include "core/BoardScheme.h"
#include "core/Config.h"
#include "core/Log.h"
#include "kline/ChartDialogs.h"
#include "kline/KLineView.h"
#include "login/LoginDisclaimer.h"
#include "login/LoginServers.h"
#include "login/ServerListRequest.h"
#include "login/VersionCheck.h"
#include "shell/SpeedTester.h"
#include "kline/TitleWnd.h"
#include "quoteboard/ReportView.h"
#include "shell/DlgDefaultSetting.h"
#include "shell/LayoutManager.h"
#include "shell/ToolBar.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"
#include "toolkit/CommandBars.h"
#include "toolkit/MenuItems.h"
#include "toolkit/SkinManager.h"
#include "win/WidgetOwner.h"
#include "win/Profile.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace testsupport;

namespace {

std::vector<CChartPageBase*> Charts(CMainView* view)
{
    std::vector<CChartPageBase*> out;
    for (auto& [key, v] : view->GetLayoutManager().m_registeredCharts)
        if (auto* chart = dynamic_cast<CChartPageBase*>(v); chart && chart->GetSafeHwnd()) out.push_back(chart);
    return out;
}

CReportView* Board(CMainView* view)
{
    return dynamic_cast<CReportView*>(view->GetLayoutManager().m_pBoard);
}

// The colour that covers most of the window as it paints now.
QRgb DominantColour(CWnd* wnd)
{
    const QImage img = wnd->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ++count[img.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto& [c, n] : count)
        if (n > most) {
            best = c;
            most = n;
        }
    return best;
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// With RAVN5_SNAPSHOT_DIR set, the frame's picture is kept there to look at.
void KeepPicture(CMainFrame* frame, const char* name)
{
    const char* dir = std::getenv("RAVN5_SNAPSHOT_DIR");
    if (dir && *dir) frame->GetWidget()->grab().save(QString::fromUtf8(dir) + "/" + name);
}
int Lightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

} // namespace

TEST(ProgramViews, TheChartMenusTimeSharingEntryShowsTheTimeSharingChart)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainView* view = program.Frame()->GetMainView();
    ASSERT_FALSE(Charts(view).empty());
    for (CChartPageBase* chart : Charts(view)) ASSERT_EQ(chart->GetChartMode(), 0);

    // As a person chooses it in the menu, before clicking into any view.
    program.Frame()->PostMessage(WM_COMMAND, 33232, 0);
    auto timeSharing = [&] {
        for (CChartPageBase* chart : Charts(view))
            if (chart->GetChartMode() == 1 && chart->IsWindowVisible()) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(timeSharing, kEventWaitMs));
    // And back to the K-line chart by the K-line entry.
    program.Frame()->PostMessage(WM_COMMAND, 33233, 0);
    EXPECT_TRUE(WaitUntil([&] { return !timeSharing(); }, kEventWaitMs));
}

// A new user logs in, confirms the display defaults and agrees to the
// disclaimer, and then, before clicking into any view, clicks the toolbar's
// chart buttons: each switches the page's chart.
TEST(ProgramViews, RightAfterAFirstLoginTheToolbarsChartButtonsSwitchTheChart)
{
    LoggedInProgram program;
    program.env.KeepShippedServerList();
    std::filesystem::remove(program.env.app.file("UserData/demo01/setting.ini"));
    int confirmed = 0, agreed = 0;
    program.SetBlockHandler([&] {
        if (auto* defaults = dynamic_cast<CDlgDefaultSetting*>(WndFromWidget(QApplication::activeModalWidget()))) {
            ++confirmed;
            defaults->PostMessage(WM_DS_APPLY, 0, 0);
            return true;
        }
        if (CDlgLoginSM* disclaimer = GetLoginDisclaimer(); disclaimer && disclaimer->IsWindowVisible()) {
            ++agreed;
            disclaimer->OnAgree();
            return true;
        }
        return false;
    });
    ASSERT_TRUE(program.LogIn());
    program.SetBlockHandler(nullptr);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(agreed, 1);
    LoggedInProgram::Settle(3);
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    CZQToolBar& bar = frame->GetToolBar();
    auto click = [&](UINT command) {
        const int at = bar.CommandToIndex(command);
        if (at < 0) return false;
        const CRect r = bar.m_rects[static_cast<size_t>(at)];
        if (r.IsRectEmpty()) return false;
        QTest::mouseClick(bar.GetWidget(), Qt::LeftButton, {}, QPoint(r.CenterPoint().x, r.CenterPoint().y));
        return true;
    };
    std::vector<CBusinessWnd*> charts;
    view->CollectViewsByType(view->GetRoot(), VIEW_KIND_CHART, charts);
    ASSERT_FALSE(charts.empty());
    auto* chart = dynamic_cast<CChartPageBase*>(charts.front());
    ASSERT_TRUE(chart);
    auto shown = [&](int mode) { return chart->GetChartMode() == mode && chart->IsWindowVisible(); };
    // The page comes up with its board active, showing tiles.
    CReportView* board = Board(view);
    ASSERT_TRUE(board);
    EXPECT_EQ(CBusinessWnd::GetActive(), board);
    EXPECT_FALSE(board->GetGridManager().GetGrid()->IsWindowVisible());
    ASSERT_TRUE(click(33229)) << "no quote button on the toolbar";
    EXPECT_TRUE(WaitUntil([&] { return board->GetGridManager().GetGrid()->IsWindowVisible(); }, kEventWaitMs));
    ASSERT_TRUE(click(33232)) << "no time-sharing button on the toolbar";
    EXPECT_TRUE(WaitUntil([&] { return shown(1); }, kEventWaitMs));
    ASSERT_TRUE(click(33233)) << "no K-line button on the toolbar";
    EXPECT_TRUE(WaitUntil([&] { return shown(0); }, kEventWaitMs));
    // The board kept its pane.
    EXPECT_EQ(Board(view), board);
}

TEST(ProgramViews, TheColourSchemeAndTheToolkitSkinRepaintWhatAPersonSees)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    CReportView* board = Board(view);
    ASSERT_TRUE(board);
    CGridCtrl* grid = board->GetGridManager().GetGrid();
    ASSERT_TRUE(grid && grid->GetSafeHwnd());
    ASSERT_FALSE(Charts(view).empty());
    auto* chart = dynamic_cast<CKLineView*>(Charts(view).front());
    ASSERT_TRUE(chart);

    // The black scheme: the board's grid is dark, the chart too.
    frame->SendMessage(WM_COMMAND, 33211, 0);
    EXPECT_FALSE(CConfig::GetInstance()->IsWhiteSkin());
    const tagBoardScheme dark = GetBoardScheme();
    ASSERT_TRUE(WaitUntil([&] { QRgb c = DominantColour(grid); return c == Rgb(dark.back) || c == Rgb(dark.altBack); }))
        << std::hex << DominantColour(grid);
    const QRgb darkChart = DominantColour(chart);
    KeepPicture(frame, "skin-black.png");
    EXPECT_LT(Lightness(darkChart), 3 * 128);

    // The white scheme from the menu: board and chart repaint light.
    frame->SendMessage(WM_COMMAND, 33212, 0);
    EXPECT_TRUE(CConfig::GetInstance()->IsWhiteSkin());
    const tagBoardScheme light = GetBoardScheme();
    EXPECT_NE(light.back, dark.back);
    EXPECT_TRUE(WaitUntil([&] { QRgb c = DominantColour(grid); return c == Rgb(light.back) || c == Rgb(light.altBack); }))
        << std::hex << DominantColour(grid);
    EXPECT_GT(Lightness(DominantColour(chart)), 3 * 128);
    KeepPicture(frame, "skin-white.png");
    // The scheme's toolkit skin came with it.
    EXPECT_TRUE(CSkinManager::GetInstance()->GetSkinPath().ToUtf8().ends_with("LiveXP.cjstyles"));

    // A toolkit skin from the menu: checked there, and the menus draw in it.
    frame->SendMessage(WM_COMMAND, 33447, 0);
    CSkinManager* skins = CSkinManager::GetInstance();
    EXPECT_TRUE(skins->GetSkinPath().ToUtf8().ends_with("DeepBeaut.cjstyles"));
    EXPECT_EQ(skins->GetThemeSysColor(TMT_MENU), RGB(43, 38, 34));
    const tagMenuItem* item = FindMenuCommand(view->GetMainMenu(), 33447);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->bChecked);
    ASSERT_TRUE(frame->GetCommandBars()->GetMenuBar());
    EXPECT_TRUE(frame->GetCommandBars()->GetMenuBar()->GetDropDownStyle().contains(QStringLiteral("rgb(43,38,34)")));
    frame->SendMessage(WM_COMMAND, 33449, 0);
    EXPECT_FALSE(FindMenuCommand(view->GetMainMenu(), 33447)->bChecked);
    EXPECT_TRUE(FindMenuCommand(view->GetMainMenu(), 33449)->bChecked);
    EXPECT_FALSE(frame->GetCommandBars()->GetMenuBar()->GetDropDownStyle().contains(QStringLiteral("rgb(43,38,34)")));

    // Back to black: the board is dark again.
    frame->SendMessage(WM_COMMAND, 33211, 0);
    EXPECT_TRUE(WaitUntil([&] { QRgb c = DominantColour(grid); return c == Rgb(dark.back) || c == Rgb(dark.altBack); }));
    EXPECT_TRUE(skins->GetSkinPath().ToUtf8().ends_with("Vista.cjstyles"));
}

TEST(ProgramViews, TheBoardsCollapseButtonFoldsItsPaneAndTheChartOpensItAgain)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainView* view = program.Frame()->GetMainView();
    CReportView* board = Board(view);
    ASSERT_TRUE(board);
    CPngButtonEx* button = board->GetCollapseButton();
    ASSERT_TRUE(button && button->GetSafeHwnd());
    // Placed at the right end of the tab row, and shown.
    CRect rcBoard, rcButton;
    board->GetWindowRect(&rcBoard);
    button->GetWindowRect(&rcButton);
    EXPECT_TRUE(button->IsWindowVisible());
    EXPECT_GT(rcButton.Width(), 0);
    EXPECT_LE(rcButton.right, rcBoard.right);
    EXPECT_GE(rcButton.left, rcBoard.right - 2 * rcButton.Width());
    EXPECT_GE(rcButton.bottom, rcBoard.bottom - 2);
    const int width = rcBoard.Width();
    // The shipped page's board shows its tiles; folding keeps that choice.
    const bool gridShown = board->GetGridManager().GetGrid()->IsWindowVisible();

    // A click folds the board's pane.
    button->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
    button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_TRUE(WaitUntil([&] { return board->m_bCollapsed != 0; }));
    EXPECT_TRUE(WaitUntil([&] {
        CRect rc;
        board->GetWindowRect(&rc);
        return rc.Width() <= 2 || rc.Height() <= 2;
    }));

    // The chart's left collapse button opens it again at its old size.
    auto* chart = dynamic_cast<CKLineView*>(Charts(view).front());
    ASSERT_TRUE(chart);
    chart->m_host.SendMessage(WM_TITLE_COLLAPSE_LEFT, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return board->m_bCollapsed == 0; }));
    EXPECT_TRUE(WaitUntil([&] {
        CRect rc;
        board->GetWindowRect(&rc);
        return rc.Width() == width;
    }));
    EXPECT_EQ(board->GetGridManager().GetGrid()->IsWindowVisible(), gridShown);
}

TEST(ProgramViews, TheTitleBarsModeControlsSwitchTheChartThroughItsPrivateMessage)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    auto* chart = dynamic_cast<CKLineView*>(Charts(program.Frame()->GetMainView()).front());
    ASSERT_TRUE(chart);
    chart->m_host.SendMessage(WM_TITLE_CONTROL, 0, 5002);
    ASSERT_TRUE(WaitUntil([&] { return chart->GetChartMode() == 1; }));
    chart->m_host.SendMessage(WM_TITLE_CONTROL, 0, 5003);
    ASSERT_TRUE(WaitUntil([&] { return chart->GetChartMode() == 2; }));
    // Not a control of the bar: nothing changes.
    chart->m_host.SendMessage(WM_TITLE_CONTROL, 0, 5004);
    chart->m_host.SendMessage(WM_TITLE_CONTROL, 0, 5001);
    ASSERT_TRUE(WaitUntil([&] { return chart->GetChartMode() == 0; }));
}

TEST(ProgramViews, ACancelledCustomPeriodLeavesTheToolbarMarkingThePeriodShown)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    auto* chart = dynamic_cast<CKLineView*>(Charts(frame->GetMainView()).front());
    ASSERT_TRUE(chart);
    CZQToolBar& bar = frame->GetToolBar();
    chart->SendMessage(WM_COMMAND, 32896, 0); // day
    // The shipped bar has no day button (-1): what counts is that the bar
    // marks what the chart shows.
    const int day = bar.CommandToIndex(32896);
    ASSERT_TRUE(WaitUntil([&] { return bar.m_nCurPeriod == day; }));
    // A period button was pressed on the way to the custom period: the bar
    // marks it while the dialog is open; the person cancels.
    bar.m_nCurPeriod = 14;
    int shown = 0;
    SetChartDialogRunner([&](CDialog&) -> INT_PTR { return ++shown, IDCANCEL; });
    struct Cleanup
    {
        ~Cleanup() { SetChartDialogRunner(nullptr); }
    } cleanup;
    chart->SendMessage(WM_COMMAND, 32899, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(bar.m_nCurPeriod, day);
}

TEST(ProgramViews, AfterTheLoginTheServerListIsAskedAndKeptForTheNextLogin)
{
    LoggedInProgram program;
    WritePrivateProfileStringW(u"ServerList", u"Url",
                               CString("http://127.0.0.1:" + std::to_string(program.dealer.WebPort()) + "/serverList")
                                   .GetString(),
                               CString(program.env.app.file("config/zqclt.ini")).GetString());
    ASSERT_TRUE(program.LogIn());
    const std::string ini = program.env.app.file("config/demo01/zqsvr.ini");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(ini).find("[ZQGAMESVR]") != std::string::npos; }, kEventWaitMs));
    const std::string text = ReadFile(ini);
    EXPECT_NE(text.find("host1=127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("port1=" + std::to_string(program.dealer.TradePort())), std::string::npos) << text;
    EXPECT_NE(text.find("LastDownTime"), std::string::npos) << text;
    // The quote servers went beside it; the download's own file is gone.
    EXPECT_NE(ReadFile(program.env.app.file("config/demo01/Morrin.ini")).find(std::to_string(program.dealer.QuotePort())),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(program.env.app.file("config/serverlist.xml")));
    // The running login was left alone: the frame stays, the trade session
    // was not sent to a server test.
    EXPECT_TRUE(program.Frame()->IsWindowVisible());
    EXPECT_EQ(ReadFile(GetLogFileName().ToUtf8()).find("Test speed over"), std::string::npos);
}

namespace {

// The speed-test library as the frame drives it, counting the tests the
// frame starts.
class CountingTester : public IVandrelTester
{
public:
    explicit CountingTester(IVandrelTester* real) : m_real(real) {}
    void Initialise() override { m_real->Initialise(); }
    void Uninitialise() override { m_real->Uninitialise(); }
    void RegisterWindow(HWND hWnd, UINT message) override { m_real->RegisterWindow(hWnd, message); }
    void SetEnvironment(int demo) override { m_real->SetEnvironment(demo); }
    void SetTestMode(int mode) override { m_real->SetTestMode(mode); }
    void SetServerListUser(const CString& user) override { m_real->SetServerListUser(user); }
    void SetOption(int option) override { m_real->SetOption(option); }
    void Test(int mode, int kind, std::vector<tagSpeedTestResult>& results) override
    {
        started += mode == 1;
        m_real->Test(mode, kind, results);
    }
    void Prepare() override { m_real->Prepare(); }
    int started = 0;

private:
    IVandrelTester* m_real;
};

} // namespace

// A server list that comes after a login has ended, while the frame may
// still wait for the disclaimer (the one asked after the login, or a late
// answer of the login's own request), is kept for the next login and starts
// no server test: the test would move the running session and run the
// login's end, with its first-use questions, a second time.
TEST(ProgramViews, AServerListAfterTheLoginEndedStartsNoServerTestBeforeTheFrameShows)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    IVandrelTester* real = GetSpeedTester();
    ASSERT_NE(real, nullptr);
    CountingTester counting(real);
    SetSpeedTester(&counting);
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_bAppLoggedIn = 0; // as while the disclaimer still waits
    auto* login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
    ASSERT_TRUE(login);
    // Each answer's handler marks whether a user server list is ready: set
    // here, cleared by the handler (no list file exists).
    tagServerListMarks& marks = GetServerListMarks();
    auto handled = [&] { return marks.m_bUserServerIniReady == 0; };
    for (UINT message : {UINT(WM_LOGIN_VERSION_FILE), UINT(WM_LOGIN_LIST_DOWNLOADED)}) {
        marks.m_bUserServerIniReady = 1;
        login->SendMessage(message, 0, message == WM_LOGIN_VERSION_FILE ? kServerListRequestId : 0);
        ASSERT_TRUE(WaitUntil(handled)) << message;
        EXPECT_EQ(counting.started, 0) << message;
    }
    SetSpeedTester(real);
    cfg->m_bAppLoggedIn = 1;
}
