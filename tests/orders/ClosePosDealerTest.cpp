// The close dialog and the stop-loss/take-profit dialog against the demo
// dealer: the trading controller logged in, the dialogs installed as the
// program installs them, positions opened through the order ticket and
// closed or given stops through the dialogs.
#include "OrdersDealerFixture.h"

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "orders/RequestSinks.h"
#include "orders/ClosePosEntry.h"
#include "orders/CloseTexts.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/OrderDefaults.h"
#include "orders/OrderFeedback.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeStartParam.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "platform/ClientStore.h"
#include "platform/TextRes.h"
#include "platform/TradeProtocol.h"
#include "support/DealerMarket.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>

using namespace testsupport;

class ClosePosDealerTest : public OrdersDealerTest<COrderWindows>
{
protected:
    static tagQuoteSnapshot Gold(double bid, double ask) { return Quote("XAUUSD", bid, ask, bid); }
    // Opens a position through the order ticket (only the ticket sees the
    // quote it needs); returns the stored holding row.
    std::shared_ptr<RAVN5_CHICANG_INDENT> OpenPosition(BYTE dir, const char16_t* lots)
    {
        OrderTicketOnQuote(Gold(2350.00, 2350.50));
        tagOddOpenParam param;
        param.strSymbol = "XAUUSD";
        param.bDirection = dir;
        windows.OpenOrderTicket(param);
        CDlgOdd* t = FindOrderTicket();
        if (!t) return nullptr;
        t->m_editLots.SetWindowText(lots);
        t->SendMessage(WM_ODD_SUBMIT);
        if (!WaitUntil([&] { return t->m_nSubmitState == 2; }, kEventWaitMs) || t->m_nLastResult != 0) return nullptr;
        const CString id = t->m_result.strID;
        t->OnCancel();
        CTradeData* store = CTradeData::GetInstance();
        WaitUntil([&] { return store->FindHoldingRow(id) != nullptr; }, kEventWaitMs);
        return store->FindHoldingRow(id);
    }
    // Gold's usual quote, then the close dialog of the row (as the positions
    // pane's close button opens it).
    CDlgPingCang* OpenCloseDialogAtQuote(const RAVN5_CHICANG_INDENT& row)
    {
        windows.OnQuoteUpdate(Gold(2350.00, 2350.50));
        windows.OpenCloseDialog(row, true);
        return FindCloseDialog();
    }
    static bool WaitState(int& state, int value, int ms = kEventWaitMs)
    {
        return WaitUntil([&] { return state == value; }, ms);
    }

};

TEST_F(ClosePosDealerTest, OnePositionClosesOnceWithItsBandSoundAndJournal)
{
    WriteFile(app.file("openoutput.txt"), "");
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.30");
    ASSERT_TRUE(row);
    sounds.clear();
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    ASSERT_TRUE(d && d->IsWindowVisible());
    CString lots;
    d->m_editLots.GetWindowText(lots);
    EXPECT_EQ(lots, CString(u"0.30"));
    d->m_editBand.SetWindowText(u"1"); // the demo symbols have a range of 0: a band of 0 .. 1
    const DWORD before = g_nRequestCounter;
    // A double click sends once.
    d->SendMessage(WM_PC_MAIN);
    d->SendMessage(WM_PC_MAIN);
    d->OnOK();
    EXPECT_EQ(g_nRequestCounter, before + 1);
    ASSERT_EQ(d->m_sent.size(), 1u);
    EXPECT_EQ(d->m_sent[0].range, 1); // the band checked is the band sent
    EXPECT_EQ(d->m_sent[0].dr, 2);
    EXPECT_DOUBLE_EQ(d->m_sent[0].price, 2350.00); // a buy closes at the sale price
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_EQ(d->m_nResultCode, 0);
    EXPECT_EQ(d->m_bResultOk, 1);
    EXPECT_EQ(store->FindHoldingRow(row->strID), nullptr);
    EXPECT_EQ(d->GetButtonText(IDC_PC_MAIN), LoadLangText(61533));
    // The second button closes; it does not repeat the first one's "view positions".
    EXPECT_NE(d->GetButtonText(IDC_PC_SECOND), d->GetButtonText(IDC_PC_MAIN));
    EXPECT_EQ(d->GetButtonText(IDC_PC_SECOND).Find(LoadLangText(61536)), -1);
    EXPECT_EQ(ReadCloseBand("XAUUSD"), 1);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_GE(sounds[0].Find(u"sound/deal_close.wav"), 0);
    const std::string journal = ReadFile(app.file("output.txt"));
    const size_t at = journal.find("平仓成功");
    ASSERT_NE(at, std::string::npos) << journal;
    const std::string line = journal.substr(at, journal.find('\n', at) - at);
    // The account as every journal line names it: the trade account's number.
    EXPECT_NE(line.find("交易账号=\"" + std::to_string(store->GetCurrentAccount().AccID) + "\""), std::string::npos)
        << line;
    EXPECT_EQ(journal.find("demo01"), std::string::npos) << journal;
    // Reopening for the next position takes the saved band.
    auto next = OpenPosition(2, u"0.10");
    ASSERT_TRUE(next);
    d->OnMainButton(); // success page: hides
    windows.OpenCloseDialog(*next, true);
    CString band;
    d->m_editBand.GetWindowText(band);
    EXPECT_EQ(band, CString(u"1"));
    EXPECT_DOUBLE_EQ(d->m_curQuote.dValues[1], 2350.50);
}

// A fast close mode sends at once only for the callers that allow it; the
// positions panel's menu close and double click show the dialog and wait.
TEST_F(ClosePosDealerTest, AFastCloseModeSendsAtOnceOnlyWhenTheCallerAllowsIt)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    const CString id = row->strID;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CTradeSettings::GetInstance()->SetCloseMode(mode);
        windows.OnQuoteUpdate(Gold(2350.00, 2350.50));
        const DWORD before = g_nRequestCounter;
        windows.OpenCloseDialog(*row, false);
        CDlgPingCang* d = FindCloseDialog();
        ASSERT_TRUE(d && d->IsWindowVisible());
        EXPECT_EQ(d->m_nState, 0);
        EXPECT_TRUE(d->m_sent.empty());
        EXPECT_EQ(g_nRequestCounter, before);
        d->OnCancel();
    }
    windows.OpenCloseDialog(*row, true);
    CDlgPingCang* d = FindCloseDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_sent.size(), 1u);
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_TRUE(WaitUntil([&] { return store->FindHoldingRow(id) == nullptr; }, kEventWaitMs));
    CTradeSettings::GetInstance()->SetCloseMode(0);
}

TEST_F(ClosePosDealerTest, TheSuccessPageShowsTheDealersFillAndNamesTheSentPriceUntilThen)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    ASSERT_TRUE(d);
    d->m_editBand.SetWindowText(u"1");
    d->OnMainButton();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    ASSERT_EQ(d->m_bResultOk, 1);
    // The result's buttons show their English words whole ("OK, view positions").
    EXPECT_TRUE(ButtonTextFits(d->m_btnMain)) << d->m_btnMain.GetWindowTextString().ToUtf8();
    EXPECT_TRUE(ButtonTextFits(d->m_btnSecond)) << d->m_btnSecond.GetWindowTextString().ToUtf8();
    const DWORD posid = static_cast<DWORD>(std::stoul(row->strID.ToUtf8()));
    std::shared_ptr<RAVN5_DATA_DEAL> deal;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& x : store->GetDealList())
            if (x->posid == posid && x->Reason == tradeproto::kDealMarketClose) deal = x;
        return deal != nullptr;
    }));
    const int digits = store->GetDigits("XAUUSD");
    auto price = [&](double v) {
        CString out;
        FormatPrice(out, digits, v);
        return out;
    };
    // The dealer fills at its own price, not at the 2350.00 the dialog sent.
    ASSERT_NE(deal->price, d->m_sent[0].price);
    ASSERT_TRUE(WaitUntil([&] { return d->m_dClosedPrice > 0; }));
    EXPECT_DOUBLE_EQ(d->m_dClosedPrice, deal->price);
    EXPECT_EQ(d->ClosedPriceText(digits), CString(u"@") + price(deal->price));

    // Before its deal the page names the price as the one sent; a deal that
    // comes after the answer still fills it in, another position's does not.
    d->m_dClosedPrice = 0;
    const CString sent = d->ClosedPriceText(digits);
    EXPECT_EQ(sent.Find(u"@"), -1) << sent.ToUtf8();
    EXPECT_EQ(sent.Find(LoadLangText(kPcTextSentAt)), 0) << sent.ToUtf8();
    EXPECT_GE(sent.Find(price(d->m_sent[0].price)), 0) << sent.ToUtf8();
    RAVN5_DATA_DEAL other = *deal;
    other.posid = posid + 1000;
    CloseDialogRequestSink()->OnCloseDeal(other);
    EXPECT_EQ(d->m_dClosedPrice, 0);
    CloseDialogRequestSink()->OnCloseDeal(*deal);
    EXPECT_DOUBLE_EQ(d->m_dClosedPrice, deal->price);
}

// A part of a position closed: the rest stays listed with its lots, and the
// success page names the lots of the dealer's deal (what it closed), not
// the lots typed.
TEST_F(ClosePosDealerTest, APartClosedLeavesTheRestAndThePageNamesTheDealsLots)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.15");
    ASSERT_TRUE(row);
    const CString id = row->strID;
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    ASSERT_TRUE(d);
    d->m_editBand.SetWindowText(u"1");
    d->m_editLots.SetWindowText(u"0.05");
    d->OnMainButton();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    ASSERT_EQ(d->m_bResultOk, 1);
    ASSERT_TRUE(WaitUntil([&] { return d->m_dClosedLots > 0; }));
    EXPECT_DOUBLE_EQ(d->ClosedLots(), 0.05);
    ASSERT_TRUE(store->FindHoldingRow(id)) << "the rest is still listed";
    EXPECT_NEAR(store->FindHoldingRow(id)->lots, 0.10, 1e-9);
    EXPECT_NEAR(store->FindHoldingRow(id)->openprice, row->openprice, 1e-9);

    const DWORD posid = static_cast<DWORD>(std::stoul(id.ToUtf8()));
    std::shared_ptr<RAVN5_DATA_DEAL> deal;
    for (const auto& x : store->GetDealList())
        if (x->posid == posid && x->Reason == tradeproto::kDealMarketClose) deal = x;
    ASSERT_TRUE(deal);
    EXPECT_DOUBLE_EQ(deal->volume, 0.05);

    // Whatever was typed, the page follows the deal: one that closed more
    // than asked is shown as it was (the deal before it taken back).
    d->m_dClosedPrice = 0;
    RAVN5_DATA_DEAL whole = *deal;
    whole.volume = 0.15;
    CloseDialogRequestSink()->OnCloseDeal(whole);
    EXPECT_DOUBLE_EQ(d->ClosedLots(), 0.15);
}

TEST_F(ClosePosDealerTest, WithoutAQuoteOfItsSideNothingIsSentAndBadInputIsRefused)
{
    Login();
    auto row = OpenPosition(2, u"0.20");
    ASSERT_TRUE(row);
    windows.OpenCloseDialog(*row, true); // the close dialog has seen no quote
    CDlgPingCang* d = FindCloseDialog();
    ASSERT_TRUE(d);
    const DWORD before = g_nRequestCounter;
    struct Case
    {
        const char16_t* lots;
        const char16_t* band;
        UINT text; // 0: the step message
    } cases[] = {
        {u"0.20", u"1", kPcTextNoQuote}, {u"0.15", u"1", 0}, {u"0.20", u"", 30684}, {u"0.20", u"99999", 30693},
    };
    for (const Case& c : cases) {
        d->m_editLots.SetWindowText(c.lots);
        d->m_editBand.SetWindowText(c.band);
        OrdersShownBoxes().clear();
        d->OnMainButton();
        EXPECT_EQ(d->m_nState, 0) << CString(c.lots).ToUtf8();
        ASSERT_EQ(OrdersShownBoxes().size(), 1u) << CString(c.lots).ToUtf8();
        if (c.text) {
            EXPECT_GE(OrdersShownBoxes()[0].Find(LoadLangText(c.text)), 0) << OrdersShownBoxes()[0].ToUtf8();
        }
    }
    EXPECT_EQ(g_nRequestCounter, before);
    // Holding the lots up arrow steps at once and then every 300 ms, up to
    // the position's lots; the band arrows keep within 0 .. maximum.
    auto lotsText = [&] {
        CString t;
        d->m_editLots.GetWindowText(t);
        return t;
    };
    d->m_editLots.SetWindowText(u"0.10");
    d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(180, 86));
    EXPECT_NE(lotsText(), CString(u"0.10"));
    ASSERT_TRUE(WaitUntil([&] { return lotsText() == CString(u"0.20"); }, kEventWaitMs));
    d->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(180, 86));
    d->m_editBand.SetWindowText(u"1");
    d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(180, 116)); // band up: stays at the maximum 1
    d->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(180, 116));
    CString band;
    d->m_editBand.GetWindowText(band);
    EXPECT_EQ(band, CString(u"1"));
    d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(180, 126));
    d->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(180, 126));
    d->m_editBand.GetWindowText(band);
    EXPECT_EQ(band, CString(u"0"));
    // Only the other side's price: still nothing.
    windows.OnQuoteUpdate(Gold(2350.00, 0));
    d->m_editLots.SetWindowText(u"0.20");
    d->m_editBand.SetWindowText(u"1");
    d->OnMainButton();
    EXPECT_EQ(g_nRequestCounter, before);
    windows.OnQuoteUpdate(Gold(2350.00, 2350.50));
    d->OnMainButton();
    EXPECT_EQ(g_nRequestCounter, before + 1);
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_EQ(d->m_nResultCode, 0);
}

TEST_F(ClosePosDealerTest, BatchCloseSendsTheTickedRowsOfTheChosenSide)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto a = OpenPosition(1, u"0.10");
    auto b = OpenPosition(1, u"0.20");
    auto c = OpenPosition(1, u"0.30");
    auto s = OpenPosition(2, u"0.40");
    ASSERT_TRUE(a && b && c && s);
    windows.OnQuoteUpdate(Gold(2350.00, 2350.50));
    CloseDialogOpenBatch("XAUUSD", true);
    CDlgPingCang* d = FindCloseDialog();
    ASSERT_TRUE(d && d->IsWindowVisible());
    EXPECT_EQ(d->m_bBatch, 1);
    EXPECT_EQ(d->m_strBatchSymbol, "XAUUSD");
    ASSERT_EQ(d->GetBatchRows().size(), 3u); // the buys only
    d->SetBatchSide(false);
    ASSERT_EQ(d->GetBatchRows().size(), 1u);
    d->SetBatchSide(true);
    // Nothing ticked: refused, nothing numbered.
    const DWORD before = g_nRequestCounter;
    d->OnMainButton();
    EXPECT_EQ(g_nRequestCounter, before);
    EXPECT_EQ(d->m_nState, 0);
    // The list's header ticks and unticks every row; a row click ticks one.
    d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 56));
    EXPECT_EQ(d->m_nSelectedCount, 3);
    d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 56));
    EXPECT_EQ(d->m_nSelectedCount, 0);
    d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 51 + 20 + 5));
    EXPECT_EQ(d->m_nSelectedCount, 1);
    EXPECT_TRUE(d->GetBatchRows()[0].bTicked);
    d->ToggleBatchRow(0);
    for (int i = 0; i < 3; ++i)
        if (d->GetBatchRows()[static_cast<size_t>(i)].row.strID != b->strID) d->ToggleBatchRow(i);
    EXPECT_EQ(d->m_nSelectedCount, 2);
    d->SendMessage(WM_PC_MAIN);
    d->SendMessage(WM_PC_MAIN); // a repeated click sends nothing more
    EXPECT_EQ(g_nRequestCounter, before + 2);
    ASSERT_EQ(d->m_sent.size(), 2u);
    for (const RAVN5_DATA_ORDER& o : d->m_sent) {
        const auto& r = o.pos == std::strtoul(a->strID.ToUtf8().c_str(), nullptr, 10) ? a : c;
        EXPECT_DOUBLE_EQ(o.volume, r->lots); // the lots shown are the lots sent
    }
    EXPECT_EQ(d->m_nState, 1);
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_EQ(d->m_bResultOk, 1);
    for (const tagCloseWait& w : d->m_waits) EXPECT_EQ(w.nState, 3);
    EXPECT_EQ(store->FindHoldingRow(a->strID), nullptr);
    EXPECT_EQ(store->FindHoldingRow(c->strID), nullptr);
    EXPECT_NE(store->FindHoldingRow(b->strID), nullptr);
    EXPECT_NE(store->FindHoldingRow(s->strID), nullptr);
}

TEST_F(ClosePosDealerTest, ATimedOutCloseIgnoresItsLateAnswerAndReRequestsOnLeaving)
{
    Login();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    d->m_nTimeoutMs = 600;
    ASSERT_EQ(::kill(dealer.Pid(), SIGSTOP), 0);
    d->OnMainButton();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_EQ(d->m_nResultCode, -2);
    EXPECT_EQ(d->GetButtonText(IDC_PC_PROGRESS), LoadLangText(23711));
    EXPECT_FALSE(d->WaitsFor(std::strtoul(row->strID.ToUtf8().c_str(), nullptr, 10)));
    ASSERT_EQ(::kill(dealer.Pid(), SIGCONT), 0);
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([&] { return store->FindHoldingRow(row->strID) == nullptr; }, kEventWaitMs));
    EXPECT_EQ(d->m_nResultCode, -2); // the late answer changed nothing
    d->OnOK(); // Enter does nothing on the time-out panel
    EXPECT_TRUE(d->IsWindowVisible());
    d->OnCancel();
    EXPECT_FALSE(d->IsWindowVisible());
}

TEST_F(ClosePosDealerTest, StopsAreSetChangedAndTheDealerClosesWhenThePriceCrosses)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    windows.OnQuoteUpdate(Gold(row->openprice - 0.40, row->openprice));
    windows.OpenStopsDialog(*row, -1);
    CDlgSettingStopLoseWin* d = FindStopsDialog();
    ASSERT_TRUE(d && d->IsWindowVisible());
    EXPECT_EQ(d->m_bStopLoss, 0);
    EXPECT_EQ(d->m_bTakeProfit, 0);
    CString text;
    d->m_editStopLoss.GetWindowText(text);
    EXPECT_EQ(text, LoadLangText(kSlTextNotSet));
    // Nothing to change.
    const DWORD before = g_nRequestCounter;
    d->OnOK();
    EXPECT_EQ(g_nRequestCounter, before);
    ASSERT_FALSE(OrdersShownBoxes().empty());
    EXPECT_EQ(OrdersShownBoxes().back(), LoadLangText(kSlTextNothing));

    // Far levels first.
    d->SetStopLossBox(true);
    d->SetTakeProfitBox(true);
    d->m_editStopLoss.SetWindowText(CString(FormatW(u"%.2f", row->openprice - 200)));
    d->m_editTakeProfit.SetWindowText(CString(FormatW(u"%.2f", row->openprice + 200)));
    d->OnOK(); // Enter submits
    EXPECT_EQ(d->m_nState, 1);
    d->OnOK(); // and while sending sends nothing more
    EXPECT_EQ(g_nRequestCounter, before + 1);
    // An answer about another position does not land here.
    RAVN5_CHICANG_INDENT other = *row;
    other.strID = u"999999";
    d->OnSetResult(&other, 0);
    EXPECT_EQ(d->m_nState, 1);
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_EQ(d->m_nResultCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return std::fabs(store->FindHoldingRow(row->strID)->sl - (row->openprice - 200)) < 0.001; }))
        << store->FindHoldingRow(row->strID)->sl << " sent " << d->m_sentPos.sl << " open " << row->openprice;
    EXPECT_NEAR(store->FindHoldingRow(row->strID)->tp, row->openprice + 200, 0.001);
    ASSERT_FALSE(sounds.empty());
    EXPECT_GE(sounds.back().Find(u"sound/pl_set.wav"), 0);
    d->OnOK(); // Enter on the result page hides
    EXPECT_FALSE(d->IsWindowVisible());

    // The same levels again: nothing to change.
    windows.OpenStopsDialog(*store->FindHoldingRow(row->strID), -1);
    OrdersShownBoxes().clear();
    d->OnSubmit();
    ASSERT_EQ(OrdersShownBoxes().size(), 1u);
    EXPECT_EQ(OrdersShownBoxes()[0], LoadLangText(kSlTextNothing));

    // Levels around the sale price now (a fresh sell opens at it), far
    // enough that the walk does not reach them while the request travels;
    // then the market jumps past the take-profit (the dealer's demo control)
    // and the dealer closes the position on that quote. Waiting for the walk
    // to cross tight levels took from seconds to minutes.
    auto probe = OpenPosition(2, u"0.10");
    ASSERT_TRUE(probe);
    const double bid = probe->openprice;
    d->m_editStopLoss.SetWindowText(CString(FormatW(u"%.2f", bid - 20)));
    d->m_editTakeProfit.SetWindowText(CString(FormatW(u"%.2f", bid + 20)));
    OrdersShownBoxes().clear();
    d->OnSubmit();
    ASSERT_TRUE(WaitState(d->m_nState, 2)) << (OrdersShownBoxes().empty() ? CString() : OrdersShownBoxes().back()).ToUtf8();
    ASSERT_EQ(d->m_nResultCode, 0);
    ASSERT_TRUE(WaitUntil([&] {
        const auto held = store->FindHoldingRow(row->strID);
        return held && std::fabs(held->tp - (bid + 20)) < 0.001;
    }));
    const DWORD posid = std::strtoul(row->strID.ToUtf8().c_str(), nullptr, 10);
    ASSERT_TRUE(MoveDealerPrice(dealer, "XAUUSD", bid + 25));
    ASSERT_TRUE(WaitUntil([&] { return store->FindHoldingRow(row->strID) == nullptr; }, kEventWaitMs));
    // The deal may come in after the position's removal.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& deal : store->GetDealList())
                if (deal->posid == posid && deal->Reason == tradeproto::kDealTakeProfit) return true;
            return false;
        },
        kEventWaitMs));
}

TEST_F(ClosePosDealerTest, APositionRemovedWhileItsDialogsAreOpen)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    windows.OnQuoteUpdate(Gold(2350.00, 2350.50));
    windows.OpenStopsDialog(*row, -1);
    CDlgSettingStopLoseWin* s = FindStopsDialog();
    ASSERT_TRUE(s && s->IsWindowVisible());
    s->SetStopLossBox(true);
    // The position closes elsewhere (here: the close dialog's batch mode).
    CloseDialogOpenBatch("XAUUSD", true);
    CDlgPingCang* d = FindCloseDialog();
    d->TickAllBatchRows(true);
    d->OnMainButton();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    ASSERT_EQ(store->FindHoldingRow(row->strID), nullptr);
    EXPECT_FALSE(s->IsWindowVisible());
    // A submit of the removed position sends nothing.
    const DWORD before = g_nRequestCounter;
    s->OnSubmit();
    EXPECT_EQ(g_nRequestCounter, before);
    // The single close dialog of a removed position refuses and hides.
    d->OnMainButton(); // success page: hides
    d->SetPosition(row.get(), 1, 0);
    d->ShowOnTop();
    OrdersShownBoxes().clear();
    d->OnMainButton();
    EXPECT_EQ(g_nRequestCounter, before);
    ASSERT_EQ(OrdersShownBoxes().size(), 1u);
    EXPECT_EQ(OrdersShownBoxes()[0], LoadLangText(kPcTextGone));
    EXPECT_FALSE(d->IsWindowVisible());
}

TEST_F(ClosePosDealerTest, StopsOutOfRangeRefusedGatewayFailurePageAndALateAnswerAfterTheTimeOut)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    windows.OnQuoteUpdate(Gold(2350.00, 2350.40));
    windows.OpenStopsDialog(*row, -1);
    CDlgSettingStopLoseWin* d = FindStopsDialog();
    ASSERT_TRUE(d);
    // A buy's stop loss above the close price: refused before anything goes out.
    d->SetStopLossBox(true);
    d->m_editStopLoss.SetWindowText(u"2351.00");
    EXPECT_TRUE(d->IsLevelRed(true));
    const DWORD before = g_nRequestCounter;
    OrdersShownBoxes().clear();
    d->OnSubmit();
    EXPECT_EQ(g_nRequestCounter, before);
    ASSERT_EQ(OrdersShownBoxes().size(), 1u);
    EXPECT_EQ(OrdersShownBoxes()[0].Find(LoadLangText(63441)), 0);
    d->m_editStopLoss.SetWindowText(u"2349.00");
    EXPECT_FALSE(d->IsLevelRed(true));
    // A ticked level that is no price is refused, not read as "no level"
    // (which would remove the stop), and drawn red.
    for (const char16_t* typed : {u"abc", u"2349.00x", u"-5"}) {
        SCOPED_TRACE(CString(typed).ToUtf8());
        d->m_editStopLoss.SetWindowText(typed);
        EXPECT_TRUE(d->IsLevelRed(true));
        OrdersShownBoxes().clear();
        d->OnSubmit();
        EXPECT_EQ(d->m_nState, 0);
        EXPECT_EQ(g_nRequestCounter, before);
        ASSERT_EQ(OrdersShownBoxes().size(), 1u);
        EXPECT_EQ(OrdersShownBoxes()[0], LoadLangText(69009));
    }
    d->m_editStopLoss.SetWindowText(u"2349.00");
    // The limits stand clear of the levels' arrows: every pixel the limit
    // texts add lies right of them.
    {
        auto shot = [&] { return d->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage with = shot();
        const CString sl = d->m_strSlLimit, tp = d->m_strTpLimit;
        d->m_strSlLimit = d->m_strTpLimit = CString();
        const QImage without = shot();
        d->m_strSlLimit = sl;
        d->m_strTpLimit = tp;
        int firstInk = with.width();
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) firstInk = std::min(firstInk, x);
        EXPECT_LT(firstInk, with.width()) << "no limit was drawn";
        EXPECT_GE(firstInk, d->m_editStopLoss.GetArrowRect().right);
        EXPECT_GE(firstInk, d->m_editTakeProfit.GetArrowRect().right);
    }

    // The dialog's quote says 3000, the dealer's price is near 2350: the
    // gateway refuses a stop loss of 2900 and the failure page offers "back".
    windows.OnQuoteUpdate(Gold(3000.00, 3000.40));
    d->m_editStopLoss.SetWindowText(u"2900.00");
    d->OnSubmit();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    EXPECT_NE(d->m_nResultCode, 0);
    EXPECT_NE(d->m_nResultCode, -2);
    EXPECT_EQ(d->GetButtonText(IDC_SL_SUBMIT), LoadLangText(kPcTextBack));
    d->OnSubmit(); // back to the form
    EXPECT_EQ(d->m_nState, 0);
    EXPECT_TRUE(d->m_editStopLoss.IsWindowEnabled());

    // No answer within the time-out: the time-out page; the answer that
    // comes later replaces it.
    windows.OnQuoteUpdate(Gold(2350.00, 2350.40));
    d->m_editStopLoss.SetWindowText(CString(FormatW(u"%.2f", row->openprice - 100)));
    d->m_nTimeoutMs = 500;
    ASSERT_EQ(::kill(dealer.Pid(), SIGSTOP), 0);
    d->OnSubmit();
    ASSERT_TRUE(WaitUntil([&] { return d->m_nResultCode == -2; }, kEventWaitMs));
    EXPECT_EQ(d->GetButtonText(IDC_SL_RESULT), LoadLangText(23711));
    ASSERT_EQ(::kill(dealer.Pid(), SIGCONT), 0);
    ASSERT_TRUE(WaitUntil([&] { return d->m_nResultCode == 0; }, kEventWaitMs));
    EXPECT_NEAR(store->FindHoldingRow(row->strID)->sl, row->openprice - 100, 0.001);
}

namespace {

QImage ClosePosShot(CWnd* w, const char* name)
{
    QImage img = w->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* out = std::getenv("RAVN5_TICKET_SHOTS")) img.save(QString(out) + "/" + name + ".png");
    return img;
}

// Whether some pixel of the area is reddish (the first time-out line).
bool ClosePosHasRed(const QImage& img, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

} // namespace

TEST_F(ClosePosDealerTest, ResultPagesShowTheirPictureAndTheTimeOutExplanation)
{
    Login();
    auto first = OpenPosition(1, u"0.10");
    auto second = OpenPosition(1, u"0.10");
    auto third = OpenPosition(1, u"0.10");
    ASSERT_TRUE(first && second && third);
    windows.OnQuoteUpdate(Gold(2350.00, 2350.50));
    const QRgb back = qRgb(0x2A, 0x2A, 0x2B);
    // A close done: the tick in its green disc, no red line.
    windows.OpenCloseDialog(*first, true);
    CDlgPingCang* d = FindCloseDialog();
    d->OnMainButton();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    ASSERT_EQ(d->m_nResultCode, 0);
    QImage img = ClosePosShot(d, "close_success");
    EXPECT_EQ(img.pixel(36, 34), qRgb(0x2E, 0xA0, 0x4F));
    EXPECT_FALSE(ClosePosHasRed(img, 20, 66, 400, 90));
    d->OnCancel();
    // No answer in time: the time-out picture and the explanation whose
    // first line is red.
    windows.OpenCloseDialog(*second, true);
    d->m_nTimeoutMs = 600;
    ASSERT_EQ(::kill(dealer.Pid(), SIGSTOP), 0);
    d->OnMainButton();
    ASSERT_TRUE(WaitState(d->m_nState, 2));
    ASSERT_EQ(d->m_nResultCode, -2);
    img = ClosePosShot(d, "close_timeout");
    EXPECT_NE(img.pixel(36, 44), back);
    EXPECT_TRUE(ClosePosHasRed(img, 20, 66, 400, 90));
    EXPECT_FALSE(d->m_editLots.IsWindowVisible());

    // The stops dialog's time-out page likewise, then its success page.
    windows.OpenStopsDialog(*third, -1);
    CDlgSettingStopLoseWin* s = FindStopsDialog();
    s->m_nTimeoutMs = 600;
    s->SetStopLossBox(true);
    s->m_editStopLoss.SetWindowText(CString(FormatW(u"%.2f", third->openprice - 200)));
    s->OnSubmit();
    ASSERT_TRUE(WaitState(s->m_nState, 2));
    ASSERT_EQ(s->m_nResultCode, -2);
    img = ClosePosShot(s, "stops_timeout");
    // Its picture 110 pixels in near the top, the red line at the left
    // column below it.
    EXPECT_NE(img.pixel(156, 35), back);
    EXPECT_EQ(img.pixel(36, 35), back);
    EXPECT_TRUE(ClosePosHasRed(img, 30, 50, 440, 70));
    ASSERT_EQ(::kill(dealer.Pid(), SIGCONT), 0);
    s->OnCancel();
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([&] { return store->FindHoldingRow(third->strID) != nullptr; }));
    windows.OpenStopsDialog(*store->FindHoldingRow(third->strID), -1);
    s->m_nTimeoutMs = 60000;
    s->SetStopLossBox(true);
    s->m_editStopLoss.SetWindowText(CString(FormatW(u"%.2f", third->openprice - 150)));
    s->OnSubmit();
    ASSERT_TRUE(WaitState(s->m_nState, 2));
    ASSERT_EQ(s->m_nResultCode, 0);
    img = ClosePosShot(s, "stops_success");
    // The stops dialog's picture stands beside its title, 110 pixels in.
    EXPECT_EQ(img.pixel(156, 48), qRgb(0x2E, 0xA0, 0x4F));
    EXPECT_FALSE(s->m_editStopLoss.IsWindowVisible());
}

TEST_F(ClosePosDealerTest, SkinSwitchRecoloursTheDialogsAndTheirButtons)
{
    Login();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    EXPECT_EQ(d->m_btnMain.m_crText, COLORREF(0xFFFFFF));
    CUserUsageHabit::GetInstance()->SetTheme(1);
    windows.ApplyColourScheme();
    QImage white = ClosePosShot(d, "close_white");
    CUserUsageHabit::GetInstance()->SetTheme(0);
    EXPECT_EQ(white.pixel(5, 200), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(d->m_btnMain.m_crText, COLORREF(0));
    EXPECT_EQ(d->m_btnSecond.m_crText, COLORREF(0)); // dark text on the light pictures
    EXPECT_FALSE(d->m_btnMain.m_image.IsEmpty()); // the white skin's button picture
    windows.ApplyColourScheme();
    EXPECT_EQ(d->m_btnMain.m_crText, COLORREF(0xFFFFFF));
    EXPECT_EQ(ClosePosShot(d, "close_black").pixel(5, 200), qRgb(0x2A, 0x2A, 0x2B));

    // The expected profit takes the user's rise or fall colour, in either
    // convention, as the positions grid does (it was fixed red for a gain
    // and green for a loss).
    d->m_dExpectedProfit = -12.5;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int convention = habit->GetUpDownColorMode();
    for (const int mode : {0, 1}) {
        habit->SetUpDownColorMode(mode);
        const QImage img = d->GetWidget()->grab().toImage();
        const COLORREF loss = CColorManager::GetInstance()->GetDownColor(mode);
        const COLORREF gain = CColorManager::GetInstance()->GetUpColor(mode);
        const auto near = [&](QRgb p, COLORREF c) {
            return std::abs(qRed(p) - int(c & 0xFF)) + std::abs(qGreen(p) - int((c >> 8) & 0xFF)) +
                       std::abs(qBlue(p) - int((c >> 16) & 0xFF)) < 30;
        };
        int lossInk = 0, gainInk = 0;
        for (int y = 140; y < 165; ++y)
            for (int x = 8; x < 260; ++x) {
                lossInk += near(img.pixel(x, y), loss);
                gainInk += near(img.pixel(x, y), gain);
            }
        EXPECT_GE(lossInk, 10) << "convention " << mode;
        EXPECT_EQ(gainInk, 0) << "convention " << mode;
    }
    habit->SetUpDownColorMode(convention);

    // The band stands in a spin field beside its arrows: the field's box is
    // light in either skin, and nothing but the value is written in it (the
    // arrows are drawn once, outside it).
    const QImage shot = d->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(170, 123), qRgb(0xFF, 0xFF, 0xFF));
    int ink = 0;
    for (int y = 115; y < 132; ++y)
        for (int x = 130; x < 176; ++x) ink += shot.pixel(x, y) != qRgb(0xFF, 0xFF, 0xFF);
    EXPECT_EQ(ink, 0);
}

TEST_F(ClosePosDealerTest, TheDialogKeepsItsPlaceWhenItOpensAgain)
{
    Login();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    ASSERT_TRUE(d && d->IsWindowVisible());
    CRect first;
    d->GetWindowRect(&first);
    d->OnCancel();
    // Opened again for a position, it stays where it was centred (it once
    // jumped to the screen's top left corner, over the main menu).
    windows.OpenCloseDialog(*row, false);
    ASSERT_EQ(FindCloseDialog(), d);
    CRect again;
    d->GetWindowRect(&again);
    EXPECT_EQ(again, first);
    EXPECT_NE(again.TopLeft(), CPoint(0, 0));
}

TEST_F(ClosePosDealerTest, ArrowKeysStepAndPlaceholdersMakeWayForTyping)
{
    Login();
    auto row = OpenPosition(1, u"0.30");
    ASSERT_TRUE(row);
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    // Down on the lots field steps by the product's step; the edits' own
    // change notices recompute the expected profit.
    d->m_editLots.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(d->m_editLots.GetWindowTextString(), CString(u"0.29"));
    d->m_editLots.SendMessage(WM_KEYDOWN, VK_UP, 1);
    d->m_editLots.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(d->m_editLots.GetWindowTextString(), CString(u"0.30")); // not beyond the position
    d->OnCancel();

    windows.OpenStopsDialog(*row, -1);
    CDlgSettingStopLoseWin* s = FindStopsDialog();
    // An unticked level does not step.
    s->m_editStopLoss.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(s->m_editStopLoss.GetWindowTextString(), LoadLangText(kSlTextNotSet));
    s->SetStopLossBox(true);
    s->m_editStopLoss.SetWindowText(u"2300.00");
    s->m_editStopLoss.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(s->m_editStopLoss.GetWindowTextString(), CString(u"2300.01"));
    // A click on the greyed take-profit edit switches that level on, ready
    // for typing, as its label would.
    ASSERT_FALSE(s->m_editTakeProfit.IsWindowEnabled());
    CRect rc;
    s->m_editTakeProfit.GetWindowRect(&rc);
    {
        CPoint inside(rc.left + 5, rc.top + rc.Height() / 2);
        s->m_editTakeProfit.ScreenToClient(&inside);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside.x, inside.y), QPointF(inside.x, inside.y),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s->m_editTakeProfit.GetWidget(), &press);
    }
    EXPECT_TRUE(s->m_editTakeProfit.IsWindowEnabled());
    EXPECT_EQ(s->m_chkTakeProfit.m_bChecked, 1);
    EXPECT_TRUE(s->m_bTakeProfit);
    s->SetTakeProfitBox(false);
    // A held arrow beside the edit repeats until released.
    s->m_editStopLoss.GetWindowRect(&rc);
    CPoint down(rc.right + 8, rc.bottom - 3);
    s->ScreenToClient(&down);
    s->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    EXPECT_EQ(s->m_editStopLoss.GetWindowTextString(), CString(u"2300.00"));
    ASSERT_TRUE(WaitUntil([&] { return s->m_editStopLoss.GetWindowTextString() == CString(u"2299.98"); }, kEventWaitMs));
    s->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(down.x, down.y));
    const CString held = s->m_editStopLoss.GetWindowTextString();
    s->SendMessage(WM_TIMER, kSlTimerArrow);
    EXPECT_EQ(s->m_editStopLoss.GetWindowTextString(), held);
    // The placeholder empties when the focus arrives and returns when it
    // leaves an empty edit; a value stays.
    s->m_editTakeProfit.EnableWindow(TRUE);
    s->m_editTakeProfit.SendMessage(WM_SETFOCUS);
    EXPECT_EQ(s->m_editTakeProfit.GetWindowTextString(), CString());
    s->m_editTakeProfit.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(s->m_editTakeProfit.GetWindowTextString(), LoadLangText(kSlTextNotSet));
    s->m_editStopLoss.SendMessage(WM_SETFOCUS);
    s->m_editStopLoss.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(s->m_editStopLoss.GetWindowTextString(), held);
}

TEST_F(ClosePosDealerTest, AnUpdatedProductIsReadAgainWhileItsDialogShows)
{
    Login();
    auto row = OpenPosition(1, u"0.10");
    ASSERT_TRUE(row);
    auto gold = CTradeResults::ProductOfTradeSymbol("XAUUSD");
    CDlgPingCang* d = OpenCloseDialogAtQuote(*row);
    gold->pSymbol->VolumeStep = 0.02;
    // Another product's notice changes nothing: the old step of 0.01.
    d->SendMessage(WM_USER + 1, TC_SYMBOL_UPDATE, gold->nSymbolId + 1);
    d->m_editLots.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(d->m_editLots.GetWindowTextString(), CString(u"0.09"));
    d->m_editLots.SetWindowText(u"0.10");
    d->SendMessage(WM_USER + 1, TC_SYMBOL_UPDATE, gold->nSymbolId);
    d->m_editLots.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(d->m_editLots.GetWindowTextString(), CString(u"0.08"));
    d->OnCancel();

    windows.OpenStopsDialog(*row, -1);
    CDlgSettingStopLoseWin* s = FindStopsDialog();
    const CString limit = s->m_strSlLimit;
    gold->pSymbol->StopLevel = 500;
    s->SendMessage(WM_USER + 1, TC_SYMBOL_UPDATE, gold->nSymbolId);
    EXPECT_NE(s->m_strSlLimit, limit);
}

// The account's preferences file is read at every session reset, a login
// included: a close mode saved before a restart holds after it, and an
// account without a file gets one with the defaults.
TEST_F(ClosePosDealerTest, TheAccountsPreferencesAreReadAtLogin)
{
    const std::string file = app.file("UserData/demo01/TradeSetting.ini");
    CTradeSettings::DestroyInstance();
    testsupport::WriteFile(file, "[TradeSet]\nTradeMode=1\nCloseMode=1\n[VOLSet]\nIsConstVol=1\nConstVol=0.50\nLastVol=2.00\n");
    Login();
    EXPECT_EQ(CTradeSettings::GetInstance()->GetTradeMode(), 1);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
    EXPECT_EQ(int(CTradeSettings::GetInstance()->IsFixedLots()), 1);
    EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetFixedLots(), 0.5);

    ShutdownTradeModule();
    dlg = nullptr;
    std::remove(file.c_str());
    Login();
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0);
    EXPECT_EQ(GetPrivateProfileInt(u"TradeSet", u"CloseMode", -1, CString(file)), 0);
    EXPECT_EQ(GetPrivateProfileInt(u"TradeSet", u"TradeMode", -1, CString(file)), 0);
}
