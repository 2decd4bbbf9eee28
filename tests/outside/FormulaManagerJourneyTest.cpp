// The formula manager as a person opens it from the Tools menu, in the black
// skin the program starts with and again after choosing the white one: with
// a group selected, the buttons that need a formula (delete, edit, common)
// are disabled and look it beside the enabled ones: a faded face and a text
// that stands out less. The formula tree and the explanation box take the
// skin's ground with readable labels, as the rest of the dialog does; so does
// the source box of the formula editor that its new button opens, with its
// frame and the typed formula readable.
#include "driver/TradeModeSteps.h"
#include "driver/WindowSteps.h"

#include <algorithm>
#include <cstdlib>

using namespace outside;

namespace {

constexpr const char* kTitle = "指标管理";
constexpr int kNew = 999, kEdit = 1126, kDelete = 1127, kCommon = 4, kClose = 1;
constexpr const char* kEditorTitle = "指标公式编辑器";
constexpr int kCancel = 2;

// The manager: the window with its title that holds the new-formula button.
const CensusWindow* Manager(const Census& c)
{
    for (const CensusWindow& w : c.Windows())
        if (w.text == kTitle && c.Control(w, kNew)) return &w;
    return nullptr;
}

// The editor of a formula: the window with its title that holds the cancel button.
const CensusWindow* Editor(const Census& c)
{
    for (const CensusWindow& w : c.Windows())
        if (w.text == kEditorTitle && c.Control(w, kCancel)) return &w;
    return nullptr;
}

// The dialog's box of a class (the tree, the explanation).
const CensusWindow* BoxOf(const Census& c, const CensusWindow& dlg, const std::string& cls)
{
    for (const CensusWindow* w : c.FindAll(cls))
        if (c.Within(*w, dlg)) return w;
    return nullptr;
}

// How far the button's text stands out from its face.
int ButtonTextContrast(const Picture& p, const Rect& button)
{
    const int face = Luma(p.Commonest(button));
    int most = 0;
    for (int y = button.y + 2; y < button.Bottom() - 2; ++y)
        for (int x = button.x + 4; x < button.Right() - 4; ++x)
            most = std::max(most, std::abs(Luma(p.At(x, y)) - face));
    return most;
}

} // namespace

class FormulaManagerJourney : public WindowJourney
{
protected:
    // Opens the manager, compares its disabled buttons with the enabled new
    // button, and closes it again.
    void LookAtButtons(const std::string& skin, bool white)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
        // A group is selected first: the buttons that need a formula wait.
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* dlg = Manager(c);
            if (!dlg) return false;
            const CensusWindow* n = c.Control(*dlg, kNew);
            const CensusWindow* d = c.Control(*dlg, kDelete);
            return n && d && n->enabled && !d->enabled;
        })) << "no formula manager with its new button enabled and delete disabled";
        const CensusWindow& dlg = *Manager(census);
        const Rect newButton = census.Control(dlg, kNew)->rect;
        const CensusWindow* close = census.Control(dlg, kClose);
        ASSERT_TRUE(close);
        const Rect closeButton = close->rect;
        Picture p;
        // The enabled button wears the skin's face (dark on black, light on
        // white) and shows its text: the dialog is drawn.
        ASSERT_TRUE(WaitScreen(
            [&](const Picture& q) {
                const int face = Luma(q.Commonest(newButton));
                return (white ? face > 180 : face < 100) && ButtonTextContrast(q, newButton) > 80;
            },
            p))
            << "the new button does not wear the " << skin << " skin's face";
        SavePicture("formula-manager-" + skin);
        const Rgb enabledFace = p.Commonest(newButton);
        const int enabledText = ButtonTextContrast(p, newButton);
        // The formula tree and the explanation stand on the skin's ground as
        // the dialog does, and the tree's labels read on it.
        const Rgb ground = p.Commonest(Rect{newButton.x - 8, newButton.y - 16, 4, 8});
        for (const char* cls : {"QTreeWidget", "QPlainTextEdit"}) {
            SCOPED_TRACE(cls);
            const CensusWindow* box = BoxOf(census, dlg, cls);
            ASSERT_TRUE(box) << census.Dump();
            const int inside = Luma(p.Commonest(box->rect));
            EXPECT_TRUE(white ? inside > 180 : inside < 100) << "the box's ground is not the " << skin << " skin's";
            EXPECT_LT(std::abs(inside - Luma(ground)), 40) << "the box's ground stands apart from the dialog's";
        }
        {
            // Below the selected first row: the other groups' labels.
            Rect rows = BoxOf(census, dlg, "QTreeWidget")->rect;
            rows.y += 30;
            rows.h = std::min(rows.h - 30, 100);
            rows.x += 40;
            rows.w -= 60;
            EXPECT_GT(ButtonTextContrast(p, rows), 90) << "the tree's labels do not stand out of its ground";
        }
        for (const int id : {kEdit, kDelete, kCommon}) {
            SCOPED_TRACE(id);
            const CensusWindow* b = census.Control(dlg, id);
            ASSERT_TRUE(b);
            EXPECT_FALSE(b->enabled);
            EXPECT_NE(p.Commonest(b->rect), enabledFace) << "a disabled button wears the enabled face";
            EXPECT_LT(ButtonTextContrast(p, b->rect), enabledText - 40) << "a disabled button's text reads as enabled";
        }
        ClickAt(closeButton);
        ASSERT_TRUE(WaitUntil([](const Census& c) { return !Manager(c); }));
    }

    // Opens the editor of a new formula from the manager, types a formula
    // into its source box and looks at the box; leaves both dialogs again.
    void LookAtSourceBox(const std::string& skin, bool white)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
        ASSERT_TRUE(WaitUntil([](const Census& c) { return Manager(c) && c.Control(*Manager(c), kNew); }));
        ClickAt(census.Control(*Manager(census), kNew)->rect);
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* e = Editor(c);
            return e && BoxOf(c, *e, "QTextEdit") && c.Control(*e, kCancel);
        })) << "no formula editor with its source box";
        const CensusWindow editor = *Editor(census);
        const Rect box = BoxOf(census, editor, "QTextEdit")->rect;
        const Rect cancel = census.Control(editor, kCancel)->rect;
        ClickAt(box);
        screen.Type("MA5:MA(CLOSE,5);");
        // Left of the labels, above the parameters' group: the dialog's ground.
        const Rect ground{editor.rect.x + 2, editor.rect.y + 40, 5, 60};
        const Rect inside{box.x + 4, box.y + 4, box.w / 2, 24};
        Picture p;
        ASSERT_TRUE(WaitScreen([&](const Picture& q) { return TextContrast(q, inside) >= 3.0; }, p))
            << "the typed formula does not show";
        SavePicture("formula-source-" + skin);
        const int boxGround = Luma(p.Commonest(box));
        EXPECT_TRUE(white ? boxGround > 180 : boxGround < 100)
            << "the source box's ground is not the " << skin << " skin's";
        EXPECT_LT(std::abs(boxGround - Luma(p.Commonest(ground))), 40) << "the source box stands apart from the dialog";
        EXPECT_GE(TextContrast(p, inside), 4.5) << "the formula does not read on the box's ground";
        // Its frame: the top edge stands out of the dialog's ground.
        EXPECT_GE(Contrast(p.Commonest(Rect{box.x + 10, box.y, box.w - 20, 1}), p.Commonest(ground)), 1.5)
            << "the source box shows no frame";
        ClickAt(cancel);
        ASSERT_TRUE(WaitUntil([](const Census& c) { return !Editor(c); }));
        const CensusWindow* close = Manager(census) ? census.Control(*Manager(census), kClose) : nullptr;
        ASSERT_TRUE(close);
        ClickAt(close->rect);
        ASSERT_TRUE(WaitUntil([](const Census& c) { return !Manager(c); }));
    }

    // Opens the editor's list of functions and looks at its two boxes, the
    // list and the description: on the skin's ground, their texts readable.
    void LookAtFunctionList(const std::string& skin, bool white)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
        ASSERT_TRUE(WaitUntil([](const Census& c) { return Manager(c) && c.Control(*Manager(c), kNew); }));
        ClickAt(census.Control(*Manager(census), kNew)->rect);
        ASSERT_TRUE(WaitWindow(kFormulaEditor));
        ASSERT_TRUE(ClickControl(kFormulaEditorInsertFunction));
        const auto help = WaitWindow(kFunctionHelp);
        ASSERT_TRUE(help);
        // Its two boxes laid out.
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            const CensusWindow* h = c.Find(kFunctionHelp);
            return h && BoxOf(c, *h, "QTreeWidget") && BoxOf(c, *h, "QPlainTextEdit");
        }));
        const Rect list = BoxOf(census, *census.Find(kFunctionHelp), "QTreeWidget")->rect;
        const Rect description = BoxOf(census, *census.Find(kFunctionHelp), "QPlainTextEdit")->rect;
        // The dialog's own ground: right of the description, above the buttons.
        const Rect ground{description.Right() + 4, description.y, 8, 20};
        Picture p;
        ASSERT_TRUE(WaitScreen([&](const Picture& q) { return ButtonTextContrast(q, list) > 90; }, p))
            << "the list's categories do not read on its ground";
        SavePicture("function-list-" + skin);
        for (const Rect& box : {list, description}) {
            const int inside = Luma(p.Commonest(box));
            EXPECT_TRUE(white ? inside > 180 : inside < 100) << "a box's ground is not the " << skin << " skin's";
            EXPECT_LT(std::abs(inside - Luma(p.Commonest(ground))), 40) << "a box stands apart from the dialog";
        }
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kFunctionHelp));
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kFormulaEditor));
        const CensusWindow* close = Manager(census) ? census.Control(*Manager(census), kClose) : nullptr;
        ASSERT_TRUE(close);
        ClickAt(close->rect);
        ASSERT_TRUE(WaitUntil([](const Census& c) { return !Manager(c); }));
    }
};

TEST_F(FormulaManagerJourney, ButtonsThatWaitForAFormulaLookDisabledInBothSkins)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtButtons("black", false));
    ASSERT_TRUE(ChooseMenu({"工具(O)", "配色", "白色"}));
    ASSERT_NO_FATAL_FAILURE(LookAtButtons("white", true));
}

TEST_F(FormulaManagerJourney, TheEditorsSourceBoxStandsOnTheSkinsGroundWithItsFrameInBothSkins)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtSourceBox("black", false));
    ASSERT_TRUE(ChooseMenu({"工具(O)", "配色", "白色"}));
    ASSERT_NO_FATAL_FAILURE(LookAtSourceBox("white", true));
}

TEST_F(FormulaManagerJourney, TheEditorsFunctionListStandsOnTheSkinsGroundInBothSkins)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtFunctionList("black", false));
    ASSERT_TRUE(ChooseMenu({"工具(O)", "配色", "白色"}));
    ASSERT_NO_FATAL_FAILURE(LookAtFunctionList("white", true));
}
