/*
 * Plays a person's steps through market orders, positions, stop-loss and pending orders, and
 * checks the outcome on the screen and, for some steps, in the dealer's books. The free functions
 * and static methods only read a census, so they can serve inside the polling lambdas; the other
 * methods press, click and wait. Each journey is a chain that stops at its first failed step and
 * returns false or empty, leaving open whatever ticket or dialog it had reached. The order of
 * steps matters: the ticket or dialog must show before its boxes are read, and the dealer is
 * queried after the ticket has reported.
 */
#include "driver/OrderSteps.h"

#include "driver/Readings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace outside {

std::optional<CensusWindow> TicketBox(const Census& c, const std::string& label)
{
    const CensusWindow* d = c.Find(kOrderTicket);
    const auto at = c.Text(label, kOrderTicket);
    if (!d || !at) return std::nullopt;
    // The box's own left edge serves as x, so only its vertical span is really tested: an edit
    // matches when the label's middle line runs through it, however far to the side it lies.
    for (const CensusWindow& w : c.Windows())
        if (w.cls == "QLineEdit" && c.Within(w, *d) && w.rect.Contains(w.rect.x, at->rect.CenterY())) return w;
    return std::nullopt;
}

std::string TicketProduct(const Census& c)
{
    std::string product;
    // With several drop-downs in the ticket, the last one in census order wins.
    if (const CensusWindow* d = c.Find(kOrderTicket))
        for (const CensusWindow& w : c.Windows())
            if (w.cls == kDropDown && c.Within(w, *d)) product = w.text;
    return product;
}

std::string OrderJourney::BuyThroughTicket(std::string& product, const std::string& lots)
{
    if (!ChooseMenu({"交易(T)", "新建订单"}) || !WaitWindow(kOrderTicket)) return {};
    product = TicketProduct(census);
    if (!lots.empty()) {
        std::optional<CensusWindow> box;
        if (!WaitUntil([&](const Census& c) { return (box = TicketBox(c, "手数")).has_value(); })) return {};
        TypeInto(box->rect, lots);
    }
    if (!ClickControl(kTicketSend) || !WaitText("市价单已成交", kOrderTicket)) return {};
    // Asked only after the ticket has reported the fill. The highest id among the open positions
    // is taken for the new one, so no other position may open in between.
    const std::string posId = dealer->Value("SELECT id FROM positions WHERE status = 1 ORDER BY id DESC LIMIT 1");
    if (!ClickControl(kTicketToPositions) || !WaitGone(kOrderTicket)) return {};
    return posId;
}

bool OrderJourney::PickProduct(const std::string& product)
{
    std::optional<CensusText> name;
    if (!WaitUntil([&](const Census& c) {
            const CensusWindow* panel = c.Find(kPositionsPanel);
            // Texts inside the positions panel are passed over, because the product may be listed
            // there too. Without a panel every match counts, and the last one found is clicked.
            for (const CensusText& t : c.TextsEqual(product))
                if (c.ById(t.window) && !(panel && c.Within(*c.ById(t.window), *panel))) name = t;
            return name.has_value();
        }))
        return false;
    ClickAt(name->rect);
    return true;
}

bool OrderJourney::BuyProductThroughTicket(const std::string& product)
{
    return PickProduct(product) && SendWithF4(product, false);
}

bool OrderJourney::SellProductThroughTicket(const std::string& product)
{
    return PickProduct(product) && SendWithF4(product, true);
}

// Picks nothing first: the view in use must already be on the product, or the check in SendWithF4
// ends the step before anything is sent.
bool OrderJourney::BuyWithF4(const std::string& product) { return SendWithF4(product, false); }

bool OrderJourney::SendWithF4(const std::string& product, bool sell)
{
    screen.Key("F4");
    if (!WaitWindow(kOrderTicket)) return false;
    const std::string offered = TicketProduct(census);
    EXPECT_EQ(offered, product) << "the ticket offers another product";
    // EXPECT_EQ records a failure but lets the code run on, so the mismatch is tested again here
    // to keep an order for the wrong product from being sent.
    if (offered != product || (sell && !ClickControl(kTicketMarketSell))) return false;
    return ClickControl(kTicketSend) && WaitText("市价单已成交", kOrderTicket) && ClickControl(kTicketToPositions) &&
        WaitGone(kOrderTicket);
}

std::string OrderJourney::TicketLotsFor(const std::string& product)
{
    if (!PickProduct(product)) return {};
    screen.Key("F4");
    std::optional<CensusWindow> box;
    // The ticket may show before it is filled in, so the poll asks for the product and a non-empty
    // lots box together. The ticket stays open afterwards; closing it is left to the caller.
    if (!WaitUntil([&](const Census& c) {
            return TicketProduct(c) == product && (box = TicketBox(c, "手数")) && !box->text.empty();
        }))
        return {};
    return box->text;
}

bool OrderJourney::CloseTicket()
{
    // Esc goes to the ticket once it has the keyboard; a key that went
    // before (the toolkit's window active a moment before the X focus
    // follows) is pressed again, as a person would.
    if (!WaitKeyboard(kOrderTicket)) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Question asking;
        screen.Key("Escape");
        if (WaitGone(kOrderTicket, 5000)) return true;
    }
    return WaitGone(kOrderTicket);
}

const CensusWindow* OrderJourney::PanelGrid(const Census& c, bool summary)
{
    const CensusWindow* panel = c.Find(kPositionsPanel);
    const CensusWindow* button = panel ? c.Control(*panel, kSummaryButton) : nullptr;
    if (!button) return nullptr;
    // The summary button divides the panel, and only a grid's left edge is compared. With a button
    // from x 600 to 620, a grid starting at 0 is the list, one starting at 620 is the summary, and
    // one starting at 610 is neither.
    for (const CensusWindow* g : c.FindAll(kPanelGrid))
        if (c.Within(*g, *panel) && (summary ? g->rect.x >= button->rect.Right() : g->rect.x < button->rect.x))
            return g;
    return nullptr;
}

std::optional<Rect> OrderJourney::RowIn(const Census& c, bool summary, const std::string& product)
{
    const CensusWindow* grid = PanelGrid(c, summary);
    const auto t = grid ? c.TextIn(grid->rect, product) : std::nullopt;
    return t ? std::optional<Rect>(t->rect) : std::nullopt;
}

std::optional<Rect> OrderJourney::PositionRow(const std::string& product)
{
    std::optional<Rect> r;
    // The wait's result can be dropped: each poll assigns r afresh, so it is empty if the row
    // never showed.
    WaitUntil([&](const Census& c) { return (r = RowIn(c, false, product)).has_value(); });
    return r;
}

std::optional<CensusWindow> OrderJourney::FirstBox(const Census& c, const std::string& cls)
{
    const CensusWindow* d = c.Find(cls);
    if (!d) return std::nullopt;
    // Disabled edits are skipped, so a box that must first be ticked to life is not found until
    // then.
    for (const CensusWindow& w : c.Windows())
        if (w.cls == "QLineEdit" && c.Within(w, *d) && w.enabled) return w;
    return std::nullopt;
}

std::optional<double> OrderJourney::PositionCell(const Census& c, const std::string& product, const std::string& title,
                                                 bool summary)
{
    const auto row = RowIn(c, summary, product);
    const CensusWindow* grid = PanelGrid(c, summary);
    const auto header = grid ? c.TextIn(grid->rect, title) : std::nullopt;
    if (!row || !header) return std::nullopt;
    // The row's text nearest under the column's title.
    const CensusText* cell = nullptr;
    // Candidates share the header's window and the row's exact y; the centre nearest the title's
    // wins. For a title centred at 300 and cells at 210, 295 and 380, the distances are 90, 5 and
    // 80, so the second is taken. A tie keeps the earlier text.
    for (const CensusText& t : c.Texts())
        if (t.window == header->window && t.rect.y == row->y &&
            (!cell ||
             std::abs(t.rect.CenterX() - header->rect.CenterX()) <
                 std::abs(cell->rect.CenterX() - header->rect.CenterX())))
            cell = &t;
    // An empty cell must be refused here: strtod would stop where the text both starts and ends,
    // and the check below would let it through as 0.
    if (!cell || cell->text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(cell->text.c_str(), &end);
    // The whole text has to be a number: "12.5" passes, while "12.5%" and "--" give none.
    if (end != cell->text.c_str() + cell->text.size()) return std::nullopt;
    return v;
}

bool OrderJourney::OpenStopDialog(const std::string& product)
{
    const auto row = PositionRow(product);
    if (!row) return false;
    RightClickAt(*row);
    return ChoosePopup("止损止盈") && WaitWindow(kStopDialog);
}

bool OrderJourney::SendStopLoss(const std::string& text, bool tick)
{
    if (tick && !ClickControl(kStopLossTick)) return false;
    std::optional<CensusWindow> box;
    // Waited for after the tick, since FirstBox accepts the edit only once it is enabled.
    if (!WaitUntil([&](const Census& c) { return (box = FirstBox(c, kStopDialog)).has_value(); })) return false;
    TypeInto(box->rect, text);
    return ClickControl(kStopSend);
}

bool OrderJourney::CloseStopDialog() { return ClickControl(kStopClose) && WaitGone(kStopDialog); }

bool OrderJourney::PlaceBuyLimit(std::string& product) { return PlaceBuyLimitAt({}, product); }

bool OrderJourney::PlaceBuyLimitAt(const std::string& price, std::string& product)
{
    screen.Key("F4");
    if (!WaitWindow(kOrderTicket)) return false;
    product = TicketProduct(census);
    if (product.empty() || !ClickText("挂单", kOrderTicket) || !ClickControl(kTicketBuyLimit)) return false; // 买入限价
    // The box offers the market's price; a tenth below it the order waits.
    std::optional<CensusWindow> box;
    // A given price needs only the box itself; without one the box must also hold text, because
    // std::stod throws on an empty string.
    if (!WaitUntil(
            [&](const Census& c) { return (box = TicketBox(c, "价格")) && (!price.empty() || !box->text.empty()); }))
        return false;
    std::string typed = price;
    if (typed.empty()) {
        char text[32];
        // An offered 2350.5 gives 2115.45, is floored to 2115 and typed as "2115.000".
        std::snprintf(text, sizeof(text), "%.3f", std::floor(std::stod(box->text) * 0.9));
        typed = text;
    }
    // Counted before sending, whatever the orders' status, so that the comparison after the
    // ticket's report shows whether a row was added.
    const std::string before = dealer->Value("SELECT COUNT(*) FROM orders");
    TypeInto(box->rect, typed);
    if (!ClickControl(kTicketSend) || !WaitText("挂单已提交", kOrderTicket)) return false;
    if (dealer->Value("SELECT COUNT(*) FROM orders") == before) return false;
    return ClickControl(kTicketToPositions) && WaitGone(kOrderTicket);
}

bool OrderJourney::CancelPendingOrder(const std::string& product)
{
    // The tab's text carries a count while orders are pending, as in "挂单(1)"; rfind from position
    // 0 tests for that beginning. The click below uses the full current text for the same reason.
    if (!WaitUntil([&](const Census& c) { return PanelTab(c, "挂单").rfind("挂单(", 0) == 0; })) return false;
    if (!ClickText(PanelTab(census, "挂单"), kPositionsPanel)) return false;
    const auto row = WaitText(product, kPanelGrid);
    if (!row) return false;
    RightClickAt(row->rect);
    if (!ChoosePopup("撤单") || !ClickControl(kMessageBoxFirst)) return false; // 确定要撤销该挂单吗？ 确定
    // This counts live orders of every product, so the step succeeds only if the cancelled order
    // was the last one live.
    if (!WaitFor([&] { return dealer->Value("SELECT COUNT(*) FROM orders WHERE status = 1") == "0"; }, kWaitMs))
        return false;
    // The bare title, without a bracketed count, means that the panel has caught up with the
    // books.
    return WaitUntil([&](const Census& c) { return PanelTab(c, "挂单") == "挂单"; });
}

} // namespace outside
