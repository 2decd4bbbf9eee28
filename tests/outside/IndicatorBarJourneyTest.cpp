// The indicator bar's settings as a person opens them from the 设置 at the
// bar's end: 搜索 with no name asks for one, a name no formula has is not
// found, and a formula found, moved to the shown list and confirmed is
// offered by the bar.
#include "driver/WindowSteps.h"

using namespace outside;

namespace {

// The dialog's name box.
std::optional<Rect> NameBox(const Census& c)
{
    const CensusWindow* dlg = c.Find(kIndicatorBarSettings);
    if (!dlg) return std::nullopt;
    for (const CensusWindow* w : c.FindAll("QLineEdit"))
        if (c.Within(*w, *dlg)) return w->rect;
    return std::nullopt;
}

// A formula the bar does not offer at the first start.
constexpr const char* kFormula = "ADTM";

} // namespace

TEST_F(WindowJourney, TheIndicatorBarsSettingsSearchAndAFormulaMadeCommonJoinsTheBar)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 3));
    // Not offered yet: no tab of the bar, no item of its ">>" menu.
    ASSERT_TRUE(ClickText(">>", kChart)) << "the bar shows no \">>\" tab";
    // The menu drawn: its items' names read.
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.TextsContaining("", kDrawnMenu).size() >= 3; }));
    ASSERT_TRUE(census.TextsEqual(kFormula, kChart).empty() && census.TextsEqual(kFormula, kDrawnMenu).empty())
        << kFormula << " is offered from the start";
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kDrawnMenu));

    ASSERT_TRUE(ClickText("设置", kChart));
    ASSERT_TRUE(WaitWindow(kIndicatorBarSettings));

    // No name, then a name no formula has: each answered by its message.
    const std::pair<const char*, const char*> searches[] = {{"", "请输入指标名称"}, {"NOSUCH", "没有找到该指标"}};
    for (const auto& [name, says] : searches) {
        SCOPED_TRACE(says);
        std::optional<Rect> box;
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return (box = NameBox(c)).has_value(); })) << census.Dump();
        TypeInto(*box, name);
        ASSERT_TRUE(ClickButton("搜索"));
        EXPECT_TRUE(WaitText(says, kMessageBox)) << census.Dump();
        ASSERT_TRUE(ClickControl(kMessageBoxFirst));
        ASSERT_TRUE(WaitGone(kMessageBox));
    }

    // The formula found is selected in the list of those not shown; moved
    // over and confirmed.
    TypeInto(*NameBox(census), kFormula);
    ASSERT_TRUE(ClickButton("搜索"));
    ASSERT_TRUE(ClickButton("设为常用->"));
    SavePicture("moved");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kIndicatorBarSettings));

    // The bar was rebuilt as the dialog closed: the formula is a tab of it,
    // or, past the bar's width, an item of its ">>" menu.
    ASSERT_TRUE(ClickText(">>", kChart)) << "the bar shows no \">>\" tab";
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        return !c.TextsEqual(kFormula, kChart).empty() || !c.TextsEqual(kFormula, kDrawnMenu).empty();
    })) << "neither the bar nor its menu offers "
        << kFormula;
    SavePicture("bar");
}
