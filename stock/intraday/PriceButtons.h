// Two small windowless buttons that show a price and report clicks to their
// owner: CPriceButton draws a three-frame bitmap strip with a centred text
// (the price panel's ladder); CPriceButtonEx draws an image or bitmap strip
// and a plain text or a label-and-price text (the quick-trade panel). Both are
// passive: the owner writes their fields and repaints them.
#pragma once

#include "intraday/TradeDetailCommon.h"
#include "widgets/VirtualWnd.h"
#include "win/Gdi.h"

#include <memory>

namespace Gdiplus {
class Image;
}

class CPriceButtonEventHandler
{
public:
    virtual ~CPriceButtonEventHandler() = default;
    virtual void OnPriceButtonClick(UINT nId) = 0;
};

class CPriceButtonExEventHandler
{
public:
    virtual ~CPriceButtonExEventHandler() = default;
    virtual void OnPriceButtonClick(UINT nId) = 0;
    virtual void OnPriceButtonDblClick(UINT nId) = 0;
};

class CPriceButton : public CVirtualWnd
{
public:
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void Repaint();

    UINT m_nId = 0;
    CPriceButtonEventHandler* m_pHandler = nullptr; // not owned
    BOOL m_bPressed = FALSE;
    BOOL m_bHover = FALSE;
    CBitmap m_bitmap; // normal, hovered, pressed while hovered; magenta transparent
    int m_nFontIndex = 3;
    int m_nColourIndex = 36; // 35 rise, 36 unchanged, 37 fall
    CString m_strText;

private:
    CDetailFont m_font{3};
};

class CPriceButtonEx : public CVirtualWnd
{
public:
    CPriceButtonEx();
    ~CPriceButtonEx() override;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void Repaint();
    // Takes a PNG resource as the image strip (frames stacked vertically).
    void SetImageResource(UINT nId, int nFrames);

    UINT m_nId = 0;
    CPriceButtonExEventHandler* m_pHandler = nullptr; // not owned
    BOOL m_bPressed = FALSE;
    BOOL m_bHover = FALSE;
    CBitmap m_bitmap;
    CString m_strText;
    std::unique_ptr<Gdiplus::Image> m_pImage;
    int m_nFrameCount = 2;
    CString m_strTip;
    CFont* m_pOwnerFont = nullptr; // not owned
    COLORREF m_crText = RGB(255, 255, 255);
    BOOL m_bEnabled = TRUE;
    BOOL m_bPriceMode = FALSE;
    BOOL m_bLabelRight = FALSE;
    BOOL m_bLargePrice = TRUE;
    CFont m_smallPriceFont;
    CFont m_largePriceFont;
};
