/*
 * Starts the program, carries it from the login window to the main frame and takes it down again.
 * InitInstance first settles whether another instance runs, then loads configuration, language and
 * data services, creates the main frame hidden and shows the login window; when it returns FALSE,
 * m_nExitCode holds the result. OnLoginSucceeded brings up the frame or the mini window once the
 * trade server state allows it. ExitInstance does its work once, called directly or by the
 * destructor, and its order matters: message sources are cut off before the windows go, and the
 * windows go before the stores.
 */
#include "shell/SorvandApp.h"
#include "shell/ShellState.h"

#include "core/BehaviorReport.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/GridPublic.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/ServerLists.h"
#include "core/StockPublic.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/DataSourceStart.h"
#include "marketdata/DeepReportData.h"
#include "marketdata/KLineCacheClean.h"
#include "marketdata/MarketLinks.h"
#include "marketdata/State.h"
#include "marketdata/WidgetServices.h"
#include "platform/ClientStore.h"
#include "platform/KDataInterface.h"
#include "shell/MiniModeHost.h"
#include "shell/AppHotKeys.h"
#include "shell/AutoRun.h"
#include "shell/CrashHandler.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/RegionScreenshot.h"
#include "shell/SingleInstance.h"
#include "tls/TlsChannel.h"
#include "tradesession/ControlCommands.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeLinks.h"
#include "widgets/DlgMessage.h"
#include "widgets/Screenshot.h"
#include "win/AppFolder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <sys/utsname.h>

namespace {

#define g_pApp (ShellState().pApp)
constexpr const char* kVersion = "5.0.0";
constexpr const char16_t* kDefaultWndClass = u"B11A6AC2-8CCD-49ad-A021-CD18669B7685";

void ChooseDailyLog()
{
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    CString name;
    // Month and day are not padded: tm_mon 2 and tm_mday 5 end the name in "-3-5.txt".
    name.Format(u"%d-%d-%d.txt", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    SetLogFileName(name);
    g_nLogLevel = 1;
}

void OsVersion(int& major, int& minor)
{
    major = minor = 0;
    utsname u{};
    // Reads the first two numbers of the kernel release: "6.8.0-generic" gives 6 and 8. Both stay
    // 0 when uname fails.
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
}

std::vector<uint8_t> JoinArgs(const std::vector<std::string>& args)
{
    // Each argument is closed by a zero byte, the last one too: "a" and "bc" become 5 bytes. This
    // is the form the instance server splits again.
    std::vector<uint8_t> out;
    for (const std::string& a : args) {
        out.insert(out.end(), a.begin(), a.end());
        out.push_back(0);
    }
    return out;
}

} // namespace

const char* GetProgramVersion() { return kVersion; }

void InstallStartupServices()
{
    InstallTradeSessionLinks();
    // Another process's control commands reach the trading controller only
    // through this user's instance socket.
    SetControlCommandHandler(&HandleControlCommand);
    InstallMarketDataLinks();
    RegisterMarketDataWidgetServices();
    SetSelectDayClock(&GetQuoteServerTime);
    // The path of the server file comes from the configuration, which InitInstance has initialised
    // before it calls this function.
    const ravn5tls::TlsTrust trust = ravn5tls::ReadTlsTrust(CConfig::GetInstance()->GetEnvServerIniPath().GetString());
    SetKDataServerTrust(trust.caFile.c_str(), trust.pinSha256.c_str());
}

CSorvandApp::CSorvandApp(std::vector<std::string> args) : m_args(std::move(args))
{
    g_pApp = this;
    g_strWndClassName = CClientConfig::GetInstance()->GetText(TEXT_WNDCLASS_NAME);
    if (g_strWndClassName.IsEmpty()) g_strWndClassName = kDefaultWndClass;
}

CSorvandApp::~CSorvandApp()
{
    // Covers an owner that never called ExitInstance; after an earlier call m_bExited is set and
    // nothing runs twice.
    if (!m_bExited) ExitInstance();
    // Cleared only when it still points here, so a later application object keeps its
    // registration.
    if (g_pApp == this) g_pApp = nullptr;
}

CSorvandApp* CSorvandApp::GetApp() { return g_pApp; }

BOOL CSorvandApp::InitInstance()
{
    m_strAppDir = GetAppFolder();

    // One running program per user and program folder: a second start hands
    // its command line to the first and ends before it chooses a log.
    if (!StartInstanceServer()) {
        // Accepted or refused, an answer proves that another instance runs, and this start ends
        // with exit code 0. With -1 nobody answered, and the program goes on without a listening
        // socket of its own.
        if (SendInstanceRequest(INSTANCE_ACTIVATE, JoinArgs(m_args)) >= 0) {
            m_nExitCode = 0;
            return FALSE;
        }
    }

    const CString exe = CString(QCoreApplication::applicationFilePath().toStdString());
    const int reg = RegisterUrlProtocol(exe);
    // Both 1 and 2 count as success. A failure is only logged, since the program can run without
    // the link protocol.
    if (reg != 1 && reg != 2) WriteLog(3, u"注册webProtocol失败!\r\n");

    CConfig* cfg = CConfig::GetInstance();
    cfg->Init();
    if (GetAutoRun()) ApplyAutoRun(true, GetAutoRunName());
    cfg->LoadTradeServers();
    cfg->LoadLastLoginInfo();
    cfg->LoadMarketTimeZones();
    cfg->LoadDefaultLayouts();
    cfg->LoadDefaultFonts();

    ChooseDailyLog();
    WriteLog(1, u"It is starting...");
    int major = 0, minor = 0;
    OsVersion(major, minor);
    WriteLog(1, u"os ver:%d.%d", major, minor);

    const CString serverIni = m_strAppDir + u"config/zqsvr.ini";
    if (ShouldInstallCrashReporter(serverIni.str())) {
        WriteLog(1, u"use dump");
        InstallCrashHandler((m_strAppDir + u"log").ToUtf8(), kVersion);
    } else {
        WriteLog(1, u"NOT use dump");
    }

    CGridPublic::GetInstance()->Init();
    CLangPublic::GetInstance()->Init();
    // Modes 0 and 1 follow the language, 1 for Big5 and 0 for the others, so the language must be
    // initialised first. Any other mode is kept as it is.
    if (cfg->m_nDisplayMode == 0 || cfg->m_nDisplayMode == 1)
        cfg->m_nDisplayMode = CLangPublic::GetInstance()->m_nLangType == LANG_BIG5 ? 1 : 0;
    CStockPublic::GetInstance()->Init();
    InstallStartupServices();
    ClearOutdatedKLineCache();
    CState::GetInstance()->m_bDataReady = true;
    WriteLog(1, u"6...");
    CColorManager::GetInstance();
    WriteLog(1, u"7...");
    g_lstIndicatorMenu1.assign(std::begin(kDefaultIndicatorNames), std::end(kDefaultIndicatorNames));
    g_lstIndicatorMenu2.assign(std::begin(kDefaultIndicatorNames), std::end(kDefaultIndicatorNames));
    WriteLog(1, u"7.5...");
    CreateEarlyWindows();
    PumpEarlyMessages();
    WriteLog(1, u"after delay load library...");

    ParseCommandLine(m_cmdInfo, m_args);
    WriteLog(1, u"7.7...");
    if (m_cmdInfo.m_bRgsLogin) {
        WriteLog(1, u"7.8...");
    } else {
        WriteLog(1, u"7.9...");
        CCommandLineInfo plain;
        ParseCommandLine(plain, m_args);
        WriteLog(1, u"7.91...");
    }
    m_pMainFrame = std::make_unique<CMainFrame>();
    // On failure the frame is dropped here and the start ends with exit code 1, before any login
    // window is asked for.
    if (!m_pMainFrame->LoadFrame()) {
        WriteLog(1, u"initinstance main frame fail...");
        m_pMainFrame.reset();
        m_nExitCode = 1;
        return FALSE;
    }
    // Only from here on do activation and reset requests reach a window. An activation that came
    // earlier was answered and its arguments kept, but nothing was posted.
    SetInstanceActivationTarget(m_pMainFrame->GetSafeHwnd());
    InstallAppPreTranslate(m_pMainFrame.get());
    // The frame stays hidden until OnLoginSucceeded shows it.
    m_pMainFrame->ShowWindow(SW_HIDE);
    WriteLog(1, u"8...");

    CLoginDialogManager* holder = CLoginDialogManager::GetInstance();
    ILoginWindow* login = holder ? holder->GetLoginDlg() : nullptr;
    if (!login) {
        // Without a login window nothing would ever be shown: end instead of
        // running on invisibly.
        WriteLog(1, u"initinstance 10 fail...");
        std::fprintf(stderr, "ravn5: the login window could not be created\n");
        // The frame already exists here and is left for ExitInstance to destroy. As m_bInitDone is
        // not set, no "Quit" event is reported for this run.
        m_nExitCode = 1;
        return FALSE;
    }
    WriteLog(1, u"initinstance 10...");
    login->HideLogin();
    login->ShowLogin();
    WriteLog(1, u"initinstance 11...");
    // Both only queue their message box with a zero timer, so the start goes on and the boxes open
    // when the event loop runs.
    SayLanguageMissing();
    SayLinkUnreadable();
    DestroyEarlyWindows();
    if (m_cmdInfo.m_bRgsLogin)
        login->SetLoginParams(m_cmdInfo.m_strLang, m_cmdInfo.m_strAccountType, m_cmdInfo.m_strLoginName,
                              m_cmdInfo.m_strPwd);
    WriteLog(1, u"initinstance 16...");
    // Pairs the two events: ExitInstance reports "Quit" only when this is set, that is, when the
    // start got as far as reporting "Start".
    m_bInitDone = 1;
    ReportBehaviorEvent("Main", "Start", "1", "");
    WriteLog(1, u"initinstance 16.1..");
    return TRUE;
}

void CSorvandApp::SayLanguageMissing()
{
    constexpr UINT kTextLanguageMissing = 79754;
    const int missing = CLangPublic::GetInstance()->MissingLanguage();
    // A negative number means that no language is missing; otherwise it selects the library file
    // named in the message.
    if (missing < 0) return;
    CString text;
    text.Format(LoadLangText(kTextLanguageMissing).GetString(), CLangPublic::LibraryFile(missing).GetString());
    // Once the loop runs, over the login window that already speaks the
    // language that took over.
    QTimer::singleShot(0, qApp, [text] { ShowMessageBoxOwned(text, MB_OK, nullptr); });
}

// A link that gave no login values would otherwise leave the person before an
// empty login window, not knowing the link was refused.
void CSorvandApp::SayLinkUnreadable()
{
    constexpr UINT kTextLinkUnreadable = 79756;
    if (!m_cmdInfo.m_bLinkUnreadable) return;
    const CString text = LoadLangText(kTextLinkUnreadable);
    // The text is captured by value, because this function has returned by the time the timer
    // fires.
    QTimer::singleShot(0, qApp, [text] { ShowMessageBoxOwned(text, MB_OK, nullptr); });
}

BOOL CSorvandApp::OnLoginSucceeded()
{
    CMainFrame* frame = m_pMainFrame.get();
    if (!frame) return FALSE;
    const int state = CState::GetInstance()->m_nTradeServerState.load();
    // Only states 1 and 3 let the login through. In any other state the login dialog comes back
    // with an empty text, and none of the logged-in flags below are set.
    if (state != 1 && state != 3) {
        frame->ShowReLoginDlg(CString());
        return FALSE;
    }
    CConfig::GetInstance()->m_bAppLoggedIn = 1;
    frame->m_bLoggedIn = 1;
    m_bLoginHandedOver = 1;
    // Sent and not posted, so the handler has finished before the frame is shown.
    if (CGoldTraderDlg* c = GetGoldTraderDlg()) c->SendMessage(WM_TRADE_RESTORE_PANE, 0, 0);
    // Before the page is shown, so that the view it activates keeps the
    // keyboard.
    CreateKeyWizard();
    // In mini mode the mini window comes up in place of the frame.
    IMiniModeHost* mini = GetMiniModeWindowHost();
    // Asked once, so that showing the window and the later ActivateFrame follow the same answer.
    const bool mini_mode = IsMiniModeActive();
    // The frame and the page built next show in the skin the user chose.
    frame->ApplyUserTheme();
    // The frame was made before the login chose the environment: the main
    // menu is pruned for this one (no deposit or customer centre on demo).
    if (CMainView* view = frame->GetMainView()) view->ReloadMainMenu();
    if (!mini_mode)
        frame->ShowAfterLogin();
    else if (mini)
        mini->ShowMiniModeWindow(true);
    m_bLoginSucceeded = 1;
    // The start page is built in mini mode too, although the frame itself is not shown then. It
    // comes after the theme and the menu, which it is meant to appear with.
    if (CMainView* view = frame->GetMainView()) view->ShowStartPage();
    frame->UpdateWindow();
    if (!mini_mode) frame->ActivateFrame();
    // Notified only after the start page is shown, so observers that registered while it was built
    // are reached as well.
    CDeepReportData::GetInstance()->NotifyObservers(DC_DEEP_REPORT, 0);
    CData::GetInstance()->m_marketData.NotifyObservers(DC_MARKET_RESET, 0);
    WriteLog(1, u"main frame shown after login");
    return TRUE;
}

void CSorvandApp::CreateEarlyWindows()
{
    // All three objects are made before the first Create, so after the early return below they may
    // exist without a window. DestroyEarlyWindows handles that case as well.
    m_pEarlyBox = std::make_unique<CDlgMessage>(nullptr);
    m_pEarlyEdit = std::make_unique<CEdit>();
    m_pEarlyAbout = std::make_unique<CAboutDlg>();
    if (!m_pEarlyBox->Create(IDD_DLG_MESSAGE, nullptr)) return;
    // Never seen: they only ready the dialog machinery.
    m_pEarlyBox->ShowWindow(SW_HIDE);
    // The box is the parent of this edit field, so it has to be created first.
    m_pEarlyEdit->Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), m_pEarlyBox.get(), 1000);
    m_pEarlyEdit->SetFocus();
    if (m_pEarlyAbout->Create(IDD_ABOUTBOX, nullptr)) m_pEarlyAbout->ShowWindow(SW_HIDE);
}

void CSorvandApp::PumpEarlyMessages()
{
    // At most five queued events within 500 ms.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    QElapsedTimer clock;
    clock.start();
    int dispatched = 0;
    while (clock.elapsed() < 500) {
        // One pass may handle several events, and it is passes that are counted. A pass that finds
        // nothing ends the loop, so an idle queue does not use up the 500 ms. The clock is read
        // only between passes, so a slow handler can exceed the limit.
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) break;
        if (++dispatched == 5) {
            WriteLog(1, u"initinstance 9 i=%d...", dispatched);
            break;
        }
    }
}

void CSorvandApp::DestroyEarlyWindows()
{
    // The edit field is a child of the box and goes before it. Calling this again does no harm, as
    // reset on an empty pointer does nothing; ExitInstance relies on that after a normal start.
    m_pEarlyEdit.reset();
    m_pEarlyBox.reset();
    m_pEarlyAbout.reset();
}

int CSorvandApp::ExitInstance()
{
    if (m_bExited) return 0;
    // Set before the work begins, so a call that comes back here during the teardown returns at
    // once.
    m_bExited = true;
    DestroyEarlyWindows();
    if (m_bInitDone) ReportBehaviorEvent("Main", "Quit", "", "");
    // The target and the pre-translate hook both refer to the main frame and are cleared while it
    // still exists. A request that arrives before the server stops is then posted to no window.
    SetInstanceActivationTarget(nullptr);
    InstallAppPreTranslate(nullptr);
    EndRegionScreenshot();
    StopInstanceServer();
    ShutdownTradeModule();
    if (IMiniModeHost* host = GetMiniModeHost()) host->DestroyMiniWindow();
    // No speed test may still post to the windows that go now.
    if (ISpeedTester* tester = GetSpeedTester()) tester->Uninitialise();
    CLoginDialogManager::DestroyAll();
    // The frame goes while configuration, state, language and market data are still there for its
    // windows to use as they close.
    m_pMainFrame.reset();
    // The libraries stop before the stores and the adapter they report to go.
    CDataSourceStarter::GetInstance()->Wait();
    // The adapter is told of the exit while the stores still exist, but its own instance is
    // destroyed only after them, as the last of these.
    CDataInterface::GetInstance()->InformExit();
    CData::DestroyInstance();
    CConfig::DestroyInstance();
    CClientConfig::DestroyInstance();
    CState::DestroyInstance();
    CLangPublic::GetInstance()->Release();
    CClientStore::ReleaseInstance();
    CDataInterface::DestroyInstance();
    WriteLog(1, u"exit instance end...");
    return 0;
}

void RequestReLogin(const CString& text)
{
    // Reset even when there is no main frame; in that case no dialog is shown and the text is
    // dropped.
    CState::GetInstance()->m_nLoginFlowFlag = 0;
    if (CMainFrame* f = CMainFrame::GetMainFrame()) f->ShowReLoginDlg(text);
}
