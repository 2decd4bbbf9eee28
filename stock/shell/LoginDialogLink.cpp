#include "shell/LoginDialogLink.h"

#include "shell/MainFrm.h"
#include "shell/NetTip.h"

namespace {
LoginWindowFactory g_factory = nullptr;
LoginDisclaimerFactory g_disclaimerFactory = nullptr;
ServerSpeedDialogRunner g_speedDialogRunner = nullptr;
DisclaimerPageRunner g_disclaimerPageRunner = nullptr;
// Stays: the login windows' owner, ended with its windows by DestroyAll.
CLoginDialogManager* g_pManager = nullptr;
bool g_bDestroyed = false;
} // namespace

void SetLoginWindowFactory(LoginWindowFactory factory) { g_factory = factory; }
void SetLoginDisclaimerFactory(LoginDisclaimerFactory factory) { g_disclaimerFactory = factory; }
bool HasLoginWindowFactory() { return g_factory != nullptr; }
bool HasLoginDisclaimerFactory() { return g_disclaimerFactory != nullptr; }
void SetServerSpeedDialogRunner(ServerSpeedDialogRunner runner) { g_speedDialogRunner = runner; }

void SetDisclaimerPageRunner(DisclaimerPageRunner runner) { g_disclaimerPageRunner = runner; }

bool RunDisclaimerPage()
{
    if (!g_disclaimerPageRunner) return false;
    g_disclaimerPageRunner();
    return true;
}

bool RunServerSpeedDialog(CWnd* parent)
{
    if (!g_speedDialogRunner) return false;
    g_speedDialogRunner(parent);
    return true;
}

CLoginDialogManager* CLoginDialogManager::GetInstance()
{
    if (g_bDestroyed) return nullptr;
    if (!g_pManager) g_pManager = new CLoginDialogManager;
    return g_pManager;
}

bool CLoginDialogManager::IsDestroyed() { return g_bDestroyed; }

ILoginWindow* CLoginDialogManager::GetLoginDlg()
{
    if (!m_pLogin && g_factory) m_pLogin = g_factory();
    return m_pLogin;
}

CWnd* CLoginDialogManager::GetLoginSMDlg()
{
    if (!m_pLoginSM && g_disclaimerFactory) m_pLoginSM = g_disclaimerFactory(CMainFrame::GetMainFrame());
    return m_pLoginSM;
}

CDlgNetTip* CLoginDialogManager::GetNetTipDlg()
{
    // Made only once the main window exists (CDlgNetTip::GetInstance).
    return CDlgNetTip::GetInstance();
}

void CLoginDialogManager::DestroyAll()
{
    if (!g_pManager) return;
    if (CWnd* sm = g_pManager->m_pLoginSM) {
        sm->DestroyWindow();
        delete sm;
    }
    delete g_pManager->m_pLogin;
    CDlgNetTip::Destroy();
    delete g_pManager;
    g_pManager = nullptr;
    g_bDestroyed = true;
}

void CLoginDialogManager::ResetForTest()
{
    DestroyAll();
    g_bDestroyed = false;
}
