/*
 * Turns one census of the screen into the single facts a journey checks, such as a figure, a tab
 * title or a count of event lines. Most functions find an anchor first, a window by its class or a
 * label by its text, and then judge by rectangles what lies beside or under it. They work on the
 * census handed in and neither wait nor click, so a caller who wants a later state passes a newer
 * census. A missing anchor gives an empty result, null or -1. LanguageText reads a file of the
 * program's folder instead.
 */
#include "driver/Readings.h"

#include <cstdio>
#include <sstream>

namespace outside {

std::string Money(double v)
{
    char buf[32];
    // No thousands separator is added: 1234.5 gives "1234.50". A tiny negative amount keeps its
    // sign and gives "-0.00".
    std::snprintf(buf, sizeof(buf), "%.2f", v);
    return buf;
}

std::string PanelTab(const Census& c, const std::string& name)
{
    // The name alone or with its count: a wide panel also shows column
    // titles that start with a tab's name ("持仓单号").
    for (const CensusText& t : c.TextsContaining(name, kPositionsPanel))
        if (t.text == name || t.text.rfind(name + "(", 0) == 0) return t.text;
    return {};
}

std::string ValueRightOf(const Census& c, const std::string& label, const std::string& inClass)
{
    const auto at = c.Text(label, inClass);
    if (!at) return {};
    std::string best;
    // Starts beyond any screen position, so the first text that qualifies wins and nearer ones
    // then replace it. The line is matched by an equal top, so a value drawn one pixel higher or
    // lower than its label is not found.
    int bestX = 1 << 30;
    for (const CensusText& t : c.Texts())
        if (t.window == at->window && t.rect.y == at->rect.y && t.rect.x > at->rect.x && t.rect.x < bestX) {
            best = t.text;
            bestX = t.rect.x;
        }
    return best;
}

const CensusWindow* ControlRightOf(const Census& c, const std::string& label, const std::string& inClass)
{
    const CensusWindow* in = c.Find(inClass);
    if (!in) return nullptr;
    const CensusWindow* tag = nullptr;
    for (const CensusWindow& w : c.Windows())
        if (!tag && w.text == label && c.Within(w, *in) && &w != in) tag = &w;
    if (!tag) return nullptr;
    // A candidate starts at or past the label's right edge and spans the label's middle height, so
    // controls taller than the label still count. The leftmost of them is taken.
    const CensusWindow* best = nullptr;
    for (const CensusWindow& w : c.Windows())
        if (&w != tag && c.Within(w, *in) && w.rect.x >= tag->rect.Right() &&
            w.rect.Contains(w.rect.x, tag->rect.CenterY()) && (!best || w.rect.x < best->rect.x))
            best = &w;
    return best;
}

std::optional<Rect> ConnectionPicture(const Census& c, const std::string& linkText)
{
    const CensusWindow* bar = c.Find(kStatusBar);
    if (!bar) return std::nullopt;
    const auto link = c.TextsContaining(linkText, kStatusBar);
    if (link.empty()) return std::nullopt;
    // The text nearest to the link's right counts as the clock; with none there, the bar's right
    // edge takes its place.
    int clockX = bar->rect.Right();
    for (const CensusText& t : c.TextsIn(bar->rect))
        if (t.rect.x > link[0].rect.Right() && t.rect.x < clockX) clockX = t.rect.x;
    // The picture is not in the census as text, so its place is reckoned as the middle of the gap:
    // a link ending at 900 and a clock at 1000 give 950, and the square runs from 946, 8 pixels
    // wide.
    const int x = (link[0].rect.Right() + clockX) / 2;
    return Rect{x - 4, bar->rect.CenterY() - 4, 8, 8};
}

// Takes the first window with text whose top lies 0 to 39 pixels below a text box of the dialog:
// under a box ending at 200, tops from 200 to 239 count.
std::string PasswordErrorLine(const Census& c, const std::string& dialogClass)
{
    const CensusWindow* dialog = c.Find(dialogClass);
    if (!dialog) return {};
    for (const CensusWindow* box : c.FindAll(kTextBox))
        if (c.Within(*box, *dialog))
            for (const CensusWindow& w : c.Windows())
                if (c.Within(w, *dialog) && w.rect.y >= box->rect.Bottom() && !w.text.empty() &&
                    w.rect.y < box->rect.Bottom() + 40)
                    return w.text;
    return {};
}

std::string StatusBarEvent(const Census& c)
{
    const CensusWindow* bar = c.Find(kStatusBar);
    if (!bar) return {};
    // The event's time and its text are drawn on their own, in the bar's left half.
    std::string line;
    for (const CensusText& t : c.TextsIn({bar->rect.x, bar->rect.y, bar->rect.w / 2, bar->rect.h}))
        if (c.ById(t.window) && c.Within(*c.ById(t.window), *bar)) line += (line.empty() ? "" : " ") + t.text;
    return line;
}

int EventLinesNaming(const Census& c, const std::string& number)
{
    // The list is the grid headed 内容; a line's content names its number
    // after the product ("EURJPY #9001 开仓").
    const auto header = c.Text("内容", kPanelGrid);
    if (!header) return -1;
    const std::string mark = "#" + number;
    int lines = 0;
    for (const CensusText& t : c.Texts()) {
        // The character after the number must be a space or the text's end, or "#900" would also
        // count the lines of "#9001".
        const size_t at = t.text.find(mark);
        if (t.window == header->window && at != std::string::npos &&
            (at + mark.size() == t.text.size() || t.text[at + mark.size()] == ' '))
            ++lines;
    }
    return lines;
}

std::string LanguageText(const Program& program, const std::string& table, unsigned id)
{
    std::istringstream in(program.ReadFile("lang/" + table));
    // The tab belongs to the key, so number 12 does not match the line of 123.
    const std::string key = std::to_string(id) + "\t";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    }
    return {};
}

std::string Listed(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) out += "\n  " + t;
    return out;
}

} // namespace outside
