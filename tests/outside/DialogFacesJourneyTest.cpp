// Dialogs as a person opens them from the main menu in the black skin the
// program starts with and in the white one: the favourites editor and the
// column editor, which paint no ground of their own, show a plain dialog's
// face with their labels readable on it, the favourites editor's selected
// product stands apart in its list and reads, and the column editor names the
// page shown on its tab; the about box's OK is a button with a face, not a
// word floating on the box's ground.
#include "driver/TradeModeSteps.h"
#include "driver/WindowSteps.h"

#include <functional>

using namespace outside;

namespace {

// How long a dialog already drawn may take until all of it has reached the
// screen: generous for a loaded machine, short beside the suite's time-out
// when a look is really wrong.
constexpr int kSettleMs = 60000;

// A window of the class showing the text, inside the dialog.
const CensusWindow* ChildWithText(const Census& c, const CensusWindow& dlg, const std::string& cls,
                                  const std::string& text)
{
    for (const CensusWindow* w : c.FindAll(cls))
        if (w->text == text && c.Within(*w, dlg)) return w;
    return nullptr;
}

} // namespace

class DialogFacesJourney : public WindowJourney
{
protected:
    // The screen once a dialog is drawn: the word on its button stands out
    // (`drawn` false when it never does), then, within kSettleMs, once
    // `whole` holds (a window shows black until its first picture arrives).
    // A dialog that never shows whole fails here, and the caller's checks on
    // the last picture say what of it is wrong.
    Picture Drawn(const Rect& button, double contrast, const std::function<bool(const Picture&)>& whole, bool& drawn)
    {
        Picture p;
        drawn = WaitScreen([&](const Picture& q) { return TextContrast(q, button) >= contrast; }, p);
        if (drawn) {
            EXPECT_TRUE(WaitScreen(whole, p, kSettleMs)) << "the dialog never shows whole";
        }
        return p;
    }

    void LookAtFavouritesEditor(const std::string& skin)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ChooseMenu({"工具(O)", "自选品种"}));
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* dlg = c.Find(kFavouritesEditor);
            return dlg && ChildWithText(c, *dlg, "QLabel", "自选板块：");
        })) << "no favourites editor with its block label";
        const CensusWindow dlg = *census.Find(kFavouritesEditor);
        const Rect label = ChildWithText(census, dlg, "QLabel", "自选板块：")->rect;
        const Rect cancel = ChildWithText(census, dlg, "QPushButton", "取消")->rect;
        // The ground is a plain dialog's light face, also between the controls.
        const Rect between{label.x, label.Bottom() + 4, label.w, 8};
        bool drawn = false;
        const Picture p = Drawn(
            cancel, 4.5,
            [&](const Picture& q) { return TextContrast(q, label) >= 4.5 && Luma(q.Commonest(between)) > 200; }, drawn);
        ASSERT_TRUE(drawn) << "the favourites editor is not drawn";
        SavePicture("favourites-" + skin);
        EXPECT_GE(TextContrast(p, label), 4.5) << "the block label does not stand out of the dialog's ground";
        EXPECT_GT(Luma(p.Commonest(between)), 200) << "the editor's ground is not a dialog face";

        // A product of the block chosen by a click: its row stands apart
        // from the list's ground, its code readable on it.
        const auto code = WaitText("XAUUSD", kProductPickerList);
        ASSERT_TRUE(code) << "the default block shows no XAUUSD";
        const CensusWindow* list = census.ById(code->window);
        ASSERT_TRUE(list);
        const Rect listGround{list->rect.x + 4, list->rect.Bottom() - 40, list->rect.w - 30, 30};
        const Rect row{code->rect.x, code->rect.y, 150, code->rect.h};
        const Rgb before = screen.Capture().Commonest(row);
        ClickAt(code->rect);
        Picture q;
        ASSERT_TRUE(WaitScreen([&](const Picture& p) { return p.Commonest(row) != before; }, q))
            << "the clicked row does not change";
        SavePicture("favourites-selected-" + skin);
        EXPECT_GE(Contrast(q.Commonest(row), q.Commonest(listGround)), 1.2)
            << "the selected row does not stand apart from the list";
        EXPECT_GE(TextContrast(q, row), 4.5) << "the selected product's code does not read on its row";
        ClickAt(cancel);
        ASSERT_TRUE(WaitGone(kFavouritesEditor));
    }

    // The column editor: its labels on the dialog's face and the page shown
    // named on its tab.
    void LookAtColumnEditor(const std::string& skin)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ChooseMenu({"工具(O)", "栏目设置"}));
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* dlg = c.Find(kColumnEditor);
            return dlg && ChildWithText(c, *dlg, "QLabel", "已选栏目：") && !c.TextsEqual("外汇", kBoardTabs).empty();
        })) << "no column editor with its label and the tab of the page shown";
        const CensusWindow dlg = *census.Find(kColumnEditor);
        const Rect label = ChildWithText(census, dlg, "QLabel", "已选栏目：")->rect;
        const Rect cancel = ChildWithText(census, dlg, "QPushButton", "取消")->rect;
        const Rect tab = census.TextsEqual("外汇", kBoardTabs).front().rect;
        bool drawn = false;
        const Picture p = Drawn(
            cancel, 4.5, [&](const Picture& q) { return TextContrast(q, label) >= 4.5 && TextContrast(q, tab) >= 4.5; },
            drawn);
        ASSERT_TRUE(drawn) << "the column editor is not drawn";
        SavePicture("columns-" + skin);
        EXPECT_GE(TextContrast(p, label), 4.5) << "the chosen columns' label does not stand out of the ground";
        EXPECT_GE(TextContrast(p, tab), 4.5) << "the tab of the page shown does not show its name";
        ClickAt(cancel);
        ASSERT_TRUE(WaitGone(kColumnEditor));
    }

    void LookAtAboutBox(const std::string& skin)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ChooseMenu({"帮助(H)", "关于"}));
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* dlg = c.Find(kAboutBox);
            return dlg && c.Control(*dlg, kAboutOk) && !c.TextsContaining("版本：", kAboutBox).empty();
        })) << "no about box with its version line and button";
        const CensusWindow dlg = *census.Find(kAboutBox);
        const Rect ok = census.Control(dlg, kAboutOk)->rect;
        // The box's own ground, left of the version line.
        const Rect ground{dlg.rect.x + 6, dlg.rect.y + 30, 40, dlg.rect.h - 40};
        bool drawn = false;
        const Picture p = Drawn(
            ok, 3.0, [&](const Picture& q) { return q.Commonest(ok) != q.Commonest(ground); }, drawn);
        ASSERT_TRUE(drawn) << "the about box's button shows no word";
        SavePicture("about-" + skin);
        EXPECT_NE(p.Commonest(ok), p.Commonest(ground)) << "the OK button has no face of its own";
        // Its ground is the charts' too: an edge of another colour shows where the box ends.
        const int midY = dlg.rect.CenterY();
        for (int x : {dlg.rect.x, dlg.rect.Right() - 1})
            EXPECT_NE(p.At(x, midY), p.Commonest(ground)) << "the about box has no edge at x " << x;
        ClickAt(ok);
        ASSERT_TRUE(WaitGone(kAboutBox));
    }
};

TEST_F(DialogFacesJourney, TheFavouritesAndColumnEditorsAndTheAboutBoxInBothSkins)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtFavouritesEditor("black"));
    ASSERT_NO_FATAL_FAILURE(LookAtColumnEditor("black"));
    ASSERT_NO_FATAL_FAILURE(LookAtAboutBox("black"));
    ASSERT_TRUE(ChooseMenu({"工具(O)", "配色", "白色"}));
    ASSERT_NO_FATAL_FAILURE(LookAtFavouritesEditor("white"));
    ASSERT_NO_FATAL_FAILURE(LookAtColumnEditor("white"));
    ASSERT_NO_FATAL_FAILURE(LookAtAboutBox("white"));
}
