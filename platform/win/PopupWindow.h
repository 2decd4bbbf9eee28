// Pop-up windows that float above the others without ever taking the focus,
// finding the program's window under a screen point, and the non-client hit
// test that decides how a forwarded mouse event is addressed.
#pragma once

#include "win/ControlMessages.h"
#include "win/Window.h"

class CBitmap;

constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;

// Makes a top-level window a frameless tool window that stays on top and is
// shown without being activated or given the focus; its tips show all the
// same. Call before showing it.
BOOL MakeToolPopup(CWnd* pWnd);
// Ties a tool pop-up to the top-level window that holds pOver, so that it
// floats over that window and shares its standing: while a modal dialog
// holds pOver, the pop-up still gets the mouse (a pop-up tied to no window
// is shut out by the dialog, and a capture it holds then swallows every
// move). Call before showing it; FALSE when either has no window yet.
BOOL FloatPopupOver(CWnd* pPopup, CWnd* pOver);
// The program's visible window (the innermost child) under a screen point;
// null when the point is over no window of this process.
CWnd* WindowFromPoint(POINT ptScreen);
// WM_NCHITTEST to the window; a window that does not answer it (0) is all
// client area inside its client rectangle and border outside it.
LRESULT HitTestWindow(CWnd* pWnd, POINT ptScreen);
// The system's double-click time in milliseconds.
UINT GetDoubleClickTime();
// The mouse pointer's place in screen coordinates.
BOOL GetCursorPos(LPPOINT pt);
// Moves the mouse pointer (the charts' keyboard cross-hair takes it along).
BOOL SetCursorPos(int x, int y);

// The whole screen as a person sees it once a chosen command has taken its
// menu away: open pop-up menus are closed and every visible window of the
// program is repainted before the picture is taken, so that no menu left on
// the screen until the next repaint is frozen into it.
BOOL GrabScreen(CBitmap& picture);

// Layered windows: a top-level window drawn with one constant opacity.
constexpr DWORD LWA_ALPHA = 0x00000002;
BOOL SetLayeredWindowAttributes(CWnd* pWnd, COLORREF crKey, BYTE alpha, DWORD flags);
// The opacity given by SetLayeredWindowAttributes (255 when none was given).
BYTE GetLayeredWindowAlpha(const CWnd* pWnd);
