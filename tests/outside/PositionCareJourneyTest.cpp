// Two things a person does with an open position, as faults were met in them:
// a stop-loss typed wrong (letters, a number with a letter after it, a level
// below 0) is refused with a message and the dealer keeps the stop it had,
// where it used to be read as "no stop" and removed; and a part of a position
// closed through the close dialog closes only that part, the rest staying
// open, where the dealer used to close everything while the dialog reported
// the lots typed.
#include "driver/OrderSteps.h"
#include "driver/Readings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>

using namespace outside;

class PositionCare : public OrderJourney
{
protected:
    std::string DealerSl(const std::string& posId)
    {
        return dealer->Value("SELECT sl FROM positions WHERE id = " + posId);
    }
};

TEST_F(PositionCare, AStopLossThatIsNoPriceIsRefusedAndTheDealerKeepsTheStop)
{
    ASSERT_TRUE(StartFromDemoLink());
    std::string product;
    const std::string posId = BuyThroughTicket(product);
    ASSERT_FALSE(posId.empty()) << census.Dump();
    ASSERT_TRUE(PositionRow(product)) << "the position is not listed: " << census.Dump();

    // ---- a stop-loss set as a person sets it ----
    const double open = std::stod(dealer->Value("SELECT price FROM positions WHERE id = " + posId));
    char stopText[32];
    std::snprintf(stopText, sizeof(stopText), "%.2f", std::floor(open * 0.95));
    ASSERT_TRUE(OpenStopDialog(product));
    ASSERT_TRUE(SendStopLoss(stopText, true));
    ASSERT_TRUE(WaitText("止损止盈设置成功", kStopDialog)) << census.Dump();
    const std::string held = DealerSl(posId);
    ASSERT_NEAR(std::stod(held), std::stod(stopText), 1e-6);
    // The success page names the position and when it was opened, and the
    // levels the dealer holds now: the stop, and no take-profit.
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        bool id = false, when = false, stop = false, noTp = false;
        for (const CensusText& t : c.TextsContaining("", kStopDialog)) {
            id = id || t.text == "#" + posId;
            when = when || (t.text.size() == 19 && t.text.rfind("20", 0) == 0 && t.text[4] == '-');
            // The level at the product's digits.
            stop = stop ||
                (!t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text[0])) &&
                 std::abs(std::atof(t.text.c_str()) - std::stod(stopText)) < 1e-6);
            noTp = noTp || t.text == "没有设置";
        }
        return id && when && stop && noTp;
    })) << "the success page lacks the position, its time or its levels: "
        << census.Dump();
    ASSERT_TRUE(CloseStopDialog());

    // ---- the dialog again: the stop ticked with its level; texts that are no price ----
    ASSERT_TRUE(OpenStopDialog(product));
    // The loss at that stop shows under its label, on the label's row.
    std::optional<CensusText> label;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const auto found = c.TextsContaining("预期盈亏", kStopDialog);
        if (!found.empty()) label = found.front();
        return label.has_value();
    })) << "no expected profit row: "
        << census.Dump();
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        for (const CensusText& t : c.Texts())
            if (t.window == label->window && t.rect.x > label->rect.Right() &&
                std::abs(t.rect.CenterY() - label->rect.CenterY()) <= 4 && t.text.rfind("-", 0) == 0)
                return true;
        return false;
    })) << "no loss beside the label: "
        << census.Dump();
    // A level that would pass, spoilt by a letter after it.
    char spoilt[32];
    std::snprintf(spoilt, sizeof(spoilt), "%.2fx", std::floor(open * 0.9));
    for (const std::string& typed : {std::string("abc"), std::string(spoilt), std::string("-5")}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(SendStopLoss(typed, false));
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining("止损设置无效", kMessageBox).empty(); }))
            << "no refusal: " << census.Dump();
        if (typed == "abc") SavePicture("letters-refused");
        ASSERT_TRUE(ClickControl(kMessageBoxFirst));
        ASSERT_TRUE(WaitGone(kMessageBox));
        // Nothing went out: the form stays, the dealer keeps the stop.
        EXPECT_TRUE(census.Find(kStopDialog));
        EXPECT_TRUE(census.TextsContaining("止损止盈设置成功", kStopDialog).empty());
        EXPECT_EQ(DealerSl(posId), held);
    }

    // ---- a stop the client lets pass and the dealer refuses ----
    // Far below the market, the dealer's price band refuses it: the failure
    // page names the refusal and gives the dealer's reason under it, a
    // short reason in the title's column.
    char farStop[32];
    std::snprintf(farStop, sizeof(farStop), "%.2f", open / 2000);
    ASSERT_TRUE(SendStopLoss(farStop, false));
    ASSERT_TRUE(WaitText("止损止盈设置失败", kStopDialog)) << census.Dump();
    std::optional<CensusText> title, reason;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const auto t = c.TextsContaining("止损止盈设置失败", kStopDialog);
        const auto r = c.TextsContaining("止损或止盈无效", kStopDialog);
        if (t.empty() || r.empty()) return false;
        title = t.front();
        reason = r.front();
        return true;
    })) << "no reason on the failure page: "
        << census.Dump();
    SavePicture("stop-refused");
    EXPECT_GT(reason->rect.y, title->rect.Bottom());
    // The reason lines up with the picture's left edge, 40 pixels before the title.
    EXPECT_NEAR(reason->rect.x, title->rect.x - 40, 2) << census.Dump();
    EXPECT_EQ(DealerSl(posId), held);
    ASSERT_TRUE(CloseStopDialog());
    EXPECT_EQ(DealerSl(posId), held);
}
// The refusal is a message box in front of the dialog, and the texts are
// typed where the keyboard's focus is: as on a person's desktop too.
JOURNEY_UNDER_WINDOW_MANAGER(PositionCare, AStopLossThatIsNoPriceIsRefusedAndTheDealerKeepsTheStop);

TEST_F(PositionCare, APartClosedThroughTheCloseDialogLeavesTheRestOpen)
{
    ASSERT_TRUE(StartFromDemoLink());
    std::string product;
    const std::string posId = BuyThroughTicket(product, "0.15");
    ASSERT_FALSE(posId.empty()) << census.Dump();
    ASSERT_EQ(dealer->Value("SELECT volume FROM positions WHERE id = " + posId), "0.15");
    const std::string open = dealer->Value("SELECT price FROM positions WHERE id = " + posId);
    const auto row = PositionRow(product);
    ASSERT_TRUE(row) << "the position is not listed: " << census.Dump();

    // ---- 0.05 of it closed through the close dialog ----
    DoubleClickAt(*row);
    ASSERT_TRUE(WaitWindow(kCloseDialog));
    std::optional<CensusWindow> lots;
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (lots = FirstBox(c, kCloseDialog)).has_value(); }));
    // The lots' arrows right of the box: up stops at the position's lots,
    // down takes lots off.
    auto lotsShown = [&](const std::function<bool(double)>& want) {
        return WaitUntil([&](const Census& c) {
            const auto box = FirstBox(c, kCloseDialog);
            return box && !box->text.empty() && want(std::stod(box->text));
        });
    };
    ClickAt(Rect{lots->rect.Right() + 1, lots->rect.y, 10, lots->rect.h / 2});
    EXPECT_TRUE(lotsShown([](double v) { return std::fabs(v - 0.15) < 1e-9; })) << census.Dump();
    ClickAt(Rect{lots->rect.Right() + 1, lots->rect.y + lots->rect.h / 2, 10, lots->rect.h / 2});
    EXPECT_TRUE(lotsShown([](double v) { return v > 0 && v < 0.15 - 1e-9; })) << census.Dump();
    TypeInto(lots->rect, "0.05");
    ASSERT_TRUE(ClickControl(kCloseSend));
    ASSERT_TRUE(WaitText("平仓成功", kCloseDialog)) << census.Dump();

    // The dealer closed the part: the rest open under the same ticket and
    // open price, one closing deal of the part.
    EXPECT_EQ(dealer->Value("SELECT volume FROM positions WHERE status = 1 AND id = " + posId), "0.1");
    EXPECT_EQ(dealer->Value("SELECT price FROM positions WHERE id = " + posId), open);
    EXPECT_EQ(dealer->Value("SELECT volume FROM deals WHERE status = 2 AND posid = " + posId), "0.05");
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM deals WHERE posid = " + posId), "2");
    // The success page names the lots the dealer closed, at its fill ("@").
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining(" 0.05  @", kCloseDialog).empty(); }))
        << census.Dump();
    SavePicture("part-closed");
    ASSERT_TRUE(ClickControl(kCloseDone));
    ASSERT_TRUE(WaitGone(kCloseDialog));
    // The positions list holds the rest.
    EXPECT_TRUE(WaitText(product, kPanelGrid) && WaitText("0.10", kPanelGrid)) << census.Dump();
}
JOURNEY_UNDER_WINDOW_MANAGER(PositionCare, APartClosedThroughTheCloseDialogLeavesTheRestOpen);
