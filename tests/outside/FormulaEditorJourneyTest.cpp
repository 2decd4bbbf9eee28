// A formula typed in the editor as a person writes one, wrong before it is
// right: each press of 测试 names what is wrong on the result line and puts
// the keyboard where the fault lies (the source, a parameter cell, the
// horizontal lines), and the mended formula passes. Put on a pane, a formula
// of one's own shows, for the bar under the cross-hair, what that bar's
// prices give.
#include "driver/WindowSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

using namespace outside;

namespace {

// The editor's boxes as a person finds them: a parameter cell of the first
// row under its column's heading, the horizontal lines under theirs, the
// result line under the lines, and the source box.
enum class EditorBox
{
    FormulaName,
    Name,
    Max,
    Min,
    Default,
    Lines,
    Result,
    Source
};

// One attempt: what stands in the first parameter row, the horizontal lines
// and the source when 测试 is pressed, and what the editor answers. An empty
// `says` is any compiler message but the pass.
struct Attempt
{
    const char* what;
    const char* param[4]; // name, maximum, minimum, default
    const char* lines;
    const char* source;
    const char* says;
    EditorBox keyboard;
};

constexpr const char* kPassed = "测试通过！";

const Attempt kAttempts[] = {
    {"no source", {"", "", "", ""}, "", "", "公式内容不能为空。", EditorBox::Source},
    {"no output line", {"", "", "", ""}, "", "A:=CLOSE;", "公式没有输出线。", EditorBox::Source},
    {"default above the maximum",
     {"N", "100", "1", "200"},
     "",
     "MA1:MA(CLOSE,N);",
     "缺省值必须在最小值和最大值之间。",
     EditorBox::Default},
    {"name starting with a digit",
     {"2N", "100", "1", "20"},
     "",
     "MA1:MA(CLOSE,N);",
     "参数名必须以字母开头。",
     EditorBox::Name},
    {"name of a keyword",
     {"CLOSE", "100", "1", "20"},
     "",
     "MA1:MA(CLOSE,N);",
     "参数名与函数、关键字或其他参数重名。",
     EditorBox::Name},
    {"lines parted by a comma",
     {"N", "100", "1", "20"},
     "20,80",
     "MA1:MA(CLOSE,N);",
     "水平线位置只能是数字，用分号隔开。",
     EditorBox::Lines},
    {"unclosed bracket", {"N", "100", "1", "20"}, "20;80", "MA1:MA(CLOSE,N", "", EditorBox::Source},
    // "m" is the beginning of a period's word ("min1"): a line may not be named so.
    {"line named like a period",
     {"N", "100", "1", "20"},
     "20;80",
     "M:MA(CLOSE,N);",
     "输出线名称与周期同名",
     EditorBox::Source},
    {"mended", {"N", "100", "1", "20"}, "20;80", "MA1:MA(CLOSE,N);", kPassed, EditorBox::Source},
};

// The number a text of the chart gives after its prefix ("hlm:2428.18",
// or a data box's value line), or nothing.
std::optional<double> Number(const std::string& text, const std::string& prefix = {})
{
    if (text.rfind(prefix, 0) != 0 || text.size() == prefix.size()) return std::nullopt;
    const std::string rest = text.substr(prefix.size());
    if (rest.find_first_not_of("0123456789.-") != std::string::npos) return std::nullopt;
    return std::strtod(rest.c_str(), nullptr);
}

// The value line of the chart's data box under its label.
std::optional<double> BoxValue(const Census& c, const std::string& label)
{
    const auto l = c.Text(label, kChart);
    if (!l) return std::nullopt;
    for (const CensusText& t : c.TextsContaining(".", kChart))
        if (t.rect.x == l->rect.x && t.rect.y == l->rect.Bottom()) return Number(t.text);
    return std::nullopt;
}

// The value a pane's title shows for a line of that name.
std::optional<double> TitleValue(const Census& c, const std::string& line)
{
    for (const CensusText& t : c.TextsContaining(line + ":", kChart))
        if (const auto v = Number(t.text, line + ":")) return v;
    return std::nullopt;
}

constexpr EditorBox kParamCells[4] = {EditorBox::Name, EditorBox::Max, EditorBox::Min, EditorBox::Default};

// The topmost window of the class inside the dialog below the label
// `heading` (or the label that begins with it, when `prefix`), in the
// label's column. The result line's messages begin with words of the
// headings ("缺省值必须…", "水平线位置只能…"): a heading is matched whole,
// or by a beginning no message has.
const CensusWindow* Under(const Census& c, const CensusWindow& dlg, const std::string& cls, const std::string& heading,
                          bool prefix = false)
{
    const CensusWindow* label = nullptr;
    for (const CensusWindow* w : c.FindAll("QLabel"))
        if ((prefix ? w->text.rfind(heading, 0) == 0 : w->text == heading) && c.Within(*w, dlg)) label = w;
    if (!label) return nullptr;
    const int x = label->rect.x + 2;
    const CensusWindow* found = nullptr;
    for (const CensusWindow* w : c.FindAll(cls))
        if (c.Within(*w, dlg) && w->rect.y > label->rect.y && w->rect.x <= x && x < w->rect.Right() &&
            (!found || w->rect.y < found->rect.y))
            found = w;
    return found;
}

const CensusWindow* Locate(const Census& c, EditorBox box)
{
    const CensusWindow* dlg = c.Find(kFormulaEditor);
    if (!dlg) return nullptr;
    switch (box) {
    case EditorBox::FormulaName: {
        // The box right of its label, on the label's line.
        const CensusWindow* label = nullptr;
        for (const CensusWindow* w : c.FindAll("QLabel"))
            if (w->text == "公式名称：" && c.Within(*w, *dlg)) label = w;
        if (!label) return nullptr;
        const int y = label->rect.CenterY();
        const CensusWindow* found = nullptr;
        for (const CensusWindow* w : c.FindAll("QLineEdit"))
            if (c.Within(*w, *dlg) && w->rect.y <= y && y < w->rect.Bottom() && w->rect.x >= label->rect.Right() &&
                (!found || w->rect.x < found->rect.x))
                found = w;
        return found;
    }
    case EditorBox::Name: return Under(c, *dlg, "QLineEdit", "参数名");
    case EditorBox::Max: return Under(c, *dlg, "QLineEdit", "最大");
    case EditorBox::Min: return Under(c, *dlg, "QLineEdit", "最小");
    case EditorBox::Default: return Under(c, *dlg, "QLineEdit", "缺省");
    case EditorBox::Lines: return Under(c, *dlg, "QLineEdit", "水平线位置（", true);
    case EditorBox::Result: {
        const CensusWindow* lines = Under(c, *dlg, "QLineEdit", "水平线位置（", true);
        if (!lines) return nullptr;
        const CensusWindow* found = nullptr;
        for (const CensusWindow* w : c.FindAll("QLabel"))
            if (c.Within(*w, *dlg) && w->rect.x == lines->rect.x && w->rect.y > lines->rect.y &&
                (!found || w->rect.y < found->rect.y))
                found = w;
        return found;
    }
    case EditorBox::Source:
        for (const CensusWindow* w : c.FindAll("QTextEdit"))
            if (c.Within(*w, *dlg)) return w;
        return nullptr;
    }
    return nullptr;
}

} // namespace

class FormulaEditorJourney : public WindowJourney
{
protected:
    // Types the text over what the box holds (an empty text clears it),
    // until a line box shows it.
    bool Fill(EditorBox box, const std::string& text)
    {
        // The place is copied: the census it was read from is replaced while
        // the keys go in.
        Rect at;
        if (!WaitUntil([&](const Census& c) {
                const CensusWindow* w = Locate(c, box);
                if (w) at = w->rect;
                return w != nullptr;
            }))
            return false;
        TypeInto(at, text);
        if (text.empty()) screen.Key("BackSpace");
        // The census tells no rich text box's text: the keys reach the source
        // box in order, before the click on 测试 that follows them.
        if (box == EditorBox::Source) return true;
        return WaitUntil([&](const Census& c) {
            const CensusWindow* w = Locate(c, box);
            return w && w->text == text;
        });
    }

    // A new formula written in the editor (from the formula manager of the
    // tools menu), passed by 测试 and kept, then put on the chart's sub-pane
    // from the chart menu's list of formulas.
    void WriteAndShow(const Rect& chart, const std::string& name, const std::string& source)
    {
        ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
        ASSERT_TRUE(ClickText("新增公式"));
        ASSERT_TRUE(WaitWindow(kFormulaEditor));
        ASSERT_TRUE(Fill(EditorBox::FormulaName, name)) << census.Dump();
        ASSERT_TRUE(Fill(EditorBox::Source, source));
        ASSERT_TRUE(ClickControl(kFormulaEditorTest));
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* result = Locate(c, EditorBox::Result);
            return result && result->text == kPassed;
        })) << "the test did not pass the formula";
        ASSERT_TRUE(ClickControl(kFormulaEditorOk));
        ASSERT_TRUE(WaitGone(kFormulaEditor)) << "the editor did not take the formula";
        ASSERT_TRUE(ClickControl(kFormulaManagerClose));
        ASSERT_TRUE(WaitGone(kFormulaManager));

        ASSERT_TRUE(RightClickForMenu(chart.x + chart.w / 3, chart.y + chart.h / 3, "指标列表"));
        ASSERT_TRUE(ChooseDrawn({"指标列表"}));
        std::vector<CensusText> items;
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            items = c.TextsContaining(name, kDrawnMenu);
            return !items.empty();
        })) << "the list does not offer the new formula";
        ClickAt(items.front().rect);
    }
};

TEST_F(FormulaEditorJourney, TheTestNamesWhatIsWrongAndWhereUntilTheMendedFormulaPasses)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChooseMenu({"工具(O)", "指标管理"}));
    ASSERT_TRUE(ClickText("新增公式"));
    ASSERT_TRUE(WaitWindow(kFormulaEditor));

    std::string last;
    for (const Attempt& a : kAttempts) {
        SCOPED_TRACE(a.what);
        for (int c = 0; c < 4; ++c) ASSERT_TRUE(Fill(kParamCells[c], a.param[c])) << census.Dump();
        ASSERT_TRUE(Fill(EditorBox::Lines, a.lines));
        ASSERT_TRUE(Fill(EditorBox::Source, a.source));
        ASSERT_TRUE(ClickControl(kFormulaEditorTest));
        // The answer of this press: a line other than the one before (each
        // attempt is answered differently from the one before it).
        std::string said;
        const bool answered = WaitUntil([&](const Census& c) {
            const CensusWindow* result = Locate(c, EditorBox::Result);
            const CensusWindow* focus = c.Focused();
            if (!result || result->text.empty() || result->text == last || !focus) return false;
            said = result->text;
            return focus == Locate(c, a.keyboard);
        });
        EXPECT_TRUE(answered) << "the result line says '" << said << "'; the keyboard is elsewhere: " << census.Dump();
        if (*a.says)
            EXPECT_EQ(said, a.says);
        else
            EXPECT_NE(said, kPassed);
        last = said;
    }
    SavePicture("mended");
}

// A formula of the person's own on a sub-pane: with the cross-hair on a bar
// back in history, its lines' values in the pane's title are those computed
// from the bar's high and low that the data box shows.
TEST_F(FormulaEditorJourney, AFormulaOfOnesOwnReadsTheBarUnderTheCrossHair)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_NO_FATAL_FAILURE(WriteAndShow(*chart, "HLBAR", "HLM:(HIGH+LOW)/2;HLR:HIGH-LOW;"));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return TitleValue(c, "hlm") && TitleValue(c, "hlr"); }))
        << "the pane does not draw the new formula";

    // The cross-hair on, then a few bars back, where the quotes change nothing.
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 4));
    for (int i = 0; i < 4; ++i) screen.Key("Left");
    double high = 0, low = 0, middle = 0, range = 0;
    const bool agree = WaitUntil([&](const Census& c) {
        const auto h = BoxValue(c, "最高"), l = BoxValue(c, "最低");
        const auto m = TitleValue(c, "hlm"), r = TitleValue(c, "hlr");
        if (!h || !l || !m || !r) return false;
        high = *h, low = *l, middle = *m, range = *r;
        // Both shown to two decimals: the middle may round half a cent.
        return std::fabs(middle - (high + low) / 2) < 0.006 && std::fabs(range - (high - low)) < 0.006;
    });
    SavePicture("cross-hair");
    EXPECT_TRUE(agree) << "the box shows high " << high << " and low " << low << ", the title hlm " << middle
                       << " and hlr " << range;
}

namespace {

// Functions that look at every bar from the first one the chart holds:
// the count of bars so far, the running extremes and sum (length 0), the
// bars since the running high, and the first bar's close.
// A constant line comes first, for a person to hide and show.
constexpr const char* kWholeHistory = "ONE:1;"
                                      "CNT:BARSCOUNT(CLOSE);"
                                      "HH:HHV(HIGH,0);"
                                      "LL:LLV(LOW,0);"
                                      "AVC:SUM(CLOSE,0)/CNT;"
                                      "HHB:HHVBARS(HIGH,0);"
                                      "FST:REFBEGIN(CLOSE,0);";

// What the whole-history lines give at bar `at` of the dealer's bars when
// the chart's first bar is `first`, worked out as a person would.
struct WholeHistory
{
    double count = 0, high = 0, low = 0, mean = 0, barsSinceHigh = 0, firstClose = 0;
};

WholeHistory WorkOut(const std::vector<DemoDealer::Bar>& bars, size_t first, size_t at)
{
    WholeHistory w;
    w.count = double(at - first + 1);
    float high = float(bars[first].high);
    size_t highAt = first;
    double low = bars[first].low, sum = 0;
    for (size_t i = first; i <= at; ++i) {
        // The running high is kept in single precision; an equal high later
        // does not move it.
        if (float(bars[i].high) > high) high = float(bars[i].high), highAt = i;
        low = std::min(low, bars[i].low);
        sum += bars[i].close;
    }
    w.high = high;
    w.low = low;
    w.mean = sum / w.count;
    w.barsSinceHigh = double(at - highAt);
    w.firstClose = bars[first].close;
    return w;
}

} // namespace

namespace {

// The check box's outline on the dark skin.
constexpr Rgb kBoxInk = 0xC8C8C8;

// The texts of a sub-pane's title row: the formula's name and its lines'
// values (or bare names); and the left edge of the pane's price axis, the
// nearest of the numbers the pane shows right of the name, below its row.
struct TitleRow
{
    std::vector<CensusText> texts;
    int axisLeft = 0;
};

std::optional<TitleRow> ReadTitleRow(const Census& c, const std::string& formula, const std::vector<std::string>& lines)
{
    const auto name = c.Text(formula, kChart);
    if (!name) return std::nullopt;
    TitleRow row;
    row.texts.push_back(*name);
    for (const CensusText& t : c.Texts()) {
        for (const std::string& l : lines)
            if (t.text == l || t.text.rfind(l + ":", 0) == 0) row.texts.push_back(t);
        if (t.rect.y > name->rect.y && t.rect.y < name->rect.y + 100 && t.rect.x > name->rect.x + 100 &&
            Number(t.text) && c.ById(t.window) && c.ById(t.window)->cls == kChart &&
            (!row.axisLeft || t.rect.x < row.axisLeft))
            row.axisLeft = t.rect.x;
    }
    if (!row.axisLeft) return std::nullopt;
    return row;
}

} // namespace

// A formula of whole-history functions written in the editor and put on a
// sub-pane. In the program's window as it first opens on a bare screen
// (1280 px wide; a window manager makes it the screen's width) its six
// values do not fit the pane's title beside the quote board: the title
// stays one row at the pane's top and nothing of it passes into the price
// axis. Each value has its check box, which a click on the value empties
// as it hides the line. With the chart maximised, for a bar back in
// history under the cross-hair and for the newest bar, the title shows
// what the dealer's bars from the chart's first bar up to that bar give.
TEST_F(FormulaEditorJourney, WholeHistoryFunctionsReadEveryBarFromTheChartsFirst)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_NO_FATAL_FAILURE(WriteAndShow(*chart, "WHOLE", kWholeHistory));
    const std::vector<std::string> names = {"cnt", "hh", "ll", "avc", "hhb", "fst"};

    TitleRow row;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const auto r = ReadTitleRow(c, "WHOLE", {"one", "cnt", "hh", "ll", "avc", "hhb", "fst"});
        if (!r || r->texts.size() < 3) return false;
        row = *r;
        return true;
    })) << "the pane does not show the formula's title";
    SavePicture("title");
    for (const CensusText& t : row.texts) {
        EXPECT_EQ(t.rect.y, row.texts.front().rect.y) << "'" << t.text << "' is not on the title's row";
        EXPECT_LE(t.rect.h, 13) << "'" << t.text << "' is more than one row high";
        EXPECT_LE(t.rect.Right(), row.axisLeft) << "'" << t.text << "' passes into the price axis";
    }

    // Each value carries its check box, ticked while its line shows; a click
    // on the value hides the line: the box empties and the value reads
    // "---"; a second click shows it again.
    const auto count = std::find_if(row.texts.begin(), row.texts.end(),
                                    [](const CensusText& t) { return t.text.rfind("one:", 0) == 0; });
    ASSERT_NE(count, row.texts.end());
    const Rect value = count->rect, box{value.x - 11, value.y + 2, 10, 10};
    const auto ticked = [&](const Picture& p) { return p.Count(box, 0x1E90FF, 60) >= 3; };
    const auto boxed = [&](const Picture& p) { return p.Count(box, kBoxInk, 40) >= 12; };
    Picture shot;
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return boxed(p) && ticked(p); }, shot))
        << "no ticked check box left of '" << count->text << "' at " << Box(box);
    ClickAt(value);
    EXPECT_TRUE(WaitUntil([](const Census& c) { return c.Text("one:---", kChart).has_value(); }))
        << "a click on the value does not hide its line";
    EXPECT_TRUE(WaitScreen([&](const Picture& p) { return boxed(p) && !ticked(p); }, shot))
        << "the hidden line's check box is not empty";
    SavePicture("line-hidden");

    // Maximised, the chart has room for every value, and the hidden line
    // stays hidden across the resize.
    screen.Key("F7");
    Rect wide;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* host = c.Find(kChart);
        if (!host || host->rect.w < chart->w + 200 || !c.Text("one:---", kChart)) return false;
        wide = host->rect;
        for (const std::string& n : names)
            if (!TitleValue(c, n)) return false;
        return true;
    })) << "the maximised chart does not show every line's value with the hidden one hidden";
    SavePicture("maximised");

    // The cross-hair a few bars back, where the quotes change nothing.
    ASSERT_TRUE(ActivateChartAt(wide.x + wide.w / 3, wide.y + wide.h / 4));
    for (int i = 0; i < 4; ++i) screen.Key("Left");
    std::vector<DemoDealer::Bar> bars;
    std::string seen;
    const bool agree = WaitUntil([&](const Census& c) {
        const auto open = BoxValue(c, "开盘"), high = BoxValue(c, "最高"), low = BoxValue(c, "最低"),
                   close = BoxValue(c, "收盘");
        std::optional<double> shown[6];
        for (size_t i = 0; i < 6; ++i) shown[i] = TitleValue(c, names[i]);
        if (!open || !high || !low || !close) return false;
        for (const auto& v : shown)
            if (!v) return false;
        if (bars.empty()) bars = dealer->NewestBars("XAUUSD", 5, 5000);
        // The bar under the cross-hair among the dealer's, by its prices.
        std::optional<size_t> at;
        for (size_t i = 0; i < bars.size(); ++i)
            if (std::fabs(bars[i].open - *open) < 0.006 && std::fabs(bars[i].high - *high) < 0.006 &&
                std::fabs(bars[i].low - *low) < 0.006 && std::fabs(bars[i].close - *close) < 0.006)
                at = i;
        seen = "box " + std::to_string(*open) + " " + std::to_string(*high) + " " + std::to_string(*low) + " " +
            std::to_string(*close) + ", title";
        for (const auto& v : shown) seen += " " + std::to_string(*v);
        const double count = *shown[0];
        if (!at || count < 1 || count > double(*at + 1)) return false;
        const WholeHistory w = WorkOut(bars, *at + 1 - size_t(count), *at);
        seen += "; from the dealer's bars: " + std::to_string(w.count) + " " + std::to_string(w.high) + " " +
            std::to_string(w.low) + " " + std::to_string(w.mean) + " " + std::to_string(w.barsSinceHigh) + " " +
            std::to_string(w.firstClose);
        return std::fabs(*shown[1] - w.high) < 0.006 && std::fabs(*shown[2] - w.low) < 0.006 &&
            std::fabs(*shown[3] - w.mean) < 0.006 && *shown[4] == w.barsSinceHigh &&
            std::fabs(*shown[5] - w.firstClose) < 0.006;
    });
    SavePicture("cross-hair");
    EXPECT_TRUE(agree) << seen;

    // Without the cross-hair the title follows the newest bar, which the
    // quotes keep moving: at a quiet moment it shows what all the dealer's
    // bars from the chart's first give.
    screen.Key("Escape");
    const bool newest = WaitUntil([&](const Census& c) {
        if (BoxValue(c, "最高")) return false; // the cross-hair is still on
        std::optional<double> shown[6];
        for (size_t i = 0; i < 6; ++i)
            if (!(shown[i] = TitleValue(c, names[i]))) return false;
        bars = dealer->NewestBars("XAUUSD", 5, 5000);
        const double count = *shown[0];
        if (bars.empty() || count < 1 || count > double(bars.size())) return false;
        const WholeHistory w = WorkOut(bars, bars.size() - size_t(count), bars.size() - 1);
        seen = "title";
        for (const auto& v : shown) seen += " " + std::to_string(*v);
        seen += "; from the dealer's bars: " + std::to_string(w.high) + " " + std::to_string(w.low) + " " +
            std::to_string(w.mean) + " " + std::to_string(w.barsSinceHigh) + " " + std::to_string(w.firstClose);
        return std::fabs(*shown[1] - w.high) < 0.006 && std::fabs(*shown[2] - w.low) < 0.006 &&
            std::fabs(*shown[3] - w.mean) < 0.006 && *shown[4] == w.barsSinceHigh &&
            std::fabs(*shown[5] - w.firstClose) < 0.006;
    });
    SavePicture("newest");
    EXPECT_TRUE(newest) << seen;

    // The hidden line is still hidden after the maximised chart took in the
    // bars of its width; a click shows it again.
    const auto hidden = WaitText("one:---", kChart);
    ASSERT_TRUE(hidden) << "the hidden line came back by itself";
    ClickAt(hidden->rect);
    EXPECT_TRUE(WaitUntil([](const Census& c) { return c.TextsContaining("one:1", kChart).size() == 1; }))
        << "a second click does not show the line again";
}
JOURNEY_UNDER_WINDOW_MANAGER(FormulaEditorJourney, WholeHistoryFunctionsReadEveryBarFromTheChartsFirst);

// The same person on a laptop, its screen 1280 x 800.
class FormulaOnALaptopJourney : public FormulaEditorJourney
{
public:
    FormulaOnALaptopJourney() { UseScreen(1280, 800); }
};

// The chart menu's list of every formula, longer than the screen is high,
// runs on in columns; on a laptop's screen the columns share its width, so
// that a formula of one's own, named late in the alphabet, is within reach
// and goes on the pane.
TEST_F(FormulaOnALaptopJourney, TheListOfFormulasKeepsEveryFormulaWithinReach)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_NO_FATAL_FAILURE(WriteAndShow(*chart, "WHOLE", "ONE:1;"));
    EXPECT_TRUE(WaitUntil([](const Census& c) { return c.Text("WHOLE", kChart) && TitleValue(c, "one"); }))
        << "the pane does not draw the formula chosen from the list";

    ASSERT_TRUE(RightClickForMenu(chart->x + chart->w / 3, chart->y + chart->h / 3, "指标列表"));
    ASSERT_TRUE(ChooseDrawn({"指标列表"}));
    std::vector<CensusText> items;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        items = c.TextsContaining("WHOLE", kDrawnMenu);
        if (items.empty()) return false;
        items.clear();
        for (const CensusText& t : c.Texts())
            if (c.ById(t.window) && c.ById(t.window)->cls == kDrawnMenu) items.push_back(t);
        return true;
    }));
    SavePicture("list");
    // Each item begins well inside the screen, where its formula's name shows
    // (a long description may be cut at its column's edge).
    for (const CensusText& t : items)
        EXPECT_LE(t.rect.x + 100, screen.Width())
            << "'" << t.text << "' begins at the screen's edge or past it, at " << Box(t.rect);
    screen.Key("Escape");
}
JOURNEY_UNDER_WINDOW_MANAGER(FormulaOnALaptopJourney, TheListOfFormulasKeepsEveryFormulaWithinReach);
