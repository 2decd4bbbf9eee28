// Trade modes a person can trust: fast trading and fast closing come on only
// after the trade disclaimer was agreed to (its own "do not show again"
// answer, not the login disclaimer's, spares the question for the rest of
// the run), the trade preferences show the close mode in force, and the
// modes shown after a restart are the ones the person chose; the quick-trade
// panel's lots go into the orders its price buttons place, as its mode says.
#include "driver/TradeModeSteps.h"

#include <algorithm>
#include <cctype>

using namespace outside;

class TradeModes : public TradeModeJourney
{};

TEST_F(TradeModes, FastTradingAsksTheTradeDisclaimerWhateverTheLoginDisclaimerWasTold)
{
    // "Do not show again" on the login disclaimer says nothing about trading.
    ASSERT_TRUE(StartAndLogIn(true, true));
    ASSERT_TRUE(WaitQuickTradeMode(kTicketMode)) << census.Dump();

    // Declined: the panel stays with the ticket.
    ASSERT_TRUE(ClickQuickTradeMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(false))
        << "double-click orders came on without the trade disclaimer: " << QuickTradeMode(census);
    EXPECT_EQ(QuickTradeMode(Look()), kTicketMode);
    EXPECT_EQ(TradeSetting("TradeSet", "TradeMode"), "0");

    // Agreed, with its own "do not show again": double-click orders.
    ASSERT_TRUE(ClickQuickTradeMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true, true));
    ASSERT_TRUE(WaitQuickTradeMode(kDoubleClickMode));
    EXPECT_EQ(TradeSetting("TradeSet", "TradeMode"), "2");

    // That answer holds for the run: on to one-click orders, and fast
    // closing on the positions panel, without the question.
    std::string why;
    ASSERT_TRUE(ClickQuickTradeMode());
    EXPECT_TRUE(WaitWithoutDisclaimer([&](const Census& c) { return QuickTradeMode(c) == kOneClickMode; }, why)) << why;
    if (census.Find(kTradeDisclaimer)) {
        ASSERT_TRUE(AnswerTradeDisclaimer(true));
    }
    ASSERT_TRUE(WaitCloseMode(kDialogClose)) << census.Dump();
    ASSERT_TRUE(ClickCloseMode());
    EXPECT_TRUE(WaitWithoutDisclaimer([&](const Census& c) { return CloseMode(c) == kDoubleClickClose; }, why))
        << "the positions panel asked although the trade disclaimer was told not to: " << why;
    if (census.Find(kTradeDisclaimer)) {
        ASSERT_TRUE(AnswerTradeDisclaimer(true));
    }
    ASSERT_TRUE(WaitCloseMode(kDoubleClickClose));
    EXPECT_EQ(TradeSetting("TradeSet", "TradeMode"), "1");
    EXPECT_EQ(TradeSetting("TradeSet", "CloseMode"), "2");
    SavePicture("fast-modes");

    // A new run shows the modes chosen; the answer was for the last run, so
    // the next fast step asks again.
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitQuickTradeMode(kOneClickMode)) << census.Dump();
    ASSERT_TRUE(WaitCloseMode(kDoubleClickClose));
    ASSERT_TRUE(ClickCloseMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true));
    ASSERT_TRUE(WaitCloseMode(kFastClose));
    EXPECT_EQ(TradeSetting("TradeSet", "CloseMode"), "1");
    // Leaving one-click orders is free.
    ASSERT_TRUE(ClickQuickTradeMode());
    EXPECT_TRUE(WaitWithoutDisclaimer([&](const Census& c) { return QuickTradeMode(c) == kTicketMode; }, why)) << why;
    EXPECT_EQ(TradeSetting("TradeSet", "TradeMode"), "0");
}

TEST_F(TradeModes, ThePreferencesShowTheCloseModeInForce)
{
    ASSERT_TRUE(StartAndLogIn(true, false));
    // Double-click fast close, set on the positions panel.
    ASSERT_TRUE(WaitCloseMode(kDialogClose)) << census.Dump();
    ASSERT_TRUE(ClickCloseMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true));
    ASSERT_TRUE(WaitCloseMode(kDoubleClickClose));

    // 交易设置 shows fast close chosen, not the close window.
    auto closeRadios = [&](const Census& c) {
        const CensusWindow* d = c.Find(kTradePreferences);
        const CensusWindow* dialogClose = d ? c.Control(*d, kPreferencesDialogClose) : nullptr;
        const CensusWindow* fastClose = d ? c.Control(*d, kPreferencesFastClose) : nullptr;
        return std::make_pair(dialogClose && dialogClose->checked, fastClose && fastClose->checked);
    };
    ASSERT_TRUE(ChooseMenu({"交易(T)", "交易设置"}));
    ASSERT_TRUE(WaitWindow(kTradePreferences));
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return closeRadios(c) == std::make_pair(false, true); }))
        << "shown: close window " << closeRadios(census).first << ", fast close " << closeRadios(census).second;
    SavePicture("preferences-fast-close");

    // 确定 without a change keeps it as it is.
    ASSERT_TRUE(ClickControl(kPreferencesOk));
    ASSERT_TRUE(WaitGone(kTradePreferences));
    EXPECT_EQ(TradeSetting("TradeSet", "CloseMode"), "2");
    EXPECT_EQ(CloseMode(Look()), kDoubleClickClose);

    // The close window chosen and 确定: fast close is off everywhere.
    ASSERT_TRUE(ChooseMenu({"交易(T)", "交易设置"}));
    ASSERT_TRUE(ClickControl(kPreferencesDialogClose));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return closeRadios(c) == std::make_pair(true, false); }));
    ASSERT_TRUE(ClickControl(kPreferencesOk));
    ASSERT_TRUE(WaitGone(kTradePreferences));
    EXPECT_TRUE(WaitCloseMode(kDialogClose));
    EXPECT_EQ(TradeSetting("TradeSet", "CloseMode"), "0");

    // Fast close chosen there again asks the disclaimer first.
    ASSERT_TRUE(ChooseMenu({"交易(T)", "交易设置"}));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return closeRadios(c) == std::make_pair(true, false); }));
    ASSERT_TRUE(ClickControl(kPreferencesFastClose));
    ASSERT_TRUE(ClickControl(kPreferencesOk));
    ASSERT_TRUE(AnswerTradeDisclaimer(true));
    ASSERT_TRUE(WaitGone(kTradePreferences));
    EXPECT_TRUE(WaitCloseMode(kFastClose));
    EXPECT_EQ(TradeSetting("TradeSet", "CloseMode"), "1");
}

TEST_F(TradeModes, TheBoardKeepsTheOrderChosenWhenOneClickTradingComesOn)
{
    ASSERT_TRUE(StartAndLogIn(true, false));
    // The board as a list, sorted by the spread.
    ASSERT_TRUE(RightClickTile());
    ASSERT_TRUE(ClickText("报价列表"));
    ASSERT_TRUE(ClickText("点差", kGrid));
    // The sort mark stands in the column it sorts.
    auto markedColumn = [](const Census& c) -> std::string {
        std::vector<CensusText> marks = c.TextsEqual("↓", kGrid);
        for (const CensusText& t : c.TextsEqual("↑", kGrid)) marks.push_back(t);
        if (marks.size() != 1) return {};
        for (const char* title : {"名称", "卖出价", "买入价", "点差", "手数"})
            if (const auto head = c.Text(title, kGrid);
                head && marks[0].rect.CenterX() >= head->rect.x && marks[0].rect.CenterX() < head->rect.Right())
                return title;
        return {};
    };
    // The spreads top to bottom.
    auto spreads = [](const Census& c) {
        std::vector<int> out;
        const auto head = c.Text("点差", kGrid);
        const CensusWindow* grid = c.Find(kGrid);
        if (!head || !grid) return out;
        const Rect column{head->rect.x, head->rect.Bottom(), head->rect.w, grid->rect.Bottom() - head->rect.Bottom()};
        for (const CensusText& t : c.TextsIn(column))
            if (!t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text[0])))
                out.push_back(std::stoi(t.text));
        return out;
    };
    // Largest spread first, as the mark says (rows of the same spread in any order).
    auto bySpread = [&](const Census& c) {
        const std::vector<int> s = spreads(c);
        return markedColumn(c) == "点差" && s.size() >= 3 && s.front() > s.back() &&
            std::is_sorted(s.rbegin(), s.rend());
    };
    ASSERT_TRUE(WaitUntil(bySpread)) << census.Dump();
    SavePicture("sorted-by-spread");

    // One-click trading on (double-click orders), through the disclaimer:
    // the board shows its columns for the mode again, in the same order.
    ASSERT_TRUE(ClickQuickTradeMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true));
    ASSERT_TRUE(WaitQuickTradeMode(kDoubleClickMode));
    EXPECT_TRUE(WaitUntil(bySpread)) << "sorted by " << markedColumn(census);
    SavePicture("one-click-on");
}

// The quick-trade panel beside the chart: its lots box is off while the price
// buttons open the ticket; in the fast modes a lot button and the spin arrows
// set the lots, a price button places the order with them (a double click in
// the double-click mode, a single one there placing nothing; a single click
// in the one-click mode), and the dealer books those lots.
TEST_F(TradeModes, TheQuickTradePanelsLotsGoIntoTheOrdersItsPriceButtonsPlace)
{
    ASSERT_TRUE(StartAndLogIn(true, true));
    ASSERT_TRUE(WaitQuickTradeMode(kTicketMode)) << census.Dump();
    auto lotsBox = [&](const Census& c) -> std::optional<CensusWindow> {
        const CensusWindow* panel = c.Find(kQuotePanel);
        if (!panel) return std::nullopt;
        for (const CensusWindow& w : c.Windows())
            if (w.cls == "QLineEdit" && c.Within(w, *panel)) return w;
        return std::nullopt;
    };
    const auto box = lotsBox(census);
    ASSERT_TRUE(box) << census.Dump();
    EXPECT_FALSE(box->enabled) << "the lots box takes lots while the price buttons open the ticket";

    ASSERT_TRUE(ClickQuickTradeMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true, true));
    ASSERT_TRUE(WaitQuickTradeMode(kDoubleClickMode));
    auto boxShows = [&](const std::string& lots) {
        return WaitUntil([&](const Census& c) {
            const auto b = lotsBox(c);
            return b && b->enabled && b->text == lots;
        });
    };
    ASSERT_TRUE(ClickText("0.50", kQuotePanel));
    ASSERT_TRUE(boxShows("0.50")) << "the lot button did not set the lots: " << census.Dump();
    // The spin arrows right of the box: up a step, twice, then down one.
    screen.Click(box->rect.Right() + 6, box->rect.y + 2);
    ASSERT_TRUE(boxShows("0.51")) << census.Dump();
    screen.Click(box->rect.Right() + 6, box->rect.y + 2);
    ASSERT_TRUE(boxShows("0.52")) << census.Dump();
    screen.Click(box->rect.Right() + 6, box->rect.Bottom() - 2);
    ASSERT_TRUE(boxShows("0.51")) << census.Dump();

    // The buy price: one click places nothing here, a double click buys.
    const auto buy = census.Text("买", kQuotePanel);
    const auto sell = census.Text("卖", kQuotePanel);
    ASSERT_TRUE(buy && sell) << census.Dump();
    ClickAt(buy->rect);
    screen.DoubleClick(buy->rect.CenterX(), buy->rect.CenterY());
    const std::string open = "SELECT count(*) FROM positions WHERE status = 1";
    ASSERT_TRUE(WaitFor([&] { return dealer->Value(open) != "0"; })) << "the double click placed no order";
    EXPECT_EQ(dealer->Value(open), "1") << "the single click in the double-click mode placed an order too";
    // The dealer's books: direction 1 a buy, 2 a sell.
    EXPECT_EQ(dealer->Value("SELECT dr || ' ' || volume FROM positions WHERE status = 1"), "1 0.51");

    // One click in the one-click mode sells the lots in the box.
    ASSERT_TRUE(ClickQuickTradeMode());
    ASSERT_TRUE(WaitQuickTradeMode(kOneClickMode));
    ClickAt(sell->rect);
    ASSERT_TRUE(WaitFor([&] { return dealer->Value(open) == "2"; })) << "the click in the one-click mode sold nothing";
    EXPECT_EQ(dealer->Value("SELECT dr || ' ' || volume FROM positions WHERE status = 1 ORDER BY id DESC LIMIT 1"),
              "2 0.51");
}
