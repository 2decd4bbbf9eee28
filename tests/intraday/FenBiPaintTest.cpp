// The short trade list lays its ground only where no row and no header goes:
// over any earlier picture it draws what a list drawn on a fresh ground
// shows, pixel for pixel, with rows to spare, filled or empty, with and
// without the volume column.
#include "../widgets/WidgetTestUtil.h"
#include "core/ColorManager.h"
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

TEST(FenBiPaint, TheListCoversItsWholePictureAsOverAFreshGround)
{
    testsupport::TempAppFolder folder;
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    CData* data = CData::GetInstance();
    const uint32_t savedMarker = g_dwEmptyMarker;
    g_dwEmptyMarker = 0xFFFFFFFFu;
    data->Clear();
    data->m_detail.Clear();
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
    data->m_detail.Clear();
    data->Clear();
    g_dwEmptyMarker = savedMarker;
}

} // namespace fenbipainttest
