/*
 * Keeps the login windows behind factories and runners registered from outside, so this code needs
 * no knowledge of how they are built. CLoginDialogManager is created on first request, makes the
 * login and disclaimer windows when they are first asked for and owns both. Its pointer and a
 * destroyed flag belong to the current context. Once DestroyAll has ended a live manager,
 * GetInstance returns null, so callers must check for that.
 */
#include "shell/LoginDialogLink.h"

#include "shell/MainFrm.h"
#include "shell/NetTip.h"
#include "win/AppContext.h"

namespace {
// Stays: provider slots the composition fills at start-up and empties at exit.
LoginWindowFactory g_factory = nullptr;
LoginDisclaimerFactory g_disclaimerFactory = nullptr;
ServerSpeedDialogRunner g_speedDialogRunner = nullptr;
DisclaimerPageRunner g_disclaimerPageRunner = nullptr;

// The login windows' holder of the current context: DestroyAll ends it with
// its windows, or else the context's end does.
struct tagLoginHolder
{
    CLoginDialogManager* pManager = nullptr;
    bool bDestroyed = false;
    // DestroyAll nulls the pointer, so the context's end doesn't delete the manager a second time.
    ~tagLoginHolder() { delete pManager; }
};
constinit CContextSlot<tagLoginHolder> kLoginHolderSlot;
// Each use goes through the slot's state, so these names can be assigned like plain variables.
#define g_pManager (kLoginHolderSlot.State().pManager)
#define g_bDestroyed (kLoginHolderSlot.State().bDestroyed)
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
    // The result tells whether a runner was there, not how its dialog ended.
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
    // An unset factory, or one that returns null, leaves the pointer null, and the next call tries
    // again.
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

CLoginDialogManager::~CLoginDialogManager()
{
    if (CWnd* sm = m_pLoginSM) {
        // The window is destroyed while its object is still whole, before the delete.
        sm->DestroyWindow();
        delete sm;
    }
    delete m_pLogin;
}

void CLoginDialogManager::DestroyAll()
{
    if (!g_pManager) return;
    delete g_pManager; // its windows first, then the tip
    g_pManager = nullptr;
    CDlgNetTip::Destroy();
    // Keeps a late GetInstance from building a new manager.
    g_bDestroyed = true;
}

void CLoginDialogManager::ResetForTest()
{
    DestroyAll();
    g_bDestroyed = false;
}
