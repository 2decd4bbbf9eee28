// The short trade list as a quote repaints it: its ground laid only where no
// row and no header goes, and the texts of the trades it showed before kept.
// Pixel for pixel it shows what a list drawn afresh on a fresh ground shows.
#include "../widgets/WidgetTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "intraday/FenBiWnd.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/KDataInterface.h"
#include "support/TestSupport.h"
#include "widgets/VirtualScreen.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace fenbipainttest {

constexpr DWORD kCode = 0x343031; // "104"
constexpr uint32_t kStart = 1797926400;

void Product(int kind)
{
    tagKDictRecord r{};
    std::memcpy(r.szSymbol, u"XAUUSD", 12);
    std::memcpy(r.szNameEn, u"XAUUSD", 12);
    r.cls[0] = 1;
    r.cls[1] = 3;
    r.cls[2] = uint8_t(kind);
    r.nDigits = 2;
    CData* data = CData::GetInstance();
    data->m_dict.SaveDictItem(kCode, r);
    tagKQuoteRecord q{};
    q.fPreClose = q.fOpen = 2340;
    q.fPrice = q.fSell = 2350;
    q.fBuy = 2350.5f;
    q.nTime = kStart;
    q.cls[0] = 1;
    q.cls[1] = 3;
    q.cls[2] = uint8_t(kind);
    q.nCodeId = kCode;
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, q, CMarketData::MODE_PAGE));
}

void Trades(uint32_t count)
{
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + count * sizeof(tagKTickBatchTick));
    auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
    head->nCodeId = kCode;
    head->nCount = count;
    head->nValue = int32_t(count);
    auto* t = reinterpret_cast<tagKTickBatchTick*>(head + 1);
    for (uint32_t i = 1; i <= count; ++i, ++t)
        *t = tagKTickBatchTick{kStart + i * 3, 2300.0f + float(i % 7) * 0.75f, float(1000 * (1 + i % 5)), 0, i};
    CData::GetInstance()->m_detail.SaveTicks(kCode, head);
}

// The list drawn over a picture of one colour.
QImage DrawnOver(CFenBiWnd& list, const CSize& size, COLORREF under)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, size.cx, size.cy);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, size.cx, size.cy, under);
    list.OnDraw(0, &dc);
    dc.SelectObject(old);
    return bmp.GetImage()->convertToFormat(QImage::Format_RGB32);
}

// Each case starts from empty stores in a program folder of its own, and
// gives back the empty marker and the time zone it may change, also when an
// assertion ends it early.
class FenBiPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        g_dwEmptyMarker = 0xFFFFFFFFu;
        data->Clear();
        data->m_detail.Clear();
    }
    void TearDown() override
    {
        g_nDisplayTimeZone = savedZone;
        data->m_detail.Clear();
        data->Clear();
        g_dwEmptyMarker = savedMarker;
    }
    testsupport::TempAppFolder folder;
    CData* data = CData::GetInstance();
    const uint32_t savedMarker = g_dwEmptyMarker;
    const int savedZone = g_nDisplayTimeZone;
};

TEST_F(FenBiPaint, TheListCoversItsWholePictureAsOverAFreshGround)
{
    struct Case
    {
        const char* name;
        int kind;       // 1: with the volume column, 8: without
        uint32_t trades; // 0: none stored
        bool symbol;
    };
    const Case cases[] = {{"no product yet", 1, 0, false},
                          {"a product without trades", 1, 0, true},
                          {"fewer trades than rows", 1, 3, true},
                          {"more trades than rows", 1, 200, true},
                          {"more trades than rows, no volume", 8, 200, true}};
    const CSize size(300, 25 + 24 * 10 + 13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->m_detail.Clear();
        Product(c.kind);
        if (c.trades) Trades(c.trades);
        CVirtualScreen host;
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, size.cx, size.cy), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        CFenBiWnd list;
        host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, size.cx, size.cy));
        list.SetActive(TRUE);
        if (c.symbol) list.SetSymbol(kCode);
        if (c.trades) {
            ASSERT_EQ(list.m_nCount, int(std::min<uint32_t>(c.trades, 10)));
        }

        // Over the list's own ground the picture is that of a list laid on a
        // fresh ground; over another colour it must be the same.
        const QImage fresh = DrawnOver(list, size, CColorManager::GetInstance()->GetColor(84));
        const QImage over = DrawnOver(list, size, RGB(255, 0, 255));
        ASSERT_EQ(fresh.size(), over.size());
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                ASSERT_EQ(fresh.pixel(x, y), over.pixel(x, y)) << "at " << x << "," << y;
        if (c.trades) {
            // Rows with texts, not an empty list.
            int inked = 0;
            for (int x = 0; x < size.cx; ++x) inked += fresh.pixel(x, 25 + 12) != fresh.pixel(2, 25 + 12);
            EXPECT_GT(inked, 0);
        }
    }
}

// The kept texts of a trade go when the trade changes (a page from the server
// replacing the quote's trade under its number) or the time zone does: after
// each change the list shows what a new list shows.
TEST_F(FenBiPaint, KeptTradeTextsFollowNewAndReplacedTradesAndTheTimeZone)
{
    Product(1);
    Trades(30);
    const CSize size(300, 25 + 24 * 8);
    CVirtualScreen host;
    ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, size.cx * 2, size.cy), u"", true));
    for (int layer : {0, 1, 2}) host.AddLayer(layer);
    CFenBiWnd list;
    host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, size.cx, size.cy));
    list.SetActive(TRUE);
    list.SetSymbol(kCode);
    const COLORREF ground = CColorManager::GetInstance()->GetColor(84);
    QImage before = DrawnOver(list, size, ground);

    auto quote = [&](uint32_t t, float price) {
        tagKQuoteRecord q{};
        q.nCodeId = kCode;
        q.nTime = t;
        q.fPrice = price;
        q.fCurVolume = 7;
        data->m_detail.AddQuoteTick(kCode, &q);
    };
    auto page = [&](uint32_t index, float price) {
        std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + sizeof(tagKTickBatchTick));
        auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
        *head = tagKTickBatchHead{kCode, 1, int32_t(index)};
        *reinterpret_cast<tagKTickBatchTick*>(head + 1) = tagKTickBatchTick{kStart + index * 3, price, 2000, 0, index};
        data->m_detail.SaveTicks(kCode, head);
    };
    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {{"two new trades", [&] { quote(kStart + 31 * 3, 2301.5f); quote(kStart + 32 * 3, 2302.25f); }},
                          {"the newest replaced by the server's", [&] { page(32, 2299.75f); }},
                          {"another time zone", [&] { g_nDisplayTimeZone = savedZone + 3; }}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        list.OnDataUpdate(int(kCode), FALSE);
        const QImage kept = DrawnOver(list, size, ground);
        CFenBiWnd fresh; // leaves the host when it goes
        host.AddWnd(&fresh, nullptr, TRUE, CRect(size.cx, 0, size.cx * 2, size.cy));
        fresh.SetActive(TRUE);
        fresh.SetSymbol(kCode);
        ASSERT_EQ(fresh.m_nCount, list.m_nCount);
        const QImage afresh = DrawnOver(fresh, size, ground);
        int changed = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) {
                ASSERT_EQ(afresh.pixel(x, y), kept.pixel(x, y)) << "at " << x << "," << y;
                changed += kept.pixel(x, y) != before.pixel(x, y);
            }
        EXPECT_GT(changed, 0) << "the change does not show";
        before = kept;
    }
}

// The configuration's oldest-first switch turns the rows over: each trade's
// row, its band, arrow and colours, moves from the bottom to the top.
TEST_F(FenBiPaint, TheOldestFirstSwitchPutsTheOldestTradeOnTop)
{
    Product(1);
    Trades(200);
    const int rows = 10;
    const CSize size(300, 25 + 24 * rows + 13);
    CVirtualScreen host;
    ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, size.cx, size.cy), u"", true));
    for (int layer : {0, 1, 2}) host.AddLayer(layer);
    CFenBiWnd list;
    host.AddWnd(&list, nullptr, TRUE, CRect(0, 0, size.cx, size.cy));
    list.SetActive(TRUE);
    list.SetSymbol(kCode);
    ASSERT_EQ(list.m_nCount, rows);
    const COLORREF ground = CColorManager::GetInstance()->GetColor(84);
    const QImage newestFirst = DrawnOver(list, size, ground);
    CConfig::GetInstance()->SetOption(kOptionTradesOldestFirst, 1);
    const QImage oldestFirst = DrawnOver(list, size, ground);
    CConfig::GetInstance()->SetOption(kOptionTradesOldestFirst, 0);
    auto row = [&](const QImage& img, int r) { return img.copy(0, 25 + 24 * r, size.cx, 24); };
    EXPECT_NE(row(newestFirst, 0), row(newestFirst, rows - 1)) << "the rows differ";
    for (int r = 0; r < rows; ++r) EXPECT_EQ(row(oldestFirst, r), row(newestFirst, rows - 1 - r)) << "row " << r;
}

} // namespace fenbipainttest
