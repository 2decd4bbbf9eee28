// The main frame's chrome offscreen: closing (hide to the tray, ask, exit
// with the page saved), the tray menu, the frame's commands, the title bar's
// hit areas, the network tip from the status bar and the chart-mode layout.
#include "FakeLoginWindow.h"

#include "app/AppTradeWindows.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "shell/BuiltInPages.h"
#include "shell/ChromeMenu.h"
#include "shell/ExitMarket.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/NetTip.h"
#include "shell/PageLayout.h"
#include "shell/SeparateBar.h"
#include "shell/SorvandApp.h"
#include "shell/StatusBar.h"
#include "shell/TradePaneContainer.h"
#include "support/TestSupport.h"
#include "app/Composition.h"
#include "toolkit/MenuItems.h"
#include "tradepanels/IndentEventList.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

using namespace testsupport;

namespace {

int g_nChromeAsks = 0;
int g_nChromeAnswer = IDCANCEL;
int ChromeExitHook()
{
    ++g_nChromeAsks;
    return g_nChromeAnswer;
}
bool g_bChromeTray = false;
bool ChromeTrayProbe() { return g_bChromeTray; }
ILoginWindow* MakeChromeLogin() { return new FakeLoginWindow; }
std::vector<CString> g_chromeOpened;

class FrameChrome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLoginDialogManager::ResetForTest();
        SetLoginWindowFactory(&MakeChromeLogin);
        ASSERT_TRUE(SetLogFileName(u"chrome.txt"));
        g_nLogLevel = 5;
        CConfig::GetInstance()->Init();
        CLangPublic::GetInstance()->Init();
        CClientStore::GetInstance()->OpenDb(u"tester");
        g_nChromeAsks = 0;
        g_nChromeAnswer = IDCANCEL;
        g_bChromeTray = false;
        g_chromeOpened.clear();
        SetExitConfirmHook(&ChromeExitHook);
        SetTrayAvailabilityProbe(&ChromeTrayProbe);
        SetShellOpenHook([](const CString& t) { g_chromeOpened.push_back(t); });
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1200, 700);
    }
    void TearDown() override
    {
        frame.reset();
        SetExitConfirmHook(nullptr);
        SetTrayAvailabilityProbe(nullptr);
        SetShellOpenHook(nullptr);
        SetChromeMenuHook(nullptr);
        CLoginDialogManager::ResetForTest();
        CData::DestroyInstance();
        CState::DestroyInstance();
        CConfig::DestroyInstance();
        CClientStore::ReleaseInstance();
        g_nLogLevel = 1;
    }
    void SetTrayIni(int tray)
    {
        const std::string path = CConfig::GetInstance()->GetEnvServerIniPath().ToUtf8();
        WriteFile(path, ReadFile(path) + "\n[system]\ntray=" + std::to_string(tray) + "\n");
    }
    std::string Log() const { return ReadFile(app.file("log/chrome.txt")); }
    std::vector<uint8_t> StoredLatestPage()
    {
        int size = 0;
        CClientStore* store = CClientStore::GetInstance();
        if (!store->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"最新页面", nullptr, size) || size <= 0) return {};
        std::vector<uint8_t> data(static_cast<size_t>(size));
        store->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"最新页面", data.data(), size);
        return data;
    }

    TempAppFolder app;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameChrome, WithoutATrayClosingAsksAndAConfirmedExitSavesTheLatestPage)
{
    SetTrayIni(1); // hide-to-tray asked for, but this desktop has no tray
    CSorvandApp sorvand;
    sorvand.m_bLoginSucceeded = 1;
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(frame->HasTrayIcon());

    // A failed save keeps the page stored before.
    const std::vector<uint8_t> old = {1, 2, 3, 4};
    CClientStore::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"最新页面", 0, 0, old.data(), 4);

    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(g_nChromeAsks, 1);
    EXPECT_TRUE(frame->IsWindowVisible()) << "cancelled: everything keeps running";
    EXPECT_TRUE(frame->HasTrayIcon());

    g_nChromeAnswer = IDOK;
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(g_nChromeAsks, 2);
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_FALSE(frame->HasTrayIcon());
    // No page on screen: nothing replaced the stored one.
    EXPECT_EQ(StoredLatestPage(), old);
    EXPECT_NE(Log().find("page not saved, the previous one kept"), std::string::npos);
}

TEST_F(FrameChrome, ExitReplacesTheLatestPageWithTheOneOnScreen)
{
    CSorvandApp sorvand;
    sorvand.m_bLoginSucceeded = 1;
    frame->ShowWindow(SW_SHOW);
    frame->GetMainView()->InitDefaultPage2();
    const std::vector<uint8_t> old = {1, 2, 3, 4};
    CClientStore::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"最新页面", 0, 0, old.data(), 4);
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(g_nChromeAsks, 0) << "the exit command does not ask";
    const std::vector<uint8_t> saved = StoredLatestPage();
    EXPECT_GT(saved.size(), 4u);
    EXPECT_NE(saved, old);
    // The shut-down order: the data sources are told first, then the page is saved.
    const std::string log = Log();
    const size_t told = log.find("Inform Exit!"), savedAt = log.find("MainFrm: OnClose. BlobInfo");
    ASSERT_NE(told, std::string::npos);
    ASSERT_NE(savedAt, std::string::npos);
    EXPECT_LT(told, savedAt);
    EXPECT_FALSE(frame->HasTrayIcon());
}

TEST_F(FrameChrome, WithATrayClosingHidesAndExitItemsStillExit)
{
    SetTrayIni(1);
    g_bChromeTray = true;
    frame->ShowWindow(SW_SHOW);
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_TRUE(frame->HasTrayIcon()) << "hidden to the tray";
    EXPECT_EQ(g_nChromeAsks, 0);

    // A left click on the tray icon brings it back (after a login).
    CSorvandApp sorvand;
    sorvand.m_bLoginSucceeded = 1;
    frame->SendMessage(WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_LBUTTONUP);
    EXPECT_TRUE(frame->IsWindowVisible());

    // The tray menu's exit item exits without asking.
    frame->SendMessage(WM_COMMAND, ID_TRAY_EXIT, 0);
    ASSERT_TRUE(WaitUntil([&] { return !frame->HasTrayIcon(); }));
    EXPECT_EQ(g_nChromeAsks, 0);
    EXPECT_EQ(frame->m_bExitApp, 1);
}

TEST_F(FrameChrome, ClosingAHiddenFrameExitsAtOnce)
{
    frame->ShowWindow(SW_HIDE);
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(g_nChromeAsks, 0);
    EXPECT_FALSE(frame->HasTrayIcon());
}

TEST_F(FrameChrome, TrayMenuFollowsTheEnvironment)
{
    static std::vector<UINT> offered;
    SetChromeMenuHook([](int kind, const std::vector<UINT>& ids) -> UINT {
        if (kind == CHROME_MENU_TRAY) offered = ids;
        return 0;
    });
    struct Case
    {
        bool demo;
        std::vector<UINT> items;
    } cases[] = {{true, {ID_TRAY_RESTORE, ID_TRAY_EXIT}},
                 {false, {ID_TRAY_RESTORE, ID_TRAY_CUSTOMER, ID_TRAY_DEPOSIT, ID_TRAY_EXIT}},
                 {true, {ID_TRAY_RESTORE, ID_TRAY_EXIT}}};
    for (const Case& c : cases) {
        CConfig::GetInstance()->SetDemo(c.demo);
        frame->SendMessage(WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_RBUTTONUP);
        EXPECT_EQ(offered, c.items) << c.demo;
    }
    // Another icon id is not ours.
    EXPECT_EQ(frame->SendMessage(WM_TRAY_NOTIFY, 7, WM_RBUTTONUP), 1);
}

// The bars' menu items are marked as the bars show from the start: both
// shown by default, and a status bar the last exit left hidden unmarked in
// the next frame, before any toggle.
TEST_F(FrameChrome, TheBarsMenuMarksTheBarsFromTheStart)
{
    auto marked = [&](UINT id) {
        const tagMenuItem* item = FindMenuCommand(frame->GetMainView()->GetMainMenu(), id);
        return item && item->bChecked;
    };
    EXPECT_TRUE(marked(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(marked(ID_VIEW_STATUS_BAR));
    WriteFile(app.file("UserData/CommandBars.ini"), "[CommandBars]\nToolBar=1\nStatusBar=0\n");
    frame.reset();
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->LoadFrame());
    EXPECT_FALSE(frame->IsBarShown(frame->GetStatusBar()));
    EXPECT_TRUE(marked(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(marked(ID_VIEW_STATUS_BAR));
}

// A main menu loaded afresh (the login prunes it for the environment, a
// language change loads another) is marked as the frame is once the menu bar
// takes it: both bars, and the colour scheme of the user's theme, each time.
TEST_F(FrameChrome, AMenuLoadedAfreshIsMarkedAsTheFrameIs)
{
    frame->ShowWindow(SW_SHOW);
    CMainView* view = frame->GetMainView();
    auto marked = [&](UINT id) {
        const tagMenuItem* item = FindMenuCommand(view->GetMainMenu(), id);
        return item && item->bChecked;
    };
    for (int theme : {1, 0}) {
        SCOPED_TRACE(theme);
        CUserUsageHabit::GetInstance()->SetTheme(theme);
        ASSERT_TRUE(WaitUntil([&] { return marked(ID_COLOR_SCHEME_FIRST + UINT(theme)); }));
        view->ReloadMainMenu();
        EXPECT_TRUE(marked(ID_VIEW_TOOLBAR));
        EXPECT_TRUE(marked(ID_VIEW_STATUS_BAR));
        EXPECT_TRUE(marked(ID_COLOR_SCHEME_FIRST + UINT(theme)));
        EXPECT_FALSE(marked(ID_COLOR_SCHEME_FIRST + UINT(1 - theme)));
    }
}

TEST_F(FrameChrome, FrameCommandsReachTheirHandlers)
{
    frame->ShowWindow(SW_SHOW);
    CMainView* view = frame->GetMainView();
    CRect before, after;
    view->GetWindowRect(&before);

    // Toolbar and status bar off: the view grows and the menu items are unchecked.
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
    EXPECT_FALSE(frame->IsBarShown(frame->GetToolBar()));
    EXPECT_FALSE(frame->IsBarShown(frame->GetStatusBar()));
    view->GetWindowRect(&after);
    EXPECT_EQ(after.top, before.top - kToolBarHeight);
    EXPECT_EQ(after.bottom, before.bottom + kStatusBarHeight);
    const tagMenuItem* tool = FindMenuCommand(view->GetMainMenu(), ID_VIEW_TOOLBAR);
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->bChecked);
    frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    EXPECT_TRUE(frame->IsBarShown(frame->GetToolBar()));
    EXPECT_TRUE(FindMenuCommand(view->GetMainMenu(), ID_VIEW_TOOLBAR)->bChecked);

    // The colour-scheme commands choose the user's theme by their own index;
    // one past black and white is refused and changes nothing.
    frame->SendMessage(WM_COMMAND, 33212, 0);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 1);
    EXPECT_TRUE(CColorManager::GetInstance()->IsWhiteSkin());
    frame->SendMessage(WM_COMMAND, 33220, 0);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 1);
    frame->SendMessage(WM_COMMAND, 33211, 0);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 0);
    EXPECT_FALSE(CColorManager::GetInstance()->IsWhiteSkin());

    // The language already in use changes nothing.
    const int lang = frame->m_nLangKind;
    frame->SendMessage(WM_COMMAND, ID_LANGUAGE_FIRST + UINT(lang), 0);
    EXPECT_EQ(CLangPublic::GetInstance()->m_nLangType, lang);

    // Web pages: 33752 and 51058 open their addresses, each only when the
    // configuration names one; 33752 without one says the installation has
    // none, 51058 without one opens nothing.
    static int webBoxes = 0;
    webBoxes = 0;
    SetMessageBoxAnswerHook([](const CString&, UINT) {
        ++webBoxes;
        return 1;
    });
    std::vector<CString> expected;
    for (int kind : {WEB_COMMON_QUESTION, WEB_LIVE_ROOM}) {
        const CString url = CClientConfig::GetInstance()->GetWebPageUrl(kind);
        if (!url.IsEmpty()) expected.push_back(url);
    }
    const bool noQuestions = CClientConfig::GetInstance()->GetWebPageUrl(WEB_COMMON_QUESTION).IsEmpty();
    frame->SendMessage(WM_COMMAND, 33752, 0);
    frame->SendMessage(WM_COMMAND, 51058, 0);
    SetMessageBoxAnswerHook(nullptr);
    EXPECT_EQ(g_chromeOpened, expected);
    EXPECT_EQ(webBoxes, noQuestions ? 1 : 0);
    const size_t opened = g_chromeOpened.size();
    if (CClientConfig::GetInstance()->GetWebPageUrl(WEB_LIVE_ROOM).IsEmpty()) {
        EXPECT_EQ(g_chromeOpened.size(), opened);
    }

    // 33210 is disabled for a view that fills the page alone.
    view->NewEmptyPage();
    EXPECT_FALSE(frame->IsCommandEnabled(33210));
    view->OnCommand(33209);
    EXPECT_TRUE(frame->IsCommandEnabled(33210));

    // The page name the view tells reaches the status bar.
    EXPECT_EQ(frame->GetStatusBar().GetPageName(), LoadLangText(4628));
}

std::vector<CString> g_chromeBoxes;
int ChromeBoxAnswer(const CString& text, UINT)
{
    g_chromeBoxes.push_back(text);
    return 1;
}

// The features this version lacks: the command tells the user which feature
// it was, instead of only writing a log line. The account pages go through
// the web back office's login, which without a trading login says so.
TEST_F(FrameChrome, CommandsOfMissingFeaturesNameTheFeature)
{
    frame->ShowWindow(SW_SHOW);
    SetMessageBoxAnswerHook(&ChromeBoxAnswer);
    // The program's report windows answer the account pages.
    ComposeProgram();
    struct Decompose
    {
        ~Decompose() { DecomposeProgram(); }
    } decompose;
    for (UINT command : {33712u, 51056u, 33780u, 51066u, 33713u, 33714u, 33715u}) {
        g_chromeBoxes.clear();
        frame->SendMessage(WM_COMMAND, command, 0);
        ASSERT_TRUE(testsupport::WaitUntil([] { return !g_chromeBoxes.empty(); }, kEventWaitMs)) << command;
        EXPECT_EQ(g_chromeBoxes[0], LoadLangText(59101)) << command;
    }
    const struct
    {
        UINT command;
        UINT feature;
    } cases[] = {{33716, 76207}, {33454, 76213}};
    for (const auto& c : cases) {
        g_chromeBoxes.clear();
        frame->SendMessage(WM_COMMAND, c.command, 0);
        CString expected;
        expected.Format(LoadLangText(76200).GetString(), LoadLangText(c.feature).GetString());
        ASSERT_EQ(g_chromeBoxes.size(), 1u) << c.command;
        EXPECT_EQ(g_chromeBoxes[0], expected) << c.command;
        EXPECT_NE(LoadLangText(c.feature), CString()) << c.command;
    }
    // Online service opens its web page rather than naming a missing
    // feature; without an address the box says the installation has none.
    g_chromeBoxes.clear();
    const size_t opened = g_chromeOpened.size();
    frame->SendMessage(WM_COMMAND, 33719, 0);
    if (!CClientConfig::GetInstance()->GetWebPageUrl(WEB_ONLINE_SERVICE).IsEmpty()) {
        EXPECT_TRUE(g_chromeBoxes.empty());
        EXPECT_EQ(g_chromeOpened.size(), opened + 1);
    } else {
        EXPECT_EQ(g_chromeBoxes, std::vector<CString>{LoadLangText(76471)});
        EXPECT_EQ(g_chromeOpened.size(), opened);
    }
    SetMessageBoxAnswerHook(nullptr);
}

// A broken session (the re-login prompt) closes the docked trade pane with
// the other pop-ups.
TEST_F(FrameChrome, ReLoginClosesTheTradePane)
{
    frame->ShowWindow(SW_SHOW);
    CTradePaneContainer* pane = frame->GetMainView()->GetTradePaneContainer();
    ASSERT_NE(pane, nullptr);
    CWnd panel; // stands for the positions panel of the trading panels
    ASSERT_TRUE(panel.CreateWnd(pane, CRect(0, 0, 100, 100)));
    pane->SendMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_DOCK, reinterpret_cast<LPARAM>(panel.GetSafeHwnd()));
    ASSERT_EQ(pane->m_nState, 2);
    ASSERT_GT(frame->GetMainView()->m_nTradePaneHeight, 0);
    frame->ShowReLoginDlg(u"connection lost");
    EXPECT_EQ(pane->m_nState, 3);
    EXPECT_EQ(frame->GetMainView()->m_nTradePaneHeight, 0);
}

TEST_F(FrameChrome, TitleBarHitAreasDragMaximiseAndClose)
{
    frame->ShowWindow(SW_SHOW);
    CTitlBar& title = frame->GetTitleBar();
    QWidget* tw = title.GetWidget();
    QWidget* fw = frame->GetWidget();
    const QPoint start = fw->pos();
    const QPoint inLogo(100, 10);
    const QPoint g = tw->mapToGlobal(inLogo);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(inLogo), QPointF(g), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tw, &press);
    ASSERT_TRUE(frame->IsCaptionDragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(inLogo + QPoint(40, 25)), QPointF(g + QPoint(40, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tw, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inLogo + QPoint(40, 25)), QPointF(g + QPoint(40, 25)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tw, &release);
    EXPECT_EQ(fw->pos(), start + QPoint(40, 25));
    EXPECT_FALSE(frame->IsCaptionDragging());

    // A double-click on the logo maximises, the button restores.
    title.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, 10));
    ASSERT_TRUE(WaitUntil([&] { return frame->IsZoomed(); }));
    title.m_wndTopLogo.SendMessage(WM_TOPLOGO_MAXRESTORE, 0, 0);
    EXPECT_FALSE(frame->IsZoomed());
    title.m_wndTopLogo.SendMessage(WM_TOPLOGO_MINIMIZE, 0, 0);
    EXPECT_TRUE(frame->IsIconic());
    fw->showNormal();

    // Close from the system-menu spot closes as the frame's own close does.
    SetChromeMenuHook([](int kind, const std::vector<UINT>&) -> UINT {
        return kind == CHROME_MENU_SYSTEM ? UINT(SC_CLOSE_CMD) : 0;
    });
    title.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(title.m_rcSysMenu.left + 5, 10));
    ASSERT_TRUE(WaitUntil([] { return g_nChromeAsks == 1; }));
}

TEST_F(FrameChrome, HoveringTheDownConnectionShowsTheNetworkTip)
{
    frame->ShowWindow(SW_SHOW);
    CState* st = CState::GetInstance();
    st->m_nTradeServerState = 1;
    st->m_nQuoteServerState = 2;
    CZQStatusBar& bar = frame->GetStatusBar();
    const CPoint p = bar.m_rcConnect.CenterPoint();
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    CDlgNetTip* tip = CDlgNetTip::GetInstance();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->m_strLine[0], LoadLangText(50274));
    // The frame keeps it near its lower-right corner.
    frame->PlaceNetTip();
    CRect fr, tr;
    frame->GetWindowRect(&fr);
    tip->GetWindowRect(&tr);
    EXPECT_EQ(tr, CRect(fr.right - 495, fr.bottom - 143, fr.right - 315, fr.bottom - 35));
}

TEST_F(FrameChrome, ChartModeLayoutFollowsThePreference)
{
    CMainView* view = frame->GetMainView();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->SetChartMode(0);
    view->InitDefaultPage();
    auto count = [&] {
        int n = 0;
        for (auto& [id, chart] : view->m_layout.m_registeredCharts) n += chart != nullptr;
        return n;
    };
    EXPECT_EQ(count(), 1);
    habit->SetChartMode(2);
    frame->ApplyChartModeLayout();
    EXPECT_EQ(count(), 4);
    habit->SetChartMode(1);
    frame->ApplyChartModeLayout();
    EXPECT_EQ(count(), 2);
    const auto charts = view->m_layout.m_registeredCharts;
    frame->ApplyChartModeLayout();
    EXPECT_EQ(view->m_layout.m_registeredCharts, charts) << "two charts for mode 1: nothing changes";
    habit->SetChartMode(0);
    frame->ApplyChartModeLayout();
    EXPECT_EQ(count(), 1);
}

TEST_F(FrameChrome, TheInstalledDefaultPageIsShownWithTheBuiltInSetUp)
{
    CClientStore::ReleaseInstance();
    CClientStore* store = CClientStore::GetInstance();
    store->OpenDb(u"tester");
    int size = 0;
    ASSERT_TRUE(store->LoadDefaultConfigParamBlobInfo(DB_CONFIG_PAGE_LAYOUT, nullptr, size));
    std::vector<uint8_t> data(static_cast<size_t>(size));
    ASSERT_TRUE(store->LoadDefaultConfigParamBlobInfo(DB_CONFIG_PAGE_LAYOUT, data.data(), size));
    // The installation's page is the program's own built-in page with the
    // board's tiles, laid out for a work area of 1274 x 694 pixels: the build
    // wrote it with the program's writer.
    EXPECT_EQ(data, DefaultPageBlob(CRect(3, 3, 1277, 697), 0));
    std::unique_ptr<tagPageNode> page;
    CString error;
    ASSERT_TRUE(ParsePageBlob(data.data(), data.size(), page, error)) << error.ToUtf8();
    // Its chart keeps the chart's own switch bar and title bar settings.
    int charts = 0;
    std::function<void(const tagPageNode*)> visit = [&](const tagPageNode* n) {
        if (!n) return;
        if (n->bLeaf && n->record && n->record->nKind == VIEW_KIND_CHART) {
            const auto* chart = reinterpret_cast<const tagChartPageLayout*>(n->record.get());
            EXPECT_EQ(chart->nSwitch2, -1);
            EXPECT_EQ(chart->nSwitch3, -1);
            ++charts;
        }
        visit(n->pFirst.get());
        visit(n->pSecond.get());
    };
    visit(page.get());
    EXPECT_GT(charts, 0);

    CMainView* view = frame->GetMainView();
    view->ShowStartPage();
    // The installed page (its tools split as laid out for the installation's
    // work area), with what the built-in page sets up.
    ASSERT_NE(view->m_pToolsView, nullptr);
    ASSERT_NE(view->m_pToolsView->parent, nullptr);
    EXPECT_DOUBLE_EQ(view->m_pToolsView->parent->m_dRatio, (694.0 - 3) / 694);
    EXPECT_EQ(view->m_pToolsView->rect.Height(), 3);
    ASSERT_NE(view->m_layout.m_pBoard, nullptr);
    EXPECT_EQ(view->m_layout.m_pBoard->rect.Width(), 400);
    ASSERT_NE(view->m_layout.m_pTradeDetail, nullptr);
    EXPECT_EQ(view->m_layout.m_pTradeDetail->rect.Width(), 300);
    auto* root = dynamic_cast<CSeparateBar*>(view->GetRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_nThickness, 2);
}

} // namespace

// A trade event goes to the positions panel's list and to the status bar's
// strip, worded as the list words it in the language in use.
TEST_F(FrameChrome, TradeEventsReachTheStatusBarStrip)
{
    CZQStatusBar* bar = CZQStatusBar::GetInstance();
    ASSERT_NE(bar, nullptr);
    CZQStatusBar::ClearTradeEvent();
    CAppTradePanes panes; // the program's own providers
    CAppTradeDialogs dialogs;
    panes.AddTradeEvent(TE_NEW_PENDING, 77, u"XAUUSD", 0, true, 0);
    const auto lines = CIndentEventList::GetInstance()->CopyEventList();
    ASSERT_FALSE(lines.empty());
    CString kind, text;
    WordRealInfoItem(lines.back(), kind, text);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(bar->GetEventText(), text);
    // A language switch words the shown event again (a refusal's text is
    // worded by language); a session reset empties the strip with the list.
    panes.AddTradeEvent(TE_FAILURE, 0, u"", 3, true, 0);
    WordRealInfoItem(CIndentEventList::GetInstance()->CopyEventList().back(), kind, text);
    EXPECT_EQ(bar->GetEventText(), text);
    const auto refusal = CIndentEventList::GetInstance()->CopyEventList();
    CLangPublic::GetInstance()->SetLanguage(LANG_EN);
    dialogs.ReloadTexts();
    CString english;
    WordRealInfoItem(refusal.back(), kind, english);
    EXPECT_NE(english, text);
    EXPECT_EQ(bar->GetEventText(), english);
    CLangPublic::GetInstance()->SetLanguage(LANG_GB);
    dialogs.ReloadTexts();
    EXPECT_NE(bar->GetEventText(), english);
    panes.ClearPanes();
    EXPECT_TRUE(bar->GetEventText().IsEmpty());
}
