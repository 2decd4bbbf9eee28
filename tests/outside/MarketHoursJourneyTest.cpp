// The trading day of products of different markets, as a person reads it off
// the time-sharing chart's time axis: an index and US crude open with gold
// (one exchange's hours), Brent two hours later; after a restart, and in each
// of the three languages (each reads its own market-hours file at start-up).
// Fault seen: the dealer's index and oil products matched no market of the
// files and drew the whole-day default axis, from 12:00 to 12:00.
#include "driver/PageSteps.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace outside;

namespace {

// "13:00", a time of the time axis.
bool IsClock(const std::string& t)
{
    return t.size() == 5 && std::isdigit(uint8_t(t[0])) && std::isdigit(uint8_t(t[1])) && t[2] == ':' &&
        std::isdigit(uint8_t(t[3])) && std::isdigit(uint8_t(t[4]));
}

// "2403.20", a price of the price axis.
bool IsPrice(const std::string& t)
{
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return !t.empty() && end && !*end && t.find('.') != std::string::npos;
}

int MinuteOf(const std::string& clock) { return std::atoi(clock.c_str()) * 60 + std::atoi(clock.c_str() + 3); }

// The first time of the chart's time axis (the day's open): the leftmost of
// the lowest row of times in the view. Empty while the axis shows none.
std::string OpenOnAxis(const Census& c, const Rect& view)
{
    const CensusText* open = nullptr;
    for (const CensusText& t : c.TextsIn(view)) {
        if (!IsClock(t.text)) continue;
        if (!open || t.rect.y > open->rect.y || (t.rect.y == open->rect.y && t.rect.x < open->rect.x)) open = &t;
    }
    return open ? open->text : std::string();
}

// A product as a person types it (the keyboard wizard reads capitals) and
// as the wizard and the chart's title name it in each language (simplified,
// traditional, English: there a dated contract such as Brent shows its
// trade name).
struct tagProduct
{
    const char* keys;
    const char* names[3];
    int hoursAfterGold; // its open, in hours after gold's
};
const tagProduct kGold{"XAUUSD", {"伦敦金", "倫敦金", "Spot Gold"}, 0};
const tagProduct kIndex{"US30", {"道琼斯指数", "道瓊斯指數", "DJ30 Index"}, 0};
const tagProduct kCrude{"USOIL", {"美国原油", "美國原油", "US Crude Oil"}, 0};
const tagProduct kBrent{"UKOIL", {"布伦特原油", "布倫特原油", "UKOil"}, 2};

class MarketHoursJourney : public PageJourney
{
protected:
    const CensusWindow* Chart()
    {
        const auto charts = PageViewsOf(Look(), kChartView);
        if (charts.empty()) return nullptr;
        m_chart = charts.front();
        return &m_chart;
    }
    // The chart's product typed, and the open its axis shows for it once
    // the title names it (empty when it never does).
    std::string OpenOf(const tagProduct& p, int lang)
    {
        const CensusWindow* chart = Chart();
        if (!chart || !TypeProduct(*chart, p.keys, p.names[lang])) return {};
        return ShownOpen(p, lang);
    }
    // The open on the axis of the chart that names the product, once the
    // axis has been drawn for it (a product's day comes with its data).
    std::string ShownOpen(const tagProduct& p, int lang)
    {
        std::string open;
        const Rect view = m_chart.rect;
        WaitUntil([&](const Census& c) {
            for (const CensusWindow& w : PageViewsOf(c, kChartView))
                if (w.rect.x == view.x && w.rect.y == view.y && ChartTitle(c, w, kTitleProduct) == p.names[lang])
                    open = OpenOnAxis(c, w.rect);
            return !open.empty() && open == m_expected[p.keys];
        });
        return open;
    }
    // What gold's open says of the others.
    void ExpectFromGold(const std::string& gold)
    {
        for (const tagProduct* p : {&kIndex, &kCrude, &kBrent}) {
            const int m = (MinuteOf(gold) + p->hoursAfterGold * 60) % 1440;
            char text[8];
            std::snprintf(text, sizeof(text), "%02d:%02d", m / 60, m % 60);
            m_expected[p->keys] = text;
        }
        m_expected[kGold.keys] = gold;
    }

    CensusWindow m_chart;
    std::map<std::string, std::string> m_expected;
};

} // namespace

TEST_F(MarketHoursJourney, AnIndexAndOilOpenTheirMarketsDayAcrossRestartsAndLanguages)
{
    ASSERT_TRUE(StartFirstTime());
    const CensusWindow* chart = Chart();
    ASSERT_TRUE(chart) << census.Dump();
    // The chart in its time-sharing mode, from the chart menu once the
    // chart is the active view.
    ClickInto(*chart);
    const Rect at = chart->rect;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        int kind = 0;
        Rect r;
        return std::sscanf(c.Fact("active_view").c_str(), "%d %d %d %d %d", &kind, &r.x, &r.y, &r.w, &r.h) == 5 &&
            kind == 2 && r.x == at.x && r.y == at.y;
    }));
    ASSERT_TRUE(ChooseMenu({"图表(C)", "分时图\tCtrl+1"})) << census.Dump();
    ASSERT_TRUE(WaitText("分时走势", kChart));

    // Gold's day is the measure: the display zone and the season move
    // every product's open alike.
    ASSERT_TRUE(TypeProduct(*Chart(), kGold.keys, kGold.names[0])) << census.Dump();
    // Its day is laid once its minutes are in (before, the axis shows a
    // stand-in day): the price axis shows prices then.
    std::string gold;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        int prices = 0;
        for (const CensusText& t : c.TextsIn(m_chart.rect)) prices += IsPrice(t.text) ? 1 : 0;
        return prices >= 2 && !(gold = OpenOnAxis(c, m_chart.rect)).empty();
    }));
    ExpectFromGold(gold);
    SavePicture("gold");

    for (const tagProduct* p : {&kIndex, &kCrude, &kBrent}) {
        SCOPED_TRACE(p->keys);
        EXPECT_EQ(OpenOf(*p, 0), m_expected[p->keys]) << "gold opens at " << gold;
        SavePicture(std::string("open-") + p->keys);
    }

    // After a restart the page brings Brent's chart back with its day.
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(Chart());
    EXPECT_EQ(ShownOpen(kBrent, 0), m_expected[kBrent.keys]) << "after the restart";

    // Each language reads its own file at the start that follows its choice.
    const char* const menus[3][3] = {
        {"系统(S)", "语言", "繁體中文"}, {"系統(S)", "語言", "English"}, {"System(S)", "Language", ""}};
    for (int lang : {1, 2}) {
        SCOPED_TRACE("language " + std::to_string(lang));
        ASSERT_TRUE(ChooseMenu({menus[lang - 1][0], menus[lang - 1][1], menus[lang - 1][2]})) << census.Dump();
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return c.MenuItem(menus[lang][0]).has_value(); }));
        ASSERT_TRUE(RestartAndLogIn());
        ASSERT_TRUE(Chart());
        EXPECT_EQ(ShownOpen(kBrent, lang), m_expected[kBrent.keys]);
        EXPECT_EQ(OpenOf(kIndex, lang), m_expected[kIndex.keys]);
        EXPECT_EQ(OpenOf(kCrude, lang), m_expected[kCrude.keys]);
        SavePicture("crude-" + std::to_string(lang));
        EXPECT_EQ(OpenOf(kBrent, lang), m_expected[kBrent.keys]);
    }
}
JOURNEY_UNDER_WINDOW_MANAGER(MarketHoursJourney, AnIndexAndOilOpenTheirMarketsDayAcrossRestartsAndLanguages);
