// The panel's day lists without a dealer: pending orders and their summary,
// near-price marks, today's deals and profit, the per-product summary, the
// events list, and the actions that must refuse.
#include "PanelFixture.h"

#include "core/ColorManager.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "platform/TradeRecords.h"
#include "orders/DlgOdd.h"
#include "shell/MessageBoxes.h"
#include "tradepanels/DlgAccount.h"
#include "tradepanels/IndentFeed.h"
#include "tradepanels/IndentEventList.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/TradeTexts.h"
#include "platform/TradeProtocol.h"
#include "widgets/PngMenu.h"
#include "win/Messages.h"
#include "core/LangPublic.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CString> g_listsBoxes;
int g_listsBoxAnswer = IDCANCEL;
int ListsBoxHook(const CString& text, UINT)
{
    g_listsBoxes.push_back(text);
    return g_listsBoxAnswer == IDOK ? 1 : 2;
}

class PanelListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_listsBoxes.clear();
        g_listsBoxAnswer = IDCANCEL;
        SetMessageBoxAnswerHook(ListsBoxHook);
        CIndentEventList::GetInstance()->Clear();
    }
    void TearDown() override
    {
        SetMessageBoxAnswerHook(nullptr);
        SetIndentMenuTracker(nullptr);
        SetIndentLoginProbe(nullptr);
    }
    RAVN5_DATA_ORDER Order(DWORD id, const char* symbol, BYTE dr, BYTE type, double price, double lots)
    {
        RAVN5_DATA_ORDER o;
        o.id = id;
        o.Symbol = CString(symbol);
        o.dr = dr;
        o.Type = type;
        o.price = price;
        o.volume = lots;
        o.time = 1700000000;
        f.store->AddOrUpdateOrder(&o);
        return o;
    }
    RAVN5_DATA_DEAL Deal(DWORD id, const char* symbol, BYTE dr, BYTE reason, double lots, double profit = 0)
    {
        RAVN5_DATA_DEAL d;
        d.id = id;
        d.posid = id + 1000;
        d.Symbol = CString(symbol);
        d.dr = dr;
        d.Reason = reason;
        d.volume = lots;
        d.price = 2000.5;
        d.Profit = profit;
        d.Commission = 1.0;
        d.Swap = 0.5;
        d.time = 1700000100;
        f.store->AddOrUpdateDeal(&d);
        return d;
    }
    CString Sum(const CGridCtrl2& g, int row, int col) const { return g.GetItemText(row, col); }

    PanelFixture f;
};

TEST_F(PanelListsTest, PendingOrdersAreListedNewestFirstAndSummedPerProductAndDirection)
{
    CDlgIndent& p = *f.panel;
    p.InsertOrderList(Order(11, "XAUUSD", 1, 2, 1990.00, 1.0));
    p.InsertOrderList(Order(12, "XAUUSD", 1, 4, 2010.00, 0.5));
    p.InsertOrderList(Order(13, "XAUUSD", 2, 2, 2010.00, 2.0));
    // An order whose product the store does not know is not listed.
    p.InsertOrderList(Order(14, "NOSUCH", 1, 2, 1.0, 1.0));
    ASSERT_EQ(p.m_gridGuaDan.GetDataRowCount(), 3);
    EXPECT_EQ(p.m_gridGuaDan.GetItemText(1, 9), CString(u"13"));
    EXPECT_EQ(p.m_gridGuaDan.GetItemText(3, 9), CString(u"11"));
    EXPECT_EQ(p.m_gridGuaDan.GetItemText(3, 4), CString(u"1990.00"));
    EXPECT_EQ(p.m_gridGuaDan.GetItemText(3, 2), CString(u"1.00"));
    EXPECT_EQ(p.m_strTabTitle[1].Right(3), CString(u"(3)"));

    // Buy orders share one row, the sell order has its own.
    ASSERT_EQ(p.m_gridGuaDanSum.GetDataRowCount(), 2);
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 1), CDlgIndent::GetDirectionText(1)); // in the language in use
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 2), CString(u"1.50"));
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 3), CString(u"2"));
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 2, 1), CDlgIndent::GetDirectionText(2));
    // The summary's directions follow a language switch.
    for (int lang : {LANG_GB, LANG_EN}) {
        CLangPublic::GetInstance()->SetLanguage(lang);
        p.ReloadTexts();
        EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 1), LoadLangText(23558)) << lang;
        EXPECT_EQ(Sum(p.m_gridGuaDanSum, 2, 1), LoadLangText(23561)) << lang;
    }
    EXPECT_NE(LoadLangText(23558), CString(u"买入")) << "English words in English";
    CLangPublic::GetInstance()->SetLanguage(LANG_GB);
    p.ReloadTexts();

    // A modification moves the group's lots with it.
    RAVN5_DATA_ORDER changed = *f.store->FindOrder(12);
    changed.volume = 3.0;
    f.store->AddOrUpdateOrder(&changed);
    p.UpdateOrderList(changed);
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 2), CString(u"4.00"));
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 3), CString(u"2"));
    // A change of an order that is not listed adds no row anywhere.
    p.UpdateOrderList(Order(99, "EURUSD", 1, 2, 1.1, 1.0));
    EXPECT_EQ(p.m_gridGuaDan.GetDataRowCount(), 3);
    EXPECT_EQ(p.m_gridGuaDanSum.GetDataRowCount(), 2);

    // Removing one buy leaves count 1; the second removal deletes the row.
    p.RemoveOrderListById(11);
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 3), CString(u"1"));
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 2), CString(u"3.00"));
    p.RemoveOrderListById(12);
    ASSERT_EQ(p.m_gridGuaDanSum.GetDataRowCount(), 1);
    EXPECT_EQ(Sum(p.m_gridGuaDanSum, 1, 1), CDlgIndent::GetDirectionText(2));
    EXPECT_EQ(p.m_gridGuaDan.GetDataRowCount(), 1);
}

TEST_F(PanelListsTest, PendingOrdersKeepTheirProductsQuotesSubscribed)
{
    CDlgIndent& p = *f.panel;
    CMarketSubscription& subs = CDataInterface::GetInstance()->m_subscription;
    const DWORD euro = f.euro->nQuoteCodeId, gold = f.gold->nQuoteCodeId;
    const int euroBefore = subs.GetCount(euro), goldBefore = subs.GetCount(gold);
    p.InsertOrderList(Order(61, "EURUSD", 1, 2, 1.09, 1.0));
    p.InsertOrderList(Order(62, "EURUSD", 2, 2, 1.12, 1.0));
    p.InsertOrderList(Order(63, "XAUUSD", 1, 2, 1990.0, 1.0));
    // One count per listed order, however often the list is renewed.
    EXPECT_EQ(subs.GetCount(euro), euroBefore + 2);
    EXPECT_EQ(subs.GetCount(gold), goldBefore + 1);
    p.RemoveOrderListById(61);
    p.RemoveOrderListById(63);
    EXPECT_EQ(subs.GetCount(euro), euroBefore + 1);
    EXPECT_EQ(subs.GetCount(gold), goldBefore);
    p.RemoveOrderListById(62);
    EXPECT_EQ(subs.GetCount(euro), euroBefore);
}

TEST_F(PanelListsTest, PriceStatusAndStopCellsFollowTheOrder)
{
    struct
    {
        BYTE type, dr;
        int status;
    } cases[] = {{2, 1, 0}, {2, 2, 1}, {4, 1, 1}, {4, 2, 0}, {1, 1, 1}};
    for (const auto& c : cases) {
        RAVN5_DATA_ORDER o;
        o.Type = c.type;
        o.dr = c.dr;
        EXPECT_EQ(CDlgIndent::OrderPriceStatus(o), c.status) << int(c.type) << "/" << int(c.dr);
    }
    RAVN5_DATA_ORDER o = Order(21, "EURUSD", 1, 2, 1.09000, 1.0);
    o.sl = 1.08;
    f.store->AddOrUpdateOrder(&o);
    f.panel->InsertOrderList(o);
    EXPECT_EQ(f.panel->m_gridGuaDan.GetItemText(1, 5), CString(u"1.08000"));
    EXPECT_EQ(f.panel->m_gridGuaDan.GetItemText(1, 6), CString());
}

TEST_F(PanelListsTest, APriceWithinTwentyPipsTurnsOrangeAndStaysSoAfterReStriping)
{
    CDlgIndent& p = *f.panel;
    const COLORREF text = CColorManager::GetInstance()->GetColor(98);
    // EURUSD: 5 digits, pip ratio 10 -> 10,000 points... 1 pip = 0.0001.
    // The market buy price is 1.10010.
    struct
    {
        double price;
        bool near;
    } cases[] = {{1.10210, true}, {1.10211, false}, {1.09810, true}, {1.09809, false}};
    DWORD id = 31;
    for (const auto& c : cases) {
        p.InsertOrderList(Order(id, "EURUSD", 1, 2, c.price, 1.0));
        const int row = p.FindOrderRow(id++);
        EXPECT_EQ(p.m_gridGuaDan.GetItemFgColour(row, 4), c.near ? kNearStopColor : text) << c.price;
    }
    // The first order's mark survives the re-striping of later inserts.
    EXPECT_EQ(p.m_gridGuaDan.GetItemFgColour(p.FindOrderRow(31), 4), kNearStopColor);
    // Without a pip ratio nothing is marked.
    f.euro->pSymbol->PipsRatio = 0;
    p.UpdateGuaDanQuotes("EURUSD");
    EXPECT_EQ(p.m_gridGuaDan.GetItemFgColour(p.FindOrderRow(31), 4), text);
}

TEST_F(PanelListsTest, DealsAndProfitListsWithTheirSummariesAndTheSettlement)
{
    CDlgIndent& p = *f.panel;
    const RAVN5_DATA_DEAL open = Deal(1, "XAUUSD", 1, 1, 1.0);
    p.InsertTodayDeal(open);
    // A stop-loss close of a buy position is a sell trade.
    const RAVN5_DATA_DEAL stop = Deal(2, "XAUUSD", 1, 16, 1.0, -12.345);
    p.InsertTodayDeal(stop);
    p.InsertTodayWin(stop);
    // The close of a sell position is a buy trade: the same row as the open.
    const RAVN5_DATA_DEAL closeSell = Deal(3, "XAUUSD", 2, 8, 0.5, 4.0);
    p.InsertTodayDeal(closeSell);
    p.InsertTodayWin(closeSell);
    const RAVN5_DATA_DEAL stopOut = Deal(4, "XAUUSD", 1, 64, 0.2, 1.0);
    p.InsertTodayDeal(stopOut);

    ASSERT_EQ(p.m_gridTodayDeal.GetDataRowCount(), 4);
    const int stopRow = 3;
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(stopRow, 0), CString(u"2"));
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(stopRow, 3), LoadLangText(29279));
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(stopRow, 4), LoadLangText(76001));
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(stopRow, 5), LoadLangText(23561));
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(4, 4), LoadLangText(7600));
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(1, 10), LoadLangText(15087));

    ASSERT_EQ(p.m_gridDealSum.GetDataRowCount(), 2);
    EXPECT_EQ(p.m_gridDealSum.GetItemText(1, 1), LoadLangText(23558));
    EXPECT_EQ(p.m_gridDealSum.GetItemText(1, 2), CString(u"1.50"));
    EXPECT_EQ(p.m_gridDealSum.GetItemText(2, 2), CString(u"1.20"));

    // Profit: one row per product and direction, the total at the bottom.
    ASSERT_EQ(p.m_gridTodayWin.GetDataRowCount(), 2);
    EXPECT_EQ(p.m_gridTodayWin.GetItemText(2, 1), LoadLangText(23558));
    EXPECT_EQ(p.m_gridTodayWin.GetItemFgColour(2, 7), GetTradeFallColor());
    ASSERT_EQ(p.m_gridTodayWinSum.GetDataRowCount(), 3);
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(1, 5), CString(u"-12.35"));
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(3, 0), LoadLangText(31396));
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(3, 2), CString(u"1.50"));
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(3, 5), CString(u"-8.35"));

    // A language switch changes the names, not the groups: a later deal of
    // the same product joins its row.
    CLangPublic::GetInstance()->SetLanguage(0);
    p.ReloadTexts();
    const RAVN5_DATA_DEAL again = Deal(5, "XAUUSD", 1, 16, 1.0, -1.0);
    p.InsertTodayDeal(again);
    p.InsertTodayWin(again);
    EXPECT_EQ(p.m_gridDealSum.GetDataRowCount(), 2);
    EXPECT_EQ(p.m_gridTodayWinSum.GetDataRowCount(), 3);
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(1, 2), CString(u"2.00"));
    EXPECT_EQ(p.m_gridDealSum.GetItemText(1, 1), CString(u"买入"));

    // A click on a name title changes the display mode: every list and
    // every summary writes its products' names anew (the old ones are
    // marked stale here to see that each is rewritten).
    const int savedMode = CConfig::GetInstance()->m_nDisplayMode;
    CConfig::GetInstance()->m_nDisplayMode = savedMode == 2 ? 0 : 2;
    p.m_gridDealSum.SetItemText(1, 0, u"stale");
    p.m_gridTodayWinSum.SetItemText(1, 0, u"stale");
    p.m_gridTodayDeal.SetItemText(1, 2, u"stale");
    p.m_gridTodayWin.SetItemText(1, 0, u"stale");
    p.RefreshAllSymbolNames();
    const CString shown = f.store->GetShowNameByLang("XAUUSD", CConfig::GetInstance()->m_nDisplayMode);
    EXPECT_EQ(p.m_gridDealSum.GetItemText(1, 0), shown);
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(1, 0), shown);
    EXPECT_EQ(p.m_gridTodayDeal.GetItemText(1, 2), shown);
    EXPECT_EQ(p.m_gridTodayWin.GetItemText(1, 0), shown);
    EXPECT_EQ(p.m_gridTodayWinSum.GetItemText(3, 0), LoadLangText(31396)); // the total keeps its word
    CConfig::GetInstance()->m_nDisplayMode = savedMode;

    // The settlement starts a new day: every day list and summary is empty.
    IndentClearTodayLists();
    for (CGridCtrl2* g : {&p.m_gridTodayDeal, &p.m_gridTodayWin, &p.m_gridTodayWinSum, &p.m_gridDealSum})
        EXPECT_EQ(g->GetDataRowCount(), 0);
    EXPECT_EQ(p.m_strTabTitle[2], LoadLangText(16006));
}

TEST_F(PanelListsTest, PositionSummaryRowsPerSideWithATotalRow)
{
    CDlgIndent& p = *f.panel;
    f.store->AddNameMapping("GOLD", "XAUUSD");
    auto add = [&](DWORD id, BYTE dr, double lots, double open, double profit) {
        f.Insert(id, f.gold, dr, open, profit);
        tagSymbolPositionTotals t;
        t.strSymbol = "XAUUSD";
        t.dr = dr;
        (dr == 2 ? t.sellLots : t.buyLots) = lots;
        (dr == 2 ? t.sellAmount : t.buyAmount) = lots * open;
        (dr == 2 ? t.sellNet : t.buyNet) = profit;
        f.store->AddProductInfo(t);
    };
    add(1, 1, 1.0, 2000.0, 10.0);
    add(2, 1, 3.0, 2004.0, -2.0);
    f.store->m_dHoldingProfitTotal = 0.004999;
    // The controller may name the product by its other name: the totals and
    // the product are found under the same mapped symbol.
    p.UpdatePositionSummary("GOLD");
    ASSERT_EQ(p.m_gridChiCangSum.GetDataRowCount(), 2);
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(1, 2), CString(u"4.00"));
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(1, 3), CString(u"2003.00"));
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(1, 4), CString(u"8.00"));
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(2, 0), LoadLangText(31396));
    // The total's figures come with the next update.
    p.UpdatePositionSummary("XAUUSD");
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(2, 2), CString(u"4.00"));
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(2, 4), CString(u"0.01"));

    add(3, 2, 0.5, 2010.0, -12.345);
    f.store->m_dHoldingProfitTotal = -12.345;
    p.UpdatePositionSummary("XAUUSD");
    ASSERT_EQ(p.m_gridChiCangSum.GetDataRowCount(), 3);
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(1, 1), LoadLangText(23561));
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(2, 1), LoadLangText(23558));
    EXPECT_EQ(p.m_gridChiCangSum.GetItemText(3, 4), CString(u"-12.35"));

    // The last position goes: every row goes, the total row included.
    for (const char16_t* id : {u"1", u"2", u"3"}) f.store->DeleteHoldingRow(id);
    f.store->RemoveSymbolPositionTotals("XAUUSD");
    p.UpdatePositionSummary("XAUUSD");
    EXPECT_EQ(p.m_gridChiCangSum.GetDataRowCount(), 0);
}

TEST_F(PanelListsTest, EventsAreWordedInTheLanguageShownBoundedAndRebuiltOnAClockChange)
{
    CDlgIndent& p = *f.panel;
    // A refused market close (request kind 5) and a new pending order.
    IndentAddTradeEvent(TE_FAILURE, 5, CString(), tradeproto::kRetNoMoney);
    IndentAddTradeEvent(TE_NEW_PENDING, 77, u"XAUUSD", 0);
    ASSERT_EQ(p.m_gridRealInfo.GetDataRowCount(), 2);
    // English shows the English words of the events the program words.
    EXPECT_EQ(p.m_gridRealInfo.GetItemText(1, 1), CString(u"New pending order"));
    EXPECT_EQ(p.m_gridRealInfo.GetItemText(1, 2), CString(u"XAUUSD #77"));
    EXPECT_EQ(p.m_strLastEvent, CString(u"  XAUUSD #77"));
    // The refusal is worded in the language shown too.
    const CString englishRefusal = LoadTradeErrorText(tradeproto::kRetNoMoney);
    EXPECT_FALSE(englishRefusal.IsEmpty());
    EXPECT_EQ(p.m_gridRealInfo.GetItemText(2, 2), englishRefusal);

    CLangPublic::GetInstance()->SetLanguage(0);
    p.OnTimeZoneChanged();
    ASSERT_EQ(p.m_gridRealInfo.GetDataRowCount(), 2);
    EXPECT_EQ(p.m_gridRealInfo.GetItemText(1, 1), CString(u"新挂单"));
    EXPECT_EQ(p.m_gridRealInfo.GetItemText(2, 2), LoadTradeErrorText(tradeproto::kRetNoMoney));
    EXPECT_NE(p.m_gridRealInfo.GetItemText(2, 2), englishRefusal);
    EXPECT_EQ(p.m_strLastEvent, CString(u"  XAUUSD #77"));

    for (int i = 0; i < 620; ++i) IndentAddTradeEvent(TE_DEAL, static_cast<DWORD>(1000 + i), u"EURUSD", 1);
    EXPECT_EQ(CIndentEventList::GetInstance()->GetCount(), CIndentEventList::kMaxLines);
    EXPECT_EQ(p.m_gridRealInfo.GetDataRowCount(), CDlgIndent::kMaxRealInfoRows);
    EXPECT_TRUE(p.m_gridRealInfo.GetItemText(1, 2).Find(u"#1619") >= 0);

    p.ClearAll();
    EXPECT_EQ(p.m_gridRealInfo.GetDataRowCount(), 0);
    EXPECT_TRUE(p.m_strLastEvent.IsEmpty());
    EXPECT_TRUE(p.m_strLastEventTime.IsEmpty());
}

TEST_F(PanelListsTest, CancelAllComesOnlyFromThePanelsOwnMenu)
{
    CDlgIndent& p = *f.panel;
    SetIndentLoginProbe([] { return true; });
    p.InsertOrderList(Order(41, "XAUUSD", 1, 2, 1990.0, 1.0));
    p.m_gridGuaDan.SetFocusCell(1, 0);
    // Another window sends the command: nothing at all happens.
    p.SendMessage(WM_COMMAND, 1478, 0);
    EXPECT_TRUE(g_listsBoxes.empty());

    // The panel's own menu offers it; chosen there it reaches the checks
    // (the symbol is not tradable here, so the refusal box shows).
    auto menu = p.BuildGuaDanMenu();
    bool offered = false;
    for (int i = 0; i < menu->GetItemCount(); ++i) offered = offered || menu->GetItem(i)->nId == 1478;
    EXPECT_TRUE(offered);
    p.RunIndentCommand(1478, true);
    EXPECT_EQ(g_listsBoxes.size(), 1u);
}

// A cancel asks its question only after a toolkit dialog left open is gone;
// the program's own trade dialogs stay, and a declined cancel sends nothing.
QDialog* g_cancelForeign = nullptr;
CWnd* g_cancelTicket = nullptr;
bool g_foreignShownAtBox = false, g_ticketShownAtBox = false;
int CancelBoxHook(const CString& text, UINT)
{
    g_listsBoxes.push_back(text);
    g_foreignShownAtBox = g_foreignShownAtBox || g_cancelForeign->isVisible();
    g_ticketShownAtBox = g_cancelTicket->IsWindowVisible();
    return 2;
}

TEST_F(PanelListsTest, ForeignDialogsEndBeforeACancelIsAsked)
{
    CDlgIndent& p = *f.panel;
    const RAVN5_DATA_ORDER order = Order(61, "XAUUSD", 1, 2, 1990.0, 1.0);
    p.InsertOrderList(order);
    QDialog print;
    print.setModal(true);
    g_cancelForeign = &print;
    g_cancelTicket = GetOrderTicket();
    ASSERT_NE(g_cancelTicket, nullptr);
    g_cancelTicket->ShowWindow(SW_SHOW);
    g_foreignShownAtBox = false;
    SetMessageBoxAnswerHook(CancelBoxHook);
    print.show();
    p.CancelOrderConfirmed(order, true);
    ASSERT_EQ(g_listsBoxes.size(), 1u);
    EXPECT_EQ(g_listsBoxes[0], LoadLangText(31015));
    EXPECT_EQ(p.m_nCancelsSent, 0);

    print.show();
    p.CancelAllOrders();
    ASSERT_EQ(g_listsBoxes.size(), 2u);
    EXPECT_EQ(g_listsBoxes[1], LoadLangText(63000));
    EXPECT_FALSE(g_foreignShownAtBox);
    EXPECT_TRUE(g_ticketShownAtBox);
    DestroyOrderTicket();
}

TEST_F(PanelListsTest, MenusAndButtonsRefuseWhatTheyCannotActOn)
{
    CDlgIndent& p = *f.panel;
    int tracked = 0;
    SetIndentMenuTracker([&](CPngMenu&, CWnd*) {
        ++tracked;
        return UINT(0);
    });
    p.InsertOrderList(Order(51, "XAUUSD", 1, 2, 1990.0, 1.0));
    // Header row, a filled order (status 2), a disabled product: no menu.
    p.OnGuaDanRClick(0, 0);
    RAVN5_DATA_ORDER filled = *f.store->FindOrder(51);
    filled.Status = 2;
    f.store->AddOrUpdateOrder(&filled);
    p.OnGuaDanRClick(1, 0);
    EXPECT_EQ(tracked, 0);
    EXPECT_TRUE(g_listsBoxes.empty());
    filled.Status = 1;
    f.store->AddOrUpdateOrder(&filled);
    f.gold->pSymbol->Enable = 0;
    p.OnGuaDanRClick(1, 0);
    EXPECT_EQ(tracked, 0);
    ASSERT_EQ(g_listsBoxes.size(), 1u);
    EXPECT_EQ(g_listsBoxes[0], LoadLangText(16057));

    // Buttons without a selected row tell the user.
    g_listsBoxes.clear();
    p.SendMessage(WM_INDENT_CLOSEPOS, 0, 0);
    p.SendMessage(WM_INDENT_MODIFYORDER, 0, 0);
    p.SendMessage(WM_INDENT_CANCELORDER, 0, 0);
    ASSERT_EQ(g_listsBoxes.size(), 3u);
    EXPECT_EQ(g_listsBoxes[0], LoadLangText(29261));
    EXPECT_EQ(g_listsBoxes[1], LoadLangText(46153));
    EXPECT_EQ(g_listsBoxes[2], LoadLangText(46144));

    // A cancel confirmed with Cancel uses no request number.
    const DWORD before = g_nRequestCounter;
    p.CancelOrderConfirmed(filled, true);
    EXPECT_EQ(g_nRequestCounter, before);
    EXPECT_EQ(p.m_nCancelsSent, 0);
}

// Opened first in the white skin, the summary is in the white skin's colours
// (no dark cells).
TEST_F(PanelListsTest, AccountSummaryOpensInTheSkinsColours)
{
    CColorManager* colours = CColorManager::GetInstance();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int skin = habit->GetTheme();
    habit->SetTheme(1);
    CDlgAccount dlg;
    ASSERT_TRUE(dlg.Create(IDD_ACCOUNT_SUMMARY, &f.parent));
    const COLORREF back = colours->GetColor(167);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(dlg.m_grid.GetItemBkColour(r, c), back) << r << "," << c;
    habit->SetTheme(skin);
}

TEST_F(PanelListsTest, AccountSummaryShowsDashesUntilLoggedInAndIgnoresEnter)
{
    tagTradeUserInfo user;
    user.uID = 4321;
    f.store->SetUser(user);
    CDlgAccount dlg;
    ASSERT_TRUE(dlg.Create(IDD_ACCOUNT_SUMMARY, &f.parent));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.m_grid.GetItemText(0, 1), CString(u"4321"));
    for (auto [r, c] : {std::pair{1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 3}, {4, 1}, {4, 3}})
        EXPECT_EQ(dlg.m_grid.GetItemText(r, c), CString(u"---")) << r << "," << c;

    SetIndentLoginProbe([] { return true; });
    RAVN5_ACCOUNT_INFO acc;
    acc.Balance = 1000;
    acc.Margin = 0.000001;
    f.store->SetCurrentAccount(acc);
    dlg.SendMessage(WM_USER + 1, 174, 0);
    EXPECT_EQ(dlg.m_grid.GetItemText(2, 3), CString(u"0.00"));
    EXPECT_EQ(dlg.m_grid.GetItemText(4, 3), CString(u"---"));
    acc.Margin = 200;
    f.store->SetCurrentAccount(acc);
    dlg.UpdateAccountValues();
    EXPECT_EQ(dlg.m_grid.GetItemText(4, 3), FormatMarginLevel(1000, 0, 200));

    // Enter is swallowed, and the dialog's OK does not end it; a message
    // that merely carries 13 is not the Enter key.
    MSG enter{dlg.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    MSG other{dlg.m_hWnd, WM_COMMAND, 13, 0, 0, {}};
    EXPECT_TRUE(dlg.PreTranslateMessage(&enter));
    EXPECT_FALSE(dlg.PreTranslateMessage(&other));
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(dlg.IsWindowVisible());
}

} // namespace
