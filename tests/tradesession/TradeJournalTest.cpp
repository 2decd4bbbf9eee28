// The trade journal: the switch file, the lines of each action, the file
// holding only the last action.
#include "platform/TextRes.h"
#include "platform/TradeRecords.h"
#include "support/TestSupport.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeJournal.h"
#include "tradesession/RecordingTradeWindows.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace {

// Grid cells read "g<grid>c<column>" unless a test sets them.
struct JournalGridWindows : TestTradeWindows
{
    std::map<std::pair<int, int>, CString> cells;
    CString GetJournalGridText(int grid, int column) const override
    {
        const auto it = cells.find({grid, column});
        if (it != cells.end()) return it->second;
        CString s;
        s.Format(u"g%dc%d", grid, column);
        return s;
    }
};

class TradeJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTradeWindowSlots(SlotsOf(&windows));
        RAVN5_ACCOUNT_INFO acc;
        acc.AccID = 880123;
        CTradeData::GetInstance()->SetCurrentAccount(acc);
        journal.SetFolder(dir.path() + "/");
    }
    void TearDown() override
    {
        SetTradeWindowSlots({});
        CTradeData::DestroyInstance();
        CTextRes::DestroyInstance();
    }
    void SwitchOn() { testsupport::WriteFile(dir.file("openoutput.txt"), ""); }
    std::string Output() const { return testsupport::ReadFile(dir.file("output.txt")); }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
        EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
        return out;
    }
    // The line text after the time part, which must be there.
    static std::string Body(const std::string& line)
    {
        const std::string marker = "] 交易简述：";
        EXPECT_EQ(line.rfind("[", 0), 0u) << line;
        const size_t at = line.find(marker);
        EXPECT_EQ(at, 20u) << line; // "[YYYY-mm-dd HH:MM:SS"
        return at == std::string::npos ? line : line.substr(at + marker.size());
    }

    testsupport::TempDir dir;
    JournalGridWindows windows;
    CTradeJournal journal;
};

} // namespace

TEST_F(TradeJournalTest, WithoutTheSwitchFileNothingIsWritten)
{
    journal.SetPendingText(u"市价开仓成功,交易账号=\"1\"");
    journal.WriteJournalSnapshot();
    journal.ResetJournal();
    journal.AppendJournal(u"x");
    struct stat st{};
    EXPECT_NE(stat(dir.file("output.txt").c_str(), &st), 0);
    // Decided once: the switch file appearing later changes nothing.
    SwitchOn();
    journal.AppendJournal(u"x");
    EXPECT_NE(stat(dir.file("output.txt").c_str(), &st), 0);
}

TEST_F(TradeJournalTest, MarketOpenLeavesOnlyTheLastOrdersFourLines)
{
    SwitchOn();
    journal.SetPendingText(u"市价开仓成功,交易账号=\"880123\",订单号=\"1\"");
    journal.WriteJournalSnapshot();
    windows.cells[{JG_HOLDINGS, 11}] = u"77";
    journal.SetPendingText(u"市价开仓成功,交易账号=\"880123\",订单号=\"2\"");
    journal.WriteJournalSnapshot();
    EXPECT_TRUE(journal.GetPendingText().IsEmpty());

    const auto lines = Lines(Output());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Body(lines[0]), "市价开仓成功,交易账号=\"880123\",订单号=\"2\"");
    EXPECT_EQ(Body(lines[1]), "仓位动态-持仓,交易账号=\"880123\",单号=\"77\",方向=\"g0c1\",手数=\"g0c2\",产品=\"g0c0\","
                              "价格=\"g0c3\",止盈=\"g0c6\",止损=\"g0c5\"");
    EXPECT_EQ(Body(lines[2]), "仓位动态-当日成交,交易账号=\"880123\",单号=\"g1c0\",方向=\"g1c5\",手数=\"g1c6\","
                              "产品=\"g1c2\",价格=\"g1c8\",类别=\"g1c4\"");
    EXPECT_EQ(Body(lines[3]), "仓位动态-实时动态,交易账号=\"880123\",时间=\"g3c0\",状态=\"g3c1\",信息=\"g3c2\"");
    // The order ticket's pending-order line reads the pending-order list.
    EXPECT_EQ(CTradeJournal::PendingOrdersLine().ToUtf8(),
              "仓位动态-挂单,交易账号=\"880123\",订单号=\"g4c9\",方向=\"g4c1\",手数=\"g4c2\",产品=\"g4c0\","
              "价格=\"g4c4\",类型=\"g4c3\",有效期=\"g4c7\"");
}

TEST_F(TradeJournalTest, CloseCancelAndOtherTexts)
{
    SwitchOn();
    journal.SetPendingText(u"平仓成功,交易账号=\"880123\"");
    journal.WriteJournalSnapshot();
    auto lines = Lines(Output());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Body(lines[1]), "仓位动态-当日盈亏,交易账号=\"880123\",持仓单号=\"g2c9\",方向=\"g2c1\",手数=\"g2c2\","
                              "产品=\"g2c0\",开仓价=\"g2c3\",平仓价=\"g2c4\",盈亏=\"g2c7\"");
    EXPECT_EQ(Body(lines[2]).rfind("仓位动态-当日成交", 0), 0u);

    // A cancellation writes the real-time line alone, not its own text.
    journal.SetPendingText(u"撤单成功 #5");
    journal.WriteJournalSnapshot();
    lines = Lines(Output());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Body(lines[0]).rfind("仓位动态-实时动态", 0), 0u);

    // Any other text writes nothing and stays pending.
    journal.SetPendingText(u"挂单成功");
    journal.WriteJournalSnapshot();
    EXPECT_EQ(Lines(Output()).size(), 1u);
    EXPECT_EQ(journal.GetPendingText(), CString(u"挂单成功"));

    // Without the time part the line is the text alone; an empty text adds nothing.
    journal.ResetJournal();
    journal.AppendJournal(u"€ ünïcode", false);
    journal.AppendJournal(u"", true);
    EXPECT_EQ(Output(), "€ ünïcode\r\n");
}

// A market close reported by its deal names the close's side (the deal
// names the position's), the position, the deal's lots and price, and reads
// the panel's first rows of today's profit (its own column order), today's
// deals and events; the file holds that close alone.
TEST_F(TradeJournalTest, ACloseByDealLeavesItsFourLines)
{
    SwitchOn();
    struct Case
    {
        BYTE positionSide;
        const char* closeSide;
    };
    // The direction texts come from the program folder's language tables.
    testsupport::TempAppFolder folder;
    CTextRes::DestroyInstance();
    CTextRes::GetInstance()->SetLangType(0);
    for (const Case& c : {Case{1, "卖出"}, Case{2, "买入"}}) {
        RAVN5_DATA_DEAL deal;
        deal.posid = 4107;
        deal.dr = c.positionSide;
        deal.Reason = 8;
        deal.Symbol = u"EURUSD";
        deal.volume = 0.05;
        deal.price = 1.08125;
        journal.AppendJournal(u"an earlier action");
        journal.WriteCloseByDeal(deal);

        const auto lines = Lines(Output());
        ASSERT_EQ(lines.size(), 4u) << Output();
        const std::string body = Body(lines[0]);
        EXPECT_EQ(body.rfind("平仓成功,交易账号=\"880123\",订单号=\"4107\",方向=\"" + std::string(c.closeSide) +
                                 "\",手数=\"0.05\",产品=\"",
                             0),
                  0u)
            << body;
        EXPECT_NE(body.find("\"，价格=\"1.081250\""), std::string::npos) << body;
        EXPECT_EQ(Body(lines[1]), "仓位动态-当日盈亏,交易账号=\"880123\",产品=\"g2c0\",方向=\"g2c1\",手数=\"g2c2\","
                                  "开仓价=\"g2c3\",平仓价=\"g2c4\",盈亏=\"g2c7\"");
        EXPECT_EQ(Body(lines[2]).rfind("仓位动态-当日成交,交易账号=\"880123\",单号=\"g1c0\"", 0), 0u);
        EXPECT_EQ(Body(lines[3]).rfind("仓位动态-实时动态,交易账号=\"880123\",时间=\"g3c0\"", 0), 0u);
    }
}
