// The intraday charts after a restart, as a person meets them on the page the
// program brought back: a line drawn on the restored time-sharing chart shows
// at once where it was drawn and comes back with the next start; the tick
// chart's indicator titles stand side by side as they did before the restart.
#include "driver/WindowSteps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

using namespace outside;

namespace {

// Every text the chart paints, in one string.
std::string ChartTexts(const Census& c)
{
    std::string out;
    if (const CensusWindow* host = c.Find(kChart))
        for (const CensusText& t : c.TextsIn(host->rect)) out += t.text + "|";
    return out;
}

// A chart's painted title texts of the indicator line with a value
// ("K:56.12", "k:56.12").
std::vector<CensusText> TitleValues(const Census& c, const std::string& line)
{
    std::vector<CensusText> out;
    for (const CensusText& t : c.TextsContaining(":", kChart)) {
        if (t.text.size() <= line.size() + 1 || t.text[line.size()] != ':') continue;
        bool same = true;
        for (size_t i = 0; i < line.size(); ++i)
            same = same && std::tolower(uint8_t(t.text[i])) == std::tolower(uint8_t(line[i]));
        if (same) out.push_back(t);
    }
    return out;
}

} // namespace

class ChartRestartJourney : public WindowJourney
{
protected:
    // The chart's area once the chart menu's chart is the one shown, with its data.
    // A segment's box in the chart, its corners at shares of the chart's
    // width and height: from the top left to the bottom right corner, or
    // from the bottom left to the top right one when y0 lies below y1.
    static Rect Segment(const Rect& chart, double x0, double y0, double x1, double y1)
    {
        const int ax = chart.x + int(chart.w * x0), ay = chart.y + int(chart.h * y0);
        const int bx = chart.x + int(chart.w * x1), by = chart.y + int(chart.h * y1);
        return Rect{ax, std::min(ay, by), bx - ax, std::abs(by - ay)};
    }
    // The segment's two presses (its box was built by Segment; its line
    // runs corner to corner).
    void PressEnds(const Rect& box, bool rising)
    {
        const int ya = rising ? box.Bottom() : box.y, yb = rising ? box.y : box.Bottom();
        screen.Click(box.x, ya);
        screen.MoveTo(box.CenterX(), box.CenterY());
        screen.Click(box.Right(), yb);
        screen.MoveTo(box.CenterX(), box.y - 40);
    }
    bool DrawWithMenu(const Rect& box)
    {
        if (!ActivateChartAt(box.x, box.y) || !RightClickForMenu(box.x, box.y, "画线工具") ||
            !ChooseDrawn({"画线工具", "线段"}) || !WaitGone(kDrawnMenu))
            return false;
        PressEnds(box, false);
        return true;
    }
    // The chart's own palette (its drawing-tool key), its segment cell, then
    // the presses.
    bool DrawWithPalette(const Rect& box)
    {
        if (!ActivateChartAt(box.x, box.y - 30) || !WaitKeyboard(kChart) || !screen.Key("ctrl+x")) return false;
        // The second cell of the first row: the segment.
        if (!ChooseToolCell(0, 1, "线段")) return false;
        if (!Obstacle(box.x, box.y).empty() || !Obstacle(box.Right(), box.Bottom()).empty()) return false;
        PressEnds(box, true);
        return true;
    }
    // The pixels of the drawing colour around the segment's box form one
    // straight line.
    bool LineIn(const Rect& box)
    {
        const Rect around{box.x - 4, box.y - 4, box.w + 9, box.h + 9};
        Picture shot;
        return WaitScreen(
            [&](const Picture& p) {
                std::pair<int, int> middle;
                return OneStraightLine(PixelsOf(p, around, kDrawColour), middle);
            },
            shot);
    }
};

// Fault seen: after a restart, a line drawn on the restored page's
// time-sharing chart was written to its file and never painted. One line is
// drawn with the chart menu's tool before the restart, one with the chart's
// palette after it; each shows at once and comes back with the next start.
TEST_F(ChartRestartJourney, LinesDrawnOnTheTimeSharingChartShowBeforeAndAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto shown = ShowChart("分时图\tCtrl+1", TimeSharingWithData);
    ASSERT_TRUE(shown);
    const Rect chart = *shown;
    // Two days shown, the older full whatever the hour of the journey (today
    // may have no minute yet, and a drawn object stops at the last one).
    const auto twoDays = [&] { return ShowTwoDays(chart.CenterX(), chart.CenterY()); };
    ASSERT_TRUE(twoDays());
    // Two segments in the price pane, in the older day; the second below
    // where the palette opens.
    const Rect first = Segment(chart, 0.18, 0.15, 0.30, 0.28);
    const Rect second = Segment(chart, 0.20, 0.55, 0.34, 0.42);
    ASSERT_TRUE(DrawWithMenu(first));
    ASSERT_TRUE(LineIn(first)) << "the line drawn on the first start does not show";

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil(TimeSharingWithData, 30000)) << "the page did not come back with its time-sharing chart";
    ASSERT_TRUE(twoDays());
    ASSERT_TRUE(LineIn(first)) << "the line is not back after the restart";
    ASSERT_TRUE(DrawWithPalette(second));
    const bool drawn = LineIn(second);
    SavePicture("drawn-after-restart");
    ASSERT_TRUE(drawn) << "the line drawn after the restart does not show";
    // It stays as the chart takes in its next quotes.
    for (int quote = 0; quote < 3; ++quote) {
        const std::string before = ChartTexts(Look());
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return ChartTexts(c) != before; }, 30000));
        ASSERT_TRUE(LineIn(second)) << "the line drawn after the restart went with quote " << quote;
    }

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil(TimeSharingWithData, 30000));
    ASSERT_TRUE(twoDays());
    EXPECT_TRUE(LineIn(first)) << "the first line is not back after the next start";
    EXPECT_TRUE(LineIn(second)) << "the line drawn after the restart is not back after the next start";
}

JOURNEY_UNDER_WINDOW_MANAGER(ChartRestartJourney, LinesDrawnOnTheTimeSharingChartShowBeforeAndAfterARestart);

// Fault seen: after a restart the tick chart's KDJ title put each value
// under the next line's check box, and kept it so.
TEST_F(ChartRestartJourney, TheTickChartsTitlesAfterARestartStandApartAsBefore)
{
    auto titlesShown = [](const Census& c) {
        return c.Text("分笔走势", kChart) && !TitleValues(c, "K").empty() && !TitleValues(c, "D").empty() &&
            !TitleValues(c, "J").empty();
    };
    // Each value of the title row ends before the check box of the next
    // one: the few columns left of that box (the box stands 14 pixels left
    // of its value) hold only the strip's ground.
    auto apart = [this](const Census& c, std::string& why) {
        std::vector<CensusText> row;
        for (const char* line : {"K", "D", "J"})
            for (const CensusText& t : TitleValues(c, line)) row.push_back(t);
        if (row.size() != 3) {
            why = std::to_string(row.size()) + " values in the title";
            return false;
        }
        std::sort(row.begin(), row.end(), [](const CensusText& a, const CensusText& b) { return a.rect.x < b.rect.x; });
        const Picture p = screen.Capture();
        const Rgb ground = p.Commonest(Rect{row[0].rect.x, row[0].rect.y, row.back().rect.x - row[0].rect.x, 13});
        for (size_t i = 1; i < row.size(); ++i) {
            const Rect gap{row[i].rect.x - 14 - 5, row[i].rect.y + 1, 5, 11};
            if (p.Count(gap, ground, 24) != gap.w * gap.h) {
                why = "'" + row[i - 1].text + "' at " + Box(row[i - 1].rect) + " runs under the check box of '" +
                    row[i].text + "' at " + Box(row[i].rect);
                return false;
            }
        }
        return true;
    };

    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ShowChart("分笔图\t0+ENTER", [](const Census& c) { return c.Text("分笔走势", kChart).has_value(); }));
    ASSERT_TRUE(ClickText("KDJ", kChart));
    ASSERT_TRUE(WaitUntil(titlesShown, 20000)) << "KDJ's title does not show its values";
    std::string why;
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return apart(c, why); })) << "before the restart: " << why;
    SavePicture("titles-before");

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil(titlesShown, 30000)) << "the tick chart with KDJ did not come back";
    // The titles as the first data after the start laid them out, and a
    // while of new ticks later: apart each time they are looked at.
    for (int look = 0; look < 5; ++look) {
        const Census& c = Look();
        ASSERT_TRUE(titlesShown(c));
        EXPECT_TRUE(apart(c, why)) << "after the restart: " << why;
        if (HasFailure()) break;
    }
    SavePicture("titles-after");
}
