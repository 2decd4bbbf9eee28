// Ready-made widgets of the chart page: the image and text button of the
// chart title bar, the draggable splitter between panes, and a strip in the
// skin's border colour. They draw on layer 0 only and never take the focus.
#pragma once

#include "widgets/VirtualScreen.h"

#include <memory>

namespace Gdiplus {
class Image;
}

class CVirtualButtonEventHandler
{
public:
    virtual ~CVirtualButtonEventHandler() = default;
    virtual void OnButtonDown(UINT nId) = 0;
};

class CVirtualSplitterWndEventHandler
{
public:
    virtual ~CVirtualSplitterWndEventHandler() = default;
    virtual void OnSplitterMoved(UINT nId) = 0;
};

class CVirtualButton : public CVirtualWnd
{
public:
    CVirtualButton();
    ~CVirtualButton() override;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    // Reports at once; the release only restores the picture.
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;

    UINT m_nId = 0;
    CVirtualButtonEventHandler* m_pHandler = nullptr; // not owned
    BOOL m_bPressed = FALSE;
    CBitmap m_bitmap; // row 0 normal, row 1 checked; magenta is transparent
    int m_nFontIndex = 0; // entry of the configuration's font table
    int m_nColorIndex = 0; // entry of the configuration's text colour table
    // A colour role of the skin's scheme that takes the place of the table
    // entry when set (-1: the entry applies).
    int m_nColorRole = -1;
    CString m_strText;
    BOOL m_bChecked = FALSE;
    std::unique_ptr<Gdiplus::Image> m_pImage; // vertical strip of equal frames
    CString m_strImagePath;
    int m_nFrameCount = 2;
    CString m_strTip;
};

class CVirtualSplitterWnd : public CVirtualWnd
{
public:
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;

    int m_nOrientation = 0; // 0 moves up and down, 1 left and right
    UINT m_nId = 0;
    CVirtualSplitterWndEventHandler* m_pHandler = nullptr; // not owned
    // How far the mouse may go before and beyond the bar's own edge, in the
    // direction of movement (the lower limit is zero or negative).
    int m_nLowerLimit = 0;
    int m_nUpperLimit = 0;
    BOOL m_bDragging = FALSE;
    COLORREF m_crBar = RGB(128, 128, 128);
};

class CVirtualBorderWnd : public CVirtualWnd
{
public:
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    // The line's colour; CLR_INVALID takes the skin's border colour.
    COLORREF m_crColor = CLR_INVALID;
};
