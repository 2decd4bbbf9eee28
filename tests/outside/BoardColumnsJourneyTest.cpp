// The quote list's further columns as a person adds them, through the column
// editor and the list's own menu: each one shows on the list (scrolled to,
// where the list is narrower than its columns) with every row's figure
// written as its column writes it and in its colour: the day's moves against
// the previous close in the rise and fall colours, the plain figures in the
// list's text colour. And the names as the first title's clicks turn them.
#include "driver/BoardSteps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>

using namespace outside;

namespace {

constexpr Rgb kGrey = 0x7F7F7F;

// A skin's colours of the list's texts: its text colour, the colour of a
// figure that did not move, the rise and the fall colours.
struct Skin
{
    const char* scheme;
    Rgb text, unchanged, rise, fall;
};
constexpr Skin kBlackSkin{"黑色", 0xD6D6D6, 0xC7D1D7, 0x3A9920, 0xCC3131};
constexpr Skin kWhiteSkin{"白色", 0x333333, 0x333333, 0x2E9622, 0xD73232};

enum class Shade
{
    Light,
    Grey,
    Rise,
    Fall
};

const char* ShadeName(Shade k)
{
    switch (k) {
    case Shade::Light: return "text colour";
    case Shade::Grey: return "grey";
    case Shade::Rise: return "rise colour";
    case Shade::Fall: return "fall colour";
    }
    return "?";
}

int Distance(Rgb a, Rgb b)
{
    return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}

// The nearest of the skin's colours; the text colour and the colour of an
// unchanged figure are too near each other to tell apart in a glyph's pixels.
Shade Classify(Rgb c, const Skin& skin)
{
    const std::pair<Rgb, Shade> palette[] = {{skin.text, Shade::Light},
                                             {skin.unchanged, Shade::Light},
                                             {kGrey, Shade::Grey},
                                             {skin.rise, Shade::Rise},
                                             {skin.fall, Shade::Fall}};
    Shade best = Shade::Light;
    int nearest = 1 << 30;
    for (const auto& [colour, kind] : palette) {
        const int d = Distance(c, colour);
        if (d < nearest) {
            nearest = d;
            best = kind;
        }
    }
    return best;
}

// A day's move against the previous close, at the product's own digits: a
// few points of a five-digit pair are a move.
Shade MoveShade(double value, double previousClose, int digits)
{
    const double step = std::pow(10.0, -(digits + 1));
    if (previousClose < step) return Shade::Grey;
    if (value - previousClose > step) return Shade::Rise;
    if (value - previousClose < -step) return Shade::Fall;
    return Shade::Light;
}

// A percentage's colour by its text: a minus falls, zeros stay, else it rises.
Shade SignShade(const std::string& text)
{
    if (!text.empty() && text[0] == '-') return Shade::Fall;
    return text.find_first_of("123456789") == std::string::npos ? Shade::Light : Shade::Rise;
}

int Decimals(const std::string& price)
{
    const size_t point = price.find('.');
    return point == std::string::npos ? 0 : int(price.size() - point - 1);
}

const std::regex kPrice(R"(\d+(\.\d+)?)");
const std::regex kSigned(R"(-?\d+(\.\d+)?)");
const std::regex kPercent(R"(-?\d+\.\d\d%)");
const std::regex kWhole(R"(\d+)");
const std::regex kTime(R"(\d{4}-\d{1,2}-\d{1,2} \d\d:\d\d:\d\d)");

} // namespace

TEST_F(BoardJourney, ColumnsAddedToTheQuoteListShowEveryRowsFigureInItsColour)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();
    ASSERT_TRUE(WaitListRows(5));
    ClickAt(ListNames()[0].rect);
    const std::string selected = ListNames()[0].text;

    const std::vector<std::string> added = {"昨收", "最新价", "开盘", "最高", "最低",
                                            "涨跌", "涨幅",   "振幅", "序号", "时间"};
    ASSERT_TRUE(AddColumns(added));
    // The two swap columns from the list's own menu.
    for (const char* item : {"卖出利息", "买入利息"}) {
        Look();
        ASSERT_TRUE(ListTitle("名称")) << census.Dump();
        RightClickAt(ListTitle("名称")->rect);
        ASSERT_TRUE(ChoosePopup(item));
        ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() == nullptr; }));
    }
    // The list's titles of those columns (the editor names the change rate
    // for short).
    std::vector<std::string> columns = added;
    std::replace(columns.begin(), columns.end(), std::string("涨幅"), std::string("涨跌幅"));
    columns.push_back("卖出利息");
    columns.push_back("买入利息");

    // The rows as the list shows them before it scrolls: each row keeps its
    // height when the list scrolls sideways.
    Look();
    std::map<int, std::string> nameAt;
    std::map<int, int> digitsAt;
    // One name a row: a row's name may still be reported in the box of its
    // former width too.
    std::vector<CensusText> names;
    for (const CensusText& n : ListNames())
        if (names.empty() || names.back().rect.y != n.rect.y) names.push_back(n);
    const std::vector<CensusText> sells = ListColumn("卖出价");
    ASSERT_GE(names.size(), 5u) << census.Dump();
    ASSERT_EQ(names.size(), sells.size()) << census.Dump();
    for (const CensusText& n : names) nameAt[n.rect.y] = n.text;
    for (const CensusText& s : sells) digitsAt[s.rect.y] = Decimals(s.text);
    const Picture first = screen.Capture();
    for (const CensusText& n : names)
        EXPECT_EQ(Classify(InkColour(first, n.rect), kBlackSkin), Shade::Light)
            << n.text << " is not in the list's text colour";
    // The price boxes: white figures on the colour of the price's last move,
    // grey before it moved, the selected row's boxes too.
    for (const char* box : {"卖出价", "买入价"})
        for (const CensusText& c : ListColumn(box)) {
            const Rgb ink = InkColour(first, c.rect), ground = first.Commonest(c.rect);
            EXPECT_GE(std::min({Red(ink), Green(ink), Blue(ink)}), 230)
                << box << " '" << c.text << "' is not written in white (" << std::hex << ink << ")";
            const auto near = [&](Rgb colour) { return Distance(colour, ground) < 40; };
            EXPECT_TRUE(near(kBlackSkin.rise) || near(kBlackSkin.fall) || near(kGrey))
                << box << " '" << c.text << "' stands on no move colour (" << std::hex << ground << ")";
        }

    // The swap rates of the selected product as its quote panel shows them.
    std::map<std::string, std::string> panel;
    for (const char* label : {"卖出利息", "买入利息"}) {
        const auto l = census.Text(label, kQuotePanel);
        if (!l) continue;
        // The figure nearest right of its label on the label's line.
        int nearest = 1 << 30;
        for (const CensusText& t : census.TextsIn(Rect{l->rect.Right(), l->rect.y - 4, 300, l->rect.h + 8}))
            if (std::regex_match(t.text, kPercent) && t.rect.x < nearest) {
                nearest = t.rect.x;
                panel[label] = t.text;
            }
    }
    EXPECT_EQ(panel.size(), 2u) << "the quote panel shows no swap rates: " << census.Dump();

    std::set<std::string> judged;
    std::map<int, double> previousClose;
    std::set<std::string> positions;
    int listRight = 0;
    const Skin* skin = &kBlackSkin;
    const auto rowOf = [&](int y) {
        for (const auto& [top, name] : nameAt)
            if (std::abs(top - y) <= 8) return top;
        return y;
    };
    auto judge = [&](const std::string& title, const Picture& shot) {
        const std::vector<CensusText> cells = ListColumn(title);
        EXPECT_EQ(cells.size(), names.size()) << title << ": " << census.Dump();
        std::map<int, std::string> lastOf;
        for (const CensusText& c : ListColumn("最新价")) lastOf[rowOf(c.rect.y)] = c.text;
        for (const CensusText& cell : cells) {
            // The row by its first place (another skin moves it a little).
            CensusText c = cell;
            c.rect.y = rowOf(cell.rect.y);
            if (!nameAt.count(c.rect.y)) {
                ADD_FAILURE() << title << " has a figure beside no row: " << c.text;
                continue;
            }
            const std::string& row = nameAt[c.rect.y];
            const int digits = digitsAt[c.rect.y];
            // Only what shows of a column at the list's right edge.
            const Rect seen{cell.rect.x, cell.rect.y, std::min(cell.rect.Right(), listRight) - cell.rect.x,
                            cell.rect.h};
            const Shade ink = Classify(InkColour(shot, seen), *skin);
            const std::string where = std::string(skin->scheme) + ": " + title + " of " + row + " '" + c.text + "'";
            Shade want = Shade::Light;
            const std::regex* form = &kPrice;
            double value = 0;
            if (std::regex_match(c.text, kSigned)) value = std::stod(c.text);
            if (title == "昨收") {
                previousClose[c.rect.y] = value;
                EXPECT_EQ(Decimals(c.text), digits) << where;
            } else if (title == "最新价" || title == "开盘") {
                ASSERT_TRUE(previousClose.count(c.rect.y)) << where;
                want = MoveShade(value, previousClose[c.rect.y], digits);
                EXPECT_EQ(Decimals(c.text), digits) << where;
            } else if (title == "最高" || title == "最低") {
                ASSERT_TRUE(previousClose.count(c.rect.y)) << where;
                // Against the previous close at the product's own digits; a
                // figure equal to it is written in the colour of no change.
                const double step = std::pow(10.0, -(digits + 1));
                const double move = value - previousClose[c.rect.y];
                want = move > step ? Shade::Rise : (move < -step ? Shade::Fall : Shade::Light);
                EXPECT_EQ(Decimals(c.text), digits) << where;
            } else if (title == "涨跌") {
                form = &kSigned;
                want = SignShade(c.text);
                EXPECT_EQ(Decimals(c.text), digits) << where;
                // The change is the last price less the previous close, when
                // both show in the same picture.
                if (lastOf.count(c.rect.y) && previousClose.count(c.rect.y)) {
                    EXPECT_NEAR(value, std::stod(lastOf[c.rect.y]) - previousClose[c.rect.y],
                                1.5 * std::pow(10.0, -digits))
                        << where;
                }
            } else if (title == "涨跌幅" || title == "振幅") {
                form = &kPercent;
                want = SignShade(c.text);
            } else if (title == "序号") {
                form = &kWhole;
                positions.insert(c.text);
            } else if (title == "时间") {
                form = &kTime;
            } else if (title == "卖出利息" || title == "买入利息") {
                form = &kPercent;
                if (row == selected && panel.count(title)) {
                    EXPECT_EQ(c.text, panel[title]) << where << " differs from the quote panel's";
                }
            }
            EXPECT_TRUE(std::regex_match(c.text, *form)) << where << " is not written as its column writes it";
            EXPECT_EQ(ink, want) << where << " is in the " << ShadeName(ink) << ", not the " << ShadeName(want)
                                 << " (ink " << std::hex << InkColour(shot, seen) << ")";
        }
        judged.insert(title);
    };

    // Each column judged where it shows, the list scrolled sideways page by
    // page through its own scroll bar, rightwards and then, in the other
    // skin, back.
    const auto listTexts = [&] {
        std::string all;
        if (const CensusWindow* list = BoardList())
            for (const CensusText& t : census.TextsIn(list->rect))
                if (t.window == list->id) all += Box(t.rect) + t.text + "\n";
        return all;
    };
    const auto titlePlaces = [&] {
        std::string all;
        for (const std::string& title : columns)
            if (const auto head = ListTitle(title)) all += Box(head->rect);
        return all;
    };
    // One click into the scroll bar's track beside its thumb; true once the
    // titles moved.
    int clicks = 0;
    const auto scroll = [&](const CensusWindow& list, bool rightwards) {
        const CensusWindow* bar = nullptr;
        for (const CensusWindow& w : census.Windows())
            if (w.parent == list.id && w.rect.h < w.rect.w) bar = &w;
        if (!bar) return false;
        const std::string places = titlePlaces();
        // Never twice at one point: two clicks there would be a double click.
        const int aside = 20 + 12 * (clicks++ % 3);
        ClickIn(list, rightwards ? bar->rect.Right() - aside : bar->rect.x + aside, bar->rect.CenterY());
        Question moved;
        return WaitUntil([&](const Census&) { return titlePlaces() != places; }, 10000);
    };
    const auto walk = [&](bool rightwards) {
        judged.clear();
        for (int page = 0; page < 12; ++page) {
            Picture shot;
            // A picture between two alike censuses: no figure changed meanwhile.
            for (int tries = 0; tries < 10; ++tries) {
                Look();
                const std::string before = listTexts();
                shot = screen.Capture();
                Look();
                if (listTexts() == before) break;
            }
            const CensusWindow list = *BoardList();
            listRight = list.rect.Right();
            for (const std::string& title : columns) {
                const auto head = ListTitle(title);
                // A column is read where at least 40 pixels of it show.
                if (judged.count(title) || !head || head->rect.x < list.rect.x ||
                    std::min(head->rect.Right(), listRight) - head->rect.x < 40)
                    continue;
                judge(title, shot);
            }
            SavePicture(std::string(skin == &kBlackSkin ? "black-" : "white-") + std::to_string(page));
            if (judged.size() == columns.size()) break;
            // At the list's end the way back is taken.
            if (!scroll(list, rightwards)) {
                rightwards = !rightwards;
                ASSERT_TRUE(scroll(list, rightwards)) << "the list does not scroll: " << census.Dump();
            }
        }
        for (const std::string& title : columns)
            EXPECT_TRUE(judged.count(title))
                << skin->scheme << ": " << title << " never showed on the list, however far it was scrolled";
    };
    walk(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(positions.size(), names.size()) << "the positions are not one for each row";
    // The same figures in the white skin's colours.
    ASSERT_TRUE(ChooseScheme(kWhiteSkin.scheme));
    skin = &kWhiteSkin;
    walk(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseScheme(kBlackSkin.scheme));

    // The lots column is on offer, but the editor refuses it with its reason
    // and keeps it on offer: no person's way puts it on the list.
    ASSERT_TRUE(ChooseMenu({"工具(O)", "栏目设置"}));
    ASSERT_TRUE(WaitPlaced(kColumnEditor));
    ASSERT_TRUE(ClickText("手数", kColumnLists));
    ASSERT_TRUE(ClickButton("添加<-"));
    EXPECT_TRUE(WaitText("手数不允许编辑", kMessageBox)) << census.Dump();
    ASSERT_TRUE(ClickControl(kMessageBoxFirst));
    ASSERT_TRUE(WaitGone(kMessageBox));
    Look();
    const std::vector<CensusText> lots = census.TextsEqual("手数", kColumnLists);
    int rightmost = 0, offeredX = -1;
    for (const CensusWindow* w : census.FindAll(kColumnLists))
        if (w->rect.x > offeredX) {
            offeredX = w->rect.x;
            rightmost = w->id;
        }
    ASSERT_EQ(lots.size(), 1u) << census.Dump();
    EXPECT_EQ(lots[0].window, rightmost) << "the lots column left the offered columns";
    ASSERT_TRUE(ClickButton("取消"));
    ASSERT_TRUE(WaitGone(kColumnEditor));
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, ColumnsAddedToTheQuoteListShowEveryRowsFigureInItsColour);

// A click on the list's first title turns the names into their code names,
// the next back: on the commodities' tab, with the dated contract (Brent)
// among them, whose code name is that of its contract.
TEST_F(BoardJourney, TheFirstTitleTurnsTheNamesIntoCodeNamesAndBack)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();
    ASSERT_TRUE(ClickBoardTab("商品期货"));
    const std::set<std::string> simplified = {"布伦特原油", "美国原油", "天然气"};
    const auto names = [&] {
        std::set<std::string> shown;
        for (const CensusText& t : ListNames()) shown.insert(t.text);
        return shown;
    };
    ASSERT_TRUE(WaitUntil([&](const Census&) { return names() == simplified; })) << census.Dump();
    // In simplified Chinese the clicks go between the names and the code
    // names (the traditional names belong to the traditional language).
    const std::vector<std::set<std::string>> forms = {
        {"Brent Crude Oil", "US Crude Oil", "Natural Gas"},
        simplified,
        {"Brent Crude Oil", "US Crude Oil", "Natural Gas"},
    };
    for (const std::set<std::string>& want : forms) {
        Look();
        ASSERT_TRUE(ListTitle("名称")) << census.Dump();
        ClickAt(ListTitle("名称")->rect);
        EXPECT_TRUE(WaitUntil([&](const Census&) { return names() == want; }))
            << "the names after a click on their title: " << census.Dump();
    }
}
