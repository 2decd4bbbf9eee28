// The application object: start-up in a fixed order (single instance, URL
// scheme, configuration, log, crash reporting, the shared singletons, the
// hidden main frame, the command line, the login window), the hand-over
// after a login and the shut-down.
#pragma once

#include "shell/CommandLine.h"
#include "shell/ShellState.h"
#include "win/CString.h"

#include <memory>
#include <string>
#include <vector>

class CAboutDlg;
class CDlgMessage;
class CEdit;
class CMainFrame;
struct MSG;

#define g_strWndClassName (ShellState().strWndClassName)

class CSorvandApp
{
public:
    // args: the program's arguments after its name.
    explicit CSorvandApp(std::vector<std::string> args = {});
    ~CSorvandApp();

    // The running application (null before one exists).
    static CSorvandApp* GetApp();

    // The start-up. False ends the process before the message loop; then
    // GetExitCode says how (0 for a second start that handed over).
    BOOL InitInstance();
    // The shut-down; returns the process's exit code (0).
    int ExitInstance();
    BOOL OnLoginSucceeded();
    // Every key and mouse press of the GUI thread passes here first (global
    // hot keys); TRUE swallows it.
    BOOL PreTranslateMessage(MSG* pMsg);
    int GetExitCode() const { return m_nExitCode; }

    CMainFrame* GetMainWnd() const { return m_pMainFrame.get(); }
    const CWebProtocolCommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }

    int32_t m_bLoginSucceeded = 0;
    int32_t m_bLoginHandedOver = 0;
    int32_t m_bMiniMode = 0;
    CString m_strAppDir;
    int32_t m_bInitDone = 0;
    // The early windows exist (between their creation and the login window).
    bool HasEarlyWindows() const { return m_pEarlyBox != nullptr; }

private:
    // A message box with a multi-line edit and the about box, made before
    // the main frame so that the dialog machinery and its fonts are ready
    // when the first box is needed, and let a few queued messages through;
    // destroyed once the login window is shown.
    void CreateEarlyWindows();
    void PumpEarlyMessages();
    void DestroyEarlyWindows();
    // Tells the person, in the language that took over, that the chosen
    // language's library is missing.
    void SayLanguageMissing();
    void SayLinkUnreadable();

    std::vector<std::string> m_args;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CWebProtocolCommandLineInfo m_cmdInfo;
    int m_nExitCode = 0;
    bool m_bExited = false;
    std::unique_ptr<CDlgMessage> m_pEarlyBox;
    std::unique_ptr<CEdit> m_pEarlyEdit;
    std::unique_ptr<CAboutDlg> m_pEarlyAbout;
};

// Frees the session flag and shows the re-login prompt with the text.
void RequestReLogin(const CString& text);
// The program's version text.
const char* GetProgramVersion();
// The start-up work of the layers below, in one place so that tests and
// benchmarks start the same way: links between the layers, the widget
// services, the K-data trust, the date picker's clock.
void InstallStartupServices();
