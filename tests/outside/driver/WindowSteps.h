// Steps the journeys through the program's windows share: the demo login
// straight to the main frame, the chart page made the active view, the
// program's own drawn pop-up menus (found by their painted texts), and the
// drawn objects and check marks read off the screen.
#pragma once

#include "driver/Journey.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace outside {

// The colour a drawn object takes unless the person chooses another.
constexpr Rgb kDrawColour = 0xFF00FF;

// The time-sharing chart shows its minutes: its title, its time axis and
// its price axis are painted.
bool TimeSharingWithData(const Census& c);

class WindowJourney : public Journey
{
protected:
    // ---- the chart page ----
    // The chart's area (its host window) once the chart shows its data.
    std::optional<Rect> ChartWithData();
    // Clicks into the chart at the point and waits until the chart page is
    // the active view (the frame's menus follow the active view).
    bool ActivateChartAt(int x, int y);

    // The chart page's chart in the mode of the 图表 menu's item (分时图,
    // 分笔图…), chosen once the K-line chart shows its data and the page is
    // the active view; its area once `shown` holds.
    std::optional<Rect> ShowChart(const std::string& item, const std::function<bool(const Census&)>& shown);
    // The time-sharing chart over two days, through its menu's 历史分时 →
    // 2日分时 (a right click at the point): the older day is full whatever
    // the hour, where today may have no minute yet (drawn objects stop at
    // the last minute). True once the chart shows two days' dates.
    bool ShowTwoDays(int x, int y);

    // ---- the chart's drawing palette ----
    // Chooses a cell of the chart's palette (shown): group 0 to 2 and the
    // place in it, the tip the pointer brings there checked first. A tool's
    // cell shows chosen (or, chosen again, no longer chosen) before a person
    // goes to the chart: true once it does; a cell that keeps no choice
    // (deleting all) is clicked only.
    bool ChooseToolCell(int group, int index, const std::string& tip, bool showsChoice = true);

    // ---- the drawn pop-up menus ----
    // Right-clicks at the point and waits for a drawn menu holding the text.
    bool RightClickForMenu(int x, int y, const std::string& item, int timeoutMs = kWaitMs);
    // Clicks the items of the open drawn menus in turn (a popup's item opens
    // its submenu); false when one does not show.
    bool ChooseDrawn(const std::vector<std::string>& path);
    // A segment from (x0, y0) to (x1, y1) with the chart menu's 画线工具 →
    // 线段, the pointer passing between the two clicks; false when the menu
    // does not offer it.
    bool DrawSegmentWithMenu(int x0, int y0, int x1, int y1);
    // The place of a drawn menu's item left of its text, where a check mark
    // shows; empty when the item does not show.
    Rect CheckSpotOf(const std::string& item);

    // ---- drawn objects ----
    // The pixels of the drawing colour inside the rectangle.
    static std::vector<std::pair<int, int>> PixelsOf(const Picture& p, const Rect& r, Rgb colour);
    // Whether the pixels form one unbroken straight line: every one lies
    // on the segment between the two outermost and the segment is covered
    // without gaps. Writes the middle pixel.
    static bool OneStraightLine(const std::vector<std::pair<int, int>>& px, std::pair<int, int>& middle);
    // The chart's price pane: its host window down to the time axis.
    Rect PricePane(const Census& c);
    // A drawn line where the picture shows it, and the price (and, on a
    // clock axis, the time) of its middle read off the axes of the same
    // moment: two censuses that agree around the picture.
    struct DrawnLine
    {
        std::pair<int, int> middle;
        double price = 0, pricePixel = 0; // the price at the middle, the price of one pixel
        double minute = 0, minutePixel = 0; // the same for the time
    };
    bool ReadDrawnLine(bool withTime, DrawnLine& line);
};

} // namespace outside
