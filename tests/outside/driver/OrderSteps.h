// Steps of the journeys through pending orders: one placed through the order
// ticket (F4, the pending tab, a buy limit) and one cancelled from the
// positions panel's pending-order list (right click, 撤单, confirmed).
#pragma once

#include "driver/Journey.h"

#include <string>

namespace outside {

class OrderJourney : public Journey
{
protected:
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
};

} // namespace outside
