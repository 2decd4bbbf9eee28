// The order windows' state in the application context: the flash-trade
// panel, the progress frames of the close and stop dialogs, the trade
// disclaimer's "do not show again" and a test's server file. A new program
// (or test case) starts with none of them; the context's end destroys the
// panel as DestroyFlashTradePanel does.
#pragma once

#include "win/CString.h"

#include <memory>

class CDlgFlashTradeShow;

struct tagOrdersState
{
    tagOrdersState();
    ~tagOrdersState();
    tagOrdersState(const tagOrdersState&) = delete;
    tagOrdersState& operator=(const tagOrdersState&) = delete;

    std::unique_ptr<CDlgFlashTradeShow> pFlashPanel;
    int nSlProgressFrame = 0;
    int nPcProgressFrame = 0;
};

tagOrdersState& OrdersState();
