// A period of one's own from the chart title's period button (自定义): the
// dialog refuses a number outside its unit's range with the range named and
// stays; a number within it becomes the chart's period, shown by the title.
// The keyboard waits in the number box from the start.
#include "driver/PageSteps.h"
#include "driver/WindowSteps.h"

using namespace outside;

namespace {

// The dialog's box of a class.
const CensusWindow* BoxOf(const Census& c, const std::string& cls)
{
    const CensusWindow* dlg = c.Find(kCustomPeriod);
    if (!dlg) return nullptr;
    for (const CensusWindow* w : c.FindAll(cls))
        if (c.Within(*w, *dlg)) return w;
    return nullptr;
}

} // namespace

TEST_F(WindowJourney, ACustomPeriodOutsideItsUnitsRangeIsRefusedAndOneWithinBecomesTheChartsPeriod)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 3));
    ClickAt(*ControlOf(kTitlePeriod));
    ASSERT_TRUE(WaitText("自定义", kDrawnMenu));
    ASSERT_TRUE(ChooseDrawn({"自定义"}));
    ASSERT_TRUE(WaitWindow(kCustomPeriod));
    // The keyboard waits in the number box, for a person to type at once.
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* n = BoxOf(c, "QLineEdit");
        return n && c.Focused() == n;
    })) << "the keyboard is not in the number box\n"
        << census.Dump();

    // The unit 小时 from the drop-down presets its number, 2.
    Rect unit;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* w = BoxOf(c, kDropDown);
        if (w) unit = w->rect;
        return w != nullptr;
    })) << census.Dump();
    ClickAt(unit);
    ASSERT_TRUE(ClickText("小时"));
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* n = BoxOf(c, "QLineEdit");
        return n && n->text == "2";
    })) << "choosing the hour unit does not preset 2\n"
        << census.Dump();

    // Five hours: past the unit's four, refused with the range, the dialog stays.
    Rect number = BoxOf(census, "QLineEdit")->rect;
    TypeInto(number, "5");
    ASSERT_TRUE(ClickButton("确定"));
    EXPECT_TRUE(WaitText("请输入 1 到 4 之间的整数。", kMessageBox)) << census.Dump();
    SavePicture("refused");
    ASSERT_TRUE(ClickControl(kMessageBoxFirst));
    ASSERT_TRUE(WaitGone(kMessageBox));
    ASSERT_TRUE(census.Find(kCustomPeriod)) << "the refusal closed the dialog";

    // Four hours: taken, and the title names them.
    number = BoxOf(census, "QLineEdit")->rect;
    TypeInto(number, "4");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kCustomPeriod));
    const auto period = [](const Census& c) {
        const std::vector<CensusWindow> views = PageViewsOf(c, kChartView);
        return views.empty() ? std::string() : ChartTitle(c, views.front(), kTitlePeriod);
    };
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return period(c) == "4小时"; }))
        << "the title shows '" << period(census) << "'";
    SavePicture("four-hours");
}
