#include "grid/TitleTip.h"

#include "win/ControlMessages.h"

void CTitleTip::Show(const CString& text, int, const CRect* pHover, const LOGFONT* plf, COLORREF crText,
                     COLORREF crBack, const CRect& rectTitle)
{
    CWnd* parent = GetTipParent();
    if (!IsCreated() && !Create(parent)) return;
    if (rectTitle.IsRectEmpty() || IsWindowVisible() || !parent) return;
    m_rectHover = pHover ? *pHover : rectTitle;
    m_rectHover.right += 1;
    m_rectHover.bottom += 1;
    // An application in the background shows no tip.
    if (!::GetFocus()) return;

    const CString shown = u" " + text + u" ";
    // Text is drawn without overhang here (the toolkit's fonts have none).
    CSize extent;
    const int overhang = 0;
    {
        CClientDC dc(this);
        CFont given;
        CFont* font = nullptr;
        if (plf && given.CreateFontIndirect(plf))
            font = &given;
        else
            font = CFont::FromHandle(reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT, 0, 0)));
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        extent = dc.GetTextExtent(shown);
        if (old) dc.SelectObject(old);
    }
    // Only a text that does not fit is shown.
    if (rectTitle.left + extent.cx + overhang <= rectTitle.right) return;

    CPoint origin(rectTitle.left, rectTitle.top);
    parent->ClientToScreen(&origin);
    const CRect screen(origin.x, origin.y, origin.x + extent.cx + overhang, origin.y + rectTitle.Height());
    // The grown rectangle counts with its right and bottom edges.
    CRect hover(m_rectHover.left, m_rectHover.top, m_rectHover.right + 1, m_rectHover.bottom + 1);
    hover.OffsetRect(-rectTitle.left, -rectTitle.top);
    ShowPlaced(screen, hover, shown, plf, crText, crBack);
}
