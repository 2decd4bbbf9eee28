// What the censuses that walk the trade windows share: a position and a
// pending order at the dealer, placed as the one-click panel and the ticket
// place them, and the trade dialogs closed again as a person's Cancel does.
#pragma once

#include "CensusSupport.h"

#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/TradeEntry.h"
#include "marketdata/MarketFormat.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"

namespace census {

inline void CloseTradeDialogs()
{
    if (CDlgPingCang* close = FindCloseDialog(); close && close->IsWindowVisible()) close->OnCancel();
    if (CDlgSettingStopLoseWin* stops = FindStopsDialog(); stops && stops->IsWindowVisible()) stops->OnCancel();
    if (CDlgOdd* ticket = FindOrderTicket(); ticket && ticket->IsWindowVisible()) ticket->OnCancel();
    Settle();
}

// One gold position and one pending buy limit far below the market, each
// shown in its grid of the positions panel.
inline void PlacePositionAndPendingOrder(CDlgIndent* panel)
{
    CTradeData* store = CTradeData::GetInstance();
    const DWORD gold = TradeCodeStringToInt("101");
    ASSERT_TRUE(WaitUntil([&] {
        auto product = store->FindProductByName(CodeIntToString(gold));
        return product && product->dBuyPrice > 0 && product->dSellPrice > 0;
    }, kEventWaitMs));
    ASSERT_TRUE(PlaceFlashOrderForSymbol(gold, 0, 0, 0.10));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 1; }, kEventWaitMs));
    OpenOrderDialogForSymbol(gold, 0, 1);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket);
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_quote.dValues[1] > 0; }, kEventWaitMs));
    ticket->SetPendingType(0);
    ticket->m_editPrice.SetWindowText(u"1000.00");
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->OnSubmit();
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    ticket->CloseAfterResult();
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == 1; }, kEventWaitMs));
    CloseTradeDialogs();
}

} // namespace census
