// The trade event lines: which events make a line, their wording, the
// traditional texts and the observers' notification.
#include "support/TestSupport.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEventStore.h"

#include <gtest/gtest.h>

namespace {

// Records the lines handed to the observer during the call.
class EventLineRecorder : public CWnd
{
public:
    // The store addresses observers by window handle, so the recorder needs a real window before
    // SetUp registers it.
    EventLineRecorder() { CreateMessageWindow(); }
    std::vector<tagRealInfoItem> lines;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam carries a pointer to the line. It is copied by value so that the test can read it
        // after the store has been cleared.
        if (message == WM_TRADE_EVENT_LINE) lines.push_back(*reinterpret_cast<const tagRealInfoItem*>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The store instance lives on from test to test and is therefore emptied at both ends. The trade
// data is destroyed after each test, and the member initialiser fetches a new instance for the
// next one.
class TradeEventStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store->Clear();
        store->AddObserver(recorder.GetSafeHwnd());
        // Deals count only when later than this time; the default deal time of 2000 passes.
        data->m_nFirstServerTime = 1000;
        // Digits and display name are asked from the trade data, so the expected texts follow its
        // settings instead of fixed ones.
        digits = data->GetDigits("XAUUSD");
        name = data->GetShowName("XAUUSD");
    }
    void TearDown() override
    {
        // Unregistered while the recorder's window still exists, since the store outlives the
        // fixture.
        store->RemoveObserver(recorder.GetSafeHwnd());
        store->Clear();
        CTradeData::DestroyInstance();
    }
    // The deal number 55 and the position number 7 differ on purpose: a line names the position
    // first and the deal, where it has one, in brackets.
    static RAVN5_DATA_DEAL Deal(BYTE reason, int64_t time = 2000)
    {
        RAVN5_DATA_DEAL d;
        d.id = 55;
        d.posid = 7;
        d.dr = 1;
        d.Reason = reason;
        d.Symbol = u"XAUUSD";
        d.volume = 1.5;
        d.price = 2000.25;
        d.time = time;
        return d;
    }
    CString Price(double p) const
    {
        CString s;
        s.Format(u"%.*f", digits, p);
        return s;
    }
    // Needs at least one line in the store, because back() on an empty list is undefined.
    CString Last() const { return store->CopyEventList().back().strContent; }

    CTradeEventStore* store = CTradeEventStore::GetInstance();
    CTradeData* data = CTradeData::GetInstance();
    EventLineRecorder recorder;
    int digits = 0;
    CString name;
};

} // namespace

TEST_F(TradeEventStoreTest, DealReasonsChooseTheLine)
{
    // The reason is matched as a whole value, not bit by bit: 3 is 1 + 2 yet makes no line, and
    // 160 is 128 + 32 yet reads as a system close, neither partial nor take profit.
    const struct
    {
        BYTE reason;
        int type; // 0: no line
        const char16_t* kind;
    } cases[] = {
        {1, 1, u"市价开仓"},  {2, 17, u"挂单开仓"}, {4, 17, u"挂单开仓"}, {8, 2, u"市价平仓"},
        {128, 3, u"部分平仓"}, {16, 9, u"止损平仓"}, {32, 10, u"止盈平仓"}, {64, 15, u"系统平仓"},
        {160, 15, u"系统平仓"}, {3, 0, u""},        {0, 0, u""},
    };
    for (const auto& c : cases)
    {
        store->Clear();
        recorder.lines.clear();
        const RAVN5_DATA_DEAL d = Deal(c.reason);
        // The answer tells the caller whether the deal made a line (the
        // panel's list follows it).
        EXPECT_EQ(store->AddDealEvent(&d), c.type != 0) << int(c.reason);
        if (c.type == 0)
        {
            EXPECT_TRUE(store->CopyEventList().empty()) << int(c.reason);
            EXPECT_TRUE(recorder.lines.empty()) << int(c.reason);
            continue;
        }
        // The line is there as soon as AddDealEvent returns, without waiting, so the observer is
        // called within it.
        ASSERT_EQ(recorder.lines.size(), 1u) << int(c.reason);
        EXPECT_EQ(recorder.lines[0].type, c.type);
        EXPECT_EQ(recorder.lines[0].strKind, CString(c.kind));
        EXPECT_EQ(recorder.lines[0].time, 2000);
        EXPECT_EQ(recorder.lines[0].strSymbol, "XAUUSD");
    }
}

TEST_F(TradeEventStoreTest, OnlyDealsAfterTheSessionsFirstServerTimeCount)
{
    // The limit is exclusive: a deal at 1000, equal to the first server time, is dropped, and one
    // at 1001 is kept.
    RAVN5_DATA_DEAL d = Deal(1, 1000);
    EXPECT_FALSE(store->AddDealEvent(&d));
    EXPECT_TRUE(store->CopyEventList().empty());
    d.time = 1001;
    EXPECT_TRUE(store->AddDealEvent(&d));
    EXPECT_EQ(store->CopyEventList().size(), 1u);
    EXPECT_FALSE(store->AddDealEvent(nullptr));
    EXPECT_EQ(store->CopyEventList().size(), 1u);
}

TEST_F(TradeEventStoreTest, OpenAndCloseWording)
{
    auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
    // The row's text ID matches position number 7 of the deals. Neither the row nor the deal is
    // given stops, so the opening line shows both as not set.
    row->strID = u"7";
    row->strSymbol = "XAUUSD";
    data->AddHoldingRow(row);

    RAVN5_DATA_DEAL d = Deal(1);
    store->AddDealEvent(&d);
    // The whole text is compared, so spacing counts: this line has "@" directly before the price,
    // while the pending order's opening below has a space after it.
    EXPECT_EQ(Last(), name + u" #7 市价开仓 买入 1.50手 @" + Price(2000.25) + u"  止损：没有设置  止盈：没有设置");

    d = Deal(2);
    store->AddDealEvent(&d);
    EXPECT_EQ(Last(), name + u" #7 挂单开仓(#55 买入 1.50手 @ " + Price(2000.25) + u")");

    // A close names the side of its trade: a closing deal carries the side of
    // the position (here a sell, closed by a buy).
    d = Deal(8);
    d.dr = 2;
    store->AddDealEvent(&d);
    const tagRealInfoItem close = store->CopyEventList().back();
    EXPECT_EQ(close.strContent, name + u" #7 市价平仓(#55 买入 1.50手 @" + Price(2000.25) + u")");
    EXPECT_NE(close.strContentTraditional.Find(u"平倉(#55 買入"), -1) << close.strContentTraditional.ToUtf8();
    EXPECT_EQ(close.strKindTraditional, CString(u"市價平倉"));

    d = Deal(16);
    store->AddDealEvent(&d);
    // The deal's side is still 1, a buy position, so the stop loss that closes it reads as a sell.
    EXPECT_EQ(Last(), name + u" #7 止损平仓 (#55 卖出 1.50手 @" + Price(2000.25) + u")");
}

TEST_F(TradeEventStoreTest, PendingOrderLines)
{
    RAVN5_DATA_ORDER o;
    o.id = 31;
    o.Symbol = u"XAUUSD";
    o.dr = 2;
    o.volume = 1.0;
    o.price = 1990;
    o.sl = 2010;
    o.time = 3000;
    store->AddNewPendingOrderEvent(&o);
    EXPECT_EQ(Last(), name + u" #31 新增挂单 卖出 1.00手 @" + Price(1990) + u"  止损：" + Price(2010) +
                          u"  止盈：没有设置");

    // A volume change below 0.001 is no change.
    RAVN5_DATA_ORDER n = o;
    // The change is 0.0005, below the limit. A line is still added, but it ends after the order
    // number and its space.
    n.volume = 1.0005;
    store->AddModifyPendingOrderEvent(&n, &o);
    EXPECT_EQ(Last(), name + u" #31 ");

    // Stops given in points show as points, a zero distance as not set.
    RAVN5_DATA_ORDER oldPts = o, newPts = o;
    // Both orders count their stops in points, so the copied stop price of 2010 does not appear in
    // the line.
    oldPts.usedip = newPts.usedip = 1;
    oldPts.losspoint = 0;
    newPts.losspoint = 150;
    newPts.volume = 2.0;
    store->AddModifyPendingOrderEvent(&newPts, &oldPts);
    EXPECT_EQ(Last(), name + u" #31   手数：1.00 -> 2.00  止损：没有设置 -> 150点");
    const tagRealInfoItem modified = store->CopyEventList().back();
    EXPECT_NE(modified.strContentTraditional.Find(u"手數"), -1);
    EXPECT_NE(modified.strContentTraditional.Find(u"150點"), -1);
    // This call only has to cope with a missing old order. The count below is taken after it, so
    // it plays no part in the sum of three.
    store->AddModifyPendingOrderEvent(&n, nullptr);

    const size_t before = store->CopyEventList().size();
    store->AddCancelOrderEvent(&o, 0, false);
    EXPECT_EQ(Last(), data->GetShowNameW(u"XAUUSD") + u" #31 手动取消");
    o.Comment = u"expired";
    // The code picks the wording, 6 for a rejection and 4 for a system cancellation, and the
    // order's comment follows it.
    store->AddCancelOrderEvent(&o, 6, true);
    EXPECT_EQ(Last(), data->GetShowNameW(u"XAUUSD") + u" #31 系统拒绝 expired");
    store->AddCancelOrderEvent(&o, 4, true);
    EXPECT_EQ(Last(), data->GetShowNameW(u"XAUUSD") + u" #31 系统取消 expired");
    EXPECT_EQ(store->CopyEventList().size(), before + 3);
}

TEST_F(TradeEventStoreTest, StopChanges)
{
    // The tolerance is finer than the price digits: at 4 digits, 0.000004 is no change while
    // 0.00004, still under half a unit of the last digit, already is. The answer 2 stands for a
    // stop that was removed.
    EXPECT_EQ(CTradeEventStore::CompareStopPrice(0, 0.000004, 4), 0);
    EXPECT_EQ(CTradeEventStore::CompareStopPrice(0, 0.00004, 4), 1);
    EXPECT_EQ(CTradeEventStore::CompareStopPrice(1.2, 0, 4), 2);

    RAVN5_CHICANG_INDENT row;
    row.strID = u"9";
    row.strSymbol = "XAUUSD";
    row.sl = 1900;
    row.tp = 2100;
    _st_Data2_Pos pos;
    // The stop loss equals the row's, so only the take profit, going from 2100 to 0, appears in
    // the line.
    pos.sl = 1900;
    pos.tp = 0;
    pos.close_time = 4000;
    store->AddStopsChangedEvent(&row, &pos, true);
    tagRealInfoItem line = store->CopyEventList().back();
    EXPECT_EQ(line.strContent, name + u" #9 取消止盈");
    EXPECT_EQ(line.strKind, CString(u"手动取消"));
    EXPECT_EQ(line.time, 4000);

    pos.sl = 1950;
    pos.tp = 2100;
    store->AddStopsChangedEvent(&row, &pos, false);
    line = store->CopyEventList().back();
    EXPECT_EQ(line.strKind, CString(u"设置止损止盈"));
    EXPECT_EQ(line.strContent, name + u" #9 止损： " + Price(1900) + u" --> " + Price(1950));

    // The row decides which stops are named as cancelled: its stop loss is 1900 and its take
    // profit now 0, so only the stop loss appears, although the position holds 2100 as take
    // profit.
    row.tp = 0;
    store->AddStopsCancelledEvent(&row, &pos);
    EXPECT_EQ(Last(), name + u" #9 取消止损");

    // An open position's update carries no time of the change: the line is
    // dated by the trade server's clock, never 1970.
    const int64_t clock = g_tradeClockMs;
    // The clock counts milliseconds and the lines seconds, so 1765800000000 becomes 1765800000. It
    // is a global, saved above and put back at the end.
    g_tradeClockMs = 1765800000000;
    pos.close_time = 0;
    pos.Time = 0;
    pos.sl = 1960;
    store->AddStopsChangedEvent(&row, &pos, true);
    EXPECT_EQ(store->CopyEventList().back().time, 1765800000);
    row.sl = 1960;
    store->AddStopsCancelledEvent(&row, &pos);
    EXPECT_EQ(store->CopyEventList().back().time, 1765800000);
    g_tradeClockMs = clock;
}

TEST_F(TradeEventStoreTest, FailureLines)
{
    // These two combinations leave no line at all; the pair 3 and 6 below does.
    store->AddFailureEvent(0, 1);
    store->AddFailureEvent(3, 10);
    EXPECT_TRUE(store->CopyEventList().empty());
    store->AddFailureEvent(3, 6);
    ASSERT_EQ(store->CopyEventList().size(), 1u);
    const tagRealInfoItem line = store->CopyEventList().back();
    EXPECT_EQ(line.type, 2);
    // A position of 0 means the line starts with this text; whatever follows it is left open.
    EXPECT_EQ(line.strContent.Find(u"闪电平仓失败！"), 0);
    EXPECT_EQ(line.strContentTraditional.Find(u"閃電平倉失敗！"), 0);
    EXPECT_EQ(line.strKindTraditional, CString(u"市價平倉"));
    EXPECT_TRUE(line.strSymbol.empty());
}
