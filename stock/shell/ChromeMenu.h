// The pop-up menus of the frame's bars (tray, account, system menu, toolbar
// overflow) are tracked through one call, so tests can answer them.
#pragma once

#include "widgets/PngMenu.h"

#include <vector>

enum EChromeMenu : int
{
    CHROME_MENU_TRAY = 0,
    CHROME_MENU_ACCOUNT,
    CHROME_MENU_SYSTEM,
    CHROME_MENU_OVERFLOW,
};

// Tracks the menu at the screen point and returns the chosen command (0 none).
UINT TrackChromeMenu(int kind, CPngMenu& menu, int x, int y, CWnd* owner);
// The command ids of a menu, in its order.
std::vector<UINT> ChromeMenuCommands(const CPngMenu& menu);
// Tests: answers the menus instead of tracking them.
using ChromeMenuHook = UINT (*)(int kind, const std::vector<UINT>& ids);
void SetChromeMenuHook(ChromeMenuHook hook);
