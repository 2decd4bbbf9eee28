// The positions panel as a person uses it in the running program: every
// column of the list is within reach while the side summary and the account
// summary are open, and the latest event's line along the bottom opens the
// events tab while the trade session is logged in.
#include "JourneySupport.h"
#include "support/TradeClock.h"

#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgPingCang.h"
#include "orders/TradeEntry.h"
#include "tradepanels/DlgAccount.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"

using namespace journey;

TEST_F(Journey, TheLastColumnOfThePositionsListIsReachableWhileTheAccountSummaryIsOpen)
{
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    ASSERT_TRUE(WaitUntil([] { return PanelPositionRows() == 1; }, kEventWaitMs));
    if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->OnOK();

    // The side summary takes the panel's right part; the account summary is
    // opened from the trade menu.
    if (!panel->m_bExpand) ClickButton(panel->m_btnExpand);
    LoggedInProgram::Settle(2);
    ASSERT_TRUE(panel->m_bExpand);
    program.Frame()->SendMessage(WM_COMMAND, 33721, 0);
    CDlgAccount* summary = GetAccountSummaryWindow();
    ASSERT_TRUE(summary && summary->IsWindowVisible());

    CGridCtrl2& grid = panel->m_gridChiCang;
    const int row = grid.GetFixedRowCount();
    CRect client;
    grid.GetClientRect(&client);
    // Columns wider than the list come with a scroll bar; a person moves it
    // to its end.
    if (grid.GetTotalWidth() > client.Width()) {
        ASSERT_TRUE(grid.GetHScrollBar() && grid.GetHScrollBar()->IsWindowVisible()) << "no scroll bar under the list";
        grid.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
        LoggedInProgram::Settle();
    }
    grid.GetClientRect(&client);
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(row, 11, &cell));
    EXPECT_GE(cell.left, client.left);
    EXPECT_LE(cell.right, client.right);
    CPoint centre = cell.CenterPoint();
    grid.ClientToScreen(&centre);
    CRect over;
    summary->GetWindowRect(&over);
    EXPECT_FALSE(over.PtInRect(centre)) << "the account summary lies over the id cell";

    ASSERT_TRUE(ClickGridCell(grid, row, 11));
    CDlgPingCang* close = FindCloseDialog();
    ASSERT_TRUE(close && close->IsWindowVisible()) << "the id cell's button opened no close dialog";
    EXPECT_EQ(close->m_holding.strID, grid.GetItemText(row, 11));
    close->OnCancel();
}

TEST_F(Journey, TheLatestEventLineOpensTheEventsTabWhileTheSessionIsLoggedIn)
{
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    ASSERT_TRUE(testsupport::WaitPastTheSessionsFirstSecond());
    ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    ASSERT_TRUE(WaitUntil([&] { return !panel->m_strLastEvent.IsEmpty(); }, kEventWaitMs)) << "no trade event";
    if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->OnOK();
    // A pane tall enough for the line under the account rows.
    CRect pane;
    panel->GetWindowRect(&pane);
    CPoint corner(pane.left, pane.top);
    panel->GetParent()->ScreenToClient(&corner);
    panel->MoveWindow(corner.x, corner.y, pane.Width(), 320);
    const CRect line(panel->m_rcEventText);
    ASSERT_FALSE(line.IsRectEmpty());
    const LPARAM at = MAKELPARAM(line.left + 20, line.CenterPoint().y);

    panel->ShowPositionsTab();
    panel->SendMessage(WM_MOUSEMOVE, 0, at);
    panel->SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(panel->m_nCurTab, 4);

    // A logged-out session empties the line with the lists: nothing left
    // to click.
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_GT(LoggedInProgram::DropConnectionsTo(program.dealer.TradePort()), 0);
    ASSERT_TRUE(WaitUntil([&] { return controller->IsTimerActive(TIMER_RECONNECT); }, kEventWaitMs));
    EXPECT_TRUE(IsTradeSessionLoggedOut());
    EXPECT_TRUE(panel->m_strLastEvent.IsEmpty());
}
