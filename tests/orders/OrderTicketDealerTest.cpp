// The order ticket against the demo dealer: the trading controller logged in,
// the ticket installed as the program installs it, orders submitted through
// the ticket and answered by the dealer.
#include "OrdersDealerFixture.h"
#include "core/UserUsageHabit.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "marketdata/State.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgWaiting.h"
#include "orders/TradeEntry.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "shell/TradePaneContainer.h"
#include "orders/OrderFeedback.h"
#include "orders/OrderTicketEntry.h"
#include "shell/MessageBoxes.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeDialogRequests.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeTexts.h"
#include "win/AppFolder.h"
#include "win/TextCensus.h"
#include "platform/ClientStore.h"
#include "platform/TextRes.h"
#include "platform/TradeProtocol.h"

#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <set>

using namespace testsupport;

BEGIN_MESSAGE_MAP(CodeObserver, CWnd)
ON_MESSAGE(WM_USER + 1, OnCode)
END_MESSAGE_MAP()

class OrderTicketDealerTest : public OrdersDealerTest<COrderWindows>
{
protected:
    // Opens the ticket on gold with the given prices (the dealer's walk starts
    // at 2350: a limit far below and a stop far above always stand).
    CDlgOdd* Open(BYTE direction, int mode, double ask = 2350.50, double bid = 2350.00)
    {
        windows.OnQuoteUpdate(Quote("XAUUSD", bid, ask, bid));
        tagOddOpenParam param;
        param.strSymbol = "XAUUSD";
        param.bDirection = direction;
        param.nMode = mode;
        windows.OpenOrderTicket(param);
        CDlgOdd* t = FindOrderTicket();
        EXPECT_TRUE(t && t->IsWindowVisible());
        return t;
    }
    bool WaitResult(CDlgOdd* t, int timeoutMs = kEventWaitMs)
    {
        return WaitUntil([&] { return t->m_nSubmitState == 2; }, timeoutMs);
    }
    static void Type(CEdit& e, const char16_t* text) { e.SetWindowText(text); }

};

// The ticket's margin line comes from the symbol list's per-lot margin,
// found through the product's quote code, and matches what the dealer holds
// once the order is filled.
TEST_F(OrderTicketDealerTest, MarginLineIsTheDealersMarginForTheLots)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(gold && gold->pSymbol);
    EXPECT_EQ(gold->nQuoteCodeId, TradeCodeStringToInt("101"));
    CDlgOdd* t = Open(1, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_nQuoteCode, gold->nQuoteCodeId);
    Type(t->m_editLots, u"0.50");
    const double half = t->CurrentMargin();
    EXPECT_GT(half, 0);
    Type(t->m_editLots, u"1.00");
    EXPECT_DOUBLE_EQ(t->CurrentMargin(), 2 * half);
    const double before = store->GetCurrentAccount().Margin;
    t->SendMessage(WM_ODD_SUBMIT);
    ASSERT_TRUE(WaitResult(t));
    ASSERT_EQ(t->m_nLastResult, 0);
    EXPECT_TRUE(WaitUntil([&] { return store->GetCurrentAccount().Margin > before; }, kEventWaitMs));
    EXPECT_NEAR(store->GetCurrentAccount().Margin - before, 2 * half, 0.005);
}

// In a tiered-margin group the ticket's margin counts the lots already held on
// the order's side only: one lot bought, another buy adds the upper tier's
// price, a sell pays the first tier as the sell side holds nothing.
TEST_F(OrderTicketDealerTest, TieredMarginLineCountsOnlyTheOrdersSide)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(gold && gold->pSymbol);
    CDlgOdd* t = Open(1, 0);
    ASSERT_TRUE(t);
    Type(t->m_editLots, u"1.00");
    t->SendMessage(WM_ODD_SUBMIT);
    ASSERT_TRUE(WaitResult(t));
    ASSERT_EQ(t->m_nLastResult, 0);
    ASSERT_TRUE(WaitUntil([&] { return !gold->holdingRows.empty(); }, kEventWaitMs));

    RAVN5_GROUP_INFO group = store->GetGroup();
    group.Currency = u"USD";
    group.LevelMargin = 1;
    store->SetGroup(group);
    RAVN5_SYMBOL_MARGIN_LEVEL low, high;
    low.uID = 9001;
    high.uID = 9002;
    low.symbolid = high.symbolid = gold->pSymbol->id;
    low.RangeMin = 0;
    low.rangeMax = high.RangeMin = 1;
    high.rangeMax = 100;
    low.MarginInit = 300;
    high.MarginInit = 120;
    // Two tiers of our own in place of the dealer's, whose first tier is wider
    // than anything the demo account can hold.
    store->DeleteSymbolMarginLevels(gold->pSymbol->id);
    store->AddMarginLevels(TRUE, {low, high});

    for (auto [dir, margin] : {std::pair{BYTE(1), 120.0}, std::pair{BYTE(2), 300.0}}) {
        t = Open(dir, 0);
        ASSERT_TRUE(t);
        Type(t->m_editLots, u"1.00");
        EXPECT_DOUBLE_EQ(t->CurrentMargin(), margin) << "direction " << int(dir);
    }
}

// The one-click panel finds the order's product by its trade symbol and
// checks the lots against it before anything is sent.
TEST_F(OrderTicketDealerTest, OneClickPanelChecksLotsOfTheOrdersProduct)
{
    Login();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(gold && gold->pSymbol);
    RAVN5_DATA_ORDER o;
    o.Symbol = u"XAUUSD";
    o.dr = 1;
    o.Type = tradeproto::kOrderMarket;
    o.volume = gold->pSymbol->MaxVolume + 1;
    const DWORD before = g_nRequestCounter;
    OrdersShownBoxes().clear();
    EXPECT_FALSE(FlashPanelSendOrder(o));
    EXPECT_EQ(g_nRequestCounter, before);
    ASSERT_EQ(OrdersShownBoxes().size(), 1u);
    EXPECT_GE(OrdersShownBoxes()[0].Find(LoadLangText(40409)), 0) << OrdersShownBoxes()[0].ToUtf8();
}

TEST_F(OrderTicketDealerTest, MarketBuyAndSellOpenPositionsWithResultSoundJournalAndDefaults)
{
    WriteFile(app.file("openoutput.txt"), "");
    Login();
    CTradeData* store = CTradeData::GetInstance();
    for (BYTE dir : {BYTE(1), BYTE(2)}) {
        CDlgOdd* t = Open(dir, 0);
        ASSERT_TRUE(t);
        Type(t->m_editLots, u"0.30");
        // The button posts its message; Enter (OnOK) takes the same way.
        t->SendMessage(WM_ODD_SUBMIT);
        EXPECT_EQ(t->m_nSubmitState, 1);
        EXPECT_EQ(t->GetButtonText(WM_ODD_PROGRESS), CString(u"提交中.  "));
        ASSERT_TRUE(WaitResult(t)) << "no answer for direction " << int(dir);
        EXPECT_EQ(t->m_nLastResult, 0);
        EXPECT_EQ(t->m_bLastOk, 1);
        EXPECT_EQ(t->m_result.dr, dir);
        EXPECT_DOUBLE_EQ(t->m_result.lots, 0.30);
        // The success panel: product, direction, lots and the open price.
        const CString result = t->GetResultText();
        EXPECT_GE(result.Find(LoadLangText(dir == 1 ? 12033 : 12036)), 0) << result.ToUtf8();
        EXPECT_GE(result.Find(u"0.30 @ "), 0) << result.ToUtf8();
        EXPECT_EQ(result.Find(LoadLangText(46198)), 0) << result.ToUtf8(); // the market header first
        EXPECT_EQ(result.Find(LoadLangText(30162)), -1); // no stops, no stops line
        if (const char* out = std::getenv("RAVN5_TICKET_SHOTS"))
            t->GetWidget()->grab().toImage().save(QString(out) + "/ticket_success.png");
        EXPECT_EQ(t->m_orderSent.Type, tradeproto::kOrderMarket);
        EXPECT_EQ(t->m_orderSent.dr, dir);
        EXPECT_EQ(store->FindRequest(t->m_orderSent.seq), nullptr);
        // The next tick shows the result buttons.
        ASSERT_TRUE(WaitUntil([&] { return t->GetButtonText(IDC_ODD_SUBMIT) == LoadLangText(61542); }));
        EXPECT_EQ(t->GetButtonText(IDC_ODD_SECOND), LoadLangText(61533));
        // Continue: the form again, for the next order.
        t->SendMessage(WM_ODD_SUBMIT);
        EXPECT_EQ(t->m_nSubmitState, 0);
        EXPECT_TRUE(t->IsWindowVisible());
        t->OnCancel();
    }
    EXPECT_EQ(store->GetHoldingRows().size(), 2u);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_GE(sounds[0].Find(u"sound/deal_build.wav"), 0);
    EXPECT_EQ(GetTradeStartParam()->nCurrentSound, kSoundDealBuild);
    const std::string journal = ReadFile(app.file("output.txt"));
    // The journal holds the last order only: its line, then the lists, each
    // naming the trade account by its number (not the login name).
    const std::string account = "交易账号=\"" + std::to_string(store->GetCurrentAccount().AccID) + "\"";
    const size_t open = journal.find("交易简述：市价开仓成功," + account);
    ASSERT_NE(open, std::string::npos) << journal;
    EXPECT_EQ(journal.find("市价开仓成功", journal.find("市价开仓成功") + 1), std::string::npos) << journal;
    EXPECT_NE(journal.find("方向=\"Sell\""), std::string::npos) << journal;
    EXPECT_NE(journal.find("交易简述：仓位动态-持仓," + account, open), std::string::npos) << journal;
    EXPECT_EQ(journal.find("demo01"), std::string::npos) << journal;
    // The lots and the range of the last market order are remembered.
    const tagOddDefaultsPair d = ReadOrderDefaults("XAUUSD");
    EXPECT_EQ(d.market.strLots, CString(u"0.30"));
    EXPECT_EQ(d.market.strPriceOrRange, CString(u"0"));
    // The next ticket offers the product the lots every window offers it:
    // the accepted order's, and the fixed lots once that switch is on.
    CDlgOdd* next = Open(1, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_editLots.GetWindowTextString(), CString(u"0.30"));
    next->OnCancel();
    ASSERT_TRUE(CTradeSettings::GetInstance()->SetFixedLots(true, 0.5));
    next = Open(1, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_editLots.GetWindowTextString(), CString(u"0.50"));
    next->OnCancel();
    CTradeSettings::GetInstance()->SetFixedLots(false, 0);
}

TEST_F(OrderTicketDealerTest, LimitAndStopOrdersThenModifyAndCancel)
{
    WriteFile(app.file("openoutput.txt"), "");
    Login();
    CTradeData* store = CTradeData::GetInstance();
    struct Case
    {
        int type;
        const char16_t* price;
        BYTE typeByte, dir;
    } cases[] = {
        {0, u"1000.00", tradeproto::kOrderLimit, 1},
        {3, u"1000.00", tradeproto::kOrderStop, 2},
        {1, u"5000.00", tradeproto::kOrderLimit, 2},
        {2, u"5000.00", tradeproto::kOrderStop, 1},
    };
    for (const Case& c : cases) {
        CDlgOdd* t = Open(1, 1);
        ASSERT_TRUE(t);
        t->SetPendingType(c.type);
        Type(t->m_editPrice, c.price);
        Type(t->m_editLots, u"0.10");
        t->SetValidity(1);
        t->OnSubmit();
        ASSERT_TRUE(WaitResult(t)) << c.type;
        EXPECT_EQ(t->m_nLastResult, 0) << c.type << " " << GetTradeErrorText(t->m_nLastResult).ToUtf8();
        EXPECT_EQ(t->m_orderSent.Type, c.typeByte);
        EXPECT_EQ(t->m_orderSent.dr, c.dir);
        EXPECT_EQ(t->m_orderSent.validity, 1);
        EXPECT_GE(t->GetResultText().Find(u"0.10 @ " + CString(c.price)), 0) << t->GetResultText().ToUtf8();
        // A pending result names the placed order and its (unset) stops.
        EXPECT_EQ(t->GetResultText().Find(LoadLangText(46204)), 0);
        // Its buttons show their English words whole ("View pending orders").
        EXPECT_TRUE(ButtonTextFits(t->m_btnSubmit)) << t->m_btnSubmit.GetWindowTextString().ToUtf8();
        EXPECT_TRUE(ButtonTextFits(t->m_btnSecond)) << t->m_btnSecond.GetWindowTextString().ToUtf8();
        EXPECT_GE(t->GetResultText().Find(LoadLangText(30162) + u": " + LoadLangText(43141)), 0);
        t->CloseAfterResult();
    }
    ASSERT_EQ(store->GetOrders().size(), 4u);
    EXPECT_EQ(sounds.size(), 4u);
    const std::string journal = ReadFile(app.file("output.txt"));
    // Only the last order: its line, the panel's pending-order line and its
    // event line, each naming the trade account by its number.
    const std::string account = "交易账号=\"" + std::to_string(store->GetCurrentAccount().AccID) + "\"";
    const DWORD lastId = FindOrderTicket()->m_result.strID.IsEmpty()
        ? 0
        : static_cast<DWORD>(std::stoul(FindOrderTicket()->m_result.strID.ToUtf8()));
    const size_t placed = journal.find("交易简述：挂单成功," + account + ",订单号=\"" + std::to_string(lastId) + "\"");
    ASSERT_NE(placed, std::string::npos) << journal;
    EXPECT_EQ(journal.find("挂单成功", journal.find("挂单成功") + 1), std::string::npos) << journal;
    const size_t detail = journal.find("\r\n", placed) + 2;
    EXPECT_EQ(journal.find("交易简述：仓位动态-挂单," + account), journal.find("交易简述：", detail)) << journal;
    const size_t event = journal.find("\r\n", detail) + 2;
    EXPECT_EQ(journal.find("交易简述：仓位动态-实时动态," + account), journal.find("交易简述：", event)) << journal;
    EXPECT_EQ(journal.find("\r\n", event) + 2, journal.size()) << journal;

    // Modify the buy limit: a new price is sent with kind 4 and the store follows.
    auto order = store->GetOrders().begin()->second;
    ASSERT_TRUE(order);
    windows.OpenModifyOrder(*order, -1);
    CDlgOdd* t = FindOrderTicket();
    EXPECT_EQ(t->m_bModify, 1);
    EXPECT_FALSE(t->m_editLots.IsWindowEnabled());
    // Unchanged: refused with 46180 and nothing sent.
    const DWORD before = g_nRequestCounter;
    t->OnSubmit();
    EXPECT_EQ(g_nRequestCounter, before);
    ASSERT_FALSE(OrdersShownBoxes().empty());
    EXPECT_EQ(OrdersShownBoxes().back(), LoadLangText(46180));
    Type(t->m_editPrice, u"1001.00");
    t->OnSubmit();
    ASSERT_TRUE(WaitResult(t));
    EXPECT_EQ(t->m_nLastResult, 0);
    EXPECT_EQ(t->m_orderSent.id, order->id);
    EXPECT_EQ(t->m_orderSent.OrderRef, order->id);
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(store->FindOrder(order->id)->price - 1001.0) < 1e-6; }));
    ASSERT_TRUE(WaitUntil([&] { return t->GetButtonText(IDC_ODD_SECOND) == LoadLangText(61539); }));
    EXPECT_EQ(t->GetButtonText(IDC_ODD_SUBMIT), LoadLangText(61533).Left(2));

    // Cancel through the session request of the trade dialogs.
    const DWORD seq = NextRequestNumber();
    store->AddRequest({seq, REQ_CANCEL_ORDER});
    ASSERT_TRUE(SendCancelOrder(order->id, store->GetCurrentAccount().AccID, seq, store->GetGroupID()));
    EXPECT_TRUE(WaitUntil([&] { return !store->FindOrder(order->id); }));
    EXPECT_EQ(store->FindRequest(seq), nullptr);
    // The journal then holds the cancellation alone: its event line.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string now = ReadFile(app.file("output.txt"));
        const size_t at = now.find("交易简述：仓位动态-实时动态," + account);
        return at != std::string::npos && now.find("交易简述：") == at && now.find("\r\n") + 2 == now.size();
    })) << ReadFile(app.file("output.txt"));
}

TEST_F(OrderTicketDealerTest, DealerRefusalsShowTheirTextsWithoutDealSound)
{
    Login(u"demo02", u"Demo#2025"); // 1,000 of balance
    CConfig::GetInstance()->SetDemo(false);
    int deposits = 0;
    tagOddHooks h;
    h.openDeposit = [&] { ++deposits; };
    SetOrderTicketHooks(h);
    CTradeData* store = CTradeData::GetInstance();
    auto product = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(product && product->pSymbol);
    struct Case
    {
        const char* what;
        double ask, bid;
        const char16_t* lots;
        WORD range;
        const char16_t* sl;
        int code;
    } cases[] = {
        // 10 lots of gold need far more margin than the account has.
        {"no funds", 2350.5, 2350.0, u"10.00", 0, nullptr, tradeproto::kRetNoMoney},
        // The client saw 100.00: the market is far from it.
        {"price moved", 100.5, 100.0, u"0.01", 5, nullptr, tradeproto::kRetPriceChanged},
        // A buy's stop-loss above the dealer's price (though below the price the client saw).
        {"bad stops", 9000.5, 9000.0, u"0.01", 0, u"5000.00", tradeproto::kRetInvalidStops},
    };
    for (const Case& c : cases) {
        product->pSymbol->uRange_ = c.range;
        CDlgOdd* t = Open(1, 0, c.ask, c.bid);
        Type(t->m_editLots, c.lots);
        if (c.sl) {
            t->SetStopLossBox(true);
            Type(t->m_editStopLoss, c.sl);
        }
        t->OnSubmit();
        ASSERT_TRUE(WaitResult(t)) << c.what;
        EXPECT_EQ(t->m_nLastResult, c.code) << c.what;
        EXPECT_EQ(t->m_bLastOk, 0);
        EXPECT_GE(t->GetResultText().Find(GetTradeErrorText(c.code)), 0) << c.what;
        // Refused lots are not remembered: the next ticket, also after a
        // restart, does not offer them again.
        EXPECT_EQ(ReadOrderDefaults("XAUUSD").market.strLots, CString(u"0")) << c.what;
        EXPECT_NE(t->m_defaults.market.strLots, CString(c.lots)) << c.what;
        ASSERT_TRUE(WaitUntil([&] { return t->GetButtonText(IDC_ODD_SUBMIT) == LoadLangText(74006); }));
        if (c.code == tradeproto::kRetNoMoney) {
            // On a real account the second button offers the deposit page,
            // and the ticket stays.
            EXPECT_EQ(t->GetButtonText(IDC_ODD_SECOND), LoadLangText(7072));
            t->OnSecondButton();
            EXPECT_EQ(deposits, 1);
            EXPECT_TRUE(t->IsWindowVisible());
        }
        t->OnSubmit(); // back to the form
        EXPECT_EQ(t->m_nSubmitState, 0);
        t->OnCancel();
    }
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(store->GetHoldingRows().empty());
    h.openDeposit = [] {};
    SetOrderTicketHooks(h);
}

TEST_F(OrderTicketDealerTest, RefusalCodesOfTheGatewayEachShowTheirOwnText)
{
    // Market closed and bad volume cannot be provoked past the client's own
    // checks: the result panel is fed the codes as the controller hands them.
    Login();
    for (int code : {int(tradeproto::kRetMarketClosed), int(tradeproto::kRetInvalidVolume),
                     int(tradeproto::kRetVolumeBelowMin), int(tradeproto::kRetNoRights), 17, 16, 12}) {
        CDlgOdd* t = Open(1, 0);
        t->m_nSubmitState = 1;
        t->m_orderSent.seq = 1;
        t->OnRequestFailed(REQ_MARKET_ORDER, code);
        EXPECT_EQ(t->m_nLastResult, code);
        const CString text = GetTradeErrorText(code);
        EXPECT_FALSE(text.IsEmpty());
        EXPECT_GE(t->GetResultText().Find(text), 0) << code;
        EXPECT_GE(t->GetResultText().Find(LoadLangText(7745)), 0);
        t->CloseAfterResult();
    }
    // The codes' texts differ from one another.
    EXPECT_NE(GetTradeErrorText(14), GetTradeErrorText(16));
    EXPECT_TRUE(sounds.empty());
}

TEST_F(OrderTicketDealerTest, ValidationRefusesBeforeAnythingIsNumberedOrSent)
{
    Login();
    struct Case
    {
        int mode, type;
        const char16_t* price;
        const char16_t* lots;
        const char16_t* sl;
        const char16_t* tp;
        UINT textId; // the box begins with this text
    } cases[] = {
        {1, 0, u"0", u"0.10", nullptr, nullptr, 74005}, // pending price of 0
        {1, 0, u"-1", u"0.10", nullptr, nullptr, 74005},
        {1, 0, u"abc", u"0.10", nullptr, nullptr, 74018}, // letters are not a number, not a price below 0
        {1, 0, u"2340abc", u"0.10", nullptr, nullptr, 74018}, // nor is a number followed by letters
        {0, 0, nullptr, u"0.015", nullptr, nullptr, 31006}, // off the step (0.01)
        {0, 0, nullptr, u"0", nullptr, nullptr, 31006},
        {0, 0, nullptr, u"500", nullptr, nullptr, 31006}, // above the maximum (100)
        {1, 0, u"2351.00", u"0.10", nullptr, nullptr, 63438}, // buy limit above the ask
        {1, 1, u"2349.00", u"0.10", nullptr, nullptr, 63438}, // sell limit below the bid
        {0, 0, nullptr, u"0.10", u"2351.00", nullptr, 63441}, // a buy's stop-loss above the ask
        {0, 0, nullptr, u"0.10", nullptr, u"2300.00", 63447}, // a buy's take-profit below it
        // A ticked stop that is no number above 0 is refused, never sent as
        // "no stop".
        {0, 0, nullptr, u"0.10", u"abc", nullptr, 69009},
        {0, 0, nullptr, u"0.10", u"2300.00x", nullptr, 69009},
        {0, 0, nullptr, u"0.10", u"-5", nullptr, 69009},
        {0, 0, nullptr, u"0.10", nullptr, u"2400x", 69010},
        {1, 0, u"2340.00", u"0.10", u"abc", nullptr, 69009},
    };
    for (const Case& c : cases) {
        CDlgOdd* t = Open(1, c.mode);
        if (c.mode) t->SetPendingType(c.type);
        if (c.price) Type(t->m_editPrice, c.price);
        Type(t->m_editLots, c.lots);
        if (c.sl) {
            t->SetStopLossBox(true);
            Type(t->m_editStopLoss, c.sl);
        }
        if (c.tp) {
            t->SetTakeProfitBox(true);
            Type(t->m_editTakeProfit, c.tp);
        }
        // A stop that is no number shows red while it is typed.
        if (c.textId == 69009 || c.textId == 69010) {
            EXPECT_TRUE(t->IsOutsideRange(c.textId == 69009 ? IDC_ODD_STOPLOSS : IDC_ODD_TAKEPROFIT));
        }
        OrdersShownBoxes().clear();
        const DWORD before = g_nRequestCounter;
        t->OnSubmit();
        EXPECT_EQ(t->m_nSubmitState, 0) << c.textId;
        EXPECT_EQ(g_nRequestCounter, before) << c.textId;
        ASSERT_EQ(OrdersShownBoxes().size(), 1u) << c.textId;
        const CString head = LoadLangText(c.textId);
        if (c.textId == 31006)
            EXPECT_GE(OrdersShownBoxes()[0].Find(u"0.01"), 0) << OrdersShownBoxes()[0].ToUtf8();
        else
            EXPECT_EQ(OrdersShownBoxes()[0].Left(head.GetLength()), head) << OrdersShownBoxes()[0].ToUtf8();
        t->OnCancel();
    }
    // A product without a symbol record is never sent.
    CDlgOdd* t = Open(1, 0);
    t->m_product.bHasSymbol = false;
    const DWORD before = g_nRequestCounter;
    t->OnSubmit();
    EXPECT_EQ(g_nRequestCounter, before);
    EXPECT_EQ(OrdersShownBoxes().back(), LoadLangText(74003));
}

TEST_F(OrderTicketDealerTest, TimeOutCountsFromTheSendAndALateAnswerOnlyLandsOnItsOwnRequest)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    // An order delay as long as the wait is refused before anything is numbered.
    GetTradeStartParam()->nOrderDelay = 2;
    CDlgOdd* t = Open(1, 0);
    t->m_nTimeoutMs = 1500;
    DWORD before = g_nRequestCounter;
    t->OnSubmit();
    EXPECT_EQ(g_nRequestCounter, before);
    EXPECT_EQ(t->m_nSubmitState, 0);
    EXPECT_EQ(OrdersShownBoxes().back(), LoadLangText(74002));

    // With a delay of 1 s the record leaves after a second and the time-out
    // runs from then on: no time-out before the send. The program's clock is
    // the test's from here, so the delay and the time-out come when the test
    // moves it, however busy the machine is.
    testsupport::TestClock clock;
    GetTradeStartParam()->nOrderDelay = 1;
    ASSERT_EQ(::kill(dealer.Pid(), SIGSTOP), 0); // the dealer stops answering
    t->OnSubmit();
    const DWORD first = t->m_orderSent.seq;
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(t->m_bSendPending);
    // The send timer looks at the clock and finds the delay still running.
    t->m_nSendNowTicks = 0;
    ASSERT_TRUE(WaitUntil([&] { return t->m_nSendNowTicks != 0; }, kEventWaitMs));
    EXPECT_TRUE(t->m_bSendPending);
    clock.Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return !t->m_bSendPending; }, kEventWaitMs));
    EXPECT_EQ(t->m_nSubmitState, 1);
    // 1.4 s after the send: past the toolkit's timer, short of the deadline.
    clock.Advance(1400);
    PumpMessages(2000);
    EXPECT_EQ(t->m_nSubmitState, 1) << "timed out before its time";
    clock.Advance(100);
    ASSERT_TRUE(WaitResult(t));
    EXPECT_EQ(t->m_nLastResult, -2);
    ASSERT_TRUE(WaitUntil([&] { return t->GetButtonText(WM_ODD_PROGRESS) == LoadLangText(23711); }));
    EXPECT_GE(t->GetResultText().Find(LoadLangText(7748)), 0);
    EXPECT_TRUE(sounds.empty());
    {
        // The time-out picture beside the title, the explanation's red first line.
        const QImage img = t->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (const char* out = std::getenv("RAVN5_TICKET_SHOTS")) img.save(QString(out) + "/ticket_timeout.png");
        EXPECT_NE(img.pixel(36, 62), qRgb(0x2A, 0x2A, 0x2B));
        bool red = false;
        for (int y = 90; y < 130 && !red; ++y)
            for (int x = 20; x < 400 && !red; ++x) {
                const QColor c = img.pixelColor(x, y);
                red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        EXPECT_TRUE(red);
    }

    // A new submit while the first is unanswered: the first one's answer must
    // not land on it.
    GetTradeStartParam()->nOrderDelay = 0;
    t->OnSubmit(); // leaves the time-out panel
    EXPECT_EQ(t->m_nSubmitState, 0);
    EXPECT_FALSE(t->IsWindowVisible()); // a new order after a time-out closes and re-requests
    t = Open(2, 0);
    t->m_nTimeoutMs = 20000;
    t->OnSubmit();
    const DWORD second = t->m_orderSent.seq;
    ASSERT_GT(second, first);
    EXPECT_EQ(store->FindRequest(first), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !t->m_bSendPending; }, kEventWaitMs));
    ASSERT_EQ(::kill(dealer.Pid(), SIGCONT), 0);
    ASSERT_TRUE(WaitResult(t));
    EXPECT_EQ(t->m_nLastResult, 0);
    // The result is the second order's position (a sell), not the first's buy.
    EXPECT_EQ(t->m_result.dr, 2);
    ASSERT_TRUE(WaitUntil([&] { return store->GetHoldingRows().size() == 2; }));
}

TEST_F(OrderTicketDealerTest, ALateAnswerReplacesTheTimeOutPanel)
{
    Login();
    CDlgOdd* t = Open(1, 0);
    t->m_nTimeoutMs = 500;
    ASSERT_EQ(::kill(dealer.Pid(), SIGSTOP), 0);
    t->OnSubmit();
    ASSERT_TRUE(WaitResult(t));
    EXPECT_EQ(t->m_nLastResult, -2);
    ASSERT_EQ(::kill(dealer.Pid(), SIGCONT), 0);
    ASSERT_TRUE(WaitUntil([&] { return t->m_nLastResult == 0; }, kEventWaitMs));
    EXPECT_EQ(t->m_bLastOk, 1);
    EXPECT_EQ(t->m_result.dr, 1);
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(OrderTicketDealerTest, AGuestCannotSendByAnyPath)
{
    Login();
    CState::s_bGuestLogin = true;
    CDlgOdd* t = Open(1, 0);
    // Only the login button shows.
    EXPECT_FALSE(t->m_btnSubmit.IsWindowVisible());
    EXPECT_FALSE(t->m_btnSecond.IsWindowVisible());
    EXPECT_TRUE(t->m_btnLogin.IsWindowVisible());
    const DWORD before = g_nRequestCounter;
    t->SendMessage(WM_ODD_SUBMIT); // the button's message
    t->OnOK(); // Enter
    t->OnSubmit();
    EXPECT_EQ(g_nRequestCounter, before);
    EXPECT_EQ(t->m_nSubmitState, 0);
    EXPECT_EQ(OrdersShownBoxes().back(), LoadLangText(74001));
    // A submit that began before the guest login never leaves.
    CState::s_bGuestLogin = false;
    t->OnSubmit();
    ASSERT_EQ(t->m_nSubmitState, 1);
    CState::s_bGuestLogin = true;
    ASSERT_TRUE(WaitResult(t));
    EXPECT_NE(t->m_nLastResult, 0);
    EXPECT_TRUE(CTradeData::GetInstance()->GetHoldingRows().empty());
    CState::s_bGuestLogin = false;
}

TEST_F(OrderTicketDealerTest, TheDealerRefusesEveryTradeRequestOfAReadOnlyAccount)
{
    Login(u"guest", u"Guest#2024");
    CTradeData* store = CTradeData::GetInstance();
    RAVN5_DATA_ORDER o;
    o.Symbol = u"XAUUSD";
    o.dr = 1;
    o.Type = tradeproto::kOrderMarket;
    o.volume = 0.01;
    o.AccountID = store->GetCurrentAccount().AccID;
    std::vector<DWORD> seqs;
    for (int i = 0; i < 2; ++i) {
        o.seq = NextRequestNumber();
        store->AddRequest({o.seq, REQ_FLASH_ORDER});
        seqs.push_back(o.seq);
        ASSERT_TRUE(i == 0 ? SendPendOrder(o) : SendUpdateOrder(o));
    }
    _st_Data2_Pos pos;
    pos.posid = 1;
    const DWORD pseq = NextRequestNumber();
    ASSERT_TRUE(SendUpdatePosition(pos, pseq));
    for (DWORD seq : seqs)
        ASSERT_TRUE(WaitUntil([&] { return hooks.ResponseFor(seq) != nullptr; })) << seq;
    ASSERT_TRUE(WaitUntil([&] { return hooks.ResponseFor(pseq) != nullptr; }));
    for (DWORD seq : seqs) EXPECT_EQ(hooks.ResponseFor(seq)->ret, DWORD(tradeproto::kRetNoRights));
    EXPECT_EQ(hooks.ResponseFor(pseq)->ret, DWORD(tradeproto::kRetNoRights));
    EXPECT_TRUE(store->GetHoldingRows().empty());
}

TEST_F(OrderTicketDealerTest, FormOpensForTheDirectionAndPreparesAModification)
{
    Login();
    auto product = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    product->pSymbol->StopLevel = 100; // stops at least 1.00 away
    // A sell opens on sell limit with the price preset at bid + the stop level.
    CDlgOdd* t = Open(2, 1);
    EXPECT_EQ(t->m_bBuy, 0);
    EXPECT_EQ(t->m_nOrderType, 1);
    EXPECT_TRUE(t->m_radioLimitSell.GetCheck());
    EXPECT_FALSE(t->m_radioLimitBuy.GetCheck());
    EXPECT_EQ(t->m_editPrice.GetWindowTextString(), CString(u"2351.00"));

    // Lots down at the minimum keeps it; half a step above it goes to it.
    for (const char16_t* lots : {u"0.01", u"0.015"}) {
        Type(t->m_editLots, lots);
        t->StepField(1, false);
        EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.01"));
    }

    // A sell stop far below, sent after a delay: meanwhile another opening
    // and Esc change nothing.
    t->SetPendingType(3);
    Type(t->m_editPrice, u"1000.00");
    Type(t->m_editLots, u"0.10");
    GetTradeStartParam()->nOrderDelay = 1;
    t->OnSubmit();
    ASSERT_EQ(t->m_nSubmitState, 1);
    tagOddOpenParam buy;
    buy.strSymbol = "XAUUSD";
    buy.bDirection = 1;
    windows.OpenOrderTicket(buy);
    t->OnCancel();
    EXPECT_EQ(t->m_nSubmitState, 1);
    EXPECT_EQ(t->m_bBuy, 0);
    EXPECT_TRUE(t->IsWindowVisible());
    ASSERT_TRUE(WaitResult(t));
    ASSERT_EQ(t->m_nLastResult, 0);
    GetTradeStartParam()->nOrderDelay = 0;
    t->OnSecondButton();
    EXPECT_FALSE(t->IsWindowVisible());

    // Its modification: sell stop checked, the type and lots locked, no stops.
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([&] { return store->GetOrders().size() == 1; }));
    const RAVN5_DATA_ORDER order = *store->GetOrders().begin()->second;
    std::set<CString> drawn;
    StartTextCensus();
    windows.OpenModifyOrder(order, -1);
    EXPECT_EQ(t->m_bModify, 1);
    EXPECT_EQ(t->m_nOrderType, 3);
    // The product box is hidden while modifying: the product's name is
    // written in its place (the row once showed its label alone).
    EXPECT_FALSE(t->m_comboProduct.IsWindowVisible());
    const CString name = CTradeData::GetInstance()->GetShowName("XAUUSD");
    EXPECT_TRUE(WaitUntil([&] {
        t->Invalidate(FALSE);
        for (const CString& text : StopTextCensus()) drawn.insert(text);
        StartTextCensus();
        return drawn.count(name) > 0;
    })) << name.ToUtf8();
    (void)StopTextCensus();
    EXPECT_TRUE(t->m_radioStopSell.GetCheck());
    for (CWnd* w : {static_cast<CWnd*>(&t->m_radioLimitBuy), static_cast<CWnd*>(&t->m_radioLimitSell),
                    static_cast<CWnd*>(&t->m_radioStopBuy), static_cast<CWnd*>(&t->m_radioStopSell),
                    static_cast<CWnd*>(&t->m_editLots)})
        EXPECT_FALSE(w->IsWindowEnabled());
    EXPECT_EQ(t->m_bSlEnabled, 0);
    EXPECT_EQ(t->m_bTpEnabled, 0);
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), LoadLangText(43141));
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), LoadLangText(43141));
    // A dragged price line: the form shows the new price, the ticket's copy
    // keeps the old one, so the change is seen and sent.
    RAVN5_DATA_ORDER dragged = order;
    dragged.price = 990.00;
    windows.OpenModifyOrder(dragged, 4);
    EXPECT_EQ(t->m_editPrice.GetWindowTextString(), CString(u"990.00"));
    ASSERT_TRUE(t->m_pModifyOrder);
    EXPECT_DOUBLE_EQ(t->m_pModifyOrder->price, order.price);
    t->OnSubmit();
    ASSERT_TRUE(WaitResult(t));
    EXPECT_EQ(t->m_nLastResult, 0);
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(store->FindOrder(order.id)->price - 990.0) < 1e-6; }));
}

TEST_F(OrderTicketDealerTest, DefaultStopsLieAtTheStopLevelAndConvertToPointsAndBack)
{
    Login();
    auto product = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    product->pSymbol->StopLevel = 100;
    CDlgOdd* t = Open(1, 0, 2350.50, 2350.00);
    t->SetStopLossBox(true);
    t->SetTakeProfitBox(true);
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"2349.50"));
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), CString(u"2351.50"));
    t->SetPointsMode(true);
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"100"));
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), CString(u"100"));
    Type(t->m_editStopLoss, u"150");
    t->SetPointsMode(false);
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"2349.00"));
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), CString(u"2351.50"));
    // Unticking shows the placeholder again.
    t->SetStopLossBox(false);
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), LoadLangText(43141));
}

TEST(OrderDefaultsFileTest, AUserNameThatLeavesUserDataWritesNothing)
{
    TempAppFolder app;
    InstallTradeSessionLinks();
    const CString saved = CConfig::GetInstance()->m_strUserName;
    tagOddDefaults d;
    d.strPriceOrRange = u"12";
    d.strLots = u"0.50";
    d.nPips = 1;
    CConfig::GetInstance()->m_strUserName = u"../escaped";
    WriteOrderDefaults("XAUUSD", false, d);
    EXPECT_FALSE(std::filesystem::exists(app.file("escaped/OrderInfo.ini")));
    EXPECT_EQ(ReadOrderDefaults("XAUUSD").market.strLots, CString(u"0"));
    // A proper name keeps the values, per mode; a pending price is never
    // kept, nor the market lots (the dealer's acceptance keeps those).
    CConfig::GetInstance()->m_strUserName = u"trader01";
    std::filesystem::create_directories(app.file("UserData/trader01"));
    WriteOrderDefaults("XAUUSD", false, d);
    d.strPriceOrRange = u"1234.5";
    WriteOrderDefaults("XAUUSD", true, d);
    const tagOddDefaultsPair back = ReadOrderDefaults("XAUUSD");
    EXPECT_EQ(back.market.strPriceOrRange, CString(u"12"));
    EXPECT_EQ(back.market.strLots, CString(u"0"));
    EXPECT_EQ(back.market.nPips, 1);
    EXPECT_EQ(back.pending.strPriceOrRange, CString(u"0"));
    EXPECT_EQ(back.pending.strLots, CString(u"0.50"));
    // Nothing for an empty symbol.
    EXPECT_EQ(ReadOrderDefaults("").market.strLots, CString(u"0"));
    CConfig::GetInstance()->m_strUserName = saved;
}

TEST_F(OrderTicketDealerTest, TheHeaderShowsTheCurrentModeTab)
{
    Login();
    CDlgOdd* t = Open(1, 0);
    auto shot = [&] { return t->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QRgb tab = qRgb(0x3B, 0x3B, 0x3C), band = qRgb(0x1E, 0x1E, 0x1E), body = qRgb(0x2A, 0x2A, 0x2B);
    QImage img = shot();
    EXPECT_EQ(img.pixel(5, 25), tab); // market, the current tab
    EXPECT_EQ(img.pixel(155, 25), band);
    EXPECT_EQ(img.pixel(300, 25), band); // the rest of the band
    EXPECT_EQ(img.pixel(405, 290), body);
    // A click on the pending tab switches the mode and the highlight.
    t->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 10));
    EXPECT_EQ(t->m_bPendingTab, 1);
    img = shot();
    EXPECT_EQ(img.pixel(5, 25), band);
    EXPECT_EQ(img.pixel(155, 25), tab);
    EXPECT_TRUE(t->m_editPrice.IsWindowVisible());
    EXPECT_TRUE(t->m_radioLimitBuy.IsWindowVisible());
    EXPECT_FALSE(t->m_radioMarketBuy.IsWindowVisible());
    // The band right of the tabs drags the window; the close box closes it,
    // but not while an order is being sent.
    CPoint drag(300, 10), tabPoint(40, 10);
    t->ClientToScreen(&drag);
    t->ClientToScreen(&tabPoint);
    EXPECT_EQ(t->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(drag.x, drag.y)), HTCAPTION);
    EXPECT_EQ(t->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(tabPoint.x, tabPoint.y)), HTCLIENT);
    t->m_nSubmitState = 1;
    t->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(400, 10));
    EXPECT_TRUE(t->IsWindowVisible());
    t->m_nSubmitState = 0;
    t->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(400, 10));
    EXPECT_FALSE(t->IsWindowVisible());
}

TEST_F(OrderTicketDealerTest, HeldSpinArrowRepeatsUntilReleased)
{
    Login();
    CDlgOdd* t = Open(1, 0);
    Type(t->m_editLots, u"0.10");
    CRect rc;
    t->m_editLots.GetWindowRect(&rc);
    CPoint up(rc.right + 8, rc.top + 3);
    t->ScreenToClient(&up);
    t->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(up.x, up.y));
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.11")); // one step at once
    ASSERT_TRUE(WaitUntil([&] { return t->m_editLots.GetWindowTextString() == CString(u"0.13"); }, kEventWaitMs));
    t->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    const CString stopped = t->m_editLots.GetWindowTextString();
    EXPECT_EQ(t->m_bSpinHeld, 0);
    // A tick that was already queued steps no further.
    t->SendMessage(WM_TIMER, kOddTimerSpin);
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), stopped);
}

TEST_F(OrderTicketDealerTest, PickingAnotherProductLoadsItAndMovesTheQuoteSubscription)
{
    Login();
    CDlgOdd* t = Open(1, 0);
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    EXPECT_EQ(t->m_nQuoteCode, gold->pSymbol->QuoteCode);
    t->SetStopLossBox(true);
    int silverRow = -1;
    for (int i = 0; i < t->m_comboProduct.GetCount(); ++i) {
        CString text;
        t->m_comboProduct.GetLBText(i, text);
        if (text == CTradeData::GetInstance()->GetShowNameByLang("XAGUSD", CConfig::GetInstance()->m_nDisplayMode))
            silverRow = i;
    }
    ASSERT_GE(silverRow, 0);
    t->m_comboProduct.ChooseItem(silverRow); // as the user picks it
    auto silver = CTradeResults::ProductOfTradeSymbol("XAGUSD");
    EXPECT_EQ(t->m_product.strSymbol, "XAGUSD");
    EXPECT_EQ(t->m_product.nDigits, silver->pSymbol->Digits);
    EXPECT_EQ(t->m_nQuoteCode, silver->pSymbol->QuoteCode);
    EXPECT_NE(t->m_nQuoteCode, gold->pSymbol->QuoteCode);
    // The stops start unticked for the new product; the mode and direction stay.
    EXPECT_EQ(t->m_bSlEnabled, 0);
    EXPECT_EQ(t->m_bPendingTab, 0);
    EXPECT_EQ(t->m_bBuy, 1);
}

TEST_F(OrderTicketDealerTest, LotPresetsAndQuoteTicks)
{
    Login();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    gold->pSymbol->PresetVolumes = {0.1, 0.05, 1.0};
    gold->pSymbol->MinVolume = 0.5;
    CDlgOdd* t = Open(1, 0);
    ASSERT_EQ(t->m_product.nLotPresetCount, 3);
    EXPECT_EQ(t->m_btnLots[0].GetWindowTextString(), CString(u"0.1"));
    EXPECT_EQ(t->m_btnLots[1].GetWindowTextString(), CString(u"0.05"));
    EXPECT_EQ(t->m_btnLots[2].GetWindowTextString(), CString(u"1"));
    EXPECT_TRUE(t->m_btnLots[2].IsWindowVisible());
    EXPECT_FALSE(t->m_btnLots[3].IsWindowVisible());
    t->SendMessage(WM_ODD_PRESET, IDC_ODD_PRESET); // 0.1 below the minimum
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.50"));
    t->SendMessage(WM_ODD_PRESET + 2, IDC_ODD_PRESET + 2);
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"1.00"));
    t->SendMessage(WM_ODD_PRESET + 3, IDC_ODD_PRESET + 3); // beyond the count: nothing
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"1.00"));

    auto tick = [&](const char* symbol, double last, double ask, double bid) {
        windows.OnQuoteUpdate(Quote(symbol, last, ask, bid));
    };
    tick("XAUUSD", 2351.0, 2351.5, 2351.0);
    tick("XAUUSD", 2351.0, 2351.6, 2351.1);
    EXPECT_EQ(t->m_nTrend, 0); // the same last price: no trend
    EXPECT_DOUBLE_EQ(t->m_quote.dValues[1], 2351.6);
    tick("XAUUSD", 2352.0, 2352.5, 2352.0);
    EXPECT_EQ(t->m_nTrend, 1);
    tick("XAGUSD", 30.0, 30.05, 30.0); // another product: nothing shown changes
    EXPECT_DOUBLE_EQ(t->m_quote.dValues[1], 2352.5);
    EXPECT_EQ(t->m_quotes.count("XAGUSD"), 1u);
    // While submitting the form keeps the prices of the submit.
    t->m_nSubmitState = 1;
    tick("XAUUSD", 2340.0, 2340.5, 2340.0);
    EXPECT_DOUBLE_EQ(t->m_quote.dValues[1], 2352.5);
    EXPECT_DOUBLE_EQ(t->m_quotes["XAUUSD"].dValues[1], 2340.5);
    t->m_nSubmitState = 0;
}

// One-click: one start sends one order, whose position ends the panel's
// wait; a start while it is in progress is refused, and lots off the
// product's step are refused before anything is sent.
TEST_F(OrderTicketDealerTest, OneClickSendsOncePerStartAndNeverReplacesAnOrderInProgress)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto product = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    ASSERT_TRUE(product && product->pSymbol);
    RAVN5_DATA_ORDER o;
    o.AccountID = store->GetCurrentAccount().AccID;
    o.UserID = store->GetUser().uID;
    o.GroupID = store->GetGroupID();
    o.dr = 1;
    o.Type = tradeproto::kOrderMarket;
    o.Status = 1;
    o.Symbol = u"XAUUSD";
    o.volume = 0.2;
    o.price = 2350.5;
    o.validity = 1;

    RAVN5_DATA_ORDER bad = o;
    tagOddProductParams p;
    LoadProductParams(*product->pSymbol, p);
    bad.volume = p.dMinLots + p.dLotStep / 2;
    OrdersShownBoxes().clear();
    EXPECT_FALSE(windows.SendFlashOrder(bad));
    EXPECT_EQ(OrdersShownBoxes().size(), 1u);
    EXPECT_FALSE(FlashPanelIsVisible());

    const size_t before = store->GetPositionCount();
    ASSERT_TRUE(windows.SendFlashOrder(o));
    CDlgFlashTradeShow* panel = FindFlashTradePanel();
    ASSERT_TRUE(panel && panel->IsWindowVisible());
    // A second click while the first is under way changes nothing.
    RAVN5_DATA_ORDER other = o;
    other.volume = 0.5;
    EXPECT_FALSE(windows.SendFlashOrder(other));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_bSent != 0; }));
    // Sent and not answered yet: still refused (on loopback the answer may
    // already be in, and then the panel is free again).
    if (panel->m_bBusy) {
        EXPECT_FALSE(windows.SendFlashOrder(other));
    }
    ASSERT_TRUE(WaitUntil([&] { return panel->m_bBusy == 0; }, kEventWaitMs));
    EXPECT_EQ(panel->m_nResult, 0);
    EXPECT_DOUBLE_EQ(panel->m_position.lots, 0.2);
    ASSERT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + 1; }));
    EXPECT_EQ(panel->m_orderSent.volume, 0.2);
    EXPECT_EQ(panel->GetButtonText(), CTextRes::GetInstance()->LoadStringW(7437));
    // The panel stays until its button; then the next click goes out again.
    EXPECT_TRUE(panel->IsWindowVisible());
    panel->SendMessage(WM_FLASH_BUTTON);
    EXPECT_FALSE(panel->IsWindowVisible());
    ASSERT_TRUE(windows.SendFlashOrder(other));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_bBusy == 0; }, kEventWaitMs));
    EXPECT_EQ(panel->m_nResult, 0);
    EXPECT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + 2; }));
}

// The painted form in both skins: the body, the stop-section button and the
// painted texts (lots range, stop hints, "---" for an empty stop); the fold
// does nothing for a guest.
TEST_F(OrderTicketDealerTest, PaintedViewFollowsTheSkinAndShowsHintsAndProfits)
{
    Login();
    CDlgOdd* t = Open(1, 0);
    ASSERT_TRUE(t);
    const char* out = std::getenv("RAVN5_TICKET_SHOTS");
    auto shot = [&](const char* name) {
        QImage img = t->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (out) img.save(QString(out) + "/" + name + ".png");
        return img;
    };
    CState::s_bGuestLogin = true;
    t->ToggleStopSection();
    EXPECT_EQ(t->m_bStopExpanded, 0);
    CState::s_bGuestLogin = false;
    t->ToggleStopSection();
    ASSERT_EQ(t->m_bStopExpanded, 1);
    CRect rc;
    t->GetClientRect(&rc);
    EXPECT_EQ(rc.Height(), 455);
    t->SetStopLossBox(true);
    Type(t->m_editLots, u"1");
    QImage black = shot("ticket_black");
    EXPECT_EQ(black.pixel(405, 440), qRgb(0x2A, 0x2A, 0x2B));
    // The stops switch wears the skin's picture: dark here, light in white.
    EXPECT_LT(qGray(black.pixel(320, 200)), 100);
    // The hints and profits the painter wrote.
    EXPECT_EQ(t->m_strLotsRange.Left(1), CString(u"("));
    EXPECT_EQ(t->m_strSlHint.Left(1), CString(u"≤")); // a buy's stop loss lies below
    EXPECT_EQ(t->m_strTpHint.Left(1), CString(u"≥"));
    EXPECT_EQ(t->m_strTpProfit, CString(u"---")); // take profit not set
    EXPECT_NE(t->m_strSlProfit, CString(u"---"));
    Type(t->m_editStopLoss, u"0");
    t->RefreshPaintedTexts();
    EXPECT_EQ(t->m_strSlProfit, CString(u"---"));
    // A stop set gives a figure in place of the dashes.
    CString sl;
    sl.Format(u"%.2f", t->m_quote.dValues[1] - 10);
    Type(t->m_editStopLoss, sl);
    t->RefreshPaintedTexts();
    EXPECT_NE(t->m_strSlProfit, CString(u"---"));
    EXPECT_NE(t->m_strBand.Find(u" - "), -1);

    // A lot preset shows one frame of its picture: no frame edge across its
    // middle rows (the three stacked frames were once sliced side by side,
    // which drew all of them squeezed into the button).
    const auto steepestMiddleStep = [&] {
        CPngButtonEx& preset = t->m_btnLots[0];
        const QImage img = preset.GetWidget()->grab().toImage();
        int steepest = 0;
        for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
            steepest = std::max(steepest, std::abs(qGray(img.pixel(4, y + 1)) - qGray(img.pixel(4, y))));
        return steepest;
    };
    EXPECT_LT(steepestMiddleStep(), 20) << "black skin";
    CUserUsageHabit::GetInstance()->SetTheme(1);
    t->ApplySkin();
    QImage white = shot("ticket_white");
    EXPECT_LT(steepestMiddleStep(), 20) << "white skin";
    CUserUsageHabit::GetInstance()->SetTheme(0);
    t->ApplySkin();
    EXPECT_EQ(white.pixel(405, 440), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_GT(qGray(white.pixel(320, 200)), 200);
}

TEST_F(OrderTicketDealerTest, RadiosAndStopBoxesRecomputeWhatDependsOnThem)
{
    Login();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    gold->pSymbol->StopLevel = 100;
    CDlgOdd* t = Open(1, 0, 2350.50, 2350.00);
    EXPECT_EQ(t->m_nSubmitImage, 121); // black skin, buy
    // The points box follows the stop boxes as the user ticks them.
    EXPECT_FALSE(t->m_chkPoints.IsWindowEnabled());
    t->m_chkStopLoss.m_bChecked = 1;
    t->SendMessage(WM_ODD_CHK_SL);
    t->m_chkTakeProfit.m_bChecked = 1;
    t->SendMessage(WM_ODD_CHK_TP);
    EXPECT_TRUE(t->m_chkPoints.IsWindowEnabled());
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"2349.50"));

    // The sell radio: the partner unchecks, the stops move to the sell side,
    // the submit turns to the sell face.
    t->m_radioMarketSell.SetCheck(TRUE);
    t->SendMessage(WM_ODD_MARKET_SELL);
    EXPECT_EQ(t->m_bBuy, 0);
    EXPECT_FALSE(t->m_radioMarketBuy.GetCheck());
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"2351.00"));
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), CString(u"2349.00"));
    EXPECT_EQ(t->m_strSlHint.Left(1), CString(u"≥"));
    EXPECT_EQ(t->m_nSubmitImage, 122);
    // Each radio shows its mark: a ring, and a dot in the checked one only
    // (they once showed the same blank square).
    const auto dots = [](CWnd& radio) {
        radio.UpdateWindow();
        const QImage img = radio.GetWidget()->grab().toImage();
        int dot = 0, ring = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < 12; ++x) {
                const QColor c = img.pixelColor(x, y);
                dot += c.red() > 150 && c.green() < 110 && c.blue() < 80;
                ring += c.red() == c.green() && c.green() == c.blue() && c.lightness() < 200;
            }
        return std::make_pair(dot, ring);
    };
    EXPECT_GE(dots(t->m_radioMarketSell).first, 9);
    EXPECT_GE(dots(t->m_radioMarketSell).second, 8);
    EXPECT_EQ(dots(t->m_radioMarketBuy).first, 0);
    EXPECT_GE(dots(t->m_radioMarketBuy).second, 8);
    // A language change repaints the radios with their new words: the open
    // ticket once kept drawing the old language's buy and sell.
    std::set<CString> drawn;
    StartTextCensus();
    t->ReloadTexts();
    EXPECT_TRUE(WaitUntil([&] {
        for (const CString& text : StopTextCensus()) drawn.insert(text);
        StartTextCensus();
        return drawn.count(LoadLangText(12033)) && drawn.count(LoadLangText(12036));
    }));
    (void)StopTextCensus();
    // The checked radio clicked again keeps the direction.
    t->SendMessage(WM_ODD_MARKET_SELL);
    EXPECT_EQ(t->m_bBuy, 0);
    EXPECT_TRUE(t->m_radioMarketSell.GetCheck());
    // 0x4C9/0x4CA set the direction and nothing else.
    t->SendMessage(WM_ODD_SETBUY);
    EXPECT_EQ(t->m_bBuy, 1);
    EXPECT_TRUE(t->m_radioMarketSell.GetCheck());
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"2351.00"));
    t->SendMessage(WM_ODD_SETSELL);

    // Both stops off: the points box goes off with them.
    t->m_chkStopLoss.m_bChecked = 0;
    t->SendMessage(WM_ODD_CHK_SL);
    EXPECT_TRUE(t->m_chkPoints.IsWindowEnabled());
    t->m_chkTakeProfit.m_bChecked = 0;
    t->SendMessage(WM_ODD_CHK_TP);
    EXPECT_FALSE(t->m_chkPoints.IsWindowEnabled());
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), LoadLangText(43141));

    // A pending radio: the type, the direction and the three others follow.
    t->SetMode(1);
    t->m_radioStopBuy.SetCheck(TRUE);
    t->SendMessage(WM_ODD_STOP_BUY);
    EXPECT_EQ(t->m_nOrderType, 2);
    EXPECT_EQ(t->m_bBuy, 1);
    EXPECT_EQ(t->m_editPrice.GetWindowTextString(), CString(u"2351.50")); // ask + the stop level
    for (CMySkinRadioButton* r : {&t->m_radioLimitBuy, &t->m_radioLimitSell, &t->m_radioStopSell})
        EXPECT_FALSE(r->GetCheck());
}

TEST_F(OrderTicketDealerTest, TypedValuesAndStopFocusReachTheTicket)
{
    Login();
    CTradeResults::ProductOfTradeSymbol("XAUUSD")->pSymbol->StopLevel = 100;
    CDlgOdd* t = Open(1, 0, 2350.50, 2350.00);
    t->SetStopLossBox(true);
    Type(t->m_editLots, u"1");
    EXPECT_EQ(t->m_strSlProfit, CString(u"-100.00")); // one lot of 100 ounces, 1.00 below
    const CString oneLot = t->m_strSlProfit;
    // Typing alone (no other call) recomputes the painted figures.
    Type(t->m_editLots, u"2");
    EXPECT_NE(t->m_strSlProfit, oneLot);
    Type(t->m_editStopLoss, u"2340.00");
    const CString atStop = t->m_strSlProfit;
    Type(t->m_editStopLoss, u"2345.00");
    EXPECT_NE(t->m_strSlProfit, atStop);
    // A stop inside its band is black, one too near the price red, "0" black.
    EXPECT_EQ(t->m_editStopLoss.GetTextColor(), RGB(0, 0, 0));
    Type(t->m_editStopLoss, u"2350.00");
    EXPECT_EQ(t->m_editStopLoss.GetTextColor(), RGB(255, 0, 0));
    EXPECT_TRUE(t->IsOutsideRange(IDC_ODD_STOPLOSS));
    Type(t->m_editStopLoss, u"0");
    EXPECT_EQ(t->m_editStopLoss.GetTextColor(), RGB(0, 0, 0));
    // The pending price: a buy limit above the ask is outside.
    t->SetMode(1);
    t->SetPendingType(0);
    Type(t->m_editPrice, u"2360.00");
    EXPECT_EQ(t->m_editPrice.GetTextColor(), RGB(255, 0, 0));
    Type(t->m_editPrice, u"2300.00");
    EXPECT_EQ(t->m_editPrice.GetTextColor(), RGB(0, 0, 0));
    t->SetMode(0);
    Type(t->m_editStopLoss, u"2345.00");

    // The focus arriving at a stop that shows the placeholder empties it;
    // leaving it empty or at "0" brings the placeholder back; a typed "0"
    // stays while the stop has the focus.
    t->SetTakeProfitBox(true);
    t->SetTakeProfitBox(false);
    t->m_editTakeProfit.EnableWindow(TRUE);
    t->m_editTakeProfit.SendMessage(WM_SETFOCUS);
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), CString());
    t->m_editTakeProfit.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), LoadLangText(43141));
    Type(t->m_editTakeProfit, u"0");
    t->m_editTakeProfit.SendMessage(WM_SETFOCUS);
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), CString(u"0"));
    t->m_editTakeProfit.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(t->m_editTakeProfit.GetWindowTextString(), LoadLangText(43141));
    // A stop with a value keeps it through focus in and out.
    t->m_editStopLoss.SendMessage(WM_SETFOCUS);
    t->m_editStopLoss.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(t->m_editStopLoss.GetWindowTextString(), CString(u"2345.00"));
}

TEST_F(OrderTicketDealerTest, ArrowKeysStepTheFocusedFieldOnly)
{
    Login();
    CDlgOdd* t = Open(1, 1);
    // The focus as the edits hear of it.
    t->m_editLots.SendMessage(WM_SETFOCUS);
    Type(t->m_editLots, u"0.10");
    t->m_editLots.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.11"));
    t->m_editLots.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    t->m_editLots.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.09"));
    // The price of a pending order steps by the product's point.
    Type(t->m_editPrice, u"2000.00");
    t->m_editLots.SendMessage(WM_KILLFOCUS);
    t->m_editPrice.SendMessage(WM_SETFOCUS);
    t->m_editPrice.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(t->m_editPrice.GetWindowTextString(), CString(u"2000.01"));
    // Keys sent to an edit without the focus step nothing.
    t->m_editLots.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.09"));
    t->m_editPrice.SendMessage(WM_KILLFOCUS);
    EXPECT_FALSE(t->StepFocusedValue(true));

    // Lots up on a ticket that changes an order steps nothing.
    RAVN5_DATA_ORDER order;
    order.id = 77;
    order.Symbol = u"XAUUSD";
    order.Type = tradeproto::kOrderLimit;
    order.dr = 1;
    order.price = 2000;
    order.volume = 0.3;
    ASSERT_EQ(t->InitModifyOrder(order, -1), 1);
    t->DoSpinAction(52);
    EXPECT_EQ(t->m_editLots.GetWindowTextString(), CString(u"0.30"));
    EXPECT_FALSE(t->m_editLots.IsWindowEnabled());
}

TEST_F(OrderTicketDealerTest, ChangeNoticesReloadAsTheirTableSays)
{
    Login();
    CDlgOdd* t = Open(1, 0);
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    auto silver = CTradeResults::ProductOfTradeSymbol("XAGUSD");
    ASSERT_TRUE(gold && silver);
    const CString slText = LoadLangText(46162);
    struct Case
    {
        WPARAM code;
        bool reloads;
    } cases[] = {{TC_SYMBOL_ADD, true},     {TC_SYMBOL_DELETE, true},   {TC_TRADETIME_ADD, true},
                 {TC_HOLIDAY_UPDATE, true}, {TC_HOLIDAY_ADD, true},     {160, true},
                 {TC_TRADETIME_UPDATE, false}, {TC_TRADETIME_DELETE, false}, {181, false}, {999, false}};
    for (const Case& c : cases) {
        t->m_chkStopLoss.SetWindowText(u"stale");
        t->SendMessage(WM_USER + 1, c.code, 0);
        EXPECT_EQ(t->m_chkStopLoss.GetWindowTextString(), c.reloads ? slText : CString(u"stale")) << c.code;
    }
    // Another ordinary symbol updated: texts again.
    t->m_chkStopLoss.SetWindowText(u"stale");
    t->SendMessage(WM_USER + 1, TC_SYMBOL_UPDATE, silver->nSymbolId);
    EXPECT_EQ(t->m_chkStopLoss.GetWindowTextString(), slText);
    // A dated contract updated: nothing reloaded.
    silver->pSymbol->type = 2;
    t->m_chkStopLoss.SetWindowText(u"stale");
    t->SendMessage(WM_USER + 1, TC_SYMBOL_UPDATE, silver->nSymbolId);
    EXPECT_EQ(t->m_chkStopLoss.GetWindowTextString(), CString(u"stale"));
    silver->pSymbol->type = 0;
    // The shown product updated: it is loaded again with its new values.
    gold->pSymbol->MinVolume = 0.2;
    t->SendMessage(WM_USER + 1, TC_SYMBOL_UPDATE, gold->nSymbolId);
    EXPECT_DOUBLE_EQ(t->m_product.dMinLots, 0.2);
    EXPECT_EQ(t->m_chkStopLoss.GetWindowTextString(), slText);
}

TEST_F(OrderTicketDealerTest, AHiddenTicketGivesUpItsQuoteAndTakesItAgainWhenOpened)
{
    Login();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    const CMarketSubscription& subs = CDataInterface::GetInstance()->m_subscription;
    const int before = subs.GetCount(gold->pSymbol->QuoteCode);
    CDlgOdd* t = Open(1, 0);
    ASSERT_EQ(t->m_nQuoteCode, gold->pSymbol->QuoteCode);
    EXPECT_EQ(subs.GetCount(gold->pSymbol->QuoteCode), before + 1);
    t->OnCancel();
    EXPECT_FALSE(t->IsWindowVisible());
    EXPECT_EQ(t->m_nQuoteCode, 0u);
    EXPECT_EQ(subs.GetCount(gold->pSymbol->QuoteCode), before);
    t = Open(1, 0);
    EXPECT_EQ(t->m_nQuoteCode, gold->pSymbol->QuoteCode);
    EXPECT_EQ(subs.GetCount(gold->pSymbol->QuoteCode), before + 1);
    t->OnCancel();
}

TEST_F(OrderTicketDealerTest, EntryFunctionsOpenTheTicketAndPlaceOneClickOrders)
{
    // Without the controller the one-click entry refuses.
    EXPECT_FALSE(PlaceFlashOrderForSymbol(1, 0, 10, 0.1));
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    const DWORD code = gold->nQuoteCodeId;
    ASSERT_NE(code, 0u);
    gold->dBuyPrice = 2350.50;
    gold->dSellPrice = 2350.00;
    CState::GetInstance()->m_nQuoteServerState = 1;
    CDict& dict = CData::GetInstance()->m_dict;
    tagKDictRecord rec{};
    rec.nCodeId = code;
    rec.nDigits = 2;
    std::copy_n(u"XAUUSD", 6, rec.szSymbol);
    dict.SaveDictItem(code, rec);

    // A code the dictionary does not know does nothing.
    OpenOrderDialogForSymbol(code + 7777, 0, 0);
    EXPECT_TRUE(!FindOrderTicket() || !FindOrderTicket()->IsWindowVisible());
    EXPECT_FALSE(PlaceFlashOrderForSymbol(code + 7777, 0, 10, 0.1));

    // The callers' sell on the pending page.
    OpenOrderDialogForSymbol(code, 1, 1);
    CDlgOdd* t = FindOrderTicket();
    ASSERT_TRUE(t && t->IsWindowVisible());
    EXPECT_EQ(t->m_bBuy, 0);
    EXPECT_EQ(t->m_bPendingTab, 1);
    EXPECT_EQ(t->m_product.strSymbol, "XAUUSD");
    t->OnCancel();

    // A one-click buy reaches the dealer once.
    const size_t before = store->GetPositionCount();
    EXPECT_TRUE(PlaceFlashOrderForSymbol(code, 0, 10, 0.1));
    EXPECT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + 1; }, kEventWaitMs));
    CDlgFlashTradeShow* panel = FindFlashTradePanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(WaitUntil([&] { return panel->m_bBusy == 0; }, kEventWaitMs));
    EXPECT_EQ(panel->m_nResult, 0);

    // The session reset hides every trade dialog; an unsent ticket stays unsent.
    t = FindOrderTicket();
    OpenOrderDialogForSymbol(code, 0, 0);
    ASSERT_TRUE(t->IsWindowVisible());
    GetTradeStartParam()->nOrderDelay = 5;
    Type(t->m_editLots, u"0.10");
    t->OnSubmit();
    ASSERT_EQ(t->m_nSubmitState, 1);
    ASSERT_TRUE(PlaceFlashOrderForSymbol(code, 1, 10, 0.1)); // waits for its delay
    ASSERT_EQ(panel->m_bBusy, 1);
    const size_t held = store->GetPositionCount();
    ShowWaitBox(true);
    ASSERT_TRUE(FindWaitBox()->IsWindowVisible());
    CloseTradeDialogsAtReset();
    EXPECT_FALSE(t->IsWindowVisible());
    EXPECT_FALSE(panel->IsWindowVisible());
    EXPECT_EQ(panel->m_bBusy, 0); // free for the next one-click order
    EXPECT_FALSE(FindWaitBox()->IsWindowVisible());
    EXPECT_EQ(t->m_nSubmitState, 0);
    EXPECT_EQ(t->m_bSendPending, 0);
    EXPECT_EQ(store->GetPositionCount(), held);
    GetTradeStartParam()->nOrderDelay = 0;
    dict.Clear();
    CState::GetInstance()->m_nQuoteServerState = 0;
}

TEST(TradeWindowKindTest, EveryDialogAndThePaneContainerCount)
{
    TempAppFolder app;
    CDlgWaiting box;
    ASSERT_TRUE(box.Create(IDD_WAITING, nullptr));
    CWnd plain;
    ASSERT_TRUE(plain.CreateWnd(nullptr, CRect(0, 0, 10, 10), u"plain", false));
    CTradePaneContainer container;
    EXPECT_TRUE(IsTradeWindow(&box));
    EXPECT_TRUE(IsTradeWindow(&container));
    EXPECT_FALSE(IsTradeWindow(&plain));
    EXPECT_FALSE(IsTradeWindow(nullptr));
}
