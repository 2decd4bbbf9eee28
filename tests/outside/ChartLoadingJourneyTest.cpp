// A person types a product on the chart while the quote link has gone
// silent: the chart has no bars of it to show, and plays its loading
// animation in its middle, frame after frame, until the link comes back and
// the bars take its place.
#include "driver/LinkRelay.h"
#include "driver/PageSteps.h"

#include <algorithm>
#include <cctype>

using namespace outside;

namespace {

class ChartLoadingJourney : public PageJourney
{
protected:
    // The animation's ring is drawn in a warm gold on the chart's dark ground.
    static int GoldPixels(const Picture& p, const Rect& r)
    {
        int n = 0;
        for (int y = r.y; y < r.Bottom(); ++y)
            for (int x = r.x; x < r.Right(); ++x) {
                const Rgb c = p.At(x, y);
                if (Red(c) > 150 && Green(c) > 100 && Blue(c) < 110 && Red(c) > Blue(c) + 80) ++n;
            }
        return n;
    }

    LinkRelay quotes;
};

} // namespace

TEST_F(ChartLoadingJourney, AChartWaitingForItsBarsPlaysTheLoadingAnimationUntilTheyCome)
{
    ASSERT_TRUE(quotes.Start(dealer->QuotePort()));
    program->RouteQuotesThrough(quotes.Port());
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(WaitText("欧元美元", kTileBoard)) << census.Dump();
    Look();
    const CensusWindow* view = census.Find(kChartView);
    const CensusWindow* drawing = census.Find(kChart);
    ASSERT_TRUE(view && drawing) << census.Dump();
    const CensusWindow chartView = *view;
    // The animation's place: the middle of the chart's drawing.
    const Rect middle{drawing->rect.CenterX() - 32, drawing->rect.CenterY() - 32, 64, 64};

    // The quote link goes silent; the index, on no tab the board shows, has
    // had neither bars nor a quote yet.
    quotes.Freeze();
    ASSERT_TRUE(TypeProduct(chartView, "225", "日经225指数")) << census.Dump();

    // The ring turns: three pictures of the middle in a row, each a frame
    // other than the one before.
    Picture last;
    ASSERT_TRUE(WaitScreen([&](const Picture& p) { return GoldPixels(p, middle) >= 20; }, last))
        << "no loading animation in the middle of the waiting chart";
    SavePicture("loading");
    for (int frame = 0; frame < 2; ++frame) {
        Picture next;
        ASSERT_TRUE(WaitScreen(
            [&](const Picture& p) {
                return GoldPixels(p, middle) >= 20 && p.Crop(middle).DifferenceShare(last.Crop(middle)) > 0.01;
            },
            next))
            << "the loading animation stands still after frame " << frame;
        last = next;
    }

    // The link comes back: a bar comes (the index's first quote makes one,
    // its history the others), with its prices on the axis where the waiting
    // chart had none, and the animation goes.
    quotes.Restore();
    EXPECT_TRUE(WaitUntil([](const Census& c) {
        int prices = 0;
        for (const CensusText& t : c.Texts())
            if (const CensusWindow* w = c.ById(t.window); w && w->cls == kChart && t.text.size() >= 4 &&
                std::all_of(t.text.begin(), t.text.end(),
                            [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) || ch == '.'; }))
                ++prices;
        return prices >= 3;
    })) << "no bar of the index came after the link came back";
    Picture after;
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return GoldPixels(p, middle) == 0; }, after))
        << "the loading animation stays over the bars";
    SavePicture("bars");
}
