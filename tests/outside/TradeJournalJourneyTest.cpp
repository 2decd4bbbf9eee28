// The trade journal as a program reading it has it: with the switch file in
// the program's folder, a pending order placed through the ticket leaves its
// three lines in "output.txt", and its cancellation from the positions panel
// leaves the cancellation's event line alone; a position that the dealing
// desk closes, with nothing sent from the program, leaves the close's four
// lines. Every line names the trade account the same way, by its number.
#include "driver/OrderSteps.h"
#include "driver/Readings.h"

#include <filesystem>
#include <vector>

using namespace outside;

namespace {

// The journal's lines without their time part ("[time] 交易简述："); every
// line must have one and end with CR LF.
std::vector<std::string> JournalLines(const std::string& text)
{
    std::vector<std::string> lines;
    const std::string marker = "] 交易简述：";
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        const size_t body = line.find(marker);
        lines.push_back(line.rfind("[", 0) == 0 && body != std::string::npos ? line.substr(body + marker.size())
                                                                             : "(no time part) " + line);
    }
    if (at != text.size()) lines.push_back("(not ended by CR LF) " + text.substr(at));
    return lines;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

} // namespace

class TradeJournalJourney : public OrderJourney
{
protected:
    std::vector<std::string> Journal() const { return JournalLines(program->ReadFile("output.txt")); }
};

TEST_F(TradeJournalJourney, APendingOrderAndItsCancellationEachLeaveOnlyTheirOwnLines)
{
    std::error_code ec;
    std::filesystem::create_directories(program->Folder(), ec);
    ASSERT_TRUE(WriteText(program->File("openoutput.txt"), ""));
    ASSERT_TRUE(StartFromDemoLink());

    std::string product;
    ASSERT_TRUE(PlaceBuyLimit(product)) << census.Dump();
    const std::string order = dealer->Value("SELECT id FROM orders WHERE status = 1");
    const std::string account =
        "交易账号=\"" + dealer->Value("SELECT account_id FROM orders WHERE id = " + order) + "\"";
    // The order's own line, the panel's first pending-order row (this
    // order) and the newest event line.
    std::vector<std::string> lines = Journal();
    ASSERT_EQ(lines.size(), 3u) << program->ReadFile("output.txt");
    EXPECT_TRUE(StartsWith(lines[0], "挂单成功," + account + ",订单号=\"" + order + "\",")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "仓位动态-挂单," + account + ",订单号=\"" + order + "\",")) << lines[1];
    EXPECT_NE(lines[1].find("产品=\"" + product + "\""), std::string::npos) << lines[1];
    EXPECT_TRUE(StartsWith(lines[2], "仓位动态-实时动态," + account + ",")) << lines[2];

    ASSERT_TRUE(CancelPendingOrder(product)) << census.Dump();
    // Emptied and rewritten: the cancellation's event line alone.
    ASSERT_TRUE(WaitFor([&] { return Journal().size() == 1; }, kWaitMs)) << program->ReadFile("output.txt");
    lines = Journal();
    EXPECT_TRUE(StartsWith(lines[0], "仓位动态-实时动态," + account + ",")) << lines[0];
    EXPECT_NE(lines[0].find(order), std::string::npos)
        << "the event line names the order #" << order << ": " << lines[0];
    EXPECT_EQ(program->ReadFile("output.txt").find("demo01"), std::string::npos);
}

JOURNEY_UNDER_WINDOW_MANAGER(TradeJournalJourney, APendingOrderAndItsCancellationEachLeaveOnlyTheirOwnLines);

TEST_F(TradeJournalJourney, ACloseThePersonDidNotSendLeavesItsFourLines)
{
    std::error_code ec;
    std::filesystem::create_directories(program->Folder(), ec);
    ASSERT_TRUE(WriteText(program->File("openoutput.txt"), ""));
    ASSERT_TRUE(StartFromDemoLink());

    std::string product;
    const std::string position = BuyThroughTicket(product);
    ASSERT_FALSE(position.empty()) << census.Dump();
    const std::string account =
        "交易账号=\"" + dealer->Value("SELECT account_id FROM positions WHERE id = " + position) + "\"";
    ASSERT_TRUE(WaitFor([&] { return Journal().size() == 4 && StartsWith(Journal()[0], "市价开仓成功,"); }, kWaitMs))
        << program->ReadFile("output.txt");

    // The desk closes it: the program sent nothing, and the journal says so
    // from the close's deal, the old order's lines gone.
    std::string answer;
    ASSERT_EQ(dealer->Http("POST", "/demo/closePosition?posid=" + position, &answer), 200);
    ASSERT_NE(answer.find("success"), std::string::npos) << answer;
    ASSERT_EQ(dealer->Value("SELECT reason FROM deals WHERE posid = " + position + " ORDER BY id DESC LIMIT 1"), "8");
    const std::string lots = dealer->Value("SELECT printf('%.2f', volume) FROM deals WHERE posid = " + position +
                                           " ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(WaitFor([&] { return !Journal().empty() && StartsWith(Journal()[0], "平仓成功,"); }, kWaitMs))
        << program->ReadFile("output.txt");
    const std::vector<std::string> lines = Journal();
    ASSERT_EQ(lines.size(), 4u) << program->ReadFile("output.txt");
    // A bought position is closed by a sale.
    EXPECT_TRUE(StartsWith(lines[0],
                           "平仓成功," + account + ",订单号=\"" + position + "\",方向=\"卖出\",手数=\"" + lots +
                               "\",产品=\"" + product + "\"，价格=\""))
        << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "仓位动态-当日盈亏," + account + ",产品=\"" + product + "\",")) << lines[1];
    EXPECT_TRUE(StartsWith(lines[2], "仓位动态-当日成交," + account + ",")) << lines[2];
    EXPECT_TRUE(StartsWith(lines[3], "仓位动态-实时动态," + account + ",")) << lines[3];
}

JOURNEY_UNDER_WINDOW_MANAGER(TradeJournalJourney, ACloseThePersonDidNotSendLeavesItsFourLines);
