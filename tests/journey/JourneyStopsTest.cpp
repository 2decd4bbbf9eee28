// A stop-loss set through the program's own stop dialog, then reached by the
// market at the dealer: the dealer closes the position, and the person sees
// it leave the positions list, the stop-loss deal in today's deals and the
// closed position in today's profit, and the event in the real-time list at
// the time it happened.
#include "JourneySupport.h"

#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/TradeEntry.h"
#include "platform/TextRes.h"
#include "platform/TradeProtocol.h"
#include "tradepanels/TradePanelCommon.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace journey;

namespace {

// "YYYY-mm-dd HH:MM:SS" as seconds (the clock it was written in); -1 when
// the text is not such a time.
int64_t ShownTimeSeconds(const CString& text)
{
    tm b{};
    if (std::sscanf(text.ToUtf8().c_str(), "%d-%d-%d %d:%d:%d", &b.tm_year, &b.tm_mon, &b.tm_mday, &b.tm_hour,
                    &b.tm_min, &b.tm_sec) != 6)
        return -1;
    b.tm_year -= 1900;
    b.tm_mon -= 1;
    return static_cast<int64_t>(timegm(&b));
}

} // namespace

TEST_F(Journey, AStopLossSetThroughTheStopDialogIsTriggeredByTheDealer)
{
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    std::string symbol;
    ASSERT_TRUE(GetTradeSymbolByQuoteId(QuoteCodeOf("101"), symbol));
    // A deal within the second of the session's first server time is the
    // day's business, not news, and gets no line in the events list: the
    // trading starts once that second is over, as a person's would.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return store->m_nFirstServerTime > 0 &&
                static_cast<int64_t>(std::time(nullptr)) > store->m_nFirstServerTime;
        },
        kEventWaitMs));

    // A position of gold, bought with one click.
    ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    ASSERT_TRUE(WaitUntil([] { return PanelPositionRows() == 1; }, kEventWaitMs));
    if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->OnOK();
    const int row = panel->m_gridChiCang.GetFixedRowCount();
    const CString id = panel->m_gridChiCang.GetItemText(row, 11);
    auto holding = store->FindHoldingRow(id);
    ASSERT_TRUE(holding);

    // A click on the position's stop-loss cell opens the stop dialog on it.
    ASSERT_TRUE(ClickGridCell(panel->m_gridChiCang, row, 5));
    CDlgSettingStopLoseWin* stops = FindStopsDialog();
    ASSERT_TRUE(stops && stops->IsWindowVisible()) << "a click on the stop-loss cell opened no stop dialog";
    EXPECT_EQ(stops->m_holding.strID, id);
    // The stop-loss box ticked, a level 1% under the open price typed, sent.
    ClickButton(stops->m_chkStopLoss);
    ASSERT_TRUE(WaitUntil([&] { return stops->m_bStopLoss == 1; }, kEventWaitMs));
    const double level = std::round(holding->openprice * 0.99 * 100.0) / 100.0;
    CString levelText;
    levelText.Format(u"%.2f", level);
    stops->m_editStopLoss.SetWindowText(levelText);
    ClickButton(stops->m_btnSubmit);
    ASSERT_TRUE(WaitUntil([&] { return stops->m_nState == 2; }, kEventWaitMs)) << "state " << stops->m_nState;
    ASSERT_EQ(stops->m_nResultCode, 0);
    // The stop is the dealer's and the panel's.
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto now = store->FindHoldingRow(id);
            return now && std::fabs(now->sl - level) < 0.005 && panel->m_gridChiCang.GetItemText(row, 5) == levelText;
        },
        kEventWaitMs))
        << panel->m_gridChiCang.GetItemText(row, 5).ToUtf8();
    ClickButton(stops->m_btnSubmit); // the result page's button closes it
    EXPECT_TRUE(WaitUntil([&] { return !stops->IsWindowVisible(); }, kEventWaitMs));

    // The market falls through the stop: the dealer closes the position.
    program.Reset();
    ASSERT_TRUE(MoveDealerPrice(program.dealer, symbol, level - 5.0));
    ASSERT_TRUE(
        WaitUntil([&] { return store->FindHoldingRow(id) == nullptr && PanelPositionRows() == 0; }, kEventWaitMs))
        << "the position stayed after the market crossed its stop";
    std::shared_ptr<RAVN5_DATA_DEAL> deal;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& d : store->GetDealList())
                if (d && CString(std::to_string(d->posid).c_str()) == id && d->Reason == tradeproto::kDealStopLoss)
                    deal = d;
            return deal != nullptr;
        },
        kEventWaitMs))
        << "no stop-loss deal of the position in today's deals";
    EXPECT_LE(deal->price, level);

    // Today's deals list the stop-loss deal, today's profit the closed position.
    const CString dealId(std::to_string(deal->id).c_str());
    ASSERT_TRUE(WaitUntil([&] { return FindGridRow(panel->m_gridTodayDeal, 0, dealId) > 0; }, kEventWaitMs));
    const int dealRow = FindGridRow(panel->m_gridTodayDeal, 0, dealId);
    const tagDealReasonTexts reason = GetDealReasonTexts(tradeproto::kDealStopLoss);
    if (reason.nKindText) {
        EXPECT_EQ(panel->m_gridTodayDeal.GetItemText(dealRow, 3), LoadLangText(reason.nKindText));
    }
    CString dealTime;
    FormatTimeInZone(deal->time, dealTime);
    EXPECT_EQ(panel->m_gridTodayDeal.GetItemText(dealRow, 9), dealTime);
    EXPECT_GT(FindGridRow(panel->m_gridTodayWin, 9, id), 0) << "the closed position is not in today's profit";

    // The real-time list shows the deal of the position when it happened: the
    // deal's day, within a minute of the dealer's time of the deal.
    int eventRow = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            CGridCtrl2& events = panel->m_gridRealInfo;
            for (int r = events.GetFixedRowCount(); r < events.GetRowCount() && !eventRow; ++r)
                if (events.GetItemText(r, 2).Find(u"#" + dealId) >= 0) eventRow = r;
            return eventRow > 0;
        },
        kEventWaitMs))
        << "the real-time list does not show the stop-loss";
    const CString eventTime = panel->m_gridRealInfo.GetItemText(eventRow, 0);
    EXPECT_EQ(eventTime.Left(10), dealTime.Left(10)) << eventTime.ToUtf8() << " / " << dealTime.ToUtf8();
    const int64_t shown = ShownTimeSeconds(eventTime), dealt = ShownTimeSeconds(dealTime);
    ASSERT_GT(shown, 0) << eventTime.ToUtf8();
    EXPECT_LE(std::llabs(shown - dealt), 60) << eventTime.ToUtf8() << " / " << dealTime.ToUtf8();
    EXPECT_TRUE(program.seen().boxes.empty()) << program.seen().boxes[0].ToUtf8();
}
