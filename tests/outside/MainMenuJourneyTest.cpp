// The main menu of a demo login as a person finds it from the first moment:
// the Transaction menu offers no deposit and no customer centre (they belong
// to a real account), at the first start and after a restart; and the ticks
// of the display items tell what is in force (the bars shown, the colour
// scheme), from the start and after each change.
#include "driver/WindowSteps.h"

#include <algorithm>

using namespace outside;

class MainMenuJourney : public WindowJourney
{
protected:
    void LookAtTradeMenu(const std::string& name)
    {
        ASSERT_TRUE(ChooseMenu({"交易(T)"}));
        const bool shown = WaitUntil([](const Census& c) { return c.MenuItem("取款").has_value(); });
        SavePicture("trade-menu-" + name);
        ASSERT_TRUE(shown) << "the Transaction menu did not open";
        EXPECT_FALSE(census.MenuItem("存款")) << "a demo login offers a deposit";
        EXPECT_FALSE(census.MenuItem("客户中心")) << "a demo login offers the customer centre";
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone("QMenu"));
    }
    // The menu opened down to its sub-menu, the ticks of the items in turn,
    // closed again; "missing" for an item that does not show.
    std::vector<std::string> TicksIn(const std::vector<std::string>& path, const std::vector<std::string>& items)
    {
        std::vector<std::string> ticks;
        if (!ChooseMenu(path) || !WaitUntil([&](const Census& c) { return c.MenuItem(items.back()).has_value(); }))
            return ticks;
        for (const std::string& item : items) {
            const auto shown = census.MenuItem(item);
            ticks.push_back(!shown ? "missing" : shown->checked ? "ticked" : "clear");
        }
        // Escape closes one menu at a time.
        auto open = [](const Census& c) {
            return std::count_if(c.Windows().begin(), c.Windows().end(),
                                 [](const CensusWindow& w) { return w.cls == "QMenu"; });
        };
        for (auto menus = open(census); menus > 0; menus = open(census)) {
            screen.Key("Escape");
            if (!WaitUntil([&](const Census& c) { return open(c) < menus; })) break;
        }
        return ticks;
    }
};

using Ticks = std::vector<std::string>;

TEST_F(MainMenuJourney, ADemoLoginsMainMenuHasNoDepositOrCustomerCentreFromTheStart)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtTradeMenu("first-start"));
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtTradeMenu("after-restart"));
}

TEST_F(MainMenuJourney, TheDisplayItemsAreTickedByWhatIsInForce)
{
    ASSERT_TRUE(StartAndLogIn());
    const std::vector<std::string> display{"系统(S)", "显示"};
    const std::vector<std::string> scheme{"工具(O)", "配色"};
    ASSERT_TRUE(census.Find(kToolBar) && census.Find(kStatusBar)) << "a bar is missing at the start";
    EXPECT_EQ(TicksIn(display, {"工具栏", "状态栏"}), (Ticks{"ticked", "ticked"})) << "both bars show";
    EXPECT_EQ(TicksIn(scheme, {"黑色", "白色"}), (Ticks{"ticked", "clear"})) << "the black scheme is in force";

    // The status bar hidden: its tick goes, the tool bar's stays.
    ASSERT_TRUE(ChooseMenu({"系统(S)", "显示", "状态栏"}));
    ASSERT_TRUE(WaitGone(kStatusBar));
    EXPECT_EQ(TicksIn(display, {"工具栏", "状态栏"}), (Ticks{"ticked", "clear"}));

    // The white scheme chosen: the tick moves to it.
    ASSERT_TRUE(ChooseScheme("白色"));
    EXPECT_EQ(TicksIn(scheme, {"黑色", "白色"}), (Ticks{"clear", "ticked"}));
}
