// The trade panels a person opens beside the board: a tile's contract
// specification, read against the dealer's product, and the swap table that
// a companion program shows, queried and paged.
#include "driver/BoardSteps.h"
#include "driver/TradeModeSteps.h"

#include <algorithm>
#include <map>

using namespace outside;

namespace {

// The text painted in the same row as the label, right of it, in the window.
std::string ValueBeside(const Census& c, const CensusWindow& in, const CensusText& label)
{
    std::optional<CensusText> best;
    for (const CensusText& t : c.TextsIn(in.rect))
        if (t.rect.x > label.rect.Right() - 2 && std::abs(t.rect.CenterY() - label.rect.CenterY()) <= 3 &&
            (!best || t.rect.x < best->rect.x))
            best = t;
    return best ? best->text : std::string();
}

} // namespace

TEST_F(BoardJourney, ATilesMenuShowsTheContractOfItsProduct)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto host = WaitWindow(kTileBoard);
    ASSERT_TRUE(host);
    // The first tile is the dealer's EUR/JPY (its config: contract size
    // 100000, 3 digits, a lot limit of 0.01 to 100, three days' swap on Wednesday).
    ASSERT_FALSE(TileNames({"欧元日元"}).empty()) << census.Dump();
    screen.Click(host->rect.x + 60, host->rect.y + 40, 3);
    ASSERT_TRUE(ClickText("合约规格")) << census.Dump();
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* d = c.Find(kContractDialog);
        if (!d || !c.TextIn(d->rect, "交易时间")) return false;
        // The product's name stands in the dialog's label above the table.
        return std::any_of(c.Windows().begin(), c.Windows().end(),
                           [&](const CensusWindow& w) { return w.text == "欧元日元" && c.Within(w, *d); });
    })) << census.Dump();
    const CensusWindow dlg = *census.Find(kContractDialog);
    SavePicture("contract");

    // The rows in their order, top to bottom, each with its value.
    const char* labels[] = {"合约单位",     "基础货币",        "盈利货币",     "报价小数位", "点差",
                            "每单交易手数", "止损止盈距离",    "交易手数步长", "初始保证金", "假日保证金",
                            "锁仓保证金",   "隔夜利息(买/卖)", "三日利息",     "交易时间"};
    int lastY = -1;
    std::map<std::string, std::string> values;
    for (const char* label : labels) {
        const auto t = census.TextIn(dlg.rect, label);
        ASSERT_TRUE(t) << "no row " << label << ": " << census.Dump();
        EXPECT_GT(t->rect.y, lastY) << label << " out of order";
        lastY = t->rect.y;
        values[label] = ValueBeside(census, dlg, *t);
    }
    EXPECT_EQ(values["合约单位"].rfind("100000", 0), 0u) << values["合约单位"];
    EXPECT_EQ(values["基础货币"], "EUR");
    EXPECT_EQ(values["盈利货币"], "JPY");
    EXPECT_EQ(values["报价小数位"], "3");
    EXPECT_EQ(values["每单交易手数"], "0.01手 ~ 100.00手");
    EXPECT_EQ(values["三日利息"], "周三");
    // Trading hours start with Sunday's, one weekday a row.
    EXPECT_EQ(values["交易时间"].rfind("周日:", 0), 0u) << values["交易时间"];
    for (const char* day : {"周一:", "周二:", "周三:"})
        EXPECT_FALSE(census.TextsContaining(day, kContractDialog).empty()) << day;

    ASSERT_TRUE(ClickButton("确定"));
    EXPECT_TRUE(WaitGone(kContractDialog));
}

TEST_F(BoardJourney, TheSwapTableACompanionShowsPagesThroughTheDealersRates)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_EQ(program->SendControlCommand(5), 1);
    const auto table = WaitWindow(kSwapTable);
    ASSERT_TRUE(table) << census.Dump();
    // Centred on the screen.
    EXPECT_NEAR(table->rect.CenterX(), screen.Width() / 2, 2) << Box(table->rect);
    EXPECT_NEAR(table->rect.CenterY(), screen.Height() / 2, 2) << Box(table->rect);

    // A query from the button: the dealer's rows and the page count.
    ASSERT_TRUE(ClickControl(kSwapQuery));
    std::string pager;
    const auto pagerText = [&](const Census& c) {
        const CensusWindow* t = c.Find(kSwapTable);
        if (!t) return std::string();
        for (const CensusText& x : c.TextsIn(t->rect))
            if (const CensusWindow* w = c.ById(x.window); w && c.Within(*w, *t) && x.text.size() > 2 &&
                x.text[0] >= '1' && x.text[0] <= '9' && x.text.find('/') != std::string::npos &&
                x.text.find('-') == std::string::npos)
                return x.text;
        return std::string();
    };
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* t = c.Find(kSwapTable);
        pager = pagerText(c);
        return t && c.TextIn(t->rect, "查询完成") && c.TextIn(t->rect, "XAUUSD") && pager.rfind("1/", 0) == 0;
    })) << census.Dump();
    SavePicture("swap-page-1");
    const std::string pages = pager.substr(2);
    ASSERT_GT(std::stoi(pages), 1) << pager;

    // The pager's next page: the same dates, the next ten rows.
    ASSERT_TRUE(ClickText("下一页", kSwapTable)) << census.Dump();
    // The product of the list's first row (under its title 产品).
    const auto firstProduct = [](const Census& c) {
        const CensusWindow* t = c.Find(kSwapTable);
        const auto title = t ? c.TextIn(t->rect, "产品") : std::nullopt;
        std::optional<CensusText> below;
        if (title)
            for (const CensusText& x : c.TextsIn(t->rect))
                if (std::abs(x.rect.x - title->rect.x) <= 3 && x.rect.y > title->rect.Bottom() - 2 &&
                    (!below || x.rect.y < below->rect.y))
                    below = x;
        return below ? below->text : std::string();
    };
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return pagerText(c) == "2/" + pages && !firstProduct(c).empty() && firstProduct(c) != "XAUUSD";
    })) << census.Dump();
    const std::string secondPage = firstProduct(census);
    SavePicture("swap-page-2");

    // A first day after the last (the first day's year stepped up twice
    // in the leftmost picker) is refused with a message.
    const CensusWindow* begin = nullptr;
    for (const CensusWindow* w : census.FindAll(kDatePicker))
        if (census.Within(*w, *census.Find(kSwapTable)) && (!begin || w->rect.x < begin->rect.x)) begin = w;
    ASSERT_TRUE(begin) << census.Dump();
    ClickAt(Rect{begin->rect.x + 6, begin->rect.y + 4, 4, begin->rect.h - 8});
    screen.Key("Up");
    screen.Key("Up");
    ASSERT_TRUE(ClickControl(kSwapQuery));
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        return !c.TextsContaining("开始日期不能晚于结束日期", kMessageBox).empty();
    })) << census.Dump();
    SavePicture("swap-dates-reversed");
    ASSERT_TRUE(ClickControl(kMessageBoxFirst));
    ASSERT_TRUE(WaitGone(kMessageBox));

    // Its close box only hides it; the next command shows it with the rows
    // and the page count of the last answer (the refused query took the
    // pager back to its first page, the rows stay the second page's).
    const Rect r = census.Find(kSwapTable)->rect;
    ClickAt(Rect{r.Right() - 15, r.y + 8, 4, 4});
    ASSERT_TRUE(WaitGone(kSwapTable));
    ASSERT_EQ(program->SendControlCommand(5), 1);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* t = c.Find(kSwapTable);
        const std::string now = pagerText(c);
        return t && firstProduct(c) == secondPage && now.size() > pages.size() &&
            now.compare(now.size() - pages.size() - 1, std::string::npos, "/" + pages) == 0;
    })) << census.Dump();
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, ATilesMenuShowsTheContractOfItsProduct);
JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, TheSwapTableACompanionShowsPagesThroughTheDealersRates);

class TileTip : public TradeModeJourney
{};

// With one-click orders on, the pointer resting on a tile's buy box shows
// the tile's tip just below it, pale yellow, naming the mode; it goes by
// itself while the pointer stays.
TEST_F(TileTip, OverAPriceBoxInOneClickModeATipShowsAndGoesByItself)
{
    ASSERT_TRUE(StartAndLogIn(true, false));
    for (int i = 0; i < 3 && QuickTradeMode(Look()) != kOneClickMode; ++i) {
        const std::string before = QuickTradeMode(census);
        ASSERT_TRUE(ClickQuickTradeMode());
        std::string why;
        if (!WaitWithoutDisclaimer([&](const Census& c) { return QuickTradeMode(c) != before; }, why)) {
            ASSERT_TRUE(AnswerTradeDisclaimer(true)) << why;
        }
    }
    ASSERT_TRUE(WaitQuickTradeMode(kOneClickMode)) << census.Dump();
    std::optional<CensusText> buy;
    for (const CensusText& t : census.TextsEqual("买入价", kTileBoard))
        if (!buy || t.rect.y < buy->rect.y) buy = t;
    ASSERT_TRUE(buy) << census.Dump();
    const int x = buy->rect.x + 2, y = buy->rect.y - 18;
    screen.MoveTo(x - 2, y - 2);
    screen.MoveTo(x, y);
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kTileTip) != nullptr; })) << census.Dump();
    const CensusWindow tip = *census.Find(kTileTip);
    EXPECT_NEAR(tip.rect.x, x, 4) << Box(tip.rect);
    EXPECT_NEAR(tip.rect.y, y + 20, 4) << Box(tip.rect);
    EXPECT_TRUE(census.Text("单击下单", kTileTip)) << census.Dump();
    Picture shot;
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return p.Commonest(tip.rect) == Rgb(0xE7D8A0); }, shot))
        << "the tip's ground is not pale yellow";
    EXPECT_TRUE(WaitGone(kTileTip)) << "the tip stays";
}
