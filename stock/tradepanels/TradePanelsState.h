// The trade panels' state in the application context: the positions panel,
// the swap table and the account summary it owns, the pane's place and mode
// in the main view, and the margin warning's flag. A new program (or test
// case) starts with none of them; the context's end destroys the windows
// still open, as the program's release does.
#pragma once

#include "tradepanels/IndentPane.h"
#include "win/WinTypes.h"

class CDlgAccount;
class CDlgIndent;
class CDlgIntrest;

struct tagTradePanelsState
{
    tagTradePanelsState() = default;
    ~tagTradePanelsState();
    tagTradePanelsState(const tagTradePanelsState&) = delete;
    tagTradePanelsState& operator=(const tagTradePanelsState&) = delete;

    CDlgIndent* pPanel = nullptr;
    CDlgIntrest* pSwapTable = nullptr;
    CDlgAccount* pAccountSummary = nullptr;
    HWND hManager = nullptr;
    int nMode = PANE_MODE_DOCKED;
    int nSmallMinHeight = 0;
    int nFrameExtra[2] = {0, 0};
    bool bMarginWarned = false;
};

tagTradePanelsState& TradePanelsState();
