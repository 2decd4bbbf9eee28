// A fast market on a real display: the demo dealer moves every product every
// 10 ms, and the shipped ravn5 on a virtual X display (1920 x 1080, software
// graphics) shows the quote board, four charts of London gold (two K-lines,
// the tick chart, the time-sharing chart) and the positions panel with 50
// positions and 50 pending orders of that product. The program writes its
// paint trace (RAVN5_PAINT_TRACE): when each quote arrived and when each
// window's paint ended; each quote of a product a window shows is paired
// with that window's first paint begun after it (driver/PaintTrace.h).
//
//   BM_Storm/0 (tiles), BM_Storm/1 (list)
//       the board's tiles or its list in the storm. The case's time is the
//       median from a quote's arrival to the end of the board's paint that
//       drew it (median_ms, p99_ms), of the quotes a later one of their
//       product did not replace first; coalesced_pct is the share of those
//       replaced (never drawn); stale_median_ms and stale_p99_ms count every
//       quote until the screen showed it or a newer one. The same of the
//       charts: chart_median_ms, chart_p99_ms, chart_stale_median_ms. Then
//       longest_paint_ms (any window, and paint_ms_<class> of each),
//       client_cpu_pct (of one core), board_paints_per_s, quotes_per_s of the
//       board's products, and click_to_ticket_ms (the order ticket's menu
//       item until the X screen lists the ticket's window, after the storm's
//       span, the storm still blowing).
//   BM_FullFrameToX
//       the floor: one full 1920 x 1080 frame copied to the X server
//       (XPutImage and a round trip), what any paint that reaches the screen
//       pays at least once per frame on this display.
//   BM_LongSession
//       RAVN5_STORM_MINUTES (default 3) of storm with the active view changed
//       every 10 s, the page switched every minute and an order every 5
//       minutes (through the dealer, as another terminal of the account
//       would); counters: resident growth after the first part (the first
//       10 minutes, or the first third of a shorter run), and the layer's
//       windows and timers, the widgets, threads and open files at the end
//       of the first part and at the end.
//
// Run by hand (scripts/bench.sh Storm prints each figure beside its target).
// RAVN5_STORM_SECONDS sets the length of each storm case (default 20);
// RAVN5_STORM_KEEP keeps the traces and a picture of each storm.
#include "ProcessReadings.h"
#include "driver/PaintTrace.h"
#include "driver/PageSteps.h"
#include "driver/Person.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#ifndef RAVN5_DEALER_CONFIG_DIR
#error "RAVN5_DEALER_CONFIG_DIR names the demo dealer's configuration folder"
#endif

namespace {

using namespace outside;
using Clock = std::chrono::steady_clock;

// The monotonic clock the program's trace reads, in nanoseconds.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// The product of the four-chart page's charts, whose K-lines draw the
// book's lines (London gold).
constexpr const char* kBookSymbol = "XAUUSD";
constexpr int kBookPositions = 50, kBookPending = 50;

// The dealer's own configuration, its quote stream stepped every 10 ms and
// every step moving every product.
bool WriteStormConfig(const std::string& folder)
{
    if (!CopyTree(RAVN5_DEALER_CONFIG_DIR, folder)) return false;
    const std::string file = folder + "/dealer.json";
    const std::string text = ReadText(file);
    const std::regex interval(R"("quoteIntervalMs"\s*:\s*\d+)");
    if (!std::regex_search(text, interval)) return false;
    // Every step moves every product: about 2,500 quotes a second.
    return WriteText(file, std::regex_replace(text, interval, R"("quoteIntervalMs": 10, "quoteEveryStep": true)"));
}

// The products of the dealer's configuration by the name the board shows
// (simplified Chinese), each with the code id its quotes carry (the
// product's code, its characters in the id's bytes from the lowest).
std::map<std::string, uint32_t> ProductCodes(const std::string& configFile)
{
    std::map<std::string, uint32_t> out;
    std::istringstream in(ReadText(configFile));
    Json::Value root;
    Json::CharReaderBuilder reader;
    std::string error;
    if (!Json::parseFromStream(reader, in, &root, &error)) return out;
    for (const Json::Value& p : root["products"]) {
        const std::string code = p["code"].asString();
        uint32_t id = 0;
        for (size_t i = 0; i < code.size() && i < 4; ++i)
            id |= uint32_t(static_cast<unsigned char>(code[i])) << (8 * i);
        out[p["nameGB"].asString()] = id;
    }
    return out;
}

// The products whose names the windows of the census paint.
std::set<uint32_t> ShownProducts(const Census& c, const std::set<int>& windows,
                                 const std::map<std::string, uint32_t>& codes)
{
    std::set<uint32_t> out;
    for (const CensusText& t : c.Texts())
        if (windows.count(t.window))
            if (auto it = codes.find(t.text); it != codes.end()) out.insert(it->second);
    return out;
}

// The entries of a folder of /proc (a process's threads, its open files).
// 0 when the process is gone.
int CountEntries(const std::string& dir)
{
    int n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

struct StormEnv
{
    ScratchDir scratch{"stormbench"};
    Person person;
    bool ok = false;
    std::string why;
    int traces = 0;
    std::map<std::string, uint32_t> codes; // the products by the names the program shows

    StormEnv()
    {
        // The traces and the pictures of each storm kept for a look after.
        if (std::getenv("RAVN5_STORM_KEEP")) {
            scratch.Keep();
            std::fprintf(stderr, "storm: kept in %s\n", scratch.Path().c_str());
        }
        if (scratch.Path().empty() || !person.screen.Start(scratch.File("xvfb.txt"))) {
            why = "no virtual screen";
            return;
        }
        if (!WriteStormConfig(scratch.File("dealer-config"))) {
            why = "no storm configuration for the dealer";
            return;
        }
        codes = ProductCodes(scratch.File("dealer-config/dealer.json"));
        person.dealer = std::make_unique<DemoDealer>(scratch.File("dealer"));
        if (!person.dealer->Start({"--config", scratch.File("dealer-config/dealer.json")})) {
            why = "the dealer did not start";
            return;
        }
        if (!FillBook(kBookPositions, kBookPending)) {
            why = "the dealer did not fill the book";
            return;
        }
        person.program = std::make_unique<Program>(person.screen, scratch.File("storm"), scratch.File("storm-out"));
        // The first start answers the first login's questions: four charts,
        // the disclaimer agreed once and for all; and the first chart's
        // trade lines are turned on.
        if (!person.Launch() || !person.LogIn(Person::kDemoAccount, Person::kDemoPassword)) {
            why = "no first login";
            return;
        }
        const auto defaults = person.WaitWindow(kFirstUseSettings);
        const CensusWindow* four = defaults ? person.census.Control(kFirstUseFourCharts) : nullptr;
        if (!four) {
            why = "no layout of four charts offered";
            return;
        }
        person.ClickAt(four->rect);
        if (!person.AnswerFirstUse(true) || !person.WaitMainFrame() || !ShowTradeLines()) {
            why = "the first login did not end in the main frame with the chart's trade lines";
            return;
        }
        // Two saved pages for the long session to switch between (with
        // none the program says there is no other page to go to).
        if (!person.SavePageAs("StormA") || !person.SavePageAs("StormB") || person.program->Stop() != 0) {
            why = "the pages to switch between were not saved";
            return;
        }
        ok = true;
    }

    // Positions of the book's product opened, and limit orders placed,
    // through the dealer (as another terminal of the account would).
    bool FillBook(int positions, int pending)
    {
        std::string body;
        const std::string target = std::string("/demo/fillBook?account=") + Person::kDemoAccount +
            "&symbol=" + kBookSymbol + "&lots=0.01&positions=" + std::to_string(positions) +
            "&pending=" + std::to_string(pending);
        return person.dealer->Http("POST", target, &body) == 200 && body.find("\"success\"") != std::string::npos;
    }

    // Starts the program writing a new trace and logs in; the trace's file
    // (empty when the main frame did not show).
    std::string StartTraced()
    {
        const std::string trace = scratch.File("trace-" + std::to_string(++traces) + ".txt");
        ::setenv("RAVN5_PAINT_TRACE", trace.c_str(), 1);
        const bool in =
            person.Launch() && person.LogIn(Person::kDemoAccount, Person::kDemoPassword) && person.WaitMainFrame();
        ::unsetenv("RAVN5_PAINT_TRACE");
        return in ? trace : std::string();
    }

    // The first chart (a K-line) draws the book's lines: its own menu's
    // trade lines ticked once (the chart keeps the choice).
    bool ShowTradeLines()
    {
        const auto chart = person.WaitWindow(kChart);
        if (!chart) return false;
        person.RightClickAt(Rect{chart->rect.x + chart->rect.w / 2, chart->rect.y + chart->rect.h / 3, 1, 1});
        return person.ChoosePopup("交易线") && person.WaitGone(kDrawnMenu);
    }

    // The board shows its list (or its tiles), switched through its own
    // menu as a person switches it.
    bool ShowBoard(bool list)
    {
        if (!person.WaitUntil([](const Census& c) { return c.Find(kQuoteBoard) != nullptr; })) return false;
        const auto shown = [&](const Census& c) {
            const CensusWindow* board = c.Find(kQuoteBoard);
            bool grid = false;
            for (const CensusWindow* g : c.FindAll(kGrid))
                if (board && c.Within(*g, *board)) grid = true;
            return list ? grid : c.Find(kTileBoard) != nullptr && !grid;
        };
        if (shown(person.census)) return true;
        const CensusWindow* board = person.census.Find(kQuoteBoard);
        // The board's menu opens on a right click above the tiles' price
        // buttons, or on the list's rows.
        person.RightClickAt(Rect{board->rect.x + 20, board->rect.y + 30, 40, 20});
        if (!person.ClickText(list ? "报价列表" : "报价窗口")) return false;
        return person.WaitUntil(shown);
    }
};

StormEnv& Env()
{
    static StormEnv env;
    return env;
}

// The time from the ticket's menu item to the ticket on the screen, in
// milliseconds; none when it did not show.
std::optional<double> ClickToTicket(StormEnv& env)
{
    Person& p = env.person;
    if (!p.ChooseMenu({"交易(T)"})) return std::nullopt;
    std::optional<CensusItem> item;
    if (p.WaitUntil([](const Census& c) { return c.MenuItem("新建订单").has_value(); }))
        item = p.census.MenuItem("新建订单");
    if (!item) return std::nullopt;
    std::vector<unsigned long> before;
    for (const XWindowInfo& w : p.program->Windows()) before.push_back(w.id);
    const auto ticketShown = [&] {
        for (const XWindowInfo& w : p.program->Windows())
            if (std::find(before.begin(), before.end(), w.id) == before.end() && w.rect.w > 200) return true;
        return false;
    };
    // The screen is looked at whenever the X server reports a window mapped
    // or moved, not at the driver's pace of a look every 40 ms: that pace
    // made every figure a multiple of it (a ticket shown in 9 ms read 48).
    std::unique_ptr<Display, int (*)(Display*)> watch(XOpenDisplay(p.screen.Display().c_str()), XCloseDisplay);
    if (!watch) return std::nullopt;
    XSelectInput(watch.get(), DefaultRootWindow(watch.get()), SubstructureNotifyMask);
    XSync(watch.get(), False);
    const Clock::time_point t0 = Clock::now();
    p.ClickAt(item->rect);
    bool shown = ticketShown();
    while (!shown && Clock::now() - t0 < std::chrono::milliseconds(kWaitMs)) {
        pollfd fd{ConnectionNumber(watch.get()), POLLIN, 0};
        if (XPending(watch.get()) == 0) ::poll(&fd, 1, 40); // at most 40 ms without a look
        for (XEvent e; XPending(watch.get()) > 0;) XNextEvent(watch.get(), &e);
        shown = ticketShown();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!shown) return std::nullopt;
    // Closed again with its own key, once a person sees it.
    p.WaitWindow(kOrderTicket);
    p.screen.Key("Escape");
    p.WaitGone(kOrderTicket);
    return ms;
}

void BM_Storm(benchmark::State& state)
{
    StormEnv& env = Env();
    if (!env.ok) {
        state.SkipWithError(env.why.c_str());
        return;
    }
    const bool list = state.range(0) == 1;
    const int seconds = EnvInt("RAVN5_STORM_SECONDS", 20);
    for (auto _ : state) {
        const std::string tracePath = env.StartTraced();
        if (tracePath.empty() || !env.ShowBoard(list) || !env.person.program->TakeCensus(env.person.census)) {
            env.person.program->Stop();
            state.SkipWithError("no main frame with the board shown");
            return;
        }
        // The products the board shows (the list's page, the tiles in
        // sight), and the charts' product.
        std::set<int> boardInCensus;
        const Census& look = env.person.census;
        const CensusWindow* host = look.Find(kQuoteBoard);
        for (const CensusWindow& w : look.Windows())
            if (host && (w.cls == (list ? kGrid : kTileBoard)) && look.Within(w, *host)) boardInCensus.insert(w.id);
        const std::set<uint32_t> boardProducts = ShownProducts(look, boardInCensus, env.codes);
        std::set<uint32_t> chartProducts;
        for (const CensusWindow* chart : look.FindAll(kChart))
            if (const CensusWindow* title = look.Control(*chart, kTitleProduct))
                if (auto it = env.codes.find(title->text); it != env.codes.end()) chartProducts.insert(it->second);
        if (boardProducts.empty() || chartProducts.empty()) {
            env.person.program->Stop();
            state.SkipWithError("no product named on the board or the charts");
            return;
        }
        const pid_t pid = env.person.program->Pid();
        env.person.screen.Capture().SavePng(env.scratch.File(list ? "storm-list.png" : "storm-tiles.png"));
        // A few seconds for the views to settle (the charts' history loaded),
        // then the storm as it is measured.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int64_t from = NowNs();
        const double cpu0 = procread::CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const int64_t to = NowNs();
        const double cpu = procread::CpuSeconds(pid) - cpu0;
        const std::optional<double> click = ClickToTicket(env);
        env.person.program->Stop();

        const Trace trace = ReadTrace(tracePath);
        const std::set<int> board = list ? WindowsOf(trace, kGrid, kQuoteBoard) : WindowsOf(trace, kTileBoard);
        const Latencies lat = PairQuotes(trace, board, from, to, boardProducts);
        const Latencies charts = PairQuotes(trace, WindowsOf(trace, kChart), from, to, chartProducts);
        if (lat.shownMs.empty() || charts.shownMs.empty()) {
            state.SkipWithError("no quote was drawn on the board or the charts");
            return;
        }
        double longest = 0;
        size_t boardPaints = 0;
        for (const auto& [cls, t] : PaintTimesByClass(trace, from, to)) {
            longest = std::max(longest, t.longestMs);
            state.counters["paint_ms_" + cls] = t.longestMs;
        }
        for (const TracePaint& p : trace.paints)
            if (board.count(p.window) && p.begun >= from && p.begun < to) ++boardPaints;
        const double span = double(to - from) / 1e9;
        const double median = Quantile(lat.shownMs, 0.5);
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = Quantile(lat.shownMs, 0.99);
        state.counters["coalesced_pct"] = 100.0 * double(lat.coalesced) / double(std::max<size_t>(lat.quotes, 1));
        state.counters["stale_median_ms"] = Quantile(lat.staleMs, 0.5);
        state.counters["stale_p99_ms"] = Quantile(lat.staleMs, 0.99);
        state.counters["chart_median_ms"] = Quantile(charts.shownMs, 0.5);
        state.counters["chart_p99_ms"] = Quantile(charts.shownMs, 0.99);
        state.counters["chart_stale_median_ms"] = Quantile(charts.staleMs, 0.5);
        state.counters["board_products"] = double(boardProducts.size());
        state.counters["longest_paint_ms"] = longest;
        state.counters["client_cpu_pct"] = 100.0 * cpu / span;
        state.counters["board_paints_per_s"] = double(boardPaints) / span;
        state.counters["quotes_per_s"] = double(lat.quotes) / span;
        if (click) state.counters["click_to_ticket_ms"] = *click;
    }
}
BENCHMARK(BM_Storm)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One full frame to the X server: the floor of any paint that reaches the
// screen.
void BM_FullFrameToX(benchmark::State& state)
{
    StormEnv& env = Env();
    Display* dpy = env.ok ? XOpenDisplay(env.person.screen.Display().c_str()) : nullptr;
    if (!dpy) {
        state.SkipWithError("no virtual screen");
        return;
    }
    const int w = 1920, h = 1080;
    const int scr = DefaultScreen(dpy);
    const Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, scr), 0, 0, w, h, 0, 0, 0);
    XMapWindow(dpy, win);
    const GC gc = XCreateGC(dpy, win, 0, nullptr);
    // A frame of varied pixels, as a drawn board is (not one colour).
    auto* pixels = static_cast<char*>(std::malloc(size_t(w) * h * 4));
    for (size_t i = 0; i < size_t(w) * h * 4; ++i) pixels[i] = char(i * 2654435761u >> 24);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, scr), DefaultDepth(dpy, scr), ZPixmap, 0, pixels, w, h, 32, 0);
    XSync(dpy, False);
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        XPutImage(dpy, win, gc, image, 0, 0, 0, 0, w, h);
        XSync(dpy, False);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    XDestroyImage(image); // frees the pixels too
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
}
BENCHMARK(BM_FullFrameToX)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// What the client holds at a moment of the long session: its resident
// memory and the census's counts of what the program keeps, shown or not.
struct Held
{
    double residentMb = 0;
    double windows = 0, timers = 0, widgets = 0;
    double threads = 0, files = 0;
};

Held HeldNow(StormEnv& env)
{
    Held h;
    const pid_t pid = env.person.program->Pid();
    h.residentMb = procread::ResidentMb(pid);
    h.threads = CountEntries("/proc/" + std::to_string(pid) + "/task");
    h.files = CountEntries("/proc/" + std::to_string(pid) + "/fd");
    if (env.person.program->TakeCensus(env.person.census)) {
        h.windows = std::atof(env.person.census.Fact("held_windows").c_str());
        h.timers = std::atof(env.person.census.Fact("held_timers").c_str());
        h.widgets = std::atof(env.person.census.Fact("held_widgets").c_str());
    }
    return h;
}

// Makes the next view of the page the active one, as a person's click does:
// charts in their plot, the board on a tile's top (above its buttons).
void ClickNextView(StormEnv& env, size_t& next)
{
    Person& p = env.person;
    if (!p.program->TakeCensus(p.census)) return;
    const std::vector<CensusWindow> views = PageViews(p.census);
    if (views.empty()) return;
    const CensusWindow& v = views[next++ % views.size()];
    if (v.cls == kQuoteBoard)
        p.screen.Click(v.rect.x + 60, v.rect.y + 40);
    else
        p.screen.Click(v.rect.x + v.rect.w / 3, v.rect.y + v.rect.h / 2);
}

// The next page through the chart menu; a page the session changed is left
// unsaved when the program asks. True when the page switched; a box that
// says anything else is put away, so that it does not hold the session up.
bool SwitchPage(StormEnv& env)
{
    Person& p = env.person;
    if (!p.ChooseMenu({"图表(C)", "下一页面"})) return false;
    const Question mayNotAsk;
    if (!p.program->WaitCensus([](const Census& c) { return c.Find(kMessageBox) != nullptr; }, p.census, 3000))
        return true;
    if (p.census.TextIn(p.census.Find(kMessageBox)->rect, "否")) return p.ClickButton("否");
    p.ClickButton("确定");
    return false;
}

void BM_LongSession(benchmark::State& state)
{
    StormEnv& env = Env();
    if (!env.ok) {
        state.SkipWithError(env.why.c_str());
        return;
    }
    const int minutes = EnvInt("RAVN5_STORM_MINUTES", 3);
    // The first part: ten minutes, or a third of a shorter session.
    const int firstPartS = std::min(600, minutes * 60 / 3);
    for (auto _ : state) {
        Person& p = env.person;
        if (!p.Launch() || !p.LogIn(Person::kDemoAccount, Person::kDemoPassword) || !p.WaitMainFrame()) {
            p.program->Stop();
            state.SkipWithError("no main frame");
            return;
        }
        const pid_t pid = p.program->Pid();
        const Clock::time_point t0 = Clock::now();
        const double cpu0 = procread::CpuSeconds(pid);
        Held first, last;
        size_t view = 0;
        int orders = 0, pages = 0, views = 0;
        bool firstTaken = false;
        for (int s = 10; s <= minutes * 60; s += 10) {
            std::this_thread::sleep_until(t0 + std::chrono::seconds(s));
            if (!p.program->Running()) break;
            if (s % 300 == 0 && env.FillBook(1, 0)) ++orders;
            if (s % 60 == 0) {
                if (SwitchPage(env)) ++pages;
            } else {
                ClickNextView(env, view);
                ++views;
            }
            // An order ticket a click opened is put away as a person would.
            if (p.program->TakeCensus(p.census) && p.census.Find(kOrderTicket)) p.screen.Key("Escape");
            if (!firstTaken && s >= firstPartS) {
                first = HeldNow(env);
                firstTaken = true;
            }
        }
        if (!p.program->Running()) {
            state.SkipWithError("the program ended during the session");
            return;
        }
        last = HeldNow(env);
        const double span = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = procread::CpuSeconds(pid) - cpu0;
        p.program->Stop();
        state.SetIterationTime(span);
        state.counters["minutes"] = minutes;
        state.counters["resident_first_part_mb"] = first.residentMb;
        state.counters["resident_end_mb"] = last.residentMb;
        state.counters["resident_growth_mb"] = last.residentMb - first.residentMb;
        state.counters["windows_first_part"] = first.windows;
        state.counters["windows_end"] = last.windows;
        state.counters["timers_first_part"] = first.timers;
        state.counters["timers_end"] = last.timers;
        state.counters["widgets_first_part"] = first.widgets;
        state.counters["widgets_end"] = last.widgets;
        state.counters["threads_first_part"] = first.threads;
        state.counters["threads_end"] = last.threads;
        state.counters["files_first_part"] = first.files;
        state.counters["files_end"] = last.files;
        state.counters["client_cpu_pct"] = 100.0 * cpu / span;
        state.counters["view_changes"] = views;
        state.counters["page_switches"] = pages;
        state.counters["orders"] = orders;
    }
}
BENCHMARK(BM_LongSession)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
