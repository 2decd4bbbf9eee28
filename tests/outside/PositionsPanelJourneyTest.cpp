// The positions panel torn off the bottom of the main window by its header:
// it floats where the button was let go, stays there while the mouse moves
// on, a click elsewhere leaves it floating above the main window, and its
// dock button puts it back. Bare and under a window manager.
#include "driver/Journey.h"

using namespace outside;

TEST_F(Journey, TornOffPositionsPanelStaysWhereTheButtonWasLetGo)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto header = WaitWindow(kPositionsPanelHeader);
    ASSERT_TRUE(header);

    // Pressed on the header's free middle and pulled up: the panel comes off.
    const int x0 = header->rect.x + header->rect.w / 2, y0 = header->rect.CenterY();
    screen.MoveTo(x0, y0);
    screen.Press(1);
    for (int step = 1; step <= 4; ++step) screen.MoveTo(x0 + 2 * step, y0 - 10 * step);
    ASSERT_TRUE(WaitWindow(kDragWindow).has_value()) << census.Dump();
    for (int step = 1; step <= 8; ++step) screen.MoveTo(x0 + 10, y0 - 40 - 30 * step);
    screen.Release(1);
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* floating = c.Find(kDragWindow);
        return floating && c.Find(kPositionsPanel) && c.Within(*c.Find(kPositionsPanel), *floating);
    }));
    const Rect letGo = census.Find(kDragWindow)->rect;
    SavePicture("let-go");

    // The mouse moves on without the button: the panel stays, no docking
    // preview shows; a click beside it (the tick list) leaves it floating.
    for (int step = 1; step <= 6; ++step) screen.MoveTo(x0 + 60 * step, y0 - 300 + 20 * step);
    const auto ticks = WaitWindow(kQuotePanel);
    ASSERT_TRUE(ticks);
    // Near its right edge, where it shows: a notice may stand at the bottom.
    int cx = ticks->rect.Right() - 20, cy = ticks->rect.Bottom() - 20;
    for (int y : {ticks->rect.Bottom() - 20, ticks->rect.CenterY(), ticks->rect.y + 20})
        if (HiddenIn(*ticks, Rect{cx, y, 1, 1}).empty()) {
            cy = y;
            break;
        }
    ASSERT_FALSE(letGo.Contains(cx, cy));
    ClickIn(*ticks, cx, cy);
    for (int look = 0; look < 3; ++look) {
        Look();
        const CensusWindow* floating = census.Find(kDragWindow);
        ASSERT_TRUE(floating) << "the panel docked again";
        EXPECT_EQ(floating->rect.x, letGo.x);
        EXPECT_EQ(floating->rect.y, letGo.y);
        EXPECT_EQ(census.Find(kDockingPreview), nullptr) << "the docking preview shows";
        // A window manager raises the main window the click went into: the
        // panel stays above it, where the person let it go.
        EXPECT_EQ(HiddenIn(*floating, floating->rect), "") << "the floating panel does not show";
    }
    SavePicture("moved-on");

    // Its dock button puts it back at the bottom of the main window.
    const CensusWindow* dock = census.Control(kPanelDockButton);
    ASSERT_TRUE(dock);
    ClickAt(dock->rect);
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* panel = c.Find(kPositionsPanel);
        const CensusWindow* container = c.Find(kTradePane);
        return !c.Find(kDragWindow) && panel && container && c.Within(*panel, *container);
    }));
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, TornOffPositionsPanelStaysWhereTheButtonWasLetGo);

// The trade pane made taller by dragging its top edge keeps that height in
// the next session of the program.
TEST_F(Journey, TheTradePanesDraggedHeightHoldsAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    std::optional<CensusWindow> pane = WaitWindow(kTradePane);
    ASSERT_TRUE(pane);
    const int before = pane->rect.h;
    // The edge is the strip just above the pane; the pointer takes it 100 px up.
    const int x = pane->rect.x + pane->rect.w / 2;
    screen.Drag(x, pane->rect.y - 2, x, pane->rect.y - 102);
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* p = c.Find(kTradePane);
        return p && p->rect.h >= before + 90;
    })) << "the drag did not make the trade pane taller: "
        << census.Summary();
    const int dragged = census.Find(kTradePane)->rect.h;
    SavePicture("dragged");

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kTradePane) != nullptr; }));
    SavePicture("after-restart");
    EXPECT_NEAR(census.Find(kTradePane)->rect.h, dragged, 2)
        << "the trade pane came back " << census.Find(kTradePane)->rect.h << " px high, not the " << dragged
        << " it was dragged to";
}

// The positions panel floated and closed stays away at the next start, as
// the person left it; shown again from the Trade menu it floats, and the
// start after that brings it back floating.
TEST_F(Journey, APositionsPanelShownAgainAfterItWasClosedComesBackAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(WaitWindow(kPositionsPanelHeader));
    ASSERT_TRUE(ClickControl(kPanelFloatButton));
    ASSERT_TRUE(WaitWindow(kDragWindow)) << census.Dump();
    ASSERT_TRUE(ClickControl(kPanelCloseButton));
    ASSERT_TRUE(WaitGone(kDragWindow)) << census.Dump();
    EXPECT_EQ(census.Find(kPositionsPanel), nullptr) << "the closed panel still shows";

    // Kept for the next start: the person's settings say closed.
    EXPECT_EQ(program->IniValue("UserData/" + std::string(kDemoAccount) + "/setting.ini", "IndentInfo", "ClosePane"),
              "1");

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitWindow(kTileBoard));

    ASSERT_TRUE(ChooseMenu({"交易(T)", "持仓窗口"})) << census.Dump();
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* floating = c.Find(kDragWindow);
        const CensusWindow* panel = c.Find(kPositionsPanel);
        return floating && panel && c.Within(*panel, *floating);
    })) << census.Dump();
    SavePicture("shown-again");

    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* floating = c.Find(kDragWindow);
        const CensusWindow* panel = c.Find(kPositionsPanel);
        return floating && panel && c.Within(*panel, *floating);
    })) << "the panel shown again stayed away after the restart: "
        << census.Summary();
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, APositionsPanelShownAgainAfterItWasClosedComesBackAfterARestart);
