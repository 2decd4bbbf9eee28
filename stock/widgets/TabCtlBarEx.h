// A horizontal row of text tabs that switches the pages of a dialog. It draws
// underlined tabs (style 1), rounded tabs (style 2) or tabs with a small state
// icon (other styles), or the owner's skin bitmaps; tracks the tab under the
// mouse; and posts the owner's notify message with a newly selected tab.
//
// The owner sets the public members (colours, bitmaps, sizes, style, notify
// message) directly after creating the bar.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <vector>

struct tagTabItem
{
    CString strText;
    CRect rect; // client coordinates; empty until laid out
};

class CTabCtlBarEx : public CWnd
{
public:
    CTabCtlBarEx();
    ~CTabCtlBarEx() override;

    // A child window of the parent (the framework's default class, style
    // child, visible, clip siblings).
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nId);
    // Returns the number of tabs.
    int AddTab(const CString& text, BOOL bRelayout = TRUE);
    // Ignored for -1, for an index that names no tab and for the selected
    // tab; otherwise selects it and posts the notify message with the index
    // to the parent.
    void SetCurSel(int nIndex);
    int GetCurSel() const { return m_nCurSel; }
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    CRect GetTabRect(int nIndex) const;
    void Relayout();

    CBitmap m_bmpBackground, m_bmpHover, m_bmpSelected, m_bmpIcon; // owned; loaded by the owner
    CBitmap* m_pBackground = nullptr;
    CBitmap* m_pHover = nullptr; // upper half not hovered, lower half hovered
    CBitmap* m_pSelected = nullptr;
    CBitmap* m_pIcon = nullptr; // upper half selected, lower half other tabs
    UINT m_nNotifyMsg = 0;
    BOOL m_bTracking = FALSE;
    CFont m_fontMeasure; // 14 px bold: tab widths are measured with it
    CFont m_fontNormal;
    CFont m_fontSelected;
    CFont* m_pNormalFont = nullptr;
    CFont* m_pSelectedFont = nullptr;
    std::vector<tagTabItem> m_tabs;
    int m_nCurSel = -1;
    int m_nHover = -1;
    int m_nGap = 0;
    int m_nLeftMargin = 1;
    int m_nTabWidth = -1; // -1: text width + 10
    int m_nTabHeight = -1; // -1: by style
    COLORREF m_crSelText = 0x000000;
    COLORREF m_crOtherText = 0x808080;
    COLORREF m_crText = 0xFFFFFF;
    COLORREF m_crSelLine = 0;
    COLORREF m_crSelFill = 0;
    COLORREF m_crBack = 0;
    COLORREF m_crFrame = 0;
    COLORREF m_crSelFill2 = 0xFFFFFF;
    int m_nStyle = 1;
    BOOL m_bBottomLine = TRUE;
    BOOL m_bUnused = FALSE;
    CFont m_fontOwner1, m_fontOwner2;

protected:
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    int HitTab(CPoint pt) const;
    void DrawRoundedTab(CDC& dc, const CRect& tab, bool fill);
    void DrawIconHalf(CDC& dc, const CRect& dest, int nSrcTop, int nHalf);
};

// Draws the source rows of a bitmap into a rectangle in three slices: the
// left and right caps unscaled and transparent (magenta), the column at x =
// cap stretched between them.
void DrawThreeSlices(CDC& dc, CBitmap* pBitmap, const CRect& dest, int nSrcTop, int nSrcHeight, int nCap);
