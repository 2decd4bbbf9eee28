// The trade figures a person reads agree with the dealer's books across
// logins: the program as main() composes it, logged in to a dealer process
// whose account was traded before (from another terminal of the same
// account) or is traded by the dealer while the program logs in. The day
// lists, the real-time events, the status bar's latest event and the
// per-product summary are compared with the dealer's database, the
// favourites with what the person stored.
#include "LoggedInProgram.h"

#include "core/SettingsBlobs.h"
#include "marketdata/Data.h"
#include "platform/ClientStore.h"
#include "platform/TradeProtocol.h"
#include "shell/MainView.h"
#include "shell/StatusBar.h"
#include "support/DealerLogin.h"
#include "support/DealerMarket.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"

#include <sqlite3.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;
using namespace tradeproto;

namespace books {

constexpr uint32_t kDemo01 = 50001;

// Another terminal of the same account: it trades at the dealer while the
// program is not logged in (the dealer lets one login of an account in).
class OtherTerminal
{
public:
    explicit OtherTerminal(const DealerProcess& dealer) : m_dealer(dealer)
    {
        m_ok = m_c.Connect(dealer.TradePort()) && m_c.Handshake() && TradeLogIn(m_c);
    }
    bool Ok() const { return m_ok; }
    // A market buy at a bid the dealer's market is moved to first, with a
    // stop-loss `slBelow` under it (none for 0); the opened position, or
    // posid 0.
    Position Buy(const std::string& symbol, double bid, double lots, double slBelow = 0)
    {
        if (!MoveDealerPrice(m_dealer, symbol, bid)) return Position();
        Order o;
        o.symbol = symbol;
        o.dr = 1;
        o.type = kOrderMarket;
        o.volume = lots;
        if (slBelow > 0) o.sl = bid - slBelow;
        if (Request(o).ret != kRetOk) return Position();
        return Next<Position>(kCmdPositionAdd);
    }
    // A buy limit resting far below the market.
    bool PlaceBuyLimit(const std::string& symbol, double price, double lots)
    {
        Order o;
        o.symbol = symbol;
        o.dr = 1;
        o.type = kOrderLimit;
        o.price = price;
        o.volume = lots;
        return Request(o).ret == kRetOk;
    }
    bool Close(const Position& p)
    {
        Order o;
        o.type = kOrderMarket;
        o.pos = p.posid;
        o.volume = p.volume;
        return Request(o).ret == kRetOk && Next<Deal>(kCmdDealAdd).posid == p.posid;
    }

private:
    SimpleResponse Request(const Order& o)
    {
        m_c.SendFrame(kReqPendOrder, ++m_seq, Encode(o));
        SimpleResponse r;
        r.ret = 0xFF;
        wire::Frame f;
        while (m_c.ReceiveFrame(f, kEventWaitMs))
            if (f.command == kCmdSimpleResponse && f.requestNo == m_seq) {
                Decode(f.payload, r);
                break;
            }
        return r;
    }
    template <class T>
    T Next(uint16_t cmd)
    {
        wire::Frame f;
        T rec;
        while (m_c.ReceiveFrame(f, kEventWaitMs))
            if (f.command == cmd && Decode(f.payload, rec)) return rec;
        return T();
    }

    const DealerProcess& m_dealer;
    LoopbackClient m_c;
    bool m_ok = false;
    uint32_t m_seq = 500;
};

// One deal as the dealer's database holds it.
struct BookedDeal
{
    uint32_t id = 0;
    int reason = 0;
    double profit = 0;
};

// Today's deals of the account in the dealer's database, oldest first: the
// deals since the day's settlement.
std::vector<BookedDeal> DealerDeals(const DealerProcess& dealer, uint32_t account = kDemo01)
{
    std::vector<BookedDeal> out;
    sqlite3* db = nullptr;
    const std::string path = dealer.StateDir() + "/dealer.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT id, reason, profit FROM deals WHERE account_id = ? AND id >= (SELECT"
                               " COALESCE(MAX(value), 0) FROM meta WHERE key = 'first_deal_of_day') ORDER BY id",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, account);
            while (sqlite3_step(st) == SQLITE_ROW)
                out.push_back({static_cast<uint32_t>(sqlite3_column_int64(st, 0)), sqlite3_column_int(st, 1),
                               sqlite3_column_double(st, 2)});
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The texts of one column of a grid's data rows, top to bottom.
std::vector<std::string> Column(const CGridCtrl2& grid, int column)
{
    std::vector<std::string> out;
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
        out.push_back(grid.GetItemText(r, column).ToUtf8());
    return out;
}

std::set<std::string> IdsOf(const std::vector<BookedDeal>& deals)
{
    std::set<std::string> ids;
    for (const BookedDeal& d : deals) ids.insert(std::to_string(d.id));
    return ids;
}

CDlgIndent* Panel()
{
    EXPECT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    return GetPositionsPanel();
}

// The trade session's connection drops; the program counts down and logs
// in again on its own. True once it is logged in anew.
bool DropAndReconnectTradeSession(LoggedInProgram& program)
{
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    if (!controller || LoggedInProgram::DropConnectionsTo(program.dealer.TradePort()) == 0) return false;
    if (!WaitUntil([&] { return controller->IsTimerActive(TIMER_RECONNECT); }, kEventWaitMs)) return false;
    for (int tick = 0; tick < 40 && controller->IsTimerActive(TIMER_RECONNECT); ++tick)
        controller->OnTimer(TIMER_RECONNECT);
    return WaitUntil([&] { return controller->IsLoggedIn(); }, kEventWaitMs);
}

} // namespace books

using namespace books;

// Deals made before the login are today's deals, not news: the program
// lists them in the day lists but adds no real-time event for them and the
// status bar names no latest event, at the login and again after the trade
// session was reset by a dropped connection.
TEST(TradeBooks, TodaysEarlierDealsAreListedButAreNoNewEvents)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.dealer.Ready());
    {
        OtherTerminal other(program.dealer);
        ASSERT_TRUE(other.Ok());
        const Position p = other.Buy("EURUSD", 1.0850, 0.01);
        ASSERT_NE(p.posid, 0u);
        ASSERT_TRUE(other.Close(p));
    }
    const std::vector<BookedDeal> booked = DealerDeals(program.dealer);
    ASSERT_EQ(booked.size(), 2u);

    ASSERT_TRUE(program.LogIn());
    CDlgIndent* panel = Panel();
    ASSERT_TRUE(panel);
    CZQStatusBar& bar = program.Frame()->GetStatusBar();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the login" : "after the trade session's reset");
        ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() >= 2; }, kEventWaitMs));
        LoggedInProgram::Settle(4);
        const std::vector<std::string> listed = Column(panel->m_gridTodayDeal, 0);
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), IdsOf(booked));
        EXPECT_EQ(listed.size(), booked.size());
        EXPECT_EQ(panel->m_gridRealInfo.GetDataRowCount(), 0)
            << "first event: " << Column(panel->m_gridRealInfo, 2).front();
        EXPECT_TRUE(panel->m_strLastEvent.IsEmpty()) << panel->m_strLastEvent.ToUtf8();
        EXPECT_TRUE(bar.GetEventText().IsEmpty()) << "the status bar names \"" << bar.GetEventText().ToUtf8() << "\"";
        if (round == 0) {
            ASSERT_TRUE(DropAndReconnectTradeSession(program));
        }
    }
}

namespace books {

// Moves the dealer's price once the trade session is logged in and before
// the program asks for today's deals: the dealer's stop-loss closes the
// position while the program logs in, and its pushes reach the program
// before the day's list does.
class StopLossDuringLogin : public QObject
{
public:
    StopLossDuringLogin(const DealerProcess& dealer, const char* symbol, double bid)
        : m_dealer(dealer), m_symbol(symbol), m_bid(bid)
    {
        qApp->installEventFilter(this);
    }
    ~StopLossDuringLogin() override { qApp->removeEventFilter(this); }
    bool Moved() const { return m_moved; }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        if (m_tried) return false;
        CGoldTraderDlg* controller = GetGoldTraderDlg();
        // The lists are asked for once the symbols are in, after the login.
        if (!controller || !controller->IsLoggedIn() || !CTradeData::GetInstance()->GetProductsCopy().empty())
            return false;
        m_tried = true;
        m_moved = MoveDealerPrice(m_dealer, m_symbol, m_bid);
        return false;
    }

private:
    const DealerProcess& m_dealer;
    std::string m_symbol;
    double m_bid;
    bool m_tried = false;
    bool m_moved = false;
};

} // namespace books

// The dealer closes a position by its stop-loss while the program logs in:
// today's deals list the opening and the close once each, today's closed
// positions the close once, as the dealer's database holds them.
TEST(TradeBooks, AStopLossWhileLoggingInIsListedOnce)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.dealer.Ready());
    {
        OtherTerminal other(program.dealer);
        ASSERT_TRUE(other.Ok());
        ASSERT_NE(other.Buy("EURUSD", 1.0850, 0.01, 0.0100).posid, 0u);
    }
    bool moved = false;
    {
        StopLossDuringLogin stop(program.dealer, "EURUSD", 1.0700);
        ASSERT_TRUE(program.LogIn());
        moved = stop.Moved();
    }
    ASSERT_TRUE(moved) << "the dealer's price did not move while the program logged in";
    CDlgIndent* panel = Panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(WaitUntil(
        [&] { return panel->m_gridTodayWin.GetDataRowCount() >= 1 && panel->m_gridTodayDeal.GetDataRowCount() >= 2; },
        kEventWaitMs));
    LoggedInProgram::Settle(4);
    const std::vector<BookedDeal> booked = DealerDeals(program.dealer);
    ASSERT_EQ(booked.size(), 2u);
    ASSERT_EQ(booked.back().reason, kDealStopLoss);
    EXPECT_EQ(Column(panel->m_gridTodayDeal, 0).size(), 2u);
    const std::vector<std::string> deals = Column(panel->m_gridTodayDeal, 0);
    EXPECT_EQ(std::set<std::string>(deals.begin(), deals.end()), IdsOf(booked));
    const std::vector<std::string> closed = Column(panel->m_gridTodayWin, 8);
    EXPECT_EQ(closed, std::vector<std::string>{std::to_string(booked.back().id)});
    char profit[32];
    std::snprintf(profit, sizeof profit, "%.2f", booked.back().profit);
    EXPECT_EQ(Column(panel->m_gridTodayWin, 7), std::vector<std::string>{profit});
    EXPECT_EQ(panel->m_gridChiCang.GetDataRowCount(), 0);
}

// The last EUR/USD position closes (the dealer's stop-loss) while a gold
// position stays: the summary loses the EUR/USD row at once, not at a later
// quote of a product that is no longer held (and may never tick again in
// the program), and keeps gold's row and the total.
TEST(TradeBooks, TheSummaryLosesAProductWhenItsLastPositionCloses)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.dealer.Ready());
    {
        OtherTerminal other(program.dealer);
        ASSERT_TRUE(other.Ok());
        ASSERT_NE(other.Buy("EURUSD", 1.0850, 0.01, 0.0100).posid, 0u);
        ASSERT_NE(other.Buy("XAUUSD", 2350.0, 0.01).posid, 0u);
    }
    ASSERT_TRUE(program.LogIn());
    CDlgIndent* panel = Panel();
    ASSERT_TRUE(panel);
    CTradeData* store = CTradeData::GetInstance();
    const std::string euro = store->GetShowName("EURUSD").ToUtf8();
    auto names = [&] { return Column(panel->m_gridChiCangSum, 0); };
    auto shows = [&](const std::string& name) {
        const std::vector<std::string> n = names();
        return std::find(n.begin(), n.end(), name) != n.end();
    };
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 2 && shows(euro); }, kEventWaitMs));

    ASSERT_TRUE(MoveDealerPrice(program.dealer, "EURUSD", 1.0700));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 1; }, kEventWaitMs));
    EXPECT_FALSE(shows(euro)) << "the summary still lists EUR/USD when its last position closed";
    const std::string gold = store->GetShowName("XAUUSD").ToUtf8();
    EXPECT_TRUE(shows(gold));
    EXPECT_EQ(names().size(), 2u) << "gold's row and the total";
}

// The dealer settles the trading day while the program is logged in: the
// day lists and the closed positions' summary start empty, and stay empty
// after the trade session logs in again, as the dealer's day holds no deal;
// the positions, their summary, the pending orders and the real-time events
// stay as they were.
TEST(TradeBooks, TheSettlementEmptiesOnlyTheDayLists)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.dealer.Ready());
    {
        OtherTerminal other(program.dealer);
        ASSERT_TRUE(other.Ok());
        const Position euro = other.Buy("EURUSD", 1.0850, 0.01);
        ASSERT_NE(euro.posid, 0u);
        ASSERT_TRUE(other.Close(euro));
        ASSERT_NE(other.Buy("XAUUSD", 2350.0, 0.01).posid, 0u);
        ASSERT_TRUE(other.PlaceBuyLimit("XAUUSD", 2000.0, 0.01));
    }
    ASSERT_EQ(DealerDeals(program.dealer).size(), 3u);
    ASSERT_TRUE(program.LogIn());
    CDlgIndent* panel = Panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return panel->m_gridTodayDeal.GetDataRowCount() == 3 && panel->m_gridTodayWin.GetDataRowCount() == 1 &&
                panel->m_gridChiCang.GetDataRowCount() == 1 && panel->m_gridGuaDan.GetDataRowCount() == 1 &&
                panel->m_gridChiCangSum.GetDataRowCount() == 2;
        },
        kEventWaitMs));
    LoggedInProgram::Settle(2);
    const int events = panel->m_gridRealInfo.GetDataRowCount();
    const CString lastEvent = panel->m_strLastEvent;

    ASSERT_TRUE(SettleDealerDay(program.dealer));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() == 0; }, kEventWaitMs));
    LoggedInProgram::Settle(2);
    EXPECT_EQ(panel->m_gridTodayWin.GetDataRowCount(), 0);
    EXPECT_EQ(panel->m_gridTodayWinSum.GetDataRowCount(), 0);
    EXPECT_EQ(panel->m_gridChiCang.GetDataRowCount(), 1) << "the settlement took the open position";
    EXPECT_EQ(panel->m_gridChiCangSum.GetDataRowCount(), 2) << "the settlement took the position summary";
    EXPECT_EQ(panel->m_gridGuaDan.GetDataRowCount(), 1) << "the settlement took the pending order";
    EXPECT_EQ(panel->m_gridRealInfo.GetDataRowCount(), events) << "the settlement took the real-time events";
    EXPECT_EQ(panel->m_strLastEvent, lastEvent);
    EXPECT_TRUE(DealerDeals(program.dealer).empty()) << "the dealer's new day still holds deals";

    ASSERT_TRUE(DropAndReconnectTradeSession(program));
    ASSERT_TRUE(WaitUntil(
        [&] { return panel->m_gridChiCang.GetDataRowCount() == 1 && panel->m_gridGuaDan.GetDataRowCount() == 1; },
        kEventWaitMs));
    LoggedInProgram::Settle(4);
    EXPECT_EQ(panel->m_gridTodayDeal.GetDataRowCount(), 0);
    EXPECT_EQ(panel->m_gridTodayWin.GetDataRowCount(), 0);
}

namespace books {

std::vector<int32_t> FavouriteCodes()
{
    std::vector<int32_t> codes;
    CData::GetInstance()->m_ziXuan.GetBlockCodes(kFavouritesBlockName, codes);
    return codes;
}

// The default block as the client store keeps it for the user.
std::vector<int32_t> StoredFavouriteCodes()
{
    int size = 0;
    CClientStore* store = CClientStore::GetInstance();
    if (!store->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, nullptr, size) || size <= 0) return {};
    std::string blob(static_cast<size_t>(size), '\0');
    if (!store->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, blob.data(), size)) return {};
    for (const tagFavouriteBlock& b : ParseFavouritesBlob(blob.data(), blob.size()))
        if (b.strName == kFavouritesBlockName) return b.codes;
    return {};
}

} // namespace books

// The person adds products to the favourites; the dealer goes away, the
// program asks for the login again and the person logs in in the same run:
// the favourites block and what the client store keeps of it are the
// person's, twice over.
TEST(TradeBooks, FavouritesSurviveADroppedDealerAndTheLoginAgain)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    ASSERT_TRUE(WaitUntil([] { return !FavouriteCodes().empty(); }, kEventWaitMs));
    CMainView* view = program.Frame()->GetMainView();
    for (const char* code : {"102", "118"}) {
        const DWORD id = TradeCodeStringToInt(code);
        const std::vector<int32_t> held = FavouriteCodes();
        if (std::find(held.begin(), held.end(), static_cast<int32_t>(id)) == held.end())
            view->SendMessage(WM_FAVOURITES_REQUEST, ID_FAVOURITES_ADD_FIRST, static_cast<LPARAM>(id));
    }
    const std::vector<int32_t> chosen = FavouriteCodes();
    ASSERT_GE(chosen.size(), 3u);
    ASSERT_EQ(StoredFavouriteCodes(), chosen);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The dealer goes away; the program asks for the login again.
        program.dealer.Kill();
        auto* login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
        ASSERT_TRUE(login);
        ASSERT_TRUE(WaitUntil([&] { return login->IsLoginVisible(); }, kEventWaitMs))
            << "the program did not ask for the login again";
        // It is back (on new ports, which the server lists name); the person
        // logs in.
        ASSERT_TRUE(program.dealer.Restart());
        program.env.PointAt(program.dealer);
        login->SetLoginParams(u"zh_CN", u"demo", u"demo01", u"Demo#2024");
        login->StartLogin();
        ASSERT_TRUE(
            WaitUntil([&] { return program.Frame()->IsWindowVisible() && !login->IsLoginVisible(); }, kEventWaitMs));
        LoggedInProgram::Settle(4);
        EXPECT_EQ(FavouriteCodes(), chosen);
        EXPECT_EQ(StoredFavouriteCodes(), chosen);
    }
}
