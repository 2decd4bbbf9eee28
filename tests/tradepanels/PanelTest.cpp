// The positions panel offscreen without a dealer: its rows, ticks, layout,
// tabs, account block, buttons, texts and its layout record.
#include "PanelFixture.h"

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "orders/TradeDisclaimerAnswers.h"
#include "tradepanels/ChiCangToolTip.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/QuoteSnapshot.h"
#include "shell/MessageBoxes.h"
#include "win/Profile.h"
#include "win/Dialog.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using testsupport::WaitUntil;

namespace {

class PanelTest : public ::testing::Test, public PanelFixture
{
};

TEST_F(PanelTest, RowsShowTheClosePriceOfTheirSideAndTheNewestComesFirst)
{
    Insert(11, gold, 1, 2000.00, 50.004);
    Insert(12, gold, 2, 2002.00, -0.005);
    ASSERT_EQ(panel->m_gridChiCang.GetDataRowCount(), 2);
    // Newest first; the id is the key of column 11.
    EXPECT_EQ(Cell(1, 11), CString(u"12"));
    EXPECT_EQ(Cell(2, 11), CString(u"11"));
    // A buy position is valued at the sale price, a sell position at the buy price.
    EXPECT_EQ(Cell(2, 4), CString(u"2001.00"));
    EXPECT_EQ(Cell(1, 4), CString(u"2001.50"));
    EXPECT_EQ(Cell(2, 1), CString(u"Buy"));
    EXPECT_EQ(Cell(1, 1), CString(u"Sell"));
    EXPECT_EQ(Cell(2, 2), CString(u"1.50"));
    EXPECT_EQ(Cell(2, 9), CString(u"50.00"));
    EXPECT_EQ(Cell(1, 9), CString(u"-0.01"));
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(2, 9), GetTradeRiseColor());
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(1, 9), GetTradeFallColor());
    // Both moved in their favour: the close price takes the rise colour.
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(2, 4), GetTradeRiseColor());
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(1, 4), GetTradeRiseColor());
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"Positions(2)"));

    EXPECT_FALSE(panel->RemoveChiCangList(u"99"));
    EXPECT_TRUE(panel->RemoveChiCangList(u"12"));
    EXPECT_EQ(panel->m_gridChiCang.GetDataRowCount(), 1);
    EXPECT_EQ(Cell(1, 11), CString(u"11"));
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"Positions(1)"));
}

TEST_F(PanelTest, ARowWithoutPricesIsStillInsertedAndARecordWithoutProductIsNot)
{
    gold->dBuyPrice = gold->dSellPrice = 0;
    Insert(21, gold, 1, 2000, 0);
    ASSERT_EQ(panel->m_gridChiCang.GetDataRowCount(), 1);
    EXPECT_EQ(Cell(1, 4), CString());
    auto orphan = Hold(22, gold, 1, 2000, 0);
    orphan->pProduct.reset();
    panel->InsertChiCangList(orphan);
    panel->InsertChiCangList(nullptr);
    EXPECT_EQ(panel->m_gridChiCang.GetDataRowCount(), 1);
}

TEST_F(PanelTest, StopLevelsNearTheMarketAreMarked)
{
    auto near = Hold(31, gold, 1, 1990, 0);
    near->sl = 2000.80; // 20 points above the sale price 2001.00
    near->tp = 2003.00;
    panel->InsertChiCangList(near);
    EXPECT_EQ(Cell(1, 5), CString(u"2000.80"));
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(1, 5), kNearStopColor);
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(1, 6), COLORREF(0xFFFFFF));
    // No stop: an empty cell.
    Insert(32, gold, 1, 1990, 0);
    EXPECT_EQ(Cell(1, 5), CString());
    // A symbol without pip ratio marks nothing and divides by nothing.
    gold->pSymbol->PipsRatio = 0;
    gold->pSymbol->LargePipsRatio = 0;
    panel->MarkNearStopLevels(2, near.get());
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(2, 5), COLORREF(0xFFFFFF));
}

TEST_F(PanelTest, ATickRewritesItsRowsAndOnlyTheProfitOfRowsItConverts)
{
    auto goldRow = Insert(41, gold, 1, 2000.00, 10);
    auto euroRow = Insert(42, euro, 1, 1.09000, 20);
    // The euro row's profit converts through the gold quote in this test.
    euroRow->profitQuoteCode = gold->nQuoteCodeId;
    tagQuoteSnapshot q;
    InitQuoteSnapshot(q);
    q.strSymbol = "XAUUSD";
    q.dValues[1] = 2010.50; // buy
    q.dValues[2] = 2010.00; // sale
    goldRow->profit = 150.126;
    euroRow->profit = 33.333;
    const CString euroClose = Cell(1, 4);
    panel->OnQuoteUpdate(&q, gold->nQuoteCodeId, "XAUUSD");
    EXPECT_EQ(Cell(2, 4), CString(u"2010.00"));
    EXPECT_EQ(Cell(2, 9), CString(u"150.13"));
    EXPECT_EQ(Cell(1, 9), CString(u"33.33"));
    EXPECT_EQ(Cell(1, 4), euroClose);
    // A null quote changes nothing.
    goldRow->profit = 1;
    panel->OnQuoteUpdate(nullptr, gold->nQuoteCodeId, "XAUUSD");
    EXPECT_EQ(Cell(2, 9), CString(u"150.13"));
}

TEST_F(PanelTest, ARecordTheStoreFreedLeavesItsRowWithoutARecord)
{
    {
        auto row = Insert(51, gold, 1, 2000, 5);
        ASSERT_TRUE(panel->GetRowRecord(1));
    }
    store->DeleteHoldingRow(u"51");
    // The row held the record weakly: it is gone, not dangling.
    EXPECT_EQ(panel->GetRowRecord(1), nullptr);
    tagQuoteSnapshot q;
    InitQuoteSnapshot(q);
    q.dValues[1] = q.dValues[2] = 1;
    panel->OnQuoteUpdate(&q, gold->nQuoteCodeId, "XAUUSD");
    panel->ReloadTexts();
    panel->RecolourProfitCells();
    EXPECT_EQ(Cell(1, 11), CString(u"51"));
}

TEST_F(PanelTest, ClearingEmptiesEveryListAndEndsTheQuoteSubscriptions)
{
    CMarketSubscription& subs = CDataInterface::GetInstance()->m_subscription;
    const int before = subs.GetCount(gold->nQuoteCodeId);
    Insert(61, gold, 1, 2000, 0);
    Insert(62, gold, 2, 2000, 0);
    EXPECT_EQ(subs.GetCount(gold->nQuoteCodeId), before + 2);
    panel->m_strLastEvent = u"  event";
    panel->ClearAll();
    EXPECT_EQ(panel->m_gridChiCang.GetRowCount(), 1);
    EXPECT_EQ(panel->m_gridChiCang.GetItemText(0, 0), CString(u"Product"));
    EXPECT_TRUE(panel->m_strLastEvent.IsEmpty());
    EXPECT_EQ(subs.GetCount(gold->nQuoteCodeId), before);
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"Positions"));
    // The account grid keeps its rows.
    EXPECT_EQ(panel->m_gridAccount.GetRowCount(), 9);
}

TEST_F(PanelTest, DockedLayoutPlacesGridsStripAndSummaries)
{
    CRect rc;
    panel->GetClientRect(&rc);
    ASSERT_EQ(rc.Width(), 1130);
    const int Hc = rc.Height();
    if (panel->m_bExpand) panel->SendMessage(WM_INDENT_EXPAND);
    ASSERT_EQ(panel->m_bExpand, 0);
    EXPECT_EQ(Geometry(panel->m_top), QRect(0, 0, 1130, 25));
    EXPECT_TRUE(panel->m_top.IsWindowVisible());
    EXPECT_EQ(panel->m_rcTab[0].left, 240);
    EXPECT_EQ(panel->m_rcTab[0].top, 25);
    EXPECT_EQ(panel->m_rcTab[0].bottom, 47);
    EXPECT_EQ(Geometry(panel->m_gridChiCang), QRect(QPoint(250, 55), QPoint(1089, Hc - 28)));
    EXPECT_EQ(Geometry(panel->m_gridTodayDeal).right(), 1124);
    EXPECT_EQ(Geometry(panel->m_btnExpand).left(), 1103);
    EXPECT_EQ(Geometry(panel->m_gridChiCangSum).width(), 0);

    panel->SendMessage(WM_INDENT_EXPAND);
    EXPECT_EQ(Geometry(panel->m_gridChiCang), QRect(QPoint(250, 55), QPoint(619, Hc - 28)));
    EXPECT_EQ(Geometry(panel->m_btnExpand).left(), 630);
    EXPECT_EQ(Geometry(panel->m_gridChiCangSum), QRect(QPoint(657, 55), QPoint(1124, Hc - 28)));
    EXPECT_EQ(Geometry(panel->m_gridTodayDeal).right(), 1124);
    EXPECT_EQ(CConfig::GetInstance()->m_nIndentBtnExpanded, 1);
    // The latest event's line runs below the lists and the account rows.
    EXPECT_EQ(CRect(panel->m_rcEventText), CRect(190, Hc - 25, 1128, Hc - 7));
    EXPECT_GE(panel->m_rcEventText.top, panel->m_rcAccountItem[15].bottom);

    // A panel too low for the line under the account rows leaves it out: it
    // would be written over the last row and the lists.
    const CRect tall(rc);
    panel->MoveWindow(0, 0, 1130, 200);
    EXPECT_TRUE(CRect(panel->m_rcEventText).IsRectEmpty());
    EXPECT_EQ(Geometry(panel->m_gridChiCang).bottom(), 200 - 11);
    panel->m_strLastEvent = u"  a deal";
    panel->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 200 - 15));
    EXPECT_EQ(panel->m_nCurTab, 0);
    panel->m_strLastEvent.Empty();
    // Docked in a frame narrower than the panel's minimum, the summary gives
    // way: the list keeps its width at that minimum (1024 - 510 - 250).
    panel->MoveWindow(0, 0, 800, tall.Height());
    EXPECT_EQ(Geometry(panel->m_gridChiCang).width(), 264);
    EXPECT_EQ(Geometry(panel->m_gridChiCangSum), QRect(QPoint(551, 55), QPoint(794, tall.Height() - 28)));
    panel->MoveWindow(0, 0, 520, tall.Height());
    EXPECT_EQ(Geometry(panel->m_gridChiCang).width(), 264);
    EXPECT_EQ(Geometry(panel->m_gridChiCangSum).width(), 0);
    panel->MoveWindow(tall, TRUE);

    // Floating: no header strip, tabs and grids move up.
    SetIndentPaneMode(PANE_MODE_FLOATING);
    panel->RecalcLayout();
    EXPECT_FALSE(panel->m_top.IsWindowVisible());
    EXPECT_EQ(panel->m_rcTab[0].top, 0);
    EXPECT_EQ(panel->m_rcAccountItem[0].top, 1);
    EXPECT_EQ(Geometry(panel->m_gridChiCang).top(), 30);
    // English tabs are wider before the titles are measured.
    EXPECT_EQ(panel->m_rcTab[0].right - panel->m_rcTab[0].left, 120);
    EXPECT_EQ(panel->m_rcTab[4].right, 890);
}

TEST_F(PanelTest, TitlesCountRowsAndTabWidthsFollowTheirText)
{
    for (const auto& [text, tab] : {std::pair{0, 83}, {82, 83}, {83, 103}, {120, 140}})
        EXPECT_EQ(CDlgIndent::TabWidthOf(text), tab) << text;
    panel->UpdateTabTitles();
    for (int i = 0; i < 4; ++i) EXPECT_GE(panel->m_rcTab[i].right - panel->m_rcTab[i].left, 83) << i;
    EXPECT_EQ(panel->m_rcTab[4].right - panel->m_rcTab[4].left, 83);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(panel->m_rcTab[i].left, panel->m_rcTab[i - 1].right);
    EXPECT_EQ(panel->m_strTabTitle[1], CString(u"Pending orders"));
}

TEST_F(PanelTest, ClickingATabShowsItsGridAndButtons)
{
    const CRect tab1(panel->m_rcTab[1]);
    const LPARAM at = MAKELPARAM(tab1.left + 3, tab1.top + 3);
    panel->SendMessage(WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(panel->m_nHoverTab, 2);
    panel->SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(panel->m_nCurTab, 1);
    EXPECT_FALSE(panel->m_gridChiCang.IsWindowVisible());
    EXPECT_TRUE(panel->m_gridGuaDan.IsWindowVisible());
    EXPECT_FALSE(panel->m_btnExpand.IsWindowVisible());
    EXPECT_TRUE(panel->m_btnCancelOrder.IsWindowVisible());
    EXPECT_FALSE(panel->m_btnCloseMode.IsWindowVisible());

    panel->ShowTodayWinTab();
    EXPECT_TRUE(panel->m_gridTodayWin.IsWindowVisible());
    EXPECT_TRUE(panel->m_btnExpand.IsWindowVisible());
    // A click on the bottom line without an event does nothing.
    CRect rc;
    panel->GetClientRect(&rc);
    panel->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, rc.bottom - 15));
    panel->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, rc.bottom - 15));
    EXPECT_EQ(panel->m_nCurTab, 3);
    panel->m_strLastEvent = u"  a deal";
    panel->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, rc.bottom - 15));
    EXPECT_EQ(panel->m_nCurTab, 4);
}

TEST_F(PanelTest, PaintingDrawsTheTabsAndHiddenFiguresAndWritesNoSetting)
{
    RAVN5_ACCOUNT_INFO acc;
    acc.Balance = 10000;
    acc.MarginStopout = 100;
    store->SetCurrentAccount(acc);
    panel->UpdateAccountLine();
    // Not logged in: values 1..7 read "---".
    EXPECT_EQ(panel->m_strAccountValue[1], CString(u"---"));
    QImage img = Grab();
    const CRect cur(panel->m_rcTab[0]), other(panel->m_rcTab[2]);
    CColorManager* colors = CColorManager::GetInstance();
    EXPECT_EQ(Pixel(img, cur.left + 2, cur.top + 2), colors->GetColor(63));
    EXPECT_EQ(Pixel(img, other.left + 2, other.top + 2), colors->GetColor(61));

    // The guest flag: painting reads the hide setting but never writes it.
    const CString settings = GetUserSettingPath();
    CState::s_bGuestLogin = true;
    SetUserSettingInt(u"IndentInfo", u"AccountHide", 0);
    img = Grab();
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"AccountHide", 0), 0);
    panel->UpdateAccountLine();
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"AccountHide", 0), 1);
    EXPECT_EQ(panel->m_bAccountHide, 1);
    // The guest cannot unhide with the button.
    panel->SendMessage(WM_INDENT_ACCOUNTHIDE);
    EXPECT_EQ(panel->m_bAccountHide, 1);
    CState::s_bGuestLogin = false;
    // Hiding toggles the stored value: twice restores it.
    panel->SendMessage(WM_INDENT_ACCOUNTHIDE);
    EXPECT_EQ(panel->m_bAccountHide, 0);
    panel->OnAccountGridClick(1, 2);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"AccountHide", 0), 1);
    // Masked values are drawn in grey: some grey pixel lies in the value cell.
    img = Grab();
    const CRect value(panel->m_rcAccountItem[3]);
    bool grey = false;
    for (int x = value.left; x < value.right && !grey; ++x)
        for (int y = value.top; y < value.bottom && !grey; ++y) grey = Pixel(img, x, y) == COLORREF(0x999999);
    EXPECT_TRUE(grey);
    panel->OnAccountGridClick(1, 2);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"AccountHide", 0), 0);
}

TEST_F(PanelTest, CloseModeCyclesThroughTheDisclaimer)
{
    CTradeDisclaimerAnswers disclaimer(IDCANCEL);
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->SetNoShowTradeMzsm(false);
    CTradeSettings::GetInstance()->SetCloseMode(0);
    panel->SendMessage(WM_INDENT_CLOSEMODE);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0); // declined
    disclaimer.Set(IDOK);
    panel->SendMessage(WM_INDENT_CLOSEMODE);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 2);
    EXPECT_EQ(panel->m_btnCloseMode.GetWindowTextString(), CString(u"Double-click close"));
    panel->SendMessage(WM_INDENT_CLOSEMODE);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
    EXPECT_EQ(disclaimer.Asked(), 3);
    // Back to 0 without the disclaimer.
    EXPECT_EQ(panel->SendMessage(WM_INDENT_CLOSEMODE), 1);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0);
    EXPECT_EQ(disclaimer.Asked(), 3);
    EXPECT_EQ(panel->m_gridChiCang.m_listTips[0].strText, CString(u"Normal close"));
    // Agreed with "do not show again": the rest of the run goes on unasked.
    disclaimer.Set(IDOK, true);
    panel->SendMessage(WM_INDENT_CLOSEMODE);
    EXPECT_EQ(disclaimer.Asked(), 4);
    EXPECT_TRUE(habit->GetNoShowTradeMzsm());
    panel->SendMessage(WM_INDENT_CLOSEMODE);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
    EXPECT_EQ(disclaimer.Asked(), 4);
    habit->SetNoShowTradeMzsm(false);
}

// The positions grid's tip: the grid tells the panel when the pointer comes
// onto its tip cells or leaves them; the tip is on there in the fast close
// modes, which it names, and never in the plain one.
TEST_F(PanelTest, ThePositionsTipIsOnOverItsCellsInAFastCloseModeOnly)
{
    const HWND tip = FindChiCangToolTip(panel->m_gridChiCang.GetSafeHwnd());
    ASSERT_NE(tip, nullptr) << "the positions grid has no tip";
    struct Case
    {
        int mode;
        UINT told;
        bool on;
        const char16_t* text;
    } cases[] = {
        {0, WM_GRID2_TIP_ENTER, false, u"Normal close"},
        {1, WM_GRID2_TIP_ENTER, true, u"Quick close"},
        {2, WM_GRID2_TIP_ENTER, true, u"Double-click close"},
        {2, WM_GRID2_TIP_LEAVE, false, u"Double-click close"},
    };
    for (const Case& c : cases) {
        CTradeSettings::GetInstance()->SetCloseMode(c.mode);
        panel->SendMessage(c.told);
        tagChiCangTipState state;
        ASSERT_TRUE(GetChiCangToolTipState(tip, state));
        EXPECT_EQ(state.bActive, c.on) << c.mode << " " << c.told;
        EXPECT_EQ(state.strText, CString(c.text)) << c.mode;
    }
    CTradeSettings::GetInstance()->SetCloseMode(0);
}

TEST_F(PanelTest, GridClicksOnAPositionThatCannotBeClosedTellWhyAndOpenNothing)
{
    Insert(71, gold, 1, 2000, 0);
    Insert(72, gold, 1, 2000, 0);
    // No trading time is known: every way to close or set stops tells why,
    // whatever the close mode, and opens nothing.
    static int s_boxes = 0;
    s_boxes = 0;
    SetMessageBoxAnswerHook([](const CString&, UINT) {
        ++s_boxes;
        return IDOK;
    });
    for (int mode : {0, 1, 2}) {
        CTradeSettings::GetInstance()->SetCloseMode(mode);
        panel->OnChiCangDblClk(2, 2);
        panel->OnChiCangCellNotify(1, 11);
        panel->OnChiCangDblClk(1, 4);
        panel->OnChiCangClick(1, 4);
        panel->OnChiCangClick(2, 5);
        panel->OnChiCangDblClk(1, 5); // stop cells do nothing on a double click
        panel->OnChiCangDblClk(0, 2); // nor does the header
    }
    SetMessageBoxAnswerHook(nullptr);
    EXPECT_EQ(s_boxes, 15);
    EXPECT_TRUE(windows.closeDialogs.empty());
}

TEST_F(PanelTest, ALanguageSwitchRewritesHeadersCaptionsAndRowTexts)
{
    Insert(81, gold, 1, 2000, 0);
    EXPECT_EQ(panel->m_gridChiCang.GetItemText(0, 0), CString(u"Product"));
    CLangPublic::GetInstance()->SetLanguage(0);
    panel->ReloadTexts();
    EXPECT_EQ(panel->m_gridChiCang.GetItemText(0, 0), CString(u"商品"));
    EXPECT_EQ(panel->m_gridTodayWinSum.GetItemText(0, 1), CString(u"方向"));
    EXPECT_EQ(panel->m_gridRealInfo.GetItemText(0, 2), CString(u"内容"));
    EXPECT_EQ(Cell(1, 1), CString(u"买入"));
    EXPECT_EQ(Cell(1, 4), CString(u"2001.00")); // numbers stay
    EXPECT_EQ(panel->m_btnModifyOrder.GetWindowTextString(), CString(u"修改"));
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"持仓(1)"));
}

TEST_F(PanelTest, AFloatingPanelKeepsTheHeightItWasGiven)
{
    SetIndentFloatFrameExtra(16, 40);
    SetUserSettingInt(u"IndentInfo", u"FloatWidth", 800);
    SetUserSettingInt(u"IndentInfo", u"FloatHeight", 200);
    panel->ApplyFloatSize();
    CRect wr;
    panel->GetWindowRect(&wr);
    EXPECT_EQ(wr.Width(), 1130 + 16);
    EXPECT_EQ(wr.Height(), 320 + 40);
    SetUserSettingInt(u"IndentInfo", u"FloatWidth", 1500);
    panel->ApplyFloatSize();
    panel->GetWindowRect(&wr);
    EXPECT_EQ(wr.Width(), 1516);

    // A new panel starts at the floating size, whatever it was created with.
    SetUserSettingInt(u"IndentInfo", u"FloatHeight", 410);
    DestroyPositionsPanel();
    CUserUsageHabit::GetInstance()->m_nFloatHeight = 0;
    panel = CreatePositionsPanel(&parent);
    ASSERT_NE(panel, nullptr);
    panel->GetWindowRect(&wr);
    EXPECT_EQ(wr.Width(), 1516);
    EXPECT_EQ(wr.Height(), 410 + 40);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nFloatHeight, 410);
    SetIndentFloatFrameExtra(0, 0);
}

TEST_F(PanelTest, PaneStatesAreKeptInTheSettings)
{
    panel->SendMessage(WM_USER + 1, IC_PANE_STATE, 1);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatPane", 0), 1);
    EXPECT_EQ(GetIndentPaneMode(), PANE_MODE_FLOATING);
    EXPECT_FALSE(panel->m_top.IsWindowVisible());
    // Closed while not logged in: "ClosePane" untouched, "FloatPane" cleared.
    panel->SendMessage(WM_USER + 1, IC_PANE_STATE, 3);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"ClosePane", -1), -1);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatPane", -1), 0);
}

TEST_F(PanelTest, TheLayoutRecordRoundTrips)
{
    if (!panel->m_bExpand) panel->SendMessage(WM_INDENT_EXPAND);
    panel->SendMessage(WM_INDENT_EXPAND); // collapsed
    panel->SendMessage(WM_INDENT_ACCOUNTHIDE); // hidden
    CUserUsageHabit::GetInstance()->m_nFloatWidth = 1400;
    CUserUsageHabit::GetInstance()->m_nFloatHeight = 500;
    CUserUsageHabit::GetInstance()->m_bFloatPane = 1;
    const CDlgIndent::tagLayoutRecord saved = panel->SaveLayoutRecord();

    // A new panel after a restart reads the same record back.
    DestroyPositionsPanel();
    CUserUsageHabit::GetInstance()->m_bFloatPane = 0;
    panel = CreatePositionsPanel(&parent);
    panel->LoadLayoutRecord(saved);
    const CDlgIndent::tagLayoutRecord again = panel->SaveLayoutRecord();
    EXPECT_EQ(again.bExpand, 0);
    EXPECT_EQ(again.bAccountHide, 1);
    EXPECT_EQ(again.nFloatWidth, 1400);
    EXPECT_EQ(again.nFloatHeight, 500);
    EXPECT_EQ(again.bFloatPane, 1);
}

} // namespace

namespace {

TEST_F(PanelTest, TheHeaderStripAsksThePaneManagerToFloatDockOrClose)
{
    testsupport::MessageRecorder manager(WM_PANE_MANAGER);
    SetIndentPaneManager(manager.GetSafeHwnd());
    // Docked: the float button and a double click on the strip both float.
    SetIndentPaneMode(PANE_MODE_DOCKED);
    panel->m_top.SendMessage(WM_INDENTTOP_FLOAT);
    panel->m_top.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(50, 10));
    SetIndentPaneMode(PANE_MODE_FLOATING);
    panel->m_top.SendMessage(WM_INDENTTOP_FLOAT);
    panel->m_top.SendMessage(WM_INDENTTOP_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return manager.got.size() == 4; }));
    const LPARAM pane = reinterpret_cast<LPARAM>(panel->GetSafeHwnd());
    EXPECT_EQ(manager.got[0], std::make_pair(PANE_REQ_FLOAT, pane));
    EXPECT_EQ(manager.got[1], std::make_pair(PANE_REQ_FLOAT, pane));
    EXPECT_EQ(manager.got[2], std::make_pair(PANE_REQ_DOCK, pane));
    EXPECT_EQ(manager.got[3], std::make_pair(PANE_REQ_CLOSE, LPARAM(0)));
    EXPECT_EQ(GetIndentPaneSmallMinHeight(), 1);
    // A closed-pane state keeps the float button's bitmap.
    panel->m_top.SendMessage(WM_USER + 1, IC_PANE_STATE, 1);
    EXPECT_EQ(panel->m_top.m_nFloatBitmap, 21);
    panel->m_top.SendMessage(WM_USER + 1, IC_PANE_STATE, 3);
    EXPECT_EQ(panel->m_top.m_nFloatBitmap, 21);
    SetIndentPaneManager(nullptr);
}

TEST_F(PanelTest, TheExpandCaptionNamesTheSummaryOfTheTabAndItsArrow)
{
    if (!panel->m_bExpand) panel->SendMessage(WM_INDENT_EXPAND);
    panel->ShowPendingOrdersTab();
    EXPECT_FALSE(panel->m_btnExpand.IsWindowVisible());
    EXPECT_EQ(panel->m_btnExpand.GetWindowTextString(), CString(u"Summary》"));
    panel->ShowTodayWinTab();
    panel->SendMessage(WM_INDENT_EXPAND);
    EXPECT_EQ(panel->m_btnExpand.GetWindowTextString(), CString(u"Profit summary《"));
    // Collapsed: every summary grid is hidden, also those of other tabs.
    for (CGridCtrl2* g : {&panel->m_gridChiCangSum, &panel->m_gridGuaDanSum, &panel->m_gridDealSum,
                          &panel->m_gridTodayWinSum})
        EXPECT_FALSE(g->IsWindowVisible());
}

} // namespace

namespace {

TEST_F(PanelTest, TheGridReportsCellButtonAndPriceClicksToThePanel)
{
    // The product cannot be closed here: each reported click shows why.
    static int s_boxes = 0;
    s_boxes = 0;
    SetMessageBoxAnswerHook([](const CString&, UINT) {
        ++s_boxes;
        return IDOK;
    });
    Insert(91, gold, 1, 2000, 0);
    CGridCtrl2& grid = panel->m_gridChiCang;
    grid.SetColumnWidth(0, 40);
    for (int c = 1; c < 12; ++c) grid.SetColumnWidth(c, c == 11 ? 60 : 20);
    grid.SetCellImage(1, 11, 700, 4, 1);
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(1, 11, &cell));
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    grid.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(s_boxes, 1);
    // A cell that is neither a button, the price nor a stop reports nothing.
    ASSERT_TRUE(grid.GetCellRect(1, 2, &cell));
    const LPARAM plain = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, plain);
    grid.SendMessage(WM_LBUTTONUP, 0, plain);
    EXPECT_EQ(s_boxes, 1);
    // The price cell's click reaches the panel.
    ASSERT_TRUE(grid.GetCellRect(1, 4, &cell));
    const LPARAM price = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, price);
    grid.SendMessage(WM_LBUTTONUP, 0, price);
    SetMessageBoxAnswerHook(nullptr);
    EXPECT_EQ(s_boxes, 2);
    EXPECT_TRUE(windows.closeDialogs.empty());
}

TEST_F(PanelTest, TheGoFrontButtonOpensThePageItsServerIniNames)
{
    std::vector<CString> pages;
    int registrations = 0;
    SetIndentPageOpeners([&](const CString& page) { pages.push_back(page); }, [&] { ++registrations; });
    const CString ini = CConfig::GetInstance()->GetEnvServerIniPath();
    struct Case
    {
        const char16_t* id;
        size_t pages;
        int registrations;
    };
    for (const Case& c : {Case{u"0", 1, 0}, Case{u"1", 1, 1}, Case{u"2", 1, 1}}) {
        WritePrivateProfileStringW(u"INDENT", u"gofrontid", c.id, ini);
        panel->SendMessage(WM_INDENT_GOFRONT);
        EXPECT_EQ(pages.size(), c.pages) << CString(c.id).ToUtf8();
        EXPECT_EQ(registrations, c.registrations) << CString(c.id).ToUtf8();
    }
    EXPECT_EQ(pages[0], CString(u"存款"));
    // A guest's button does nothing.
    CState::s_bGuestLogin = true;
    WritePrivateProfileStringW(u"INDENT", u"gofrontid", u"0", ini);
    panel->SendMessage(WM_INDENT_GOFRONT);
    CState::s_bGuestLogin = false;
    EXPECT_EQ(pages.size(), 1u);
    SetIndentPageOpeners(nullptr, nullptr);
}

} // namespace

namespace {

TEST_F(PanelTest, ReloadedDealRowsNameTheirReasonForEveryReason)
{
    // Today's-deals rows as the deal list writes them: the deal id in column 0.
    struct Case
    {
        DWORD id;
        BYTE reason;
        const char16_t* kind;
        const char16_t* openClose;
        const char16_t* side;
    };
    const Case cases[] = {{1, 16, u"Stop loss", u"Close", u"Sell"},
                          {2, 160, u"Market", u"Close", u"Sell"},
                          {3, 1, u"Market", u"Open", u"Buy"},
                          {4, 99, u"", u"Close", u"Sell"}};
    CGridCtrl2& grid = panel->m_gridTodayDeal;
    for (const Case& c : cases) {
        RAVN5_DATA_DEAL d;
        d.id = c.id;
        d.dr = 1;
        d.Reason = c.reason;
        d.Symbol = u"XAUUSD";
        store->AddOrUpdateDeal(&d);
        CString id;
        id.Format(u"%u", c.id);
        const int row = grid.InsertRow(id, -1);
        grid.SetItemText(row, 0, id);
    }
    // A row whose deal the store does not know stays as it is.
    const int stale = grid.InsertRow(u"77", -1);
    grid.SetItemText(stale, 3, u"old");
    panel->ReloadTexts();
    for (int r = 1; r <= 4; ++r) {
        const Case& c = cases[r - 1];
        EXPECT_EQ(grid.GetItemText(r, 3), CString(c.kind)) << c.reason;
        EXPECT_EQ(grid.GetItemText(r, 4), CString(c.openClose)) << c.reason;
        EXPECT_EQ(grid.GetItemText(r, 5), CString(c.side)) << c.reason;
    }
    // System closes carry the system's comment.
    EXPECT_EQ(grid.GetItemText(2, 10), CString(u"Closed by the system"));
    EXPECT_EQ(grid.GetItemText(stale, 3), CString(u"old"));
}

} // namespace
