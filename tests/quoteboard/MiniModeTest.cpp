// The mini-mode window offscreen: the favourites list (order, subscriptions,
// price colours, optional columns), the account line and its margin warning,
// docking at a screen edge and sliding, sizing, and the keys it ignores.
#include "BoardTestUtil.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "marketdata/DataInterface.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "quoteboard/MiniModeWnd.h"
#include "tradesession/TradeSound.h"
#include "tradesession/TradeStartParam.h"

#include <QImage>

using namespace boardtest;

namespace {

// Symbol lengths drive the expected orders: AU has 2 characters, HK50 has 4, XAGUSD and EURUSD
// have 6. The last field is the number of decimals, so 450.2 for kMiniAu shows as "450.20".
const tagProductSpec kMiniXag = {"XAGU", u"XAGUSD", u"伦敦银", 0x080301, 3};
const tagProductSpec kMiniAu = {"AUTD", u"AU", u"黄金", 0x080301, 2};
const tagProductSpec kMiniHk = {"HK50", u"HK50", u"恒指", 0x080301, 1};
const tagProductSpec kMiniEur = {"EURU", u"EURUSD", u"欧元美元", 0x080301, 5};

// SetUp only registers the four products. A test stores quotes with Quote, sets the block with
// Favour and then builds the window with Window. BoardEnv is a member, so it exists before SetUp
// runs and outlives TearDown, which destroys the window while the stores are still there.
class MiniModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        for (const tagProductSpec* p : {&kMiniXag, &kMiniAu, &kMiniHk, &kMiniEur}) AddProduct(*p);
        // The margin warning remembers between calls whether it has already sounded, so a crossing
        // left over from another test would silence the first one here.
        ResetMiniMarginWarning();
    }
    void TearDown() override
    {
        // The window goes first, while the stores it reads still exist.
        CDlgMiniMode::Destroy();
        // The recording player captures a local vector of its test by reference, so it must not
        // stay installed once that test has returned.
        SetTradeSoundPlayer(nullptr);
        ResetMiniMarginWarning();
        CTextRes::DestroyInstance();
    }
    // The other side of the quote lies 0.01 above sell. With the defaults preClose and price are
    // equal, so the change is 0. A failed ASSERT leaves only this helper, and the calling test
    // runs on.
    void Quote(const tagProductSpec& p, float sell, bool valid = true, float preClose = 1.0f, float price = 1.0f)
    {
        ASSERT_TRUE(CData::GetInstance()->m_marketData.SaveOneMarket(
            Code(p.code), KRecord(p, preClose, price, sell + 0.01f, sell, valid), CMarketData::MODE_PAGE));
    }
    // ASSERT macros need a void function, so a null window is only reported here and still
    // returned to the caller.
    CDlgMiniMode* Window()
    {
        CDlgMiniMode* w = CDlgMiniMode::Create();
        EXPECT_NE(w, nullptr);
        return w;
    }
    BoardEnv env;
};

// The invalid EURUSD is quoted first and stands first in the block, yet must come last. The valid
// ones follow their symbol lengths: AU (2), HK50 (4), XAGUSD (6).
TEST_F(MiniModeTest, ListShowsValidFavouritesBySymbolAndHoldsTheirSubscriptions)
{
    Quote(kMiniEur, 1.1f, false);
    Quote(kMiniXag, 20.5f);
    Quote(kMiniAu, 450.2f);
    Quote(kMiniHk, 180.0f);
    Favour({&kMiniEur, &kMiniXag, &kMiniAu, &kMiniHk});
    CDlgMiniMode* w = Window();
    w->RefreshCustomProductList();
    // Valid quotes first, shorter symbols first; the block's order plays no part.
    EXPECT_EQ(RowCodes(w->m_grid), (std::vector<DWORD>{Code("AUTD"), Code("HK50"), Code("XAGU"), Code("EURU")}));
    // The count is per code. The invalid EURU is subscribed too, otherwise its first valid quote
    // would have no way to arrive.
    CMarketSubscription& subs = CDataInterface::GetInstance()->m_subscription;
    for (const char* c : {"AUTD", "HK50", "XAGU", "EURU"}) EXPECT_EQ(subs.GetCount(Code(c)), 1) << c;
    EXPECT_EQ(w->m_grid.GetItemText(1, 1), CString(u"450.20"));

    // Rebuilding again does not pile up subscriptions; an empty block drops them.
    w->RefreshCustomProductList();
    // A rebuild has to give back the subscriptions of the old rows; taking new ones on top would
    // make this 2.
    EXPECT_EQ(subs.GetCount(Code("AUTD")), 1);
    Favour({});
    w->RefreshCustomProductList();
    EXPECT_EQ(w->m_grid.GetRowCount(), 1) << "the header row only";
    for (const char* c : {"AUTD", "HK50", "XAGU", "EURU"}) EXPECT_EQ(subs.GetCount(Code(c)), 0) << c;
}

TEST_F(MiniModeTest, PriceCellsTakeTheColourOfTheLastMove)
{
    CMarketData& md = CData::GetInstance()->m_marketData;
    Quote(kMiniXag, 20.500f);
    Favour({&kMiniXag});
    CDlgMiniMode* w = Window();
    w->RefreshCustomProductList();
    const COLORREF up = CColorManager::GetInstance()->GetUpColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
    const COLORREF down =
        CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
    EXPECT_EQ(w->m_grid.GetItemBkColour(1, 1), COLORREF(0x7F7F7F)) << "first quote: no previous price";

    // Each step gives the new sell price, the cell colour and the stored direction: 0 for no move
    // yet, 1 for up, 2 for down. Repeating 20.500 keeps the grey, 20.510 turns it to up, and an
    // equal price keeps the last colour instead of going back to grey. 20.5105 is only half a
    // point higher at three decimals and stays up; 20.400 turns it to down.
    struct Step
    {
        float sell;
        COLORREF expected;
        int direction;
    } steps[] = {{20.500f, 0x7F7F7F, 0}, {20.510f, up, 1},   {20.510f, up, 1},
                 {20.5105f, up, 1},      {20.400f, down, 2}, {20.400f, down, 2}};
    for (const Step& s : steps) {
        // Emptying the store first leaves it no earlier record of the product, so the move must be
        // judged against a price remembered outside it.
        md.Clear();
        Quote(kMiniXag, s.sell);
        w->OnQuoteChanged(Code("XAGU"));
        EXPECT_EQ(w->m_grid.GetItemBkColour(1, 1), s.expected) << s.sell;
        EXPECT_EQ(w->GetDirection(Code("XAGU")), s.direction) << s.sell;
    }
    // A product the store no longer holds keeps its row.
    md.Clear();
    // Read after the store was emptied and before the notification, so the comparison below shows
    // that a notification without a record leaves the cell's text as it was.
    const CString before = w->m_grid.GetItemText(1, 1);
    w->OnQuoteChanged(Code("XAGU"));
    EXPECT_EQ(w->m_grid.GetItemText(1, 1), before);
}

TEST_F(MiniModeTest, OptionalColumnsComeAndGoByTheirIds)
{
    Quote(kMiniXag, 20.5f, true, 20.0f, 20.0f); // change 0
    Quote(kMiniAu, 450.0f, true, 460.0f, 450.0f); // change negative
    Favour({&kMiniXag, &kMiniAu});
    CDlgMiniMode* w = Window();
    w->RefreshCustomProductList();
    ASSERT_EQ(w->m_grid.GetColumnCount(), 4);

    // The flags go by position: 0 is the high, 3 the sell rate and 5 the change. The four fixed
    // columns take indexes 0 to 3, so the two switched on here land at 4 and 5.
    bool flags[kMiniOptionalColumns] = {false, false, false, true, false, true}; // SaleRate, Zhangdie
    w->ApplyOptionalColumns(flags);
    ASSERT_EQ(w->m_grid.GetColumnCount(), 6);
    EXPECT_EQ(w->m_grid.GetItemData(0, 4), LPARAM(ID_MINI_COL_SELL_RATE));
    EXPECT_EQ(w->m_grid.GetItemData(0, 5), LPARAM(ID_MINI_COL_CHANGE));
    // AU lists first (shorter symbol): its sell swap and its falling change.
    EXPECT_EQ(w->m_grid.GetItemText(1, 4), CString(u"0.25%"));
    // The change is measured against the previous close: (450 - 460) / 460 = -0.02174, shown as
    // -2.17%.
    EXPECT_EQ(w->m_grid.GetItemText(1, 5), CString(u"-2.17%"));
    const COLORREF down =
        CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
    EXPECT_EQ(w->m_grid.GetCell(1, 5)->GetTextClr(), down);
    EXPECT_EQ(w->m_grid.GetItemText(2, 5), CString(u"0.00%"));
    // XAGUSD has price and previous close both at 20, so its change is neither up nor down and the
    // text takes the skin's colour instead of a direction colour.
    EXPECT_EQ(w->m_grid.GetCell(2, 5)->GetTextClr(), MiniSkinColour(168));

    // High added after them stands right of them; removing SaleRate takes
    // exactly that column away.
    flags[0] = true;
    // This makes seven columns: change at 5, high at 6. Columns stand in the order they were
    // switched on, not in flag order; by flag order the high, flag 0, would come before the
    // change, flag 5.
    w->ApplyOptionalColumns(flags);
    flags[3] = false;
    w->ApplyOptionalColumns(flags);
    ASSERT_EQ(w->m_grid.GetColumnCount(), 6);
    // With the sell rate gone from 4, the change moves from 5 to 4 and the high from 6 to 5. The
    // header's item data identifies a column, since its index shifts.
    EXPECT_EQ(w->m_grid.GetItemData(0, 4), LPARAM(ID_MINI_COL_CHANGE));
    EXPECT_EQ(w->m_grid.GetItemData(0, 5), LPARAM(ID_MINI_COL_HIGH));
    // The cells must move along with their headers; a removal that touched only the header row
    // would leave the sell rate's 0.25% here.
    EXPECT_EQ(w->m_grid.GetItemText(1, 4), CString(u"-2.17%"));
    EXPECT_EQ(w->m_grid.GetItemText(1, 5), CString(u"460.00"));
}

TEST_F(MiniModeTest, ColumnCommandsPersistPerUserAndStartFromNothingWithoutAFolder)
{
    Favour({});
    CDlgMiniMode* w = Window();
    // No user folder: each toggle starts from all columns off and is not saved.
    w->OnColumnCommand(ID_MINI_COL_TIME);
    w->OnColumnCommand(ID_MINI_COL_LOW);
    // Had the second command started from the columns on show, the time column would be listed
    // here as well.
    EXPECT_EQ(w->m_optional, (std::vector<int>{int(ID_MINI_COL_LOW)}));

    CConfig::GetInstance()->SetCurrentUser(u"mini", u"", 0);
    // Writing any setting creates the folder; the value 0 equals the default read elsewhere, so it
    // changes nothing else.
    SetUserSettingInt(u"IndentInfo", u"AccountHide", 0); // makes the user's folder
    // From here a toggle reads the saved flags, flips its own and writes them back. That is why
    // both this column (flag 2) and the next (flag 4) are found set below.
    w->OnColumnCommand(ID_MINI_COL_TIME);
    w->OnColumnCommand(ID_MINI_COL_BUY_RATE);
    bool f[6] = {};
    ASSERT_TRUE(GetMiniGridTitleSettings(f[0], f[1], f[2], f[3], f[4], f[5]));
    EXPECT_TRUE(f[2]);
    EXPECT_TRUE(f[4]);
    // The low column was toggled only while there was no folder, so nothing of it may reach the
    // saved settings.
    EXPECT_FALSE(f[1]);
}

TEST_F(MiniModeTest, FavouritesChangesRebuildTheListAndTheFirstShowingCentres)
{
    Quote(kMiniXag, 20.5f);
    Quote(kMiniAu, 450.2f);
    Favour({&kMiniXag});
    CDlgMiniMode* w = Window();
    w->ShowMiniModeWindow(true);
    ASSERT_TRUE(w->IsWindowVisible());
    // The test has not called RefreshCustomProductList itself: creating and showing the window is
    // enough to fill the list.
    EXPECT_EQ(RowCodes(w->m_grid), (std::vector<DWORD>{Code("XAGU")}));
    CRect first;
    w->GetWindowRect(&first);

    // The favourites store's change code rebuilds the list.
    CData::GetInstance()->m_ziXuan.AddCode(FavouritesBlock(), int32_t(Code("AUTD")));
    // Sent, not posted, so the handler has finished before the next line reads the grid. AU then
    // stands above XAGUSD because its symbol is shorter, although it was added last.
    w->SendMessage(WM_DATA_CHANGED, DC_ZIXUAN_CODES, 0);
    EXPECT_EQ(RowCodes(w->m_grid), (std::vector<DWORD>{Code("AUTD"), Code("XAGU")}));

    // Later showings keep the place the user gave it.
    w->MoveWindow(first.left + 37, first.top + 11, first.Width(), first.Height());
    w->ShowMiniModeWindow(false);
    EXPECT_FALSE(w->IsWindowVisible());
    w->ShowMiniModeWindow(true);
    CRect again;
    w->GetWindowRect(&again);
    // The window was moved 37 right and 11 down from its first place. A showing that placed it
    // afresh would bring back the first position and fail here.
    EXPECT_EQ(again.TopLeft(), CPoint(first.left + 37, first.top + 11));
}

TEST_F(MiniModeTest, AccountLineValues)
{
    // The inputs are the account text, balance, floating result, margin in use, the amount shown
    // in row 3, and whether the account is logged in. For "live" the equity is 1000 + 25.5 =
    // 1025.50, the free margin 1025.50 - 200 = 825.50 and the level 1025.50 / 200 = 512.75%.
    // Without margin there is nothing to divide by, so the level is dashes. Not logged in, the
    // balance of 1000 is ignored and only the account text remains.
    struct Case
    {
        const char* name;
        tagMiniAccountInput in;
        const char16_t* expected[8];
    } cases[] = {
        {"live",
         {u"u1(USD)", 1000.0, 25.5, 200.0, 50.0, true},
         {u"u1(USD)", u"1000.00", u"1025.50", u"50.00", u"200.00", u"825.50", u"25.50", u"512.75%"}},
        {"no margin",
         {u"u1(USD)", 1000.0, -10.0, 0.0, 0.0, true},
         {u"u1(USD)", u"1000.00", u"990.00", u"---", u"0.00", u"990.00", u"-10.00", u"---"}},
        {"not logged in",
         {u"7(USD)", 1000.0, 0.0, 0.0, 0.0, false},
         {u"7(USD)", u"---", u"---", u"---", u"---", u"---", u"---", u"---"}},
    };
    for (const Case& c : cases) {
        tagMiniAccountLine line;
        ComputeMiniAccountLine(c.in, line);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(line.strValue[i], CString(c.expected[i])) << c.name << " row " << i;
    }
}

TEST_F(MiniModeTest, SpreadIsADistanceInPoints)
{
    // The distance is |buy - sell| times ten to the power of digits, divided by ratio. 1.10020 -
    // 1.10000 gives 20 units, and 20 / 10 = 2.0. In the second case buy lies below sell and the
    // result is still positive: 25 / 10 = 2.5. In the last, 500 / 1000 = 0.5.
    struct Case
    {
        int digits, ratio;
        double buy, sell;
        const char16_t* text;
    } cases[] = {{5, 10, 1.10020, 1.10000, u"2.0"},
                 {5, 10, 1.10000, 1.10025, u"2.5"},
                 {2, 1, 1850.50, 1850.10, u"40.0"},
                 {3, 1000, 20.500, 20.000, u"0.5"}};
    for (const Case& c : cases) EXPECT_EQ(MiniSpreadText(c.digits, c.ratio, c.buy, c.sell), CString(c.text)) << c.ratio;
}

TEST_F(MiniModeTest, MarginWarningSoundsOncePerCrossingAndNotBeforeTheFigures)
{
    GetTradeStartParam()->nSoundSwitch = 1;
    std::vector<CString> played;
    // Replaces the real player with a recorder, so the number of sounds can be counted and nothing
    // is played.
    SetTradeSoundPlayer([&](const CString& path) { played.push_back(path); });
    // Before the first account figures every value is 0: no warning.
    EXPECT_FALSE(RunMiniMarginWarning(0, 0, 0));
    EXPECT_TRUE(played.empty());

    // Equity is the first figure plus the second: 100 - 60 = 40, equal to the third. Reaching the
    // limit already counts as a crossing. The next call has 30 and stays silent, 100 arms the
    // warning again, and 20 sounds it a second time.
    EXPECT_TRUE(RunMiniMarginWarning(100, -60, 40)) << "equity at the stop-out margin";
    EXPECT_FALSE(RunMiniMarginWarning(100, -70, 40)) << "still below: once per crossing";
    EXPECT_FALSE(RunMiniMarginWarning(100, 0, 40)) << "back above: re-armed";
    EXPECT_TRUE(RunMiniMarginWarning(100, -80, 40));
    // Six calls gave two sounds: the one with all zeros, the repeat and the recovery added none.
    ASSERT_EQ(played.size(), 2u);
    // Only the tail of the path is looked for, because the folder in front of it depends on where
    // the program runs. Find returns -1 when the text is absent.
    EXPECT_NE(played[0].Find(u"sound/margin_warn.wav"), -1);
    EXPECT_EQ(GetTradeStartParam()->nCurrentSound, 4);
}

TEST_F(MiniModeTest, HidingAndExpandingTheAccountLines)
{
    Favour({});
    // The hide setting is stored per user, so a user has to be current before it is toggled.
    CConfig::GetInstance()->SetCurrentUser(u"mini", u"", 0);
    CDlgMiniMode* w = Window();
    w->MoveWindow(100, 100, 240, 560);
    EXPECT_EQ(w->m_rcGrid.top, 227);
    w->ToggleExpanded();
    // The list's top moves up by 227 - 107 = 120 pixels, so the room the account lines give up
    // goes to the list.
    EXPECT_EQ(w->m_rcGrid.top, 107) << "three account lines";
    w->ToggleAccountHide();
    EXPECT_EQ(w->m_bHidden, 1);
    // The toggle writes the setting at once; it does not wait for the window to close.
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"AccountHide", 0), 1) << "shared with the positions pane";
    w->ToggleAccountHide();
    EXPECT_EQ(w->m_bHidden, 0);
}

// Replaces the screen's measures and the pointer with fixed values, so docking gives the same
// numbers on any machine. The area above the task bar ends at 800 - 40 = 760, and a docked
// window's top lies at -2, the inset above the screen.
class MiniDockTest : public MiniModeTest
{
protected:
    CDlgMiniMode* Docked()
    {
        Favour({});
        CDlgMiniMode* w = Window();
        w->m_nScreenCx = 1000;
        w->m_nScreenCy = 800;
        w->m_nTaskbarHeight = 40;
        w->m_nTopInset = 2;
        // The window reads the member afresh on each call, so a test moves the pointer by
        // assigning cursor. The lambda holds this, which is sound because TearDown destroys the
        // window before the fixture goes.
        w->m_cursor = [this] { return cursor; };
        w->ShowWindow(SW_SHOW);
        // Starts clear of the edges, at 300 to 540 by 100 to 600. The height of 500 is the one
        // expected back after a stretch.
        w->MoveWindow(300, 100, 240, 500);
        return w;
    }
    static CRect WindowRect(CDlgMiniMode* w)
    {
        CRect r;
        w->GetWindowRect(&r);
        return r;
    }
    CPoint cursor{500, 500};
};

TEST_F(MiniDockTest, DraggingToAnEdgeDocksAndAwayRestores)
{
    CDlgMiniMode* w = Docked();
    CRect r(2, 100, 242, 600);
    // WM_MOVING carries the proposed rectangle and the handler rewrites it in place. The window
    // does not move by this message, which is why MoveWindow follows.
    w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, CRect(0, -2, 240, 760)) << "snapped left and stretched to the task bar";
    EXPECT_EQ(w->m_nDockEdge, MINI_DOCK_LEFT);
    w->MoveWindow(r);

    // The stretched window, 762 high, is pulled away from the edge. It gets its earlier 500 back,
    // measured from the new top: 50 + 500 = 550.
    r = CRect(300, 50, 540, 812);
    w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, CRect(300, 50, 540, 550)) << "the height before the stretch";
    EXPECT_EQ(w->m_nDockEdge, MINI_DOCK_NONE);

    // The right side at 998 is 2 pixels short of the screen's 1000, so the window shifts to 760 to
    // 1000 and keeps its width of 240.
    r = CRect(758, 100, 998, 600);
    w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, CRect(760, -2, 1000, 760));
    EXPECT_EQ(w->m_nDockEdge, MINI_DOCK_RIGHT);

    // Clears the stretch left by the right dock, so the next step shows the top edge alone: 500
    // high before, and 500 high from -2 to 498.
    w->m_bStretched = 0;
    r = CRect(300, 1, 540, 501);
    w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, CRect(300, -2, 540, 498)) << "top: height kept";
    EXPECT_EQ(w->m_nDockEdge, MINI_DOCK_TOP);

    r = CRect(300, 500, 540, 1000);
    w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, CRect(300, 500, 540, 1000)) << "the bottom edge never docks";
    EXPECT_EQ(w->m_nDockEdge, MINI_DOCK_NONE);
}

TEST_F(MiniDockTest, DockedWindowSlidesInWhenThePointerLeavesAndOutOnTheStrip)
{
    CDlgMiniMode* w = Docked();
    CRect r(1, 100, 241, 600);
    w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    w->MoveWindow(r);
    // The pointer over the window: it slides out (it is already out) and is watched.
    cursor = CPoint(100, 300);
    // The hit test does more than answer: with the pointer over a docked window it also starts the
    // slide out, so it must run before the timer ticks below.
    w->HitTestPoint(cursor);
    ASSERT_EQ(w->m_bSlidOut, 1);
    // Timer 2 makes one sliding step. The limit of 20 keeps a slide that does not finish from
    // hanging the run; the check after the loop then fails instead.
    for (int i = 0; i < 20 && !w->m_bSlideDone; ++i) w->OnTimerTick(2);
    EXPECT_EQ(WindowRect(w).left, 0);

    // The pointer leaves: a tenth of the width per step until 2 pixels show.
    cursor = CPoint(600, 300);
    // Timer 1 watches the pointer. Finding it outside the window starts the slide in, direction 1.
    w->OnTimerTick(1);
    EXPECT_EQ(w->m_nSlideDirection, 1);
    std::vector<int> rights;
    for (int i = 0; i < 30 && !w->m_bSlideDone; ++i) {
        w->OnTimerTick(2);
        rights.push_back(WindowRect(w).right);
    }
    ASSERT_GE(rights.size(), 2u);
    // A step is 240 / 10 = 24 pixels, so the right side goes 240, 216, 192 and so on. Nine steps
    // reach 24, and the last is cut short at 2 so that a strip stays to point at.
    EXPECT_EQ(rights[0], 216);
    EXPECT_EQ(rights.back(), 2);
    EXPECT_EQ(WindowRect(w).top, -2);
    // While it slides, the caption does not drag.
    w->m_bSlideDone = 0;
    // The flag is set by hand to stand for a slide in progress; the point lies 10 pixels below the
    // window's top, where a window at rest answers HTCAPTION.
    EXPECT_NE(w->HitTestPoint(CPoint(1, -2 + 10)), HTCAPTION);
    w->m_bSlideDone = 1;
    // Restores the state of a finished slide in, so the next hit test starts from a hidden window
    // at rest.
    w->m_bSlidOut = 0;

    // The pointer on the strip brings it back at the same pace.
    cursor = CPoint(1, 300);
    w->HitTestPoint(cursor);
    EXPECT_EQ(w->m_nSlideDirection, 0);
    for (int i = 0; i < 30 && !w->m_bSlideDone; ++i) w->OnTimerTick(2);
    EXPECT_EQ(WindowRect(w), CRect(0, -2, 240, 760));
}

TEST_F(MiniDockTest, SizingKeepsTheMinimumAndGripsAnswerTheHitTest)
{
    CDlgMiniMode* w = Docked();
    // The smallest size is 200 by 400. The dragged side gives way and the opposite one stays put:
    // from the left, 500 - 200 = 300 becomes the left side; from the top, 600 - 400 = 200 becomes
    // the top. The last case is large enough already and passes unchanged.
    struct Case
    {
        WPARAM side;
        CRect proposed, expected;
    } cases[] = {
        {WMSZ_BOTTOMRIGHT, CRect(300, 100, 400, 300), CRect(300, 100, 500, 500)},
        {WMSZ_RIGHT, CRect(300, 100, 350, 600), CRect(300, 100, 500, 600)},
        {WMSZ_LEFT, CRect(450, 100, 500, 600), CRect(300, 100, 500, 600)},
        {WMSZ_TOP, CRect(300, 450, 540, 600), CRect(300, 200, 540, 600)},
        {WMSZ_BOTTOM, CRect(300, 100, 540, 600), CRect(300, 100, 540, 600)},
    };
    for (const Case& c : cases) {
        CRect r = c.proposed;
        w->SendMessage(WM_SIZING, c.side, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r, c.expected) << c.side;
    }
    // WM_SIZING only edited the rectangles handed to it, so the window still has the place and
    // size given by Docked.
    const CRect wr = WindowRect(w);
    // This point is near both the right and the bottom side; the corner has to be tested before
    // either side alone, or it would answer HTRIGHT or HTBOTTOM.
    EXPECT_EQ(w->HitTestPoint(CPoint(wr.right - 2, wr.bottom - 2)), HTBOTTOMRIGHT);
    EXPECT_EQ(w->HitTestPoint(CPoint(wr.right - 1, wr.top + 200)), HTRIGHT);
    EXPECT_EQ(w->HitTestPoint(CPoint(wr.left + 50, wr.bottom - 1)), HTBOTTOM);
    EXPECT_EQ(w->HitTestPoint(CPoint(wr.left + 50, wr.top + 10)), HTCAPTION);
    EXPECT_EQ(w->HitTestPoint(CPoint(wr.left + 50, wr.top + 200)), HTCLIENT);
}

TEST_F(MiniModeTest, EnterEscapeAndCloseLeaveTheWindowAlone)
{
    Favour({});
    CDlgMiniMode* w = Window();
    w->ShowWindow(SW_SHOW);
    // Enter and Escape reach a dialog as IDOK and IDCANCEL, whose stock handling ends the dialog.
    w->SendMessage(WM_COMMAND, IDOK, 0);
    w->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(w->IsWindowVisible());
    // No main frame: the close button and WM_CLOSE do nothing.
    w->SendMessage(WM_MINI_CLOSE, 0, 0);
    w->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(CDlgMiniMode::GetInstance(), w);
    EXPECT_TRUE(w->IsWindowVisible());
}

} // namespace

// Every picture button of the window shows a picture in both skins and both
// environments, one state's frame of it, shaped like the button it fills
// (a strip of frames cut the wrong way squeezes three pictures into one).
TEST_F(MiniModeTest, EveryPictureButtonShowsOneFrameOfItsPictureInBothSkinsAndEnvironments)
{
    Favour({});
    CDlgMiniMode* w = Window();
    w->MoveWindow(100, 100, 240, 560);
    const UINT ids[] = {IDC_MINI_CLOSE,        IDC_MINI_MINIMIZE, IDC_MINI_LEAVE,  IDC_MINI_POSITIONS,
                        IDC_MINI_HIDE_ACCOUNT, IDC_MINI_FUND,     IDC_MINI_EXPAND};
    for (const bool white : {true, false})
        for (const bool demo : {true, false}) {
            SCOPED_TRACE(std::string(white ? "white" : "black") + (demo ? " demo" : " real"));
            CUserUsageHabit::GetInstance()->SetTheme(white ? 1 : 0);
            CConfig::GetInstance()->SetDemo(demo);
            // Theme and environment only change settings; ApplySkin then loads the pictures for
            // them, so it must come after both.
            w->ApplySkin();
            for (const UINT id : ids) {
                // The cast gives null when the control is missing or is not a picture button, and
                // the assertion on the next line ends the test before it is used.
                auto* button = dynamic_cast<CPngButtonEx*>(w->GetDlgItem(int(id)));
                ASSERT_NE(button, nullptr) << id;
                EXPECT_FALSE(button->m_image.IsEmpty()) << id;
                CRect rc;
                button->GetClientRect(&rc);
                const CSize frame = button->m_image.GetFrameSize();
                // Ends the test on an empty frame, as its height is the divisor in the next line.
                ASSERT_GT(frame.cy, 0) << id;
                // Both are width over height and may differ by less than a factor of 1.5. Three 20
                // x 20 frames side by side make 60 x 20; cut across instead of along, a frame
                // would be 60 x 6.67, a shape of 9 against a room of 1.
                const double shape = double(frame.cx) / frame.cy, room = double(rc.Width()) / rc.Height();
                EXPECT_GT(shape, room / 1.5) << id;
                EXPECT_LT(shape, room * 1.5) << id;
            }
        }
    // Both settings live in singletons, so they are put back for the tests that follow.
    CUserUsageHabit::GetInstance()->SetTheme(0);
    CConfig::GetInstance()->SetDemo(true);
}

namespace {

// Frame 0 of a picture as a 20 x 20 button shows it.
QImage ShownFrame(const CImageObj& image)
{
    CDC dc;
    CBitmap bmp;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 20, 20));
    dc.SelectObject(&bmp);
    // A known ground under the picture: where it is transparent, both images compared later show
    // the same colour and not leftover memory.
    dc.FillSolidRect(0, 0, 20, 20, RGB(1, 2, 3));
    image.DrawPng(&dc, CRect(0, 0, 20, 20), 0);
    // The bitmap ends with this function, so the caller gets pixels of its own.
    return bmp.GetImage()->copy();
}

} // namespace

// The window is made while the user's skin is in effect (the black one by
// default): from its first showing its buttons carry that skin's pictures,
// with no change of skin in between.
TEST_F(MiniModeTest, AWindowMadeInASkinShowsThatSkinsPicturesFromTheStart)
{
    Favour({});
    // For each button the picture numbers in the white and the black skin, then the number of
    // states in the strip and the direction it is cut.
    struct Button
    {
        UINT id, white, black;
        int states, direction;
    } buttons[] = {{IDC_MINI_CLOSE, 651, 658, 3, 0},        {IDC_MINI_MINIMIZE, 650, 648, 3, 0},
                   {IDC_MINI_LEAVE, 652, 5642, 3, 0},       {IDC_MINI_POSITIONS, 688, 687, 3, 1},
                   {IDC_MINI_HIDE_ACCOUNT, 654, 659, 4, 0}, {IDC_MINI_EXPAND, 655, 660, 3, 0}};
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white" : "black");
        CUserUsageHabit::GetInstance()->SetTheme(white ? 1 : 0);
        // The theme is already set when the old window goes, so the next one is built under it.
        // ApplySkin is deliberately not called: the pictures must be right without it.
        CDlgMiniMode::Destroy();
        CDlgMiniMode* w = Window();
        for (const Button& b : buttons) {
            auto* button = dynamic_cast<CPngButtonEx*>(w->GetDlgItem(int(b.id)));
            ASSERT_NE(button, nullptr) << b.id;
            CImageObj expected;
            ASSERT_TRUE(expected.SetImage(white ? b.white : b.black, b.states, b.direction, u"png")) << b.id;
            // Compares drawn pixels, so a wrong picture, state count or cutting direction shows up
            // alike.
            EXPECT_EQ(ShownFrame(button->m_image), ShownFrame(expected)) << b.id;
        }
    }
    CUserUsageHabit::GetInstance()->SetTheme(0);
}
