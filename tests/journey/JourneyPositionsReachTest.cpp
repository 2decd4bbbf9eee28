// With the account summary open and the positions panel's side summary
// shown, a person still reaches every column of the positions list: the
// list scrolls to its last column, the summary window does not lie over it,
// and the id cell's close button opens the close dialog.
#include "JourneySupport.h"

#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgPingCang.h"
#include "orders/TradeEntry.h"
#include "tradepanels/DlgAccount.h"

using namespace journey;

TEST_F(Journey, TheLastColumnOfThePositionsListIsReachableWhileTheAccountSummaryIsOpen)
{
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kDealerWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kDealerWaitMs));
    ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    ASSERT_TRUE(WaitUntil([] { return PanelPositionRows() == 1; }, kDealerWaitMs));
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
