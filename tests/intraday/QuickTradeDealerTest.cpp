// The quick-trade panel against the demo dealer: the controller logged in
// as the program starts it, the one-click panel installed as the program
// installs it; a one-click order from the panel fills and the position
// appears, and lots outside the product's bounds or off its step are refused
// with the reason and nothing is sent.
#include "orders/OrdersDealerFixture.h"

#include "intraday/TradeWndEx.h"
#include "marketdata/Data.h"
#include "orders/DlgFlashTradeShow.h"
#include "platform/KDataInterface.h"
#include "support/TestSupport.h"
#include "tradesession/SymbolParams.h"
#include "tradesession/TradeData.h"
#include "widgets/VirtualScreen.h"
#include "../widgets/WidgetTestUtil.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::WaitUntil;

namespace quicktradetest {

class QuickTradeDealerTest : public OrdersDealerTest<COrderWindows>
{
protected:
    void TearDown() override
    {
        CData::GetInstance()->m_dict.Clear();
        CData::GetInstance()->m_marketData.Clear();
        CState::GetInstance()->m_nQuoteServerState = 0;
        CTradeSettings::GetInstance()->SetTradeMode(0);
        CTradeSettings::GetInstance()->SetFixedLots(false, 0);
        OrdersDealerTest<COrderWindows>::TearDown();
    }
    // Logs in and makes gold known to the quote side with a quote.
    DWORD LoginWithGold()
    {
        Login();
        auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
        if (!gold) return 0;
        const DWORD code = gold->nQuoteCodeId;
        gold->dBuyPrice = 2350.50;
        gold->dSellPrice = 2350.00;
        CState::GetInstance()->m_nQuoteServerState = 1;
        tagKDictRecord rec{};
        rec.nCodeId = code;
        rec.nDigits = 2;
        rec.cls[0] = 1;
        rec.cls[1] = 3;
        rec.cls[2] = 8;
        std::copy_n(u"XAUUSD", 6, rec.szSymbol);
        std::copy_n(u"XAUUSD", 6, rec.szNameEn);
        CData::GetInstance()->m_dict.SaveDictItem(code, rec);
        tagKQuoteRecord q{};
        q.fPreClose = q.fOpen = q.fHigh = q.fLow = 2345;
        q.fPrice = 2350;
        q.fBuy = 2350.5f;
        q.fSell = 2350;
        q.nTime = 1797926400;
        q.cls[0] = 1;
        q.cls[1] = 3;
        q.cls[2] = 8;
        q.nCodeId = code;
        CData::GetInstance()->m_marketData.SaveOneMarket(code, q, CMarketData::MODE_PAGE);
        return code;
    }
    void Show(DWORD code)
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 300, 230), u"", true));
        host.AddLayer(0);
        host.AddWnd(&panel, nullptr, TRUE, CRect(0, 0, 300, 230));
        panel.Activate();
        panel.SetSymbol(code);
    }
    void ClickSell()
    {
        const CPoint p = host.GetWndRect(&panel.m_sell).CenterPoint();
        widgettest::Move(host.GetWidget(), QPoint(p.x, p.y));
        widgettest::Click(host.GetWidget(), QPoint(p.x, p.y));
    }

    CVirtualScreen host;
    CTradeWndEx panel;
};

TEST_F(QuickTradeDealerTest, OneClickSellFillsAndThePositionAppears)
{
    const DWORD code = LoginWithGold();
    ASSERT_NE(code, 0u);
    Show(code);
    EXPECT_EQ(panel.m_nLotCount, 6); // the dealer's six presets for gold
    EXPECT_EQ(panel.m_lotButtons[0].m_strText, CString(u"0.01"));
    EXPECT_EQ(panel.m_lotButtons[3].m_strText, CString(u"1"));
    EXPECT_FALSE(host.IsWndVisible(&panel.m_lotButtons[6]));
    EXPECT_EQ(panel.m_sell.m_strText.Find(LoadLangText(23561)), 0);

    // Mode 0: the lots controls are off; one-click mode turns them on.
    EXPECT_FALSE(panel.m_bLotsEnabled);
    CTradeSettings::GetInstance()->SetTradeMode(1);
    panel.UpdateTradeModeTexts();
    ASSERT_TRUE(panel.m_bLotsEnabled);
    // A preset button and the spin arrows work the lots entry.
    panel.OnPriceButtonClick(ID_QUICK_LOT_FIRST + 1); // 0.1
    EXPECT_EQ(panel.GetLotsText(), CString(u"0.10"));
    panel.OnLButtonDown(panel.m_rcSpinUp.CenterPoint());
    EXPECT_EQ(panel.GetLotsText(), CString(u"0.11"));
    panel.OnLButtonDown(panel.m_rcSpinDown.CenterPoint());
    EXPECT_EQ(panel.GetLotsText(), CString(u"0.10"));

    CTradeData* store = CTradeData::GetInstance();
    const size_t before = store->GetPositionCount();
    ClickSell();
    ASSERT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + 1; }, testsupport::kEventWaitMs));
    CDlgFlashTradeShow* flash = FindFlashTradePanel();
    ASSERT_TRUE(flash);
    ASSERT_TRUE(WaitUntil([&] { return flash->m_bBusy == 0; }, testsupport::kEventWaitMs));
    EXPECT_EQ(flash->m_nResult, 0);
    EXPECT_DOUBLE_EQ(flash->m_orderSent.volume, 0.1);
    EXPECT_EQ(flash->m_orderSent.dr, 2); // a sell

    // The panel offers the product the lots the tiles and the ticket offer:
    // the accepted order's, and the fixed lots once that switch is on.
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(gold);
    panel.SetLotsText(u"0.30");
    panel.SetSymbol(code);
    EXPECT_EQ(panel.GetLotsText(), CString(u"0.10"));
    ASSERT_TRUE(CTradeSettings::GetInstance()->SetFixedLots(true, 0.5));
    panel.SetSymbol(code);
    EXPECT_EQ(panel.GetLotsText(), CString(u"0.50"));
    EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->LotsToOffer(*gold), 0.5);
}

TEST_F(QuickTradeDealerTest, LotsOutsideTheProductsBoundsAreRefusedAndNothingIsSent)
{
    const DWORD code = LoginWithGold();
    ASSERT_NE(code, 0u);
    Show(code);
    CTradeSettings::GetInstance()->SetTradeMode(1);
    panel.UpdateTradeModeTexts();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(gold && gold->pSymbol);
    CTradeData* store = CTradeData::GetInstance();
    const size_t positions = store->GetPositionCount();
    // Above the maximum the entry holds the maximum itself.
    panel.SetLotsText(u"1000");
    EXPECT_EQ(panel.GetLotsText(), CString(u"100.00"));
    // More decimals than lots have (no valid number: 0 lots), an exponent:
    // each refused before anything leaves.
    for (const char16_t* lots : {u"0.015", u"1e2", u"0.10abc"}) {
        SCOPED_TRACE(CString(lots).ToUtf8());
        panel.SetLotsText(lots);
        const DWORD sent = g_nRequestCounter;
        ClickSell();
        EXPECT_EQ(g_nRequestCounter, sent);
        EXPECT_TRUE(!FindFlashTradePanel() || !FindFlashTradePanel()->IsWindowVisible());
    }
    // Off the step and below the minimum: the controller refuses them itself.
    for (double lots : {0.105, 0.001}) {
        const DWORD sent = g_nRequestCounter;
        EXPECT_FALSE(dlg->PlaceFlashOrder(gold->strSourceName, 1, 10, lots));
        EXPECT_EQ(g_nRequestCounter, sent);
    }
    EXPECT_EQ(store->GetPositionCount(), positions);
    // The reasons a refusal gives.
    CString why;
    const RAVN5_DATA_SYMBOL& s = *gold->pSymbol;
    EXPECT_EQ(CheckLotsAgainst(1000, s.MinVolume, s.MaxVolume, s.VolumeStep, &why), LOTS_OUT_OF_RANGE);
    EXPECT_GE(why.Find(LoadLangText(40409)), 0);
    EXPECT_EQ(CheckLotsAgainst(0.105, s.MinVolume, s.MaxVolume, s.VolumeStep, &why), LOTS_NOT_STEP);
    EXPECT_EQ(CheckLotsAgainst(0.1, s.MinVolume, s.MaxVolume, s.VolumeStep, &why), LOTS_OK);
}

// What the dealer's symbols carry for the panel: up to eight presets, the
// lot bounds and step, three ranges and a dated contract's validity.
TEST_F(QuickTradeDealerTest, DealerSymbolsCarryPresetsBoundsRangesAndValidity)
{
    Login();
    ASSERT_TRUE(WaitUntil([] {
        auto p = CTradeResults::ProductOfTradeSymbol("UKOil");
        return p && p->pSymbol;
    }));
    const RAVN5_DATA_SYMBOL& oil = *CTradeResults::ProductOfTradeSymbol("UKOil")->pSymbol;
    EXPECT_EQ(oil.type, 2);
    EXPECT_GT(oil.starttime, 0);
    EXPECT_GT(oil.endtime, oil.starttime);
    EXPECT_EQ(oil.PresetVolumes.size(), 8u);
    EXPECT_DOUBLE_EQ(oil.MinVolume, 0.1);
    EXPECT_DOUBLE_EQ(oil.VolumeStep, 0.1);
    EXPECT_DOUBLE_EQ(oil.MaxVolume, 50);
    EXPECT_EQ(oil.uRange_, 40);
    EXPECT_EQ(oil.uRange2, 25);
    EXPECT_EQ(oil.uRange3, 60);
    const RAVN5_DATA_SYMBOL& gold = *CTradeResults::ProductOfTradeSymbol("XAUUSD")->pSymbol;
    EXPECT_EQ(gold.type, 0);
    EXPECT_DOUBLE_EQ(gold.MinVolume, 0.01);
    EXPECT_EQ(gold.uRange_, 0); // a product without ranges of its own
}

} // namespace quicktradetest
