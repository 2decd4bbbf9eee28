/*
 * Answers colour, metric and wheel queries from constants, so desktop settings do not affect them.
 */
#include "win/SysColors.h"
#include "win/GdiImpl.h"

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    // An index not listed gives black, the same as COLOR_WINDOWTEXT, so callers cannot tell the
    // two apart.
    default: return RGB(0, 0, 0);
    }
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    default: return 0;
    }
}

LOGFONTW GetMessageLogFont() { return gdi::DefaultLogFont(); }

UINT GetWheelScrollLines() { return 3; }
