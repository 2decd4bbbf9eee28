#include "driver/WindowSteps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace outside {

namespace {

// The K-line chart's MACD title carries a value once its bars are in.
bool ChartHasData(const Census& c)
{
    for (const CensusText& t : c.TextsContaining("dif:", kChart))
        if (t.text.size() > 4) return true;
    return false;
}

// "13:00" (a clock time of the time axis) or "12/15" (a day's date) with
// the separator given.
bool IsAxisText(const std::string& t, char separator)
{
    return t.size() == 5 && std::isdigit(uint8_t(t[0])) && std::isdigit(uint8_t(t[1])) && t[2] == separator &&
        std::isdigit(uint8_t(t[3])) && std::isdigit(uint8_t(t[4]));
}

bool IsClockText(const std::string& t) { return IsAxisText(t, ':'); }

// A price of the price axis ("1.0842").
bool IsPriceText(const std::string& t)
{
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return !t.empty() && end && !*end && t.find('.') != std::string::npos;
}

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

// The row of the time axis under the price pane: its dates ("2026/10",
// "12/15") or clock times ("13:00").
int TimeAxisRow(const Census& c, const Rect& host)
{
    int row = host.Bottom();
    for (const CensusText& t : c.TextsIn(host))
        if (t.rect.y > host.y + 60 && (IsClockText(t.text) || t.text.find('/') != std::string::npos))
            row = std::min(row, t.rect.y);
    return row;
}

// The price axis: the numbers at the pane's left or right edge (a
// percentage is not a price).
bool ReadPrices(const Census& c, const Rect& pane, AxisScale& out)
{
    std::vector<std::pair<double, double>> points;
    for (const CensusText& t : c.TextsIn(pane)) {
        if (t.rect.x > pane.x + 70 && t.rect.x < pane.Right() - 90) continue;
        if (IsPriceText(t.text)) points.push_back({t.rect.y + t.rect.h / 2.0, std::strtod(t.text.c_str(), nullptr)});
    }
    return FitScale(points, out);
}

// The time axis under the pane, in minutes: over several days the dates
// at the days' starts, else the clock times, running on over midnight.
// (The cursor's own time box, "12/15 23:59", is neither.)
bool ReadMinutes(const Census& c, const Rect& pane, AxisScale& out)
{
    std::vector<std::pair<double, double>> clocks, days;
    for (const CensusText& t : c.TextsIn(Rect{pane.x, pane.Bottom(), pane.w, 20})) {
        if (IsClockText(t.text))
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

} // namespace

bool TimeSharingWithData(const Census& c)
{
    if (!c.Text("分时走势", kChart)) return false;
    const CensusWindow* host = c.Find(kChart);
    if (!host) return false;
    int clocks = 0, prices = 0;
    for (const CensusText& t : c.TextsIn(host->rect)) {
        clocks += IsClockText(t.text) ? 1 : 0;
        prices += IsPriceText(t.text) ? 1 : 0;
    }
    return clocks >= 2 && prices >= 2;
}

std::optional<Rect> WindowJourney::ChartWithData()
{
    if (!WaitUntil(ChartHasData)) return std::nullopt;
    const CensusWindow* host = census.Find(kChart);
    if (!host) return std::nullopt;
    return host->rect;
}

bool WindowJourney::ActivateChartAt(int x, int y)
{
    screen.Click(x, y);
    return WaitUntil([&](const Census& c) {
        const std::string view = c.Fact("active_view");
        int kind = 0;
        Rect r;
        if (std::sscanf(view.c_str(), "%d %d %d %d %d", &kind, &r.x, &r.y, &r.w, &r.h) != 5) return false;
        return kind == 2 && r.Contains(x, y);
    });
}

std::optional<Rect> WindowJourney::ShowChart(const std::string& item, const std::function<bool(const Census&)>& shown)
{
    const auto chart = ChartWithData();
    if (!chart || !ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 3)) return std::nullopt;
    if (!ChooseMenu({"图表(C)", item}) || !WaitUntil(shown, 20000)) return std::nullopt;
    return census.Find(kChart)->rect;
}

bool WindowJourney::ShowTwoDays(int x, int y)
{
    if (!RightClickForMenu(x, y, "历史分时") || !ChooseDrawn({"历史分时", "2日分时"}) || !WaitGone(kDrawnMenu))
        return false;
    return WaitUntil([](const Census& c) { return c.TextsContaining("/", kChart).size() >= 2; });
}

bool WindowJourney::ChooseToolCell(int group, int index, const std::string& tip, bool showsChoice)
{
    static constexpr int kLeft[3] = {5, 135, 290}, kColumns[3] = {5, 6, 4};
    if (group < 0 || group > 2) return false;
    // The palette's tips follow the pointer only once its window stands on
    // the X screen: a pointer moved over it before then met the chart.
    const auto palette = WaitPlaced(kChartDrawingPalette);
    if (!palette) return false;
    const int cols = kColumns[group];
    const int x = palette->rect.x + kLeft[group] + (index % cols) * 25 + 10;
    const int y = palette->rect.y + 25 + (index / cols) * 25 + 10;
    const Rect cell{x - 8, y - 8, 17, 17};
    if (!HiddenIn(*palette, cell).empty()) return false;
    // A person whose tip does not come moves the pointer off the cell and
    // back, as the tip shows after the pointer rests a moment.
    std::optional<CensusWindow> shown;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        const Question asking;
        screen.MoveTo(x - 5, y);
        screen.MoveTo(x, y);
        shown = WaitWindow("QTipLabel", 10000);
    }
    if (!shown || shown->text != tip) {
        ADD_FAILURE() << "the cell's tip reads '" << (shown ? shown->text : "") << "', not '" << tip << "'";
        return false;
    }
    const Picture before = screen.Capture();
    screen.Click(x, y);
    if (!showsChoice) return true;
    Picture shot;
    return WaitScreen([&](const Picture& p) { return p.Crop(cell).DifferenceShare(before.Crop(cell)) > 0.1; }, shot);
}

bool WindowJourney::RightClickForMenu(int x, int y, const std::string& item, int timeoutMs)
{
    screen.Click(x, y, 3);
    return WaitText(item, kDrawnMenu, timeoutMs).has_value();
}

bool WindowJourney::ChooseDrawn(const std::vector<std::string>& path)
{
    for (const std::string& item : path)
        if (!ClickText(item, kDrawnMenu)) return false;
    return true;
}

bool WindowJourney::DrawSegmentWithMenu(int x0, int y0, int x1, int y1)
{
    if (!RightClickForMenu(x0, y0, "画线工具") || !ChooseDrawn({"画线工具", "线段"}) || !WaitGone(kDrawnMenu))
        return false;
    screen.Click(x0, y0);
    screen.MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
    screen.Click(x1, y1);
    return true;
}

Rect WindowJourney::CheckSpotOf(const std::string& item)
{
    const auto text = WaitText(item, kDrawnMenu);
    if (!text) return {};
    const CensusWindow* menu = census.ById(text->window);
    if (!menu) return {};
    return Rect{menu->rect.x + 1, text->rect.y, text->rect.x - menu->rect.x - 2, text->rect.h};
}

std::vector<std::pair<int, int>> WindowJourney::PixelsOf(const Picture& p, const Rect& r, Rgb colour)
{
    std::vector<std::pair<int, int>> out;
    for (int y = std::max(0, r.y); y < std::min(p.Height(), r.Bottom()); ++y)
        for (int x = std::max(0, r.x); x < std::min(p.Width(), r.Right()); ++x)
            if (p.At(x, y) == colour) out.push_back({x, y});
    return out;
}

bool WindowJourney::OneStraightLine(const std::vector<std::pair<int, int>>& px, std::pair<int, int>& middle)
{
    if (px.size() < 20) return false;
    const auto [left, right] = std::minmax_element(px.begin(), px.end());
    const double x0 = left->first, y0 = left->second, x1 = right->first, y1 = right->second;
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (length < 20) return false;
    // Every pixel on the segment between the outermost two.
    for (const auto& [x, y] : px)
        if (std::fabs((x1 - x0) * (y0 - y) - (x0 - x) * (y1 - y0)) / length > 2.0) return false;
    // And the segment covered along its longer extent, a crossing line of
    // the chart hiding a pixel or two at most.
    const bool wide = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    const int from = int(wide ? x0 : std::min(y0, y1)), to = int(wide ? x1 : std::max(y0, y1));
    std::vector<bool> covered(size_t(to - from + 1), false);
    for (const auto& [x, y] : px) covered[size_t((wide ? x : y) - from)] = true;
    int gap = 0;
    for (bool c : covered) {
        gap = c ? 0 : gap + 1;
        if (gap > 2) return false;
    }
    middle = px[px.size() / 2];
    return true;
}

Rect WindowJourney::PricePane(const Census& c)
{
    const CensusWindow* host = c.Find(kChart);
    if (!host) return {};
    Rect r = host->rect;
    r.h = TimeAxisRow(c, r) - r.y;
    return r;
}

bool WindowJourney::ReadDrawnLine(bool withTime, DrawnLine& line)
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
    if (!OneStraightLine(PixelsOf(picture, pane, kDrawColour), line.middle)) return false;
    line.price = prices.At(line.middle.second);
    line.pricePixel = std::fabs(prices.b);
    line.minute = withTime ? minutes.At(line.middle.first) : 0;
    line.minutePixel = std::fabs(minutes.b);
    return true;
}

} // namespace outside
