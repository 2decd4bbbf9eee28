// The hot-key settings, the menus and the keys tell one story: the name a key
// has in the settings is what the menu item showing that key does, and what
// the key does on a chart (a chord like Ctrl+1, or digits and Enter typed
// into the keyboard wizard); a key changed in the settings moves in the menu
// and on the keyboard, then and after a restart.
#include "driver/PageSteps.h"

using namespace outside;

namespace {

// A row of the hot-key list: its name and its key as painted.
struct KeyRow
{
    std::string name;
    CensusText key;
};

std::optional<KeyRow> RowOfKey(const Census& c, const std::string& key)
{
    const auto keyText = c.Text(key, kHotKeyList);
    if (!keyText) return std::nullopt;
    for (const CensusText& t : c.Texts())
        if (t.window == keyText->window && t.rect.y == keyText->rect.y && t.rect.x < keyText->rect.x)
            return KeyRow{t.text, *keyText};
    return std::nullopt;
}

// The item of the open menus that shows the key ("分时图" for "Ctrl+1"): its name.
std::string MenuItemShowing(const Census& c, const std::string& key)
{
    for (const CensusWindow& w : c.Windows())
        for (const CensusItem& i : w.items)
            if (i.shortcut == key) return i.text;
    return {};
}

bool TextInView(const Census& c, const Rect& where, const std::string& part)
{
    for (const CensusText& t : c.TextsIn(where))
        if (t.text.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

class HotKeyJourney : public PageJourney
{
protected:
    // Tools → hot-key settings; the rows of the keys, scrolling the list
    // with the wheel until both show.
    bool OpenSettingsShowing(const std::vector<std::string>& keys)
    {
        if (!ChooseMenu({"工具(O)", "快捷键设置"}) || !WaitWindow(kHotKeySettings)) return false;
        for (int turn = 0; turn < 12; ++turn) {
            bool all = true;
            for (const std::string& k : keys) all = all && RowOfKey(census, k).has_value();
            if (all) return true;
            const CensusWindow* list = census.Find(kHotKeyList);
            if (!list) return false;
            screen.Wheel(list->rect.CenterX(), list->rect.CenterY(), -2);
            Look();
        }
        return false;
    }
    // The chart menu opened, the name of the item showing the key, closed again.
    std::string ChartMenuItemShowing(const std::string& key)
    {
        if (!ChooseMenu({"图表(C)"}) || !WaitWindow("QMenu")) return {};
        const std::string name = MenuItemShowing(census, key);
        screen.Key("Escape");
        WaitGone("QMenu");
        return name;
    }
};

TEST_F(HotKeyJourney, TheSettingsTheMenuAndTheKeysAgreeBeforeAndAfterAChange)
{
    ASSERT_TRUE(StartFirstTime());
    const CensusWindow chart = PageViewsOf(census, kChartView).front();
    const Rect where = chart.rect;

    ASSERT_TRUE(OpenSettingsShowing({"CTRL+1", "CTRL+2", "4+ENTER"})) << census.Dump();
    SavePicture("settings");
    const KeyRow ctrl1 = *RowOfKey(census, "CTRL+1");
    const KeyRow ctrl2 = *RowOfKey(census, "CTRL+2");
    const KeyRow four = *RowOfKey(census, "4+ENTER");
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kHotKeySettings));

    // The menu item that shows Ctrl+1 has the name the settings give Ctrl+1.
    EXPECT_EQ(ChartMenuItemShowing("Ctrl+1"), ctrl1.name);
    // On the chart, Ctrl+1 shows what the settings name it; Ctrl+2 the list
    // the settings name it.
    ClickInto(chart);
    screen.Key("ctrl+1");
    EXPECT_TRUE(WaitUntil(
        [&](const Census& c) {
            for (const CensusWindow& w : PageViewsOf(c, kChartView))
                if (w.rect.x == where.x && w.rect.y == where.y) return ChartTitle(c, w, kTitlePeriod) == ctrl1.name;
            return false;
        },
        20000))
        << "Ctrl+1 did not show the " << ctrl1.name;
    screen.Key("ctrl+2");
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return TextInView(c, where, "上页"); })) << "Ctrl+2 showed no list";
    EXPECT_TRUE(TextInView(census, where, ctrl2.name)) << "Ctrl+2 is named " << ctrl2.name << " but shows another list";
    screen.Key("Escape");
    ASSERT_TRUE(ChoosePeriod(chart, "日线"));

    // 4 then Enter on the chart, typed into the keyboard wizard it opens,
    // shows what the settings name 4+ENTER.
    ASSERT_NE(four.name, "日线");
    ASSERT_TRUE(TypeToWizard(chart, "4", [](const Census&) { return true; }));
    screen.Key("Return");
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        for (const CensusWindow& w : PageViewsOf(c, kChartView))
            if (w.rect.x == where.x && w.rect.y == where.y) return ChartTitle(c, w, kTitlePeriod) == four.name;
        return false;
    })) << "4 then Enter did not show the "
        << four.name;
    // The wizard that ran the command is gone, the "4" with it.
    EXPECT_TRUE(WaitGone(kKeyboardWizard)) << "the keyboard wizard stayed open after Enter";
    ASSERT_TRUE(ChoosePeriod(chart, "日线"));

    // Ctrl+1's entry gets Ctrl+3 in the settings.
    ASSERT_TRUE(OpenSettingsShowing({"CTRL+1"}));
    const KeyRow row = *RowOfKey(census, "CTRL+1");
    DoubleClickAt(row.key.rect);
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* f = c.Focused();
        return f && f->cls != kHotKeyList && f->cls != kHotKeySettings;
    }));
    screen.Key("ctrl+a");
    screen.Type("CTRL+3");
    screen.Key("Return");
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Text("CTRL+3", kHotKeyList).has_value(); }));
    screen.Key("Return");
    ASSERT_TRUE(WaitGone(kHotKeySettings));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the change" : "after a restart");
        // The menu moved the key with the entry.
        EXPECT_EQ(ChartMenuItemShowing("Ctrl+3"), ctrl1.name);
        EXPECT_EQ(ChartMenuItemShowing("Ctrl+1"), "");
        // Ctrl+1 does nothing now: the list (Ctrl+2) left with Esc goes
        // back to the daily K-line, which the chart showed before.
        Look();
        const CensusWindow now = PageViewsOf(census, kChartView).front();
        ClickInto(now);
        screen.Key("ctrl+1");
        screen.Key("ctrl+2");
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return TextInView(c, now.rect, "上页"); }));
        screen.Key("Escape");
        EXPECT_TRUE(WaitUntil(
            [&](const Census& c) {
                const auto views = PageViewsOf(c, kChartView);
                return !views.empty() && ChartTitle(c, views.front(), kTitlePeriod) == "日线";
            },
            20000))
            << "Ctrl+1 still changed the chart";
        screen.Key("ctrl+3");
        EXPECT_TRUE(WaitUntil(
            [&](const Census& c) {
                const auto views = PageViewsOf(c, kChartView);
                return !views.empty() && ChartTitle(c, views.front(), kTitlePeriod) == ctrl1.name;
            },
            20000))
            << "Ctrl+3 did not show the " << ctrl1.name;
        screen.Key("Escape");
        if (run == 0) {
            ASSERT_TRUE(RestartAndLogIn());
        }
        ASSERT_TRUE(WaitCharts(1));
    }
}

// Each digit of the hot-key table typed on a chart and taken with Enter shows
// its period, on the K-line chart and on the time-sharing chart alike; F8 and
// Shift+F8 step through the period cycle.
TEST_F(HotKeyJourney, EachDigitThenEnterShowsItsPeriodOnTheKLineAndTheTimeSharingChart)
{
    ASSERT_TRUE(StartFirstTime());
    const Rect where = PageViewsOf(census, kChartView).front().rect;
    auto periodShown = [&](const Census& c) {
        for (const CensusWindow& w : PageViewsOf(c, kChartView))
            if (w.rect.x == where.x && w.rect.y == where.y) return ChartTitle(c, w, kTitlePeriod);
        return std::string();
    };
    auto chartNow = [&] {
        Look();
        for (const CensusWindow& w : PageViewsOf(census, kChartView))
            if (w.rect.x == where.x && w.rect.y == where.y) return w;
        return PageViewsOf(census, kChartView).front();
    };
    auto typed = [&](const std::string& digit, const std::string& period) {
        SCOPED_TRACE(digit + " then Enter");
        ASSERT_TRUE(TypeToWizard(chartNow(), digit, [](const Census&) { return true; }));
        screen.Key("Return");
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return periodShown(c) == period; }))
            << "the chart shows " << periodShown(census) << ", not " << period;
        EXPECT_TRUE(WaitGone(kKeyboardWizard)) << "the keyboard wizard stayed open after Enter";
    };

    const std::pair<std::string, std::string> rows[] = {{"6", "日线"},   {"1", "1分钟"},  {"2", "5分钟"},
                                                        {"3", "15分钟"}, {"4", "30分钟"}, {"5", "60分钟"},
                                                        {"7", "周线"},   {"8", "月线"}};
    for (const auto& [digit, period] : rows) typed(digit, period);
    SavePicture("month");

    // F8 and Shift+F8 step through the shown periods of the cycle, round
    // its ends: after the month comes the minute, and back.
    for (const auto& [key, period] : {std::pair<std::string, std::string>{"F8", "1分钟"}, {"shift+F8", "月线"}}) {
        ClickInto(chartNow());
        screen.Key(key);
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return periodShown(c) == period; }))
            << key << " left the chart on " << periodShown(census) << ", not " << period;
    }

    // From the time-sharing chart (Ctrl+1) the digits take the chart back to
    // the K-line with their period.
    for (const auto& [digit, period] : {rows[0], rows[3]}) {
        ClickInto(chartNow());
        const std::string before = periodShown(census);
        screen.Key("ctrl+1");
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            const std::string now = periodShown(c);
            return !now.empty() && now != before;
        })) << "Ctrl+1 showed no time-sharing chart";
        typed(digit, period);
    }
}
JOURNEY_UNDER_WINDOW_MANAGER(HotKeyJourney, EachDigitThenEnterShowsItsPeriodOnTheKLineAndTheTimeSharingChart);

// A period taken out of the cycle in its settings is passed over by F8, then
// and after a restart: the week left out, F8 goes from the day to the month.
TEST_F(HotKeyJourney, APeriodTakenOutOfTheCycleIsPassedOverByF8AlsoAfterARestart)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(ChoosePeriod(PageViewsOf(census, kChartView).front(), "日线"));
    ASSERT_TRUE(ChooseMenu({"工具(O)", "周期设置"}));
    ASSERT_TRUE(WaitWindow(kPeriodCycleSettings));
    const auto week = WaitText("周线", kPeriodCycleSettings);
    ASSERT_TRUE(week) << census.Dump();
    // The row's tick box, left of its name.
    ClickIn(*census.Find(kPeriodCycleSettings), week->rect.x - 10, week->rect.CenterY());
    SavePicture("week-out");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kPeriodCycleSettings));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the change" : "after a restart");
        ASSERT_TRUE(WaitCharts(1));
        const CensusWindow chart = PageViewsOf(census, kChartView).front();
        ASSERT_TRUE(ChoosePeriod(chart, "日线"));
        ClickInto(chart);
        screen.Key("F8");
        EXPECT_TRUE(WaitUntil([&](const Census& c) {
            const auto views = PageViewsOf(c, kChartView);
            return !views.empty() && ChartTitle(c, views.front(), kTitlePeriod) == "月线";
        })) << "F8 from the day chart showed "
            << ChartTitle(census, PageViewsOf(census, kChartView).front(), kTitlePeriod);
        if (run == 0) {
            ASSERT_TRUE(RestartAndLogIn());
        }
    }
}
JOURNEY_UNDER_WINDOW_MANAGER(HotKeyJourney, APeriodTakenOutOfTheCycleIsPassedOverByF8AlsoAfterARestart);
