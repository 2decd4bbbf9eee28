// The buy and sell buttons of the trading tiles: a four-state image strip
// (or a plain coloured rectangle with an optional icon) and a text; it reacts
// only inside an optional click region of any shape and reports clicks and
// double clicks to its handler.
#pragma once

#include "widgets/VirtualWndBase.h"

class ISkinBtnEventHandler
{
public:
    virtual ~ISkinBtnEventHandler() = default;
    virtual void OnSkinBtnClick(UINT nId) = 0;
    virtual void OnSkinBtnDblClick(UINT nId) = 0;
};

class CVirtualSkinButton : public CVirtualWndBase
{
public:
    CVirtualSkinButton();
    ~CVirtualSkinButton() override;

    BOOL Create(const CRect& rect, CWnd* pHost, CVirtualWndBase* pParent, UINT nId, ISkinBtnEventHandler* pHandler);
    // Null: no region. Otherwise the strip's area within the region.
    void SetClickRegion(const CRgn* pRgn);
    void UpdateHoverFromCursor();
    void DrawButton(CDC* pDC);
    void SetText(const CString& text) { m_strText = text; }
    // The four-state strip (not owned; null keeps the current one) and the
    // widths of its unstretched left and right edges (both 0: drawn as it is).
    void SetImage(CBitmap* pStrip, int nLeftEdge, int nRightEdge);
    void SetEnabled(BOOL bEnabled) { m_bEnabled = bEnabled ? 1 : 0; }
    // 0 normal, 1 hover or pressed, 2 hover and pressed, 3 disabled.
    int CurrentState() const;

    void OnDraw(CDC* pDC) override { DrawButton(pDC); }
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnMouseLeave() override;

    CBitmap m_bmpIcon; // owned
    CBitmap* m_pStrip = nullptr; // not owned
    int m_nStripWidth = 0;
    int m_nStateHeight = 0;
    int m_nLeftEdge = 0;
    int m_nRightEdge = 0;
    int m_bPressed = 0;
    int m_bHover = 0;
    CFont m_font;
    CFont* m_pTextFont = nullptr;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crTextDisabled = 0xCECBCE;
    int m_bShowIcon = 1;
    int m_bLeftAlign = 0;
    int m_bEnabled = 1;
    ISkinBtnEventHandler* m_pHandler = nullptr;
    CString m_strText;
    UINT m_nId = 0;
    int m_bHasRegion = 0;
    CRgn m_rgnClick;
    int m_bInside = 0;

private:
    bool OutsideRegion(CPoint pt) const { return m_bHasRegion && !m_rgnClick.PtInRegion(pt.x, pt.y); }
    int m_nState = 0;
};
