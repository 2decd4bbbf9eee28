#include "shell/LoginDialogLink.h"

namespace {
LoginWindowFactory g_factory = nullptr;
CLoginDialogManager* g_pManager = nullptr;
bool g_bDestroyed = false;
} // namespace

void SetLoginWindowFactory(LoginWindowFactory factory) { g_factory = factory; }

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

void CLoginDialogManager::DestroyAll()
{
    if (!g_pManager) return;
    delete g_pManager->m_pLogin;
    delete g_pManager;
    g_pManager = nullptr;
    g_bDestroyed = true;
}

void CLoginDialogManager::ResetForTest()
{
    DestroyAll();
    g_bDestroyed = false;
}
