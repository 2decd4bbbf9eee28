// The trade session as a person meets it across logins: the account's
// product list comes from the program's own store once it has it, a store
// that holds a damaged copy is passed over for the dealer's list, and a
// login to the same account on another computer ends the session here with
// the login window, which then logs in again.
#include "driver/LinkRelay.h"
#include "driver/OrderSteps.h"
#include "driver/LoopbackListener.h"
#include "driver/Readings.h"

#include <json/json.h>
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace outside;
namespace fs = std::filesystem;

namespace {

// The "bNeedReq" of each product-list decision the log holds, in order: 1
// when the pages were asked of the dealer, 0 when the stored copy served.
std::vector<int> ListDecisions(const std::string& log)
{
    static const std::regex line("GroupListVer: Symbol Need request[^\n]*bNeedReq = ([01])");
    std::vector<int> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Every client store database under the folder's user data.
std::vector<std::string> UserStores(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder + "/UserData", ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->path().filename() == "ClientStore.db") out.push_back(it->path().string());
    return out;
}

// Overwrites the stored lists' bytes with others of the same length, as a
// disk that went bad would; the number of lists changed.
int DamageStoredLists(const std::string& db)
{
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        return -1;
    }
    int changed = -1;
    if (sqlite3_exec(h, "UPDATE trade_info SET data = zeroblob(length(data))", nullptr, nullptr, nullptr) == SQLITE_OK)
        changed = sqlite3_changes(h);
    sqlite3_close(h);
    return changed;
}

// A loopback port nothing listens on (0 when none could be had).
uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

class TradeSession : public OrderJourney
{
protected:
    // The device reports the dealer has had: their count and the last one.
    unsigned DeviceReports(Json::Value* last = nullptr)
    {
        std::string body;
        Json::Value v;
        if (dealer->Http("GET", "/public/app/updateImei/last", &body) != 200) return 0;
        std::istringstream in(body);
        if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr)) return 0;
        if (last) *last = v["last"];
        return v["count"].asUInt();
    }
    // The rows of the list of open positions that name the product.
    static size_t PositionRows(const Census& c, const std::string& product)
    {
        const CensusWindow* grid = PanelGrid(c, false);
        if (!grid) return 0;
        size_t n = 0;
        for (const CensusText& t : c.TextsEqual(product))
            if (grid->rect.Contains(t.rect.CenterX(), t.rect.CenterY())) ++n;
        return n;
    }
    // The trade servers of the environment's list, in order, all on loopback.
    bool SetTradeServers(const std::vector<uint16_t>& ports)
    {
        const std::string file = program->File("config/zqsvrDemo.ini");
        std::istringstream in(ReadText(file));
        std::string out, line;
        bool inTrade = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                inTrade = line.rfind("[ZQGAMESVR]", 0) == 0;
                out += line + "\n";
                if (inTrade) {
                    out += "count=" + std::to_string(ports.size()) + "\n";
                    for (size_t i = 0; i < ports.size(); ++i)
                        out += "host" + std::to_string(i + 1) + "=127.0.0.1\nport" + std::to_string(i + 1) + "=" +
                            std::to_string(ports[i]) + "\n";
                }
                continue;
            }
            if (!inTrade) out += line + "\n";
        }
        return WriteText(file, out);
    }
};

TEST_F(TradeSession, TheProductListComesFromTheStoreOnceItHoldsItAndADamagedCopyIsFetchedAgain)
{
    ASSERT_TRUE(StartFromDemoLink());
    ASSERT_TRUE(program->WaitLog("GroupListVer: Symbol Need request"));
    EXPECT_EQ(ListDecisions(program->DailyLog()), std::vector<int>({1}));
    // Each trade login reports the device to the dealer's web services, once.
    ASSERT_TRUE(program->WaitLog("Login last log"));
    Json::Value report;
    EXPECT_EQ(DeviceReports(&report), 1u);
    EXPECT_EQ(report["loginname"].asString(), kDemoAccount) << report.toStyledString();

    // Again: the store's copy serves, and the board has its products.
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(program->WaitLog("GroupListVer: Symbol Need request", kWaitMs, 2));
    EXPECT_EQ(ListDecisions(program->DailyLog()), std::vector<int>({1, 0}));
    ASSERT_TRUE(WaitWindow(kTileBoard)) << census.Dump();
    ASSERT_TRUE(program->WaitLog("Login last log", kWaitMs, 2));
    EXPECT_EQ(DeviceReports(), 2u);

    // The copy goes bad while the program is away: the next login asks the
    // dealer and still ends in the main window with its tiles.
    ASSERT_TRUE(QuitThroughMenu());
    const std::vector<std::string> stores = UserStores(program->Folder());
    ASSERT_FALSE(stores.empty());
    int damaged = 0;
    for (const std::string& db : stores) damaged += std::max(0, DamageStoredLists(db));
    ASSERT_GT(damaged, 0) << "no stored list to damage";
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame());
    ASSERT_TRUE(program->WaitLog("GroupListVer: Symbol Need request", kWaitMs, 3));
    EXPECT_EQ(ListDecisions(program->DailyLog()), std::vector<int>({1, 0, 1}));
    ASSERT_TRUE(WaitWindow(kTileBoard)) << census.Dump();
}

TEST_F(TradeSession, ALoginElsewhereEndsThisSessionAndTheLoginWindowTakesItBack)
{
    // The first start's questions are answered here, then the program's
    // folder is copied as a second computer of the same person.
    ASSERT_TRUE(StartFromDemoLink());
    ASSERT_TRUE(QuitThroughMenu());
    ScratchDir other("elsewhere");
    std::error_code ec;
    fs::copy(program->Folder(), other.File("ravn5"), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(Launch({kDemoUrlLogin}));
    ASSERT_TRUE(WaitMainFrame());

    // The other computer has a screen of its own.
    fs::create_directories(m_output + "/elsewhere", ec);
    XScreen otherScreen;
    ASSERT_TRUE(otherScreen.Start(m_output + "/elsewhere/xvfb.txt"));
    Program elsewhere(otherScreen, other.File("ravn5"), m_output + "/elsewhere");
    ASSERT_TRUE(elsewhere.Prepare(*dealer));
    ASSERT_TRUE(elsewhere.Start({kDemoUrlLogin}));
    Census there;
    ASSERT_TRUE(elsewhere.WaitCensus([](const Census& c) { return c.Find(kMainWindow) && !c.Find(kLoginWindow); },
                                     there, kLongWaitMs));

    // Here the session ends: the login window shows why, the main window goes.
    ASSERT_TRUE(program->WaitLog("Notify KickOut"));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kLoginWindow) != nullptr; })) << census.Dump();
    SavePicture("logged-in-elsewhere");
    const std::string busy = LanguageText(*program, "langGB.txt", 26012);
    EXPECT_TRUE(WaitText(busy, kLoginWindow)) << census.Dump();
    // A companion that asks for the trade now is told to log in first.
    ASSERT_EQ(program->SendControlCommand(3), 1);
    ASSERT_TRUE(WaitWindow(kMessageBox));
    EXPECT_TRUE(WaitText(LanguageText(*program, "langGB.txt", 32024), kMessageBox)) << census.Dump();
    ASSERT_TRUE(WaitKeyboard(kMessageBox));
    screen.Key("Return");
    ASSERT_TRUE(WaitGone(kMessageBox));

    // The person logs in here again: now the other computer is told.
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame());
    // The trade pane the session end closed is back with the session.
    EXPECT_TRUE(WaitWindow(kPositionsPanel)) << census.Dump();
    EXPECT_TRUE(WaitText("demo01(USD)", kPositionsPanel)) << census.Dump();
    EXPECT_TRUE(elsewhere.WaitLog("Notify KickOut"));
    EXPECT_TRUE(elsewhere.WaitCensus([](const Census& c) { return c.Find(kLoginWindow) != nullptr; }, there));
    elsewhere.Stop();
}

JOURNEY_UNDER_WINDOW_MANAGER(TradeSession, ALoginElsewhereEndsThisSessionAndTheLoginWindowTakesItBack);

// A companion program of the same user asks for the trade windows by number:
// the positions panel the person closed comes back, and so does the swap
// table; a number the program does not know is refused and changes nothing.
TEST_F(TradeSession, ACompanionAsksForThePositionsAndTheSwapTable)
{
    ASSERT_TRUE(StartFromDemoLink());
    ASSERT_TRUE(WaitWindow(kPositionsPanel));
    ASSERT_TRUE(ClickControl(kTradePaneClose));
    ASSERT_TRUE(WaitGone(kPositionsPanel));

    EXPECT_EQ(program->SendControlCommand(2), 0);
    ASSERT_EQ(program->SendControlCommand(4), 1);
    EXPECT_TRUE(WaitWindow(kPositionsPanel)) << census.Dump();
    ASSERT_EQ(program->SendControlCommand(5), 1);
    EXPECT_TRUE(WaitText(LanguageText(*program, "langGB.txt", 31333))) << census.Dump();
    SavePicture("positions-and-swap-table");
}

JOURNEY_UNDER_WINDOW_MANAGER(TradeSession, ACompanionAsksForThePositionsAndTheSwapTable);

// The trade servers of the list are tried in turn: one that takes the
// connection and never answers and one that refuses it are passed over for
// the dealer; a list of such servers alone ends the login with a message.
TEST_F(TradeSession, ServersThatDoNotAnswerArePassedOverForTheNextOfTheList)
{
    LoopbackListener silent;
    std::vector<int> held;
    std::mutex heldLock;
    ASSERT_TRUE(silent.Start([&](int fd) {
        std::lock_guard<std::mutex> g(heldLock);
        held.push_back(fd);
    }));
    const uint16_t refusing = FreePort();
    ASSERT_NE(refusing, 0);
    ASSERT_TRUE(program->Prepare(*dealer));
    ASSERT_TRUE(SetTradeServers({silent.Port(), refusing, dealer->TradePort()}));
    ASSERT_TRUE(StartFromDemoLink());
    const size_t failed = Count(program->DailyLog(), "OnConnect Fail!");
    EXPECT_LE(failed, 2u) << "a server of the list was tried twice";
    ASSERT_TRUE(QuitThroughMenu());

    ASSERT_TRUE(SetTradeServers({silent.Port(), refusing}));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    EXPECT_TRUE(WaitText(LanguageText(*program, "langGB.txt", 7012), kLoginWindow, kLongWaitMs)) << census.Dump();
    // Each of the two was tried once in the round, and no more.
    EXPECT_EQ(Count(program->DailyLog(), "OnConnect Fail!"), failed + 2);
    EXPECT_TRUE(WaitWindow(kLoginWindow));
    silent.Stop();
    for (int fd : held) close(fd);
}

// The link to the trade server drops while the quotes go on: the program
// logs in again by itself once the link is back, lists the position it had
// once, and trades again.
TEST_F(TradeSession, ATradeLinkThatDropsComesBackByItselfAndTradesAgain)
{
    LinkRelay link;
    ASSERT_TRUE(link.Start(dealer->TradePort()));
    ASSERT_TRUE(program->Prepare(*dealer));
    ASSERT_TRUE(SetTradeServers({link.Port()}));
    ASSERT_TRUE(StartFromDemoLink());
    std::string product;
    ASSERT_FALSE(BuyThroughTicket(product).empty());
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PositionRows(c, product) == 1; })) << census.Dump();

    link.Cut();
    ASSERT_TRUE(program->WaitLog("CGoldTraderDlg::OnDisconnect!"));
    link.Restore();
    // No one touches the program: it counts down and logs in again.
    ASSERT_TRUE(program->WaitLog("CMD_USER_LOGIN_INFO , ret = 0", kLongWaitMs, 2));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return c.Find(kMainWindow) && PositionRows(c, product) == 1; }))
        << census.Dump();

    std::string again;
    ASSERT_FALSE(BuyThroughTicket(again).empty());
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1"), "2");
    if (again == product) {
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return PositionRows(c, product) == 2; })) << census.Dump();
    } else {
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return PositionRows(c, again) == 1; })) << census.Dump();
        EXPECT_EQ(PositionRows(census, product), 1u) << census.Dump();
    }
}

// The trade link freezes right after the login, before any keepalive is
// answered: the connection stays open and nothing passes. The program must
// not go on showing a live session: after the keepalive silence it drops the
// link and, once the link is back, logs in again by itself.
TEST_F(TradeSession, ATradeLinkQuietFromTheLoginOnIsDroppedAndLoggedInAgain)
{
    LinkRelay link;
    ASSERT_TRUE(link.Start(dealer->TradePort()));
    ASSERT_TRUE(program->Prepare(*dealer));
    ASSERT_TRUE(SetTradeServers({link.Port()}));
    ASSERT_TRUE(StartFromDemoLink());
    link.Freeze();
    // Three minutes of silence, counted by the program's ten-second check.
    ASSERT_TRUE(program->WaitLog("CGoldTraderDlg::OnDisconnect!", kLongWaitMs + 60000));
    link.Restore();
    ASSERT_TRUE(program->WaitLog("CMD_USER_LOGIN_INFO , ret = 0", kLongWaitMs, 2));
    EXPECT_TRUE(WaitUntil([](const Census& c) { return c.Find(kMainWindow) != nullptr; })) << census.Dump();
}

// The dealing desk leaves a product to closing only while the person holds
// a position in it: a new order of it is refused with the reason, the
// position still closes, and once the desk opens the product again it trades.
TEST_F(TradeSession, AProductLeftToClosingOnlyRefusesNewOrdersAndStillCloses)
{
    ASSERT_TRUE(StartFromDemoLink());
    std::string product;
    const std::string posId = BuyThroughTicket(product);
    ASSERT_FALSE(posId.empty());
    const std::string symbol = dealer->Value("SELECT symbol FROM positions WHERE id = " + posId);
    const auto row = PositionRow(product);
    ASSERT_TRUE(row) << census.Dump();

    std::string answer;
    ASSERT_EQ(dealer->Http("POST", "/demo/symbolState?symbol=" + symbol + "&state=3", &answer), 200);
    ASSERT_NE(answer.find("\"told\":1"), std::string::npos) << answer;
    ASSERT_TRUE(program->WaitLog("CMD_SYMBOL_UPDATE"));
    ASSERT_TRUE(ChooseMenu({"交易(T)", "新建订单"}));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kOrderTicket) || c.Find(kMessageBox); }));
    EXPECT_EQ(census.Find(kOrderTicket), nullptr) << "the ticket opens on a product left to closing only";
    EXPECT_TRUE(WaitText(LanguageText(*program, "langGB.txt", 30921), kMessageBox)) << census.Dump();
    ASSERT_TRUE(WaitKeyboard(kMessageBox));
    screen.Key("Return");
    ASSERT_TRUE(WaitGone(kMessageBox));

    // The position still closes, whole, at the dealer.
    DoubleClickAt(*PositionRow(product));
    ASSERT_TRUE(WaitWindow(kCloseDialog));
    ASSERT_TRUE(ClickControl(kCloseSend));
    ASSERT_TRUE(WaitText("平仓成功", kCloseDialog)) << census.Dump();
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1"), "0");
    ASSERT_TRUE(ClickControl(kCloseDone));
    ASSERT_TRUE(WaitGone(kCloseDialog));

    // Open again: the ticket offers it and the order goes through.
    ASSERT_EQ(dealer->Http("POST", "/demo/symbolState?symbol=" + symbol + "&state=1", &answer), 200);
    ASSERT_NE(answer.find("\"told\":1"), std::string::npos) << answer;
    ASSERT_TRUE(program->WaitLog("CMD_SYMBOL_UPDATE", kWaitMs, 2));
    std::string again;
    EXPECT_FALSE(BuyThroughTicket(again).empty()) << census.Dump();
    EXPECT_EQ(again, product);
}
