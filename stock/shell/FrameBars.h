// The bars around the main view: the custom title bar (which carries the
// menu bar) and the toolbar at the top, the status bar at the bottom.
#pragma once

#include "shell/StatusBar.h"
#include "shell/TitleBar.h"
#include "shell/ToolBar.h"

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
