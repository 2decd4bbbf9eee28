// What a new user meets in the first hour, in the program as composed and
// logged in to the dealer: the board's grid or tile mode and its block tab
// come back after the program is ended and started again; the account block
// beside the positions shows its rows' own background in each skin, with no
// empty square beside the balance; after a click on the chart the arrow keys
// are the chart's; the ticket's "view pending orders" shows that tab; the
// tiles show the products in the grid's order.
#include "CensusSupport.h"

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "orders/DlgOdd.h"
#include "orders/TradeEntry.h"
#include "quoteboard/DeepReportWnd.h"
#include "quoteboard/ReportView.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeWindows.h"
#include "win/WidgetOwner.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace testsupport;
using namespace census;

namespace firsthour {

CReportView* Board(CMainFrame* frame)
{
    return dynamic_cast<CReportView*>(PageView(frame->GetMainView(), VIEW_KIND_BOARD));
}

// Whether the board shows its tiles (true) or its grid (false), as the
// screen shows it: which of the two windows is visible.
bool ShowsTiles(CReportView* board)
{
    for (QWidget* w : board->GetWidget()->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (dynamic_cast<CDeepReportWnd*>(WndFromWidget(w))) return true;
    }
    return false;
}

CString BlockName(CReportView* board)
{
    uint8_t cls[3] = {};
    CString name;
    int kind = 0;
    board->GetCurrentBlock(cls, name, kind);
    return name;
}

QColor Pixel(const QImage& image, const CPoint& at) { return image.pixelColor(at.x, at.y); }

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The system page on a screen-sized frame, its board active and showing its grid.
CReportView* SystemPageBoardAsGrid(CMainFrame* frame)
{
    frame->MoveWindow(0, 0, 1600, 1000);
    frame->SendMessage(WM_COMMAND, 32980, 0);
    Settle();
    CReportView* board = Board(frame);
    if (!board) return nullptr;
    CBusinessWnd::SetActive(board);
    frame->SendMessage(WM_COMMAND, 33229, 0);
    Settle();
    return board;
}

} // namespace firsthour

using namespace firsthour;

// The person chooses the tiles and a block tab, ends the program with its
// exit command and starts it again on the same user folder: the board shows
// tiles on that block, then the grid again after the same round with the grid.
TEST(FirstHour, GridOrTileModeAndTheBlockTabAreKeptAcrossARestart)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    for (const bool tiles : {true, false}) {
        CMainFrame* frame = program.Frame();
        frame->SendMessage(WM_COMMAND, 32980, 0);
        Settle();
        CReportView* board = Board(frame);
        ASSERT_TRUE(board);
        ASSERT_TRUE(WaitUntil([&] { return board->ActivatePageByIndex(2); }, kEventWaitMs)) << "no third block tab";
        Settle();
        const CString block = BlockName(board);
        ASSERT_FALSE(block.IsEmpty());
        CBusinessWnd::SetActive(board);
        frame->SendMessage(WM_COMMAND, tiles ? 33230 : 33229, 0);
        Settle();
        ASSERT_EQ(ShowsTiles(board), tiles);

        // The exit command: the frame stores the page and closes; the
        // program is composed and logged in again over the same folder.
        frame->SendMessage(WM_COMMAND, 57665, 0);
        ASSERT_TRUE(program.Restart()) << (tiles ? "tiles" : "grid");
        frame = program.Frame();
        ASSERT_TRUE(WaitUntil([&] { return Board(frame) != nullptr && BlockName(Board(frame)) == block; }, kEventWaitMs))
            << "the block tab \"" << block.ToUtf8() << "\" did not come back; the board shows \""
            << (Board(frame) ? BlockName(Board(frame)).ToUtf8() : std::string("no board")) << "\"";
        Settle();
        EXPECT_EQ(ShowsTiles(Board(frame)), tiles) << (tiles ? "the tiles did not come back" : "the grid did not come back");
    }
}

// The account block paints its rows in two alternating stripes; the button
// at the end of the account row sits on the first stripe and the balance row
// shows its stripe to the end (the environment names no deposit picture, so
// no button shows there), in both skins.
TEST(FirstHour, TheAccountBlockShowsItsRowsBackgroundBesideTheBalance)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    TradePanes().ShowPositionsPane(1);
    Settle();
    for (const int theme : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(theme);
        frame->ApplyUserTheme();
        Settle();
        ASSERT_TRUE(panel->GetWidget() && panel->GetWidget()->isVisible());
        const QImage shot = panel->GetWidget()->grab().toImage();
        CColorManager* colours = CColorManager::GetInstance();
        const QColor first = Colour(colours->GetColor(97));
        const QColor second = Colour(colours->GetColor(99));
        const CRect hide(panel->m_rcAccountItem[16]);
        const CRect beside(panel->m_rcAccountItem[17]);
        ASSERT_FALSE(beside.IsRectEmpty());
        // The balance row's end: its stripe at the corners and the middle.
        for (const CPoint& at : {beside.TopLeft() + CPoint(1, 1), beside.CenterPoint(), beside.BottomRight() - CPoint(2, 2)})
            EXPECT_EQ(Pixel(shot, at), second) << "skin " << theme << " at " << at.x << "," << at.y << ": "
                                               << Pixel(shot, at).name().toStdString() << " instead of "
                                               << second.name().toStdString();
        // The hide button's picture leaves its corner to the row's stripe.
        EXPECT_EQ(Pixel(shot, hide.TopLeft()), first) << "skin " << theme << ": "
                                                      << Pixel(shot, hide.TopLeft()).name().toStdString();
    }
    CUserUsageHabit::GetInstance()->SetTheme(0);
    frame->ApplyUserTheme();
}

// After a click on the chart the arrow keys are the chart's: the board keeps
// the product it shows selected.
TEST(FirstHour, ArrowKeysAfterAClickOnTheChartLeaveTheBoardsProduct)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CReportView* board = SystemPageBoardAsGrid(frame);
    CBusinessWnd* chart = PageView(frame->GetMainView(), VIEW_KIND_CHART);
    ASSERT_TRUE(board && chart);
    board->SelectProduct(TradeCodeStringToInt("101"));
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return board->GetSelectedProduct() != 0; }, kEventWaitMs));
    const DWORD selected = board->GetSelectedProduct();

    QWidget* top = frame->GetWidget();
    QWidget* chartWidget = chart->GetWidget();
    const QPoint at = chartWidget->mapTo(top, QPoint(chartWidget->width() / 2, chartWidget->height() / 2));
    LeftClick(top, at);
    Settle();
    EXPECT_EQ(CBusinessWnd::GetActive(), chart) << "the click did not make the chart the active view";
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = top;
        QTest::keyClick(target, key);
        Settle();
    }
    EXPECT_EQ(board->GetSelectedProduct(), selected) << "the arrow keys moved the board's selection";
}

// The ticket's result after a pending order offers "view pending orders":
// a click on it shows the positions panel on its pending-orders tab.
TEST(FirstHour, ViewPendingOrdersAfterAPendingOrderShowsThePendingTab)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    TradePanes().SetPositionsTab(0);
    Settle();
    ASSERT_EQ(panel->m_nCurTab, 0);
    const DWORD gold = TradeCodeStringToInt("101");
    OpenOrderDialogForSymbol(gold, 0, 1);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket);
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_quote.dValues[1] > 0; }, kEventWaitMs));
    ticket->SetPendingType(0);
    ticket->m_editPrice.SetWindowText(u"1000.00");
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->OnSubmit();
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    ASSERT_TRUE(ticket->m_btnSecond.IsWindowVisible());
    EXPECT_EQ(ticket->m_btnSecond.GetWindowTextString(), LoadLangText(61545));
    QWidget* button = ticket->m_btnSecond.GetWidget();
    LeftClick(button, QPoint(button->width() / 2, button->height() / 2));
    Settle();
    EXPECT_FALSE(ticket->IsWindowVisible());
    EXPECT_EQ(panel->m_nCurTab, 1) << "the panel is not on its pending-orders tab";
}

// The board shows one order of products whether as grid or tiles: the
// tiles follow the grid's default order (the name) and the order a click on
// a price title chose, largest first and then, clicked again, smallest first.
TEST(FirstHour, TheTilesShowTheProductsInTheGridsOrder)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CReportView* board = SystemPageBoardAsGrid(frame);
    ASSERT_TRUE(board);
    // The metals: four products whose prices lie far apart.
    ASSERT_TRUE(WaitUntil([&] { return board->ActivatePageByIndex(1); }, kEventWaitMs));
    Settle();
    CGridCtrl* g = board->GetGridManager().GetGrid();
    ASSERT_TRUE(g);
    auto gridCodes = [&] {
        std::vector<DWORD> codes;
        for (int r = g->GetFixedRowCount(); r < g->GetRowCount(); ++r) codes.push_back(DWORD(g->GetItemData(r, 0)));
        return codes;
    };
    auto allShown = [](const std::vector<DWORD>& codes) {
        return codes.size() >= 3 && std::find(codes.begin(), codes.end(), 0u) == codes.end();
    };
    ASSERT_TRUE(WaitUntil([&] { return allShown(gridCodes()); }, kEventWaitMs)) << "the grid shows no products";
    // The board as tiles (the products of the tiles, in order), then as the grid again.
    auto tileCodes = [&] {
        CBusinessWnd::SetActive(board);
        frame->SendMessage(WM_COMMAND, 33230, 0);
        Settle();
        std::vector<DWORD> codes;
        WaitUntil([&] {
            codes.clear();
            for (const auto& tile : board->GetCellWnd().GetActiveTiles()) codes.push_back(tile->GetProductCode());
            return allShown(codes);
        }, kEventWaitMs);
        EXPECT_TRUE(ShowsTiles(board));
        frame->SendMessage(WM_COMMAND, 33229, 0);
        Settle();
        EXPECT_FALSE(ShowsTiles(board));
        return codes;
    };
    auto prefixOf = [](std::vector<DWORD> grid, size_t n) {
        grid.resize(std::min(grid.size(), n));
        return grid;
    };
    {
        const std::vector<DWORD> grid = gridCodes();
        const std::vector<DWORD> tiles = tileCodes();
        EXPECT_EQ(tiles, prefixOf(grid, tiles.size())) << "the tiles are not in the grid's default order";
    }
    int buyColumn = -1;
    for (int c = 0; c < g->GetColumnCount(); ++c)
        if (board->GetGridManager().ColumnIdAt(c) == 3) buyColumn = c;
    ASSERT_GT(buyColumn, 0);
    auto buyPrices = [&] {
        std::vector<double> prices;
        for (int r = g->GetFixedRowCount(); r < g->GetRowCount(); ++r)
            prices.push_back(std::strtod(g->GetItemText(r, buyColumn).ToUtf8().c_str(), nullptr));
        return prices;
    };
    // A late notice of the stores may put the block back on its default
    // order at any time (as a new block would be); the title is clicked
    // again then, until the grid shows the chosen order before and after the
    // tiles did.
    auto sortedBy = [&](bool down) {
        const std::vector<double> p = buyPrices();
        return g->GetSortColumn() == buyColumn && g->GetSortAscending() == !down &&
            (down ? std::is_sorted(p.rbegin(), p.rend()) : std::is_sorted(p.begin(), p.end()));
    };
    for (const bool down : {true, false}) {
        std::vector<DWORD> grid, tiles;
        const bool sorted = WaitUntil([&] {
            if (g->GetSortColumn() != buyColumn || g->GetSortAscending() != !down) {
                // The board takes a title click only while its grid has the
                // focus, which a click gives in the active frame.
                QWidget* top = frame->GetWidget();
                top->activateWindow();
                if (!WaitUntil([&] { return QApplication::activeWindow() == top; }, 2000)) return false;
                CRect title;
                if (!g->GetCellRect(0, buyColumn, &title)) return false;
                LeftClick(g->GetWidget(), QPoint(title.CenterPoint().x, title.CenterPoint().y));
                Settle();
                if (!sortedBy(down)) return false;
            }
            grid = gridCodes();
            tiles = tileCodes();
            return sortedBy(down) && gridCodes() == grid;
        }, kEventWaitMs);
        ASSERT_TRUE(sorted) << "the title click did not sort the grid " << (down ? "down" : "up") << " (sort column "
                            << g->GetSortColumn() << ", ascending " << g->GetSortAscending() << ", first prices "
                            << buyPrices()[0] << " " << buyPrices()[1] << " " << buyPrices()[2] << ")";
        EXPECT_EQ(tiles, prefixOf(grid, tiles.size())) << "the tiles do not follow the title click "
                                                       << (down ? "(largest first)" : "(smallest first)");
    }
}
