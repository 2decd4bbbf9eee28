// One language at a time, as a person switches it through the System menu:
// the about box (framed and titled, bare and under a window manager), the
// welcome notice, the charts' texts, a drawn line's menu
// and the save dialog of the region screenshot speak the language chosen,
// and nothing of the one left behind stays on the screen.
#include "driver/Readings.h"
#include "driver/WindowSteps.h"

#include <filesystem>
#include <regex>
#include <set>

using namespace outside;

namespace {

// A language with the menu titles it shows and the texts a person reads in
// it; its menu names the three languages in its own words.
struct tagLanguage
{
    int type; // 0 simplified, 1 traditional Chinese, 2 English
    const char* system; // the System menu's title
    const char* language; // System > Language
    const char* items[3]; // the items of Language, by type
    const char* help; // the Help menu's title
    const char* about; // Help > About
    const char* version; // the about box's version line starts so
    const char* ok; // the about box's button
    const char* lineMenu[3]; // a drawn line's menu: delete, delete all, properties
};
const tagLanguage kSimplified{0,      "系统(S)", "语言", {"简体中文", "繁體中文", "English"}, "帮助(H)",
                              "关于", "版本：",  "确定", {"删除", "全部删除", "属性"}};
const tagLanguage kTraditional{1,      "系統(S)", "語言", {"簡體中文", "繁體中文", "English"}, "幫助(H)",
                               "關於", "版本：",  "確定", {"刪除", "全部刪除", "屬性"}};
const tagLanguage kEnglish{2,
                           "System(S)",
                           "Language",
                           {"Simplified Chinese", "Traditional Chinese", "English"},
                           "Help(H)",
                           "About",
                           "Version: ",
                           "OK",
                           {"Delete", "Delete All", "Properties"}};

class LanguageJourney : public WindowJourney
{
protected:
    // From the language shown now (`from`) to another through the menu.
    bool SwitchLanguage(const tagLanguage& from, const tagLanguage& to)
    {
        if (!ChooseMenu({from.system, from.language, from.items[to.type]})) return false;
        return WaitUntil([&](const Census& c) { return c.MenuItem(to.system).has_value(); });
    }
    static std::string Tag(const tagLanguage& lang) { return lang.type == 0 ? "gb" : lang.type == 1 ? "big5" : "en"; }
};

} // namespace

TEST_F(LanguageJourney, TheAboutBoxAndTheWelcomeNoticeFollowTheLanguageChosen)
{
    ASSERT_TRUE(StartFromDemoLink());
    // The dealer welcomes in simplified Chinese and in English; the program
    // shows the notice of its language.
    ASSERT_TRUE(WaitText("欢迎", kNoticePopup)) << census.Dump();

    const tagLanguage* from = &kSimplified;
    for (const tagLanguage* lang : {&kEnglish, &kTraditional, &kSimplified}) {
        SCOPED_TRACE(Tag(*lang));
        ASSERT_TRUE(SwitchLanguage(*from, *lang)) << census.Dump();
        from = lang;
        // The welcome of the language left goes with it; it would be the
        // only Chinese on an English screen.
        if (lang == &kEnglish) {
            EXPECT_TRUE(WaitGone(kNoticePopup)) << census.Dump();
        }

        ASSERT_TRUE(ChooseMenu({lang->help, lang->about})) << census.Dump();
        ASSERT_TRUE(WaitWindow(kAboutBox)) << census.Dump();
        // A box of its own that a person can move and close: it asks for the
        // frame with its title, which a window manager draws round it.
        std::optional<XWindowInfo> about;
        for (const XWindowInfo& w : screen.Windows())
            if (w.id == census.Find(kAboutBox)->xid) about = w;
        ASSERT_TRUE(about) << "the about box is not on the screen";
        EXPECT_TRUE(about->framed) << "the about box asks for no frame";
        EXPECT_FALSE(about->title.empty()) << "the about box has no title";
        if (screen.UnderWindowManager()) {
            EXPECT_GT(about->outer.h, about->rect.h) << "the about box shows no frame";
        }
        EXPECT_TRUE(WaitUntil([&](const Census& c) {
            return !c.TextsContaining(lang->version, kAboutBox).empty() && c.Text(lang->ok).has_value();
        })) << census.Dump();
        EXPECT_TRUE(census.TextsContaining("version", kAboutBox).empty()) << census.Dump();
        SavePicture("about-" + Tag(*lang));
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kAboutBox)) << census.Dump();
    }
}
JOURNEY_UNDER_WINDOW_MANAGER(LanguageJourney, TheAboutBoxAndTheWelcomeNoticeFollowTheLanguageChosen);

TEST_F(LanguageJourney, TheFullTradeListIsTitledInEachLanguage)
{
    ASSERT_TRUE(StartFromDemoLink());
    // The title reads as written: "Time & Sales", never "Time  Sales" with
    // its "&" taken for an access key.
    const char* titles[3] = {" 成交明细", " 成交明細", " Time & Sales"};
    const tagLanguage* from = &kSimplified;
    for (const tagLanguage* lang : {&kEnglish, &kTraditional, &kSimplified}) {
        SCOPED_TRACE(Tag(*lang));
        if (lang != from) {
            ASSERT_TRUE(SwitchLanguage(*from, *lang)) << census.Dump();
        }
        from = lang;
        const CensusWindow* chart = Look().Find(kChartView);
        ASSERT_TRUE(chart) << census.Dump();
        // A click in the chart makes it the active view; Ctrl+2 shows its full trade list.
        screen.Click(chart->rect.x + chart->rect.w / 2, chart->rect.y + chart->rect.h / 3);
        screen.Key("ctrl+2");
        EXPECT_TRUE(WaitUntil([&](const Census& c) {
            return !c.TextsContaining(titles[lang->type], kChartView).empty();
        })) << census.Dump();
        SavePicture("trade-list-" + Tag(*lang));
        // Its page buttons too: they kept the Chinese of the start.
        if (lang == &kEnglish) {
            for (const CensusText& t : census.Texts())
                for (const char* han : {"上页", "下页", "上頁", "下頁"})
                    EXPECT_EQ(t.text.find(han), std::string::npos) << t.text;
        }
        // Esc brings the chart back.
        screen.Key("Escape");
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return c.TextsContaining(titles[lang->type]).empty(); }))
            << census.Dump();
    }
}

// A line drawn on the K-line chart and its menu, opened with a right click
// on the line in each language: its three items read in the language, and
// none shows an access-key mark as written ("删除(&E)").
TEST_F(LanguageJourney, ADrawnLinesMenuSpeaksEachLanguageWithoutMarks)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 2, chart->y + chart->h / 2));
    // A level segment in the price pane, with the drawing tools of the
    // chart's menu: every point between its ends lies on it.
    const int x0 = chart->x + chart->w / 5, x1 = chart->x + chart->w / 2, y = chart->y + chart->h / 6;
    ASSERT_TRUE(RightClickForMenu(x0, y, "画线工具"));
    ASSERT_TRUE(ChooseDrawn({"画线工具", "线段"}));
    ASSERT_TRUE(WaitGone(kDrawnMenu));
    screen.Click(x0, y);
    screen.MoveTo((x0 + x1) / 2, y);
    screen.Click(x1, y);
    screen.MoveTo(chart->x + chart->w / 2, chart->y + 8);
    Picture shot;
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) {
            return p.Count(Rect{x0 + 10, y - 1, x1 - x0 - 20, 3}, kDrawColour, 8) > (x1 - x0) / 2;
        },
        shot))
        << "no line drawn";
    SavePicture("line-drawn");
    const std::pair<int, int> middle{(x0 + x1) / 2, y};

    const tagLanguage* from = &kSimplified;
    for (const tagLanguage* lang : {&kEnglish, &kTraditional, &kSimplified}) {
        SCOPED_TRACE(Tag(*lang));
        ASSERT_TRUE(SwitchLanguage(*from, *lang)) << census.Dump();
        from = lang;
        // The pointer comes to the line before the right click, as a hand's does.
        screen.MoveTo(middle.first, middle.second + 2);
        screen.MoveTo(middle.first, middle.second);
        ASSERT_TRUE(RightClickForMenu(middle.first, middle.second, lang->lineMenu[2])) << census.Dump();
        SavePicture("line-menu-" + Tag(*lang));
        const CensusText item = *census.Text(lang->lineMenu[2], kDrawnMenu);
        std::vector<std::string> shown;
        for (const CensusText& t : census.Texts())
            if (t.window == item.window) shown.push_back(t.text);
        for (const char* expected : lang->lineMenu)
            EXPECT_NE(std::find(shown.begin(), shown.end(), std::string(expected)), shown.end())
                << expected << " is not an item of the menu" << census.Dump();
        for (const std::string& text : shown) EXPECT_EQ(text.find('&'), std::string::npos) << text;
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kDrawnMenu));
    }
}

// The save dialog of the region screenshot in traditional Chinese, in its
// detail view: its column titles, the folders' types and dates and its file
// filter are traditional Chinese; the dates carry no letter of a format the
// toolkit did not understand (a "B" before the hour) and no English month.
TEST_F(LanguageJourney, TheRegionScreenshotsSaveDialogSpeaksTraditionalChinese)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(SwitchLanguage(kSimplified, kTraditional)) << census.Dump();
    ASSERT_TRUE(ChooseMenu({kTraditional.system, "區域截圖"})) << census.Dump();
    ASSERT_TRUE(WaitWindow(kRegionCapture));
    const Rect selection{300, 200, 300, 200};
    screen.Drag(selection.x, selection.y, selection.Right(), selection.Bottom());
    Picture shot;
    ASSERT_TRUE(WaitScreen(
        [&](const Picture& p) {
            return p.Count(Rect{selection.x, selection.y, selection.w, 1}, 0x1E90FF, 0) > selection.w / 2;
        },
        shot))
        << "no selection framed after the drag";
    screen.DoubleClick(selection.CenterX(), selection.CenterY());
    const auto dialog = WaitWindow("QFileDialog");
    ASSERT_TRUE(dialog) << "no save dialog after the double-click";
    // The detail view: the right-most of the buttons along the dialog's top.
    const CensusWindow* detail = nullptr;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* box = c.Find("QFileDialog");
        detail = nullptr;
        for (const CensusWindow& w : c.Windows())
            if (box && c.Within(w, *box) && w.cls == "QToolButton" && w.rect.y < box->rect.y + 60 &&
                (!detail || w.rect.x > detail->rect.x))
                detail = &w;
        return detail != nullptr;
    })) << census.Dump();
    ClickAt(detail->rect);
    const CensusWindow* header = nullptr;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        header = c.Find("QHeaderView");
        const CensusWindow* list = c.Find("QTreeView");
        return header && header->items.size() >= 4 && list && list->items.size() >= 4;
    })) << "the detail view shows no folders"
        << census.Dump();
    SavePicture("save-dialog-big5");
    const std::regex english("Name|Size|Type|Kind|Date|Folder|File|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|"
                             "[AP]M|[A-Za-z][0-9]");
    for (const CensusItem& title : header->items)
        EXPECT_FALSE(std::regex_search(title.text, english)) << "a column titled \"" << title.text << "\"";
    EXPECT_NE(std::find_if(header->items.begin(), header->items.end(),
                           [](const CensusItem& i) { return i.text == "修改日期"; }),
              header->items.end());
    const CensusWindow* list = census.Find("QTreeView");
    int dates = 0;
    for (const CensusItem& cell : list->items) {
        // The names are the disk's; the other columns are the dialog's.
        if (cell.text.find('/') == std::string::npos && cell.text != "資料夾") continue;
        dates += cell.text.find('/') != std::string::npos;
        EXPECT_FALSE(std::regex_search(cell.text, english)) << "a folder's type or date reads \"" << cell.text << "\"";
    }
    EXPECT_GT(dates, 0) << census.Dump();
    // The file filter names its pictures in the language.
    bool filter = false;
    for (const CensusWindow& w : census.Windows())
        if (w.cls == "QComboBox" && w.text.find("*.bmp") != std::string::npos) {
            filter = true;
            EXPECT_EQ(w.text, "BMP 檔案 (*.bmp)");
        }
    EXPECT_TRUE(filter) << census.Dump();
    screen.Key("Escape");
    EXPECT_TRUE(WaitGone("QFileDialog"));
    EXPECT_TRUE(WaitMainFrame());
}

namespace {

// Whether a text holds Chinese: a Han character or the full-width
// punctuation of Chinese sentences. The double angle brackets are no word:
// a panel's expand button points with them in every language.
bool HasChinese(const std::string& utf8)
{
    for (size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xF0) != 0xE0) continue;
        const unsigned cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
            (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
        const bool han = (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF);
        const bool punctuation = cp == 0x3001 || cp == 0x3002 || cp == 0xFF01 || cp == 0xFF08 || cp == 0xFF09 ||
            cp == 0xFF0C || cp == 0xFF1A || cp == 0xFF1B || cp == 0xFF1F;
        if (han || punctuation) return true;
        i += 2;
    }
    return false;
}

// The Chinese texts a window of the class shows: its painted texts and the
// texts of its controls and items.
std::vector<std::string> ChineseIn(const Census& c, const std::string& cls)
{
    std::vector<std::string> out;
    const CensusWindow* top = c.Find(cls);
    if (!top) return out;
    for (const CensusText& t : c.Texts())
        if (const CensusWindow* w = c.ById(t.window); w && c.Within(*w, *top) && HasChinese(t.text))
            out.push_back(t.text);
    for (const CensusWindow& w : c.Windows()) {
        if (!c.Within(w, *top)) continue;
        for (const std::string& text : {w.text, w.title})
            if (HasChinese(text)) out.push_back(text);
        for (const CensusItem& item : w.items)
            if (HasChinese(item.text)) out.push_back(item.text);
    }
    return out;
}

} // namespace

// English chosen once is the program's language from then on: after a quit
// and a new start the login window, the main frame's menu and the about box
// read English at once, in the black skin and after the white one is chosen.
TEST_F(LanguageJourney, EnglishChosenHoldsAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(SwitchLanguage(kSimplified, kEnglish)) << census.Dump();
    ASSERT_TRUE(QuitThroughMenu());

    ASSERT_TRUE(Launch());
    // The login window's link names the password's recovery in English.
    ASSERT_TRUE(WaitText("Forgot password?", kLoginWindow)) << census.Dump();
    SavePicture("login-after-restart");
    EXPECT_EQ(Listed(ChineseIn(census, kLoginWindow)), "") << "Chinese in the login window";
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame());

    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.MenuItem(kEnglish.system) && c.MenuItem(kEnglish.help); }))
        << census.Dump();
    SavePicture("menu-after-restart");
    EXPECT_EQ(Listed(ChineseIn(census, "QMenuBar")), "") << "Chinese in the main menu";
    EXPECT_EQ(Listed(ChineseIn(census, kMainWindow)), "") << "Chinese in the main frame";

    for (const bool white : {false, true}) {
        const std::string skin = white ? "white" : "black";
        SCOPED_TRACE(skin);
        if (white) {
            ASSERT_TRUE(ChooseMenu({"Tools(O)", "Colours", "White"})) << census.Dump();
        }
        ASSERT_TRUE(ChooseMenu({kEnglish.help, kEnglish.about})) << census.Dump();
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            return !c.TextsContaining(kEnglish.version, kAboutBox).empty() && c.Text(kEnglish.ok, kAboutBox);
        })) << census.Dump();
        // The picture once all of the box has reached the screen: its
        // ground beside its texts is one colour (a loaded machine brings a
        // window's first picture late).
        const Rect box = census.Find(kAboutBox)->rect;
        Picture shot;
        EXPECT_TRUE(WaitScreen(
            [&](const Picture& p) {
                return p.DistinctColours(Rect{box.x + 6, box.y + 30, 40, box.h - 40}) == 1;
            },
            shot))
            << "the about box is never drawn whole";
        SavePicture("about-after-restart-" + skin);
        EXPECT_EQ(Listed(ChineseIn(census, kAboutBox)), "") << "Chinese in the about box";
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kAboutBox)) << census.Dump();
    }
}

namespace {

// The columns of r, from its left, where a word's strokes stand out from the
// ground: the first and the last ({-1, -1} for none).
std::pair<int, int> WordInkSpan(const Picture& p, const Rect& r)
{
    const Rgb ground = p.Commonest(r);
    int first = -1, last = -1;
    for (int x = 0; x < r.w; ++x)
        for (int y = 0; y < r.h; ++y) {
            const Rgb c = p.At(r.x + x, r.y + y);
            if (std::abs(Red(c) - Red(ground)) + std::abs(Green(c) - Green(ground)) +
                    std::abs(Blue(c) - Blue(ground)) <=
                120)
                continue;
            if (first < 0) first = x;
            last = x;
            break;
        }
    return {first, last};
}

} // namespace

// The favourites manager in English, in both skins: its list titles and its
// middle buttons show their words whole, with room to spare at their edges
// (a cut word runs to the edge, or to dots there).
TEST_F(LanguageJourney, TheFavouritesManagerShowsItsEnglishWordsWhole)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(SwitchLanguage(kSimplified, kEnglish)) << census.Dump();
    for (const bool white : {false, true}) {
        const std::string skin = white ? "white" : "black";
        SCOPED_TRACE(skin);
        if (white) {
            ASSERT_TRUE(ChooseMenu({"Tools(O)", "Colours", "White"})) << census.Dump();
        }
        ASSERT_TRUE(ChooseMenu({"Tools(O)", "Favourites"})) << census.Dump();
        const char* labels[] = {"Products of the block", "Products"};
        const char* buttons[] = {"Add <-", "Remove ->", "Remove all ->"};
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            const CensusWindow* dlg = c.Find(kFavouritesEditor);
            if (!dlg) return false;
            for (const char* text : labels)
                if (!c.Find("QLabel") ||
                    std::none_of(c.Windows().begin(), c.Windows().end(),
                                 [&](const CensusWindow& w) { return w.text == text && c.Within(w, *dlg); }))
                    return false;
            return true;
        })) << census.Dump();
        const CensusWindow dlg = *census.Find(kFavouritesEditor);
        // Each word on its own ground, clear of the edges: (first, last) ink
        // columns of the word, and whether they are clear.
        const auto wordOf = [&](const Picture& p, const CensusWindow& w) {
            const bool button = std::find(std::begin(buttons), std::end(buttons), w.text) != std::end(buttons);
            // A button's frame is left out; its word stands in the middle.
            const Rect inner = button ? Rect{w.rect.x + 4, w.rect.y + 4, w.rect.w - 8, w.rect.h - 8} : w.rect;
            const auto span = WordInkSpan(p, inner);
            const bool whole = span.first >= 0 && span.second < inner.w - 3 && (!button || span.first > 2);
            return std::make_tuple(span.first, span.second, inner.w, button, whole);
        };
        const auto shown = [&](const CensusWindow& w) {
            return census.Within(w, dlg) &&
                (std::find(std::begin(labels), std::end(labels), w.text) != std::end(labels) ||
                 std::find(std::begin(buttons), std::end(buttons), w.text) != std::end(buttons));
        };
        // The dialog is drawn a moment after it shows: the words are judged
        // on a picture where all of them stand whole, or on the last one.
        Picture shot;
        WaitScreen(
            [&](const Picture& p) {
                for (const CensusWindow& w : census.Windows())
                    if (shown(w) && !std::get<4>(wordOf(p, w))) return false;
                return true;
            },
            shot);
        SavePicture("favourites-" + skin);
        for (const CensusWindow& w : census.Windows()) {
            if (!shown(w)) continue;
            const auto [first, last, width, button, whole] = wordOf(shot, w);
            EXPECT_GE(first, 0) << "'" << w.text << "' shows no word";
            EXPECT_LT(last, width - 3) << "'" << w.text << "' runs to its right edge at " << Box(w.rect);
            if (button) {
                EXPECT_GT(first, 2) << "'" << w.text << "' runs to its left edge at " << Box(w.rect);
            }
        }
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kFavouritesEditor)) << census.Dump();
    }
}

TEST_F(LanguageJourney, AMissingLanguageFileGivesWayToOneThatLoadsAndSaysSo)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(SwitchLanguage(kSimplified, kTraditional)) << census.Dump();
    ASSERT_TRUE(QuitThroughMenu());

    // The traditional table is lost from the program's folder: the program
    // still starts, in simplified Chinese (the system's), and says why.
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::remove(program->File("lang/langBig5.txt"), ec)) << ec.message();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        return !c.TextsContaining("lang/langBig5.txt", kMessageBox).empty() &&
            !c.TextsContaining("简体中文", kMessageBox).empty();
    })) << census.Dump();
    SavePicture("language-missing");
    const CensusWindow* ok = census.Control(kMessageBoxFirst);
    ASSERT_TRUE(ok && ok->text == kSimplified.ok) << census.Dump();
    ClickAt(ok->rect);
    ASSERT_TRUE(WaitGone(kMessageBox));
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame());
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.MenuItem(kSimplified.system).has_value(); })) << census.Dump();
    // The choice stays traditional for when the file is back.
    EXPECT_EQ(program->IniValue("UserData/User.ini", "INFO", "nLang"), "1");
}

// The positions list in English, in both skins, in a session started in
// English: the list is narrower than its columns, so the person scrolls it
// to its right end with its bar; every column title then reads whole in its
// cell, with room to spare at its edges.
TEST_F(LanguageJourney, ThePositionsListShowsItsEnglishTitlesWhole)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(SwitchLanguage(kSimplified, kEnglish)) << census.Dump();
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.MenuItem(kEnglish.system).has_value(); })) << census.Dump();
    const std::set<std::string> titles = {"Product",       "Type",      "Lots",        "Open price",
                                          "Current price", "Stop loss", "Take profit", "Swap",
                                          "Floating P/L",  "Open time", "Position"};
    // The list of open positions: the leftmost list of the panel (the
    // summary stands right of it).
    const auto list = [](const Census& c) -> const CensusWindow* {
        const CensusWindow* panel = c.Find(kPositionsPanel);
        const CensusWindow* left = nullptr;
        for (const CensusWindow* g : c.FindAll(kPanelGrid))
            if (panel && c.Within(*g, *panel) && (!left || g->rect.x < left->rect.x)) left = g;
        return left;
    };
    // The titles standing wholly in the list (a cell that runs past its
    // edge is read once scrolled to).
    const auto standing = [&](const Census& c) {
        std::vector<CensusText> out;
        const CensusWindow* grid = list(c);
        if (!grid) return out;
        for (const CensusText& t : c.TextsIn(grid->rect))
            if (titles.count(t.text) && t.rect.y < grid->rect.y + 10 && t.rect.Right() <= grid->rect.Right() - 10)
                out.push_back(t);
        return out;
    };
    std::set<std::string> read;
    for (const bool white : {false, true}) {
        const std::string skin = white ? "white" : "black";
        SCOPED_TRACE(skin);
        if (white) {
            ASSERT_TRUE(ChooseMenu({"Tools(O)", "Colours", "White"})) << census.Dump();
        }
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return standing(c).size() >= 4; })) << census.Dump();
        // Each title on its own ground inside the cell's lines: a cut one
        // runs to the cell's right edge (or to dots there).
        const auto inner = [](const Rect& r) { return Rect{r.x + 3, r.y + 3, r.w - 6, r.h - 6}; };
        const auto whole = [&](const Picture& p, const CensusText& t) {
            const auto span = WordInkSpan(p, inner(t.rect));
            return span.first > 1 && span.second < inner(t.rect).w - 4;
        };
        for (int page = 0; page < 12; ++page) {
            const std::vector<CensusText> shown = standing(census);
            Picture shot;
            WaitScreen(
                [&](const Picture& p) {
                    return std::all_of(shown.begin(), shown.end(), [&](const CensusText& t) { return whole(p, t); });
                },
                shot);
            for (const CensusText& t : shown) {
                const auto [first, last] = WordInkSpan(shot, inner(t.rect));
                EXPECT_GT(first, 1) << "'" << t.text << "' runs to its left edge at " << Box(t.rect);
                EXPECT_LT(last, inner(t.rect).w - 4) << "'" << t.text << "' runs to its right edge at " << Box(t.rect);
                read.insert(t.text);
            }
            if (std::any_of(shown.begin(), shown.end(), [](const CensusText& t) { return t.text == "Position"; }))
                break;
            // A click at the right end of the list's bar shows its next columns.
            const Rect g = list(census)->rect;
            const std::string first = shown.empty() ? "" : shown.front().text;
            ClickAt(Rect{g.Right() - 24, g.Bottom() - 9, 2, 2});
            ASSERT_TRUE(WaitUntil([&](const Census& c) {
                const std::vector<CensusText> now = standing(c);
                return !now.empty() && now.front().text != first;
            })) << "the list does not scroll: "
                << census.Dump();
        }
        SavePicture("positions-titles-" + skin);
        EXPECT_EQ(read, titles) << "titles never read whole";
        // Back to the list's left end for the next skin.
        const Rect g = list(census)->rect;
        for (int page = 0; page < 12 && !census.TextIn(g, "Product"); ++page) {
            ClickAt(Rect{g.x + 4, g.Bottom() - 9, 2, 2});
            Look();
        }
        read.clear();
    }
}
