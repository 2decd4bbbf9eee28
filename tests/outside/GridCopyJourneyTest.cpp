// What a person takes out of the lists: a row of the quote list copied with
// the keyboard lands on the clipboard as a pasting program reads it, the
// row's cells one field each, a tab between two, in the row's order; a cell
// of the positions list clicked and copied with the first keys pressed after
// the login lands there as it shows.
#include "driver/BoardSteps.h"
#include "driver/OrderSteps.h"

#include <algorithm>

using namespace outside;

namespace {

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out(1);
    for (char ch : s)
        if (ch == sep)
            out.emplace_back();
        else
            out.back() += ch;
    return out;
}

// The texts drawn on the list's line of the name, left to right.
std::vector<CensusText> RowTexts(const Census& c, const std::string& name)
{
    std::vector<CensusText> row;
    const auto at = c.Text(name, kGrid);
    if (!at) return row;
    for (const CensusText& t : c.Texts())
        if (t.window == at->window && t.rect.y == at->rect.y) row.push_back(t);
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.rect.x < b.rect.x; });
    return row;
}

std::string Shown(const std::vector<CensusText>& row)
{
    std::string s;
    for (const auto& t : row) s += " [" + t.text + "]";
    return s;
}

} // namespace

class GridCopy : public BoardJourney
{};

TEST_F(GridCopy, ACopiedQuoteRowIsItsCellsSeparatedByTabs)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();
    const std::vector<CensusText> rows = ListNames();
    ASSERT_GE(rows.size(), 3u) << census.Dump();

    // Two rows, one copied with each chord: the clipboard holds the row the
    // person selected last, not the one before.
    for (const auto& [row, chord] : {std::pair{rows[1], "ctrl+c"}, std::pair{rows[2], "ctrl+Insert"}}) {
        SCOPED_TRACE(chord);
        ClickAt(row.rect);
        ASSERT_TRUE(WaitUntil([&](const Census&) { return FocusedRow() == row.text; })) << census.Dump();
        std::vector<CensusText> shown;
        std::optional<std::string> copied;
        // Every text the row shows is a field, in the row's order; one line,
        // no line break after it.
        const auto matches = [&] {
            if (shown.empty() || !copied || copied->find('\n') != std::string::npos) return false;
            const std::vector<std::string> fields = Split(*copied, '\t');
            auto at = fields.begin();
            for (const CensusText& t : shown) {
                at = std::find(at, fields.end(), t.text);
                if (at == fields.end()) return false;
                ++at;
            }
            return true;
        };
        // The prices of the row move: the row is copied again until the
        // clipboard holds it as the screen shows it.
        EXPECT_TRUE(WaitUntil([&](const Census& c) {
            shown = RowTexts(c, row.text);
            screen.Key(chord);
            screen.Sync();
            copied = screen.ClipboardText(1000);
            return matches();
        })) << "the row is not on the clipboard as shown: "
            << copied.value_or("(nobody holds it)") << "\nshown:" << Shown(shown);
    }
}

JOURNEY_UNDER_WINDOW_MANAGER(GridCopy, ACopiedQuoteRowIsItsCellsSeparatedByTabs);

// The first keys after the login go where the person clicked. Fault seen:
// the first key press made the keyboard wizard's window, which gave the
// keyboard to the main window, and Ctrl+C in the positions list copied
// nothing.
class PositionCopy : public OrderJourney
{};

TEST_F(PositionCopy, TheFirstKeysAfterTheLoginCopyTheClickedCellOfAPosition)
{
    ASSERT_TRUE(StartAndLogIn());
    std::string product;
    ASSERT_FALSE(BuyThroughTicket(product).empty()) << census.Dump();
    const auto name = PositionRow(product);
    ASSERT_TRUE(name) << "the position is not listed: " << census.Dump();
    ClickAt(*name);
    std::optional<std::string> copied;
    EXPECT_TRUE(WaitUntil([&](const Census&) {
        screen.Key("ctrl+c");
        screen.Sync();
        copied = screen.ClipboardText(1000);
        return copied == product;
    })) << "the clipboard holds "
        << copied.value_or("(nobody holds it)") << " for " << product;
}

JOURNEY_UNDER_WINDOW_MANAGER(PositionCopy, TheFirstKeysAfterTheLoginCopyTheClickedCellOfAPosition);
