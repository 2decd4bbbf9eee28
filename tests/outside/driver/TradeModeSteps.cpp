/*
 * Drives and reads the trade-mode controls by their census texts and rectangles, and measures how
 * readable drawn text is. The click steps wait for or look up their control and click it; the
 * matching Wait steps then take censuses until the new mode shows, so a journey calls them in
 * pairs. Both mode buttons share the click counter m_clicks, which moves each click to the other
 * side of the button. A fast mode may bring up the disclaimer, which is either answered or
 * reported as unexpected.
 */
#include "driver/TradeModeSteps.h"

#include <algorithm>
#include <cmath>

namespace outside {

namespace {

// Each channel is brought from 0-255 to 0-1 and made linear before weighting, as stored colour
// values do not grow evenly with light. The weights add up to 1, so white gives 1 and black 0.
double Luminance(Rgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(Red(c)) + 0.7152 * channel(Green(c)) + 0.0722 * channel(Blue(c));
}

// A point of the rectangle left or right of its middle, in turn: two clicks
// in a row land far enough apart that they never make a double click.
int AlternateX(const Rect& r, int& clicks) { return (clicks++ % 2 == 0) ? r.x + r.w / 4 : r.x + r.w * 3 / 4; }

} // namespace

double Contrast(Rgb a, Rgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 also
    // keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double TextContrast(const Picture& picture, const Rect& r)
{
    // Text covers less area than its ground, so the commonest colour is taken for the ground.
    const Rgb ground = picture.Commonest(r);
    // 1 is the contrast of equal colours, and so also the answer for a rectangle of one colour or
    // one wholly outside the picture.
    double best = 1.0;
    for (int y = std::max(0, r.y); y < std::min(picture.Height(), r.Bottom()); ++y)
        for (int x = std::max(0, r.x); x < std::min(picture.Width(), r.Right()); ++x)
            best = std::max(best, Contrast(picture.At(x, y), ground));
    return best;
}

std::string TradeModeJourney::QuickTradeMode(const Census& c) const
{
    for (const char* mode : {kTicketMode, kOneClickMode, kDoubleClickMode})
        if (c.Text(mode, kQuotePanel)) return mode;
    return {};
}

bool TradeModeJourney::ClickQuickTradeMode()
{
    // Filled inside the condition, so the place clicked comes from the same census that showed the
    // mode.
    std::optional<CensusText> at;
    if (!WaitUntil([&](const Census& c) {
            const std::string mode = QuickTradeMode(c);
            if (!mode.empty()) at = c.Text(mode, kQuotePanel);
            return at.has_value();
        }))
        return false;
    // On a button 100 wide at x 40 the clicks land at 65 and 115 in turn.
    screen.Click(AlternateX(at->rect, m_clicks), at->rect.CenterY());
    return true;
}

bool TradeModeJourney::WaitQuickTradeMode(const std::string& mode)
{
    return WaitUntil([&](const Census& c) { return QuickTradeMode(c) == mode; });
}

std::string TradeModeJourney::CloseMode(const Census& c) const
{
    const CensusWindow* panel = c.Find(kPositionsPanel);
    const CensusWindow* button = panel ? c.Control(*panel, kCloseModeButton) : nullptr;
    // Empty both when the panel is missing and when it has no such button, so WaitCloseMode just
    // goes on waiting.
    return button ? button->text : std::string();
}

bool TradeModeJourney::ClickCloseMode()
{
    const auto r = ControlOf(kCloseModeButton);
    if (r) screen.Click(AlternateX(*r, m_clicks), r->CenterY());
    return r.has_value();
}

bool TradeModeJourney::WaitCloseMode(const std::string& mode)
{
    return WaitUntil([&](const Census& c) { return CloseMode(c) == mode; });
}

bool TradeModeJourney::AnswerTradeDisclaimer(bool agree, bool notAgain)
{
    if (!WaitWindow(kTradeDisclaimer)) return false;
    if (notAgain) {
        if (!ClickControl(kTradeDisclaimerNotAgain)) return false;
        // The box shows the tick before the answer is given.
        if (!WaitUntil([](const Census& c) {
                const CensusWindow* d = c.Find(kTradeDisclaimer);
                const CensusWindow* box = d ? c.Control(*d, kTradeDisclaimerNotAgain) : nullptr;
                return box && box->checked;
            }))
            return false;
    }
    // The disclaimer must be gone before this returns, or the next step's click could meet it
    // instead of the window behind.
    return ClickControl(agree ? kTradeDisclaimerAgree : kTradeDisclaimerRefuse) && WaitGone(kTradeDisclaimer);
}

bool TradeModeJourney::WaitWithoutDisclaimer(const std::function<bool(const Census&)>& cond, std::string& why)
{
    bool asked = false;
    // The wait also ends when the disclaimer shows, so an unwanted one fails at once and not after
    // the full timeout. It outweighs the condition if both hold in the same census.
    const bool held = WaitUntil([&](const Census& c) {
        asked = c.Find(kTradeDisclaimer) != nullptr;
        return asked || cond(c);
    });
    why = asked ? "the trade disclaimer came up" : held ? "" : "the screen never showed it";
    return held && !asked;
}

bool TradeModeJourney::RightClickTile()
{
    // Each tile labels its last price; the topmost label is the first tile's.
    std::optional<CensusText> label;
    // The first census with any such label decides; within it the smallest top wins.
    if (!WaitUntil([&](const Census& c) {
            for (const CensusText& t : c.TextsEqual("最新价", kTileBoard))
                if (!label || t.rect.y < label->rect.y) label = t;
            return label.has_value();
        }))
        return false;
    RightClickAt(label->rect);
    return true;
}

std::vector<CensusWindow> TradeModeJourney::LotBoxes(const Census& c) const
{
    // Copies, not pointers into the census, so the boxes stay usable after a newer census is
    // taken. Lot boxes outside the tile board are left out.
    std::vector<CensusWindow> boxes;
    for (const CensusWindow* w : c.FindAll(kLotBox))
        if (const CensusWindow* host = c.Find(kTileBoard); host && c.Within(*w, *host)) boxes.push_back(*w);
    std::sort(boxes.begin(), boxes.end(),
              [](const CensusWindow& a, const CensusWindow& b) { return a.rect.y < b.rect.y; });
    return boxes;
}

std::string TradeModeJourney::TileProductOf(const Census& c, const CensusWindow& box)
{
    const CensusText* name = nullptr;
    for (const CensusText& t : c.TextsEqual("手数", kTileBoard)) {
        // Each tile has its own lots label, so those whose height does not span the box's middle
        // belong to other tiles: for a middle at 108, a label from 100 to 116 stays and one from
        // 200 to 216 is skipped.
        if (t.rect.y > box.rect.CenterY() || t.rect.Bottom() < box.rect.CenterY()) continue;
        // The lots' label stands between the name and the box.
        for (const CensusText& n : c.Texts())
            if (n.window == t.window && n.text != "手数" && n.rect.Right() <= t.rect.x &&
                n.rect.y <= box.rect.CenterY() && n.rect.Bottom() >= box.rect.CenterY() &&
                (!name || n.rect.x < name->rect.x))
                name = &n;
    }
    // Of the texts left of the label on that line, the leftmost is the name; others between the
    // two are passed over.
    return name ? name->text : std::string();
}

std::string TradeModeJourney::TradeSetting(const std::string& section, const std::string& key) const
{
    // The file lies in a folder named for the demo account, so the settings of another account are
    // not seen here.
    return program->IniValue(std::string("UserData/") + kDemoAccount + "/TradeSetting.ini", section, key);
}

} // namespace outside
