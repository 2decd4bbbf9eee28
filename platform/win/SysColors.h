// System colours, metrics and the message font, with the values of the
// platform's standard look (the program draws its own skin over them).
#pragma once

#include "win/Gdi.h"

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_INFOBK = 24;

COLORREF GetSysColor(int index);

constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;

int GetSystemMetrics(int index);

// The font of message boxes and controls (what the platform's non-client
// metrics call the message font).
LOGFONTW GetMessageLogFont();

// Lines scrolled per wheel notch.
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
UINT GetWheelScrollLines();
