// What the main view needs of the main frame: its message box, its command
// bars and its status bar. The frame registers its implementation when it is
// created; without one these requests are skipped.
#pragma once

#include "win/CString.h"

class CWnd;

class IShellHost
{
public:
    virtual ~IShellHost() = default;
    // The skinned message box with an owner and the default title; 1 for the
    // first button.
    virtual int ShowMessageBoxOwned(const CString& strText, UINT nStyle, CWnd* pOwner) = 0;
    // Brings the command bars up to date with the active view.
    virtual void RefreshCommandBars() = 0;
    // The status bar's current page name (message 0x40A there).
    virtual void SetCurrentPageName(const CString& strName) = 0;
    // The toolbar marks a period command as the current one.
    virtual void SelectPeriodButton(UINT nCommand) = 0;
    // Shows or hides the drawing-tool palette.
    virtual void ShowDrawingPalette(bool bShow) = 0;
};

void SetShellHost(IShellHost* pHost);
IShellHost* GetShellHost();

// The host's message box; without a host, the skinned one of its own.
int HostMessageBox(const CString& text, UINT style, CWnd* owner);
