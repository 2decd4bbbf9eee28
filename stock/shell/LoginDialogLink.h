// What the shell asks of the login window. The login window sits in a layer
// above the shell, so it registers a factory here at start-up; the holder
// creates the window on first use and hands it out until it is destroyed.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

class CWnd;

class ILoginWindow
{
public:
    virtual ~ILoginWindow() = default;
    virtual CWnd* GetWindow() = 0;
    // Resets the display state (fade, colour key, animation) and hides it.
    virtual void HideLogin() = 0;
    virtual void ShowLogin() = 0;
    virtual bool IsLoginVisible() const = 0;
    // Pre-fill from the command line: language, account type, name, password.
    virtual void SetLoginParams(const CString& lang, const CString& accountType, const CString& loginName,
                                const CString& password) = 0;
    virtual void KillLoginTimers() = 0;
    virtual void SetTipText(const CString& text, int kind) = 0;
    virtual void SetLinkingState(int flag) = 0;
    virtual void ReloadTexts() = 0;
    virtual void RefreshFromConfig() = 0;
    virtual void FocusPassword() = 0;
    virtual void OnTypeStates(int state) = 0;
    // The server speed test's choices: restart the data sources with a quote
    // server first; keep a trade server and reconnect the session to it.
    virtual void RestartDataSources(const CString& host, int port) = 0;
    virtual void SetChosenTradeServer(const CString& host, uint16_t port) = 0;
};

using LoginWindowFactory = ILoginWindow* (*)();
void SetLoginWindowFactory(LoginWindowFactory factory);
bool HasLoginWindowFactory();
// The login disclaimer, made by the login layer (modeless, template 232).
using LoginDisclaimerFactory = CWnd* (*)(CWnd* parent);
void SetLoginDisclaimerFactory(LoginDisclaimerFactory factory);
bool HasLoginDisclaimerFactory();

// The server speed test dialog (login layer), run modally by the main
// frame's command 33738 and the status bar's connection picture.
using ServerSpeedDialogRunner = void (*)(CWnd* parent);
void SetServerSpeedDialogRunner(ServerSpeedDialogRunner runner);
// Runs it; false while no runner is registered.
bool RunServerSpeedDialog(CWnd* parent);
// The disclaimer page dialog (login layer), run modally by the main frame's
// command 32932 and the status bar's disclaimer area.
using DisclaimerPageRunner = void (*)();
void SetDisclaimerPageRunner(DisclaimerPageRunner runner);
bool RunDisclaimerPage();

class CDlgNetTip;

class CLoginDialogManager
{
public:
    // Null once the holder was destroyed (it is not made again).
    static CLoginDialogManager* GetInstance();
    ~CLoginDialogManager();
    static bool IsDestroyed();
    // The login window, created on first use; null when it cannot be made.
    ILoginWindow* GetLoginDlg();
    // The login disclaimer, created on first use with the main window as its
    // parent; null while no factory is registered.
    CWnd* GetLoginSMDlg();
    // The network tip; null (and nothing made) while there is no main
    // window, tried again on the next call.
    CDlgNetTip* GetNetTipDlg();
    // Destroys the held windows (disclaimer, login window, network tip) and
    // the holder; GetInstance answers null from then on.
    static void DestroyAll();
    // Tests: the holder may be made again after DestroyAll.
    static void ResetForTest();

private:
    CWnd* m_pLoginSM = nullptr;
    ILoginWindow* m_pLogin = nullptr;
};
