// Holding rows without a dealer: margin rounding, linking, request matching.
#include "RecordingTradeWindows.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeResults.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"
#include "platform/TradeProtocol.h"

#include <gtest/gtest.h>

namespace {

class TradeResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTradeData::DestroyInstance();
        store = CTradeData::GetInstance();
        auto symbol = std::make_shared<RAVN5_DATA_SYMBOL>();
        symbol->id = 1;
        symbol->Name = u"XAUUSD";
        symbol->Source = u"XAU";
        symbol->DipName = u"XAUUSD";
        symbol->Digits = 2;
        symbol->Contract = 100;
        symbol->marginInitial = 1000;
        symbol->strBaseCurrency_ = u"XAU";
        symbol->strProfitCurrency_ = u"USD";
        product = std::make_shared<tagTradeProduct>();
        product->strTradeName = "XAUUSD";
        product->strSourceName = "XAU";
        product->strDisplayName = u"XAUUSD";
        product->pSymbol = symbol;
        store->MapProduct(product);
    }
    void TearDown() override { CTradeData::DestroyInstance(); }

    std::shared_ptr<RAVN5_CHICANG_INDENT> Row(DWORD id, double lots)
    {
        _st_Data2_Pos p;
        p.posid = id;
        p.Symbol = u"XAUUSD";
        p.volume = lots;
        p.dr = 1;
        p.price = 2000;
        return CTradeResults::BuildRow(p);
    }

    testsupport::TempAppFolder app;
    CTradeData* store = nullptr;
    std::shared_ptr<tagTradeProduct> product;
};

TEST_F(TradeResultsTest, MarginCountsLotsInHundredthsHalvesAwayFromZero)
{
    struct Case
    {
        double lots;
        double margin;
    };
    for (const Case& c : {Case{1.125, 1130}, Case{-1.125, -1130}, Case{0.004, 0}, Case{0.005, 10}, Case{2, 2000}}) {
        auto row = Row(7, c.lots);
        ASSERT_EQ(row->pProduct.lock(), product);
        EXPECT_DOUBLE_EQ(CTradeResults::RecalcRowMargin(*row), c.margin) << c.lots;
    }
    // Without a product: no margin, no profit, nothing thrown.
    auto orphan = Row(8, 1);
    orphan->pProduct.reset();
    EXPECT_EQ(CTradeResults::RecalcRowMargin(*orphan), 0);
    EXPECT_EQ(CTradeResults::RecaleChicangProfit(*orphan), 0);
}

TEST_F(TradeResultsTest, RowsAreLinkedOnceAndTotalsFollowThem)
{
    auto a = Row(1, 1.0), b = Row(2, 0.5);
    a->pProduct.reset();
    b->pProduct.reset();
    store->AddHoldingRow(a);
    store->AddHoldingRow(b);
    CGoldTraderDlg dlg;
    dlg.LinkHoldingRowsToProducts();
    dlg.LinkHoldingRowsToProducts();
    EXPECT_EQ(product->holdingRows.size(), 2u);
    EXPECT_EQ(product->nHoldingCount, 2);

    product->dBuyPrice = 2010;
    product->dSellPrice = 2009;
    const double net = CTradeResults::RecalcRowsOfQuote(*product, 0);
    EXPECT_DOUBLE_EQ(net, a->netResult + b->netResult);
    EXPECT_GT(a->profit, 0);
    EXPECT_DOUBLE_EQ(store->m_dHoldingNetTotal, net);
    EXPECT_DOUBLE_EQ(store->m_dHoldingMarginTotal, 1000 + 500);
    EXPECT_DOUBLE_EQ(store->FindSymbolPositionTotals("XAUUSD")->buyLots, 1.5);
}

TEST_F(TradeResultsTest, ASecondReplyForTheSameRequestOnlyUpdatesTheStore)
{
    RecordingTradeWindows windows;
    ScopedTradeWindows installed(&windows);
    CGoldTraderDlg dlg;
    CTradeResults& results = dlg.GetResults();
    store->AddRequest({500, REQ_PENDING_ORDER, &windows.ticket});
    RAVN5_DATA_ORDER o;
    o.id = 9;
    o.seq = 500;
    o.Symbol = u"XAUUSD";
    o.Type = tradeproto::kOrderLimit;
    o.Status = tradeproto::kOrderPlaced;
    results.OnOrderAdd(o);
    results.OnOrderAdd(o);
    EXPECT_EQ(windows.orderResults.size(), 1u); // the ticket hears once
    EXPECT_EQ(windows.paneOrders.size(), 2u); // the pane each time
    // A refusal whose request is unknown and that no dialog waits for
    // reaches nobody.
    results.OnSimpleResponse(tradeproto::kReqPendOrder, 77, tradeproto::kRetNoMoney, "50% off", 12345);
    EXPECT_TRUE(windows.failures.empty());
    store->AwaitOrder(77, {&windows.flash, REQ_FLASH_ORDER});
    windows.waitsFor[TD_FLASH] = 77;
    results.OnSimpleResponse(tradeproto::kReqPendOrder, 77, tradeproto::kRetNoMoney, "50% off", 12345);
    ASSERT_EQ(windows.failures.size(), 1u);
    EXPECT_EQ(windows.failures[0].first, static_cast<int>(REQ_FLASH_ORDER));
}

TEST_F(TradeResultsTest, StopsRequestOutlivesItsSuccessReplyUntilThePositionArrives)
{
    RecordingTradeWindows windows;
    ScopedTradeWindows installed(&windows);
    CGoldTraderDlg dlg;
    CTradeResults& results = dlg.GetResults();
    auto row = Row(31, 1.0);
    store->AddHoldingRow(row);
    store->AddRequest({600, REQ_STOP_LOSS_WIN, &windows.stops});
    // The gateway answers first, then pushes the changed position.
    results.OnSimpleResponse(tradeproto::kReqUpdatePosition, 31, tradeproto::kRetOk, "", 600);
    EXPECT_NE(store->FindRequest(600), nullptr);
    _st_Data2_Pos p;
    p.posid = 31;
    p.Symbol = u"XAUUSD";
    p.volume = 1.0;
    p.dr = 1;
    p.price = 2000;
    p.sl = 1990;
    p.Status = 1;
    results.OnPositionUpdate(p, 600);
    ASSERT_EQ(windows.positionResults.size(), 1u);
    EXPECT_EQ(windows.positionResults[0].first, TD_STOPS);
    EXPECT_EQ(store->FindRequest(600), nullptr);
    // A refusal ends the request at once and tells the dialog.
    store->AddRequest({601, REQ_STOP_LOSS_WIN, &windows.stops});
    results.OnSimpleResponse(tradeproto::kReqUpdatePosition, 31, tradeproto::kRetInvalidStops, "", 601);
    EXPECT_EQ(store->FindRequest(601), nullptr);
    ASSERT_EQ(windows.failures.size(), 1u);
    EXPECT_EQ(windows.failures[0].first, static_cast<int>(REQ_STOP_LOSS_WIN));
}

// A market close that the system refuses reaches its dialog and adds one
// refusal line, worded by the program like every other refusal.
TEST_F(TradeResultsTest, ARefusedMarketCloseIsOneWordedRefusal)
{
    RecordingTradeWindows windows;
    ScopedTradeWindows installed(&windows);
    CGoldTraderDlg dlg;
    store->AwaitPosition(51, {&windows.close, REQ_MARKET_CLOSE});
    windows.waitsFor[TD_CLOSE] = 51;
    dlg.GetResults().OnOrderSystem(51, tradeproto::kRetNoMoney, "");
    ASSERT_EQ(windows.failures.size(), 1u);
    EXPECT_EQ(windows.failures[0], std::make_pair(static_cast<int>(REQ_MARKET_CLOSE), DWORD(tradeproto::kRetNoMoney)));
    ASSERT_EQ(windows.events.size(), 1u);
    EXPECT_EQ(windows.events[0], TE_FAILURE);
}

// After a login the positions pane comes back as the user left it: closed
// stays closed, else floating or docked.
TEST_F(TradeResultsTest, TheLoginRestoresThePositionsPaneAsTheUserLeftIt)
{
    RecordingTradeWindows windows;
    ScopedTradeWindows installed(&windows);
    CGoldTraderDlg dlg;
    ASSERT_TRUE(dlg.CreateMessageWindow());
    dlg.SendMessage(WM_TRADE_RESTORE_PANE, 0, 0);
    EXPECT_TRUE(windows.paneContainerPosts.empty()); // no panel yet
    windows.hasPositionsPanel = true;
    // The settings live in the user's folder.
    CConfig::GetInstance()->m_strUserName = u"trader01";
    const struct
    {
        int closed, floating;
        std::vector<int> posts;
    } rows[] = {{0, 0, {2}}, {0, 1, {1}}, {1, 1, {}}};
    for (const auto& r : rows) {
        SetUserSettingInt(u"IndentInfo", u"ClosePane", r.closed);
        SetUserSettingInt(u"IndentInfo", u"FloatPane", r.floating);
        windows.paneContainerPosts.clear();
        dlg.SendMessage(WM_TRADE_RESTORE_PANE, 0, 0);
        EXPECT_EQ(windows.paneContainerPosts, r.posts) << r.closed << r.floating;
    }
    CConfig::GetInstance()->m_strUserName.Empty();
}

// Each answer goes to whoever sent the request, whichever dialog is in
// front: by request number, then by the order or position id it carries.
TEST_F(TradeResultsTest, AnswersReachTheirAskerWhicheverWindowIsInFront)
{
    RecordingTradeWindows windows;
    ScopedTradeWindows installed(&windows);
    windows.visible[TD_CLOSE] = true; // another dialog is in front
    CGoldTraderDlg dlg;
    CTradeResults& results = dlg.GetResults();

    store->AddRequest({700, REQ_MARKET_ORDER, &windows.ticket});
    RAVN5_DATA_ORDER o;
    o.id = 41;
    o.seq = 700;
    o.Symbol = u"XAUUSD";
    o.Type = tradeproto::kOrderMarket;
    o.volume = 1;
    results.OnOrderAdd(o);
    ASSERT_EQ(windows.orderResults.size(), 1u);
    EXPECT_EQ(windows.orderResults[0].dialog, TD_TICKET);
    EXPECT_EQ(store->FindRequest(700), nullptr);

    // The position names the order, not the request: it reaches the ticket
    // while the ticket still waits for that order, and nobody after that.
    _st_Data2_Pos p;
    p.posid = 51;
    p.OrderID = 41;
    p.Symbol = u"XAUUSD";
    p.volume = 1;
    p.dr = 1;
    p.price = 2000;
    p.Status = 1;
    windows.waitsFor[TD_TICKET] = 41;
    results.OnPositionAdd(p);
    ASSERT_EQ(windows.positionResults.size(), 1u);
    EXPECT_EQ(windows.positionResults[0].first, TD_TICKET);

    // A close from a hidden close dialog: the position's close overtakes
    // the close order's own answer, and the deal follows; both reach it.
    windows.visible[TD_CLOSE] = false;
    windows.waitsFor[TD_TICKET] = 0;
    windows.waitsFor[TD_CLOSE] = 51;
    store->AddRequest({701, REQ_MARKET_CLOSE, &windows.close, 51});
    p.Status = 2;
    results.OnPositionUpdate(p, 0);
    ASSERT_EQ(windows.positionResults.size(), 2u);
    EXPECT_EQ(windows.positionResults[1].first, TD_CLOSE);
    RAVN5_DATA_DEAL d;
    d.posid = 51;
    d.Symbol = u"XAUUSD";
    d.Reason = tradeproto::kDealMarketClose;
    results.OnDealAdded(d, 701);
    ASSERT_EQ(windows.closeDeals.size(), 1u);
    EXPECT_EQ(windows.closeDeals[0], std::make_pair(TD_CLOSE, DWORD(51)));

    // A refusal reaches its asker even with no dialog shown at all.
    store->AddRequest({702, REQ_PENDING_ORDER, &windows.ticket});
    results.OnSimpleResponse(tradeproto::kReqPendOrder, 0, tradeproto::kRetNoMoney, "", 702);
    ASSERT_EQ(windows.failures.size(), 1u);
    EXPECT_EQ(windows.failures[0], std::make_pair(static_cast<int>(REQ_PENDING_ORDER), DWORD(tradeproto::kRetNoMoney)));
}

} // namespace
