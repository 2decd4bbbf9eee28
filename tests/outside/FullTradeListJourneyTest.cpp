// The chart page's full trade list pages back through the day's trades a
// page at a time: each 下页 shows the trades right before the page it
// leaves, none of them again and none left out, and 上页 brings the page
// before back as it was.
#include "driver/PageSteps.h"
#include "driver/Readings.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

using namespace outside;

namespace {

// The trades the list shows, in the order a person reads them (down each
// column, the columns left to right): each one's time, price and volume.
std::vector<std::string> Trades(const Census& c, const Rect& where)
{
    static const std::regex time(R"(\d\d:\d\d:\d\d)");
    const std::vector<CensusText> texts = c.TextsIn(where);
    std::vector<const CensusText*> times;
    for (const CensusText& t : texts)
        if (std::regex_match(t.text, time)) times.push_back(&t);
    // A cell reaches to the next column's times.
    int column = where.w;
    for (const CensusText* a : times)
        for (const CensusText* b : times)
            if (b->rect.x > a->rect.x + 20) column = std::min(column, b->rect.x - a->rect.x);
    std::sort(times.begin(), times.end(), [](const CensusText* a, const CensusText* b) {
        return a->rect.x != b->rect.x ? a->rect.x < b->rect.x : a->rect.y < b->rect.y;
    });
    std::vector<std::string> trades;
    for (const CensusText* t : times) {
        std::string row = t->text;
        for (const CensusText& u : texts)
            if (&u != t && std::abs(u.rect.y - t->rect.y) <= 2 && u.rect.x > t->rect.x && u.rect.x < t->rect.x + column)
                row += " " + u.text;
        trades.push_back(row);
    }
    return trades;
}

int Shared(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    int n = 0;
    for (const std::string& t : a) n += int(std::count(b.begin(), b.end(), t));
    return n;
}

} // namespace

class FullTradeListJourney : public PageJourney
{
protected:
    Rect m_where;
    int m_side = 1;

    // Clicks the list's page button; the page shown once it has turned (its
    // trades older than the page before for 下页, newer for 上页) and holds
    // at least as many trades. The newest page may have been read while the
    // list was still filling: its fill alone is no turn.
    bool Page(const std::string& button, const std::vector<std::string>& before, std::vector<std::string>& after)
    {
        const auto time = [](const std::string& trade) { return trade.substr(0, trade.find(' ')); };
        const bool back = button == "下页";
        std::optional<CensusText> at;
        for (const CensusText& t : census.TextsIn(m_where))
            if (t.text == button) at = t;
        if (!at) return false;
        // A hand that clicks again soon never hits the pixel it hit before:
        // two clicks on one spot would make a double click.
        m_side = -m_side;
        screen.Click(at->rect.x + at->rect.w / 2 + m_side * 6, at->rect.y + at->rect.h / 2);
        return WaitUntil([&](const Census& c) {
            after = Trades(c, m_where);
            if (after.empty() || before.empty() || after.size() < before.size()) return false;
            return back ? time(after.front()) <= time(before.back()) : time(after.back()) >= time(before.front());
        });
    }
};

TEST_F(FullTradeListJourney, EachPageBackStartsRightAfterTheLastTradeOfThePageBefore)
{
    ASSERT_TRUE(StartFirstTime());
    const CensusWindow chart = PageViewsOf(census, kChartView).front();
    m_where = chart.rect;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        for (const CensusWindow& w : PageViewsOf(c, kChartView))
            if (w.rect.x == m_where.x && w.rect.y == m_where.y) return ChartTitle(c, w, kTitlePeriod) == "日线";
        return false;
    }));
    ClickInto(chart);
    screen.Key("ctrl+2");
    std::vector<std::string> newest;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        newest = Trades(c, m_where);
        return newest.size() >= 10;
    })) << "no full trade list";
    SavePicture("newest");

    // From the newest trades, which go on coming: the page the click leaves
    // may have taken one more trade meanwhile, never more.
    std::vector<std::string> first, second, third, back;
    ASSERT_TRUE(Page("下页", newest, first));
    EXPECT_LE(Shared(first, newest), 1) << "the first page back goes back less than a page\nnewest:\n"
                                        << Listed(newest) << "then:\n"
                                        << Listed(first);
    // Pages of the past stand still: each next one starts right after the
    // last trade of the one before, and 上页 gives that one back as it was
    // (so no trade lies between the two).
    ASSERT_TRUE(Page("下页", first, second));
    SavePicture("two-back");
    EXPECT_EQ(Shared(second, first), 0) << "the page before:\n" << Listed(first) << "then:\n" << Listed(second);
    ASSERT_TRUE(Page("下页", second, third));
    EXPECT_EQ(Shared(third, second), 0) << "the page before:\n" << Listed(second) << "then:\n" << Listed(third);
    ASSERT_TRUE(Page("上页", third, back));
    EXPECT_EQ(back, second) << "上页 did not bring the page before back";
    ASSERT_TRUE(Page("上页", second, back));
    EXPECT_EQ(back, first) << "上页 did not bring the page before back";
}
