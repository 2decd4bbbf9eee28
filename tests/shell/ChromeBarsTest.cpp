// The frame's bars offscreen: the toolbar's overflow by width, the status
// bar's page name, time zone, connection state and background, the network
// tip's lines, and the title bar's and account bar's layout and menu.
#include "core/Config.h"
#include "core/LangPublic.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "kdata/KDataLibrary.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "shell/ChromeMenu.h"
#include "shell/NetTip.h"
#include "shell/StatusBar.h"
#include "shell/TitleBar.h"
#include "shell/ToolBar.h"
#include "support/TestSupport.h"
#include "win/GdiplusImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

using testsupport::WaitUntil;

namespace {

// Ten buttons with the same text in toolbar order; their ids are not in
// toolbar order, so re-showing by id and by place differ.
constexpr UINT kBarIds[10] = {110, 104, 108, 102, 106, 101, 109, 103, 107, 105};

class ChromeBars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfig::GetInstance()->Init();
        CLangPublic::GetInstance()->Init();
        parent.CreateWnd(nullptr, CRect(0, 0, 1600, 200), u"", true);
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        CState::DestroyInstance();
        CData::DestroyInstance();
        CConfig::DestroyInstance();
    }
    void WriteToolbarIni(const std::string& extra = "")
    {
        std::string ini = "\n[COMMONTOOLBAR]\n";
        for (int n = 1; n <= 10; ++n)
            ini += "buttonid" + std::to_string(n) + "=" + std::to_string(kBarIds[n - 1]) + "\nbuttonshow" +
                std::to_string(n) + "=1\nbuttonname" + std::to_string(n) + "=Tool\nbuttonnamew" + std::to_string(n) +
                "=Tool\n";
        const std::string path = CConfig::GetInstance()->GetEnvServerIniPath().ToUtf8();
        testsupport::WriteFile(path, ini + extra); // the only toolbar section
    }
    testsupport::TempAppFolder app;
    CWnd parent;
};

std::vector<int> HiddenIndexes(const CZQToolBar& bar)
{
    std::vector<int> hidden;
    for (int i = 0; i + 1 < bar.Count(); ++i)
        if (bar.IsButtonHidden(i)) hidden.push_back(i);
    return hidden;
}

TEST_F(ChromeBars, ToolbarHidesFromTheRightAndShowsBackInToolbarOrder)
{
    WriteToolbarIni();
    CZQToolBar bar;
    ASSERT_TRUE(bar.CreateBar(&parent));
    ASSERT_EQ(bar.Count(), 11);
    EXPECT_EQ(bar.m_ids.back(), ID_TOOLBAR_OVERFLOW);
    const int w = bar.GetButtonTextWidth(kBarIds[0]);
    const int over = bar.GetButtonTextWidth(ID_TOOLBAR_OVERFLOW);
    ASSERT_EQ(over, 30);

    // Bar width -> the buttons hidden (the first hidden one is the first whose
    // right edge plus the overflow button passes width - 225).
    struct Case
    {
        int width;
        std::vector<int> hidden;
    } cases[] = {
        {225, {}},
        {200, {}},
        {225 + 10 * w + over, {}},
        {225 + 10 * w + over - 1, {9}},
        {225 + 5 * w + over, {5, 6, 7, 8, 9}},
        {225 + 5 * w + over - 1, {4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        bar.LoadButtons();
        bar.m_overflow.clear();
        bar.m_bOverflow = false;
        bar.MoveWindow(0, 0, c.width, kToolBarHeight);
        bar.HideOverflowButtons();
        EXPECT_EQ(HiddenIndexes(bar), c.hidden) << "width " << c.width;
        EXPECT_EQ(bar.m_bOverflow, !c.hidden.empty()) << "width " << c.width;
    }

    // Buttons 6 to 10 hidden: the drop-down lists them by ascending id.
    bar.LoadButtons();
    bar.m_overflow.clear();
    bar.MoveWindow(0, 0, 225 + 5 * w + over, kToolBarHeight);
    bar.HideOverflowButtons();
    bar.ShowFittingButtons();
    EXPECT_FALSE(bar.IsButtonHidden(bar.Count() - 1)) << "the overflow button shows";
    EXPECT_EQ(bar.OverflowCommands(), (std::vector<UINT>{101, 103, 105, 107, 109}));
    SetChromeMenuHook([](int kind, const std::vector<UINT>& ids) -> UINT {
        return kind == CHROME_MENU_OVERFLOW && !ids.empty() ? ids.front() : 0;
    });
    EXPECT_EQ(CZQToolBar::ShowOverflowMenu(&parent), 101u);
    SetChromeMenuHook(nullptr);

    // Room for one more: the leftmost hidden button (index 5, id 101) comes
    // back, not the lowest id.
    bar.MoveWindow(0, 0, 225 + 6 * w + over + 1, kToolBarHeight);
    bar.ShowFittingButtons();
    EXPECT_EQ(HiddenIndexes(bar), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_FALSE(bar.m_rects[5].IsRectEmpty());
    EXPECT_EQ(bar.m_rects[5].left, bar.m_rects[4].right) << "no gap in the row";
}

// The drop-down shows each hidden button with its picture (the light
// scheme's, which reads on the drop-down's light ground); a button without
// a picture gets none.
TEST_F(ChromeBars, ToolbarDropDownShowsTheHiddenButtonsPictures)
{
    std::string pictures;
    for (int n = 1; n <= 9; ++n)
        pictures += "buttonimage_white" + std::to_string(n) + "=toolbar/board_white.png\nbuttonimage_black" +
            std::to_string(n) + "=toolbar/board_black.png\n";
    WriteToolbarIni(pictures);
    CZQToolBar bar;
    ASSERT_TRUE(bar.CreateBar(&parent));
    const int w = bar.GetButtonTextWidth(kBarIds[0]);
    bar.MoveWindow(0, 0, 225 + 5 * w + bar.GetButtonTextWidth(ID_TOOLBAR_OVERFLOW), kToolBarHeight);
    bar.HideOverflowButtons();
    ASSERT_EQ(bar.OverflowCommands(), (std::vector<UINT>{101, 103, 105, 107, 109}));
    CPngMenu menu;
    bar.FillOverflowMenu(menu);
    ASSERT_EQ(menu.GetItemCount(), 5);
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        const tagPNGMENUITEM* item = menu.GetItem(i);
        // Button 10 (id 105) has no picture in the ini.
        const bool pictured = item->nId != 105;
        EXPECT_EQ(item->pIcon != nullptr, pictured) << item->nId;
        if (item->pIcon) {
            EXPECT_GT(item->pIcon->GetWidth(), 0u) << item->nId;
        }
    }
}

TEST_F(ChromeBars, ToolbarSkipsUnshownEntriesAndStopsAtTheFirstMissingId)
{
    WriteToolbarIni();
    const std::string path = CConfig::GetInstance()->GetEnvServerIniPath().ToUtf8();
    std::string ini = testsupport::ReadFile(path);
    ini.replace(ini.find("buttonshow3=1"), 13, "buttonshow3=0");
    testsupport::WriteFile(path, ini);
    CZQToolBar bar;
    ASSERT_TRUE(bar.CreateBar(&parent));
    EXPECT_EQ(bar.CommandToIndex(kBarIds[2]), -1);
    EXPECT_EQ(bar.CommandToIndex(kBarIds[3]), 2);
    EXPECT_EQ(bar.Count(), 10);

    // The next-period table: a two-hour chart (37) has no next period.
    UINT command = 0;
    int index = 0;
    EXPECT_TRUE(NextPeriodOf(35, command, index));
    EXPECT_EQ(command, 32890u);
    EXPECT_EQ(index, 10);
    EXPECT_TRUE(NextPeriodOf(16, command, index));
    EXPECT_EQ(command, 32891u);
    EXPECT_EQ(index, 9);
    EXPECT_FALSE(NextPeriodOf(37, command, index));
}

TEST_F(ChromeBars, ToolbarWithoutButtonsHasNoOverflowButton)
{
    testsupport::WriteFile(CConfig::GetInstance()->GetEnvServerIniPath().ToUtf8(), "[COMMONTOOLBAR]\nbuttonid1=0\n");
    CZQToolBar bar;
    ASSERT_TRUE(bar.CreateBar(&parent));
    EXPECT_EQ(bar.Count(), 0);
}

TEST_F(ChromeBars, StatusBarPageNameTimeZoneAndConnection)
{
    CZQStatusBar bar;
    ASSERT_TRUE(bar.Create(&parent, 0x50008200, AFX_IDW_STATUS_BAR));
    ASSERT_TRUE(bar.Init());
    bar.MoveWindow(0, 0, 1200, kStatusBarHeight);

    // Page names: the latest page shows in the current language; a language
    // change turns a system page name into its text and leaves others.
    CLangPublic::GetInstance()->SetLanguage(2);
    CTextRes::GetInstance()->SetLangType(2);
    bar.SendMessage(WM_SET_PAGE_NAME, reinterpret_cast<WPARAM>(u"最新页面"), 0);
    EXPECT_EQ(bar.GetPageName(), CString(u"Latest page"));
    bar.SendMessage(WM_SET_PAGE_NAME, reinterpret_cast<WPARAM>(u"系统页面（横）"), 0);
    bar.SendMessage(WM_USER + 1, 23, 0);
    EXPECT_EQ(bar.GetPageName(), CString(u"System layout (horizontal)"));
    bar.SendMessage(WM_SET_PAGE_NAME, reinterpret_cast<WPARAM>(u"Mine"), 0);
    bar.SendMessage(WM_USER + 1, 23, 0);
    EXPECT_EQ(bar.GetPageName(), CString(u"Mine"));

    // Time zone: +8 selects "GMT+8" with its places in the language in use
    // (English since the change above); choosing the first entry applies -12.
    g_nDisplayTimeZone = 8;
    CZQStatusBar::SyncTimeZoneCombo();
    CComboBox& combo = bar.GetTimeZoneCombo();
    ASSERT_EQ(combo.GetCount(), kTimeZoneCount);
    EXPECT_EQ(combo.GetCurSel(), 20);
    CString text;
    combo.GetLBText(20, text);
    EXPECT_EQ(text, CString(u"GMT+8(Beijing, Hong Kong)"));
    combo.ChooseItem(0);
    EXPECT_TRUE(WaitUntil([] { return g_nDisplayTimeZone == -12; }));
    g_nDisplayTimeZone = 0;

    // A trade event shown before the user's zone is in force (the first
    // events of a login) is written again in the zone at the clock's tick.
    CZQStatusBar::ShowTradeEvent(1765843200, u"AUDUSD #1", u"AUDUSD #1", std::string());
    EXPECT_EQ(bar.GetEventTime(), CString(u"2025-12-16 00:00:00"));
    g_nDisplayTimeZone = 8;
    bar.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(bar.GetEventTime(), CString(u"2025-12-16 08:00:00"));
    g_nDisplayTimeZone = 0;
    CZQStatusBar::ClearTradeEvent();

    // Trade server logged in, first data source in state 2: down.
    CState* st = CState::GetInstance();
    st->m_nTradeServerState = 1;
    st->m_nQuoteServerState = 2;
    bar.SendMessage(WM_USER + 1, 18, 0);
    EXPECT_FALSE(CZQStatusBar::IsConnectionUp());
    EXPECT_EQ(bar.GetConnectionTip(), LoadLangText(4626));
    st->m_nQuoteServerState = 3;
    bar.SendMessage(WM_USER + 1, 21, 0);
    EXPECT_TRUE(CZQStatusBar::IsConnectionUp());
    EXPECT_EQ(bar.GetConnectionTip(), LoadLangText(4623));

    // Item places from the client size.
    // The zone box is at least as wide as it was made, and wide enough for
    // its longest zone name beside its arrow.
    EXPECT_GE(bar.m_paneWidth[3], 132);
    EXPECT_EQ(bar.m_rcCombo, CRect(1200 - bar.m_paneWidth[3], (30 - 24) / 2 + 2, 1190, (30 - 24) / 2 + 2 + 24));
    {
        CComboBox& zones = bar.GetTimeZoneCombo();
        CClientDC dc(&zones);
        CFont* old = dc.SelectObject(zones.GetFont());
        for (int i = 0; i < zones.GetCount(); ++i) {
            CString name;
            zones.GetLBText(i, name);
            EXPECT_LE(dc.GetTextExtent(name).cx + 3 + 16, bar.m_rcCombo.Width()) << name.ToUtf8();
        }
        dc.SelectObject(old);
    }
    EXPECT_EQ(bar.m_rcGripper, CRect(1190, 0, 1200, 30));
    EXPECT_EQ(bar.m_rcLink.right, bar.m_paneWidth[0] - 10);

    // The clock without a server time, and with one in the display zone.
    EXPECT_EQ(CZQStatusBar::FormatServerClock(0), CString(u"0000-00-00 00:00:00"));
    EXPECT_EQ(CZQStatusBar::FormatServerClock(3600), CString(u"0000-00-00 00:00:00")) << "uptime only";
    EXPECT_EQ(CZQStatusBar::FormatServerClock(1704164645u), CString(u"2024-01-02 03:04:05"));

    // One stretch of the background up to 1500 pixels, two from 1501.
    for (auto [width, stretches] : {std::pair{1500, 1}, std::pair{1501, 2}}) {
        bar.MoveWindow(0, 0, width, kStatusBarHeight);
        bar.GetWidget()->grab();
        EXPECT_EQ(bar.m_nBackgroundStretches, stretches) << width;
    }
    CLangPublic::GetInstance()->SetLanguage(0);
    CTextRes::GetInstance()->SetLangType(0);
}

TEST_F(ChromeBars, StatusBarLinkAndPictureOpenTheirDialogs)
{
    CZQStatusBar bar;
    ASSERT_TRUE(bar.Create(&parent, 0x50008200, AFX_IDW_STATUS_BAR));
    bar.MoveWindow(0, 0, 1200, kStatusBarHeight);
    static std::vector<int> opened;
    opened.clear();
    SetStatusBarDialogHook([](int kind) { opened.push_back(kind); });
    const CPoint conn = bar.m_rcConnect.CenterPoint(), link = bar.m_rcLink.CenterPoint();
    bar.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(conn.x, conn.y));
    bar.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(link.x, link.y));
    bar.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    SetStatusBarDialogHook(nullptr);
    EXPECT_EQ(opened, (std::vector<int>{0, 1}));
}

TEST_F(ChromeBars, NetworkTipDotsCycleAndChangesBeforeLoginAreIgnored)
{
    CDlgNetTip tip;
    ASSERT_TRUE(tip.CreateTip(&parent));
    CState* st = CState::GetInstance();
    // The environment's second data source is its history link.
    CDataInterface* di = CDataInterface::GetInstance();
    IKDataInterface* const historyBefore = di->m_pHistory;
    di->m_pHistory = GetKDataInterface();
    st->m_nTradeServerState = 1;
    st->m_nQuoteServerState = 2;
    st->m_nHistoryServerState = 1;

    CConfig::GetInstance()->m_bLoginRecorded = 0;
    tip.SendMessage(WM_USER + 1, 18, 0);
    EXPECT_EQ(tip.m_nDots[0], 0) << "before a login the tip ignores changes";

    CConfig::GetInstance()->m_bLoginRecorded = 1;
    tip.SendMessage(WM_USER + 1, 18, 0);
    EXPECT_EQ(tip.m_nDots[0], 1);
    tip.Show(true, true);
    const CString down = LoadLangText(50274);
    std::vector<CString> lines;
    for (int i = 0; i < 5; ++i) {
        lines.push_back(tip.m_strLine[0]);
        tip.SendMessage(WM_TIMER, TIMER_NET_TIP_DOTS, 0);
    }
    EXPECT_EQ(lines, (std::vector<CString>{down, down + u".", down + u"..", down + u"...", down}));
    EXPECT_EQ(tip.m_strLine[1], LoadLangText(50275));
    EXPECT_EQ(tip.m_strLine[2], LoadLangText(50217));

    // Everything back: the hide timer hides it only if all is up when it fires.
    st->m_nQuoteServerState = 1;
    tip.SendMessage(WM_USER + 1, 21, 0);
    st->m_nTradeServerState = 0;
    tip.SendMessage(WM_TIMER, TIMER_NET_TIP_HIDE, 0);
    EXPECT_TRUE(tip.IsWindowVisible());
    st->m_nTradeServerState = 1;
    tip.SendMessage(WM_TIMER, TIMER_NET_TIP_HIDE, 0);
    EXPECT_FALSE(tip.IsWindowVisible());
    di->m_pHistory = historyBefore;

    CRect place;
    EXPECT_FALSE(NetTipPlacement(CRect(0, 0, 180, 500), place));
    EXPECT_FALSE(NetTipPlacement(CRect(0, 0, 500, 108), place));
    ASSERT_TRUE(NetTipPlacement(CRect(100, 50, 1300, 850), place));
    EXPECT_EQ(place, CRect(805, 707, 985, 815));
}

// Each line tells its own link: the quote link, the history link (left out
// where the environment has none, and then never counted down), the trading
// session; hovering the status bar's picture opens the tip only while a
// link it tells is down.
TEST_F(ChromeBars, NetworkTipLinesTellTheirOwnLinks)
{
    CDlgNetTip tip;
    ASSERT_TRUE(tip.CreateTip(&parent));
    CState* st = CState::GetInstance();
    CDataInterface* di = CDataInterface::GetInstance();
    IKDataInterface* const historyBefore = di->m_pHistory;
    const CString q1 = LoadLangText(50273), q0 = LoadLangText(50274), h1 = LoadLangText(50275),
                  h0 = LoadLangText(50276), t1 = LoadLangText(50217);
    struct Case
    {
        bool history;
        int quote, historyState, other;
        CString line1, line2;
        bool anyDown;
    } cases[] = {
        // Every link up; the second source of another kind was never reported.
        {true, 1, 1, 0, q1, h1, false},
        {false, 1, 2, 0, q1, CString(), false},
        // Both quote links lost: the library is connecting them again.
        {true, kKDataStateReconnecting, kKDataStateReconnecting, 0, q0, h0, true},
        {false, kKDataStateReconnecting, 1, 0, q0, CString(), true},
        // Connected again after a loss.
        {true, 3, 3, 0, q1, h1, false},
    };
    for (const Case& c : cases) {
        di->m_pHistory = c.history ? GetKDataInterface() : nullptr;
        st->m_nTradeServerState = 1;
        st->m_nQuoteServerState = c.quote;
        st->m_nHistoryServerState = c.historyState;
        st->m_nOtherQuoteServerState = c.other;
        tip.UpdateLines();
        EXPECT_EQ(tip.m_strLine[0], c.line1) << c.quote;
        EXPECT_EQ(tip.m_strLine[1], c.line2) << c.history << " " << c.historyState;
        EXPECT_EQ(tip.m_strLine[2], t1);
        EXPECT_EQ(CZQStatusBar::IsAnyConnectionDown(), c.anyDown) << c.history << " " << c.quote << " " << c.historyState;
    }
    di->m_pHistory = historyBefore;
}

TEST_F(ChromeBars, TitleBarPlacesLogoMenuAndAccountBar)
{
    CTitlBar bar;
    ASSERT_TRUE(bar.CreateBar(&parent));
    bar.MoveWindow(0, 0, 1222, kTitleBarHeight);
    bar.Layout();
    // Without a menu bar the account bar starts 222 px in; its system-menu spot at 225-241.
    EXPECT_EQ(bar.m_rcLogo, CRect(0, 0, 220, 32));
    EXPECT_EQ(bar.m_rcAccount.left, 222);
    EXPECT_EQ(bar.m_rcSysMenu.left, 225);
    EXPECT_EQ(bar.m_rcSysMenu.right, 241);
    CRect account;
    bar.m_wndTopLogo.GetClientRect(&account);
    EXPECT_EQ(account.Width(), 1000);

    // A 1000-px account bar: close at 974-999, account button at 819-899.
    CRect rects[6];
    CTopLogoWnd::ButtonRects(1000, 32, rects);
    EXPECT_EQ(rects[0], CRect(974, 0, 999, 32));
    EXPECT_EQ(rects[4], CRect(819, 0, 899, 32));
    CRect close;
    bar.m_wndTopLogo.m_btnClose.GetWindowRect(&close);
    CRect top;
    bar.m_wndTopLogo.GetWindowRect(&top);
    EXPECT_EQ(close.left - top.left, 974);

    // The system-menu spot offers the frame's system commands.
    static std::vector<UINT> offered;
    SetChromeMenuHook([](int kind, const std::vector<UINT>& ids) -> UINT {
        if (kind == CHROME_MENU_SYSTEM) offered = ids;
        return 0;
    });
    bar.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(230, 10));
    EXPECT_NE(std::find(offered.begin(), offered.end(), SC_CLOSE_CMD), offered.end());
    // The spot lies inside the account bar: a press there reaches it too,
    // instead of dragging the frame.
    offered.clear();
    bar.m_wndTopLogo.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(8, 10));
    SetChromeMenuHook(nullptr);
    EXPECT_NE(std::find(offered.begin(), offered.end(), SC_CLOSE_CMD), offered.end());
}

TEST_F(ChromeBars, AccountButtonOffersTheOtherEnvironment)
{
    CTitlBar bar;
    ASSERT_TRUE(bar.CreateBar(&parent));
    bar.MoveWindow(0, 0, 1222, kTitleBarHeight);
    static std::vector<UINT> offered;
    SetChromeMenuHook([](int, const std::vector<UINT>& ids) -> UINT {
        offered = ids;
        return 0;
    });
    struct Case
    {
        bool demo;
        bool guest;
        std::vector<UINT> menu;
        UINT label;
    } cases[] = {{true, false, {ID_SWITCH_DEMO_TO_REAL}, 7163}, {false, false, {ID_SWITCH_REAL_TO_DEMO}, 7160},
                 {true, true, {}, 0}};
    int width = 1000;
    for (const Case& c : cases) {
        offered.clear();
        CConfig::GetInstance()->SetDemo(c.demo);
        CState::s_bGuestLogin = c.guest;
        bar.m_wndTopLogo.UpdateAccountLabel();
        bar.m_wndTopLogo.MoveWindow(0, 0, ++width, 32); // a resize relabels a guest
        bar.m_wndTopLogo.SendMessage(WM_TOPLOGO_ACCOUNT, 0, 0);
        EXPECT_EQ(offered, c.menu) << c.demo << c.guest;
        const CString label = c.guest ? LoadLangText(75004) : CTextRes::GetInstance()->LoadStringW(c.label, 0);
        EXPECT_EQ(bar.m_wndTopLogo.GetAccountLabel(), label);
    }
    CState::s_bGuestLogin = false;
    CConfig::GetInstance()->SetDemo(false);
    SetChromeMenuHook(nullptr);
}

} // namespace
