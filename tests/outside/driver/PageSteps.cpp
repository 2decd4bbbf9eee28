#include "driver/PageSteps.h"

#include <algorithm>

namespace outside {

std::vector<CensusWindow> PageViews(const Census& c)
{
    std::vector<CensusWindow> views;
    const CensusWindow* main = c.Find(kMainView);
    if (!main) return views;
    // The main view's children are the page's views, the trade pane aside.
    for (const CensusWindow& w : c.Windows())
        if (w.parent == main->id && w.cls != kTradePane && w.cls != kToolsView) views.push_back(w);
    std::sort(views.begin(), views.end(), [](const CensusWindow& a, const CensusWindow& b) {
        return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
    });
    return views;
}

std::vector<CensusWindow> PageViewsOf(const Census& c, const std::string& cls)
{
    std::vector<CensusWindow> out;
    for (const CensusWindow& w : PageViews(c))
        if (w.cls == cls) out.push_back(w);
    return out;
}

std::string ChartTitle(const Census& c, const CensusWindow& chart, const ControlName& ctrl)
{
    const CensusWindow* button = c.Control(chart, ctrl);
    return button ? button->text : std::string();
}

bool PageJourney::StartFirstTime()
{
    return StartAndLogIn() && WaitUntil([](const Census& c) {
               for (const CensusWindow& chart : PageViewsOf(c, kChartView))
                   if (!ChartTitle(c, chart, kTitleProduct).empty()) return true;
               return false;
           });
}

void PageJourney::ClickInto(const CensusWindow& view)
{
    // Below the title bar, left of the price axis, above the switch bar.
    screen.Click(view.rect.x + view.rect.w / 3, view.rect.y + view.rect.h / 2);
}

namespace {

// What the keyboard wizard's input line shows; nothing while the wizard is shut.
std::optional<std::string> WizardInput(const Census& c)
{
    const CensusWindow* wizard = c.Find(kKeyboardWizard);
    if (!wizard) return std::nullopt;
    std::string text;
    for (const CensusWindow& line : c.Windows())
        if (line.cls == kWizardInputLine && c.Within(line, *wizard))
            for (const CensusText& t : c.Texts())
                if (t.window == line.id) text += t.text;
    return text;
}

} // namespace

bool PageJourney::TypeToWizard(const CensusWindow& chart, const std::string& keys,
                               const std::function<bool(const Census&)>& ready)
{
    // The wizard shuts when it loses the keyboard, and keys typed before it
    // has the keyboard go to the chart, which opens it again with only the
    // last of them. On a heavily loaded machine either happens; a person who
    // sees the wizard go, or showing other keys, types them again (a click
    // into the chart takes the keyboard from it, and it shuts).
    const std::string first = keys.substr(0, 1);
    auto done = [&](const Census& c) { return WizardInput(c) == keys && ready(c); };
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClickInto(chart);
        screen.Type(first);
        // Open with the first key, and holding the keyboard; or seen and gone.
        bool seen = false;
        if (!WaitUntil([&](const Census& c) {
                const auto input = WizardInput(c);
                if (!input) return seen;
                seen = true;
                return c.Find(kKeyboardWizard)->active && *input == first;
            }))
            return false;
        if (!census.Find(kKeyboardWizard)) continue;
        if (keys.size() > 1) screen.Type(keys.substr(1));
        // All the keys with what they are for; or gone; or keys that are
        // not these.
        if (!WaitUntil([&](const Census& c) {
                const auto input = WizardInput(c);
                return !input || input->compare(0, std::string::npos, keys, 0, input->size()) != 0 || done(c);
            }))
            return false;
        if (done(census)) return true;
    }
    Trail("the keyboard wizard never held '" + keys + "'");
    return false;
}

bool PageJourney::TypeProduct(const CensusWindow& chart, const std::string& symbol, const std::string& name)
{
    if (!TypeToWizard(chart, symbol,
                      [&](const Census& c) { return !c.TextsContaining(name, kKeyboardWizard).empty(); }))
        return false;
    screen.Key("Return");
    const Rect where = chart.rect;
    return WaitUntil([&](const Census& c) {
        for (const CensusWindow& w : PageViewsOf(c, kChartView))
            if (w.rect.x == where.x && w.rect.y == where.y && ChartTitle(c, w, kTitleProduct) == name) return true;
        return false;
    });
}

bool PageJourney::ChoosePeriod(const CensusWindow& chart, const std::string& period)
{
    // The chart in a census of now (a census numbers its windows afresh).
    Look();
    const CensusWindow* button = nullptr;
    for (const CensusWindow& w : PageViewsOf(census, kChartView))
        if (w.rect.x == chart.rect.x && w.rect.y == chart.rect.y) button = census.Control(w, kTitlePeriod);
    if (!button) return false;
    ClickAt(button->rect);
    if (!ClickText(period)) return false;
    const Rect where = chart.rect;
    return WaitUntil([&](const Census& c) {
        for (const CensusWindow& w : PageViewsOf(c, kChartView))
            if (w.rect.x == where.x && w.rect.y == where.y && ChartTitle(c, w, kTitlePeriod) == period) return true;
        return false;
    });
}

bool PageJourney::WaitCharts(size_t count)
{
    return WaitUntil([&](const Census& c) { return PageViewsOf(c, kChartView).size() == count; });
}

bool PageJourney::OpenSystemSettings() { return ClickText("设置", kToolBar) && WaitWindow(kSystemSettings); }

bool PageJourney::ConfirmSystemSettings()
{
    const CensusWindow* dialog = census.Find(kSystemSettings);
    if (!dialog) return false;
    const CensusWindow* ok = nullptr;
    for (const CensusWindow& w : census.Windows())
        if (w.ctrl == kSettingsOk.id && w.cls == kPictureButton && census.Within(w, *dialog)) ok = &w;
    if (!ok) return false;
    ClickAt(ok->rect);
    return WaitGone(kSystemSettings);
}

bool PageJourney::ChooseChartLayout(const ControlName& box)
{
    if (!OpenSystemSettings()) return false;
    const CensusWindow* choice = census.Control(*census.Find(kSystemSettings), box);
    if (!choice) return false;
    ClickAt(choice->rect);
    return ConfirmSystemSettings();
}

} // namespace outside
