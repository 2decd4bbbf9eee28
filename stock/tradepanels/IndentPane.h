// The trade pane manager as the positions panel sees it: the window that
// takes 0x66C requests (1 float, 2 dock, 3 close, 180 relayout; the pane in
// lParam) and its mode (1 floating, 2 docked), which decides whether the
// panel shows its own header strip. The shell's trade-pane container
// registers itself here; without one the panel is docked and posts nothing.
#pragma once

#include "win/CString.h"
#include "win/Window.h"

#include <functional>

constexpr UINT WM_PANE_MANAGER = 0x66C;
constexpr WPARAM PANE_REQ_FLOAT = 1;
constexpr WPARAM PANE_REQ_DOCK = 2;
constexpr WPARAM PANE_REQ_CLOSE = 3;
constexpr WPARAM PANE_REQ_RELAYOUT = 180;

constexpr int PANE_MODE_FLOATING = 1;
constexpr int PANE_MODE_DOCKED = 2;

void SetIndentPaneManager(HWND manager);
HWND GetIndentPaneManager();
void SetIndentPaneMode(int mode);
int GetIndentPaneMode();
// The manager's copy of the panel's minimum-height flag.
void SetIndentPaneSmallMinHeight(int flag);
int GetIndentPaneSmallMinHeight();
// Posts a request to the manager; false without one.
bool PostIndentPaneRequest(WPARAM request, HWND pane);
// Extra size of the floating frame: window minus client width, window minus
// client height plus 30 (0, 0 without a floating frame).
void SetIndentFloatFrameExtra(int cx, int cy);
void GetIndentFloatFrameExtra(int& cx, int& cy);

// The customer pages the panel opens (the web library installs the opener):
// a page by its account-menu text ("存款" the deposit page), and the
// real-account registration. Without an opener the request is logged.
void SetIndentPageOpeners(std::function<void(const CString&)> accountPage, std::function<void()> registerReal);
void OpenIndentAccountPage(const CString& menuText);
void StartIndentRealAccountRegistration();
// Whether the trade session is logged in (the account figures are live and
// the fast close may go out): the program's trading controller by default;
// a host that runs its own controller installs its own probe.
void SetIndentLoginProbe(std::function<bool()> probe);
bool IsIndentTradeLoggedIn();
// The trading controller whose session the panel's own requests (order
// cancellation) go out on: the program's by default; a host that runs its
// own controller installs its probe.
class CGoldTraderDlg;
void SetIndentControllerProbe(std::function<CGoldTraderDlg*()> probe);
CGoldTraderDlg* GetIndentController();
