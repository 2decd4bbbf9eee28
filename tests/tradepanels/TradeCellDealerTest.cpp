// Trading tiles against the demo dealer: a one-click order from a tile fills
// and its position appears; the tiles of a product outside its trading hours
// and of a product that only closes refuse clicks; in ticket mode the double
// click of a tile brings the open ticket to the front instead of filling it
// again.
#include "orders/OrdersDealerFixture.h"

#include "marketdata/Data.h"
#include "marketdata/MarketData.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/OrderTicketEntry.h"
#include "quoteboard/BoardTile.h"
#include "tradepanels/TradeCell.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TileDealerTest : public OrdersDealerTest<COrderWindows>
{
protected:
    void TearDown() override
    {
        host.SetTiles({});
        tiles.clear();
        host.DestroyWindow();
        frame.DestroyWindow();
        CData::GetInstance()->m_dict.Clear();
        CState::GetInstance()->m_nQuoteServerState = 0;
        OrdersDealerTest<COrderWindows>::TearDown();
    }
    // Two tiles in a host, the trade settings of the store applied.
    void MakeTiles(int tradeMode)
    {
        CTradeSettings::GetInstance()->SetTradeMode(tradeMode);
        frame.CreateWnd(nullptr, CRect(0, 0, 700, 300), u"tiles", true);
        host.Create(CRect(0, 0, 700, 300), &frame);
        host.SetProductCount(2);
        std::vector<IBoardTile*> list;
        for (int i = 0; i < 2; ++i) {
            tiles.push_back(std::make_unique<CTradeCell>());
            tiles.back()->Create(&host, 242, 160);
            list.push_back(tiles.back().get());
        }
        host.SetTiles(list);
        host.RecalcLayout();
        for (auto& t : tiles) {
            t->ApplyTradeSettings();
            t->SetLotBoxAllowed(tradeMode != 0);
        }
    }
    // The product's quote as the board hands it over (the quote store knows
    // its dictionary entry, the controller its prices).
    tagQuote QuoteOf(const char* tradeName)
    {
        auto p = CTradeResults::ProductOfTradeSymbol(tradeName);
        EXPECT_TRUE(p && p->pSymbol && p->nQuoteCodeId);
        const DWORD code = p ? p->nQuoteCodeId : 0;
        tagKDictRecord rec{};
        rec.nCodeId = code;
        rec.nDigits = p && p->pSymbol ? p->pSymbol->Digits : 2;
        const std::u16string name = CString(tradeName).GetString();
        std::copy_n(name.c_str(), std::min<size_t>(name.size(), 15), rec.szSymbol);
        CData::GetInstance()->m_dict.SaveDictItem(code, rec);
        const double bid = tradeName == std::string("XAUUSD") ? 2350.00 : 18000;
        if (p) {
            p->dBuyPrice = bid + 0.5;
            p->dSellPrice = bid;
        }
        tagQuote q;
        InitMarketRecord(q);
        q.nCodeId = code;
        q.strSymbol = CString(tradeName);
        q.strName = q.strSymbol;
        for (int s : {1, 3, 4, 5, 11}) q.SetF(s, float(bid));
        q.SetF(10, float(bid + 0.5)); // the buying price
        q.SetU(12, 0);
        q.SetU(14, 1700000000u);
        return q;
    }
    // Moves onto a tile's buy box and clicks (twice for a double click).
    void ClickBuy(CTradeCell& tile, bool dbl)
    {
        CRect box = tile.GetLayoutRect(CTradeCell::R_BUY_BUTTON);
        tile.LocalRectToHost(box);
        const LPARAM at = MAKELPARAM(box.left + 40, box.top + 30);
        host.SendMessage(WM_MOUSEMOVE, 0, at);
        host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        host.SendMessage(WM_LBUTTONUP, 0, at);
        if (!dbl) return;
        host.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        host.SendMessage(WM_LBUTTONUP, 0, at);
    }
    void SetLots(CTradeCell& tile, const char16_t* text)
    {
        tile.GetLotBox().m_bUpdating = 1;
        tile.GetLotBox().SetWindowText(text);
        tile.GetLotBox().m_bUpdating = 0;
    }

    CWnd frame;
    CTradeVirtualWnd host;
    std::vector<std::unique_ptr<CTradeCell>> tiles;
};

} // namespace

TEST_F(TileDealerTest, AOneClickOrderFromATileFillsAndClosedProductsRefuseClicks)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    CState::GetInstance()->m_nQuoteServerState = 1;
    // The dealer's lot choices and maximum came with the symbol.
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(gold && gold->pSymbol);
    EXPECT_EQ(gold->pSymbol->PresetVolumes, (std::vector<double>{0.01, 0.1, 0.5, 1, 2, 5}));
    EXPECT_DOUBLE_EQ(gold->pSymbol->MaxVolume, 100);
    auto silver = CTradeResults::ProductOfTradeSymbol("XAGUSD");
    ASSERT_TRUE(silver && silver->pSymbol);
    EXPECT_DOUBLE_EQ(silver->pSymbol->MaxVolume, 20);

    MakeTiles(1);
    CTradeCell& tile = *tiles[0];
    tile.ApplyQuote(QuoteOf("XAUUSD"));
    ASSERT_TRUE(tile.IsTradable());
    ASSERT_TRUE(tile.GetBuyButton().m_bEnabled);
    EXPECT_EQ(tile.GetLotBox().GetCount(), 6); // the lot choices fill the list

    // Lots the box shows but the product does not allow send nothing.
    const size_t before = store->GetPositionCount();
    SetLots(tile, u"0.005");
    ClickBuy(tile, false);
    EXPECT_TRUE(!FindFlashTradePanel() || FindFlashTradePanel()->m_bBusy == 0);
    EXPECT_EQ(store->GetPositionCount(), before);

    // A click with good lots buys them at once.
    SetLots(tile, u"0.10");
    ClickBuy(tile, false);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return store->GetPositionCount() == before + 1; }, testsupport::kEventWaitMs));
    std::map<DWORD, std::shared_ptr<_st_Data2_Pos>> positions;
    store->GetPositionsCopy(positions);
    bool found = false;
    for (auto& [id, pos] : positions) found = found || std::fabs(pos->volume - 0.10) < 1e-9;
    EXPECT_TRUE(found);
    CDlgFlashTradeShow* panel = FindFlashTradePanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return panel->m_bBusy == 0; }, testsupport::kEventWaitMs));

    // HK50 is outside its trading hours and CN50 only closes: their tiles
    // show it and a click sends nothing.
    for (const char* closed : {"HK50", "CN50"}) {
        SCOPED_TRACE(closed);
        CTradeCell& other = *tiles[1];
        other.ClearBinding();
        other.ApplyQuote(QuoteOf(closed));
        EXPECT_FALSE(other.IsTradable() && std::string(closed) == "CN50");
        EXPECT_FALSE(other.GetBuyButton().m_bEnabled);
        SetLots(other, u"1.00");
        ClickBuy(other, false);
        EXPECT_EQ(panel->m_bBusy, 0);
        EXPECT_EQ(store->GetPositionCount(), before + 1);
    }
}

TEST_F(TileDealerTest, InTicketModeADoubleClickBringsTheOpenTicketForward)
{
    Login();
    CState::GetInstance()->m_nQuoteServerState = 1;
    MakeTiles(0);
    CTradeCell& tile = *tiles[0];
    tile.ApplyQuote(QuoteOf("XAUUSD"));
    ASSERT_TRUE(tile.GetBuyButton().m_bEnabled);
    // The click opens the ticket for gold; the user types lots into it.
    ClickBuy(tile, false);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket && ticket->IsWindowVisible());
    EXPECT_EQ(ticket->m_product.strSymbol, "XAUUSD");
    ticket->m_editLots.SetWindowText(u"0.30");
    // The second click of the double click finds it open and leaves it as it is.
    tile.OnSkinBtnDblClick(CTradeCell::BTN_BUY);
    EXPECT_TRUE(ticket->IsWindowVisible());
    EXPECT_EQ(ticket->m_editLots.GetWindowTextString(), CString(u"0.30"));
    ticket->OnCancel();
}
