// RAVN5 entry point: starts Qt, runs the application's start-up, the message
// loop and the shut-down. SIGTERM and SIGINT close the program as its exit
// command does (settings saved, exit code 0), whenever they come.
#include "app/Composition.h"
#include "core/HttpRequest.h"
#include "core/Log.h"
#include "core/StartupCleanup.h"
#include "shell/BusinessWnd.h"
#include "shell/MainFrm.h"
#include "shell/SorvandApp.h"
#include "win/Dialog.h"
#include "win/WindowCensus.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Stays: the stop signal's handler writes to it, and may reach nothing else.
int g_signalPipe[2] = {-1, -1};
// Stays: the start's state as the stop signal sees it, on the GUI thread only.
bool g_bStopAsked = false; // a stop signal came: the program ends with 0
bool g_bMainLoopRunning = false; // the main loop has taken its first turn

void OnStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Closes the program as its exit command does. Modal dialogs open then are
// cancelled first, and the close waits until their loops have returned (the
// code after a dialog may open the next one, which is cancelled in turn):
// closing the frame from inside a dialog's loop would leave that code to run
// on destroyed windows. Before the main loop runs (a signal read while the
// start pumps events) there is no loop to end yet: the stop is kept, and the
// main loop's first turn closes the program.
void StopProgram()
{
    g_bStopAsked = true;
    if (GetRunningModalCount() > 0 || EndForeignModalDialogs() > 0) {
        EndRunningModals(IDCANCEL);
        QTimer::singleShot(0, qApp, &StopProgram);
        return;
    }
    if (!g_bMainLoopRunning) return;
    if (CMainFrame* f = CMainFrame::GetMainFrame())
        f->CloseFrame();
    else
        QCoreApplication::exit(0);
}

// Catches the stop signals from the first line of main: one that comes before
// the application can read it waits in the pipe.
void CatchStopSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa{};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

// A stop signal becomes the program's close on the GUI thread, read by any
// event loop that runs from here on (the start's, a dialog's, the main one).
void InstallStopSignals()
{
    if (g_signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof(buf)) > 0) {
        }
        StopProgram();
    });
}

} // namespace

int main(int argc, char** argv)
{
    CatchStopSignals();
    KeepTlsStateThroughExit();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("RAVN5 %s\n", GetProgramVersion());
            return 0;
        }
    }

    // No shared graphics context is asked for here (Qt::AA_ShareOpenGLContexts):
    // it would load the OpenGL stack at every start, before the login window.
    // The web engine, loaded with the first page shown, draws without one.
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    InstallPlatformLogSink();
    InstallStopSignals();
    PrepareProgramFolder();
    ComposeProgram();
    // Which view takes a person's keys, for the census a journey reads.
    AddCensusFacts([](CensusFacts& facts) {
        CBusinessWnd* view = CBusinessWnd::GetActive();
        if (!view || !view->GetSafeHwnd()) return;
        CRect rc;
        view->GetWindowRect(&rc);
        facts.emplace_back("active_view", std::to_string(view->GetViewType()) + " " + std::to_string(rc.left) + " " +
                                              std::to_string(rc.top) + " " + std::to_string(rc.Width()) + " " +
                                              std::to_string(rc.Height()));
    });
    InstallWindowCensusRequest();

    std::vector<std::string> args(argv + 1, argv + argc);
    CSorvandApp theApp(std::move(args));
    if (!theApp.InitInstance()) {
        // A stop asked during the start ends it as the exit command would.
        const int code = g_bStopAsked ? 0 : theApp.GetExitCode();
        theApp.ExitInstance();
        DecomposeProgram();
        EndProgramContext();
        return code;
    }
    // The log is open now: the start-up check lists any slot left empty.
    CheckCompositionAtStartup();
    // A stop that came while the start ran closes the program now.
    QTimer::singleShot(0, qApp, [] {
        g_bMainLoopRunning = true;
        if (g_bStopAsked) StopProgram();
    });
    app.exec();
    ReleaseProgramWindows();
    const int code = theApp.ExitInstance();
    DecomposeProgram();
    EndProgramContext();
    return code;
}
