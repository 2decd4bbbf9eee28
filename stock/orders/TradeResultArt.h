// What the trade dialogs paint on their result pages: the result picture
// (success, failure, time-out) and the time-out explanation.
#pragma once

#include "win/Gdi.h"

// The pictures of the result pages.
constexpr UINT kResultImageSuccess = 503;
constexpr UINT kResultImageFailure = 501;
constexpr UINT kResultImageTimeout = 499;

// Draws the result picture over the rectangle; where the program has no
// picture of that number a drawn mark stands in (a green tick, a red cross,
// an amber clock), so a result page never lacks its sign.
void DrawTradeResultImage(CDC* dc, const CRect& rect, UINT imageId);

// The time-out explanation below a time-out title: seven lines from (x, y),
// `lineHeight` apart (3 more before the last), the first in red, the first
// characters of the second highlighted. Returns the y below the last line.
int DrawTradeTimeoutLines(CDC* dc, int x, int y, int lineHeight, COLORREF text, COLORREF highlight);
