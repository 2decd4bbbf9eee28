// A column title of the quote list dragged a little and let go inside its
// own cell: while it is dragged its picture lies over the next title, and
// once let go the picture is gone, the next title shows as it did before,
// with no click anywhere needed to clear it.
#include "driver/BoardSteps.h"

#include <algorithm>

using namespace outside;

TEST_F(BoardJourney, ATitleLetGoInItsOwnCellLeavesNoPictureBehind)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();

    // The list's titles, left to right: the second one is dragged, the third
    // is its neighbour whose pixels are watched.
    const CensusWindow list = *BoardList();
    const auto name = ListTitle("名称");
    ASSERT_TRUE(name) << census.Dump();
    std::vector<CensusText> titles;
    for (const CensusText& t : census.TextsIn(list.rect))
        if (t.window == list.id && t.rect.y == name->rect.y) titles.push_back(t);
    std::sort(titles.begin(), titles.end(),
              [](const CensusText& a, const CensusText& b) { return a.rect.x < b.rect.x; });
    ASSERT_GE(titles.size(), 3u) << census.Dump();
    const CensusText dragged = titles[1], next = titles[2];
    ASSERT_TRUE(HiddenIn(list, dragged.rect).empty() && HiddenIn(list, next.rect).empty());
    // The neighbour's cell: from halfway between the two texts to the end
    // of the neighbour's text, over the title row's height.
    const int left = (dragged.rect.Right() + next.rect.x) / 2;
    const Rect neighbour{left, next.rect.y - 2, next.rect.Right() - left, next.rect.h + 4};

    // The pointer rests on the title first, so that its hover look is in
    // the picture taken before.
    const int x0 = dragged.rect.x + 2, x1 = dragged.rect.Right() - 2, y = dragged.rect.CenterY();
    screen.MoveTo(x0, y);
    Picture shot;
    // The title row as it stands once the hover look is drawn: two pictures
    // in a row alike there (a loaded machine paints the look late).
    const Rect row{dragged.rect.x - 4, next.rect.y - 2, next.rect.Right() - dragged.rect.x + 8, next.rect.h + 4};
    Picture rested, last = screen.Capture();
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) {
            const bool still = p.Crop(row).DifferenceShare(last.Crop(row)) == 0.0;
            last = p;
            return still;
        },
        rested));
    const Picture before = rested.Crop(neighbour), beforeText = rested.Crop(next.rect);

    // Pressed and moved along its own cell, past the five pixels that make it
    // a drag: its picture follows the pointer, over the neighbour.
    screen.Press(1);
    for (int x = x0 + 3; x <= x1; x += 3) screen.MoveTo(x, y);
    screen.MoveTo(x1, y);
    ASSERT_TRUE(WaitScreen([&](const Picture& p) { return p.Crop(neighbour).DifferenceShare(before) > 0.0; }, shot))
        << "the dragged title's picture never showed over its neighbour";
    SavePicture("dragging");

    // Let go inside its own cell: the neighbour's title shows again as
    // before (its text, clear of the border the dragged title's hover look
    // may reach, which a loaded machine paints late). A copy of the dragged
    // title over it changes a good part of it; a few pixels of its edge may
    // differ from the picture taken before (once seen under a window
    // manager with the title whole on the screen).
    screen.Release(1);
    EXPECT_TRUE(
        WaitScreen([&](const Picture& p) { return p.Crop(next.rect).DifferenceShare(beforeText) < 0.02; }, shot))
        << "a copy of the dragged title stays over its neighbour (" << shot.Crop(next.rect).DifferenceShare(beforeText)
        << " of its text differs)";
    SavePicture("let-go");
    // Nothing was moved: the titles keep their order.
    Look();
    const auto draggedNow = ListTitle(dragged.text), nextNow = ListTitle(next.text);
    ASSERT_TRUE(draggedNow && nextNow);
    EXPECT_LT(draggedNow->rect.x, nextNow->rect.x);
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, ATitleLetGoInItsOwnCellLeavesNoPictureBehind);
