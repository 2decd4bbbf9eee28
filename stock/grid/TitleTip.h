// The pop-up that shows a grid cell's whole text over the cell when the text
// does not fit. It shares the screen tip's behaviour: it holds the mouse while
// shown, goes away when the mouse leaves the cell, on a key or a button, and
// hands that input on to the window underneath.
#pragma once

#include "widgets/ScreenTitleTip.h"

class CTitleTip : public CScreenTitleTip
{
public:
    CTitleTip() = default;
    ~CTitleTip() override = default;

    // Shows the text over the title rectangle when it does not fit there.
    // The hover rectangle (null: the title rectangle) keeps the tip open;
    // both are in the parent's client coordinates. The x offset is not used.
    // Colours of 0xFF000000 are not given.
    void Show(const CString& text, int nXOffset, const CRect* pHover, const LOGFONT* plf, COLORREF crText,
              COLORREF crBack, const CRect& rectTitle);
    void SetParentWnd(CWnd* parent) { SetTipParent(parent); }
    // The hover rectangle of the last Show, in the parent's client coordinates.
    const CRect& GetHoverRect() const { return m_rectHover; }

private:
    CRect m_rectHover;
};
