// Where a top-level window opens when no window manager places it: centred
// on its owner's window (on the work area of its screen while the owner is
// hidden or when there is none), kept inside the work area of the screen it
// lands on, and raised in front.
#pragma once

#include "win/Window.h"

// Centres the window on the owner (its top-level window), keeps it inside
// the work area and raises it. The window's current size is kept.
void CentreOnOwner(CWnd* pWnd, CWnd* pOwner);
// Moves the window back inside the work area of its screen (its size kept;
// a window larger than the area keeps its top-left corner in it).
void KeepInsideWorkArea(CWnd* pWnd);
// The work area (the screen without its panels) that holds the point.
CRect GetWorkAreaAt(POINT pt);
// The largest shown top-level window other than pExcept and pop-up menus,
// at least as large as pExcept when bAtLeastItsSize (nullptr none): the main
// window a person works in.
CWnd* FindLargestShownWindow(CWnd* pExcept, bool bAtLeastItsSize);
