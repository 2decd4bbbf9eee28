/*
 * Drives and reads the quote board, its list, its tiles and the chart on behalf of the tests.
 * Clicks and keys go out through the screen; what comes back is read from the shared census of
 * windows and painted texts, or from captured pixels where colour is the only evidence. The const
 * readers use the census as it stands, so a fresh look or a wait must come before them, while the
 * chart readers and the row and tile finders look anew themselves. Columns have no handles of
 * their own: cells are matched to a title by position.
 */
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

// A grid counts only if it lies within the quote board, as other windows may use the same class.
// The pointer belongs to the present census, so ask again after each new look.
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
    // Names share the title's exact left edge. With a title from y 100 to a bottom of 120, cells
    // count from y 118 on, which leaves the title itself out. The order is the census's own;
    // nothing is sorted here.
    for (const CensusText& t : census.TextsIn(list->rect))
        if (t.window == list->id && t.rect.x == title->rect.x && t.rect.y >= title->rect.Bottom() - 2)
            names.push_back(t);
    return names;
}

std::vector<CensusText> BoardJourney::ListColumn(const std::string& title) const
{
    std::vector<CensusText> cells;
    const CensusWindow* list = BoardList();
    const auto head = ListTitle(title);
    if (!list || !head) return cells;
    // Cells are matched by their centre, so the column's alignment does not matter. Under a title
    // from x 200 to 260 a centre at 230 belongs, while one at 260 falls to the next column.
    for (const CensusText& t : census.TextsIn(list->rect))
        if (t.window == list->id && t.rect.y >= head->rect.Bottom() - 2 && t.rect.CenterX() >= head->rect.x &&
            t.rect.CenterX() < head->rect.Right())
            cells.push_back(t);
    std::sort(cells.begin(), cells.end(), [](const CensusText& a, const CensusText& b) { return a.rect.y < b.rect.y; });
    return cells;
}

bool BoardJourney::AddColumns(const std::vector<std::string>& names)
{
    if (!ChooseMenu({"工具(O)", "栏目设置"}) || !WaitPlaced(kColumnEditor)) return false;
    // The chosen list stands left of the offered one.
    auto chosen = [&](const Census& c, const std::string& name) {
        const auto lists = c.FindAll(kColumnLists);
        if (lists.size() < 2) return false;
        const CensusWindow* left = lists[0]->rect.x < lists[1]->rect.x ? lists[0] : lists[1];
        for (const CensusText& t : c.TextsEqual(name, kColumnLists))
            if (t.window == left->id) return true;
        return false;
    };
    for (const std::string& name : names) {
        if (!ClickText(name, kColumnLists) || !ClickButton("添加<-")) return false;
        // Each name must show in the left list before the next is clicked, so one addition is
        // finished before another begins. A failure on the way returns with the editor still open.
        if (!WaitUntil([&](const Census& c) { return chosen(c, name); })) return false;
    }
    return ClickButton("确定") && WaitGone(kColumnEditor);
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
    // The sorted title is the one on the titles' line whose width holds the mark's left edge. The
    // mark is skipped because it holds its own left edge and could be returned as the title.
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
    // Order and prices are kept from one poll to the next, so the first poll cannot succeed. For
    // example, poll one stores the names with a price of 1.10, poll two finds the same names and
    // 1.10 and waits on, and poll three sees 1.11 and ends. Without moving prices the wait runs
    // out.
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
        // Any change of order takes a new price baseline, so prices that differ only because rows
        // changed places do not count as movement.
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
    // An empty fact leaves -1, which stands for no known view.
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

bool BoardJourney::ClickBoardTab(const std::string& name) { return ClickText(name, kBlockBar); }

// The focused row is known by a ground colour that no other name has. Grounds A, A, B, A give the
// third row; all alike, or two unique ones, give an empty name. Fewer than three rows cannot show
// which ground is the odd one. Use the row's rectangle only when a name is returned, as it may be
// filled before a second unique ground is met.
std::string BoardJourney::FocusedRow(Rect* row)
{
    Look();
    const std::vector<CensusText> names = ListNames();
    if (names.size() < 3) return {};
    const Picture shot = screen.Capture();
    // The name's cell round its text: the text's strokes are the fewer pixels.
    std::vector<Rgb> grounds;
    for (const CensusText& t : names) grounds.push_back(shot.Commonest(Rect{t.rect.x - 3, t.rect.y, t.rect.w + 10, t.rect.h}));
    std::string focused;
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::count(grounds.begin(), grounds.end(), grounds[i]) != 1) continue;
        if (!focused.empty()) return {};
        focused = names[i].text;
        if (row) *row = names[i].rect;
    }
    return focused;
}

std::vector<CensusText> BoardJourney::TileNames(const std::vector<std::string>& names) const
{
    std::vector<CensusText> tiles;
    for (const CensusText& t : census.Texts()) {
        const CensusWindow* w = census.ById(t.window);
        const CensusWindow* board = census.Find(kTileBoard);
        if (!w || !board || !census.Within(*w, *board)) continue;
        if (std::find(names.begin(), names.end(), t.text) != names.end()) tiles.push_back(t);
    }
    // Tiles of one row share their name's line, give or take a pixel.
    std::sort(tiles.begin(), tiles.end(), [](const CensusText& a, const CensusText& b) {
        // Names at y 100 and 102 count as one row and go left to right; at 100 and 140 the upper
        // comes first. This needs the rows to lie well over 4 pixels apart.
        return std::abs(a.rect.y - b.rect.y) > 4 ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
    });
    return tiles;
}

bool BoardJourney::WaitTiles(const std::vector<std::string>& names, size_t count)
{
    std::vector<std::string> order, textsThen;
    // Works like the wait for list rows, but compares every text within the board, so any changed
    // text after the order has settled ends it.
    return WaitUntil([&](const Census& c) {
        std::vector<std::string> now, texts;
        for (const CensusText& t : TileNames(names)) now.push_back(t.text);
        if (const CensusWindow* board = c.Find(kTileBoard))
            for (const CensusText& t : c.TextsIn(board->rect)) texts.push_back(t.text);
        if (now.size() < count || now != order) {
            order = now;
            textsThen = texts;
            return false;
        }
        return texts != textsThen;
    });
}

std::string BoardJourney::SelectedTile(const std::vector<std::string>& names, Rect* frame)
{
    Look();
    const CensusWindow* board = census.Find(kTileBoard);
    if (!board) return {};
    const Picture shot = screen.Capture();
    // The selected tile's frame is drawn in the selection's orange (RGB 2B A3 F5).
    constexpr Rgb kSelectedFrame = 0x2BA3F5;
    // The box starts inside out, so the first matching pixel sets all four edges, and a right edge
    // still at -1 means none matched.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (int y = std::max(0, board->rect.y); y < std::min(shot.Height(), board->rect.Bottom()); ++y)
        for (int x = std::max(0, board->rect.x); x < std::min(shot.Width(), board->rect.Right()); ++x) {
            const Rgb c = shot.At(x, y);
            // The channel differences are summed: 4 off in each makes 12 and still matches, 13
            // does not.
            if (std::abs(Red(c) - Red(kSelectedFrame)) + std::abs(Green(c) - Green(kSelectedFrame)) +
                    std::abs(Blue(c) - Blue(kSelectedFrame)) > 12)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    // The edges are inclusive, hence the added one: columns 10 to 59 are 50 wide. The frame is
    // handed out even if no name lies wholly inside it.
    const Rect box{left, top, right - left + 1, bottom - top + 1};
    if (frame) *frame = box;
    for (const CensusText& t : TileNames(names))
        if (box.Contains(t.rect.x, t.rect.y) && box.Contains(t.rect.Right() - 1, t.rect.Bottom() - 1)) return t.text;
    return {};
}

std::vector<std::vector<bool>> BoardJourney::Ink(const Picture& p, const Rect& r)
{
    const Rgb ground = p.Commonest(r);
    // The grid has the rectangle's full size, indexed by row and then column. Pixels outside the
    // picture stay false, so rectangles of equal size give grids that can be compared cell by
    // cell.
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

Rgb BoardJourney::InkColour(const Picture& p, const Rect& r)
{
    const Rgb ground = p.Commonest(r);
    Rgb ink = ground;
    int most = -1;
    for (int y = std::max(0, r.y); y < std::min(p.Height(), r.Bottom()); ++y)
        for (int x = std::max(0, r.x); x < std::min(p.Width(), r.Right()); ++x) {
            const Rgb c = p.At(x, y);
            const int d =
                std::abs(Red(c) - Red(ground)) + std::abs(Green(c) - Green(ground)) + std::abs(Blue(c) - Blue(ground));
            // The pixel farthest from the ground wins, since the blended edges of strokes lie
            // nearer to it. Ties keep the first found, and a plain area gives back the ground
            // colour.
            if (d > most) {
                most = d;
                ink = c;
            }
        }
    return ink;
}

} // namespace outside
