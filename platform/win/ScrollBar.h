// Scroll-bar controls: a range, a page, a position and the position of a
// thumb being dragged. The control tells its parent of the user's actions
// with WM_HSCROLL or WM_VSCROLL (a code and, for thumb codes, the position in
// wParam; the control's handle in lParam); the parent moves the position.
#pragma once

#include "win/Window.h"

constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;

// Scroll codes.
constexpr int SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
              SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
              SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
// Bars of a window, and the control.
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2;
// Styles of a scroll-bar control.
constexpr DWORD SBS_HORZ = 0x0000, SBS_VERT = 0x0001;

constexpr UINT SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004, SIF_DISABLENOSCROLL = 0x0008,
               SIF_TRACKPOS = 0x0010, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

class CScrollBar : public CWnd
{
public:
    CScrollBar();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_nId; }
    bool IsVertical() const { return (m_style & SBS_VERT) != 0; }

    // The fields named by fMask; FALSE for a bad record.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    // Sets the fields named by fMask (the position is kept inside the range
    // and page); returns the position.
    int SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    int GetScrollPos() const { return m_info.nPos; }
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);

    // The thumb's place along the bar (pixels from the start, length).
    void GetThumb(int& start, int& length) const;
    // The ground the bar stands on (its owner's background): the track is a
    // shade off it and the thumb stands out from it, light on a light ground
    // and dark on a dark one. Repaints when it changes.
    void SetGround(COLORREF ground);
    COLORREF GetTrackColor() const { return m_crTrack; }
    COLORREF GetThumbColor() const { return m_crThumb; }

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    void Notify(int code, int pos);
    int Along(CPoint pt) const { return IsVertical() ? pt.y : pt.x; }
    int Length() const;

    DWORD m_style = SBS_HORZ;
    UINT m_nId = 0;
    SCROLLINFO m_info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    bool m_bDragging = false;
    int m_nDragOffset = 0;
    COLORREF m_crGround = RGB(47, 47, 47);
    COLORREF m_crTrack = RGB(47, 47, 47);
    COLORREF m_crThumb = RGB(120, 120, 120);
};
