/*
 * Keeps the installed host in one unowned pointer and answers queries from it, while the mode flag
 * itself comes from the trade side.
 */
#include "shell/MiniModeHost.h"

#include "tradesession/GoldTraderDlg.h"

namespace {
// Stays: a provider slot the composition fills at start-up.
IMiniModeHost* g_pMiniModeHost = nullptr;
}

void SetMiniModeHost(IMiniModeHost* host) { g_pMiniModeHost = host; }

IMiniModeHost* GetMiniModeHost() { return g_pMiniModeHost; }

IMiniModeHost* GetMiniModeWindowHost()
{
    return g_pMiniModeHost && g_pMiniModeHost->HasMiniWindow() ? g_pMiniModeHost : nullptr;
}

bool IsMiniModeActive() { return GetMiniModeFlag() != 0; }
