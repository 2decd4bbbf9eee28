#include "driver/WindowSteps.h"

#include <algorithm>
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

} // namespace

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

} // namespace outside
