// The least login window: account, password, environment and server choice
// and a login button. It logs in to the dealer through the trading session,
// then hands over to the application (the main frame comes up). The full
// login window with its onboarding replaces it.
#pragma once

#include "shell/LoginDialogLink.h"
#include "tradesession/TradeSideHooks.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"

#include <string>
#include <vector>

constexpr UINT IDD_LOGIN_WND = 6231;
constexpr UINT IDC_LOGIN_ACCOUNT = 1001, IDC_LOGIN_PASSWORD = 1002, IDC_LOGIN_ENV = 1003, IDC_LOGIN_SERVER = 1004,
               IDC_LOGIN_BUTTON = 1005, IDC_LOGIN_TIP = 1006;
constexpr UINT IDS_LOGIN_ACCOUNT = 61401, IDS_LOGIN_PASSWORD = 61402, IDS_LOGIN_SERVER = 61403,
               IDS_LOGIN_BUTTON = 61404, IDS_LOGIN_RUNNING = 61405, IDS_LOGIN_FAILED = 61406,
               IDS_LOGIN_CONNECT_FAILED = 61407, IDS_LOGIN_TITLE = 61408, IDS_LOGIN_MISSING = 61409,
               IDS_LOGIN_DEMO = 61410, IDS_LOGIN_REAL = 61411, IDS_LOGIN_ENV = 61412;

class CLoginWnd;

// The trading controller's questions and reports, answered by the window.
class CLoginWndHooks : public ITradeSideHooks
{
public:
    explicit CLoginWndHooks(CLoginWnd* wnd) : m_pWnd(wnd) {}
    void ShowConnectState(int state, int code) override;
    CString GetLoginAccount() const override;
    CString GetLoginPassword() const override;
    void ShowMainWindow() override;
    void ShowReloginPrompt(UINT textId) override;
    void ShowMessage(const CString& text) override;

private:
    CLoginWnd* m_pWnd;
};

class CLoginWnd : public CDialog, public ILoginWindow
{
public:
    CLoginWnd();
    ~CLoginWnd() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint();
    DECLARE_MESSAGE_MAP()

    // ---- ILoginWindow ----
    CWnd* GetWindow() override { return this; }
    void HideLogin() override;
    void ShowLogin() override;
    bool IsLoginVisible() const override { return IsWindowVisible(); }
    void SetLoginParams(const CString& lang, const CString& accountType, const CString& loginName,
                        const CString& password) override;
    void KillLoginTimers() override { m_bLoginRunning = 0; }
    void SetTipText(const CString& text, int kind) override;
    void SetLinkingState(int flag) override;
    void ReloadTexts() override;
    void RefreshFromConfig() override;
    void FocusPassword() override;
    void OnTypeStates(int state) override { m_nLastState = state; }

    // Starts the login with what the fields hold (the login button).
    void StartLogin();
    CString GetAccount() const;
    CString GetPassword() const;
    CString GetSessionPassword() const { return m_strSessionPassword; }
    CString GetTipText() const { return m_strTip; }
    int GetTipKind() const { return m_nTipKind; }
    int GetLanguageChoice() const { return m_nLanguage; }
    bool IsRealChosen() const { return m_cmbEnv.GetCurSel() == 1; }
    int GetServerCount() const { return m_cmbServer.GetCount(); }
    int32_t IsLoginRunning() const { return m_bLoginRunning; }
    // Called by the hooks once the trading login is complete.
    void OnTradeLoggedIn();
    void OnTradeFailed(UINT textId);

private:
    void FillServers();

    CLoginWndHooks m_hooks;
    CEdit m_editAccount;
    CEdit m_editPassword;
    CComboBox m_cmbEnv;
    CComboBox m_cmbServer;
    CButton m_btnLogin;
    CStatic m_stcTip;
    std::vector<std::pair<CString, uint16_t>> m_servers;
    CString m_strTip;
    // The password of the running session (a reconnect logs in again).
    CString m_strSessionPassword;
    int m_nTipKind = 0;
    int m_nLanguage = 0;
    int m_nLastState = -1;
    int32_t m_bLoginRunning = 0;
    bool m_bServersReal = false; // the environment the server list was read for
};

// Registers the window with the shell's login holder (start-up).
void RegisterLoginWindow();
