// The K-line chart's panes as a person arranges them: indicators chosen on
// the sub-panes come back after a restart, a chart made short by a split
// keeps its data box whole and its candles free of the drawing palette, an
// indicator's parameters change from its title, and a formula of the
// person's own goes from the editor onto a pane.
#include "driver/PageSteps.h"
#include "driver/WindowSteps.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace outside;

namespace {

// The indicator titles of the chart's panes ("MACD(12,26,9)"), top to bottom.
std::vector<std::string> PaneTitles(const Census& c)
{
    std::vector<CensusText> found;
    for (const CensusText& t : c.TextsContaining("(", kChart)) {
        const size_t open = t.text.find('(');
        if (open == 0 || t.text.back() != ')') continue;
        const bool name = std::all_of(t.text.begin(), t.text.begin() + long(open), [](char ch) {
            return std::isupper(uint8_t(ch)) || std::isdigit(uint8_t(ch)) || ch == '&';
        });
        if (name) found.push_back(t);
    }
    std::sort(found.begin(), found.end(), [](const CensusText& a, const CensusText& b) {
        return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
    });
    std::vector<std::string> titles;
    for (const CensusText& t : found) titles.push_back(t.text);
    return titles;
}

std::string Joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& s : list) out += " '" + s + "'";
    return out;
}

// The edit on the row of a dialog's label ("公式名称：", "short").
std::optional<Rect> BoxBeside(const Census& c, const CensusWindow& dialog, const std::string& label)
{
    for (const CensusWindow& l : c.Windows())
        if (l.cls == "QLabel" && l.text == label && c.Within(l, dialog))
            for (const CensusWindow& w : c.Windows())
                if (w.cls == "QLineEdit" && c.Within(w, dialog) && w.rect.Contains(w.rect.x, l.rect.CenterY()))
                    return w.rect;
    return std::nullopt;
}

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
        inner.Bottom() <= outer.Bottom();
}

// A label of the data box and its value (a price, a change, a percentage)
// beside or under it, both inside the chart.
bool BoxLineWhole(const Census& c, const Rect& chart, const std::string& label, std::string& missing)
{
    const auto shown = c.TextIn(chart, label);
    if (!shown || !Inside(shown->rect, chart)) {
        missing = label;
        return false;
    }
    static const std::regex number(R"([-+]?\d+(\.\d+)?%?)");
    const Rect& l = shown->rect;
    for (const CensusText& t : c.TextsIn(chart)) {
        if (!std::regex_match(t.text, number) || !Inside(t.rect, chart)) continue;
        const bool beside = std::abs(t.rect.y - l.y) <= 3 && t.rect.x >= l.Right() - 2 && t.rect.x < l.Right() + 100;
        const bool under =
            t.rect.y > l.y && t.rect.y <= l.Bottom() + 4 && t.rect.x < l.Right() + 30 && t.rect.Right() > l.x - 30;
        if (beside || under) return true;
    }
    missing = label + "'s value";
    return false;
}

} // namespace

// KDJ chosen on the one sub-pane, then three sub-panes from the chart's menu:
// the count fills the new panes with formulas not shown yet. After a restart
// the chart shows the same indicators on the same panes, not the ones the
// count would pick from the default pane's set.
TEST_F(WindowJourney, SubPaneIndicatorsComeBackAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    const int x = chart->x + chart->w / 3, y = chart->y + chart->h / 3;
    ASSERT_TRUE(ActivateChartAt(x, y));
    ASSERT_TRUE(ClickText("KDJ", kChart));
    ASSERT_TRUE(WaitText("KDJ(9,3,3)", kChart));

    ASSERT_TRUE(RightClickForMenu(x, y, "窗口组合"));
    ASSERT_TRUE(ChooseDrawn({"窗口组合", "+3图同列"}));
    ASSERT_TRUE(WaitGone(kDrawnMenu));
    std::vector<std::string> before;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        before = PaneTitles(c);
        return std::count_if(before.begin(), before.end(), [](const std::string& s) { return s != "KDJ(9,3,3)"; }) >= 2;
    })) << "the new panes show no indicators:"
        << Joined(before);
    SavePicture("chosen");

    ASSERT_TRUE(RestartAndLogIn());
    std::vector<std::string> after;
    const bool same = WaitUntil([&](const Census& c) {
        after = PaneTitles(c);
        return after == before;
    });
    SavePicture("after-restart");
    EXPECT_TRUE(same) << "before the restart:" << Joined(before) << "; after it:" << Joined(after);
}

// The chart split top and bottom from the 图表 menu: in the short upper chart
// the cross-hair's data box shows every line with its value inside the
// chart (涨跌 was cut at the bottom), and the drawing palette opens beside
// the title bar's buttons, not over the candles where the chart's clicks go.
TEST_F(WindowJourney, AShortChartKeepsItsDataBoxWholeAndItsCandlesFreeOfThePalette)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto whole = ChartWithData();
    ASSERT_TRUE(whole);
    ASSERT_TRUE(ActivateChartAt(whole->x + whole->w / 3, whole->y + whole->h / 3));
    ASSERT_TRUE(ChooseMenu({"图表(C)", "上下拆分"}));
    // The chart keeps the upper half; the lower one waits for a view.
    Rect chart;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const std::vector<CensusWindow> charts = PageViewsOf(c, kChartView);
        if (charts.size() != 1 || charts[0].rect.h > whole->h * 2 / 3) return false;
        chart = charts[0].rect;
        return true;
    })) << "the chart was not split";
    // Its bars in: the MACD title carries its values.
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        for (const CensusText& t : c.TextsIn(chart))
            if (t.text.rfind("dif:", 0) == 0 && t.text.size() > 4) return true;
        return false;
    }));

    // Under the title bar (26 pixels), a third of the way down the rest.
    const int x = chart.x + chart.w / 2, y = chart.y + 26 + (chart.h - 26) / 3;
    ASSERT_TRUE(ActivateChartAt(x, y));
    ASSERT_TRUE(WaitKeyboard(kChart));
    // The cross-hair on by a double click into the main pane's candles.
    screen.MoveTo(x - 30, y - 10);
    screen.MoveTo(x, y);
    screen.DoubleClick(x, y);
    screen.MoveTo(x + 2, y + 1);
    std::string missing;
    const bool whole_box = WaitUntil([&](const Census& c) {
        for (const char* label : {"开盘", "最高", "最低", "收盘", "涨跌", "涨幅", "振幅"})
            if (!BoxLineWhole(c, chart, label, missing)) return false;
        return true;
    });
    SavePicture("short-chart-box");
    EXPECT_TRUE(whole_box) << "the data box of a " << chart.h << "-pixel chart lacks " << missing;
    ASSERT_TRUE(screen.Key("Escape"));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextIn(chart, "涨跌"); })) << "Esc left the data box";

    // The palette from the chart's drawing-tool key.
    ASSERT_TRUE(screen.Key("ctrl+x"));
    const auto palette = WaitWindow(kChartDrawingPalette);
    ASSERT_TRUE(palette);
    SavePicture("short-chart-palette");
    // The candles: below the title bar and the main pane's title row, the
    // chart's left two thirds.
    const Rect candles{chart.x, chart.y + 48, chart.w * 2 / 3, chart.h / 2};
    EXPECT_FALSE(palette->rect.Intersects(candles))
        << "the palette " << Box(palette->rect) << " covers the candles " << Box(candles);
    const CensusWindow* frame = census.Find(kMainWindow);
    ASSERT_TRUE(frame);
    EXPECT_LE(palette->rect.Right(), frame->rect.Right()) << "the palette hangs past the program's window";
}

// A double click on MACD's title opens its parameters for the day chart:
// the first one changed to 10 shows in the title at once, stays after a
// restart (the user's formula file) and is the day chart's own: the week
// chart keeps 12.
TEST_F(WindowJourney, AnIndicatorsParameterChangedOnTheDayChartStaysAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChartWithData());
    const auto title = WaitText("MACD(12,26,9)", kChart);
    ASSERT_TRUE(title);
    screen.DoubleClick(title->rect.x + title->rect.w / 3, title->rect.y + title->rect.h / 2);
    const auto dialog = WaitWindow(kIndicatorParams);
    ASSERT_TRUE(dialog) << "no parameter dialog";
    SavePicture("macd-params");
    EXPECT_NE(dialog->text.find("MACD"), std::string::npos) << "the dialog is titled " << dialog->text;
    // The value box on the row of MACD's first parameter, "short".
    const auto value = BoxBeside(census, *dialog, "short");
    ASSERT_TRUE(value) << census.Dump();
    EXPECT_EQ(census.FindAll(kIndicatorParams).size(), 1u) << "the double click opened the parameters twice";
    ClickAt(*value);
    screen.Key("ctrl+a");
    screen.Type("10");
    ASSERT_TRUE(ClickControl(kParamOk));
    ASSERT_TRUE(WaitGone(kIndicatorParams));
    EXPECT_TRUE(WaitText("MACD(10,26,9)", kChart)) << "the title keeps the old parameters";

    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(WaitText("MACD(10,26,9)", kChart)) << "the parameter was lost across the restart";
    const auto chart = Look().Find(kChart);
    ASSERT_TRUE(chart);
    const Rect area = chart->rect;
    ASSERT_TRUE(ActivateChartAt(area.x + area.w / 3, area.y + area.h / 3));
    ASSERT_TRUE(WaitKeyboard(kChart));
    ClickAt(*ControlOf(kTitlePeriod));
    ASSERT_TRUE(WaitText("周线", kDrawnMenu));
    ASSERT_TRUE(ChooseDrawn({"周线"}));
    EXPECT_TRUE(WaitText("MACD(12,26,9)", kChart)) << "the week chart took the day chart's value";
}

// A formula of the person's own: written in the editor from the manager
// (Tools → 指标管理 → 新增公式), tested, saved, put on the chart's sub-pane
// from the chart menu's formula list; after a restart the pane still draws it.
TEST_F(WindowJourney, AFormulaWrittenInTheEditorGoesOnAPaneAndStaysAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
    ASSERT_TRUE(WaitText("新增公式"));
    ASSERT_TRUE(ClickText("新增公式"));
    const auto editor = WaitWindow(kFormulaEditor);
    ASSERT_TRUE(editor);
    const auto name = BoxBeside(census, *editor, "公式名称：");
    ASSERT_TRUE(name) << census.Dump();
    ClickAt(*name);
    screen.Type("MYMA");
    for (const CensusWindow& w : census.Windows())
        if (w.cls == "QTextEdit" && census.Within(w, *editor)) ClickAt(w.rect);
    screen.Type("M5:MA(CLOSE,5);");
    ASSERT_TRUE(ClickControl(kFormulaEditorTest));
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        for (const CensusWindow& w : c.Windows())
            if (w.text.rfind("测试通过", 0) == 0) return true;
        return false;
    })) << "the test did not pass the formula";
    ASSERT_TRUE(ClickControl(kFormulaEditorOk));
    ASSERT_TRUE(WaitGone(kFormulaEditor)) << "the editor did not take the formula";
    ASSERT_TRUE(ClickControl(kFormulaManagerClose));
    ASSERT_TRUE(WaitGone(kFormulaManager));

    // Onto the sub-pane from the chart menu's list of formulas.
    const int x = chart->x + chart->w / 3, y = chart->y + chart->h / 3;
    ASSERT_TRUE(RightClickForMenu(x, y, "指标列表"));
    ASSERT_TRUE(ChooseDrawn({"指标列表"}));
    std::vector<CensusText> items;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        items = c.TextsContaining("MYMA", kDrawnMenu);
        return !items.empty();
    })) << "the list does not offer the new formula";
    ClickAt(items.front().rect);
    // Its title and its line's value ("m5:2428.18").
    const auto drawn = [](const Census& c) {
        return c.Text("MYMA", kChart).has_value() && !c.TextsContaining("m5:", kChart).empty();
    };
    ASSERT_TRUE(WaitUntil(drawn)) << "the pane does not draw the new formula";

    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(WaitUntil(drawn)) << "the formula or its pane was lost across the restart";
    SavePicture("after-restart");
}

// Reference lines from the chart menu's 参考线: the prices typed in the
// dialog's first two boxes, one of them below zero as an oil price has been,
// are written to the product's reference-line file (one top-level element
// per line, in the boxes' order), and the dialog shows them again after a
// restart.
TEST_F(WindowJourney, AReferenceLineIsKeptInItsFileAndOfferedAgainAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    const int x = chart->x + chart->w / 3, y = chart->y + chart->h / 3;
    // The dialog's boxes, top to bottom.
    const auto openDialog = [&]() -> std::vector<Rect> {
        if (!RightClickForMenu(x, y, "参考线") || !ChooseDrawn({"参考线"})) return {};
        const auto dialog = WaitWindow(kReferenceLines);
        if (!dialog) return {};
        std::vector<Rect> boxes;
        for (const CensusWindow& w : census.Windows())
            if (w.cls == "QLineEdit" && census.Within(w, *dialog)) boxes.push_back(w.rect);
        std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.y < b.y; });
        return boxes;
    };
    const auto shownIn = [&](const Rect& box) {
        for (const CensusWindow& w : census.Windows())
            if (w.cls == "QLineEdit" && w.rect.y == box.y && w.rect.x == box.x) return w.text;
        return std::string();
    };
    auto boxes = openDialog();
    ASSERT_GE(boxes.size(), 2u) << census.Dump();
    TypeInto(boxes[0], "2400.5");
    TypeInto(boxes[1], "-12.5");
    // The boxes show the prices before 确定 is pressed.
    ASSERT_TRUE(WaitUntil([&](const Census&) { return shownIn(boxes[0]) == "2400.5" && shownIn(boxes[1]) == "-12.5"; }))
        << census.Dump();
    SavePicture("reference-lines");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kReferenceLines));

    // The product's file under the user's DrawLineData, "<code>.xml".
    std::string held;
    const bool written = WaitUntil([&](const Census&) {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(program->File("UserData"), ec)) {
            const std::string name = e.path().filename().string();
            if (e.path().parent_path().filename() != "DrawLineData" || name.find('_') != std::string::npos) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("price=\"2400.500000\"") != std::string::npos) {
                held = text.str();
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(written) << "no reference-line file holds the price";
    // The file other readers take: a declaration naming UTF-8, then the lines
    // as top-level elements in the boxes' order, with no root element around
    // them.
    EXPECT_EQ(held.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << held;
    EXPECT_EQ(held.find("<ReferenceLines"), std::string::npos) << held;
    EXPECT_LT(held.find("price=\"2400.500000\""), held.find("price=\"-12.500000\"")) << held;

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(ChartWithData());
    boxes = openDialog();
    ASSERT_GE(boxes.size(), 2u);
    SavePicture("reference-lines-again");
    EXPECT_NE(shownIn(boxes[0]).find("2400.5"), std::string::npos)
        << "the dialog's first box shows '" << shownIn(boxes[0]) << "'";
    EXPECT_NE(shownIn(boxes[1]).find("-12.5"), std::string::npos)
        << "the dialog's second box shows '" << shownIn(boxes[1]) << "'";
}
