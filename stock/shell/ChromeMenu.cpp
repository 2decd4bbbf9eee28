#include "shell/ChromeMenu.h"

namespace {
// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
ChromeMenuHook g_chromeMenuHook = nullptr;
}

void SetChromeMenuHook(ChromeMenuHook hook) { g_chromeMenuHook = hook; }

std::vector<UINT> ChromeMenuCommands(const CPngMenu& menu)
{
    std::vector<UINT> ids;
    for (int i = 0; i < menu.GetItemCount(); ++i)
        if (const tagPNGMENUITEM* item = menu.GetItem(i)) ids.push_back(item->nId);
    return ids;
}

UINT TrackChromeMenu(int kind, CPngMenu& menu, int x, int y, CWnd* owner)
{
    if (g_chromeMenuHook) return g_chromeMenuHook(kind, ChromeMenuCommands(menu));
    return menu.TrackPopupMenu(x, y, owner);
}
