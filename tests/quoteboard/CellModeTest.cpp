// The cell mode's tile pool, its request window and fill, its right clicks;
// the drag picture's threshold and glide; a pasted lot value checked against
// the pasted row's own product.
#include "BoardTestUtil.h"

#include "core/StockPublic.h"
#include "quoteboard/DeepReportWnd.h"
#include "quoteboard/DragCellMoveWnd.h"
#include "quoteboard/ReportView.h"
#include "tradepanels/TradeCell.h"
#include "win/ControlMessages.h"
#include "win/PopupWindow.h"
#include "tradesession/TradeSettings.h"

using namespace boardtest;

namespace {

class CellNotifyRecorder : public CWnd
{
public:
    CellNotifyRecorder() { CreateWnd(nullptr, CRect(0, 0, 800, 600), u"cells", true); }
    ~CellNotifyRecorder() override { DestroyWindow(); }
    std::vector<UINT_PTR> from;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) from.push_back(reinterpret_cast<const NMHDR*>(lParam)->idFrom);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

const tagProductSpec kCellFx{"EURU", u"EURUSD", u"欧元美元", 0x080302, 5};

} // namespace

// The trading panels' tile, as the composition installs it.
class TileFactoryScope
{
public:
    TileFactoryScope() { RegisterTradeTiles(); }
    ~TileFactoryScope() { SetBoardTileFactory(nullptr); }
};

TEST(CellMode, TilesArePooledForTheViewAndTheRequestWindowFollowsThem)
{
    BoardEnv env;
    TileFactoryScope tiles;
    CellNotifyRecorder board;
    CDeepReportWnd cells;
    ASSERT_TRUE(cells.Create(CRect(0, 0, 800, 600), &board));
    cells.MoveWindow(0, 0, 800, 600, FALSE);
    EXPECT_EQ(cells.GetRequestWindow().nCount, 500); // no tile: {0, 500, 0, 1}
    EXPECT_EQ(cells.GetRequestWindow().nSortDirection, 1);
    // Tiles for the cells the view can show, never one per product.
    const int capacity = cells.GetHost().GetVisibleCapacity();
    ASSERT_GT(capacity, 0);
    ASSERT_LT(capacity, 300);
    cells.SetCellCount(300);
    EXPECT_EQ(int(cells.GetActiveTiles().size()), capacity);
    cells.SetCellCount(2);
    EXPECT_EQ(cells.GetActiveTiles().size(), 2u);
    EXPECT_EQ(int(cells.GetSpareCount()), capacity - 2);
    cells.SetCellCount(300);
    EXPECT_EQ(cells.GetCreatedTiles(), capacity); // the spare tiles came back
    const GV_PAGEREQUEST w = cells.GetRequestWindow();
    EXPECT_EQ(w.nFirst, 0);
    EXPECT_EQ(w.nCount, capacity);
    // A page change selects the first tile.
    cells.SetPage(5, nullptr);
    EXPECT_EQ(cells.GetSelectedTile(), 0);
    // A right click on the second tile reaches the board as one from control 50005.
    const CRect second = cells.GetActiveTiles()[1]->GetWidget()->m_rect;
    const CPoint at = second.CenterPoint();
    cells.GetHost().SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    cells.GetHost().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_EQ(board.from.size(), 1u);
    EXPECT_EQ(board.from[0], UINT_PTR(IDC_CELL_WINDOW));
    EXPECT_EQ(cells.GetSelectedTile(), 1);
}

TEST(CellMode, OnlyTradableProductsGetTilesAndAForcedRefreshOwnsItsRequest)
{
    BoardEnv env;
    AddProduct(kCellFx);
    CData* data = CData::GetInstance();
    tagDictRecord r{};
    r.cls[0] = 2;
    r.cls[1] = 3;
    r.cls[2] = 8;
    data->m_dict.SaveDictItem(Code("ZZZZ"), r);
    data->m_fenLei.SaveOneStock(0x080302, u"ZZZ", Code("ZZZZ"));
    tagKQuoteRecord q[2]{};
    for (int i = 0; i < 2; ++i) {
        q[i].fPrice = q[i].fBuy = 1.1f;
        q[i].cls[0] = 2;
        q[i].cls[1] = 3;
        q[i].cls[2] = 8;
    }
    q[0].nCodeId = Code("ZZZZ");
    q[1].nCodeId = Code("EURU");
    tagKMarketPageHead head{0x080302, 0, 1, 0, 2};
    data->m_marketData.OnMarketPage(head, q, false);

    TileFactoryScope tiles;
    CellNotifyRecorder board;
    CDeepReportWnd cells;
    ASSERT_TRUE(cells.Create(CRect(0, 0, 800, 600), &board));
    cells.MoveWindow(0, 0, 800, 600, FALSE);
    tagPageInfo page;
    page.nKey = 0x080302;
    cells.SetPage(1, &page);
    cells.UpdateRptMarketData(page, FALSE);
    EXPECT_EQ(cells.GetPendingRequestId(), 0); // not forced: no request of its own
    ASSERT_EQ(cells.GetActiveTiles().size(), 1u);
    EXPECT_EQ(cells.GetActiveTiles()[0]->GetProductCode(), Code("EURU"));
    std::vector<DWORD> codes;
    EXPECT_EQ(cells.CollectSubscriptionCodes(codes), 0);
    EXPECT_EQ(codes, std::vector<DWORD>{Code("EURU")});
}

TEST(DragPicture, ThresholdGlideAndDrop)
{
    BoardEnv env;
    CDragCellMoveWnd drag;
    ASSERT_TRUE(drag.Create(nullptr));
    std::vector<CWnd*> drops;
    drag.SetDropHandler([&](CWnd* w) { drops.push_back(w); });

    // Moves of at most 5 pixels never start the drag.
    drag.Arm(CPoint(500, 300), CPoint(10, 5));
    EXPECT_FALSE(drag.OnDragMove(505, 295));
    EXPECT_FALSE(drag.IsDragging());
    EXPECT_TRUE(drag.OnDragMove(506, 300));
    EXPECT_TRUE(drag.IsCapturePending());

    // A glide of 200 pixels to the left: step -20, fade 3 points per tick, 21 ticks.
    drag.MoveWindow(300, 100, 100, 30, FALSE);
    drag.StartSlide(CPoint(100, 100));
    EXPECT_EQ(drag.GetSlideStep(), CPoint(-20, 0));
    EXPECT_EQ(drag.GetFadeStep(), 3);
    int ticks = 0;
    while (drag.GetSlideStep() != CPoint(0, 0) && ticks < 100) {
        drag.StepSlide();
        ++ticks;
    }
    EXPECT_EQ(ticks, 20);
    CRect rc;
    drag.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 300 - 210);
    drag.StepSlide(); // the 21st tick ends it; no target, nothing reported
    EXPECT_TRUE(drops.empty());
    EXPECT_FALSE(drag.IsWindowVisible());
}

TEST(BoardLots, APastedLotIsCheckedAgainstThePastedRowsProduct)
{
    BoardEnv env;
    CStockPublic::GetInstance()->Init();
    CStockPublic::GetInstance()->GetWorkingColumnSet() = {{0, 80}, {30, 80}};
    CTradeSettings::GetInstance()->SetTradeMode(1);
    const tagProductSpec small{"SMAL", u"SMALL", u"s", 0x080302, 2};
    const tagProductSpec big{"BIGG", u"BIGGER", u"b", 0x080302, 2};
    AddProduct(small);
    AddProduct(big);
    CTradeData::GetInstance()->FindProductByName("SMAL")->pSymbol->MaxVolume = 2;
    CTradeData::GetInstance()->FindProductByName("BIGG")->pSymbol->MaxVolume = 100;
    GridHost host;
    CReportView view;
    ASSERT_TRUE(view.CreateView(&host, CRect(0, 0, 800, 500), IDC_BUSINESS_VIEW));
    CGridManager& m = view.GetGridManager();
    m.GetGrid()->SetRecordCount(2);
    m.SyncRowCount();
    m.GetGrid()->SetItemData(1, 0, LPARAM(Code("SMAL")));
    m.GetGrid()->SetItemData(2, 0, LPARAM(Code("BIGG")));
    // The selection sits on the big product; the paste goes to the small one's row.
    m.GetGrid()->SetEditRange(0.01f, 100.f);
    EXPECT_FALSE(m.GetGrid()->IsValueAcceptable(1, 1, u"50"));
    EXPECT_TRUE(m.GetGrid()->IsValueAcceptable(2, 1, u"50"));
    EXPECT_TRUE(m.GetGrid()->IsValueAcceptable(1, 1, u"1.5"));
    CTradeSettings::GetInstance()->SetTradeMode(0);
}
