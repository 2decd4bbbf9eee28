// RAVN5 entry point: starts Qt, runs the application's start-up, the message
// loop and the shut-down. SIGTERM and SIGINT close the program as its exit
// command does (settings saved, exit code 0).
#include "app/Composition.h"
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

void OnStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Closes the program as its exit command does. Modal dialogs open then are
// cancelled first, and the close waits until their loops have returned (the
// code after a dialog may open the next one, which is cancelled in turn):
// closing the frame from inside a dialog's loop would leave that code to run
// on destroyed windows.
void StopProgram()
{
    if (GetRunningModalCount() > 0 || EndForeignModalDialogs() > 0) {
        EndRunningModals(IDCANCEL);
        QTimer::singleShot(0, qApp, &StopProgram);
        return;
    }
    if (CMainFrame* f = CMainFrame::GetMainFrame())
        f->CloseFrame();
    else
        QCoreApplication::exit(0);
}

// A stop signal becomes the program's close on the GUI thread.
void InstallStopSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof(buf)) > 0) {
        }
        StopProgram();
    });
    struct sigaction sa{};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("RAVN5 %s\n", GetProgramVersion());
            return 0;
        }
    }

    // The web engine, loaded with the first page, shares the contexts of
    // the windows that hold its views; that must be asked before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    InstallPlatformLogSink();
    PrepareProgramFolder();
    ComposeProgram();
    InstallStopSignals();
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
        const int code = theApp.GetExitCode();
        theApp.ExitInstance();
        DecomposeProgram();
        EndProgramContext();
        return code;
    }
    // The log is open now: the start-up check lists any slot left empty.
    CheckCompositionAtStartup();
    app.exec();
    ReleaseProgramWindows();
    const int code = theApp.ExitInstance();
    DecomposeProgram();
    EndProgramContext();
    return code;
}
