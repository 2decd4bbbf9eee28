/*
 * Holds the links between the positions panel and its surroundings: the pane manager's window,
 * mode and frame sizes, and replaceable callbacks for pages, login state and the controller. The
 * manager's values live in TradePanelsState, the callbacks in file-level variables. Without an
 * installed callback, a page request is logged, and the login and controller queries fall back to
 * the program's own trading dialog.
 */
#include "tradepanels/IndentPane.h"
#include "tradepanels/TradePanelsState.h"

#include "core/Log.h"
#include "tradesession/GoldTraderDlg.h"

#include <utility>

namespace {
// Macros ignore the namespace around them. Each use calls TradePanelsState() again and names the
// field itself, so the setters can assign through them.
#define g_hManager (TradePanelsState().hManager)
#define g_nMode (TradePanelsState().nMode)
#define g_nSmallMinHeight (TradePanelsState().nSmallMinHeight)
#define g_nFrameExtra (TradePanelsState().nFrameExtra)
} // namespace

void SetIndentPaneManager(HWND manager) { g_hManager = manager; }
HWND GetIndentPaneManager() { return g_hManager; }
void SetIndentPaneMode(int mode) { g_nMode = mode; }
int GetIndentPaneMode() { return g_nMode; }
void SetIndentPaneSmallMinHeight(int flag) { g_nSmallMinHeight = flag; }
int GetIndentPaneSmallMinHeight() { return g_nSmallMinHeight; }

bool PostIndentPaneRequest(WPARAM request, HWND pane)
{
    // IsWindow catches a manager window that was destroyed while its handle stayed stored.
    // PostMessage returns at once, so true means the request was queued, not that it was carried
    // out.
    if (!g_hManager || !IsWindow(g_hManager)) return false;
    return ::PostMessage(g_hManager, WM_PANE_MANAGER, request, reinterpret_cast<LPARAM>(pane)) != FALSE;
}

void SetIndentFloatFrameExtra(int cx, int cy)
{
    g_nFrameExtra[0] = cx;
    g_nFrameExtra[1] = cy;
}

void GetIndentFloatFrameExtra(int& cx, int& cy)
{
    cx = g_nFrameExtra[0];
    cy = g_nFrameExtra[1];
}

namespace {
std::function<void(const CString&)> g_accountPage;
std::function<void()> g_registerReal;
} // namespace

void SetIndentPageOpeners(std::function<void(const CString&)> accountPage, std::function<void()> registerReal)
{
    g_accountPage = std::move(accountPage);
    g_registerReal = std::move(registerReal);
}

void OpenIndentAccountPage(const CString& menuText)
{
    if (g_accountPage)
        g_accountPage(menuText);
    else
        WriteLog(2, u"Indent: account page %s", menuText);
}

void StartIndentRealAccountRegistration()
{
    if (g_registerReal)
        g_registerReal();
    else
        WriteLog(2, u"Indent: real account registration");
}

namespace {
std::function<bool()> g_loginProbe;
} // namespace

void SetIndentLoginProbe(std::function<bool()> probe) { g_loginProbe = std::move(probe); }

bool IsIndentTradeLoggedIn()
{
    // An installed probe decides alone; the dialog's state is then not asked.
    if (g_loginProbe) return g_loginProbe();
    CGoldTraderDlg* dlg = GetGoldTraderDlg();
    return dlg && dlg->IsLoggedIn();
}

namespace {
std::function<CGoldTraderDlg*()> g_controllerProbe;
} // namespace

void SetIndentControllerProbe(std::function<CGoldTraderDlg*()> probe) { g_controllerProbe = std::move(probe); }

CGoldTraderDlg* GetIndentController() { return g_controllerProbe ? g_controllerProbe() : GetGoldTraderDlg(); }
