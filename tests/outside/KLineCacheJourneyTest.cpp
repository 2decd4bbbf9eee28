// The K-line cache as a person's machine has it after a while: files of bars
// half a year old, and a file that a crash or a full disk left damaged. The
// program clears the old ones at its start, and a damaged one costs the
// person nothing: the chart still shows the product's bars at its prices.
#include "driver/BoardSteps.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace outside;

namespace {

void Put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A cache file with one section of one bar at the time given.
std::string CacheWithOneBar(uint32_t barTime)
{
    std::string b(52 + 20 + 36, '\0');
    b[40] = 1; // one section
    Put32(b, 52 + 16, 1); // of one record
    Put32(b, 52 + 20, barTime);
    return b;
}

uint32_t DaysAgo(int days)
{
    const auto now = std::chrono::system_clock::now() - std::chrono::hours(24 * days);
    return uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

// The numbers on the price axis of the chart's main pane (its right edge,
// above the panes of the indicators).
std::vector<double> AxisPrices(const Census& c)
{
    std::vector<double> prices;
    const CensusWindow* chart = c.Find(kChart);
    if (!chart) return prices;
    for (const CensusText& t : c.TextsIn(chart->rect)) {
        if (t.rect.x < chart->rect.Right() - 90 || t.rect.Bottom() > chart->rect.y + chart->rect.h * 3 / 5) continue;
        char* end = nullptr;
        const double v = std::strtod(t.text.c_str(), &end);
        if (end && *end == '\0' && !t.text.empty()) prices.push_back(v);
    }
    return prices;
}

} // namespace

class KLineCacheJourney : public BoardJourney
{};

TEST_F(KLineCacheJourney, OldCacheFilesGoAtTheStartAndADamagedOneCostsTheChartNothing)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_EQ(ChartProduct(), "伦敦金");
    ASSERT_TRUE(WaitUntil([](const Census& c) { return AxisPrices(c).size() >= 3; })) << census.Dump();
    const std::vector<double> before = AxisPrices(census);
    ASSERT_TRUE(QuitThroughMenu());

    namespace fs = std::filesystem;
    const std::string demo = program->File("KData/Demo");
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(demo)) written.push_back(e.path().filename().string());
    ASSERT_FALSE(written.empty()) << "the chart's bars were not cached";
    // Every cached file of the chart is damaged; beside them lie a file half
    // a year old and one of yesterday.
    for (const std::string& name : written) {
        std::string junk(fs::file_size(demo + "/" + name), '\0');
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 131 + 7) & 0xFF);
        ASSERT_TRUE(WriteText(demo + "/" + name, junk.substr(0, junk.size() * 2 / 3)));
    }
    ASSERT_TRUE(WriteText(demo + "/K_9999991_5.dat", CacheWithOneBar(DaysAgo(181))));
    ASSERT_TRUE(WriteText(demo + "/K_9999992_5.dat", CacheWithOneBar(DaysAgo(1))));

    ASSERT_TRUE(StartAndLogIn(false));
    EXPECT_FALSE(FileExists(demo + "/K_9999991_5.dat")) << "the half-year-old cache file is still there";
    EXPECT_TRUE(FileExists(demo + "/K_9999992_5.dat")) << "yesterday's cache file was cleared";
    EXPECT_TRUE(program->WaitLog("KDataDecode: clear demo file OK. filename=K_9999991_5.dat"));
    ASSERT_EQ(ChartProduct(), "伦敦金");
    // The chart shows the product's bars again: its price axis spans prices
    // of the size it had before the damage.
    ASSERT_TRUE(WaitUntil([](const Census& c) { return AxisPrices(c).size() >= 3; })) << census.Dump();
    const std::vector<double> after = AxisPrices(census);
    const auto [lo, hi] = std::minmax_element(before.begin(), before.end());
    for (double p : after)
        EXPECT_TRUE(p > *lo * 0.5 && p < *hi * 1.5)
            << "the price axis reads " << p << " after the damage, " << *lo << " to " << *hi << " before";
    SavePicture("chart-after");
}
