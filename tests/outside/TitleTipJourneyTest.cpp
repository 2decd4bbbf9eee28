// A person reading the server speed test in English finds a server's rating
// cut at its cell's edge. Resting the pointer on it brings the whole text
// over the cell; moving on to the server's name takes it away, and the other
// server's cut rating brings its own tip. The speed test is a modal dialog:
// the tip has to hear the pointer leave all the same. Bare and under a
// window manager.
#include "driver/Journey.h"
#include "driver/Readings.h"

#include <algorithm>

using namespace outside;

namespace {

class TitleTipJourney : public Journey
{
protected:
    // Rests the pointer in the middle of the place, coming from a few pixels
    // beside it, as a hand does.
    void RestOn(const Rect& r)
    {
        screen.MoveTo(r.CenterX() - 5, r.CenterY());
        screen.MoveTo(r.CenterX(), r.CenterY());
    }
    // The speed test's rating cells, top to bottom (quote servers, then
    // trade servers).
    std::vector<CensusText> Ratings() const
    {
        std::vector<CensusText> out = census.TextsContaining("(recommended)", kGrid);
        std::erase_if(out, [&](const CensusText& t) {
            const CensusWindow* w = census.ById(t.window);
            const CensusWindow* top = w ? census.TopOf(*w) : nullptr;
            return !top || top->cls != kSpeedTest;
        });
        std::sort(out.begin(), out.end(), [](const CensusText& a, const CensusText& b) { return a.rect.y < b.rect.y; });
        return out;
    }
    // The texts the shown tip paints, joined.
    std::string TipText() const
    {
        const CensusWindow* tip = census.Find(kTitleTip);
        if (!tip) return {};
        std::string text;
        for (const CensusText& t : census.Texts())
            if (t.window == tip->id) text += t.text;
        return text;
    }
};

} // namespace

TEST_F(TitleTipJourney, ACutRatingOfTheSpeedTestShowsWholeAndGoesWithThePointer)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChooseMenu({"系统(S)", "语言", "English"}));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.MenuItem("System(S)").has_value(); })) << census.Dump();
    ASSERT_TRUE(WaitUntil([](const Census& c) { return ConnectionPicture(c, "Disclaimer").has_value(); }))
        << census.Dump();
    ClickAt(*ConnectionPicture(census, "Disclaimer"));
    ASSERT_TRUE(WaitWindow(kSpeedTest)) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census&) { return Ratings().size() >= 2; })) << "no server is rated";

    // The quote server's rating is wider than its cell: the tip lays the
    // whole text over the cell, from its left edge, past its right one.
    const std::vector<CensusText> ratings = Ratings();
    const CensusText quote = ratings.front(), trade = ratings.back();
    RestOn(quote.rect);
    const auto tip = WaitWindow(kTitleTip);
    ASSERT_TRUE(tip) << "no tip over the cut rating\n" << census.Summary();
    EXPECT_EQ(TipText(), " " + quote.text + " ");
    EXPECT_LE(std::abs(tip->rect.x - quote.rect.x), 4) << Box(tip->rect) << " over " << Box(quote.rect);
    EXPECT_LE(std::abs(tip->rect.y - quote.rect.y), 2) << Box(tip->rect) << " over " << Box(quote.rect);
    EXPECT_GT(tip->rect.Right(), quote.rect.Right()) << "the tip is no wider than the cell";
    SavePicture("tip-over-rating");

    // On to the server's name, which fits: the tip goes.
    const auto name = census.Text("Quote server 1", kGrid);
    ASSERT_TRUE(name) << census.Dump();
    RestOn(name->rect);
    EXPECT_TRUE(WaitGone(kTitleTip)) << "the tip stays after the pointer left the cell";

    // The trade server's rating brings its own tip, over its own cell.
    RestOn(trade.rect);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* shown = c.Find(kTitleTip);
        return shown && std::abs(shown->rect.y - trade.rect.y) <= 2;
    })) << "no tip over the trade server's rating\n"
        << census.Summary();
    SavePicture("tip-over-trade-rating");
}

JOURNEY_UNDER_WINDOW_MANAGER(TitleTipJourney, ACutRatingOfTheSpeedTestShowsWholeAndGoesWithThePointer);
