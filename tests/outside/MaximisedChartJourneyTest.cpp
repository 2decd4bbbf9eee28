// A line drawn on a chart, then the chart maximised with F7 as a person does
// it, on the K-line chart and on the time-sharing chart: from the first
// picture of the maximised chart on, the line stands at the price (and on
// the time-sharing chart at the time) it was drawn at, in one piece, the
// mouse finds it where it shows, and its properties open from there.
#include "driver/WindowSteps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

using namespace outside;

namespace {

// A linear scale read off an axis: value = a + b * position.
struct AxisScale
{
    double a = 0, b = 0;
    double At(double position) const { return a + b * position; }
    bool operator==(const AxisScale& o) const { return a == o.a && b == o.b; }
};

bool FitScale(const std::vector<std::pair<double, double>>& points, AxisScale& out)
{
    double n = 0, sx = 0, sv = 0, sxx = 0, sxv = 0;
    for (const auto& [x, v] : points) n += 1, sx += x, sv += v, sxx += x * x, sxv += x * v;
    const double d = n * sxx - sx * sx;
    if (n < 2 || d == 0) return false;
    out.b = (n * sxv - sx * sv) / d;
    out.a = (sv - out.b * sx) / n;
    return true;
}

// "13:00" (a clock time) or "12/15" (a day's date) with the separator given.
bool IsAxisText(const std::string& t, char separator)
{
    return t.size() == 5 && std::isdigit(uint8_t(t[0])) && std::isdigit(uint8_t(t[1])) && t[2] == separator &&
        std::isdigit(uint8_t(t[3])) && std::isdigit(uint8_t(t[4]));
}

// The row of the time axis under the price pane: its dates ("2026/10",
// "12/15") or clock times ("13:00").
int TimeAxisRow(const Census& c, const Rect& host)
{
    int row = host.Bottom();
    for (const CensusText& t : c.TextsIn(host))
        if (t.rect.y > host.y + 60 && (IsAxisText(t.text, ':') || t.text.find('/') != std::string::npos))
            row = std::min(row, t.rect.y);
    return row;
}

} // namespace

class MaximisedChartJourney : public WindowJourney
{
protected:
    struct Reading
    {
        std::pair<int, int> middle;
        double price = 0, pricePixel = 0; // the price at the middle, the price of one pixel
        double minute = 0, minutePixel = 0; // the same for the time, on a clock axis
    };

    Rect PricePane(const Census& c)
    {
        const CensusWindow* host = c.Find(kChart);
        if (!host) return {};
        Rect r = host->rect;
        r.h = TimeAxisRow(c, r) - r.y;
        return r;
    }

    // The price axis: the numbers at the pane's left or right edge (a
    // percentage is not a price).
    static bool ReadPrices(const Census& c, const Rect& pane, AxisScale& out)
    {
        std::vector<std::pair<double, double>> points;
        for (const CensusText& t : c.TextsIn(pane)) {
            if (t.rect.x > pane.x + 70 && t.rect.x < pane.Right() - 90) continue;
            char* end = nullptr;
            const double price = std::strtod(t.text.c_str(), &end);
            if (t.text.empty() || !end || *end || t.text.find('.') == std::string::npos) continue;
            points.push_back({t.rect.y + t.rect.h / 2.0, price});
        }
        return FitScale(points, out);
    }

    // The time axis under the pane, in minutes: over several days the dates
    // at the days' starts, else the clock times, running on over midnight.
    // (The cursor's own time box, "12/15 23:59", is neither.)
    static bool ReadMinutes(const Census& c, const Rect& pane, AxisScale& out)
    {
        std::vector<std::pair<double, double>> clocks, days;
        for (const CensusText& t : c.TextsIn(Rect{pane.x, pane.Bottom(), pane.w, 20})) {
            if (IsAxisText(t.text, ':'))
                clocks.push_back({double(t.rect.x), std::atoi(t.text.c_str()) * 60.0 + std::atoi(t.text.c_str() + 3)});
            else if (IsAxisText(t.text, '/'))
                days.push_back({double(t.rect.x), 0.0});
        }
        std::sort(days.begin(), days.end());
        for (size_t i = 0; i < days.size(); ++i) days[i].second = 1440.0 * double(i);
        if (days.size() >= 2) return FitScale(days, out);
        std::sort(clocks.begin(), clocks.end());
        for (size_t i = 1; i < clocks.size(); ++i)
            while (clocks[i].second < clocks[i - 1].second) clocks[i].second += 1440;
        return FitScale(clocks, out);
    }

    // The drawn line as the picture shows it, read against the axes of the
    // same moment (two censuses that agree around the picture).
    bool ReadLine(bool withTime, Reading& r)
    {
        const Census first = Look();
        const Rect pane = PricePane(first);
        const Picture picture = screen.Capture();
        const Census second = Look();
        AxisScale prices, pricesAgain, minutes, minutesAgain;
        if (pane.Empty() || !ReadPrices(first, pane, prices) || !ReadPrices(second, PricePane(second), pricesAgain) ||
            !(prices == pricesAgain))
            return false;
        if (withTime &&
            (!ReadMinutes(first, pane, minutes) || !ReadMinutes(second, PricePane(second), minutesAgain) ||
             !(minutes == minutesAgain)))
            return false;
        if (!OneStraightLine(PixelsOf(picture, pane, kDrawColour), r.middle)) return false;
        r.price = prices.At(r.middle.second);
        r.pricePixel = std::fabs(prices.b);
        r.minute = withTime ? minutes.At(r.middle.first) : 0;
        r.minutePixel = std::fabs(minutes.b);
        return true;
    }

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
        Reading drawn;
        ASSERT_TRUE(WaitFor([&] { return ReadLine(withTime, drawn); }, kWaitMs)) << "no line drawn";
        SavePicture(name + "-drawn");

        screen.Key("F7");
        ASSERT_TRUE(WaitUntil([&](const Census& now) {
            const CensusWindow* host = now.Find(kChart);
            return host && host->rect.w > pane.w + 200;
        })) << "F7 did not maximise the chart";
        Reading shown;
        ASSERT_TRUE(WaitFor([&] { return ReadLine(withTime, shown); }, kWaitMs)) << "no whole line after F7";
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
            Reading now;
            if (!ReadLine(withTime, now)) return false;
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
    ASSERT_TRUE(RightClickForMenu(chart->x + chart->w / 2, chart->y + chart->h / 2, "历史分时"));
    ASSERT_TRUE(ChooseDrawn({"历史分时", "2日分时"}));
    ASSERT_TRUE(WaitGone(kDrawnMenu));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.TextsContaining("/", kChart).size() >= 2; }))
        << "the time-sharing chart does not show two days";
    ASSERT_NO_FATAL_FAILURE(DrawMaximiseAndCheck("time-sharing", true, 0.15, 0.4));
}

JOURNEY_UNDER_WINDOW_MANAGER(MaximisedChartJourney, ALineDrawnOnAChartStaysAtItsPriceAndTimeWhenF7MaximisesIt);
