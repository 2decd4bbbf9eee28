// The change of skin as every window hears of it.
#pragma once

// Sends WM_SYSCOLORCHANGE to every window of the program, top-level windows
// (dialogs open or hidden) and their children alike, then repaints each:
// how a change of skin reaches the windows that keep colours of their own.
void BroadcastSysColorChange();
