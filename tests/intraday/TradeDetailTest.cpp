// The trade-detail lists, the quote detail panel, the price panel and the
// quick-trade panel's lots over stores filled as the data libraries fill
// them: newest-first rows, paging through a day of trades, the volume
// filter, the quote rows of each market kind, and a price click opening the
// ticket for its side.
#include "../widgets/WidgetTestUtil.h"
#include "core/UserUsageHabit.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "intraday/FenBiWnd.h"
#include "intraday/FenbiView.h"
#include "intraday/MarketWnd.h"
#include "intraday/PriceWnd.h"
#include "intraday/TradeWnd.h"
#include "intraday/TradeWndEx.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradeInfoCache.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "tradesession/TradeData.h"
#include "win/GdiImpl.h"
#include "support/TestSupport.h"
#include "widgets/VirtualScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tradedetailtest {

constexpr DWORD kCode = 0x313031; // "101"
constexpr DWORD kOther = 0x323031; // "102"
constexpr uint32_t kStart = 1797926400;

tagKDictRecord Record(const char16_t* symbol, int kind)
{
    tagKDictRecord r{};
    std::memcpy(r.szSymbol, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameGB, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameEn, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    r.cls[0] = 1;
    r.cls[1] = 3;
    r.cls[2] = uint8_t(kind);
    r.nDigits = 2;
    return r;
}

// Ticks from..to (inclusive); the price of tick i comes from the function.
template <class F> void SaveTicks(DWORD code, uint32_t from, uint32_t to, F price)
{
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + (to - from + 1) * sizeof(tagKTickBatchTick));
    auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
    head->nCodeId = code;
    head->nCount = to - from + 1;
    head->nValue = int32_t(to);
    auto* t = reinterpret_cast<tagKTickBatchTick*>(head + 1);
    for (uint32_t i = from; i <= to; ++i, ++t)
        *t = tagKTickBatchTick{kStart + i * 3, price(i), float(1000 * (1 + i % 5)), 0, i};
    CData::GetInstance()->m_detail.SaveTicks(code, head);
}

tagKQuoteRecord Quote(DWORD code, int kind, float price, float pre)
{
    tagKQuoteRecord q{};
    q.fPreClose = pre;
    q.fOpen = pre;
    q.fHigh = price + 1;
    q.fLow = pre - 1;
    q.fPrice = price;
    q.fCurVolume = 3;
    q.fVolume = 300;
    q.fAmount = 123456;
    q.fChange = price - pre;
    q.fBuy = price + 0.5f;
    q.fSell = price;
    q.nTime = kStart;
    q.cls[0] = 1;
    q.cls[1] = 3;
    q.cls[2] = uint8_t(kind);
    q.nCodeId = code;
    return q;
}

class TradeDetail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        // The empty marker the central store sets at start-up.
        savedMarker = g_dwEmptyMarker;
        g_dwEmptyMarker = 0xFFFFFFFFu;
        data = CData::GetInstance();
        data->Clear();
        data->m_detail.Clear();
        Product(kCode, 8);
        data->m_dict.SaveDictItem(kOther, Record(u"XAGUSD", 8));
    }
    void TearDown() override
    {
        SetPriceTicketOpenerForTest(nullptr);
        data->m_detail.Clear();
        data->Clear();
        g_dwEmptyMarker = savedMarker;
    }
    void Product(DWORD code, int kind, float price = 2350, float pre = 2340)
    {
        data->m_dict.SaveDictItem(code, Record(u"XAUUSD", kind));
        ASSERT_TRUE(data->m_marketData.SaveOneMarket(code, Quote(code, kind, price, pre), CMarketData::MODE_PAGE));
    }
    void Host(int w, int h)
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, w, h), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
    }

    testsupport::TempAppFolder folder;
    CData* data = nullptr;
    uint32_t savedMarker = 0;
    CVirtualScreen host;
};

// ---- the short list ----

TEST_F(TradeDetail, ShortListShowsTheLastTradesNewestFirstAsManyAsFit)
{
    SaveTicks(kCode, 1, 200, [](uint32_t i) { return 2300.0f + float(i % 7); });
    Host(300, 25 + 24 * 10 + 5);
    CFenBiWnd list;
    host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, 300, 25 + 24 * 10 + 5));
    list.SetActive(TRUE);
    list.SetSymbol(kCode);
    ASSERT_EQ(list.RowsThatFit(), 10);
    ASSERT_EQ(list.m_nCount, 10);
    // Oldest first in the buffer, the newest (200) drawn at the top.
    EXPECT_EQ(list.ShownTick(9)->field5, 200);
    EXPECT_EQ(list.ShownTick(0)->field5, 191);
    // The eleventh trade asked for only gives the first row its predecessor.
    ASSERT_TRUE(list.m_bHasPredecessor);
    ASSERT_NE(list.PreviousTick(0), nullptr);
    EXPECT_EQ(list.PreviousTick(0)->field5, 190);
    widgettest::Grab(host.GetWidget()); // paints without a fault

    // A width change alone does not reload; a height change does at the next tick.
    const int loads = list.m_nLoads;
    host.MoveWnd(&list, CRect(0, 0, 250, 25 + 24 * 10 + 5));
    EXPECT_FALSE(list.m_bReloadPending);
    host.MoveWnd(&list, CRect(0, 0, 250, 20));
    EXPECT_TRUE(list.m_bReloadPending);
    list.OnTimer(0);
    EXPECT_GT(list.m_nLoads, loads);
    // Below 25 pixels: 2 trades asked for, 1 row shown.
    EXPECT_EQ(list.RowsThatFit(), 1);
    EXPECT_EQ(list.m_nCount, 1);
    EXPECT_EQ(list.ShownTick(0)->field5, 200);
}

TEST_F(TradeDetail, TheFirstTradeOfTheDayHasNoDirection)
{
    SaveTicks(kCode, 1, 4, [](uint32_t i) { return 2300.0f + float(i); });
    Host(300, 400);
    CFenBiWnd list;
    host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, 300, 400));
    list.SetActive(TRUE);
    list.SetSymbol(kCode);
    ASSERT_EQ(list.m_nCount, 4); // fewer than fit: all shown
    EXPECT_FALSE(list.m_bHasPredecessor);
    EXPECT_EQ(list.PreviousTick(0), nullptr); // neutral colour, no arrow
    ASSERT_NE(list.PreviousTick(1), nullptr);
    EXPECT_EQ(DetailMoveOf(kCode, list.ShownTick(1)->price, list.PreviousTick(1)->price), 1);
}

TEST_F(TradeDetail, ListsOfAnInactiveOrUnknownProductDrawNothing)
{
    Host(300, 300);
    CFenBiWnd list;
    host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, 300, 300));
    list.SetSymbol(kCode); // not active
    EXPECT_EQ(list.m_nCount, -1);
    list.SetActive(TRUE);
    list.SetSymbol(0x393939); // not in the dictionary
    EXPECT_EQ(list.m_nCount, -1);
    widgettest::Grab(host.GetWidget());
}

// Times and prices reach the rows glyph by glyph over the row's own colour:
// the picture is the one the general text drawing gives (with the text cache
// off every text is laid out afresh), the full list's first row under its
// grid line and both colours of the short list's rows included.
TEST_F(TradeDetail, RowsDrawnFromGlyphsMatchTextsLaidOutAfresh)
{
    Product(kCode, 1); // with the volume column
    SaveTicks(kCode, 1, 60, [](uint32_t i) { return 2300.0f + float(i % 9) * 0.37f; });
    const CRect all(0, 0, 700, 300);
    Host(all.Width(), all.Height());
    CFullFenBiWnd full;
    CFenBiWnd brief;
    host.AddWnd(&full, nullptr, TRUE, CRect(0, 0, 400, 265));
    host.AddWnd(&brief, nullptr, TRUE, CRect(400, 0, 700, 300));
    full.SetActive(TRUE);
    full.SetSymbol(kCode);
    brief.SetActive(TRUE);
    brief.SetSymbol(kCode);
    ASSERT_GE(full.m_nCount, 10);
    ASSERT_GT(brief.m_nCount, 5);
    auto picture = [&] {
        host.InvalidateLayerRect(0, all);
        return widgettest::Grab(host.GetWidget());
    };
    const QImage glyphs = picture();
    gdi::SetTextCacheEnabled(false);
    const QImage laidOut = picture();
    gdi::SetTextCacheEnabled(true);
    ASSERT_EQ(glyphs.size(), laidOut.size());
    int differ = 0;
    for (int y = 0; y < glyphs.height(); ++y)
        for (int x = 0; x < glyphs.width(); ++x) differ += glyphs.pixel(x, y) != laidOut.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    // Something was drawn in the rows: not two empty pictures.
    EXPECT_NE(widgettest::Pixel(glyphs, 10, 70), widgettest::Pixel(glyphs, 399, 70)) << "no text in the first row";
}

// ---- the full list ----

class FullList : public TradeDetail
{
protected:
    void Start(uint32_t last)
    {
        SaveTicks(kCode, 1, last, [](uint32_t i) { return 2300.0f + float(i % 9); });
        Host(kWidth, kHeight);
        host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        list.SetActive(TRUE);
        list.SetSymbol(kCode);
    }
    int First() const { return list.SequenceOf(list.ShownTick(0)); }
    int Last() const { return list.SequenceOf(list.ShownTick(list.m_nCount - 1)); }
    static constexpr int kWidth = 400, kHeight = 60 + 20 * 10 + 5; // two columns of ten rows
    CFullFenBiWnd list;
};

TEST_F(FullList, PagesBackThroughTheDayAndFollowsAgainAtTheNewest)
{
    Start(95);
    ASSERT_EQ(list.RowsPerColumn(), 10);
    ASSERT_EQ(list.ColumnCount(), 2);
    ASSERT_EQ(list.m_nCount, 20);
    EXPECT_EQ(Last(), 95);
    EXPECT_EQ(list.m_nAnchorSeq, -1); // following
    // Page Up while following does nothing.
    list.OnKeyDown(VK_PRIOR);
    EXPECT_EQ(Last(), 95);

    list.OnKeyDown(VK_NEXT);
    EXPECT_EQ(Last(), 75);
    EXPECT_EQ(First(), 56);
    EXPECT_NE(list.m_nAnchorSeq, -1);
    // Past the first trade of the day: the first full page, and again.
    for (int i = 0; i < 6; ++i) list.OnKeyDown(VK_NEXT);
    EXPECT_EQ(First(), 1);
    EXPECT_EQ(Last(), 20);
    list.OnKeyDown(VK_NEXT);
    EXPECT_EQ(First(), 1);
    EXPECT_EQ(Last(), 20);
    // Newer pages until the newest trade is on the page: following again.
    for (int i = 0; i < 10 && list.m_nAnchorSeq != -1; ++i) list.OnButtonDown(0);
    EXPECT_EQ(list.m_nAnchorSeq, -1);
    EXPECT_EQ(Last(), 95);
    widgettest::Grab(host.GetWidget());
}

TEST_F(FullList, VolumeFilterTakesThousandsAndMillionsWithinItsBound)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {u"5K", true, 5000},          {u"1M", true, 1000000},   {u"", true, 0},
        {u"1.5K", false, 0},          {u"5k", false, 0},        {u"-5", false, 0},
        {u"999999M", true, 999999e6}, {u"9999999M", false, 0}, {u"1234567890123", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        double v = -1;
        EXPECT_EQ(ParseFilterVolume(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    Start(95);
    // Volumes are 1000 to 5000: at least 4K keeps the 4000s and 5000s.
    ASSERT_TRUE(list.ApplyVolumeFilter(true, u"4K", u""));
    EXPECT_FLOAT_EQ(list.m_fMinVolume, 4000);
    EXPECT_FLOAT_EQ(list.m_fMaxVolume, 0);
    ASSERT_GT(list.m_nCount, 0);
    for (int i = 0; i < list.m_nCount; ++i) EXPECT_GE(list.ShownTick(i)->volume, 4000);
    // Refused, nothing changed: a maximum of 0, a minimum above the maximum, a bad text.
    EXPECT_FALSE(list.ApplyVolumeFilter(true, u"1K", u"0"));
    EXPECT_FALSE(list.ApplyVolumeFilter(true, u"5K", u"1K"));
    EXPECT_FALSE(list.ApplyVolumeFilter(true, u"1.5K", u""));
    EXPECT_FLOAT_EQ(list.m_fMinVolume, 4000);
    // Unchecked: no bounds.
    ASSERT_TRUE(list.ApplyVolumeFilter(false, u"junk", u"junk"));
    EXPECT_FLOAT_EQ(list.m_fMinVolume, 0);
    EXPECT_EQ(list.m_nCount, 20);
}

TEST_F(FullList, CellColumnsSpreadTheSpareWidthAndSpotKindsHaveNoVolume)
{
    Start(30);
    EXPECT_EQ(list.m_nVolumeW, 0); // kind 8
    EXPECT_EQ(list.ColumnCount(), kWidth / (list.m_nCellW + 12));
    EXPECT_GE(list.m_nCellW, 148);
    host.MoveWnd(&list, CRect(0, 0, 100, 50));
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_EQ(list.RowsPerColumn(), 1);
}

// The title, the page buttons and the column titles on the list's own
// background in both skins, with the configuration's colour entries as a
// scheme switch leaves them.
TEST_F(FullList, TitleButtonsAndColumnTitlesStandOutInBothSkins)
{
    Start(30);
    CColorManager* cm = CColorManager::GetInstance();
    CConfig* cfg = CConfig::GetInstance();
    const int savedSkin = CUserUsageHabit::GetInstance()->GetTheme();
    const COLORREF saved5 = cfg->m_curColors[5], saved23 = cfg->m_curColors[23];
    auto luma = [](COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; };
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        cfg->m_curColors[5] = cfg->m_curColors[23] = cm->GetColor(84);
        host.InvalidateLayerRect(0, CRect(0, 0, kWidth, kHeight));
        const QImage shot = widgettest::Grab(host.GetWidget());
        const COLORREF back = cm->GetColor(84);
        auto ink = [&](const CRect& r) {
            int n = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (std::abs(luma(widgettest::Pixel(shot, x, y)) - luma(back)) > 90) ++n;
            return n;
        };
        EXPECT_GT(ink(CRect(0, 0, 230, 40)), 20) << "title, skin " << skin;
        EXPECT_GT(ink(CRect(241, 1, 270, 40)), 5) << "newer page button, skin " << skin;
        EXPECT_GT(ink(CRect(273, 1, 302, 40)), 5) << "older page button, skin " << skin;
        EXPECT_GT(ink(CRect(1, 41, list.m_nCellW, 60)), 20) << "column titles, skin " << skin;
    }
    CUserUsageHabit::GetInstance()->SetTheme(savedSkin);
    cfg->m_curColors[5] = saved5;
    cfg->m_curColors[23] = saved23;
}

// ---- the quote detail panel ----

TEST_F(TradeDetail, QuoteDetailRowsFollowTheMarketKind)
{
    struct Case
    {
        int kind;
        size_t rows;
        int height;
        UINT firstText;
    };
    const Case cases[] = {{1, 14, 140, 6039}, {2, 12, 120, 6053}, {3, 11, 120, 6053},
                          {4, 8, 80, 6031},   {8, 8, 80, 6031},   {5, 0, 0, 0}};
    Host(240, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Product(kCode, c.kind, 2350, 2340);
        CMarketWnd panel;
        host.AddWnd(&panel, nullptr, TRUE, CRect(0, 0, 240, 140));
        EXPECT_EQ(panel.CalcHeight(), 0); // no product yet
        panel.SetActive(TRUE);
        panel.SetSymbol(kCode);
        EXPECT_EQ(panel.CalcHeight(), c.height);
        ASSERT_EQ(panel.m_rows.size(), c.rows);
        if (c.rows == 0) continue;
        EXPECT_EQ(panel.m_rows[0].strLabel, LoadLangText(c.firstText));
        EXPECT_EQ(panel.m_rows[0].strValue, CString(u"2350.00"));
        for (const tagMarketRow& r : panel.m_rows) EXPECT_FALSE(r.strLabel.IsEmpty());
        widgettest::Grab(host.GetWidget());
    }
}

TEST_F(TradeDetail, QuoteDetailChangeKeepsZeroAndShowsDashesWithoutAPrice)
{
    Host(240, 200);
    Product(kCode, 8, 2340, 2340); // change exactly 0
    CMarketWnd panel;
    host.AddWnd(&panel, nullptr, TRUE, CRect(0, 0, 240, 80));
    panel.SetActive(TRUE);
    panel.SetSymbol(kCode);
    ASSERT_EQ(panel.m_rows.size(), 8u);
    EXPECT_EQ(panel.m_rows[1].strValue, CString(u"0.00")); // change, zero kept
    EXPECT_EQ(panel.m_rows[3].strValue, CString(u"0.00%"));
    // Another product's quote never lands in this panel.
    const CString before = panel.m_rows[0].strValue;
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kOther, Quote(kOther, 8, 28, 27), CMarketData::MODE_PAGE));
    panel.OnDataUpdate(int(kOther), FALSE);
    EXPECT_EQ(panel.m_rows[0].strValue, before);
    // A product without a quote: the values stay empty.
    data->m_dict.SaveDictItem(0x333031, Record(u"XAUCNH", 8));
    panel.SetSymbol(0x333031);
    ASSERT_EQ(panel.m_rows.size(), 8u);
    for (const tagMarketRow& r : panel.m_rows) EXPECT_TRUE(r.strValue.IsEmpty());
}

// ---- the price panel ----

TEST_F(TradeDetail, PriceClicksOpenTheTicketForTheirSide)
{
    Product(kCode, 2, 2350, 2340); // five levels
    Host(240, 300);
    CPriceWnd panel;
    host.AddWnd(&panel, nullptr, TRUE, CRect(0, 0, 240, 240));
    panel.SetActive(TRUE);
    panel.SetSymbol(kCode);
    ASSERT_EQ(panel.GetPriceLevelCount(), 5);
    // Level 1: the buy side (ask) below, the sell side (bid) above; deeper levels "---".
    EXPECT_EQ(panel.m_firstSide[0].m_strText, CString(u"2350.50"));
    EXPECT_EQ(panel.m_secondSide[0].m_strText, CString(u"2350.00"));
    EXPECT_EQ(panel.m_firstSide[1].m_strText, CString(u"---"));
    EXPECT_EQ(panel.m_firstSide[0].m_nColourIndex, 35); // above the previous close
    // The second side stands above the first, its deepest level on top.
    EXPECT_LT(host.GetWndRect(&panel.m_secondSide[0]).top, host.GetWndRect(&panel.m_firstSide[0]).top);
    EXPECT_EQ(host.GetWndRect(&panel.m_secondSide[4]).top, 40);

    std::vector<std::pair<DWORD, int>> opened;
    SetPriceTicketOpenerForTest([&](DWORD code, int direction) { opened.emplace_back(code, direction); });
    QWidget* w = host.GetWidget();
    auto centre = [&](CPriceButton& b) { return host.GetWndRect(&b).CenterPoint(); };
    const CPoint buy = centre(panel.m_firstSide[0]), sell = centre(panel.m_secondSide[0]);
    widgettest::Move(w, QPoint(buy.x, buy.y));
    widgettest::Click(w, QPoint(buy.x, buy.y));
    widgettest::Move(w, QPoint(sell.x, sell.y));
    widgettest::Click(w, QPoint(sell.x, sell.y));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(kCode, 0));
    EXPECT_EQ(opened[1], std::make_pair(kCode, 1));
    // A press that ends outside the button opens nothing.
    widgettest::Move(w, QPoint(buy.x, buy.y));
    widgettest::Press(w, QPoint(buy.x, buy.y));
    widgettest::Move(w, QPoint(5, 5), Qt::LeftButton);
    panel.m_firstSide[0].OnMouseLeave();
    widgettest::Release(w, QPoint(5, 5));
    EXPECT_EQ(opened.size(), 2u);

    // Spot kinds: one level a side, at 40 and 60.
    Product(kOther, 8, 28, 27);
    panel.SetSymbol(kOther);
    EXPECT_EQ(panel.GetPriceLevelCount(), 1);
    EXPECT_EQ(host.GetWndRect(&panel.m_secondSide[0]).top, 40);
    EXPECT_EQ(host.GetWndRect(&panel.m_firstSide[0]).top, 60);
    EXPECT_FALSE(host.IsWndVisible(&panel.m_firstSide[1]));
    widgettest::Grab(w);
}

// A quote repaints only the price buttons whose text or colour changed and
// the short list; the picture then equals a full repaint pixel for pixel.
TEST_F(TradeDetail, QuoteRepaintOfLadderAndShortListEqualsAFullRepaint)
{
    Product(kCode, 1, 2350, 2340); // five levels and the volume column
    SaveTicks(kCode, 1, 80, [](uint32_t i) { return 2345.0f + float(i % 7) * 0.5f; });
    const CRect all(0, 0, 300, 600);
    Host(all.Width(), all.Height());
    CPriceWnd panel;
    CFenBiWnd brief;
    host.AddWnd(&panel, nullptr, TRUE, CRect(0, 0, 300, 240));
    host.AddWnd(&brief, nullptr, TRUE, CRect(0, 240, 300, 600));
    panel.SetActive(TRUE);
    panel.SetSymbol(kCode);
    brief.SetActive(TRUE);
    brief.SetSymbol(kCode);
    QImage before = widgettest::Grab(host.GetWidget());
    // A trade product without spreads: the quotes' bid and ask reach the store.
    tagQuoteTradeInfo info;
    info.bHasProduct = true;
    info.nDigits = 2;
    CTradeInfoCache::GetInstance()->Set(kCode, info);
    struct Forget
    {
        ~Forget() { CTradeInfoCache::GetInstance()->Clear(); }
    } forget;
    // Up, down and back to the previous close: the colours change too.
    const float prices[] = {2351.5f, 2338.0f, 2340.0f, 2340.0f};
    for (int i = 0; i < 4; ++i) {
        tagKQuoteRecord q = Quote(kCode, 1, prices[i], 2340);
        q.nTime = kStart + 300 + uint32_t(i) * 3;
        q.fCurVolume = float(i + 2);
        ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, q, CMarketData::MODE_PAGE));
        data->m_detail.AddQuoteTick(kCode, &q);
        panel.OnDataUpdate(int(kCode), FALSE);
        brief.OnDataUpdate(int(kCode), FALSE);
        // The product's name and the deeper levels were left alone.
        EXPECT_FALSE(host.IsLayerRectDirty(0, CRect(0, 0, 300, 40))) << i;
        EXPECT_FALSE(host.IsLayerRectDirty(0, host.GetWndRect(&panel.m_firstSide[3]))) << i;
        const QImage partial = widgettest::Grab(host.GetWidget());
        host.InvalidateLayerRect(0, all);
        const QImage full = widgettest::Grab(host.GetWidget());
        ASSERT_EQ(partial.size(), full.size());
        int differ = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) differ += partial.pixel(x, y) != full.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << "quote " << i;
        // The ladder followed the quote (not two stale pictures).
        CString text;
        FormatFloatPrice(text, 2, prices[i], false);
        EXPECT_EQ(panel.m_secondSide[0].m_strText, text) << i;
        if (i < 3) {
            EXPECT_NE(full, before) << i;
        }
        before = full;
    }
}

TEST_F(TradeDetail, TradeStripGivenItsProductBeforeItsHostShowsItsLadder)
{
    Product(kCode, 8);
    // The chart page puts the strip at its right edge under the title.
    Host(840, 626);
    CTradeWnd strip;
    strip.SetSymbol(kCode); // as the chart page does before it creates its host
    host.AddWnd(&strip, nullptr, FALSE, CRect());
    host.MoveWnd(&strip, CRect(600, 26, 840, 626));
    host.ShowWnd(&strip, TRUE);
    strip.SetActive(TRUE);
    CPriceButton& sell = strip.m_priceWnd.m_secondSide[0];
    EXPECT_TRUE(host.IsWndShown(&sell));
    EXPECT_EQ(host.GetWndRect(&sell), CRect(60, 40, 114, 60));
    EXPECT_FALSE(sell.m_strText.IsEmpty());
    // A button two levels down the strip is clipped by its ancestors where
    // they stand, so it paints and takes the mouse at its place on the page.
    const CPoint at = host.WndToHost(&strip.m_priceWnd, host.GetWndRect(&sell).CenterPoint());
    EXPECT_EQ(at, CPoint(600 + 87, 26 + 50));
    EXPECT_EQ(host.HitTestWnd(at), &sell);
    std::vector<std::pair<DWORD, int>> opened;
    SetPriceTicketOpenerForTest([&](DWORD code, int direction) { opened.emplace_back(code, direction); });
    widgettest::Move(host.GetWidget(), QPoint(at.x, at.y));
    widgettest::Click(host.GetWidget(), QPoint(at.x, at.y));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(kCode, 1));
    const QImage shot = widgettest::Grab(host.GetWidget());
    if (const char* out = std::getenv("RAVN5_DETAIL_SHOTS")) shot.save(QString(out) + "/strip.png");
}

TEST_F(TradeDetail, TradeStripStacksItsPanelsByMarketKind)
{
    Product(kCode, 8);
    Product(kOther, 1);
    Host(240, 600);
    CTradeWnd strip;
    host.AddWnd(&strip, nullptr, TRUE, CRect(0, 0, 240, 600));
    strip.SetActive(TRUE);
    strip.SetSymbol(kCode);
    EXPECT_EQ(host.GetWndRect(&strip.m_marketWnd).top, 81);
    EXPECT_EQ(host.GetWndRect(&strip.m_listWnd).top, 81 + 80 + 1);
    strip.SetSymbol(kOther); // kind 1: five levels and fourteen rows
    EXPECT_EQ(host.GetWndRect(&strip.m_marketWnd).top, 241);
    EXPECT_EQ(host.GetWndRect(&strip.m_listWnd).top, 241 + 140 + 1);
    // The ladder's buttons stand in the panel's left half.
    const CRect sell = host.GetWndRect(&strip.m_priceWnd.m_secondSide[0]);
    EXPECT_EQ(sell, CRect(60, 120, 114, 140)); // kind 1: five levels, the deepest on top
    EXPECT_TRUE(host.IsWndShown(&strip.m_priceWnd.m_secondSide[0]));
    // Lower than the two panels: the list is empty at the quote panel's edge.
    host.MoveWnd(&strip, CRect(0, 0, 240, 100));
    const CRect list = host.GetWndRect(&strip.m_listWnd);
    EXPECT_EQ(list.Height(), 0);
    widgettest::Grab(host.GetWidget());
}

// ---- the trade-detail view ----

TEST_F(TradeDetail, TradeDetailViewArrangesPanelAndListsAndSwitchesOnDoubleClick)
{
    SaveTicks(kCode, 1, 60, [](uint32_t i) { return 2300.0f + float(i % 7); });
    // Gold as a dated contract of the trade store.
    auto product = std::make_shared<tagTradeProduct>();
    product->strSourceName = "101";
    product->strTradeName = "XAUUSD";
    product->pSymbol = std::make_shared<RAVN5_DATA_SYMBOL>();
    product->pSymbol->type = 2;
    product->pSymbol->starttime = kStart - 86400;
    product->pSymbol->endtime = kStart + 86400 * 30;
    CTradeData::GetInstance()->MapProduct(product);

    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 302, 802), u"", true));
    auto* view = new CFenbiView;
    ASSERT_TRUE(view->CreateView(&parent, CRect(0, 0, 302, 802), IDC_BUSINESS_VIEW));
    view->m_shortList.SetActive(TRUE);
    view->SetSymbol(kCode);
    EXPECT_EQ(view->PanelHeight(), 250); // dated: the expiry row shows
    EXPECT_TRUE(view->m_tradePanel.m_bShowExpiry);
    EXPECT_FALSE(view->m_tradePanel.m_strExpiry.IsEmpty());
    EXPECT_EQ(view->m_screen.GetWndRect(&view->m_shortList).top, 250);
    EXPECT_TRUE(view->m_screen.IsWndVisible(&view->m_tradePanel));
    EXPECT_FALSE(view->m_screen.IsWndVisible(&view->m_fullList));
    // The short list is the screen's own widget once, below the panel.
    EXPECT_EQ(view->m_tradePanel.m_pList, &view->m_shortList);

    // Change code 1 reaches the panel and the short list, not the full list.
    const int loads = view->m_shortList.m_nLoads;
    const int fullCount = view->m_fullList.m_nCount;
    view->SendMessage(WM_USER + 1, 1, LPARAM(kCode));
    EXPECT_GT(view->m_shortList.m_nLoads, loads);
    EXPECT_EQ(view->m_fullList.m_nCount, fullCount);

    // A double click on the short list shows the full list alone, and back.
    const CPoint p = view->m_screen.GetWndRect(&view->m_shortList).CenterPoint();
    widgettest::Click(view->m_screen.GetWidget(), QPoint(p.x, p.y));
    widgettest::Mouse(view->m_screen.GetWidget(), QEvent::MouseButtonDblClick, QPoint(p.x, p.y), Qt::LeftButton,
                      Qt::LeftButton);
    EXPECT_EQ(view->m_nListMode, 3);
    EXPECT_TRUE(view->m_screen.IsWndVisible(&view->m_fullList));
    EXPECT_FALSE(view->m_screen.IsWndVisible(&view->m_shortList));
    // Escape in the full list goes back to the panel and the short list.
    view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(view->m_nListMode, 4);
    EXPECT_TRUE(view->m_screen.IsWndVisible(&view->m_shortList));
    // Escape with no widget focused is consumed too.
    EXPECT_EQ(view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0), 0);

    // A product unknown to the trade store: not dated, 230 pixels.
    view->SetSymbol(kOther);
    EXPECT_EQ(view->PanelHeight(), 230);
    // Refresh: at most once per 5000 ms.
    view->m_dwLastAcceptedRefresh = GetTickCount() - 6000;
    EXPECT_EQ(view->Refresh(), 1);
    EXPECT_EQ(view->Refresh(), 0);
    const LayoutRecord r = view->SaveLayout();
    EXPECT_EQ(r->nKind, VIEW_KIND_TRADE_DETAIL);
    EXPECT_EQ(r->nTotalSize, 136);
    EXPECT_EQ(view->GetSerializedSize(), 137);
    view->DestroyWindow();
    delete view;
    CTradeData::GetInstance()->ClearProducts();
}

// ---- lots ----

TEST(QuickTradeLots, LotsTextIsParsedStrictly)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        double lots;
    };
    const Case cases[] = {
        {u"0.05", true, 0.05}, {u"1", true, 1},      {u"12.5", true, 12.5}, {u".5", true, 0.5},
        {u"1.", true, 1},      {u"1.234", false, 0}, {u"1e2", false, 0},   {u"1,5", false, 0},
        {u"-1", false, 0},     {u"1 ", false, 0},    {u"", false, 0},      {u".", false, 0},
        {u"1.2.3", false, 0},  {u"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        double v = -1;
        EXPECT_EQ(ParseLotsText(c.text, 2, v), c.ok);
        if (c.ok) {
            EXPECT_NEAR(v, c.lots, 1e-12);
        }
    }
    EXPECT_EQ(FormatPresetLots(2.5), CString(u"2.50"));
    EXPECT_EQ(FormatPresetLots(10), CString(u"10"));
    EXPECT_EQ(FormatPresetLots(0.5), CString(u"0.50"));
}

} // namespace tradedetailtest
