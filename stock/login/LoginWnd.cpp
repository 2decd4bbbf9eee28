#include "login/LoginWnd.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "shell/MainFrm.h"
#include "shell/SorvandApp.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"
#include "widgets/MemDCLy.h"
#include "win/SysColors.h"
#include "win/Profile.h"

#include <QLineEdit>

namespace {

const DialogTemplate kLoginTemplate = {IDD_LOGIN_WND,
                                       220,
                                       150,
                                       u"RAVN5",
                                       8,
                                       true,
                                       {{2001, u"STATIC", 10, 12, 60, 10, IDS_LOGIN_ACCOUNT, u""},
                                        {IDC_LOGIN_ACCOUNT, u"EDIT", 75, 10, 135, 13, 0, u""},
                                        {2002, u"STATIC", 10, 32, 60, 10, IDS_LOGIN_PASSWORD, u""},
                                        {IDC_LOGIN_PASSWORD, u"EDIT", 75, 30, 135, 13, 0, u""},
                                        {2003, u"STATIC", 10, 52, 60, 10, IDS_LOGIN_ENV, u""},
                                        {2004, u"STATIC", 10, 72, 60, 10, IDS_LOGIN_SERVER, u""},
                                        {IDOK, u"DEFBUTTON", 75, 94, 135, 16, IDS_LOGIN_BUTTON, u""},
                                        {IDC_LOGIN_TIP, u"STATIC", 10, 118, 200, 24, 0, u""}}};
RAVN5_DIALOG_TEMPLATE(kLoginTemplate);

ILoginWindow* CreateLoginWindow()
{
    auto* wnd = new CLoginWnd;
    if (!wnd->Create(IDD_LOGIN_WND, nullptr)) {
        delete wnd;
        return nullptr;
    }
    return wnd;
}

} // namespace

void RegisterLoginWindow() { SetLoginWindowFactory(&CreateLoginWindow); }

// ---- hooks -----------------------------------------------------------------------------

void CLoginWndHooks::ShowConnectState(int state, int)
{
    if (state == PROGRESS_LOGIN_FAILED)
        m_pWnd->OnTradeFailed(IDS_LOGIN_FAILED);
    else if (state == PROGRESS_CONNECT_FAILED || state == PROGRESS_GAVE_UP)
        m_pWnd->OnTradeFailed(IDS_LOGIN_CONNECT_FAILED);
}

CString CLoginWndHooks::GetLoginAccount() const { return m_pWnd->GetAccount(); }
CString CLoginWndHooks::GetLoginPassword() const { return m_pWnd->GetSessionPassword(); }
void CLoginWndHooks::ShowMainWindow() { m_pWnd->OnTradeLoggedIn(); }
void CLoginWndHooks::ShowReloginPrompt(UINT textId)
{
    if (CMainFrame* f = CMainFrame::GetMainFrame()) f->ShowReLoginDlg(LoadLangText(textId));
}
void CLoginWndHooks::ShowMessage(const CString& text) { m_pWnd->SetTipText(text, 1); }

// ---- window ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLoginWnd, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLoginWnd::CLoginWnd() : CDialog(IDD_LOGIN_WND, nullptr), m_hooks(this) {}

CLoginWnd::~CLoginWnd() { DestroyWindow(); }

BOOL CLoginWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    CDataExchange dx(this, FALSE);
    DDX_Control(&dx, IDC_LOGIN_ACCOUNT, m_editAccount);
    DDX_Control(&dx, IDC_LOGIN_PASSWORD, m_editPassword);
    DDX_Control(&dx, IDC_LOGIN_TIP, m_stcTip);
    if (auto* line = qobject_cast<QLineEdit*>(m_editPassword.GetWidget())) line->setEchoMode(QLineEdit::Password);
    m_cmbEnv.Create(0, MapDialogUnits(CRect(75, 50, 210, 63)), this, IDC_LOGIN_ENV);
    m_cmbServer.Create(0, MapDialogUnits(CRect(75, 70, 210, 83)), this, IDC_LOGIN_SERVER);
    ReloadTexts();
    RefreshFromConfig();
    return TRUE;
}

// A dialog face behind the labels, which are drawn in the system's text colour.
void CLoginWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
}

void CLoginWnd::ReloadTexts()
{
    SetWindowText(LoadLangText(IDS_LOGIN_TITLE));
    const int env = m_cmbEnv.GetCurSel();
    m_cmbEnv.ResetContent();
    m_cmbEnv.AddString(LoadLangText(IDS_LOGIN_DEMO));
    m_cmbEnv.AddString(LoadLangText(IDS_LOGIN_REAL));
    m_cmbEnv.SetCurSel(env < 0 ? 0 : env);
}

void CLoginWnd::RefreshFromConfig()
{
    CConfig* cfg = CConfig::GetInstance();
    m_cmbEnv.SetCurSel(cfg->IsDemo() || cfg->m_strLastEnv.CompareNoCase(u"Real") != 0 ? 0 : 1);
    if (m_editAccount.GetWindowTextString().IsEmpty() && !cfg->GetUserName().IsEmpty())
        m_editAccount.SetWindowText(cfg->GetUserName());
    FillServers();
}

void CLoginWnd::FillServers()
{
    // The trade servers of the chosen environment's server list.
    CConfig* cfg = CConfig::GetInstance();
    m_bServersReal = IsRealChosen();
    cfg->SetDemo(!m_bServersReal);
    const CString ini = cfg->GetEnvServerIniPath();
    m_servers.clear();
    m_cmbServer.ResetContent();
    const int count = static_cast<int>(GetPrivateProfileIntW(u"ZQGAMESVR", u"count", 1, ini));
    for (int i = 1; i <= std::clamp(count, 1, 100); ++i) {
        CString key;
        key.Format(u"host%d", i);
        char16_t host[260] = {};
        GetPrivateProfileStringW(u"ZQGAMESVR", key, u"", host, 259, ini);
        key.Format(u"port%d", i);
        const UINT port = GetPrivateProfileIntW(u"ZQGAMESVR", key, 0, ini);
        if (host[0] == 0 || port == 0 || port > 65535) continue;
        m_servers.emplace_back(CString(host), static_cast<uint16_t>(port));
        CString text;
        text.Format(u"%s:%d", host, static_cast<int>(port));
        m_cmbServer.AddString(text);
    }
    if (!m_servers.empty()) m_cmbServer.SetCurSel(0);
}

void CLoginWnd::HideLogin()
{
    SetLinkingState(0);
    ShowWindow(SW_HIDE);
}

void CLoginWnd::ShowLogin()
{
    ShowWindow(SW_SHOW);
    if (GetWidget()) {
        GetWidget()->raise();
        GetWidget()->activateWindow();
    }
}

void CLoginWnd::SetLoginParams(const CString& lang, const CString& accountType, const CString& loginName,
                               const CString& password)
{
    m_nLanguage = lang.CompareNoCase(u"zh_CN") == 0 ? 0 : 1;
    CString type = accountType;
    type.MakeLower();
    m_cmbEnv.SetCurSel(type.Left(4) == u"real" ? 1 : 0);
    FillServers();
    m_editAccount.SetWindowText(loginName);
    m_editPassword.SetWindowText(password);
}

void CLoginWnd::SetTipText(const CString& text, int kind)
{
    m_strTip = text;
    m_nTipKind = kind;
    m_stcTip.SetWindowText(text);
}

void CLoginWnd::SetLinkingState(int flag)
{
    m_editAccount.EnableWindow(!flag);
    m_editPassword.EnableWindow(!flag);
    m_cmbEnv.EnableWindow(!flag);
    m_cmbServer.EnableWindow(!flag);
    if (CWnd* b = GetDlgItem(IDOK)) b->EnableWindow(!flag);
}

void CLoginWnd::FocusPassword() { m_editPassword.SetFocus(); }

CString CLoginWnd::GetAccount() const
{
    CString s = m_editAccount.GetWindowTextString();
    s.Trim();
    return s;
}

CString CLoginWnd::GetPassword() const { return m_editPassword.GetWindowTextString(); }

void CLoginWnd::OnOK() { StartLogin(); }

void CLoginWnd::OnCancel()
{
    // Closing the login window before a login ends the program.
    HideLogin();
    if (CMainFrame* f = CMainFrame::GetMainFrame(); f && !f->IsWindowVisible()) f->CloseFrame();
}

void CLoginWnd::StartLogin()
{
    if (m_bLoginRunning) return;
    const CString account = GetAccount();
    const CString password = GetPassword();
    if (account.IsEmpty() || password.IsEmpty()) {
        SetTipText(LoadLangText(IDS_LOGIN_MISSING), 1);
        return;
    }
    CConfig* cfg = CConfig::GetInstance();
    cfg->LoadClientLogLevel();
    if (cfg->m_nClientLogLevel > 0) g_nLogLevel = cfg->m_nClientLogLevel;
    const bool real = IsRealChosen();
    // The environment changed since the list was read: read the other one.
    if (real != m_bServersReal) FillServers();
    cfg->SetDemo(!real);
    cfg->m_strLastEnv = real ? u"Real" : u"Demo";
    const int server = m_cmbServer.GetCurSel();
    if (server >= 0 && server < static_cast<int>(m_servers.size())) {
        cfg->m_strServerHost = m_servers[server].first;
        cfg->m_nTradePort = m_servers[server].second;
    }
    if (!cfg->SetCurrentUser(account, CString(), 0) || CClientStore::GetInstance()->OpenDb(account) != 1) {
        SetTipText(LoadLangText(IDS_LOGIN_FAILED), 1);
        return;
    }
    WriteLog(1, u"login start account=%s env=%s", account, cfg->m_strLastEnv);
    m_strSessionPassword = password;
    m_bLoginRunning = 1;
    SetLinkingState(1);
    SetTipText(LoadLangText(IDS_LOGIN_RUNNING), 0);
    StartTradeModule(&m_hooks, account.ToUtf8(), password.ToUtf8(), g_nLanguage, 1, cfg->m_strLastEnv);
}

void CLoginWnd::OnTradeFailed(UINT textId)
{
    if (!m_bLoginRunning) return;
    m_bLoginRunning = 0;
    if (CGoldTraderDlg* c = GetGoldTraderDlg()) {
        c->ResetSession();
        c->KillTimer(TIMER_RECONNECT);
    }
    SetLinkingState(0);
    SetTipText(LoadLangText(textId), 1);
}

void CLoginWnd::OnTradeLoggedIn()
{
    if (!m_bLoginRunning) return;
    m_bLoginRunning = 0;
    // The trade session is logged in: the state the hand-over checks.
    CState::GetInstance()->SetTradeServerState(1);
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_bLoginRecorded = 1;
    SetLinkingState(0);
    SetTipText(CString(), 0);
    m_editPassword.SetWindowText(u"");
    HideLogin();
    CSorvandApp* app = CSorvandApp::GetApp();
    if (!app || !app->OnLoginSucceeded()) {
        ShowLogin();
        return;
    }
    cfg->NotifyUserSettingsLoaded();
}
