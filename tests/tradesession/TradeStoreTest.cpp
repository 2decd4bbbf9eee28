/*
 * Runs the trade data store through its main jobs: passing commands from a library thread to the
 * window thread, telling observer windows about changes, and keeping orders, deals, positions,
 * holding rows, holidays, trade times and accounts. The tests share the fixture's store pointer
 * and check return values and what lookups give back afterwards. For the queue, a worker thread
 * pushes commands and posts a wake-up to one window, which pops them and has the store notify a
 * second window that records what it receives.
 */
#include "FakeTradeEnvironment.h"
#include "support/TestSupport.h"

#include "core/Log.h"
#include "win/Window.h"

#include <filesystem>
#include <thread>

namespace {

// Command that counts its own destruction, so a test can prove that a popped or abandoned command
// is freed exactly once. The counter is borrowed and must outlive the command; a null pointer
// turns counting off.
class TestCmd : public ravn5::CCmdBase
{
public:
    TestCmd(WORD id, DWORD seq, int* destroyed) : CCmdBase(id, seq), m_destroyed(destroyed) {}
    ~TestCmd() override
    {
        if (m_destroyed) ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

// Posted by the worker thread in the queue test and mapped to Controller::OnDataQueued; both sides
// must use this constant for the wake-up to arrive.
constexpr UINT WM_DATA_QUEUED = 0x5C7;

// Stands in for the controller: on the data-queued message it pops every
// command and announces one change per command, with the command's sequence
// number as lParam.
class Controller : public CWnd
{
public:
    LRESULT OnDataQueued(WPARAM, LPARAM)
    {
        // Drains the whole queue instead of taking one command per message, because there are
        // fewer wake-ups than commands. A message that finds the queue empty gets null at once and
        // changes nothing.
        while (auto cmd = CTradeData::GetInstance()->PopCommand()) {
            // The sequence number is read while cmd still owns the command; cmd is released at the
            // end of each pass, before the next pop.
            CTradeData::GetInstance()->NotifyObservers(0, TC_SYMBOL_UPDATE, static_cast<LPARAM>(cmd->GetSeq()));
            ++applied;
        }
        return 0;
    }
    int applied = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Controller, CWnd)
ON_MESSAGE(WM_DATA_QUEUED, OnDataQueued)
END_MESSAGE_MAP()

class Observer : public CWnd
{
public:
    // Change code and lParam of each WM_DATA_CHANGED, in order of arrival, so both order and
    // duplicates can be checked.
    std::vector<std::pair<WPARAM, LPARAM>> got;
    LRESULT OnChanged(WPARAM w, LPARAM l)
    {
        got.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Observer, CWnd)
ON_MESSAGE(WM_DATA_CHANGED, OnChanged)
END_MESSAGE_MAP()

} // namespace

TEST_F(TradeStoreTest, QueueHandsCommandsToTheGuiThreadInOrderWithOneNotificationEach)
{
    EXPECT_EQ(store->PopCommand(), nullptr); // empty: null at once
    Controller controller;
    Observer observer;
    ASSERT_TRUE(controller.CreateMessageWindow());
    ASSERT_TRUE(observer.CreateMessageWindow());
    store->AddObserver(observer.m_hWnd);

    int destroyed = 0;
    // The handle is copied before the thread starts, so the worker never touches the window object
    // itself.
    const HWND hController = controller.m_hWnd;
    std::thread library([&] {
        for (DWORD seq = 1; seq <= 50; ++seq) {
            store->PushCommand(std::make_unique<TestCmd>(0x1102, seq, &destroyed));
            // Posts after 7, 14 and so on up to 49, and again after 50: eight wake-ups for fifty
            // commands. Without the extra post at 50 the last command could stay in the queue.
            if (seq % 7 == 0 || seq == 50) ::PostMessage(hController, WM_DATA_QUEUED, 0, 0);
        }
    });
    // The window belongs to this thread, which handles no messages while it joins. The first
    // wake-up handled afterwards therefore finds all 50 commands, and the other seven find none.
    library.join();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return observer.got.size() == 50; }));
    for (size_t i = 0; i < observer.got.size(); ++i) {
        EXPECT_EQ(observer.got[i].first, static_cast<WPARAM>(TC_SYMBOL_UPDATE));
        // Sequence numbers start at 1 and the index at 0, so entry 0 must carry 1 and entry 49
        // must carry 50. A swapped or lost command shows up here.
        EXPECT_EQ(observer.got[i].second, static_cast<LPARAM>(i + 1));
    }
    EXPECT_EQ(controller.applied, 50);
    EXPECT_EQ(destroyed, 50); // each popped command freed by its owner
    EXPECT_EQ(store->GetQueuedCount(), 0u);
    EXPECT_EQ(store->PopCommand(), nullptr);
}

TEST_F(TradeStoreTest, CommandsStillQueuedAreFreedWithTheStore)
{
    int destroyed = 0;
    std::thread a([&] { store->PushCommand(std::make_unique<TestCmd>(1, 1, &destroyed)); });
    // The two pushes may run at the same time, so their order is open; only the number queued and
    // the number freed are checked.
    std::thread b([&] { store->PushCommand(std::make_unique<TestCmd>(1, 2, &destroyed)); });
    a.join();
    b.join();
    store->PushCommand(nullptr); // ignored
    EXPECT_EQ(store->GetQueuedCount(), 2u);
    CTradeData::DestroyInstance();
    EXPECT_EQ(destroyed, 2);
    // DestroyInstance left the fixture's pointer dangling, so it has to be fetched again before
    // anything else uses it.
    store = CTradeData::GetInstance();
}

TEST_F(TradeStoreTest, ObserverRegisteredTwiceGetsEveryCodeTwice)
{
    Observer observer;
    ASSERT_TRUE(observer.CreateMessageWindow());
    store->AddObserver(observer.m_hWnd);
    // The store doesn't filter out a handle it already has. Code that registers a window twice
    // makes it handle each change twice.
    store->AddObserver(observer.m_hWnd);
    store->NotifyObservers(0, TC_SYMBOL_DELETE, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return observer.got.size() == 2; }));
    EXPECT_EQ(observer.got[1], (std::pair<WPARAM, LPARAM>(TC_SYMBOL_DELETE, 0)));
}

TEST_F(TradeStoreTest, SessionValuesAndAccountReset)
{
    store->SetSessionTime(1000);
    const DWORD tick = store->GetSessionTimeTick();
    // Zero doesn't count as a session time: the stored 1000 and the tick recorded with it both
    // stay.
    store->SetSessionTime(0);
    EXPECT_EQ(store->GetSessionTime(), 1000);
    EXPECT_EQ(store->GetSessionTimeTick(), tick);

    RAVN5_ACCOUNT_INFO acc;
    acc.AccID = 7;
    acc.Balance = 100;
    store->SetCurrentAccount(acc);
    RAVN5_ACCOUNT_INFO other = acc;
    other.AccID = 8;
    other.Balance = 5;
    // Only the account that is already current can be updated. Id 8 against the current 7 is
    // refused and the balance stays 100; the same id 7 then moves it to 200.
    EXPECT_FALSE(store->UpdateCurrentAccount(other));
    EXPECT_EQ(store->GetCurrentAccount().Balance, 100);
    acc.Balance = 200;
    EXPECT_TRUE(store->UpdateCurrentAccount(acc));
    EXPECT_EQ(store->GetCurrentAccount().Balance, 200);

    RAVN5_DATA_ORDER order;
    order.id = 3;
    store->AddOrUpdateOrder(&order);
    store->m_nLastServerTime = 99;
    store->m_nLoginCompanyId = 5;
    // The reset is narrow: the last server time returns to 0 and the company id to 1, while order
    // 3 and the account with its balance of 200 survive. Dropping the orders takes ClearLists.
    EXPECT_TRUE(store->ResetAccount());
    EXPECT_EQ(store->m_nLastServerTime, 0);
    EXPECT_EQ(store->m_nLoginCompanyId, 1u);
    EXPECT_NE(store->FindOrder(3), nullptr);
    EXPECT_EQ(store->GetCurrentAccount().Balance, 200);

    store->ClearLists();
    // The second call meets lists that are already empty and has to cope with that.
    store->ClearLists();
    EXPECT_EQ(store->FindOrder(3), nullptr);
}

TEST_F(TradeStoreTest, RequestsAreNumberedFrom257AndKeepTheirFirstKind)
{
    // The counter as the program starts it; other tests number requests too.
    g_nRequestCounter = 256;
    // The counter is raised before its value is handed out, so a start of 256 gives 257 and then
    // 258.
    const DWORD first = NextRequestNumber();
    const DWORD second = NextRequestNumber();
    EXPECT_EQ(first, 257u);
    EXPECT_EQ(second, 258u);
    store->AddRequest({first, REQ_MARKET_ORDER});
    // Reusing a number doesn't overwrite: the entry keeps REQ_MARKET_ORDER, the kind it was first
    // stored with.
    store->AddRequest({first, REQ_CANCEL_ORDER});
    ASSERT_NE(store->FindRequest(first), nullptr);
    EXPECT_EQ(store->FindRequest(first)->nKind, static_cast<DWORD>(REQ_MARKET_ORDER));
    store->RemoveRequest(first);
    EXPECT_EQ(store->FindRequest(first), nullptr);
    store->AddRequest({second, REQ_STOP_LOSS_WIN});
    store->ClearAll();
    EXPECT_EQ(store->FindRequest(second), nullptr);
}

TEST_F(TradeStoreTest, OrdersDealsAndPositions)
{
    RAVN5_DATA_ORDER order;
    order.id = 11;
    order.price = 1.5;
    EXPECT_FALSE(store->AddOrUpdateOrder(nullptr));
    // The result tells a new record from a changed one: true when id 11 is first stored, false
    // when the second call only replaces price 1.5 with 2.5. Null also gives false, so false alone
    // doesn't mean that something was updated.
    EXPECT_TRUE(store->AddOrUpdateOrder(&order));
    order.price = 2.5;
    EXPECT_FALSE(store->AddOrUpdateOrder(&order));
    EXPECT_EQ(store->FindOrder(11)->price, 2.5);

    RAVN5_DATA_DEAL deal;
    deal.id = 4;
    EXPECT_TRUE(store->AddOrUpdateDeal(&deal));
    deal.Profit = 9;
    EXPECT_FALSE(store->AddOrUpdateDeal(&deal));
    ASSERT_EQ(store->GetDealList().size(), 1u);
    EXPECT_EQ(store->GetDealList()[0]->Profit, 9);

    testsupport::TempAppFolder folder;
    // The duplicate position below is reported only in the log, so the log directory and file name
    // must be in place before AddPosition runs.
    std::filesystem::create_directories(folder.file("log"));
    ASSERT_TRUE(SetLogFileName(u"trade-test.txt"));
    const int level = g_nLogLevel;
    // The level is global; it is set for the two AddPosition calls and put back right after them
    // so later tests keep their own.
    g_nLogLevel = 1;
    _st_Data2_Pos pos;
    pos.posid = 12;
    pos.volume = 1;
    store->AddPosition(pos);
    pos.volume = 3;
    store->AddPosition(pos); // duplicate: logged, first kept
    g_nLogLevel = level;
    EXPECT_EQ(store->FindPosition(12)->volume, 1);
    const std::string log = testsupport::ReadFile(GetLogFileName().ToUtf8());
    EXPECT_NE(log.find("Error pos info, posid existed, id:12"), std::string::npos);

    _st_Data2_Pos out;
    // The text has to match the id as it is normally written: "0012" finds nothing although its
    // number is 12.
    EXPECT_FALSE(store->FindPositionByIdText(u"0012", out));
    EXPECT_TRUE(store->FindPositionByIdText(u"12", out));
    EXPECT_EQ(out.posid, 12u);
    // UpdatePosition replaces what AddPosition refused to, so the volume goes from 1 to 3. An id
    // that isn't stored, such as 13, gives false.
    EXPECT_TRUE(store->UpdatePosition(12, pos));
    EXPECT_EQ(store->FindPosition(12)->volume, 3);
    EXPECT_FALSE(store->UpdatePosition(13, pos));
    std::map<DWORD, std::shared_ptr<_st_Data2_Pos>> copy;
    EXPECT_TRUE(store->GetPositionsCopy(copy));
    EXPECT_TRUE(store->DeletePosition(12));
    EXPECT_FALSE(store->DeletePosition(12));
    // The result says whether there was any position to copy; with the last one deleted it is
    // false.
    EXPECT_FALSE(store->GetPositionsCopy(copy));
}

// Lookups share ownership with the store, so removing a record takes away only the store's share.
TEST_F(TradeStoreTest, RecordsRemovedWhileHeldStayValid)
{
    RAVN5_DATA_ORDER order;
    order.id = 21;
    order.Symbol = u"XAUUSD";
    store->AddOrUpdateOrder(&order);
    auto heldOrder = store->FindOrder(21);
    RAVN5_DATA_DEAL deal;
    deal.id = 22;
    deal.Comment = u"closed";
    store->AddOrUpdateDeal(&deal);
    auto heldDeal = store->FindDeal(22);
    RAVN5_HOLIDAY_INFO holiday;
    holiday.ID = 23;
    holiday.Name = u"Christmas";
    store->AddOrUpdateHoliday(&holiday);
    auto heldHoliday = store->FindHoliday(23);
    auto sym = env.AddSymbol(1, u"XAUUSD", u"101", u"XAUUSD");
    auto heldProduct = AddProduct(sym);
    ASSERT_NE(heldProduct, nullptr);
    auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
    row->strID = u"31";
    row->pProduct = heldProduct;
    store->AddHoldingRow(row);
    auto heldRow = store->FindHoldingRow(u"31");
    // Gives up the test's own reference, leaving the row to the store and heldRow.
    row.reset();

    // A product leaving the store while a row still links it: the holder of
    // the product keeps it alive, and once nobody holds it the row's link is
    // empty rather than dangling.
    EXPECT_EQ(store->DeleteProductBySymbolId(1), 1);
    EXPECT_EQ(heldRow->pProduct.lock(), heldProduct);
    EXPECT_EQ(heldProduct->strDisplayName, u"XAUUSD");
    // Watches without owning. It can expire after the reset only if neither the store nor the row
    // still owns the product.
    std::weak_ptr<tagTradeProduct> watch = heldProduct;
    heldProduct.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(heldRow->pProduct.lock(), nullptr);

    store->DeleteOrder(21);
    store->ClearAll();
    EXPECT_EQ(store->FindOrder(21), nullptr);
    EXPECT_EQ(store->FindDeal(22), nullptr);
    EXPECT_EQ(store->FindHoliday(23), nullptr);
    EXPECT_EQ(store->FindHoldingRow(u"31"), nullptr);
    // The holders still read what they looked up.
    EXPECT_EQ(heldOrder->Symbol, u"XAUUSD");
    EXPECT_EQ(heldDeal->Comment, u"closed");
    EXPECT_EQ(heldHoliday->Name, u"Christmas");
    EXPECT_EQ(heldRow->strID, u"31");
}

TEST_F(TradeStoreTest, HoldingRowsLinkToTheirProduct)
{
    auto sym = env.AddSymbol(1, u"XAUUSD", u"101", u"XAUUSD");
    auto product = AddProduct(sym);
    store->AddNameMapping("GOLD", "XAUUSD");
    auto a = std::make_shared<RAVN5_CHICANG_INDENT>();
    a->strID = u"1";
    a->strSymbol = "XAUUSD";
    a->pProduct = product;
    a->lots = 1;
    a->usdRate = 7.0;
    store->AddHoldingRow(a);
    auto b = std::make_shared<RAVN5_CHICANG_INDENT>();
    b->strID = u"2";
    b->strSymbol = "GOLD";
    store->AddHoldingRow(b);
    // Row a came with its product set and was counted on being added; row b has no link yet and
    // isn't counted.
    EXPECT_EQ(product->nHoldingCount, 1);
    store->LinkHoldingRows();
    EXPECT_EQ(b->pProduct.lock(), product); // linked through the name map
    EXPECT_EQ(product->nHoldingCount, 1); // but not added to the product's list

    RAVN5_CHICANG_INDENT update;
    update.strID = u"1";
    update.strSymbol = "OTHER";
    update.lots = 5;
    update.sl = 1.5;
    update.usdRate = 1.0;
    // Lots and sl are copied into the existing row, which is why a sees 5 and 1.5. The symbol
    // "OTHER", the rate 1.0 and the empty product link of the update are ignored, so an update
    // can't detach a row from its product.
    store->UpdateHoldingRow(&update);
    EXPECT_EQ(a->lots, 5);
    EXPECT_EQ(a->sl, 1.5);
    EXPECT_EQ(a->strSymbol, "XAUUSD");
    EXPECT_EQ(a->usdRate, 7.0);
    EXPECT_EQ(a->pProduct.lock(), product);

    store->DeleteHoldingRow(u"1");
    EXPECT_EQ(product->nHoldingCount, 0);
    EXPECT_EQ(store->FindHoldingRow(u"1"), nullptr);
}

TEST_F(TradeStoreTest, PositionTotalsPerSymbol)
{
    // Builds the contribution of one position: dr 2 fills the sell side, any other value the buy
    // side, and the amount is lots times price.
    auto arg = [](BYTE dr, double lots, double price, double net) {
        tagSymbolPositionTotals t;
        t.strSymbol = "XAUUSD";
        t.dr = dr;
        if (dr == 2) {
            t.sellLots = lots;
            t.sellAmount = lots * price;
            t.sellNet = net;
        } else {
            t.buyLots = lots;
            t.buyAmount = lots * price;
            t.buyNet = net;
        }
        return t;
    };
    store->AddProductInfo(arg(1, 1.0, 10, 5));
    // Contributions to one side add up: 1 lot at 10 and 2 lots at 13 make 3 lots and an amount of
    // 10 + 26 = 36, an average price of 12.
    store->AddProductInfo(arg(1, 2.0, 13, 1));
    auto rec = store->FindSymbolPositionTotals("XAUUSD");
    ASSERT_NE(rec, nullptr);
    EXPECT_DOUBLE_EQ(rec->buyLots, 3.0);
    EXPECT_DOUBLE_EQ(rec->buyAmount, 36.0);
    EXPECT_DOUBLE_EQ(rec->buyAmount / rec->buyLots, 12.0);
    EXPECT_DOUBLE_EQ(rec->buyNet, 6.0);
    store->AddProductInfo(arg(2, 0.5, 20, 0));
    // Buy and sell lots are summed, not netted: 3 + 0.5.
    EXPECT_DOUBLE_EQ(store->GetTotalLots(), 3.5);
    // Removal subtracts the same figures again, 3 - 1 lots and 36 - 10 in amount. The record is
    // changed in place, so rec shows it.
    store->DeleteProductInfo(arg(1, 1.0, 10, 5));
    EXPECT_DOUBLE_EQ(rec->buyLots, 2.0);
    EXPECT_DOUBLE_EQ(rec->buyAmount, 26.0);
    // Taking more than the side holds zeroes the whole side.
    store->DeleteProductInfo(arg(2, 1.0, 20, 0));
    EXPECT_EQ(rec->sellLots, 0);
    EXPECT_EQ(rec->sellAmount, 0);
    // Clearing zeroes the figures but keeps the record, whereas DeleteProductInfo below drops the
    // record once no lots are left on either side.
    store->ClearOneProductInfo("XAUUSD");
    EXPECT_EQ(rec->buyLots, 0);
    EXPECT_NE(store->FindSymbolPositionTotals("XAUUSD"), nullptr);
    store->AddProductInfo(arg(1, 2.0, 13, 1));
    store->DeleteProductInfo(arg(1, 2.0, 13, 1));
    EXPECT_EQ(store->FindSymbolPositionTotals("XAUUSD"), nullptr);
}

TEST_F(TradeStoreTest, HolidaysAndTradeTimes)
{
    RAVN5_HOLIDAY_INFO h;
    h.ID = 5;
    h.Name = u"first";
    store->AddOrUpdateHoliday(&h);
    // A new holiday id causes no deep report post; only storing id 5 a second time does.
    EXPECT_EQ(env.deepReportPosts, 0);
    h.Name = u"second";
    store->AddOrUpdateHoliday(&h);
    EXPECT_EQ(env.deepReportPosts, 1);
    ASSERT_EQ(store->GetHolidayList().size(), 1u);
    EXPECT_EQ(store->GetHolidayList()[0]->Name, u"second");

    RAVN5_TRADETIME_INFO t;
    t.ID = 9;
    t.SymbolID = 1;
    t.DayOfWeek = 1;
    t.StartTime = 600;
    t.EndTime = 700;
    t.Enable = 1;
    store->AddOrUpdateTradeTime(&t);
    // The same id replaces the entry, moving the end from 700 to 720, which the time checks below
    // rely on.
    t.EndTime = 720;
    store->AddOrUpdateTradeTime(&t);
    ASSERT_EQ(store->GetTradeTimeList().size(), 1u);
    EXPECT_EQ(store->GetTradeTimeList()[0]->EndTime, 720);

    // The trading-time check: both ends included.
    env.serverTime = kMonday10h; // minute 600
    EXPECT_TRUE(store->IsInTradingTime(1));
    env.serverTime = kMonday10h + 120 * 60; // minute 720
    EXPECT_TRUE(store->IsInTradingTime(1));
    // Minute 721 is the first one past the end.
    env.serverTime = kMonday10h + 121 * 60;
    EXPECT_FALSE(store->IsInTradingTime(1));
    // The only entry is for day 1, so the same hour a day later is refused.
    env.serverTime = kMonday10h + 86400; // Tuesday
    EXPECT_FALSE(store->IsInTradingTime(1));
    // Without a server time the check says closed.
    env.serverTime = 0;
    EXPECT_FALSE(store->IsInTradingTime(1));

    store->DeleteTradeTime(9);
    EXPECT_TRUE(store->GetTradeTimeList().empty());
    EXPECT_EQ(store->FindTradeTime(9), nullptr);
    env.serverTime = kMonday10h;
    // This moment was accepted above; a symbol with no trade times left counts as closed.
    EXPECT_FALSE(store->IsInTradingTime(1));
}

TEST_F(TradeStoreTest, LoginAndGroupChangeStartWithoutTradeTimesAndHolidays)
{
    RAVN5_GROUP_INFO group;
    group.id = 1;
    group.Name = u"pm_std";
    store->SetGroup(group);
    OpenAllWeek(1, 100);
    RAVN5_HOLIDAY_INFO h;
    h.ID = 5;
    store->AddOrUpdateHoliday(&h);

    store->SetGroup(group); // the same group again keeps them
    EXPECT_EQ(store->GetTradeTimeList().size(), 7u);
    EXPECT_EQ(store->GetHolidayList().size(), 1u);

    group.id = 2;
    store->SetGroup(group); // another group: its own hours will arrive
    EXPECT_TRUE(store->GetTradeTimeList().empty());
    EXPECT_TRUE(store->GetHolidayList().empty());

    // The group change emptied both lists, so they are filled again; otherwise the checks after
    // ClearAll would prove nothing.
    OpenAllWeek(1, 100);
    store->AddOrUpdateHoliday(&h);
    store->ClearAll(); // a new login
    EXPECT_TRUE(store->GetTradeTimeList().empty());
    EXPECT_TRUE(store->GetHolidayList().empty());
    EXPECT_EQ(store->FindTradeTime(100), nullptr);
}

TEST_F(TradeStoreTest, AccountListAndBlockTable)
{
    RAVN5_ACCOUNT_INFO a, b;
    a.AccID = 1;
    b.AccID = 2;
    store->SetAccountList({a, b});
    EXPECT_EQ(store->IsAccountInList(2), 2u);
    // Zero means that the account isn't in the list.
    EXPECT_EQ(store->IsAccountInList(3), 0u);
    b.Balance = 50;
    store->UpdateAccountInList(b);
    EXPECT_EQ(store->GetAccountList()[1].Balance, 50);
    CProductBlockTable table{{u"blockid1", u"blockshow1"}};
    store->SetBlockTable(table);
    // Giving the store its own table back must leave it unchanged, even if source and target are
    // the same object.
    store->SetBlockTable(store->GetBlockTable());
    EXPECT_EQ(store->GetBlockTable(), table);
}
