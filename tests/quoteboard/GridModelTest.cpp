// The board's grid model: row formatting over the market kinds, move colours
// and flashes against each product's own previous quote, the remembered
// move direction, sorting, the crypto order and the subscription list.
#include "BoardTestUtil.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "tradesession/TradeSettings.h"

#include <vector>

using namespace boardtest;

namespace {

// Code, symbol, name, market key and number of decimals. The market kind is in the key's upper
// bits: 0x080302 >> 16 is 8, 0x010101 >> 16 is 1. This product and the next share a key but differ
// in decimals, so formatting has to go by product.
const tagProductSpec kFx{"EURU", u"EURUSD", u"欧元美元", 0x080302, 5};
const tagProductSpec kGold{"XAUU", u"XAUUSD", u"伦敦金", 0x080302, 2};
const tagProductSpec kStock{"S600", u"600001", u"股票一", 0x010101, 3};
const tagProductSpec kFut{"F100", u"IF2412", u"期货一", 0x020101, 1};
const tagProductSpec kOpt{"O100", u"OP2412", u"期权一", 0x030101, 2};
const tagProductSpec kIdx{"IDX1", u"HK50", u"恒指", 0x040101, 1};

// Asked for at each call, because which colour means a rise depends on the user's setting.
COLORREF Up() { return CColorManager::GetInstance()->GetUpColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode()); }
COLORREF Down()
{
    return CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}

// Show plays the part of an arriving market page. Calling it repeatedly on the same model is how
// the tests build up previous quotes, remembered directions and flashes.
class GridModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CStockPublic::GetInstance()->Init();
        // Products must be registered before a page is shown, since the model leaves out records
        // that the trade data does not know.
        for (const auto* p : {&kFx, &kGold, &kStock, &kFut, &kOpt, &kIdx}) AddProduct(*p);
        ASSERT_TRUE(m_model.CreateGrid(&m_host));
        m_model.GetGrid()->MoveWindow(0, 0, 880, 560);
        ASSERT_TRUE(m_model.InitGridList(
            {{0, 80}, {8, 90}, {1, 80}, {2, 80}, {3, 80}, {4, 70}, {12, 70}, {14, 70}, {21, 50}, {1298, 40}}));
    }

    // Returns -1 for an id that is not shown. The helpers below pass the result straight to the
    // grid, so they may be used only with columns of the current set.
    int Col(int id) const
    {
        for (int c = 0; c < m_model.GetGrid()->GetColumnCount(); ++c)
            if (m_model.ColumnIdAt(c) == id) return c;
        return -1;
    }
    // Rows count from 1 for products, because row 0 is the header.
    CString Text(int row, int id) const { return m_model.GetGrid()->GetItemText(row, Col(id)); }
    COLORREF Fg(int row, int id) const { return m_model.GetGrid()->GetCell(row, Col(id))->GetTextClr(); }
    COLORREF Bk(int row, int id) const { return m_model.GetGrid()->GetItemBkColour(row, Col(id)); }
    bool Flashing(int row, int id) const { return m_model.GetGrid()->GetCell(row, Col(id))->IsFlashing(); }

    // Sort id 0 keeps the order of the page; otherwise the id names the column to sort by, with
    // order 1 ascending and 2 descending.
    void Show(DWORD key, const std::vector<tagQuote>& quotes, int sortId = 0, int order = 1)
    {
        auto page = std::make_unique<tagMarketPage>();
        for (size_t i = 0; i < quotes.size(); ++i) page->rows[i] = quotes[i];
        page->nCount = int(quotes.size());
        tagPageInfo info;
        info.strName = u"block";
        info.nKey = int32_t(key);
        // The grid's row count includes the header, hence the minus one. Rows are rebuilt only
        // when the number of quotes changes, so cells keep their state from one page to the next.
        if (m_model.GetGrid()->GetRowCount() - 1 != int(quotes.size())) m_model.ResetRows(int(quotes.size()));
        m_model.ShowPage(info, GV_PAGEREQUEST{1, 500, sortId, order}, *page);
    }
    // Flash marks stay on the cells between pages. Clearing them means that a flash seen later was
    // set by the page shown in between.
    void ClearFlashes()
    {
        CGridCtrl* g = m_model.GetGrid();
        for (int r = 1; r < g->GetRowCount(); ++r)
            for (int c = 0; c < g->GetColumnCount(); ++c) g->GetCell(r, c)->SetFlash(FALSE);
    }

    // The host is declared before the model and so is destroyed after it, as the grid lives inside
    // the host.
    BoardEnv m_env;
    GridHost m_host;
    CGridManager m_model;
};

} // namespace

TEST_F(GridModelTest, RowTextsAndColoursPerMarketKind)
{
    struct Case
    {
        const tagProductSpec* product;
        float preClose, price, buy, sell;
        const char16_t* last;
        const char16_t* change;
        bool rises;
    };
    // The change is the price minus the previous close, written with the product's decimals:
    // 1990.5 - 2000 gives -9.50 with two, 3400 - 3500 gives -100.0 with one. Its sign also decides
    // the colour of both figures.
    const Case cases[] = {
        // A move below 0.001 on a five-digit product is a move.
        {&kFx, 1.10000f, 1.10005f, 1.10010f, 1.10000f, u"1.10005", u"0.00005", true},
        {&kGold, 2000.0f, 1990.5f, 1990.8f, 1990.2f, u"1990.50", u"-9.50", false},
        {&kIdx, 20000.0f, 20010.0f, 20010.5f, 20009.5f, u"20010.0", u"10.0", true},
        {&kStock, 10.0f, 12.5f, 12.49f, 12.51f, u"12.500", u"2.500", true},
        {&kFut, 3500.0f, 3400.0f, 3399.0f, 3401.0f, u"3400.0", u"-100.0", false},
        {&kOpt, 5.0f, 5.5f, 5.49f, 5.51f, u"5.50", u"0.50", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product->code);
        const DWORD key = c.product->key;
        Show(key, {Quote(*c.product, c.preClose, c.price, c.buy, c.sell)});
        EXPECT_EQ(Text(1, 1), CString(c.last));
        EXPECT_EQ(Fg(1, 1), c.rises ? Up() : Down());
        EXPECT_EQ(Text(1, 4), CString(c.change));
        EXPECT_EQ(Fg(1, 4), c.rises ? Up() : Down());
        EXPECT_EQ(Text(1, 1298), CString(u"---"));
        // True for the two products with kind 8 and the index with kind 4; the stock, future and
        // option have 1 to 3 and skip these checks.
        if (c.product->key >> 16 >= 4) {
            EXPECT_EQ(Text(1, 0), CString(c.product->symbol));
            EXPECT_EQ(LPARAM(Code(c.product->code)), m_model.GetGrid()->GetItemData(1, Col(8)));
            EXPECT_EQ(Text(1, 14).Right(1), CString(u"%"));
            EXPECT_EQ(Text(1, 14)[0] == u'-', !c.rises);
        }
    }
}

TEST_F(GridModelTest, UnchangedPricesStayVisibleOnBothSkinsAndSpreadUsesPips)
{
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        m_model.ResetRows(1); // a skin change rebuilds the rows
        // Price and previous close are equal, so the neutral text colour applies. Buy and sell are
        // 0.00020 apart, which at 0.0001 a pip is the 2.0 expected after the loop.
        Show(kFx.key, {Quote(kFx, 1.2f, 1.2f, 1.20020f, 1.20000f)});
        EXPECT_EQ(Fg(1, 1), GetBoardColors().text) << "skin " << skin;
        EXPECT_NE(Fg(1, 1), COLORREF(0));
        EXPECT_EQ(Fg(1, 12), GetBoardColors().text);
    }
    // The theme belongs to a singleton, so it is put back for the tests that follow.
    CUserUsageHabit::GetInstance()->SetTheme(0);
    // Pips ratio 10 with five digits: a pip is 0.0001, one decimal.
    EXPECT_EQ(Text(1, 21), CString(u"2.0"));
    // With no spread the text is a plain 0, without the decimal.
    Show(kFx.key, {Quote(kFx, 1.2f, 1.2f, 1.2f, 1.2f)});
    EXPECT_EQ(Text(1, 21), CString(u"0"));
}

TEST_F(GridModelTest, BoxesAndFlashCompareEachProductWithItsOwnPreviousQuote)
{
    const tagProductSpec& a = kFx;
    const tagProductSpec b{"GBPU", u"GBPUSD", u"英镑美元", 0x080302, 5};
    AddProduct(b);
    // First refresh: no previous page, grey boxes.
    Show(a.key, {Quote(a, 1.1f, 1.1f, 1.1001f, 1.1f, 1), Quote(b, 1.3f, 1.3f, 1.3001f, 1.3f, 2)});
    EXPECT_EQ(Bk(1, 2), COLORREF(0x7F7F7F));
    // Removes whatever the first page left flashing, so the next check sees only the effect of the
    // reordered page.
    ClearFlashes();
    // The same quotes in the other order: nothing moved, so no colour and no flash.
    Show(a.key, {Quote(b, 1.3f, 1.3f, 1.3001f, 1.3f, 1), Quote(a, 1.1f, 1.1f, 1.1001f, 1.1f, 2)});
    // Comparing row by row would set 1.3 against 1.1 and show a move in both rows; comparing by
    // product finds none.
    for (int row : {1, 2}) {
        EXPECT_EQ(Bk(row, 2), COLORREF(0x7F7F7F)) << row;
        EXPECT_FALSE(Flashing(row, 1)) << row;
    }
    // A's buy price rises: its box takes the rise colour, its last price flashes.
    Show(a.key, {Quote(b, 1.3f, 1.3f, 1.3001f, 1.3f, 1), Quote(a, 1.1f, 1.1005f, 1.1006f, 1.1f, 2)});
    // A stands on row 2 since the reordering. Its buy price went from 1.1001 to 1.1006 and its
    // last price from 1.1 to 1.1005.
    EXPECT_EQ(Bk(2, 2), Up());
    EXPECT_TRUE(Flashing(2, 1));
    EXPECT_FALSE(Flashing(1, 1));
    // No move next time: the box keeps the remembered direction; then a fall.
    Show(a.key, {Quote(b, 1.3f, 1.3f, 1.3001f, 1.3f, 1), Quote(a, 1.1f, 1.1005f, 1.1006f, 1.1f, 2)});
    EXPECT_EQ(Bk(2, 2), Up());
    Show(a.key, {Quote(b, 1.3f, 1.3f, 1.3001f, 1.3f, 1), Quote(a, 1.1f, 1.1f, 1.1002f, 1.1f, 2)});
    // Both prices fall, buy from 1.1006 to 1.1002, and the new direction replaces the remembered
    // one.
    EXPECT_EQ(Bk(2, 2), Down());
    // Only the sell price moves: the sell box shows it, the remembered state is "none".
    Show(a.key, {Quote(b, 1.3f, 1.3f, 1.3001f, 1.3005f, 1), Quote(a, 1.1f, 1.1f, 1.1002f, 1.1f, 2)});
    EXPECT_EQ(Bk(1, 3), Up());
    // The same page again: the buy box of B is grey, because the earlier move of the sell price
    // alone left no direction to remember.
    Show(a.key, {Quote(b, 1.3f, 1.3f, 1.3001f, 1.3005f, 1), Quote(a, 1.1f, 1.1f, 1.1002f, 1.1f, 2)});
    EXPECT_EQ(Bk(1, 2), COLORREF(0x7F7F7F));
}

TEST_F(GridModelTest, AQuoteNotValidIsGreyAndNeverFlashes)
{
    // A valid quote comes first to give the model a previous price. The rise to 1.1050 would
    // otherwise colour and flash, so what stays grey does so because of the cleared nFilled.
    Show(kFx.key, {Quote(kFx, 1.1f, 1.1f, 1.1001f, 1.1f)});
    tagQuote stale = Quote(kFx, 1.1f, 1.1050f, 1.1051f, 1.1049f);
    stale.nFilled = 0;
    ClearFlashes();
    Show(kFx.key, {stale});
    for (int id : {0, 8, 1, 4, 12, 14, 21}) EXPECT_EQ(Fg(1, id), COLORREF(0x7F7F7F)) << id;
    // The boxes keep their white figures on grey, whatever the move.
    for (int id : {2, 3}) {
        EXPECT_EQ(Bk(1, id), COLORREF(0x7F7F7F)) << id;
        EXPECT_EQ(Fg(1, id), COLORREF(0xFFFFFF)) << id;
    }
    EXPECT_FALSE(Flashing(1, 1)) << "a price that is not valid flashed";
}

TEST_F(GridModelTest, MoreThanAHundredProductsKeepTheirMoveColours)
{
    std::vector<tagProductSpec> specs;
    std::vector<std::string> codes;
    // The codes run from P100 to P249 without a repeat; the remembered state is looked up by code.
    for (int i = 0; i < 150; ++i) codes.push_back("P" + std::to_string(100 + i));
    std::vector<std::u16string> names;
    for (int i = 0; i < 150; ++i)
        names.push_back(u"SYM" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i % 10));
    // Pointers are taken only once both vectors are complete, because a growing vector moves its
    // strings and can leave earlier pointers stale.
    for (int i = 0; i < 150; ++i)
        specs.push_back({codes[size_t(i)].c_str(), names[size_t(i)].c_str(), u"n", 0x080302, 2});
    for (const auto& s : specs) AddProduct(s);
    auto page = [&](float buy) {
        std::vector<tagQuote> q;
        for (int i = 0; i < 150; ++i) q.push_back(Quote(specs[size_t(i)], 10, 10, buy, 10, i + 1));
        return q;
    };
    // The first page sets the base, the second raises each buy price from 10 to 10.5 and the third
    // repeats it. The colour checked afterwards can therefore come only from the remembered
    // direction.
    Show(0x080302, page(10.0f));
    Show(0x080302, page(10.5f));
    Show(0x080302, page(10.5f));
    // The 120th product still shows its last rise.
    EXPECT_EQ(m_model.GetPriceState(Code(specs[119].code)), 1);
    // Index 119 is row 120 because of the header row.
    EXPECT_EQ(Bk(120, 2), Up());
}

TEST_F(GridModelTest, SortingByAColumnOrdersTheRows)
{
    const tagProductSpec b{"GBPU", u"GBPUSD", u"英镑美元", 0x080302, 5};
    const tagProductSpec c{"AUDU", u"AUDUSD", u"澳元美元", 0x080302, 5};
    AddProduct(b);
    AddProduct(c);
    const std::vector<tagQuote> page{Quote(kFx, 1, 1.1f, 1.1f, 1.1f, 1), Quote(b, 1, 1.3f, 1.3f, 1.3f, 2),
                                     Quote(c, 1, 0.7f, 0.7f, 0.7f, 3)};
    Show(kFx.key, page, 1, 2); // last price, descending
    EXPECT_EQ(Text(1, 0), CString(u"GBPUSD"));
    EXPECT_EQ(Text(2, 0), CString(u"EURUSD"));
    EXPECT_EQ(Text(3, 0), CString(u"AUDUSD"));
    Show(kFx.key, page, 1, 1);
    EXPECT_EQ(Text(1, 0), CString(u"AUDUSD"));
    Show(kFx.key, page, 0, 1); // the store's order
    EXPECT_EQ(Text(1, 0), CString(u"EURUSD"));
    // The mark is set by column id but read back as a grid position, hence the conversion with
    // Col.
    m_model.SetSortMark(1, 2);
    EXPECT_EQ(m_model.GetGrid()->GetSortColumn(), Col(1));
    m_model.SetSortMark(777, 1); // not shown: unchanged
    EXPECT_EQ(m_model.GetGrid()->GetSortColumn(), Col(1));
}

TEST_F(GridModelTest, CryptoOrderGroupsAndKeepsTwins)
{
    const tagProductSpec x1{"XAU1", u"XAUUSD1", u"x", kBoardCryptoKey, 2};
    const tagProductSpec b2{"BTC2", u"BTCUSD2", u"b2", kBoardCryptoKey, 2};
    const tagProductSpec b1{"BTC1", u"BTCUSD1", u"b1", kBoardCryptoKey, 2};
    const tagProductSpec e1{"ETH1", u"ETHUSD1", u"e1", kBoardCryptoKey, 2};
    const tagProductSpec b1b{"BTCX", u"BTCUSD1", u"b1 twin", kBoardCryptoKey, 2};
    for (const auto* p : {&x1, &b2, &b1, &e1, &b1b}) AddProduct(*p);
    Show(kBoardCryptoKey,
         {Quote(x1, 1, 1, 1, 1, 1), Quote(b2, 1, 1, 1, 1, 2), Quote(b1, 1, 1, 1, 1, 3), Quote(e1, 1, 1, 1, 1, 4),
          Quote(b1b, 1, 1, 1, 1, 5)});
    // Expected are the BTC products together, then ETH, then XAU, with BTCUSD1 before BTCUSD2,
    // although the page delivers XAU first. The two BTCUSD1 entries differ in code, and both must
    // be shown.
    const std::vector<CString> want{u"BTCUSD1", u"BTCUSD1", u"BTCUSD2", u"ETHUSD1", u"XAUUSD1"};
    ASSERT_EQ(m_model.GetGrid()->GetRowCount(), 6);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(Text(r, 0), want[size_t(r - 1)]) << r;
}

TEST_F(GridModelTest, UntradableProductsAreNeitherShownNorSubscribed)
{
    // Never passed to AddProduct. It comes first on the page to show that the remaining products
    // close up from row 1.
    const tagProductSpec unknown{"ZZZZ", u"ZZZ", u"z", 0x080302, 2}; // not in the trade data
    Show(kFx.key, {Quote(unknown, 1, 1, 1, 1, 1), Quote(kFx, 1, 1.1f, 1.1f, 1.1f, 2), Quote(kGold, 1, 2, 2, 2, 3)});
    EXPECT_EQ(Text(1, 0), CString(u"EURUSD"));
    EXPECT_EQ(Text(2, 0), CString(u"XAUUSD"));
    std::vector<DWORD> codes;
    // Three rows for two tradable records: a mismatch to retry later.
    EXPECT_EQ(m_model.CollectSubscriptionCodes(codes), -1);
    // The list is filled even though the result reports a mismatch.
    EXPECT_EQ(codes, (std::vector<DWORD>{Code("EURU"), Code("XAUU")}));
    // Once the record count is two and the rows are brought into line with it, the collection
    // succeeds.
    m_model.GetGrid()->SetRecordCount(2);
    m_model.SyncRowCount();
    EXPECT_EQ(m_model.CollectSubscriptionCodes(codes), 0);
}

TEST_F(GridModelTest, ColumnSetSkipsLotsWithoutQuickTradeAndKeepsNegativeWidths)
{
    CTradeSettings::GetInstance()->SetTradeMode(0);
    const int before = m_model.GetGrid()->GetColumnWidth(0);
    // In this mode the lots column, id 30, is left out, so id 1 moves up to position 1. The width
    // of -1 leaves column 0 as wide as it was.
    ASSERT_TRUE(m_model.InitGridList({{0, -1}, {30, 60}, {1, 77}}));
    EXPECT_EQ(m_model.GetGrid()->GetColumnCount(), 2);
    EXPECT_EQ(m_model.ColumnIdAt(1), 1);
    EXPECT_EQ(m_model.GetGrid()->GetColumnWidth(1), 77);
    EXPECT_EQ(m_model.GetGrid()->GetColumnWidth(0), before);
    CTradeSettings::GetInstance()->SetTradeMode(1);
    // There are two columns again, but now the second is the lots column, and it is the editable
    // one.
    ASSERT_TRUE(m_model.InitGridList({{0, 80}, {30, 60}}));
    EXPECT_EQ(m_model.GetGrid()->GetColumnCount(), 2);
    EXPECT_EQ(m_model.GetGrid()->GetEditableColumn(), 1);
    // An id without a title stops the build.
    EXPECT_FALSE(m_model.InitGridList({{0, 80}, {99999, 60}}));
}
