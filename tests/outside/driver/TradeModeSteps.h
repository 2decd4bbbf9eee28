// Steps of the journeys through the trade modes: the quick-trade panel's
// mode button, the positions panel's close-mode button, the trade disclaimer
// in front of a fast mode, the trade preferences window, the tiles' lot
// boxes, and the account's trade settings file that the program keeps.
#pragma once

#include "driver/OrderSteps.h"

#include <optional>
#include <string>
#include <vector>

namespace outside {

// The contrast of two colours as the web's accessibility rules reckon it
// (1 for the same colour, 21 for black on white).
double Contrast(Rgb a, Rgb b);
// The strongest contrast of any pixel in the rectangle to the rectangle's
// commonest colour (its ground): how well a text drawn there reads.
double TextContrast(const Picture& picture, const Rect& r);

class TradeModeJourney : public OrderJourney
{
protected:
    // The quick-trade panel's mode texts: orders through the ticket, one
    // click, double click.
    static constexpr const char* kTicketMode = "点击下单";
    static constexpr const char* kOneClickMode = "一击下单";
    static constexpr const char* kDoubleClickMode = "双击下单";
    // The positions panel's close modes: through the close window, fast,
    // fast with a double click on a position's price.
    static constexpr const char* kDialogClose = "普通平仓";
    static constexpr const char* kFastClose = "快速平仓";
    static constexpr const char* kDoubleClickClose = "双击平仓";

    // The text the quick-trade panel's mode button shows (empty when none).
    std::string QuickTradeMode(const Census& c) const;
    // Clicks the mode button (one click, never two that make a double click).
    bool ClickQuickTradeMode();
    bool WaitQuickTradeMode(const std::string& mode);
    // The caption of the positions panel's close-mode button.
    std::string CloseMode(const Census& c) const;
    bool ClickCloseMode();
    bool WaitCloseMode(const std::string& mode);

    // Waits for the trade disclaimer, ticks "do not show again" when asked,
    // then agrees or declines; true once it has gone.
    bool AnswerTradeDisclaimer(bool agree, bool notAgain = false);
    // Waits until the condition holds; false (with the reason in `why`) when
    // a trade disclaimer came up first.
    bool WaitWithoutDisclaimer(const std::function<bool(const Census&)>& cond, std::string& why);

    // A right click on the board's first tile (its menu opens).
    bool RightClickTile();
    // The tiles' lot boxes, top to bottom.
    std::vector<CensusWindow> LotBoxes(const Census& c) const;
    // The product of the tile that holds the lot box: the name its head
    // shows on the box's line, left of the box; empty when none shows.
    static std::string TileProductOf(const Census& c, const CensusWindow& box);
    // The account's trade settings as the program wrote them.
    std::string TradeSetting(const std::string& section, const std::string& key) const;

private:
    int m_clicks = 0;
};

} // namespace outside
