// RAVN5 entry point: starts Qt, runs the application's start-up, the message
// loop and the shut-down. SIGTERM and SIGINT close the program as its exit
// command does (settings saved, exit code 0).
#include "app/AppTradeWindows.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/DlgOdd.h"
#include "core/StartupCleanup.h"
#include "kline/KLineView.h"
#include "login/LoginDisclaimer.h"
#include "login/LoginWnd.h"
#include "login/RealDemoSite.h"
#include "quoteboard/DlgProduct.h"
#include "quoteboard/ReportView.h"
#include "tradepanels/DlgAccount.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentPane.h"
#include "shell/MainFrm.h"
#include "shell/TradePaneContainer.h"
#include "shell/SorvandApp.h"
#include "core/Log.h"
#include "win/Dialog.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    InstallPlatformLogSink();
    PrepareProgramFolder();
    RegisterLoginWindow();
    RegisterDisclaimerPage();
    RegisterKLineViews();
    RegisterQuoteBoard();
    InstallProductPickerHooks();
    InstallStopSignals();
    static CAppTradeWindows tradeWindows;
    SetTradeWindows(&tradeWindows);
    // The main view's trade pane hosts the positions panel.
    SetTradePaneFactory([](CWnd* container) -> CWnd* {
        CWnd* panel = CreatePositionsPanel(container);
        SetIndentPaneManager(container->GetSafeHwnd());
        return panel;
    });

    std::vector<std::string> args(argv + 1, argv + argc);
    CSorvandApp theApp(std::move(args));
    if (!theApp.InitInstance()) {
        const int code = theApp.GetExitCode();
        theApp.ExitInstance();
        return code;
    }
    // The real and demo switching of the top bar and the registration command.
    CRealDemoSite realDemo;
    app.exec();
    // The trade windows go before the toolkit does.
    DestroyOrderTicket();
    DestroyFlashTradePanel();
    DestroyCloseDialog();
    DestroyStopsDialog();
    DestroyAccountSummaryWindow();
    return theApp.ExitInstance();
}
