// Start-up times against the demo dealer, offscreen: from the process start
// to the login window shown, and from the login button to the main frame
// shown (in this process, without the web engine and the graphics stack).
// The program as a person runs it on an X display is ScreenStartupBench's.
// Run by hand from the build folder: build/bench/StartupBench.
#include "ProcessReadings.h"
#include "dealerlaunch/DealerLauncher.h"

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "login/LoginWnd.h"
#include "shell/MainFrm.h"
#include "shell/SorvandApp.h"
#include "marketdata/MarketData.h"
#include "tradesession/ProductGroup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A private program folder, runtime folder and a demo dealer on free ports,
// made once for the whole run.
struct Env
{
    std::string root;
    std::string home;
    dealerlaunch::DealerLauncher dealer;
    bool ok = false;

    Env()
    {
        char tmpl[] = "/tmp/ravn5-startup-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        root = tmpl;
        home = root + "/home";
        fs::copy(RAVN5_SOURCE_DIR "/runtime", home, fs::copy_options::recursive);
        fs::create_directories(root + "/run");
        ::chmod((root + "/run").c_str(), 0700);
        fs::create_directories(root + "/data");
        setenv("RAVN5_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ok = StartDealer();
        if (ok) AnswerFirstUse(u"demo01");
    }

    // What a user answers at the first login (display defaults confirmed,
    // disclaimer "not again"), stored by the program's own setters in the
    // user's settings, so that no dialog waits for a person during the runs.
    static void AnswerFirstUse(const CString& user)
    {
        CConfig* config = CConfig::GetInstance();
        const CString before = config->m_strUserName;
        config->m_strUserName = user;
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        habit->SetChartMode(habit->GetChartMode());
        SetMzsmNotShowAgain(true);
        config->m_strUserName = before;
    }
    ~Env()
    {
        dealer.Stop();
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    bool StartDealer()
    {
        const std::string state = root + "/state";
        std::vector<std::string> args = {"--state-dir", state};
        for (const std::string& a : dealerlaunch::PortArgs({})) args.push_back(a);
        if (!dealer.Start(RAVN5_DEALER_PATH, args, 10000)) return false;
        const dealerlaunch::DealerPorts& ports = dealer.Ports();
        std::ofstream morrin(home + "/config/demo/Morrin.ini");
        morrin << "[log]\nclient_loglevel=1\n[stocksvr]\ncount=1\nIP1=127.0.0.1\nport1=" << ports.quote << "\n";
        std::ofstream ini(home + "/config/zqsvrDemo.ini");
        ini << "[ZQGAMESVR]\ncount=1\nhost1=127.0.0.1\nport1=" << ports.trade << "\n[ZQMARKETSVR]\ncount=1\nhost1="
            << "127.0.0.1\nport1=" << ports.msg << "\n[TLS]\nCAFile=" << state << "/dealer-cert.pem\n";
        return true;
    }

    std::string DailyLog() const
    {
        const std::time_t t = std::time(nullptr);
        std::tm lt{};
        localtime_r(&t, &lt);
        return home + "/log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) + "-" +
            std::to_string(lt.tm_mday) + ".txt";
    }
};

Env& GetEnv()
{
    static Env env;
    return env;
}

QApplication* App()
{
    static int argc = 1;
    static char name[] = "StartupBench";
    static char* argv[] = {name, nullptr};
    // Kept to the process's end: destroying it among the exit handlers would
    // run after Qt's own statics are gone.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Process start until the log says the login window is shown.
void BM_ProcessStartToLoginWindow(benchmark::State& state)
{
    Env& env = GetEnv();
    if (!env.ok) {
        state.SkipWithError("no dealer or program folder");
        return;
    }
    const std::string log = env.DailyLog();
    // The program's own CPU time, beside the bench's wall time of each start.
    double childCpu = 0;
    for (auto _ : state) {
        const size_t before = Count(ReadAll(log), "initinstance 11...");
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        char bin[] = RAVN5_BIN_PATH;
        char* argv[] = {bin, nullptr};
        if (posix_spawn(&pid, bin, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        bool shown = false;
        for (int i = 0; i < 20000 && !shown; ++i) {
            shown = Count(ReadAll(log), "initinstance 11...") > before;
            if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto end = std::chrono::steady_clock::now();
        // Its CPU time up to the window: read before it is asked to end.
        childCpu += procread::CpuSeconds(pid);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        if (!shown) {
            state.SkipWithError("the login window was not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["program_cpu_ms"] = benchmark::Counter(childCpu * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProcessStartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The login button until the main frame is shown with the first product's
// quote in the quote store (in this process). Between runs the session and
// the data sources are reset and the login window shown again, without the
// re-login prompt, so that every run is a clean login.
void BM_LoginToMainFrame(benchmark::State& state)
{
    Env& env = GetEnv();
    if (!env.ok) {
        state.SkipWithError("no dealer or program folder");
        return;
    }
    App();
    RegisterLoginWindow();
    CSorvandApp app;
    if (!app.InitInstance()) {
        state.SkipWithError("start-up failed");
        return;
    }
    auto* login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
    CMainFrame* frame = app.GetMainWnd();
    for (auto _ : state) {
        const int done = login->GetLoginDoneCount();
        login->SetLoginParams(u"zh_CN", u"demo", u"demo01", u"Demo#2024");
        QElapsedTimer t;
        t.start();
        login->StartLogin();
        tagQuote q;
        bool ready = false;
        while (!ready && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ready = frame->IsWindowVisible() && login->GetLoginDoneCount() > done && GetQuoteOfTradeSymbol("AUDUSD", q);
        }
        const double secs = static_cast<double>(t.nsecsElapsed()) / 1e9;
        if (!ready) {
            state.SkipWithError("the main frame with quotes was not shown");
            break;
        }
        state.SetIterationTime(secs);
        // Back to the login window as an account switch does, minus its prompt.
        frame->ResetData();
        frame->m_bLoggedIn = 0;
        frame->ShowWindow(SW_HIDE);
        app.m_bLoginSucceeded = 0;
        login->ShowLogin();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Resident memory after the logins, with the main frame and its board.
    state.counters["resident_mb"] = procread::ResidentMb(::getpid());
    frame->CloseFrame();
    app.ExitInstance();
}
BENCHMARK(BM_LoginToMainFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
