// A person turns a fast trade mode on, clicks into a tile's lot box, selects
// what it holds with Ctrl+A and types a size over it: every key stays in the
// box, a refused one among them, none opens the keyboard wizard, and the box
// shows the size; the same after the program was started again.
#include "driver/BoardSteps.h"

using namespace outside;

namespace {

class LotBoxJourney : public BoardJourney
{
protected:
    // The first tile's lot box (in the last census), once the tiles show it.
    std::optional<CensusWindow> WaitLotBox()
    {
        std::optional<CensusWindow> box;
        WaitUntil([&](const Census& c) {
            const CensusWindow* tiles = c.Find(kTileBoard);
            box.reset();
            for (const CensusWindow* w : c.FindAll(kLotBox))
                if (tiles && c.Within(*w, *tiles) && w->enabled &&
                    (!box || w->rect.y < box->rect.y || (w->rect.y == box->rect.y && w->rect.x < box->rect.x)))
                    box = *w;
            return box.has_value();
        });
        return box;
    }
    // The text of the box at the place (in a fresh census), and whether it
    // or a window inside it has the keyboard.
    std::string BoxText(const Rect& at, bool* focused)
    {
        const Census& c = Look();
        for (const CensusWindow* w : c.FindAll(kLotBox))
            if (w->rect.x == at.x && w->rect.y == at.y) {
                bool focus = w->focus;
                for (const CensusWindow& inner : c.Windows())
                    if (inner.focus && c.Within(inner, *w)) focus = true;
                if (focused) *focused = focus;
                return w->text;
            }
        if (focused) *focused = false;
        return {};
    }
    // Ctrl+A and the keys typed over the box: it ends up showing the size,
    // keeps the keyboard, and the keyboard wizard never showed.
    void TypeSize(const std::string& keys, const std::string& size)
    {
        const auto box = WaitLotBox();
        ASSERT_TRUE(box) << census.Dump();
        // Right of the text, away from the list's arrow.
        const Rect text{box->rect.x + 4, box->rect.y, box->rect.w / 2, box->rect.h};
        TypeInto(text, keys);
        bool focused = false;
        EXPECT_TRUE(WaitUntil([&](const Census&) { return BoxText(box->rect, &focused) == size; }))
            << "the box shows " << BoxText(box->rect, nullptr) << "\n"
            << census.Dump();
        EXPECT_TRUE(focused) << "the box lost the keyboard while typed into\n" << census.Dump();
        EXPECT_EQ(census.Find(kKeyboardWizard), nullptr) << "the typed keys opened the keyboard wizard";
        SavePicture("lot-box-" + size);
    }
};

} // namespace

TEST_F(LotBoxJourney, ASizeTypedOverATileLotBoxStaysThereAndOpensNoWizard)
{
    ASSERT_TRUE(StartAndLogIn(true));

    // A fast trade mode shows the tiles' lot boxes; it asks for an agreement.
    ASSERT_TRUE(ChooseMenu({"交易(T)", "交易设置"})) << census.Dump();
    ASSERT_TRUE(ClickControl(kPreferencesOneClick)); // the one-click mode
    ASSERT_TRUE(ClickControl(kPreferencesOk)); // 确定
    ASSERT_TRUE(ClickControl(kTradeDisclaimerAgree)); // agreed
    ASSERT_TRUE(WaitGone(kTradePreferences));

    // A size begun with its point: the point alone is refused and the box
    // reads "0." (it flickers); the digits typed next complete the size.
    TypeSize(".35", "0.35");
    // A second point is refused; the digit after it is the box's still.
    TypeSize(".1.2", "0.12");

    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(StartAndLogIn(false));
    TypeSize(".35", "0.35");
}
