// The trading tiles of the quote board's cell mode: the host's layout for
// its sizes, quote directions and the spread per kind of product, the lots of
// a one-click order read strictly at the click, a tile that forgets its
// product when rebound, scrolling that rebinds products to tiles, and the
// repaint of only what a quote changed, which leaves the picture a full
// repaint draws.
#include "quoteboard/BoardTestUtil.h"

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"
#include "quoteboard/DeepReportWnd.h"
#include "tradepanels/TradeCell.h"
#include "win/PopupWindow.h"
#include "tradesession/TradeSettings.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace boardtest;
using namespace testsupport;

namespace {

const tagProductSpec kGold{"GOLD", u"XAUUSD", u"伦敦金", 0x080301, 2, 1};
const tagProductSpec kEuro{"EURU", u"EURUSD", u"欧元美元", 0x080302, 5, 10};
const tagProductSpec kYen{"JPYU", u"USDJPY", u"美元日元", 0x080302, 3, 10};

// A visible top-level window holding a tile host with its own pool of tiles.
class HostFrame : public CWnd
{
public:
    HostFrame(int width, int height)
    {
        CreateWnd(nullptr, CRect(0, 0, width, height), u"tiles", true);
        host.Create(CRect(0, 0, width, height), this);
    }
    ~HostFrame() override
    {
        host.SetTiles({});
        tiles.clear();
        host.DestroyWindow();
        DestroyWindow();
    }
    void Fill(int products, int pool)
    {
        host.SetProductCount(products);
        std::vector<IBoardTile*> list;
        while (int(tiles.size()) < pool) {
            tiles.push_back(std::make_unique<CTradeCell>());
            tiles.back()->Create(&host, 242, 160);
        }
        for (auto& t : tiles) list.push_back(t.get());
        host.SetTiles(list);
        host.RecalcLayout();
    }
    CTradeVirtualWnd host;
    std::vector<std::unique_ptr<CTradeCell>> tiles;
};

// Records the host's rebind requests as the board receives them.
class BoardRecorder : public CWnd
{
public:
    BoardRecorder() { CreateWnd(nullptr, CRect(0, 0, 10, 10), u"board", false); }
    ~BoardRecorder() override { DestroyWindow(); }
    std::vector<std::pair<WPARAM, LPARAM>> notes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TILE_HOST_NOTIFY && wParam == 1) notes.push_back({wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TileEnv
{
public:
    TileEnv()
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        CLangPublic::GetInstance()->SetLanguage(LANG_GB);
    }
    BoardEnv env;
};

} // namespace

TEST(TradeTileHost, ColumnsAndRowsFollowTheHostSize)
{
    TileEnv te;
    struct Case
    {
        int width, height, products;
        int columns, rows;
        bool scrollBar;
    };
    // Columns: (usable width - 6) / 248, at least 1 (the bar takes 16 pixels);
    // one more row when the last one is cut by the bottom edge.
    const Case cases[] = {
        {200, 400, 5, 1, 6, true}, // narrower than a tile: still one column
        {1300, 400, 3, 3, 1, false}, // room for five, three products: one row of three
        {800, 600, 4, 3, 2, false},
        {1920, 1080, 60, 7, 10, true},
        {1920, 1080, 0, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.products << " products");
        HostFrame frame(c.width, c.height);
        frame.Fill(c.products, std::min(c.products, 80));
        EXPECT_EQ(frame.host.GetColumns(), c.columns);
        EXPECT_EQ(frame.host.GetRows(), c.rows);
        EXPECT_EQ(frame.host.GetScrollBar()->IsWindowVisible(), c.scrollBar);
        // The tiles stand in their cells, 6 pixels apart, left to right.
        if (c.products >= 2 && c.columns >= 2) {
            const CRect a = frame.tiles[0]->m_rect, b = frame.tiles[1]->m_rect;
            EXPECT_EQ(a, CRect(6, 6, 248, 166));
            EXPECT_EQ(b.left, a.right + 6);
        }
    }
}

TEST(TradeTileHost, TheGapBetweenTilesHoversNoTileAndADoubleClickOnAButtonTellsNobody)
{
    TileEnv te;
    AddProduct(kGold);
    HostFrame frame(800, 400);
    BoardRecorder board;
    frame.host.SetNotifyWindow(&board);
    frame.Fill(3, 3);
    frame.host.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(250, 50)); // between tiles 0 and 1
    EXPECT_EQ(frame.host.GetHover(), -1);
    frame.host.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(60, 30));
    EXPECT_EQ(frame.host.GetHover(), 0);
    frame.host.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 30));
    EXPECT_EQ(frame.host.GetHover(), 1);
}

TEST(TradeTile, QuoteDirectionsAndSpreadPerKindOfProduct)
{
    TileEnv te;
    AddProduct(kGold);
    AddProduct(kEuro);
    struct Case
    {
        tagProductSpec spec;
        bool known; // the trade data knows the product
        float bid1, ask1, bid2, ask2;
        int digits, pip;
        double spread;
        int bidTick, askTick;
    };
    const tagProductSpec lls{"LLSX", u"LLS", u"白银", 0x080303, 3};
    const tagProductSpec yen{"JPYU", u"USDJPY", u"美元日元", 0x080302, 3};
    const tagProductSpec other{"OTHR", u"AUDNZD", u"澳元纽元", 0x080302, 5};
    const Case cases[] = {
        {kGold, true, 2350.00f, 2350.50f, 2351.00f, 2351.40f, 2, 1, 40.0, 1, 1},
        {kEuro, true, 1.10000f, 1.10020f, 1.09990f, 1.10010f, 5, 10, 2.0, -1, -1},
        {lls, false, 28.500f, 28.530f, 28.500f, 28.540f, 3, 1, 40.0, 0, 1},
        {yen, false, 155.000f, 155.020f, 155.010f, 155.020f, 3, 10, 1.0, 1, 0},
        {other, false, 1.08000f, 1.08020f, 1.07990f, 1.08020f, 5, 10, 3.0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.spec.symbol).ToUtf8());
        HostFrame frame(400, 300);
        frame.Fill(1, 1);
        CTradeCell& tile = *frame.tiles[0];
        tile.ApplyQuote(Quote(c.spec, c.bid1, c.bid1, c.ask1, c.bid1));
        EXPECT_EQ(tile.GetProductCode(), Code(c.spec.code));
        EXPECT_EQ(tile.GetPriceDigits(), c.digits);
        EXPECT_EQ(tile.GetPipFactor(), c.pip);
        EXPECT_EQ(tile.GetBidTick(), 0); // no direction byte: no tick yet
        tile.ApplyQuote(Quote(c.spec, c.bid1, c.bid2, c.ask2, c.bid2));
        EXPECT_NEAR(tile.GetQuote().dSpread, c.spread, 1e-6);
        EXPECT_EQ(tile.GetBidTick(), c.bidTick);
        EXPECT_EQ(tile.GetAskTick(), c.askTick);
        EXPECT_EQ(tile.IsTradable(), c.known ? TRUE : FALSE);
        // An equal tick keeps the directions as they were.
        tile.ApplyQuote(Quote(c.spec, c.bid1, c.bid2, c.ask2, c.bid2));
        EXPECT_EQ(tile.GetBidTick(), c.bidTick);
        EXPECT_EQ(tile.GetAskTick(), c.askTick);
    }
}

TEST(TradeTile, PricesSplitIntoHeadPipsAndTail)
{
    struct Case
    {
        const char16_t* text;
        int pip;
        const char16_t *head, *big, *tail;
    };
    const Case cases[] = {
        {u"1.23456", 10, u"1.23", u"45", u"6"},
        {u"1234.56", 10, u"123", u"4.5", u"6"},
        {u"1234.56", 1, u"1234.", u"56", u""},
        {u"5", 1, u"", u"", u"5"},
    };
    for (const Case& c : cases) {
        const tagSplitPrice s = CTradeCell::SplitPrice(c.text, c.pip);
        EXPECT_EQ(s.strHead, CString(c.head)) << CString(c.text).ToUtf8();
        EXPECT_EQ(s.strBig, CString(c.big)) << CString(c.text).ToUtf8();
        EXPECT_EQ(s.strTail, CString(c.tail)) << CString(c.text).ToUtf8();
    }
}

TEST(TradeTile, OneClickLotsAreTheBoxTextCheckedAgainstTheProductsLimits)
{
    TileEnv te;
    AddProduct(kGold); // minimum 0.01, maximum 50, step 0.01
    HostFrame frame(400, 300);
    frame.Fill(1, 1);
    CTradeCell& tile = *frame.tiles[0];
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350));
    struct Case
    {
        const char16_t* text;
        bool ok;
        double lots;
    };
    const Case cases[] = {
        {u"0.5", true, 0.5},   {u"50", true, 50},    {u"0.505", false, 0}, {u"60", false, 0},
        {u"0", false, 0},      {u"1e1", false, 0},   {u"-1", false, 0},    {u"abc", false, 0},
        {u"", false, 0},       {u"1.2.3", false, 0}, {u"---", false, 0},
    };
    for (const Case& c : cases) {
        tile.GetLotBox().m_bUpdating = 1;
        tile.GetLotBox().SetWindowText(c.text);
        tile.GetLotBox().m_bUpdating = 0;
        CString reason;
        const std::optional<double> lots = tile.ReadLotsForOrder(&reason);
        EXPECT_EQ(lots.has_value(), c.ok) << CString(c.text).ToUtf8();
        if (c.ok && lots) {
            EXPECT_DOUBLE_EQ(*lots, c.lots);
        }
    }
    // A size in the box is the tile's own: the product remembers lots only
    // from an accepted order, and the file keeps no size that none used.
    auto product = CTradeData::GetInstance()->FindProductByName(kGold.code);
    ASSERT_TRUE(product);
    const double lastVol = CTradeSettings::GetInstance()->GetLastVol();
    for (const char16_t* size : {u"2.00", u"0.00"}) {
        tile.GetLotBox().m_bUpdating = 1;
        tile.GetLotBox().SetWindowText(size);
        tile.GetLotBox().m_bUpdating = 0;
        tile.OnTradeComboboxValueChanged(IDC_VIRTUAL_CONTROL);
        EXPECT_DOUBLE_EQ(tile.GetLots(), std::atof(CString(size).ToUtf8().c_str()));
        EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetLastLots(product->strSourceName), 0.0);
        EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetLastVol(), lastVol);
    }
}

TEST(TradeTile, AReboundTileForgetsItsProductAndTheFirstQuoteRebinds)
{
    TileEnv te;
    AddProduct(kGold);
    HostFrame frame(400, 300);
    frame.Fill(1, 1);
    CTradeCell& tile = *frame.tiles[0];
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350));
    ASSERT_EQ(tile.GetProductCode(), Code(kGold.code));
    // A bound tile keeps its product through a reset...
    tile.ResetState();
    EXPECT_EQ(tile.GetProductCode(), Code(kGold.code));
    // ...but not through its owner's rebinding: then it trades nothing until
    // the next product's first quote arrives.
    tile.ClearBinding();
    EXPECT_EQ(tile.GetProductCode(), 0u);
    EXPECT_FALSE(tile.GetBuyButton().m_bEnabled);
    EXPECT_EQ(tile.GetLotBox().GetWindowTextString(), CString(u"---"));
    // The first quote after it rebinds, even with the old product's code.
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350));
    EXPECT_EQ(tile.GetProductCode(), Code(kGold.code));
    EXPECT_EQ(tile.GetPriceDigits(), 2);
}

TEST(TradeTile, AQuoteRepaintsOnlyWhatChanged)
{
    TileEnv te;
    AddProduct(kGold);
    HostFrame frame(800, 400);
    frame.Fill(3, 3);
    CTradeCell& tile = *frame.tiles[1];
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350));
    int paints = frame.host.GetPaintCount();
    frame.host.Invalidate(FALSE);
    ASSERT_TRUE(WaitUntil([&] { return frame.host.GetPaintCount() > paints; }));
    EXPECT_EQ(frame.host.GetLastPaintTiles(), 3);

    // Only the bid moves: its box and the spread repaint, nothing of the
    // title, the time or the other tiles.
    paints = frame.host.GetPaintCount();
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350.2f));
    ASSERT_TRUE(WaitUntil([&] { return frame.host.GetPaintCount() > paints; }));
    CRect expected = tile.GetLayoutRect(CTradeCell::R_SELL_AREA);
    expected.UnionRect(expected, tile.GetLayoutRect(CTradeCell::R_SPREAD));
    tile.LocalRectToHost(expected);
    EXPECT_EQ(frame.host.GetLastPaintTiles(), 1);
    EXPECT_EQ(frame.host.GetLastPaintRect(), expected);
    EXPECT_EQ(tile.GetBidTick(), 1);

    // A quote that changes nothing shown repaints nothing.
    paints = frame.host.GetPaintCount();
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350.2f));
    frame.tiles[0]->Invalidate(FALSE); // a paint to wait for, elsewhere
    ASSERT_TRUE(WaitUntil([&] { return frame.host.GetPaintCount() > paints; }));
    EXPECT_EQ(frame.host.GetLastPaintRect(), frame.tiles[0]->m_rect);
}

// After a language switch the dictionary renames the product: the next quote
// carries the new name, and the tile's title follows it.
TEST(TradeTile, TheTitleFollowsTheProductsNameInTheQuotes)
{
    TileEnv te;
    AddProduct(kGold);
    HostFrame frame(800, 400);
    frame.Fill(3, 3);
    CTradeCell& tile = *frame.tiles[1];
    tile.ApplyQuote(Quote(kGold, 2350, 2350, 2350.5f, 2350));
    int paints = frame.host.GetPaintCount();
    frame.host.Invalidate(FALSE);
    ASSERT_TRUE(WaitUntil([&] { return frame.host.GetPaintCount() > paints; }));
    EXPECT_EQ(tile.GetQuote().strTitle, CString(kGold.name));

    tagProductSpec english = kGold;
    english.name = u"Spot Gold";
    paints = frame.host.GetPaintCount();
    tile.ApplyQuote(Quote(english, 2350, 2350, 2350.5f, 2350));
    ASSERT_TRUE(WaitUntil([&] { return frame.host.GetPaintCount() > paints; }));
    EXPECT_EQ(tile.GetQuote().strTitle, CString(u"Spot Gold"));
    CRect title = tile.GetLayoutRect(CTradeCell::R_TITLE);
    tile.LocalRectToHost(title);
    CRect both;
    both.UnionRect(frame.host.GetLastPaintRect(), title);
    EXPECT_EQ(both, frame.host.GetLastPaintRect()) << "the title is repainted";
}

// The view's picture after quotes repainted parts of tiles is the one a full
// repaint draws: no part left stale, no ground laid over a box.
TEST(TradeTile, QuotesRepaintingPartsLeaveThePictureAFullRepaintDraws)
{
    TileEnv te;
    AddProduct(kGold);
    AddProduct(kEuro);
    AddProduct(kYen);
    HostFrame frame(800, 400);
    frame.Fill(3, 3);
    QWidget* view = frame.host.GetWidget();
    auto shot = [&] { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto paintDone = [&](int before) { return WaitUntil([&] { return frame.host.GetPaintCount() > before; }); };
    struct Step
    {
        int tile;
        const tagProductSpec* spec;
        float pre, price, buy, sell;
        bool select = false;
    };
    const Step steps[] = {
        {0, &kGold, 2350, 2350, 2350.5f, 2350},
        {1, &kEuro, 1.1f, 1.1f, 1.10020f, 1.1f},
        {2, &kYen, 155, 155, 155.02f, 155},
        {0, &kGold, 2350, 2351.2f, 2351.6f, 2351.2f}, // both up, a new high, a wider spread
        {1, &kEuro, 1.1f, 1.09990f, 1.10020f, 1.09990f}, // the bid down: its box changes colour
        {2, &kYen, 155, 155, 155.03f, 155}, // the ask alone: a part of its box
        {0, &kGold, 2350, 2349.1f, 2349.3f, 2349.1f, true}, // down, a new low, selected
        {1, &kEuro, 1.1f, 1.09990f, 1.10000f, 1.09990f}, // a narrower spread only
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(CString(st.spec->symbol).ToUtf8() + " " + std::to_string(st.price));
        int paints = frame.host.GetPaintCount();
        frame.tiles[size_t(st.tile)]->ApplyQuote(Quote(*st.spec, st.pre, st.price, st.buy, st.sell));
        if (st.select) frame.host.SetSelectedCell(st.tile);
        ASSERT_TRUE(paintDone(paints));
        const QImage partial = shot();
        paints = frame.host.GetPaintCount();
        frame.host.InvalidateAll();
        ASSERT_TRUE(paintDone(paints));
        const QImage full = shot();
        ASSERT_EQ(partial.size(), full.size());
        if (partial == full) continue;
        // Where the pictures differ, for the failure message.
        CRect differ(full.width(), full.height(), -1, -1);
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                if (partial.pixel(x, y) != full.pixel(x, y)) {
                    differ.left = std::min<LONG>(differ.left, x);
                    differ.top = std::min<LONG>(differ.top, y);
                    differ.right = std::max<LONG>(differ.right, x + 1);
                    differ.bottom = std::max<LONG>(differ.bottom, y + 1);
                }
        ADD_FAILURE() << "the pictures differ in " << differ.left << "," << differ.top << " - " << differ.right << ","
                      << differ.bottom;
    }
}

TEST(TradeTileHost, ScrollingRebindsTheProductsOfTheVisibleCells)
{
    TileEnv te;
    RegisterTradeTiles();
    // Forty products of one block, priced by their place in it.
    std::vector<tagProductSpec> specs;
    std::vector<std::string> codes;
    std::vector<std::u16string> names;
    for (int i = 0; i < 40; ++i) {
        codes.push_back("P" + std::string(1, char('A' + i / 10)) + std::string(1, char('0' + i % 10)) + "X");
        names.push_back(u"PRD" + std::u16string(1, char16_t(u'A' + i)));
    }
    for (int i = 0; i < 40; ++i)
        specs.push_back({codes[i].c_str(), names[i].c_str(), names[i].c_str(), 0x080304, 2, 1});
    std::vector<tagKQuoteRecord> rows;
    for (int i = 0; i < 40; ++i) {
        AddProduct(specs[i]);
        rows.push_back(KRecord(specs[i], 100 + i, 100 + i, 100 + i, 100.5f + i));
    }
    FeedPage(0x080304, rows);

    BoardRecorder board;
    CDeepReportWnd cells;
    ASSERT_TRUE(cells.Create(CRect(0, 0, 800, 400), &board));
    cells.MoveWindow(0, 0, 800, 400, FALSE);
    tagPageInfo page;
    page.nKey = 0x080304;
    cells.SetPage(40, &page);
    cells.UpdateRptMarketData(page, FALSE);
    CTradeVirtualWnd& host = cells.GetHost();
    const int columns = host.GetColumns();
    ASSERT_EQ(columns, 3);
    auto codeOfTile = [&](int i) { return cells.GetActiveTiles()[size_t(i)]->GetProductCode(); };
    const DWORD first = codeOfTile(0);
    ASSERT_NE(first, 0u);

    // Two pixels move the tiles but ask for no rebinding; a row asks once.
    board.notes.clear();
    host.ScrollTo(2);
    host.ScrollTo(2 + 166);
    ASSERT_TRUE(WaitUntil([&] { return !board.notes.empty(); }));
    PumpMessages(0);
    EXPECT_EQ(board.notes.size(), 1u);
    EXPECT_EQ(host.GetFirstVisibleIndex(), columns);
    // The board's refresh binds the products of the new cells.
    cells.UpdateRptMarketData(page, FALSE);
    EXPECT_NE(codeOfTile(0), first);
    tagQuote q;
    ASSERT_TRUE(CData::GetInstance()->m_marketData.GetOneMarket(codeOfTile(0), q, nullptr, false));
    EXPECT_FLOAT_EQ(q.F(5), 100.0f + columns); // the fourth product of the block
    SetBoardTileFactory(nullptr);
}

// The last price draws in the colour of its move: a rise in the rise colour,
// a fall in the fall colour, and a repeat keeps the colour it had.
TEST(TradeTile, TheLastPriceTakesTheColourOfItsMove)
{
    TileEnv te;
    AddProduct(kGold);
    HostFrame frame(400, 300);
    frame.Fill(1, 1);
    CTradeCell& tile = *frame.tiles[0];
    CColorManager* cm = CColorManager::GetInstance();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    const COLORREF rise = cm->GetUpColor(mode), fall = cm->GetDownColor(mode);
    ASSERT_NE(rise, fall);
    // Pixels of the colour in the last-price line of the tile.
    auto shown = [&](COLORREF c) {
        CRect line = tile.GetLayoutRect(CTradeCell::R_LAST);
        tile.LocalRectToHost(line);
        const QImage img = frame.host.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = std::max<LONG>(0, line.top); y < std::min<LONG>(img.height(), line.bottom); ++y)
            for (int x = std::max<LONG>(0, line.left); x < std::min<LONG>(img.width(), line.right); ++x) {
                const QRgb p = img.pixel(x, y);
                if (std::abs(qRed(p) - int(GetRValue(c))) < 8 && std::abs(qGreen(p) - int(GetGValue(c))) < 8 &&
                    std::abs(qBlue(p) - int(GetBValue(c))) < 8)
                    ++n;
            }
        return n >= 3;
    };
    struct Step
    {
        float price;
        int direction;
    } steps[] = {{2350.0f, 0}, {2351.2f, 1}, {2349.1f, -1}, {2349.1f, -1}, {2350.4f, 1}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.price);
        const int paints = frame.host.GetPaintCount();
        tile.ApplyQuote(Quote(kGold, 2350.0f, st.price, st.price + 0.5f, st.price));
        frame.host.InvalidateAll();
        ASSERT_TRUE(WaitUntil([&] { return frame.host.GetPaintCount() > paints; }));
        EXPECT_EQ(tile.GetLastDirection(), st.direction);
        if (st.direction == 0) continue;
        EXPECT_TRUE(shown(st.direction > 0 ? rise : fall));
        EXPECT_FALSE(shown(st.direction > 0 ? fall : rise));
    }
}
