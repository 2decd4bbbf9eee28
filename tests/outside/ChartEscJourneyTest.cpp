// Esc on a chart steps back one thing a person can see: the cross-hair with
// its data box first, then the chart mode the chart came from. With neither,
// Esc does nothing: the chart, its product and its period stay. Each chart
// kind (K-line, time-sharing, tick) is tried in each of those states.
#include "driver/PageSteps.h"

#include <cstdlib>
#include <regex>

using namespace outside;

namespace {

// The page's chart at the place of the first one (the page keeps one chart).
std::optional<CensusWindow> ChartAt(const Census& c, const Rect& where)
{
    for (const CensusWindow& w : PageViewsOf(c, kChartView))
        if (w.rect.x == where.x && w.rect.y == where.y) return w;
    return std::nullopt;
}

bool TextInChart(const Census& c, const Rect& where, const std::string& text)
{
    const auto chart = ChartAt(c, where);
    if (!chart) return false;
    return c.TextIn(chart->rect, text).has_value();
}

// The cursor's tag on the time axis: a day chart's date with its weekday
// ("2026/12/16(三)"), the time-sharing chart's minute over several days
// ("12/16 19:34").
const std::regex kDayTag(R"(\d{4}/\d{1,2}/\d{1,2}\(.+\))");
const std::regex kMinuteTag(R"(\d\d/\d\d \d\d:\d\d)");

std::string TagIn(const Census& c, const Rect& where, const std::regex& tag)
{
    for (const CensusText& t : c.TextsIn(where))
        if (std::regex_match(t.text, tag)) return t.text;
    return {};
}

// The time the time-sharing chart's data box gives: the line under its
// label 时间, in the label's column.
std::string BoxTime(const Census& c, const Rect& where)
{
    const std::vector<CensusText> texts = c.TextsIn(where);
    const CensusText* label = nullptr;
    for (const CensusText& t : texts)
        if (t.text == "时间") label = &t;
    if (!label) return {};
    const int middle = label->rect.x + label->rect.w / 2;
    const CensusText* below = nullptr;
    for (const CensusText& t : texts)
        if (t.rect.y > label->rect.y && std::abs(t.rect.x + t.rect.w / 2 - middle) < 20 &&
            std::regex_match(t.text, std::regex(R"(\d\d:\d\d)")) && (!below || t.rect.y < below->rect.y))
            below = &t;
    return below ? below->text : std::string();
}

} // namespace

class ChartEscJourney : public PageJourney
{
protected:
    Rect m_where;

    // The chart at its place shows this period (or chart kind) in its title.
    bool WaitPeriod(const std::string& period)
    {
        return WaitUntil([&](const Census& c) {
            const auto chart = ChartAt(c, m_where);
            return chart && ChartTitle(c, *chart, kTitlePeriod) == period;
        });
    }
    // The cross-hair on by a double click into the plot, its data box (named
    // by its first line) shown.
    bool CrossHairOn(const std::string& boxText)
    {
        // The pointer comes into the plot as a hand brings it, then clicks twice.
        const int x = m_where.x + m_where.w / 3, y = m_where.y + m_where.h / 3;
        screen.MoveTo(x - 40, y - 20);
        screen.MoveTo(x, y);
        screen.DoubleClick(x, y);
        // The box follows the pointer, as a hand never holds it quite still.
        screen.MoveTo(x + 2, y + 1);
        return WaitUntil([&](const Census& c) { return TextInChart(c, m_where, boxText); });
    }
    // The data box gone, and in the same picture of the chart no tag of the
    // cursor left on its time axis.
    bool BoxGoneWithTag(const std::string& boxText, const std::regex& tag, std::string& left)
    {
        if (!BoxGone(boxText)) return false;
        left = TagIn(census, m_where, tag);
        return left.empty();
    }
    // The pointer moved on a little: the tags follow it over the plot again,
    // cross-hair or not.
    bool TagFollowsThePointer(const std::regex& tag)
    {
        const int x = m_where.x + m_where.w / 3, y = m_where.y + m_where.h / 3;
        screen.MoveTo(x + 9, y + 4);
        return WaitUntil([&](const Census& c) { return !TagIn(c, m_where, tag).empty(); });
    }
    bool BoxGone(const std::string& boxText)
    {
        return WaitUntil([&](const Census& c) { return !TextInChart(c, m_where, boxText); });
    }
    // The chart kind shown (its caption) with its data drawn: prices on its axis.
    bool WaitDrawn(const std::string& caption)
    {
        return WaitUntil([&](const Census& c) {
            const auto chart = ChartAt(c, m_where);
            if (!chart || !TextInChart(c, m_where, caption)) return false;
            int prices = 0;
            for (const CensusText& t : c.TextsIn(chart->rect))
                if (t.text.find('.') != std::string::npos &&
                    t.text.find_first_not_of("0123456789.-%") == std::string::npos)
                    ++prices;
            return prices >= 5;
        });
    }
};

TEST_F(ChartEscJourney, EscStepsBackOutOfTheCrossHairAndTheChartModeAndNeverThrowsTheChartAway)
{
    ASSERT_TRUE(StartFirstTime());
    const CensusWindow chart = PageViewsOf(census, kChartView).front();
    m_where = chart.rect;
    const std::string product = ChartTitle(census, chart, kTitleProduct);
    ASSERT_TRUE(WaitPeriod("日线"));
    ASSERT_TRUE(WaitDrawn("K"));
    ClickInto(chart);

    // Each chart kind with no mode to go back to (the full trade list left
    // with Esc forgets where it came from): Esc keeps the chart, and the
    // cycle's next step (Enter) shows that the chart took the stray Esc.
    struct Stray
    {
        const char* kind;
        const char* next;
    };
    screen.Key("Return");
    ASSERT_TRUE(WaitPeriod("分时图"));
    for (const Stray& s : {Stray{"分时图", "闪电图"}, Stray{"闪电图", "日线"}, Stray{"日线", "分时图"}}) {
        SCOPED_TRACE(s.kind);
        screen.Key("ctrl+2");
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return TextInChart(c, m_where, "上页"); })) << "no trade list";
        screen.Key("Escape");
        ASSERT_TRUE(WaitPeriod(s.kind));
        if (std::string(s.kind) == "日线") {
            // The K-line chart: the first Esc takes the cross-hair and its
            // data box away, as on the other charts.
            ASSERT_TRUE(WaitDrawn("K"));
            ASSERT_TRUE(CrossHairOn("开盘"));
            SavePicture("kline-crosshair");
            screen.Key("Escape");
            EXPECT_TRUE(BoxGone("开盘")) << "Esc left the K-line chart's cross-hair and data box on";
        }
        screen.Key("Escape");
        screen.Key("Return");
        EXPECT_TRUE(WaitPeriod(s.next)) << "a stray Esc threw the chart away\n" << census.Dump();
        ASSERT_TRUE(ChartAt(census, m_where));
        EXPECT_EQ(ChartTitle(census, *ChartAt(census, m_where), kTitleProduct), product);
    }

    // Time-sharing, come from the K-line chart: the cross-hair first, then
    // back to the K-line chart.
    ASSERT_TRUE(WaitDrawn("分时走势"));
    // Two days shown (Down): the cross-hair lands on the day before, whose
    // minutes are all there. Today's day has none yet between the last
    // day's close and its own open, and a cross-hair over no minute shows
    // no box.
    screen.Key("Down");
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return TextInChart(c, m_where, "最近2日"); }));
    ASSERT_TRUE(CrossHairOn("分时信息"));
    screen.Key("Escape");
    EXPECT_TRUE(BoxGone("分时信息"));
    EXPECT_TRUE(WaitPeriod("分时图"));
    screen.Key("Escape");
    EXPECT_TRUE(WaitPeriod("日线")) << "Esc did not go back to the K-line chart";

    // Tick, come from the time-sharing chart: the cross-hair first, then back.
    screen.Key("Return");
    ASSERT_TRUE(WaitPeriod("分时图"));
    screen.Key("Return");
    ASSERT_TRUE(WaitPeriod("闪电图"));
    ASSERT_TRUE(WaitDrawn("分笔走势"));
    ASSERT_TRUE(CrossHairOn("分笔信息"));
    SavePicture("tick-crosshair");
    screen.Key("Escape");
    EXPECT_TRUE(BoxGone("分笔信息"));
    screen.Key("Escape");
    EXPECT_TRUE(WaitPeriod("分时图")) << "Esc did not go back to the time-sharing chart";
}

TEST_F(ChartEscJourney, TheCrossHairsTagsNameTheBoxsTimeAndLeaveWithTheCrossHair)
{
    ASSERT_TRUE(StartFirstTime());
    const CensusWindow chart = PageViewsOf(census, kChartView).front();
    m_where = chart.rect;
    ASSERT_TRUE(WaitPeriod("日线"));
    ASSERT_TRUE(WaitDrawn("K"));
    ClickInto(chart);

    // The K-line chart: Esc takes the date tag away with the lines and the box.
    ASSERT_TRUE(CrossHairOn("开盘"));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !TagIn(c, m_where, kDayTag).empty(); }))
        << "no date tag under the K-line chart's cross-hair";
    screen.Key("Escape");
    std::string left;
    EXPECT_TRUE(BoxGoneWithTag("开盘", kDayTag, left)) << "Esc left the date tag " << left << " on the time axis";
    SavePicture("kline-after-esc");
    EXPECT_TRUE(TagFollowsThePointer(kDayTag));

    // The time-sharing chart over two days (the older day has every minute
    // whatever the hour): a key steps the cross-hair a minute at a time, and
    // several minutes share a pixel, so the cross-hair stands between the
    // pointer's pixels; the tag on the axis names the box's minute at every
    // step.
    screen.Key("Return");
    ASSERT_TRUE(WaitPeriod("分时图"));
    ASSERT_TRUE(WaitDrawn("分时走势"));
    screen.Key("Down");
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return TextInChart(c, m_where, "最近2日"); }));
    ASSERT_TRUE(CrossHairOn("分时信息"));
    std::string before = BoxTime(census, m_where);
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        screen.Key("Left");
        std::string box, tag;
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            box = BoxTime(c, m_where);
            tag = TagIn(c, m_where, kMinuteTag);
            return !box.empty() && box != before && !tag.empty();
        })) << "the cross-hair did not step left from "
            << before;
        EXPECT_EQ(tag.substr(tag.size() - 5), box) << "the box says " << box << ", the time axis " << tag;
        before = box;
    }
    SavePicture("time-sharing-stepped");
    screen.Key("Escape");
    EXPECT_TRUE(BoxGoneWithTag("分时信息", kMinuteTag, left))
        << "Esc left the time tag " << left << " on the time axis";
    EXPECT_TRUE(TagFollowsThePointer(kMinuteTag));
}
