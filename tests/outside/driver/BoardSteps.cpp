#include "driver/BoardSteps.h"

#include <algorithm>
#include <sstream>

namespace outside {

bool BoardJourney::ShowBoardList()
{
    const auto host = WaitWindow(kTileBoard);
    if (!host) return false;
    // The top of the first tile, above its price buttons (a right click on
    // a button is the button's).
    screen.Click(host->rect.x + 60, host->rect.y + 40, 3);
    if (!ClickText("报价列表")) return false;
    return WaitListRows(3);
}

const CensusWindow* BoardJourney::BoardList() const
{
    for (const CensusWindow* grid : census.FindAll(kGrid))
        if (const CensusWindow* board = census.Find(kQuoteBoard); board && census.Within(*grid, *board)) return grid;
    return nullptr;
}

std::optional<CensusText> BoardJourney::ListTitle(const std::string& title) const
{
    const CensusWindow* list = BoardList();
    if (!list) return std::nullopt;
    for (const CensusText& t : census.TextsEqual(title))
        if (t.window == list->id) return t;
    return std::nullopt;
}

std::vector<CensusText> BoardJourney::ListNames() const
{
    std::vector<CensusText> names;
    const CensusWindow* list = BoardList();
    const auto title = ListTitle("名称");
    if (!list || !title) return names;
    for (const CensusText& t : census.TextsIn(list->rect))
        if (t.window == list->id && t.rect.x == title->rect.x && t.rect.y >= title->rect.Bottom() - 2)
            names.push_back(t);
    return names;
}

std::optional<CensusText> BoardJourney::SortMark() const
{
    const CensusWindow* list = BoardList();
    if (!list) return std::nullopt;
    for (const char* mark : {"↑", "↓"})
        for (const CensusText& t : census.TextsEqual(mark))
            if (t.window == list->id) return t;
    return std::nullopt;
}

std::string BoardJourney::SortedTitle() const
{
    const auto mark = SortMark();
    const auto title = ListTitle("名称");
    const CensusWindow* list = BoardList();
    if (!mark || !title || !list) return {};
    for (const CensusText& t : census.TextsIn(list->rect))
        if (t.window == list->id && t.rect.y == title->rect.y && t.text != mark->text && mark->rect.x >= t.rect.x &&
            mark->rect.x < t.rect.Right())
            return t.text;
    return {};
}

bool BoardJourney::WaitListRows(size_t rows)
{
    // Rows first show placeholders, then the products as the quotes come,
    // then in the board's order: settled once the prices have moved while
    // the order stayed.
    std::vector<std::string> order, pricesThen;
    return WaitUntil([&](const Census& c) {
        std::vector<std::string> names, prices;
        const CensusWindow* list = BoardList();
        const auto sell = ListTitle("卖出价");
        for (const CensusText& t : ListNames()) names.push_back(t.text);
        if (list && sell)
            for (const CensusText& t : c.TextsIn(list->rect))
                if (t.window == list->id && t.rect.x == sell->rect.x && t.rect.y >= sell->rect.Bottom() - 2)
                    prices.push_back(t.text);
        const bool filled = names.size() >= rows &&
            std::none_of(names.begin(), names.end(), [](const std::string& n) { return n == "---"; });
        if (!filled || names != order) {
            order = names;
            pricesThen = prices;
            return false;
        }
        return prices != pricesThen;
    });
}

bool BoardJourney::ClickChart()
{
    const auto host = WaitWindow(kChart);
    if (!host) return false;
    // The middle of the price drawing: no button, no axis.
    screen.Click(host->rect.x + host->rect.w / 3, host->rect.y + host->rect.h / 2);
    return true;
}

std::vector<std::string> BoardJourney::ListNameTexts()
{
    Look();
    std::vector<std::string> out;
    for (const CensusText& t : ListNames()) out.push_back(t.text);
    return out;
}

int BoardJourney::ActiveViewKind()
{
    std::istringstream in(Look().Fact("active_view"));
    int kind = -1;
    in >> kind;
    return kind;
}

std::string BoardJourney::ChartProduct()
{
    const CensusWindow* host = Look().Find(kChart);
    const CensusWindow* button = host ? census.Control(*host, kTitleProduct) : nullptr;
    return button ? button->text : std::string();
}

std::string BoardJourney::ChartPeriod()
{
    const CensusWindow* host = Look().Find(kChart);
    const CensusWindow* button = host ? census.Control(*host, kTitlePeriod) : nullptr;
    return button ? button->text : std::string();
}

const CensusWindow* BoardJourney::OpenMenu() const
{
    for (const CensusWindow& w : census.Windows())
        if (w.cls.find(kDrawnMenu) != std::string::npos) return &w;
    return nullptr;
}

std::vector<std::vector<bool>> BoardJourney::Ink(const Picture& p, const Rect& r)
{
    const Rgb ground = p.Commonest(r);
    std::vector<std::vector<bool>> ink(size_t(std::max(0, r.h)), std::vector<bool>(size_t(std::max(0, r.w))));
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const int px = r.x + x, py = r.y + y;
            if (px < 0 || py < 0 || px >= p.Width() || py >= p.Height()) continue;
            const Rgb c = p.At(px, py);
            ink[size_t(y)][size_t(x)] =
                std::abs(Red(c) - Red(ground)) + std::abs(Green(c) - Green(ground)) + std::abs(Blue(c) - Blue(ground)) >
                90;
        }
    return ink;
}

} // namespace outside
