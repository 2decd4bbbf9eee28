// Steps of a person at the quote board and the chart beside it: logging in,
// turning the board's tiles into its list through the board's own menu,
// finding the list's titles and rows, clicking into a view, and reading which
// view the program gives the keys to and which product the chart shows.
#pragma once

#include "driver/Journey.h"

#include <string>
#include <vector>

namespace outside {

class BoardJourney : public Journey
{
protected:
    // Starts the program and logs the demo account in; on a first start the
    // first-use questions are answered.

    // A right click on a tile and "报价列表" from the board's menu; true once
    // the list shows its rows.
    bool ShowBoardList();
    // The board's list window in the last census (null when not shown).
    const CensusWindow* BoardList() const;
    // The list's title cell with the text (in the last census).
    std::optional<CensusText> ListTitle(const std::string& title) const;
    // The texts of the list's first column below its titles, top to bottom.
    std::vector<CensusText> ListNames() const;
    // The texts of the list's column with the title, below its title, top to
    // bottom (a text belongs to the column its middle lies in).
    std::vector<CensusText> ListColumn(const std::string& title) const;
    // The column editor opened from the main menu (the list has the keys),
    // each named column taken from those on offer, and confirmed; true once
    // the editor is gone.
    bool AddColumns(const std::vector<std::string>& names);
    // The list's sort mark ("↑" or "↓") where the census places it.
    std::optional<CensusText> SortMark() const;
    // The title whose cell holds the sort mark ("" when none shows).
    std::string SortedTitle() const;
    // Waits until the list shows at least `rows` products, settled in its order.
    bool WaitListRows(size_t rows);
    // The names in the list now (after a fresh look).
    std::vector<std::string> ListNameTexts();

    // A click into the chart's drawing, away from its buttons.
    bool ClickChart();
    // The kind of the view that takes the keys (1 board, 2 chart; -1 none).
    int ActiveViewKind();
    // The product named on the chart's product button.
    std::string ChartProduct();
    // The chart's period button ("日线" and the like in the K-line, "分时图"
    // in the time-sharing chart).
    std::string ChartPeriod();
    // The open pop-up menu of the program (its painted items) or null.
    const CensusWindow* OpenMenu() const;

    // The board's block tab with the name, clicked as a person does.
    bool ClickBoardTab(const std::string& name);
    // The list's row that stands out in the selection's colour: the name of
    // the only row whose ground differs from every other row's ("" when no
    // row or more than one does). The name's place is given in `row`.
    std::string FocusedRow(Rect* row = nullptr);
    // The tiles showing one of the names, in reading order (row by row,
    // left to right).
    std::vector<CensusText> TileNames(const std::vector<std::string>& names) const;
    // Waits until at least `count` tiles show the names, settled in their
    // order: the prices on them moved while the order stayed.
    bool WaitTiles(const std::vector<std::string>& names, size_t count);
    // The name on the tile framed as the selected one ("" when none is), its
    // frame's place in `frame`.
    std::string SelectedTile(const std::vector<std::string>& names, Rect* frame = nullptr);

    // The pixels of r that stand out from its commonest colour (the strokes
    // of a text on its ground), indexed [y][x] from r's corner.
    static std::vector<std::vector<bool>> Ink(const Picture& p, const Rect& r);
    // The colour a text in r is written in: of its pixels, the one that
    // stands out most from the commonest (its ground), where the glyph
    // covers a pixel whole.
    static Rgb InkColour(const Picture& p, const Rect& r);
};

} // namespace outside
