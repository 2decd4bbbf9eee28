// The mini-mode window as the shell reaches it. The window belongs to the
// quote board's library, which sits above the shell: that library installs
// its host at start-up, and until then (tests, a program without the board)
// the frame behaves as if no mini-mode window existed.
#pragma once

#include "win/WinTypes.h"

class CWnd;

class IMiniModeHost
{
public:
    virtual ~IMiniModeHost() = default;
    // The mini-mode window exists for the frame's purposes: it comes with the
    // trade module and lives as long as it does.
    virtual bool HasMiniWindow() const = 0;
    // Switches between the main frame and the mini-mode window (true shows
    // the mini window and hides the frame).
    virtual void ShowMiniModeWindow(bool enter) = 0;
    // Hides the mini window alone (hiding to the tray).
    virtual void HideMiniWindow() = 0;
    // A change notification (WM_USER+1 code) for the window, when it exists.
    virtual void PostDataUpdate(WPARAM code, LPARAM lParam) = 0;
    // Destroys the window (exit, before the toolkit goes).
    virtual void DestroyMiniWindow() = 0;
    // The window itself, null before it is made.
    virtual CWnd* GetMiniWindow() const = 0;
};

// Installs the host (not owned); null removes it.
void SetMiniModeHost(IMiniModeHost* host);
// The installed host, or null.
IMiniModeHost* GetMiniModeHost();
// The installed host when its window exists, else null.
IMiniModeHost* GetMiniModeWindowHost();
// The mini mode is on: the argument of the last switch of the trade side.
bool IsMiniModeActive();
