// A page as a person leaves it comes back as it was: each pane's kind, each
// chart's product and period, the board's tab and sort, after a restart; and
// leaving a page that was changed asks whether to save it.
#include "driver/PageSteps.h"

using namespace outside;

namespace {

// The column title of a quote list under its sort arrow; empty without one.
std::string SortedColumn(const Census& c, const CensusWindow& board)
{
    const std::vector<CensusText> texts = c.TextsIn(board.rect);
    for (const CensusText& arrow : texts) {
        if (arrow.text != "↑" && arrow.text != "↓") continue;
        for (const CensusText& title : texts)
            if (title.text != arrow.text && title.rect.y == arrow.rect.y - 1 && title.rect.x <= arrow.rect.x &&
                arrow.rect.x < title.rect.Right())
                return title.text;
    }
    return {};
}

bool SameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

} // namespace

TEST_F(PageJourney, APageComesBackAsLeftAndAChangedPageAsksToBeSaved)
{
    ASSERT_TRUE(StartFirstTime());
    // The system page across: the board over four charts.
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（横）"}));
    ASSERT_TRUE(WaitCharts(4)) << census.Dump();
    const std::vector<CensusWindow> charts = PageViewsOf(census, kChartView);

    // The lower left chart's pane becomes a quote list.
    ClickInto(charts[2]);
    ASSERT_TRUE(ChooseMenu({"图表(C)", "报价列表"}));
    ASSERT_TRUE(WaitCharts(3));
    const Rect listPane = charts[2].rect;
    ASSERT_EQ(PageViewsOf(census, kQuoteBoard).size(), 2u);

    // The first chart shows EUR/USD in 60 minutes.
    ASSERT_TRUE(TypeProduct(charts[0], "EURUSD", "欧元美元")) << census.Dump();
    ASSERT_TRUE(ChoosePeriod(charts[0], "60分钟"));

    // The board shows the precious metals, sorted by the sell price.
    const CensusWindow board = PageViewsOf(census, kQuoteBoard).front();
    const auto tab = census.TextIn(board.rect, "贵金属");
    ASSERT_TRUE(tab);
    ClickAt(tab->rect);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return c.TextIn(board.rect, "伦敦金").has_value(); }));
    const auto sell = census.TextIn(board.rect, "卖出价");
    ASSERT_TRUE(sell);
    ClickAt(sell->rect);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return SortedColumn(c, board) == "卖出价"; })) << census.Dump();

    // Saved as the page the program starts with.
    ASSERT_TRUE(SavePageAs("P1"));
    ASSERT_TRUE(ChooseMenu({"图表(C)", "页面管理"}));
    ASSERT_TRUE(WaitWindow(kPageManager));
    ASSERT_TRUE(ClickText("P1", kPageList));
    ASSERT_TRUE(ClickButton("设为默认页面"));
    ASSERT_TRUE(WaitText("P1（默认）", kPageList));
    ASSERT_TRUE(ClickButton("关闭"));
    ASSERT_TRUE(WaitGone(kPageManager));

    // Then changed without saving: the first chart shows GBP/USD in 30 minutes.
    ASSERT_TRUE(TypeProduct(charts[0], "GBPUSD", "英镑美元")) << census.Dump();
    ASSERT_TRUE(ChoosePeriod(charts[0], "30分钟"));
    SavePicture("left");

    auto chartShows = [&](const std::string& product, const std::string& period) {
        return WaitUntil(
            [&](const Census& c) {
                for (const CensusWindow& w : PageViewsOf(c, kChartView))
                    if (SameRect(w.rect, charts[0].rect))
                        return ChartTitle(c, w, kTitleProduct) == product && ChartTitle(c, w, kTitlePeriod) == period;
                return false;
            },
            20000);
    };
    auto listIsBack = [&] {
        for (const CensusWindow& w : PageViewsOf(census, kQuoteBoard))
            if (SameRect(w.rect, listPane)) return true;
        return false;
    };

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitCharts(3)) << census.Dump();
    SavePicture("back");
    // The page is back as it was left: the quote list in its pane, the
    // chart's product and period, the board's tab and sort.
    EXPECT_TRUE(listIsBack()) << "the quote list came back as another kind of view\n" << census.Dump();
    EXPECT_TRUE(chartShows("英镑美元", "30分钟")) << census.Dump();
    const CensusWindow boardBack = PageViewsOf(census, kQuoteBoard).front();
    EXPECT_TRUE(census.TextIn(boardBack.rect, "伦敦金")) << "the board is not on the precious metals";
    // The sort comes back with the board's first quotes.
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return SortedColumn(c, boardBack) == "卖出价"; }))
        << "the board is sorted by " << SortedColumn(census, boardBack);

    // It differs from the page saved: leaving it asks whether to save it.
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（竖）"}));
    EXPECT_TRUE(WaitText("当前页面已修改，是否保存？", kMessageBox)) << "leaving a changed page asked nothing";
    // No: the page is left unsaved (a click, since the question's window
    // may not have the keyboard yet when its text shows).
    ASSERT_TRUE(ClickText("否", kPictureButton));
    ASSERT_TRUE(WaitCharts(1));

    // The saved page comes back as it was saved, and is left without a question.
    ASSERT_TRUE(ChooseMenu({"图表(C)", "下一页面"}));
    ASSERT_TRUE(WaitCharts(3));
    EXPECT_TRUE(listIsBack());
    EXPECT_TRUE(chartShows("欧元美元", "60分钟")) << census.Dump();
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（竖）"}));
    ASSERT_TRUE(WaitCharts(1));
    EXPECT_FALSE(census.Find(kMessageBox)) << "leaving an unchanged page asked to save it";
}

// Pages switched again and again leave nothing behind: the windows, widgets
// and timers the program holds come back to their level. Fault seen: every
// switch rebuilt the main menu and kept the drop-downs of the one before
// (45 more widgets a switch, hundreds of megabytes over a working day).
TEST_F(PageJourney, PagesSwitchedAgainAndAgainLeaveNothingBehind)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(SavePageAs("A"));
    ASSERT_TRUE(SavePageAs("B"));
    const size_t charts = PageViewsOf(Look(), kChartView).size();
    auto held = [&](const char* what) { return std::stoi(Look().Fact(what)); };
    auto switchPages = [&](int times) {
        for (int i = 0; i < times; ++i) {
            if (!ChooseMenu({"图表(C)", "下一页面"}) || !WaitCharts(charts)) return false;
        }
        return true;
    };
    ASSERT_TRUE(switchPages(4)) << census.Dump();
    const int widgets = held("held_widgets"), windows = held("held_windows"), timers = held("held_timers");
    ASSERT_TRUE(switchPages(8)) << census.Dump();
    // A tip or a closing menu may still be on its way out.
    EXPECT_LE(held("held_widgets"), widgets + 3) << "from " << widgets;
    EXPECT_LE(held("held_windows"), windows + 1) << "from " << windows;
    EXPECT_LE(held("held_timers"), timers + 1) << "from " << timers;
}
