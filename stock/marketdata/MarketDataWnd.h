// The market data layer's message window on the GUI thread: the work that the
// K-data libraries' threads must not do themselves (anything that touches the
// trade data store or the subscriptions) is posted here.
#pragma once

#include "win/WinTypes.h"

constexpr UINT WM_MD_DICT_STORED = 0x7A10; // wParam: dictionary generation
constexpr UINT WM_MD_SESSION_TIME = 0x7A11; // lParam: quote-server time

// Creates the window once (GUI thread; done by the central store's Init).
void EnsureMarketDataWnd();
void DestroyMarketDataWnd();
// Posts to the window; false (dropped) when it does not exist.
bool PostToMarketDataWnd(UINT message, WPARAM wParam, LPARAM lParam);
