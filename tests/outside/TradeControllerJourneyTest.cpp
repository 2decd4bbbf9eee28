// The trading controller's panel as a person meets it: the program keeps it
// hidden (the trade side lives in the main window) until a companion program
// of the same user asks to see it. It then shows its trade window: the quote
// server's clock, running, and a tile per product of the account. Its size
// button folds the tiles to one row and back, its close button hides it
// without ending the trade session, and a tile opens that product's order
// ticket, or says why that product cannot be traded now.
#include "driver/OrderSteps.h"

#include <algorithm>
#include <regex>
#include <set>

using namespace outside;

namespace {

const std::regex kClock("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");

} // namespace

class TradeControllerJourney : public OrderJourney
{
protected:
    // The clock the trade window shows (empty when none).
    static std::string Clock(const Census& c)
    {
        for (const CensusText& t : c.Texts())
            if (const CensusWindow* w = c.ById(t.window);
                w && w->cls == kTradeWindow && std::regex_match(t.text, kClock))
                return t.text;
        return {};
    }
    // The tiles' sale labels, top to bottom, left to right.
    static std::vector<CensusText> SaleLabels(const Census& c)
    {
        std::vector<CensusText> labels = c.TextsEqual("卖出", kTradeWindow);
        std::sort(labels.begin(), labels.end(), [](const CensusText& a, const CensusText& b) {
            return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
        });
        return labels;
    }
    static size_t Rows(const Census& c)
    {
        std::set<int> tops;
        for (const CensusText& t : SaleLabels(c)) tops.insert(t.rect.y);
        return tops.size();
    }
    // Clicks the panel's painted button that lies `fromRight` pixels left of
    // its right edge, in its title strip.
    void ClickPanelButton(int fromRight)
    {
        const CensusWindow* panel = Look().Find(kTradeController);
        ASSERT_NE(panel, nullptr);
        ClickIn(*panel, panel->rect.Right() - fromRight, panel->rect.y + 11);
    }
    int PanelHeight(const Census& c) const
    {
        const CensusWindow* w = c.Find(kTradeController);
        return w ? w->rect.h : 0;
    }
    int TradeWindowHeight(const Census& c) const
    {
        const CensusWindow* w = c.Find(kTradeWindow);
        return w ? w->rect.h : 0;
    }
};

TEST_F(TradeControllerJourney, ACompanionShowsThePanelWhoseTilesOpenTheTicket)
{
    ASSERT_TRUE(StartFromDemoLink());
    EXPECT_EQ(Look().Find(kTradeController), nullptr) << "the panel shows without being asked";

    ASSERT_EQ(program->SendControlCommand(1), 1);
    ASSERT_TRUE(WaitWindow(kTradeController)) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !SaleLabels(c).empty() && !Clock(c).empty(); }))
        << census.Dump();
    const std::string firstClock = Clock(census);
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return !Clock(c).empty() && Clock(c) != firstClock; }))
        << "the clock stays at " << firstClock;
    SavePicture("panel-expanded");
    const size_t expandedRows = Rows(census);
    const size_t expandedTiles = SaleLabels(census).size();
    EXPECT_EQ(PanelHeight(census), 164);
    EXPECT_EQ(TradeWindowHeight(census), 136);

    // The size button, left of the close button: one row, then two again.
    ClickPanelButton(27);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return PanelHeight(c) == 90 && TradeWindowHeight(c) == 66 && Rows(c) == 1;
    })) << "panel "
        << PanelHeight(census) << ", trade window " << TradeWindowHeight(census) << ", rows " << Rows(census);
    SavePicture("panel-collapsed");
    EXPECT_LE(SaleLabels(census).size(), expandedTiles);
    ClickPanelButton(27);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return PanelHeight(c) == 164 && Rows(c) == expandedRows && SaleLabels(c).size() == expandedTiles;
    })) << "panel "
        << PanelHeight(census) << ", rows " << Rows(census);

    // The close button hides the panel; the trade session goes on, so the
    // panel comes back with its tiles when asked again.
    ClickPanelButton(12);
    ASSERT_TRUE(WaitGone(kTradeController));
    ASSERT_EQ(program->SendControlCommand(1), 1);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return SaleLabels(c).size() == expandedTiles; })) << census.Dump();

    // The tiles in turn: each either opens the order ticket on its product
    // (the name above its labels) or says why not, until one opens it.
    const std::vector<CensusText> labels = SaleLabels(census);
    std::string opened, refused;
    for (const CensusText& label : labels) {
        std::string name;
        int nearest = 1 << 30;
        for (const CensusText& t : census.Texts()) {
            const CensusWindow* w = census.ById(t.window);
            const int gap = label.rect.y - t.rect.Bottom();
            if (w && w->cls == kTradeWindow && gap >= 0 && gap < nearest && t.rect.Right() > label.rect.x &&
                t.rect.x < label.rect.Right() + 48) {
                nearest = gap;
                name = t.text;
            }
        }
        ASSERT_FALSE(name.empty()) << census.Dump();
        ClickIn(*census.ById(label.window), label.rect.CenterX(), label.rect.CenterY());
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return c.Find(kOrderTicket) || c.Find(kMessageBox); }))
            << "a click on the tile of " << name << " did nothing";
        if (census.Find(kOrderTicket)) {
            ASSERT_TRUE(WaitUntil([&](const Census& c) { return TicketProduct(c) == name; }))
                << "the ticket offers '" << TicketProduct(census) << "', the tile was " << name;
            opened = name;
            break;
        }
        refused += name + " ";
        ASSERT_TRUE(WaitKeyboard(kMessageBox));
        screen.Key("Return");
        ASSERT_TRUE(WaitGone(kMessageBox));
        Look();
    }
    EXPECT_FALSE(opened.empty()) << "no tile opened the ticket; refused: " << refused;
}

JOURNEY_UNDER_WINDOW_MANAGER(TradeControllerJourney, ACompanionShowsThePanelWhoseTilesOpenTheTicket);

// The panel's mini-mode item swaps the main window for the mini window and
// names the way back, which brings the main window again.
TEST_F(TradeControllerJourney, ThePanelsMiniModeItemSwapsTheMainWindowForTheMiniWindowAndBack)
{
    ASSERT_TRUE(StartFromDemoLink());
    ASSERT_EQ(program->SendControlCommand(1), 1);
    ASSERT_TRUE(WaitText("迷你模式", kTradeController)) << census.Dump();

    ASSERT_TRUE(ClickText("迷你模式", kTradeController));
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        return c.Find(kMiniWindow) && !c.Find(kMainWindow) && c.Text("完整模式", kTradeController);
    })) << census.Summary();
    SavePicture("mini-mode");

    ASSERT_TRUE(ClickText("完整模式", kTradeController));
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        return !c.Find(kMiniWindow) && c.Find(kMainWindow) && c.Text("迷你模式", kTradeController);
    })) << census.Summary();
}

JOURNEY_UNDER_WINDOW_MANAGER(TradeControllerJourney, ThePanelsMiniModeItemSwapsTheMainWindowForTheMiniWindowAndBack);
