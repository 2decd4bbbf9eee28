// The quote board's state in the application context: the keyboard wizard
// and the mini mode windows it owns, and the flags of their last use. A new
// program (or test case) starts with none of them; the context's end
// destroys the windows while the toolkit still runs.
#pragma once

#include "win/WinTypes.h"

#include <memory>

class CDLGKeyAngel;
class CDlgMiniMode;

struct tagQuoteBoardState
{
    tagQuoteBoardState();
    ~tagQuoteBoardState();
    tagQuoteBoardState(const tagQuoteBoardState&) = delete;
    tagQuoteBoardState& operator=(const tagQuoteBoardState&) = delete;

    std::unique_ptr<CDLGKeyAngel> pKeyAngel;
    bool bKeyAngelJustChosen = false;
    std::unique_ptr<CDlgMiniMode> pMiniMode;
    // The first showing or hiding centres the window; later ones keep its place.
    bool bMiniFirstDisplay = true;
    bool bMiniMarginWarned = false;
    DWORD nLastBoardKey = 0;
};

tagQuoteBoardState& QuoteBoardState();
