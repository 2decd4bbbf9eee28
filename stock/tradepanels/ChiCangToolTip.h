// The tool tip over the positions grid (control 1370 of the positions
// panel): the panel creates it, changes its text with the trade setting and
// removes it; it looks the tip up by its grid to switch it on or off
// (TTM_ACTIVATE). One tip per grid, kept in one process-wide map from the
// grid's window to the tip's window (GUI thread only, no lock).
#pragma once

#include "win/CString.h"
#include "win/Window.h"

// The tip window's messages.
constexpr UINT TTM_ACTIVATE = 0x0401;
constexpr UINT TTM_SETDELAYTIME = 0x0403;
constexpr UINT TTM_SETMAXTIPWIDTH = 0x0418;
constexpr UINT TTM_POP = 0x041C;
constexpr UINT TTM_SETTITLEW = 0x0421;
constexpr UINT TTM_ADDTOOLW = 0x0432;
constexpr UINT TTM_DELTOOLW = 0x0433;
constexpr UINT TTM_UPDATETIPTEXTW = 0x0439;
constexpr WPARAM TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
constexpr UINT TTF_IDISHWND = 0x01, TTF_SUBCLASS = 0x10;
constexpr UINT IDC_CHICANG_GRID = 1370;

// The tool record every tool message carries.
struct TOOLINFOW
{
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect = {0, 0, 0, 0};
    void* hinst = nullptr;
    LPCWSTR lpszText = nullptr;
};

BOOL CreateChiCangToolTip(CWnd* pDialog, void* hInstance, LPCWSTR text);
BOOL UpdateChiCangToolTip(CWnd* pDialog, void* hInstance, LPCWSTR text);
BOOL RemoveChiCangToolTip(CWnd* pDialog, void* hInstance);
// The tip of the grid; null when it has none.
HWND FindChiCangToolTip(HWND hGrid);

// What a tip shows and how (tests and the panel read it back).
struct tagChiCangTipState
{
    bool bActive = false;
    bool bHasTool = false;
    CString strText;
    int nMaxWidth = 0;
    int nInitialMs = 0, nReshowMs = 0, nAutoPopMs = 0;
};
bool GetChiCangToolTipState(HWND hTip, tagChiCangTipState& out);
