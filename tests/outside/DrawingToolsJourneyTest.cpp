// The drawing tools as a person uses them on a chart: every tool of the
// chart's palette draws its object where the presses were, and the pane's
// drawing file holds it; the palette's "delete all" takes them away again;
// the regression tools refuse an indicator pane. A line on the time-sharing
// chart is picked up (its tip), moved, opened in its properties, deleted from
// its menu, and the file keeps what is left through a restart.
#include "driver/WindowSteps.h"

#include <thread>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace outside;

namespace {

// A cell of the chart's palette: its group and place there, its tip, the
// object type it draws and its number of presses.
struct tagToolCell
{
    int group, index;
    const char* tip;
    int type, presses;
};

constexpr tagToolCell kTools[] = {
    {0, 0, "直线", 24, 2},
    {0, 1, "线段", 0, 2},
    {0, 2, "平行线", 4, 2},
    {0, 3, "水平线", 1, 1},
    {0, 4, "垂直线", 2, 1},
    {0, 5, "矩形", 21, 2},
    {0, 6, "线性回归带", 11, 2},
    {0, 7, "回归通道", 12, 2},
    {1, 0, "上45度", 3, 1},
    {1, 1, "下45度", 25, 1},
    {1, 2, "正弦线", 26, 2},
    {1, 3, "圆弧", 27, 2},
    {1, 4, "速阻线", 5, 2},
    {1, 5, "甘氏线", 7, 2},
    {1, 6, "黄金分割线", 8, 2},
    {1, 7, "百分比线", 10, 2},
    {1, 8, "复杂百分比线", 28, 2},
    {1, 9, "周期线", 14, 2},
    {1, 10, "斐波纳奇周期线", 15, 1},
    {2, 0, "上涨箭头", 19, 1},
    {2, 1, "右上箭头", 29, 1},
    {2, 2, "左上箭头", 30, 1},
    {2, 4, "下跌箭头", 20, 1},
    {2, 5, "右下箭头", 31, 1},
    {2, 6, "左下箭头", 32, 1},
};
constexpr tagToolCell kDeleteAll{0, 9, "全部删除", -1, 0};
constexpr tagToolCell kSnailCalendar{1, 11, "螺历", -1, 0};

// A date of the snail calendar ("26-12-17"), as days since 1970; -1 for another text.
long CalendarDay(const std::string& t)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (t.size() != 8 || std::sscanf(t.c_str(), "%2d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return -1;
    std::tm tm{};
    tm.tm_year = 100 + y;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    return long(timegm(&tm) / 86400);
}

// The first drawing file of a folder, by name ("" when none).
std::string FirstXml(const std::string& folder)
{
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".xml") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files.empty() ? std::string() : files.front();
}

// The types of the objects in the drawing files of a folder (each file's
// "DrawLine" elements in order), the files by name.
std::vector<int> TypesIn(const std::string& folder)
{
    std::vector<int> types;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".xml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (size_t at = s.find("<DrawLine "); at != std::string::npos; at = s.find("<DrawLine ", at + 1)) {
            const size_t t = s.find("type=\"", at);
            if (t != std::string::npos) types.push_back(std::atoi(s.c_str() + t + 6));
        }
    }
    return types;
}

// An attribute of the first drawn object of a drawing file's text ("" when none).
std::string FirstObjectAttribute(const std::string& file, const std::string& name)
{
    const size_t object = file.find("<DrawLine ");
    if (object == std::string::npos) return {};
    const size_t at = file.find(" " + name + "=\"", object);
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 3;
    return file.substr(from, file.find('"', from) - from);
}

} // namespace

class DrawingToolsJourney : public WindowJourney
{
protected:
    std::string DrawingFolder(const char* name)
    {
        return program->File(std::string("UserData/") + kDemoAccount + "/" + name);
    }
};

// Every tool of the K-line chart's palette, one after the other, in the
// price pane's older bars: the file holds the tool's object and the pane's
// pixels change there; "delete all" takes it away from both before the next
// tool (whose presses would otherwise pick the object up). The snail
// calendar comes and goes with its cell.
TEST_F(DrawingToolsJourney, EveryToolOfThePaletteDrawsItsObjectAndDeleteAllTakesThemAway)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 2));
    ASSERT_TRUE(WaitKeyboard(kChart));
    ASSERT_TRUE(screen.Key("ctrl+x"));
    const auto palette = WaitPlaced(kChartDrawingPalette);
    ASSERT_TRUE(palette);
    const std::string folder = DrawingFolder("DrawLineData");

    // A box in the price pane below where the palette stands. An object
    // in the drawing colour may reach beyond the box (an arc bends away
    // from its two points): it is looked for in the whole price pane below
    // the palette, whose colour well shows the drawing colour too.
    const Rect box{chart->x + chart->w / 6, chart->y + chart->h * 2 / 5, chart->w / 6, chart->h / 8};
    const Rect pane = PricePane(census);
    ASSERT_FALSE(pane.Empty());
    const int below = palette->rect.Bottom() + 2;
    const Rect inkArea{pane.x, below, pane.w, pane.Bottom() - below};
    const Picture clean = screen.Capture();
    ASSERT_TRUE(TypesIn(folder).empty());
    ASSERT_TRUE(PixelsOf(clean, inkArea, kDrawColour).empty()) << "the pane shows the drawing colour before any tool";
    for (const tagToolCell& tool : kTools) {
        SCOPED_TRACE(tool.tip);
        ASSERT_TRUE(ChooseToolCell(tool.group, tool.index, tool.tip));
        // A one-click object at the box's middle, a two-click one from its
        // bottom left corner to its top right one.
        if (tool.presses == 1) {
            screen.Click(box.CenterX(), box.CenterY());
        } else {
            screen.Click(box.x + 4, box.Bottom() - 4);
            screen.MoveTo(box.CenterX(), box.CenterY());
            screen.Click(box.Right() - 4, box.y + 4);
        }
        screen.MoveTo(box.Right() + 40, box.Bottom() + 40);
        EXPECT_TRUE(WaitFor([&] { return TypesIn(folder) == std::vector<int>{tool.type}; }))
            << "the file does not hold the new object";
        Picture shot;
        // Every tool draws in the drawing colour (a mark's head too): it is
        // drawn once that colour shows, and gone once none is left. A
        // comparison with an older picture would not do: the chart moves on
        // meanwhile, its price lines cross the box.
        const auto inked = [&](const Picture& p) { return !PixelsOf(p, inkArea, kDrawColour).empty(); };
        EXPECT_TRUE(WaitScreen(inked, shot)) << "nothing drawn in the pane";
        SavePicture(std::string("tool-") + std::to_string(tool.type));
        // Deleting all takes it away, from the file and the pane.
        ASSERT_TRUE(ChooseToolCell(kDeleteAll.group, kDeleteAll.index, kDeleteAll.tip, false));
        EXPECT_TRUE(WaitFor([&] { return TypesIn(folder).empty(); })) << "delete all left the object in the file";
        EXPECT_TRUE(WaitScreen([&](const Picture& p) { return !inked(p); }, shot))
            << "delete all left the object on the screen";
        if (HasFailure()) break;
    }

    // The snail calendar: its panel in the price pane's corner, from today
    // (its header) on; the "Sun" column's first date 25 days later. The
    // same cell puts it away.
    ASSERT_TRUE(ChooseToolCell(kSnailCalendar.group, kSnailCalendar.index, kSnailCalendar.tip));
    const auto sun = WaitText("Sun", kChart);
    ASSERT_TRUE(sun) << "no calendar";
    SavePicture("snail-calendar");
    long header = -1, first = -1;
    int firstRow = 1 << 30;
    for (const CensusText& t : census.TextsIn(Rect{sun->rect.x - 5, sun->rect.y - 20, 230, 140})) {
        const long day = CalendarDay(t.text);
        if (day < 0) continue;
        if (t.rect.y < sun->rect.y)
            header = day;
        else if (std::abs(t.rect.x - sun->rect.x) <= 3 && t.rect.y < firstRow)
            first = day, firstRow = t.rect.y;
    }
    EXPECT_GE(header, 0) << "no date in the calendar's header";
    EXPECT_EQ(first - header, 25) << "the Sun column's first date";
    // The pointer goes to the chart and comes back: a cell's tip, put away
    // by its click, comes again once the pointer has left the cell.
    screen.MoveTo(box.Right() + 40, box.Bottom() + 40);
    ASSERT_TRUE(ChooseToolCell(kSnailCalendar.group, kSnailCalendar.index, kSnailCalendar.tip));
    EXPECT_TRUE(WaitUntil([](const Census& c) { return !c.Text("Sun", kChart); })) << "the calendar stayed";

    // A regression tool on the indicator pane is refused with a word.
    ASSERT_TRUE(ChooseToolCell(kTools[6].group, kTools[6].index, kTools[6].tip));
    screen.Click(chart->x + chart->w / 4, chart->Bottom() - 40);
    EXPECT_TRUE(WaitText("线性回归带和回归通道只能画在主图上"));
    SavePicture("regression-refused");
}

JOURNEY_UNDER_WINDOW_MANAGER(DrawingToolsJourney, EveryToolOfThePaletteDrawsItsObjectAndDeleteAllTakesThemAway);

// A segment on the time-sharing chart as a person handles it: the pointer on
// it names it in a tip; dragged by its middle it moves along (and its file
// with it); its properties confirmed leave it where it is; its menu's
// "delete" takes it away, and so does the Delete key over another; the one
// left is in its file after a restart.
TEST_F(DrawingToolsJourney, ALineOnTheTimeSharingChartIsPickedUpMovedEditedAndDeleted)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto shown = ShowChart("分时图\tCtrl+1", TimeSharingWithData);
    ASSERT_TRUE(shown);
    const Rect chart = *shown;
    // The lines go into the older of two days shown, which is full whatever
    // the hour of the journey.
    ASSERT_TRUE(ShowTwoDays(chart.CenterX(), chart.CenterY())) << "the time-sharing chart does not show two days";
    const std::string folder = DrawingFolder("FenShi_DrawLineData");
    const Rect plot{chart.x + 70, chart.y + 20, chart.w / 2, chart.h / 2};

    // The segment drawn with the chart menu's tool, and where it shows.
    const int x0 = chart.x + chart.w / 6, y0 = chart.y + chart.h / 6;
    const int x1 = chart.x + chart.w / 3, y1 = chart.y + chart.h / 3;
    auto drawSegment = [&] {
        ASSERT_TRUE(DrawSegmentWithMenu(x0, y0, x1, y1));
        screen.MoveTo(chart.x + chart.w / 2, chart.Bottom() - 30);
    };
    std::pair<int, int> middle;
    auto lineAt = [&](std::pair<int, int>& at) {
        Picture shot;
        return WaitScreen([&](const Picture& p) { return OneStraightLine(PixelsOf(p, plot, kDrawColour), at); }, shot);
    };
    ASSERT_NO_FATAL_FAILURE(drawSegment());
    ASSERT_TRUE(lineAt(middle)) << "no line drawn";
    ASSERT_EQ(TypesIn(folder), std::vector<int>{0});

    // The pointer on it brings its tip, which names it.
    screen.MoveTo(middle.first - 1, middle.second);
    screen.MoveTo(middle.first, middle.second);
    const auto tip = WaitWindow("QTipLabel");
    ASSERT_TRUE(tip) << "no tip over the line";
    EXPECT_NE(tip->text.find("线段"), std::string::npos) << tip->text;

    // Dragged by its middle, it goes along, and so does its file.
    const std::string drawnFile = ReadText(FirstXml(folder));
    screen.Drag(middle.first, middle.second, middle.first + 60, middle.second + 40);
    screen.MoveTo(chart.x + chart.w / 2, chart.Bottom() - 30);
    std::pair<int, int> moved;
    ASSERT_TRUE(WaitFor([&] {
        return lineAt(moved) && std::abs(moved.first - (middle.first + 60)) <= 3 &&
            std::abs(moved.second - (middle.second + 40)) <= 3;
    })) << "the line did not follow the drag ("
        << moved.first << "," << moved.second << ")";
    EXPECT_TRUE(WaitFor([&] { return ReadText(FirstXml(folder)) != drawnFile; })) << "its file did not follow";
    SavePicture("moved");

    // Its properties, confirmed as they stand, leave it at its price and
    // time (a quote beyond the day's range meanwhile moves the price axis,
    // and the line with it).
    DrawnLine before, after;
    ASSERT_TRUE(WaitFor([&] { return ReadDrawnLine(true, before); }));
    moved = before.middle;
    ASSERT_TRUE(RightClickForMenu(moved.first, moved.second, "属性"));
    ASSERT_TRUE(ChooseDrawn({"属性"}));
    ASSERT_TRUE(WaitWindow(kLineProperties));
    SavePicture("properties");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kLineProperties));
    ASSERT_TRUE(WaitFor([&] { return ReadDrawnLine(true, after); })) << "the line does not show after its properties";
    EXPECT_NEAR(after.price, before.price, 3 * (before.pricePixel + after.pricePixel))
        << "the properties moved the line away from its price";
    EXPECT_NEAR(after.minute, before.minute, 3 * (before.minutePixel + after.minutePixel))
        << "the properties moved the line away from its time";
    const std::pair<int, int> edited = after.middle;
    EXPECT_EQ(TypesIn(folder), std::vector<int>{0});

    // Its menu's "delete" takes it away, from the screen and the file.
    ASSERT_TRUE(RightClickForMenu(edited.first, edited.second, "删除"));
    ASSERT_TRUE(ChooseDrawn({"删除"}));
    Picture shot;
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return PixelsOf(p, plot, kDrawColour).empty(); }, shot))
        << "the deleted line still shows";
    EXPECT_TRUE(WaitFor([&] { return TypesIn(folder).empty(); })) << "the deleted line is still in its file";

    // Another, deleted with the Delete key while the pointer is on it.
    ASSERT_NO_FATAL_FAILURE(drawSegment());
    ASSERT_TRUE(lineAt(middle));
    screen.MoveTo(middle.first - 1, middle.second);
    screen.MoveTo(middle.first, middle.second);
    ASSERT_TRUE(WaitWindow("QTipLabel"));
    ASSERT_TRUE(screen.Key("Delete"));
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return PixelsOf(p, plot, kDrawColour).empty(); }, shot))
        << "the Delete key left the line";
    EXPECT_TRUE(WaitFor([&] { return TypesIn(folder).empty(); }));

    // A third stays, in its file and on the chart, through a restart: at
    // the price and time it was drawn at (a new high or low since moves the
    // price axis, and the line with it).
    ASSERT_NO_FATAL_FAILURE(drawSegment());
    DrawnLine drawn, back;
    ASSERT_TRUE(WaitFor([&] { return ReadDrawnLine(true, drawn); })) << "no line drawn";
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil(TimeSharingWithData, 30000));
    EXPECT_EQ(TypesIn(folder), std::vector<int>{0});
    ASSERT_TRUE(ShowTwoDays(chart.CenterX(), chart.CenterY()));
    // Early in the trading day the axis may name only the two days, no time
    // to read a minute from: the line's place on the screen, the same two
    // days shown, stands in for its time then.
    bool timed = false;
    for (int tries = 0; tries < 40 && !timed; ++tries) {
        timed = ReadDrawnLine(true, back);
        if (!timed) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!timed) {
        ASSERT_TRUE(WaitFor([&] { return ReadDrawnLine(false, back); })) << "the line does not show after the restart";
    }
    EXPECT_NEAR(back.price, drawn.price, 3 * (drawn.pricePixel + back.pricePixel))
        << "the line is back away from its price";
    if (timed) {
        EXPECT_NEAR(back.minute, drawn.minute, 3 * (drawn.minutePixel + back.minutePixel))
            << "the line is back away from its time";
    } else {
        EXPECT_NEAR(back.middle.first, drawn.middle.first, 4) << "the line is back away from its place";
    }
}

JOURNEY_UNDER_WINDOW_MANAGER(DrawingToolsJourney, ALineOnTheTimeSharingChartIsPickedUpMovedEditedAndDeleted);

// The tick chart's palette tools: a segment's end point dragged goes where
// it is dropped, the other end staying; with the eraser chosen on the
// palette (which then has the keyboard) the pointer on the segment still
// names it in a tip, and the eraser's press deletes it; the text tool's
// press asks for the text and places it there. The pane's file follows each
// step. Fault seen: no tip over a drawn object while the palette just
// clicked had the keyboard.
TEST_F(DrawingToolsJourney, OnTheTickChartAnEndPointIsDraggedTheEraserDeletesAndATextIsPlaced)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto shown =
        ShowChart("分笔图\t0+ENTER", [](const Census& c) { return c.Text("分笔走势", kChart).has_value(); });
    ASSERT_TRUE(shown);
    const Rect chart = *shown;
    const std::string folder = DrawingFolder("TickDrawLineData");
    // The price pane's left part, below where the palette opens (the
    // indicator pane's lines have the drawing colour too).
    const Rect plot{chart.x + 70, chart.y + chart.h / 4, chart.w / 2, chart.h / 4};
    const int x0 = plot.x + plot.w / 5, y0 = plot.y + plot.h / 5;
    const int x1 = plot.x + plot.w * 3 / 5, y1 = plot.y + plot.h * 4 / 5;
    auto ends = [&](std::pair<int, int>& left, std::pair<int, int>& right) {
        Picture shot;
        return WaitScreen(
            [&](const Picture& p) {
                const auto px = PixelsOf(p, plot, kDrawColour);
                std::pair<int, int> middle;
                if (!OneStraightLine(px, middle)) return false;
                const auto [l, r] = std::minmax_element(px.begin(), px.end());
                left = *l, right = *r;
                return true;
            },
            shot);
    };

    ASSERT_TRUE(ActivateChartAt(x0, y0));
    ASSERT_TRUE(WaitKeyboard(kChart));
    ASSERT_TRUE(screen.Key("ctrl+x"));
    ASSERT_TRUE(ChooseToolCell(0, 1, "线段"));
    screen.Click(x0, y0);
    screen.MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
    screen.Click(x1, y1);
    screen.MoveTo(plot.Right() + 30, plot.Bottom() + 30);
    std::pair<int, int> left, right;
    ASSERT_TRUE(ends(left, right)) << "no segment drawn";
    ASSERT_TRUE(WaitFor([&] { return TypesIn(folder) == std::vector<int>{0}; }));
    const std::string drawn = ReadText(FirstXml(folder));

    // Its left end dragged up: the right end stays.
    const int ty = left.second - plot.h / 3 > plot.y ? left.second - plot.h / 3 : plot.y + 4;
    screen.MoveTo(left.first + 1, left.second);
    screen.MoveTo(left.first, left.second);
    ASSERT_TRUE(WaitWindow("QTipLabel")) << "the end point brings no tip";
    screen.Drag(left.first, left.second, left.first, ty);
    screen.MoveTo(plot.Right() + 30, plot.Bottom() + 30);
    std::pair<int, int> newLeft, newRight;
    SavePicture("end-dropped");
    // New ticks meanwhile move the window along, both ends alike: the
    // dragged end is judged by where it stands from the other one.
    EXPECT_TRUE(WaitFor([&] {
        return ends(newLeft, newRight) && std::abs(newLeft.second - ty) <= 2 &&
            std::abs((newRight.first - newLeft.first) - (right.first - left.first)) <= 3;
    })) << "the end point is at ("
        << newLeft.first << "," << newLeft.second << "), dropped at (" << left.first << "," << ty
        << "); the other end is at (" << newRight.first << "," << newRight.second << ")";
    // The other end stays on its tick and price, as its file holds them.
    std::string dragged;
    EXPECT_TRUE(WaitFor([&] { return (dragged = ReadText(FirstXml(folder))) != drawn; })) << "its file did not follow";
    for (const char* anchor : {"end_time", "end_offset", "end_price"})
        EXPECT_EQ(FirstObjectAttribute(dragged, anchor), FirstObjectAttribute(drawn, anchor)) << anchor;
    EXPECT_NE(FirstObjectAttribute(dragged, "begin_price"), FirstObjectAttribute(drawn, "begin_price"));
    SavePicture("end-dragged");

    // The eraser's press on the segment deletes it.
    ASSERT_TRUE(ChooseToolCell(0, 8, "删除划线"));
    const int mx = (newLeft.first + newRight.first) / 2, my = (newLeft.second + newRight.second) / 2;
    std::pair<int, int> middle;
    ASSERT_TRUE(WaitFor([&] {
        Picture p = screen.Capture();
        return OneStraightLine(PixelsOf(p, plot, kDrawColour), middle);
    }));
    screen.MoveTo(middle.first - 1, middle.second);
    screen.MoveTo(middle.first, middle.second);
    ASSERT_TRUE(WaitWindow("QTipLabel")) << "the segment brings no tip at (" << mx << "," << my << ")";
    screen.Click(middle.first, middle.second);
    Picture shot;
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return PixelsOf(p, plot, kDrawColour).empty(); }, shot))
        << "the eraser left the segment";
    EXPECT_TRUE(WaitFor([&] { return TypesIn(folder).empty(); })) << "the erased segment is still in its file";

    // The text tool: a press asks for the text, which stands there after.
    ASSERT_TRUE(ChooseToolCell(2, 3, "文本输入"));
    screen.Click(x0, y0);
    ASSERT_TRUE(WaitKeyboard(kDrawnTextDialog));
    ASSERT_TRUE(screen.Type("Gold"));
    SavePicture("text-dialog");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kDrawnTextDialog));
    const auto text = WaitText("Gold", kChart);
    ASSERT_TRUE(text) << "the text is not on the chart";
    EXPECT_LE(std::abs(text->rect.x - x0) + std::abs(text->rect.y - y0), 30)
        << "the text stands at " << Box(text->rect);
    EXPECT_TRUE(WaitFor([&] {
        return TypesIn(folder) == std::vector<int>{22} &&
            ReadText(FirstXml(folder)).find("text=\"Gold\"") != std::string::npos;
    })) << "the text is not in its file";
    SavePicture("text");
}

JOURNEY_UNDER_WINDOW_MANAGER(DrawingToolsJourney, OnTheTickChartAnEndPointIsDraggedTheEraserDeletesAndATextIsPlaced);
