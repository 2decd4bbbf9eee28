// The trade panels' kit of ready-made fonts, so that the panels and the
// dialogs drawn in their style share seven fonts instead of each creating
// its own. One kit for the process, made by its first user.
//
// GUI thread only.
#pragma once

#include "win/Gdi.h"

constexpr int kTradeDrawFontCount = 7;

class CTradeDraw
{
public:
    // Get-or-create in the current context; ends with it.
    static CTradeDraw* GetInstance();
    virtual ~CTradeDraw();
    CTradeDraw(const CTradeDraw&) = delete;
    CTradeDraw& operator=(const CTradeDraw&) = delete;

    // The font of an index 0 to 6; any other index gives null (no font
    // outside the table is ever handed out).
    CFont* GetFont(int index);

private:
    CTradeDraw();
    CFont m_fonts[kTradeDrawFontCount];
};
