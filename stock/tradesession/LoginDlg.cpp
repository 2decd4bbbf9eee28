/*
 * Turns the connect and login steps of the trade side into status texts, input locking and
 * messages for the login window. The hooks class at the end passes message boxes and pane requests
 * to the trade windows and merely logs the steps of an account switch. Credentials sit in member
 * strings until the edit controls exist; from then on the getters read the controls. Connect state
 * 13 starts a countdown on a timer, which states 0 and 1 cancel.
 */
#include "tradesession/LoginDlg.h"

#include "core/Log.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeWindows.h"
#include "tradesession/TradeTexts.h"
#include "platform/TextRes.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
const DialogTemplate kTradeLoginTemplate{IDD_TRADE_LOGIN,
                                         180,
                                         90,
                                         u"",
                                         8,
                                         false,
                                         {
                                             {IDC_TRADE_LOGIN_ACCOUNT, u"EDIT", 10, 10, 160, 14, 0, nullptr},
                                             {IDC_TRADE_LOGIN_PASSWORD, u"EDIT", 10, 30, 160, 14, 0, nullptr},
                                             {IDOK, u"DEFBUTTON", 120, 60, 50, 14, 4649, nullptr},
                                         }};
RAVN5_DIALOG_TEMPLATE(kTradeLoginTemplate);

CString Text(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }

} // namespace

// The random source is called without a test, so a replacement must be callable and return no
// negative number: the countdown interval is computed from it as an unsigned value.
CLoginDlg::CLoginDlg(CWnd* pParent) : CDialog(IDD_TRADE_LOGIN, pParent), m_random([] { return std::rand(); }) {}

void CLoginDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TRADE_LOGIN_ACCOUNT, m_editAccount);
    DDX_Control(pDX, IDC_TRADE_LOGIN_PASSWORD, m_editPassword);
}

BOOL CLoginDlg::OnInitDialog()
{
    // The base call comes first because, as in MFC, it runs the data exchange that binds the two
    // edits; unbound, they would fail the handle tests below and miss credentials set before the
    // window existed.
    CDialog::OnInitDialog();
    SetWindowText(Text(7051));
    if (m_editAccount.m_hWnd) m_editAccount.SetWindowText(m_strAccount);
    if (m_editPassword.m_hWnd) m_editPassword.SetWindowText(m_strPassword);
    return TRUE;
}

CString CLoginDlg::GetAccount() const
{
    if (!m_editAccount.m_hWnd) return m_strAccount;
    CString text;
    m_editAccount.GetWindowText(text);
    return text;
}

// The cut is repeated here because the user may type more than SetPassword lets through: of 20
// typed characters the first 16 are returned.
CString CLoginDlg::GetPassword() const
{
    CString text = m_strPassword;
    if (m_editPassword.m_hWnd) m_editPassword.GetWindowText(text);
    return text.Left(kPasswordMax);
}

void CLoginDlg::SetAccount(const CString& account)
{
    m_strAccount = account;
    if (m_editAccount.m_hWnd) m_editAccount.SetWindowText(account);
}

void CLoginDlg::SetPassword(const CString& password)
{
    m_strPassword = password.Left(kPasswordMax);
    if (m_editPassword.m_hWnd) m_editPassword.SetWindowText(m_strPassword);
}

void CLoginDlg::Relay(WPARAM wParam, LPARAM lParam)
{
    const tagTradeStartParam* param = GetTradeStartParam();
    // With no window or message number to notify, the step is dropped silently.
    if (!param->hNotifyWnd || !param->nNotifyMsg) return;
    ::PostMessage(param->hNotifyWnd, param->nNotifyMsg, wParam, lParam);
}

void CLoginDlg::SetStatusText(const CString& text, int flag)
{
    m_strStatus = text;
    if (m_hWnd) Invalidate();
    // Callers may pass an error code as the flag, so it is reduced to the two kinds of text the
    // login window knows.
    PostTradeReportText(flag ? 1 : 0, text);
}

void CLoginDlg::EnableInput(bool enable)
{
    if (m_editAccount.m_hWnd) m_editAccount.EnableWindow(enable);
    if (m_editPassword.m_hWnd) m_editPassword.EnableWindow(enable);
    if (CWnd* ok = m_hWnd ? GetDlgItem(IDOK) : nullptr) ok->EnableWindow(enable);
}

void CLoginDlg::SetShowState(int state)
{
    switch (state) {
    case 0:
        m_bBusy = 0;
        EnableInput(true);
        Relay(3, 0);
        break;
    case 1:
        m_bBusy = 1;
        EnableInput(false);
        Relay(3, 1);
        break;
    case 2:
        // Two messages in this order; the busy flag and the locked inputs stay as state 1 left
        // them.
        Relay(2, 1);
        Relay(3, 2);
        break;
    case 3:
        m_bBusy = 0;
        EnableInput(true);
        break;
    default: break;
    }
}

void CLoginDlg::ShowConnectState(int session, int state, int code)
{
    // The other session may start or cancel the countdown, but its remaining steps must not
    // overwrite the trading gateway's text.
    if (session != 0 && state != 0 && state != 1 && state != 13) return;
    switch (state) {
    case 0:
    case 1:
        if (m_hWnd) KillTimer(TIMER_LOGIN_COUNTDOWN);
        m_nTimerInterval = 0;
        SetStatusText(CString(), 0);
        break;
    case 2: SetStatusText(Text(7009), 0); break;
    // The code doubles as the flag here: 0 gives a progress text, another value an error text.
    case 4: SetStatusText(Text(7012), code); break;
    case 5: SetStatusText(Text(7021), 0); break;
    case 7: SetStatusText(GetTradeErrorText(code), 1); break;
    case 8: SetStatusText(Text(23230), 1); break;
    case 9: SetStatusText(Text(23239), 1); break;
    case 12: SetStatusText(Text(23248), 1); break;
    case 13:
        m_nCountdown = 10;
        // Between 500 and 4999 ms per tick. A random value of 5000 gives 500 + 500 = 1000 ms, so
        // the text first appears after five seconds and the count ends after ten.
        m_nTimerInterval = 500 + static_cast<UINT>(m_random() % 4500);
        if (m_hWnd) SetTimer(TIMER_LOGIN_COUNTDOWN, m_nTimerInterval);
        break;
    default: break;
    }
}

void CLoginDlg::OnTimer(UINT_PTR id)
{
    if (id != TIMER_LOGIN_COUNTDOWN) return;
    --m_nCountdown;
    // Counting starts at 10 and the first four ticks (9 to 6) show nothing; the fifth shows 5.
    if (m_nCountdown > 5) return;
    // The count ends at 0: a reconnect that never reports its start must not
    // leave the window counting into negative seconds.
    if (m_nCountdown <= 0) {
        m_nCountdown = 0;
        if (m_hWnd) KillTimer(TIMER_LOGIN_COUNTDOWN);
        m_nTimerInterval = 0;
    }
    // The last tick still gets here after stopping the timer, so 0 is shown too. The resource text
    // serves as the format and must take exactly one integer.
    CString text;
    text.Format(Text(23221).GetString(), m_nCountdown);
    SetStatusText(text, 0);
}

// ---- the progress window's hooks ----

void CLoginDlgHooks::ShowReloginPrompt(UINT textId) { ShowMessage(CTextRes::GetInstance()->LoadStringW(textId)); }

void CLoginDlgHooks::ShowMessage(const CString& text)
{
    TradeMiniMode().ShowMessageBox(text, CTextRes::GetInstance()->LoadStringW(31018), 0);
}

void CLoginDlgHooks::RestartLoginStateMachine()
{
    // The progress window has no server lists of its own to switch: the
    // controller's own reconnection goes on.
    WriteLog(1, u"CLoginDlgHooks: no login state machine to restart");
}

// Only hides the progress window; the dialog object and its credentials remain usable.
void CLoginDlgHooks::ShowMainWindow() { m_dlg.ShowWindow(SW_HIDE); }

void CLoginDlgHooks::CloseTradePane() { TradePanes().ShowPositionsPane(0); }

void CLoginDlgHooks::ClearTradePanes() { TradePanes().ClearPanes(); }

// The password parameter is left unnamed and stays out of the log line.
void CLoginDlgHooks::OnTradeAccountSwitch(int env, const CString& account, const CString&)
{
    WriteLog(1, u"CLoginDlgHooks: account switch to %s (env %d) without the login window", account, env);
}

void CLoginDlgHooks::StartSwitchedLogin() { WriteLog(1, u"CLoginDlgHooks: switched login without the login window"); }

void CLoginDlgHooks::RefreshWindowsAfterAccountSwitch()
{
    WriteLog(1, u"CLoginDlgHooks: account switch refresh without the login window");
}

void CLoginDlgHooks::ApplySwitchedDisplayModes()
{
    WriteLog(1, u"CLoginDlgHooks: display modes of a switch without the login window");
}

void CLoginDlgHooks::ReapplyUserTheme() { WriteLog(1, u"CLoginDlgHooks: no main frame theme to re-apply"); }
