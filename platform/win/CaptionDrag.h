// Moving a window by its caption strip: a left press where the window's
// WM_NCHITTEST answers HTCAPTION takes the mouse, the window follows it and
// the release lets it go. Windows without a system caption (borderless
// dialogs, tool palettes) say where theirs is through WM_NCHITTEST.
#pragma once

#include "win/Geometry.h"
#include "win/WinTypes.h"

class CWnd;

class CCaptionDrag
{
public:
    // Handles the mouse messages of a caption drag; true when the message
    // was the drag's (the window then ignores it).
    bool Handle(CWnd& wnd, UINT message, LPARAM lParam);
    bool Dragging() const { return m_bDragging; }

private:
    bool m_bDragging = false;
    CPoint m_ptDragStart;
    CPoint m_ptWindowStart;
};
