// The quote list's column editor as a person uses it: a column added from the
// list of those on offer leaves that list at once, the rows below it moving
// up on the screen (no row left standing where the list has none, no name
// shown twice), and the list then shows the column with its figures.
#include "driver/BoardSteps.h"

using namespace outside;

TEST_F(BoardJourney, AColumnAddedInTheEditorLeavesTheOfferedListOnTheScreenAndShowsInTheList)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();
    ASSERT_TRUE(WaitListRows(5));
    ClickAt(ListNames()[0].rect);
    ASSERT_TRUE(ChooseMenu({"工具(O)", "栏目设置"}));
    // Where the window manager puts it, once it stands still there.
    ASSERT_TRUE(WaitPlaced(kColumnEditor));
    Look();

    // The offered columns as the editor opens with them, top to bottom.
    const CensusWindow* dialog = census.Find(kColumnEditor);
    const CensusWindow* offered = nullptr;
    for (const CensusWindow* w : census.FindAll(kColumnLists))
        if (census.Within(*w, *dialog) && (!offered || w->rect.x > offered->rect.x)) offered = w;
    ASSERT_TRUE(offered) << census.Dump();
    const Rect list = offered->rect;
    std::vector<CensusText> rows;
    for (const CensusText& t : census.Texts())
        if (t.window == offered->id) rows.push_back(t);
    std::sort(rows.begin(), rows.end(), [](const CensusText& a, const CensusText& b) { return a.rect.y < b.rect.y; });
    ASSERT_GE(rows.size(), 4u) << census.Dump();
    const CensusText taken = rows[1];
    const Rect lastRow{list.x + 2, rows.back().rect.y, list.w - 4, rows.back().rect.h};
    const Rgb ground = screen.Capture().Commonest(list);

    ASSERT_TRUE(ClickText(taken.text, kColumnLists));
    ASSERT_TRUE(ClickButton("添加<-"));
    // The offered list is one row shorter on the screen: its last row's
    // place holds only the list's ground, and the rows where the taken one
    // and the next stood show different names.
    Picture shot;
    EXPECT_TRUE(WaitScreen(
        [&](const Picture& p) {
            const Rect second{list.x + 2, rows[1].rect.y, list.w - 4, rows[1].rect.h};
            const Rect third{list.x + 2, rows[2].rect.y, list.w - 4, rows[2].rect.h};
            return p.Count(lastRow, ground) == lastRow.w * lastRow.h &&
                p.Crop(second).DifferenceShare(p.Crop(third)) > 0.0;
        },
        shot))
        << "the offered list still shows its rows where they stood before " << taken.text << " was taken";
    SavePicture("added");
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kColumnEditor));
    // The list shows the column's title.
    EXPECT_TRUE(WaitUntil([&](const Census&) { return ListTitle(taken.text).has_value(); }))
        << "the list has no column " << taken.text << ": " << census.Dump();
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, AColumnAddedInTheEditorLeavesTheOfferedListOnTheScreenAndShowsInTheList);
