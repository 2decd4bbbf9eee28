// The paint trace the storm benchmark reads (RAVN5_PAINT_TRACE): the reader
// pairs each quote with the first paint of a board window begun after it,
// and the program run with the variable writes quotes and paints that pair.
#include "driver/Journey.h"
#include "driver/PaintTrace.h"

#include <cstdlib>
#include <sstream>

using namespace outside;

namespace {

constexpr int64_t kMs = 1000000;

// Board tiles (1), a chart (2), the board's list (3) and the positions
// panel's list (4); quotes of products 1 to 4 and 9.
const char* const kTrace = "W 1 CTradeVirtualWnd/CReportView/CMainView\n"
                           "W 2 CChartHost/CKlineView/CMainView\n"
                           "W 3 CGridCtrl/CReportView/CMainView\n"
                           "W 4 CGridCtrl/CDlgIndent/CPaneManager\n"
                           "Q 0 1 1.1\n"
                           "Q 1000000 2 2.2\n"
                           "P 2 1500000 3000000\n"
                           "P 1 2000000 4000000\n"
                           "Q 5000000 1 1.2\n"
                           "Q 6000000 4 4.1\n"
                           "Q 8000000 4 4.2\n"
                           "P 4 9000000 9500000\n"
                           "P 1 10000000 14000000\n"
                           "Q 20000000 9 9.9\n"
                           "P 1 30000\n";

} // namespace

TEST(PaintTraceReader, PairsEachQuoteWithTheFirstBoardPaintBegunAfterIt)
{
    std::istringstream in(kTrace);
    const Trace t = ParseTrace(in);
    EXPECT_EQ(t.malformed, 1u) << "the torn last line";
    EXPECT_EQ(WindowsOf(t, "CTradeVirtualWnd"), std::set<int>{1});
    EXPECT_EQ(WindowsOf(t, "CGridCtrl", "CReportView"), std::set<int>{3}) << "the positions panel's list is no board";
    EXPECT_EQ(WindowsOf(t, "CGridCtrl").size(), 2u);

    // Product 1 at 0 and 2 at 1 ms: the tiles' paint of 2..4 ms draws them
    // (the chart's paint shows neither); product 1 again at 5 ms: the paint
    // of 10..14 ms; product 4 at 6 ms is replaced at 8 ms before that paint
    // began (coalesced); product 9 came after the last paint.
    const Latencies all = PairQuotes(t, WindowsOf(t, "CTradeVirtualWnd"), 0, 100 * kMs);
    std::vector<double> shown = all.shownMs;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<double>{3, 4, 6, 9}));
    EXPECT_EQ(all.coalesced, 1u);
    EXPECT_EQ(all.unpainted, 1u);
    EXPECT_EQ(all.quotes, 6u);
    std::vector<double> stale = all.staleMs;
    std::sort(stale.begin(), stale.end());
    EXPECT_EQ(stale, (std::vector<double>{3, 4, 6, 8, 9})) << "the replaced quote's price stood 8 ms";

    // Only the products the windows show: product 4 alone.
    const Latencies four = PairQuotes(t, WindowsOf(t, "CTradeVirtualWnd"), 0, 100 * kMs, {4});
    EXPECT_EQ(four.quotes, 2u);
    EXPECT_EQ(four.shownMs, std::vector<double>{6});
    EXPECT_EQ(four.coalesced, 1u);

    // The span counts only the quotes that arrived in it; a later quote
    // outside it still tells that one inside was replaced.
    const Latencies span = PairQuotes(t, WindowsOf(t, "CTradeVirtualWnd"), 5 * kMs, 7 * kMs);
    EXPECT_EQ(span.quotes, 2u);
    EXPECT_EQ(span.shownMs, std::vector<double>{9});
    EXPECT_EQ(span.coalesced, 1u);

    // The board's list never painted: nothing was drawn there.
    const Latencies list = PairQuotes(t, WindowsOf(t, "CGridCtrl", "CReportView"), 0, 100 * kMs);
    EXPECT_TRUE(list.shownMs.empty());
    EXPECT_EQ(list.unpainted, 6u);
}

TEST(PaintTraceReader, QuantilesAndPaintTimesByClass)
{
    const struct
    {
        std::vector<double> values;
        double q, expected;
    } quantiles[] = {
        {{}, 0.5, 0},
        {{7}, 0.99, 7},
        {{5, 1, 3}, 0.5, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.5, 6}, // nearest rank of 4.5
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 100}, 0.99, 100},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 100}, 0.0, 1},
    };
    for (const auto& c : quantiles) EXPECT_EQ(Quantile(c.values, c.q), c.expected) << c.values.size() << " at " << c.q;

    std::istringstream in(kTrace);
    const auto times = PaintTimesByClass(ParseTrace(in), 0, 10 * kMs);
    ASSERT_EQ(times.size(), 3u) << "tiles, chart and the positions list painted before 10 ms";
    EXPECT_EQ(times.at("CTradeVirtualWnd").count, 1u) << "the paint begun at 10 ms, the span's end, is left out";
    EXPECT_DOUBLE_EQ(times.at("CTradeVirtualWnd").longestMs, 2.0);
    EXPECT_DOUBLE_EQ(times.at("CChartHost").longestMs, 1.5);
    EXPECT_DOUBLE_EQ(times.at("CGridCtrl").longestMs, 0.5);
}

// The program started with the variable writes, as the board draws the
// market: quotes in the order they came, each window's classes once, and
// paints that end after they begin, one of the board's drawing a quote; the
// quit writes the rest with every line whole.
TEST_F(Journey, ThePaintTraceTimesTheQuotesTheBoardDraws)
{
    const std::string path = m_scratch->File("paint-trace.txt");
    ::setenv("RAVN5_PAINT_TRACE", path.c_str(), 1);
    const bool in = StartAndLogIn();
    ::unsetenv("RAVN5_PAINT_TRACE");
    ASSERT_TRUE(in);
    ASSERT_TRUE(WaitWindow(kTileBoard));
    // Written a block at a time while windows paint.
    Trace t;
    ASSERT_TRUE(WaitFor(
        [&] {
            t = ReadTrace(path);
            return !PairQuotes(t, WindowsOf(t, kTileBoard), 0, INT64_MAX).shownMs.empty();
        },
        kWaitMs, "a quote drawn on the tiles in the trace"));
    ASSERT_TRUE(QuitThroughMenu());

    const Trace whole = ReadTrace(path);
    EXPECT_EQ(whole.malformed, 0u);
    EXPECT_GE(whole.quotes.size(), t.quotes.size());
    EXPECT_GE(whole.paints.size(), t.paints.size());
    for (size_t i = 1; i < whole.quotes.size(); ++i)
        ASSERT_LE(whole.quotes[i - 1].arrived, whole.quotes[i].arrived) << "quote " << i;
    for (const TracePaint& p : whole.paints) ASSERT_EQ(whole.classes.count(p.window), 1u) << "window " << p.window;
    EXPECT_FALSE(WindowsOf(whole, kChart).empty()) << "the chart beside the board paints too";
}
