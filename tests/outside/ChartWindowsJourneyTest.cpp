// The chart page's menus and switch bar as a person works them: the
// time-sharing chart's own menu, an indicator put on a tick pane from the
// switch bar, a tick pane's line switched off and on by its title's check
// box, the bar's next click after a formula from its ">>" menu, and the
// toolbar that shows over the chart's top while the pointer is there.
#include "driver/WindowSteps.h"

#include <cctype>
#include <cstdlib>

using namespace outside;

namespace {

bool TickChartShown(const Census& c) { return c.Text("分笔走势", kChart).has_value(); }

// A painted title line of an indicator ("dif:29.31", "K:70.00").
bool TitleLineNamed(const CensusText& t, const std::string& name)
{
    if (t.text.size() <= name.size() + 1 || t.text[name.size()] != ':') return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(uint8_t(t.text[i])) != std::tolower(uint8_t(name[i]))) return false;
    return true;
}

// The painted title line of an indicator's line, if one shows.
std::optional<CensusText> ChartLine(const Census& c, const std::string& name)
{
    for (const CensusText& t : c.TextsContaining(":", kChart))
        if (TitleLineNamed(t, name)) return t;
    return std::nullopt;
}

bool ChartShowsLine(const Census& c, const std::string& name) { return ChartLine(c, name).has_value(); }

// A pane's title of the indicator: its name and its parameters ("RSI(6,12,24)").
bool ChartShowsIndicator(const Census& c, const std::string& name)
{
    for (const CensusText& t : c.TextsContaining(name + "(", kChart))
        if (t.text.rfind(name + "(", 0) == 0) return true;
    return false;
}

} // namespace

// Several main-pane indicators at once, reached from the time-sharing chart's
// own menu as from the K-line chart's, and offered again to switch them off.
TEST_F(WindowJourney, SeveralMainIndicatorsFromTheTimeSharingChartsMenu)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    const int x = chart->x + chart->w / 3, y = chart->y + chart->h / 3;
    ASSERT_TRUE(RightClickForMenu(x, y, "多主图指标")) << "the K-line chart's menu does not offer it";
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kDrawnMenu));
    ASSERT_TRUE(ActivateChartAt(x, y));
    ASSERT_TRUE(ChooseMenu({"图表(C)", "分时图\tCtrl+1"}));
    ASSERT_TRUE(WaitText("分时走势", kChart));

    for (const char* step : {"on", "off"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(RightClickForMenu(x, y, "多主图指标")) << "the time-sharing chart's menu does not offer it";
        SavePicture(std::string("time-sharing-menu-") + step);
        ASSERT_TRUE(ChooseDrawn({"多主图指标"}));
        ASSERT_TRUE(WaitGone(kDrawnMenu));
        EXPECT_TRUE(Look().Text("分时走势", kChart)) << "the chart left the time-sharing mode";
    }
}

// KDJ put on the tick chart's indicator pane from the switch bar: the pane's
// title names KDJ's own lines, not MACD's that stood there before.
TEST_F(WindowJourney, KdjOntoATickPaneFromTheSwitchBarNamesItsOwnLines)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ShowChart("分笔图\t0+ENTER", TickChartShown));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return ChartShowsLine(c, "dif"); })) << "MACD is not on the pane";

    ASSERT_TRUE(ClickText("KDJ", kChart));
    ASSERT_TRUE(WaitText("KDJ(9,3,3)", kChart));
    const bool own = WaitUntil(
        [](const Census& c) {
            return ChartShowsLine(c, "K") && ChartShowsLine(c, "D") && ChartShowsLine(c, "J") &&
                !ChartShowsLine(c, "dif") && !ChartShowsLine(c, "dea") && !ChartShowsLine(c, "macd");
        },
        20000);
    SavePicture("tick-kdj");
    std::string titles;
    for (const CensusText& t : census.TextsContaining(":", kChart)) titles += " '" + t.text + "'";
    EXPECT_TRUE(own) << "the pane's title reads" << titles;
}

// The check box before a line's value in the tick chart's MACD title: a
// click switches the line off, and the title reads "dea:---"; a second
// click brings the value back. Fault seen: the switched-off line kept
// showing its value.
TEST_F(WindowJourney, ATickPanesLineSwitchedOffByItsTitlesBoxReadsDashes)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ShowChart("分笔图\t0+ENTER", TickChartShown));
    std::optional<CensusText> dea;
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (dea = ChartLine(c, "dea")) && ChartLine(c, "macd"); }))
        << "MACD's lines are not in the pane's title";
    // The box stands 14 pixels left of the text, 10 wide.
    const int boxX = dea->rect.x - 9, boxY = dea->rect.CenterY();
    screen.Click(boxX, boxY);
    std::string why;
    const bool off = WaitUntil([&](const Census& c) {
        const auto d = ChartLine(c, "dea"), m = ChartLine(c, "macd");
        if (!d || !m) return false;
        why = "the title reads '" + d->text + "', '" + m->text + "'";
        return d->text == "dea:---";
    });
    SavePicture("dea-off");
    EXPECT_TRUE(off) << why;
    // The entry takes a click on its text too: there, far enough from the
    // first click not to make a double click of the two.
    screen.Click(dea->rect.x + 8, boxY);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const auto d = ChartLine(c, "dea");
        return d && d->text != "dea:---";
    })) << "the value did not come back";
}

// A formula put on the chart from the switch bar's ">>" menu, then another
// tab of the bar clicked: the menu opened by the press took that press's
// release, and the bar answers the next click all the same.
TEST_F(WindowJourney, TheSwitchBarAnswersTheClickAfterAFormulaFromItsMenu)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 3));
    ASSERT_TRUE(ClickText(">>", kChart)) << "the bar shows no \">>\" tab";
    // A formula of a sub-pane that the menu lists (the bar's width decides which).
    std::string picked;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        for (const char* name : {"RSI", "ROC", "PSY", "OBV", "WR"})
            if (!c.TextsEqual(name, kDrawnMenu).empty()) {
                picked = name;
                return true;
            }
        return false;
    }));
    SavePicture("overflow-menu");
    ASSERT_TRUE(ChooseDrawn({picked}));
    ASSERT_TRUE(WaitGone(kDrawnMenu));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return ChartShowsIndicator(c, picked); }))
        << picked << " from the menu is not on the chart";

    ASSERT_TRUE(ClickText("KDJ", kChart));
    const bool answered = WaitUntil([](const Census& c) { return ChartShowsIndicator(c, "KDJ"); });
    SavePicture("next-tab");
    EXPECT_TRUE(answered) << "the bar's next click after its menu put nothing on the chart";
}

// The pointer on the thin strip above the chart brings the chart's toolbar
// over the chart's top edge; moved away into the chart, it takes it away.
TEST_F(WindowJourney, TheChartsToolbarShowsWhileThePointerIsOnTheStripAboveIt)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    const auto strip = WaitWindow(kToolsView);
    ASSERT_TRUE(strip) << census.Dump();
    screen.MoveTo(strip->rect.CenterX() - 5, strip->rect.CenterY());
    screen.MoveTo(strip->rect.CenterX(), strip->rect.CenterY());
    const auto bar = WaitWindow(kChartToolbar);
    SavePicture("toolbar");
    ASSERT_TRUE(bar) << "no toolbar over the strip at " << Box(strip->rect);
    EXPECT_LE(std::abs(bar->rect.y - strip->rect.y), 2) << "the toolbar stands at " << Box(bar->rect);
    EXPECT_EQ(bar->rect.w, strip->rect.w);
    screen.MoveTo(chart->x + chart->w / 2, chart->y + chart->h / 2);
    EXPECT_TRUE(WaitGone(kChartToolbar)) << "the toolbar stays with the pointer in the chart";
}
