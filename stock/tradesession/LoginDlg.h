// The trade side's login progress window: created hidden with the
// controller, it holds the credentials of the trade login and relays each
// progress step of the connect and login to the login window (the window and
// message number of the trade-start parameter):
//   wParam 0/1, lParam a report-text token (TakeTradeReportText): a
//               progress (0) or error (1) text
//   wParam 2, lParam 1: the trade side has handed over to the main window
//   wParam 3, lParam 0/1/2: the login progress state (idle, busy, handed over)
#pragma once

#include "tradesession/TradeSideHooks.h"
#include "win/Dialog.h"

#include <functional>

constexpr UINT IDD_TRADE_LOGIN = 1437;
constexpr UINT IDC_TRADE_LOGIN_ACCOUNT = 1300;
constexpr UINT IDC_TRADE_LOGIN_PASSWORD = 1301;
constexpr UINT_PTR TIMER_LOGIN_COUNTDOWN = 100;

class CLoginDlg : public CDialog
{
public:
    static constexpr int kPasswordMax = 16;

    explicit CLoginDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The credentials of the trade login (the password at most 16 characters).
    CString GetAccount() const;
    CString GetPassword() const;
    void SetAccount(const CString& account);
    void SetPassword(const CString& password);

    // Keeps the text, repaints and relays it (flag non-zero: an error text).
    void SetStatusText(const CString& text, int flag);
    // 0 idle, 1 busy, 2 handed over, 3 idle without a relay.
    void SetShowState(int state);
    // A progress step of a session (0 trading gateway; steps of the other
    // session only matter for states 0, 1 and 13).
    void ShowConnectState(int session, int state, int code);
    // Timer 100: the reconnect countdown, shown from 5 down to 0; at 0 the
    // timer stops.
    void OnTimer(UINT_PTR id);

    const CString& GetStatusText() const { return m_strStatus; }
    bool IsBusy() const { return m_bBusy != 0; }
    int GetCountdown() const { return m_nCountdown; }
    UINT GetCountdownInterval() const { return m_nTimerInterval; }
    // Tests: the random source of the countdown interval (default rand).
    void SetRandom(std::function<int()> random) { m_random = std::move(random); }

    DECLARE_MESSAGE_MAP()

private:
    void Relay(WPARAM wParam, LPARAM lParam);
    void EnableInput(bool enable);

    CEdit m_editAccount;
    CEdit m_editPassword;
    CString m_strAccount;
    CString m_strPassword;
    CString m_strStatus;
    int m_bBusy = 0;
    int m_nCountdown = 0;
    UINT m_nTimerInterval = 0;
    std::function<int()> m_random;
};

// The controller's hooks of the login progress window, for a trade-module
// start without hooks of its own.
class CLoginDlgHooks : public ITradeSideHooks
{
public:
    explicit CLoginDlgHooks(CLoginDlg& dlg) : m_dlg(dlg) {}
    void ShowConnectState(int state, int code) override { m_dlg.ShowConnectState(0, state, code); }
    CString GetLoginAccount() const override { return m_dlg.GetAccount(); }
    CString GetLoginPassword() const override { return m_dlg.GetPassword(); }
    void SetLoginAccount(const CString& account) override { m_dlg.SetAccount(account); }
    void SetLoginPassword(const CString& password) override { m_dlg.SetPassword(password); }
    void SetLoginShowState(int state) override { m_dlg.SetShowState(state); }
    // The progress window logs in by account number, never by phone.
    bool IsPhoneLogin() const override { return false; }
    CString GetProgressText() const override { return m_dlg.GetStatusText(); }
    void ShowReloginPrompt(UINT textId) override;
    void ShowMessage(const CString& text) override;
    void RestartLoginStateMachine() override;
    void ShowMainWindow() override;
    void CloseTradePane() override;
    void ClearTradePanes() override;
    // The progress window shows no trade results or pushes: the controller
    // routes them to the trade windows itself.
    void OnPush(int, const std::string&) override {}
    void OnOrderReply(WORD, const RAVN5_DATA_ORDER&, DWORD) override {}
    void OnPositionReply(WORD, const _st_Data2_Pos&, DWORD) override {}
    void OnSimpleResponse(WORD, DWORD, DWORD, const std::string&, DWORD) override {}
    // An account switch starts from the login window, which brings hooks of
    // its own: here each step is a wiring fault, logged.
    void OnTradeAccountSwitch(int env, const CString& account, const CString& password) override;
    void StartSwitchedLogin() override;
    void RefreshWindowsAfterAccountSwitch() override;
    void ApplySwitchedDisplayModes() override;
    void ReapplyUserTheme() override;
    // The controller sends the device report itself.
    int PostDeviceReport(const std::string&, const std::string&) override { return -1; }

private:
    CLoginDlg& m_dlg;
};
