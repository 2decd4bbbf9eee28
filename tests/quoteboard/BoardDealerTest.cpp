// The board against the demo dealer, offscreen: it shows the dealer's forex
// products with their live prices and subscribes them, and a quote change of
// one product repaints only that product's row.
#include "BoardDealerUtil.h"

#include "core/Config.h"
#include "core/StockPublic.h"
#include "quoteboard/ReportView.h"

#include <cstring>

using namespace boardtest;

TEST(BoardDealer, ShowsTheDealersProductsAndAQuoteChangeRepaintsOnlyItsRow)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(5);
    testsupport::MessageRecorder pages;
    ASSERT_NO_FATAL_FAILURE(ConnectToDealer(dealer, pages));
    CData* data = CData::GetInstance();
    CDataInterface* di = CDataInterface::GetInstance();
    MapTradeProducts(0x080301);

    CStockPublic::GetInstance()->Init();
    CStockPublic::GetInstance()->GetWorkingColumnSet() = {{0, 90}, {8, 110}, {1, 90}, {2, 90}, {3, 90}};
    CConfig::GetInstance()->m_nPrdType = 1;
    CReportView::SetLastBoardKey(0);
    GridHost host(900, 700);
    auto board = std::make_unique<CReportView>();
    ASSERT_TRUE(board->CreateView(&host, CRect(0, 0, 900, 700), IDC_BUSINESS_VIEW));
    board->SetListMode(1);
    board->RebuildBlockTabs();
    CGridCtrl& grid = *board->GetGridManager().GetGrid();

    // The forex tab shows the dealer's products, priced, and subscribes them.
    ASSERT_EQ(board->GetBlockKey(), 0x080302u);
    const int rows = grid.GetRowCount() - 1;
    ASSERT_GT(rows, 5);
    EXPECT_EQ(grid.GetItemText(1, 0), CString(u"AUDUSD"));
    EXPECT_NE(grid.GetItemText(1, 2), CString(u"---"));
    EXPECT_EQ(int(board->GetSubscribedCodes().size()), rows);
    const DWORD eurusd = CodeStringToInt("111");
    const int row = board->GetGridManager().FindRowByCode(eurusd, FALSE);
    ASSERT_GT(row, 0);
    // Live prices arrive for the subscribed products.
    const CString first = grid.GetItemText(row, 2); // the last price
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            data->m_marketData.FlushChangedQuotes();
            return grid.GetItemText(row, 2) != first;
        },
        testsupport::kEventWaitMs));

    // The stream stops; the board is painted whole once.
    di->InformExit();
    PumpMessages(100);
    grid.Invalidate();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid.m_rcPaint.Height() > 200; }, testsupport::kEventWaitMs));
    PumpMessages(50);

    // One product's quote changes: only its row is painted again.
    tagQuote now;
    ASSERT_TRUE(data->m_marketData.GetOneMarket(eurusd, now, nullptr, false));
    tagKQuoteRecord rec{};
    rec.fPreClose = now.F(1);
    rec.fPrice = now.F(5) + 0.0010f;
    rec.fBuy = rec.fPrice;
    rec.fSell = rec.fPrice + 0.0002f;
    rec.nTime = now.U(14) + 1;
    std::memcpy(rec.cls, now.cls, 3);
    rec.nCodeId = eurusd;
    grid.m_rcPaint = CRect(-1, -1, -1, -1);
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(eurusd, rec, CMarketData::MODE_NOTIFY));
    data->m_marketData.FlushChangedQuotes();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid.m_rcPaint.top >= 0; }, testsupport::kEventWaitMs));
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(row, 0, &cell));
    EXPECT_GE(grid.m_rcPaint.top, cell.top - 1);
    EXPECT_LE(grid.m_rcPaint.bottom, cell.bottom + 2);

    board.reset();
    EXPECT_EQ(di->m_subscription.GetCount(eurusd), 0);
    ReleaseDealerStores();
}
