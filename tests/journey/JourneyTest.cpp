// The program composed as main() composes it, logged in to the demo dealer,
// walked as a person walks it: the main view's "new order" opens the real
// order ticket, the position appears in the positions panel and closes
// through the real close dialog; a one-click order runs through the one-click
// panel; a refused order ends in a message box with its text. Each journey
// checks what the person sees and what the dealer answered.
#include "JourneySupport.h"

#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/TradeEntry.h"
#include "platform/TextRes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/LoginDlg.h"
#include "tradesession/TradeTexts.h"

#include <cmath>

using namespace journey;

// The trade login progress window came with the trade side: hidden, it holds
// the account of the login in force.
TEST_F(Journey, TheLoginLeavesTheTradeLoginProgressWindowHiddenWithTheAccount)
{
    CLoginDlg* progress = GetTradeLoginDlg();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->GetSafeHwnd());
    EXPECT_FALSE(progress->IsWindowVisible());
    EXPECT_EQ(progress->GetAccount(), CString(u"demo01"));
    EXPECT_FALSE(progress->IsBusy());
}

// New order (the main menu's command) → the ticket → a market buy → the
// position in the panel → a double click on it → the close dialog → closed.
TEST_F(Journey, MarketOrderThroughTheTicketThenThePositionThenASingleClose)
{
    CTradeData* store = CTradeData::GetInstance();
    const size_t before = store->GetPositionCount();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    program.Frame()->SendMessage(WM_COMMAND, 50900, 0);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket && ticket->IsWindowVisible()) << "the new-order command opened no ticket";
    ASSERT_NE(ticket->m_nQuoteCode, 0u);
    // Lots the product takes: its minimum, at least 0.10.
    double lots = 0.10;
    std::string symbol;
    GetTradeSymbolByQuoteId(ticket->m_nQuoteCode, symbol);
    if (auto product = store->FindProductByName(CodeIntToString(ticket->m_nQuoteCode)); product && product->pSymbol)
        lots = std::max(lots, product->pSymbol->MinVolume);
    CString lotText;
    lotText.Format(u"%.2f", lots);
    ticket->m_editLots.SetWindowText(lotText);
    // The person buys once the ticket shows the product's prices.
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_quote.dValues[1] > 0 && ticket->m_quote.dValues[2] > 0; },
                          kEventWaitMs))
        << "no prices for " << symbol;
    ticket->SendMessage(WM_ODD_SUBMIT);
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs))
        << "state " << ticket->m_nSubmitState << ", boxes " << program.seen().boxes.size() << " "
        << (program.seen().boxes.empty() ? std::string() : program.seen().boxes[0].ToUtf8());
    ASSERT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    // The success page names the lots; the dealer holds one more position,
    // and the panel lists it.
    EXPECT_GE(ticket->GetResultText().Find(lotText + u" @ "), 0) << ticket->GetResultText().ToUtf8();
    ASSERT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + 1; }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return PanelPositionRows() == before + 1; }, kEventWaitMs));
    ticket->OnCancel();

    CDlgIndent* panel = GetPositionsPanel();
    const int row = panel->m_gridChiCang.GetFixedRowCount();
    const CString id = panel->m_gridChiCang.GetItemText(row, 11);
    ASSERT_FALSE(id.IsEmpty());
    panel->OnChiCangDblClk(row, 2);
    CDlgPingCang* close = FindCloseDialog();
    ASSERT_TRUE(close && close->IsWindowVisible()) << "a double click on the position opened no close dialog";
    close->m_editBand.SetWindowText(u"1");
    close->SendMessage(WM_PC_MAIN);
    ASSERT_TRUE(WaitUntil([&] { return close->m_nState == 2; }, kEventWaitMs));
    EXPECT_EQ(close->m_nResultCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return store->FindHoldingRow(id) == nullptr; }, kEventWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return PanelPositionRows() == before; }, kEventWaitMs));
    EXPECT_TRUE(program.seen().boxes.empty()) << program.seen().boxes[0].ToUtf8();
}

// A buy limit of gold far below the market through the ticket's pending page,
// listed in the panel's pending orders; its price changed through the panel's
// modify command and the ticket; cancelled through the panel after the
// question.
TEST_F(Journey, APendingOrderIsPlacedModifiedAndCancelled)
{
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    const size_t before = store->GetOrders().size();
    OpenOrderDialogForSymbol(QuoteCodeOf("101"), 0, 1);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket && ticket->IsWindowVisible());
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_quote.dValues[1] > 0; }, kEventWaitMs));
    ticket->SetPendingType(0);
    ticket->m_editPrice.SetWindowText(u"1000.00");
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->OnSubmit();
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    EXPECT_GE(ticket->GetResultText().Find(u"0.10 @ 1000.00"), 0) << ticket->GetResultText().ToUtf8();
    ticket->CloseAfterResult();
    ASSERT_TRUE(WaitUntil([&] { return store->GetOrders().size() == before + 1; }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == static_cast<int>(before + 1); },
                          kEventWaitMs));
    const int row = panel->m_gridGuaDan.GetFixedRowCount();
    const CString idText = panel->m_gridGuaDan.GetItemText(row, 9);
    ASSERT_FALSE(idText.IsEmpty());
    const DWORD id = static_cast<DWORD>(std::stoul(idText.ToUtf8()));

    // Modify: the panel's command opens the ticket on the order.
    panel->m_gridGuaDan.SetFocusCell(row, 1);
    panel->OnMenuCommand(1377);
    ASSERT_TRUE(ticket->IsWindowVisible());
    ASSERT_EQ(ticket->m_bModify, 1);
    ticket->m_editPrice.SetWindowText(u"1001.00");
    ticket->OnSubmit();
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    EXPECT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    EXPECT_TRUE(WaitUntil([&] {
        auto order = store->FindOrder(id);
        return order && std::fabs(order->price - 1001.0) < 1e-6;
    }, kEventWaitMs));
    ticket->CloseAfterResult();

    // Cancel: the panel asks first; yes sends it and the row goes.
    program.Reset();
    program.AnswerBoxesWith(1);
    panel->m_gridGuaDan.SetFocusCell(row, 1);
    panel->OnMenuCommand(1378);
    EXPECT_TRUE(SawBox(program.seen(), LoadLangText(31015)));
    EXPECT_TRUE(WaitUntil([&] { return !store->FindOrder(id); }, kEventWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == static_cast<int>(before); },
                          kEventWaitMs));
}

// A one-click buy of gold, as a tile in one-click mode places it: the
// one-click panel shows, the dealer fills it, the panel reports the position.
TEST_F(Journey, AOneClickOrderRunsThroughTheOneClickPanelToAPosition)
{
    CTradeData* store = CTradeData::GetInstance();
    const size_t before = store->GetPositionCount();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    CDlgFlashTradeShow* flash = FindFlashTradePanel();
    ASSERT_TRUE(flash);
    EXPECT_TRUE(flash->IsWindowVisible());
    ASSERT_TRUE(WaitUntil([&] { return flash->m_bBusy == 0; }, kEventWaitMs));
    EXPECT_EQ(flash->m_nResult, 0);
    EXPECT_EQ(flash->m_bSuccess, 1);
    EXPECT_TRUE(flash->IsWindowVisible()); // it stays until the person closes it
    EXPECT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + 1; }, kEventWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return PanelPositionRows() == before + 1; }, kEventWaitMs));
    // A language switch rewords the panel.
    CLangPublic::GetInstance()->SetLanguage(LANG_EN);
    TradeDialogs().ReloadTexts();
    EXPECT_EQ(flash->GetButtonText(), CTextRes::GetInstance()->LoadStringW(7437));
    EXPECT_EQ(flash->OrderLine(1, 0.10, u"Gold", 2000.0).Left(4), CString(u"Buy "));
    EXPECT_EQ(flash->OrderLine(2, 0.10, u"Gold", 2000.0).Left(5), CString(u"Sell "));
    CLangPublic::GetInstance()->SetLanguage(LANG_GB);
    flash->OnOK();
    EXPECT_FALSE(flash->IsWindowVisible());
}

// Three one-click buys, then the panel's batch-close button on one of them:
// the close dialog lists the three, every row ticked through its header, one
// click closes them all.
TEST_F(Journey, ABatchCloseOfThreePositions)
{
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    const size_t before = store->GetPositionCount();
    for (size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10)) << n;
        ASSERT_TRUE(WaitUntil([&] { return store->GetPositionCount() == before + n; }, kEventWaitMs)) << n;
        CDlgFlashTradeShow* flash = FindFlashTradePanel();
        ASSERT_TRUE(flash && WaitUntil([&] { return flash->m_bBusy == 0; }, kEventWaitMs));
        flash->OnOK();
    }
    ASSERT_TRUE(WaitUntil([&] { return PanelPositionRows() == before + 3; }, kEventWaitMs));
    const int row = panel->m_gridChiCang.GetFixedRowCount();
    panel->m_gridChiCang.SetSelectedCellSpan(row, 0, row, 9);
    panel->SendMessage(WM_INDENT_BATCHCLOSE, 0, 0);
    CDlgPingCang* close = FindCloseDialog();
    ASSERT_TRUE(close && close->IsWindowVisible());
    EXPECT_EQ(close->m_bBatch, 1);
    ASSERT_EQ(close->GetBatchRows().size(), before + 3);
    // The list's header ticks every row.
    close->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 56));
    ASSERT_EQ(close->m_nSelectedCount, static_cast<int>(before + 3));
    close->SendMessage(WM_PC_MAIN);
    ASSERT_TRUE(WaitUntil([&] { return close->m_nState == 2; }, kEventWaitMs));
    EXPECT_EQ(close->m_bResultOk, 1);
    EXPECT_TRUE(WaitUntil([&] { return store->GetPositionCount() == 0; }, kEventWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return PanelPositionRows() == 0; }, kEventWaitMs));
}

// A product outside its trading hours: the one-click order is refused with
// the product's trade-state text in a message box, and nothing reaches the
// dealer.
TEST_F(Journey, ARefusedOrderShowsItsTextAndSendsNothing)
{
    CTradeData* store = CTradeData::GetInstance();
    const size_t before = store->GetPositionCount();
    std::string symbol;
    ASSERT_TRUE(GetTradeSymbolByQuoteId(QuoteCodeOf("141"), symbol));
    int state = 0;
    ASSERT_FALSE(store->IsProductTradable(symbol, &state));
    program.Reset();
    EXPECT_FALSE(PlaceFlashOrderForSymbol(QuoteCodeOf("141"), 0, 0, 1.0));
    const CString text = GetTradeStateText(state);
    ASSERT_FALSE(text.IsEmpty());
    ASSERT_TRUE(WaitUntil([&] { return SawBox(program.seen(), text); }, kEventWaitMs));
    EXPECT_EQ(program.seen().boxes.size(), 1u);
    EXPECT_EQ(store->GetPositionCount(), before);
    CDlgFlashTradeShow* flash = FindFlashTradePanel();
    EXPECT_TRUE(!flash || !flash->IsWindowVisible());
}
