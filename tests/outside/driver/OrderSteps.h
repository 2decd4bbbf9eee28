// Steps of the journeys through orders and positions: a market order through
// the order ticket, a position's row in the positions panel, its stop-loss
// dialog, and pending orders (one placed through the ticket: F4, the pending
// tab, a buy limit; one cancelled from the panel's pending-order list: right
// click, 撤单, confirmed).
#pragma once

#include "driver/Journey.h"

#include <optional>
#include <string>

namespace outside {

// The product the order ticket offers (empty when no ticket shows).
std::string TicketProduct(const Census& c);
// A box of the ticket: the edit on the line of its label ("价格", "手数").
std::optional<CensusWindow> TicketBox(const Census& c, const std::string& label);

class OrderJourney : public Journey
{
protected:
    // ---- a market order ----
    // Buys through the ticket opened from the Trade menu, the lots typed when
    // given (else those it offers); the dealer's id of the new position, or
    // empty. `product` gets the product the ticket offered.
    std::string BuyThroughTicket(std::string& product, const std::string& lots = {});
    // Picks the product on the board, opens the ticket with F4 and buys the
    // lots it offers; true once the ticket has gone again.
    bool BuyProductThroughTicket(const std::string& product);
    // The same, selling.
    bool SellProductThroughTicket(const std::string& product);
    // Opens the ticket with F4 over the view in use, which offers the
    // product, and buys the lots it offers; true once the ticket has gone again.
    bool BuyWithF4(const std::string& product);
    // Picks the product on the board and opens the ticket with F4; the lots
    // its box offers once it shows the product, empty when it does not.
    std::string TicketLotsFor(const std::string& product);
    // Closes the ticket with Escape.
    bool CloseTicket();

    // ---- positions ----
    // The account's balance in the dealer's books.
    double DealerBalance() { return std::stod(dealer->Value("SELECT balance FROM balances LIMIT 1")); }
    // The number of positions open in the dealer's books (as text).
    std::string OpenPositionCount() { return dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1"); }
    // The positions panel's list of open positions (left of the summary's
    // button) or the summary beside it (right of the button); null when not shown.
    static const CensusWindow* PanelGrid(const Census& c, bool summary);
    // The product's row in that list or in the summary.
    static std::optional<Rect> RowIn(const Census& c, bool summary, const std::string& product);
    // The product's row in the list of open positions, once it shows.
    std::optional<Rect> PositionRow(const std::string& product);
    // The number the product's row shows under the column's title in the
    // list of open positions ("当前价", "浮动盈亏") or in the summary beside
    // it; none when the row or the column does not show, or the cell holds
    // no plain number.
    static std::optional<double> PositionCell(const Census& c, const std::string& product, const std::string& title,
                                              bool summary = false);
    // The first enabled line edit of a shown window of the class: the stop
    // dialog's stop-loss price once its box is ticked, the close dialog's lots.
    static std::optional<CensusWindow> FirstBox(const Census& c, const std::string& cls);
    // Opens the stop-loss and take-profit dialog from the position's row
    // (right click, 止损止盈).
    bool OpenStopDialog(const std::string& product);
    // Types the stop-loss into its box (ticking the box first when asked)
    // and sends it with 确定; what the dialog answers is the caller's to read.
    bool SendStopLoss(const std::string& text, bool tick);
    // Closes the stop dialog with its close button.
    bool CloseStopDialog();

    // ---- pending orders ----
    // Opens the ticket with F4 and places a buy limit a tenth below the
    // market (an order that waits); true once the ticket has reported it,
    // was closed and the dealer holds the order. `product` gets the product
    // the ticket offered.
    bool PlaceBuyLimit(std::string& product);
    // The same at the price typed.
    bool PlaceBuyLimitAt(const std::string& price, std::string& product);
    // Cancels the product's order from the panel's pending-order list and
    // confirms; true once the dealer holds no live order and the list's tab
    // counts none.
    bool CancelPendingOrder(const std::string& product);

private:
    // Clicks the product's name on the board (outside the positions panel).
    bool PickProduct(const std::string& product);
    // Opens the ticket with F4, which offers the product, and sends the market
    // order it offers, sold when asked; true once the ticket has gone again.
    bool SendWithF4(const std::string& product, bool sell);
};

} // namespace outside
