// The program as a person runs it: the shipped ravn5 and the demo dealer as
// processes of their own on a virtual X display (1920 x 1080, software
// graphics, as a machine without a graphics card runs it), driven by X events
// through the journeys' driver. Nothing of the program runs in this process.
//
//   start      exec until the login window is drawn on the screen
//   login      the login button's click until the main frame is drawn
//   memory     the client and the web engine's helpers after the login with
//              the default page; and with four charts, the message centre
//              and the formula manager open
//   web page   the message centre's menu item until its page is drawn
//
// Each case runs a few times, each a new process, and reports the medians:
// the wall time as the case's time, the client's CPU time of the same span as
// client_cpu_ms (its threads included, the helpers apart), the memory as
// client_resident_mb, client_pss_mb and helpers_pss_mb. The start and the
// login offscreen, in one process, are StartupBench's.
//
// Run by hand: build/bench/ScreenStartupBench (scripts/bench.sh Screen prints
// each figure beside its target). On a shared machine, pin it to a few cores
// (taskset -c 2-5) and read the medians.
#include "ProcessReadings.h"

#include "driver/Person.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace outside;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A window counts as drawn when it shows more than a plain ground: its texts
// and pictures give it many colours.
constexpr int kDrawnColours = 24;

bool Drawn(XScreen& screen, const Rect& r)
{
    const Picture p = screen.Capture(r);
    return !p.Empty() && p.DistinctColours(Rect{0, 0, p.Width(), p.Height()}) > kDrawnColours;
}

// The program's top-level window that satisfies the test, once it is drawn.
std::optional<XWindowInfo> WaitDrawnWindow(Person& person, const std::function<bool(const XWindowInfo&)>& which)
{
    std::optional<XWindowInfo> found;
    const bool drawn = WaitFor(
        [&] {
            if (!person.program->Running()) return true;
            for (const XWindowInfo& w : person.program->Windows())
                if (which(w) && Drawn(person.screen, w.rect)) {
                    found = w;
                    return true;
                }
            return false;
        },
        kWaitMs);
    return drawn ? found : std::nullopt;
}

// The client with its helpers, once the memory has stopped growing (no MiB
// more over a second), up to ten seconds after the moment asked for.
struct Memory
{
    double clientResident = 0, clientProportional = 0, helpersProportional = 0;
    int helpers = 0;

    Memory& operator+=(const Memory& m)
    {
        clientResident += m.clientResident;
        clientProportional += m.clientProportional;
        helpersProportional += m.helpersProportional;
        helpers += m.helpers;
        return *this;
    }
    // The sums of the iterations as their averages.
    void Report(benchmark::State& state) const
    {
        const auto avg = benchmark::Counter::kAvgIterations;
        state.counters["client_resident_mb"] = benchmark::Counter(clientResident, avg);
        state.counters["client_pss_mb"] = benchmark::Counter(clientProportional, avg);
        state.counters["helpers_pss_mb"] = benchmark::Counter(helpersProportional, avg);
        state.counters["helpers"] = benchmark::Counter(helpers, avg);
    }
};

Memory SettledMemory(pid_t client)
{
    double last = procread::ResidentMb(client);
    int steady = 0;
    for (int i = 0; i < 50 && steady < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double now = procread::ResidentMb(client);
        for (pid_t h : procread::Descendants(client)) now += procread::ResidentMb(h);
        steady = now - last < 1.0 ? steady + 1 : 0;
        last = now;
    }
    Memory m;
    m.clientResident = procread::ResidentMb(client);
    m.clientProportional = procread::ProportionalMb(client);
    for (pid_t h : procread::Descendants(client)) {
        m.helpersProportional += procread::ProportionalMb(h);
        ++m.helpers;
    }
    return m;
}

// A screen, a dealer and program folders of the run's own, made once.
struct ScreenEnv
{
    ScratchDir scratch{"screenbench"};
    Person person;
    bool ok = false;

    ScreenEnv()
    {
        ok = !scratch.Path().empty() && person.screen.Start(scratch.File("xvfb.txt"));
        person.dealer = std::make_unique<DemoDealer>(scratch.File("dealer"));
        ok = ok && person.dealer->Start();
    }

    // The program in a folder of its own whose first login has been
    // answered as a person answers it (the display defaults as offered, or
    // four charts; the disclaimer agreed with "not again"), and the program
    // ended again. Later starts log in without questions.
    bool UseFolder(const std::string& name, bool fourCharts)
    {
        if (!ok) return false;
        const bool fresh = !FileExists(scratch.File(name + "/config"));
        person.program = std::make_unique<Program>(person.screen, scratch.File(name), scratch.File(name + "-out"));
        if (!fresh) return person.program->Prepare(*person.dealer);
        if (!person.Launch() || !person.LogIn("demo01", "Demo#2024")) return false;
        if (fourCharts) {
            const auto defaults = person.WaitWindow("CDlgDefaultSettingFirst");
            const CensusWindow* four = defaults ? person.census.Control(*defaults, 4005 /* four charts */) : nullptr;
            if (!four) return false;
            person.ClickAt(four->rect);
        }
        if (!person.AnswerFirstUse(true) || !person.WaitMainFrame()) return false;
        return person.program->Stop() == 0;
    }

    // Starts the program; the login window once drawn (null when it was not).
    std::optional<XWindowInfo> StartToLoginWindow()
    {
        if (!person.program->Start()) return std::nullopt;
        return WaitDrawnWindow(person, [](const XWindowInfo&) { return true; });
    }

    // Logs in through the login window shown; the client's CPU seconds
    // from the click until the main frame is drawn, and the wall time in wall.
    std::optional<double> LoginToMainFrame(double& wall)
    {
        const pid_t pid = person.program->Pid();
        if (!person.TypeLogin("demo01", "Demo#2024")) return std::nullopt;
        const auto login = person.program->Windows();
        if (login.empty()) return std::nullopt;
        const unsigned long loginId = login.front().id;
        const double cpu0 = procread::CpuSeconds(pid);
        const Clock::time_point t0 = Clock::now();
        if (!person.ClickLogin()) return std::nullopt;
        // The main frame: a large window of the program that is not the
        // login window, drawn, with the login window gone.
        const auto frame = WaitDrawnWindow(person, [&](const XWindowInfo& w) {
            if (w.id == loginId || w.rect.w < 1000) return false;
            for (const XWindowInfo& o : person.program->Windows())
                if (o.id == loginId) return false;
            return true;
        });
        if (!frame) return std::nullopt;
        wall = Seconds(t0, Clock::now());
        return procread::CpuSeconds(pid) - cpu0;
    }

    void Stop() { person.program->Stop(); }
};

ScreenEnv& Env()
{
    static ScreenEnv env;
    return env;
}

// Exec until the login window is drawn.
void BM_ExecToLoginWindow(benchmark::State& state)
{
    ScreenEnv& env = Env();
    if (!env.UseFolder("default", false)) {
        state.SkipWithError("no screen, dealer or program folder");
        return;
    }
    double cpu = 0, resident = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const auto login = env.StartToLoginWindow();
        const double wall = Seconds(t0, Clock::now());
        if (!login) {
            env.Stop();
            state.SkipWithError("the login window was not drawn");
            return;
        }
        const pid_t pid = env.person.program->Pid();
        cpu += procread::CpuSeconds(pid);
        resident += procread::ResidentMb(pid);
        env.Stop();
        state.SetIterationTime(wall);
    }
    state.counters["client_cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["login_window_resident_mb"] = benchmark::Counter(resident, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExecToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The login button's click until the main frame is drawn, with the default
// page; then the memory once it has settled.
void BM_LoginClickToMainFrame(benchmark::State& state)
{
    ScreenEnv& env = Env();
    if (!env.UseFolder("default", false)) {
        state.SkipWithError("no screen, dealer or program folder");
        return;
    }
    double cpu = 0;
    Memory total;
    for (auto _ : state) {
        double wall = 0;
        std::optional<double> used;
        if (env.StartToLoginWindow()) used = env.LoginToMainFrame(wall);
        if (!used) {
            env.Stop();
            state.SkipWithError("no main frame after the login");
            return;
        }
        cpu += *used;
        total += SettledMemory(env.person.program->Pid());
        env.Stop();
        state.SetIterationTime(wall);
    }
    state.counters["client_cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
    total.Report(state);
}
BENCHMARK(BM_LoginClickToMainFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Four charts, the message centre and the formula manager open: the time
// from the message centre's menu item until its page is drawn (the first web
// page of the run), then the memory of the client and its helpers with the
// formula manager (a modal dialog) open over them.
void BM_FourChartsMessageCentreFormulaManager(benchmark::State& state)
{
    ScreenEnv& env = Env();
    if (!env.UseFolder("four-charts", true)) {
        state.SkipWithError("no screen, dealer or program folder");
        return;
    }
    Person& person = env.person;
    double cpu = 0;
    Memory total;
    for (auto _ : state) {
        double loginWall = 0;
        if (!env.StartToLoginWindow() || !env.LoginToMainFrame(loginWall) || !person.WaitMainFrame() ||
            !person.ChooseMenu({"交易(T)"})) {
            env.Stop();
            state.SkipWithError("no main frame with its menu");
            return;
        }
        // The item of the open menu; then the message centre's window, drawn.
        std::optional<CensusItem> item;
        if (person.WaitUntil([](const Census& c) { return c.MenuItem("消息中心").has_value(); }))
            item = person.census.MenuItem("消息中心");
        if (!item) {
            env.Stop();
            state.SkipWithError("no message centre in the menu");
            return;
        }
        std::vector<unsigned long> before;
        for (const XWindowInfo& w : person.program->Windows()) before.push_back(w.id);
        const pid_t pid = person.program->Pid();
        const double cpu0 = procread::CpuSeconds(pid);
        const Picture under = person.screen.Capture();
        const Clock::time_point t0 = Clock::now();
        person.ClickAt(item->rect);
        // The centre's window, then its page drawn over what was under it.
        std::optional<XWindowInfo> centre;
        WaitFor(
            [&] {
                for (const XWindowInfo& w : person.program->Windows())
                    if (w.title == "消息中心" && std::find(before.begin(), before.end(), w.id) == before.end())
                        centre = w;
                return centre || !person.program->Running();
            },
            kWaitMs);
        if (centre && !person.WaitPageDrawn(centre->rect, under)) centre.reset();
        const double wall = Seconds(t0, Clock::now());
        cpu += procread::CpuSeconds(pid) - cpu0;
        if (!centre) {
            env.Stop();
            state.SkipWithError("the message centre was not drawn");
            return;
        }
        if (!person.ChooseMenu({"工具(O)", "指标管理"}) || !person.WaitWindow("Watched<CKlineIndicatorsManage>")) {
            env.Stop();
            state.SkipWithError("the formula manager did not open");
            return;
        }
        total += SettledMemory(pid);
        env.Stop();
        state.SetIterationTime(wall);
    }
    state.counters["client_cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
    total.Report(state);
}
BENCHMARK(BM_FourChartsMessageCentreFormulaManager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
