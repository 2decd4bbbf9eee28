// A line drawn on a chart, then the chart maximised with F7 as a person does
// it, on the K-line chart and on the time-sharing chart: from the first
// picture of the maximised chart on, the line stands at the price (and on
// the time-sharing chart at the time) it was drawn at, in one piece, the
// mouse finds it where it shows, and its properties open from there.
#include "driver/WindowSteps.h"

using namespace outside;

class MaximisedChartJourney : public WindowJourney
{
protected:
    // Draws a segment with the drawing tool of the chart's menu between two
    // points of the pane, maximises the chart with F7 and checks the line;
    // F7 again gives the chart back its place.
    void DrawMaximiseAndCheck(const std::string& name, bool withTime, double from, double to)
    {
        SCOPED_TRACE(name);
        Look();
        const Rect pane = PricePane(census);
        ASSERT_FALSE(pane.Empty());
        const int x0 = pane.x + int(pane.w * from), y0 = pane.y + pane.h / 3;
        const int x1 = pane.x + int(pane.w * to), y1 = pane.y + pane.h * 2 / 3;
        ASSERT_TRUE(DrawSegmentWithMenu(x0, y0, x1, y1));
        screen.MoveTo(pane.x + pane.w / 2, pane.y + 8);
        DrawnLine drawn;
        ASSERT_TRUE(WaitFor([&] { return ReadDrawnLine(withTime, drawn); }, kWaitMs)) << "no line drawn";
        SavePicture(name + "-drawn");

        screen.Key("F7");
        ASSERT_TRUE(WaitUntil([&](const Census& now) {
            const CensusWindow* host = now.Find(kChart);
            return host && host->rect.w > pane.w + 200;
        })) << "F7 did not maximise the chart";
        DrawnLine shown;
        ASSERT_TRUE(WaitFor([&] { return ReadDrawnLine(withTime, shown); }, kWaitMs)) << "no whole line after F7";
        SavePicture(name + "-maximised");
        EXPECT_NEAR(shown.price, drawn.price, 3 * (drawn.pricePixel + shown.pricePixel))
            << "the maximised chart shows the line away from its price";
        if (withTime) {
            EXPECT_NEAR(shown.minute, drawn.minute, 8 * (drawn.minutePixel + shown.minutePixel))
                << "the maximised chart shows the line away from its time";
        }

        // The pointer on the middle of the line as it shows brings the line's
        // tip (the chart may take in more data for its new width meanwhile,
        // and the line moves with it); its menu there opens its properties.
        std::pair<int, int> middle;
        const bool found = WaitFor([&] {
            DrawnLine now;
            if (!ReadDrawnLine(withTime, now)) return false;
            middle = now.middle;
            screen.MoveTo(middle.first - 1, middle.second);
            screen.MoveTo(middle.first, middle.second);
            return WaitWindow("QTipLabel", 5000).has_value();
        });
        ASSERT_TRUE(found) << "the mouse does not find the line where it shows";
        ASSERT_TRUE(RightClickForMenu(middle.first, middle.second, "属性")) << "the line's menu does not open there";
        ASSERT_TRUE(ChooseDrawn({"属性"}));
        const auto dialog = WaitWindow(kLineProperties);
        ASSERT_TRUE(dialog) << "its properties did not open";
        SavePicture(name + "-properties");
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kLineProperties));

        screen.Key("F7");
        ASSERT_TRUE(WaitUntil([&](const Census& now) {
            const CensusWindow* host = now.Find(kChart);
            return host && host->rect.w == pane.w;
        })) << "F7 did not give the chart back its place";
    }
};

TEST_F(MaximisedChartJourney, ALineDrawnOnAChartStaysAtItsPriceAndTimeWhenF7MaximisesIt)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 2, chart->y + chart->h / 2));
    ASSERT_NO_FATAL_FAILURE(DrawMaximiseAndCheck("kline", false, 0.2, 0.6));

    // The time-sharing chart over two days: the older day is full whatever
    // the hour of the journey.
    ASSERT_TRUE(ChooseMenu({"图表(C)", "分时图\tCtrl+1"}));
    ASSERT_TRUE(WaitText("分时走势", kChart));
    ASSERT_TRUE(ShowTwoDays(chart->x + chart->w / 2, chart->y + chart->h / 2))
        << "the time-sharing chart does not show two days";
    ASSERT_NO_FATAL_FAILURE(DrawMaximiseAndCheck("time-sharing", true, 0.15, 0.4));
}

JOURNEY_UNDER_WINDOW_MANAGER(MaximisedChartJourney, ALineDrawnOnAChartStaysAtItsPriceAndTimeWhenF7MaximisesIt);
