/*
 * Runs a windowless push button drawn from a strip of four equally tall state pictures stacked
 * vertically, or as a plain framed rectangle while there is no strip. The mouse handlers only
 * change the pressed and hover flags and invalidate; CurrentState turns those flags into the index
 * with which DrawButton picks a picture or fill. Clicks are reported to the handler by id on
 * release, not on press. SetClickRegion clips to the picture size that SetImage reads, so SetImage
 * has to come first.
 */
#include "widgets/VirtualSkinButton.h"

#include "win/PopupWindow.h"

namespace {
// Icon pixels of this colour are not drawn; it equals the fill of state 0.
constexpr COLORREF kIconKey = 0x3C3C3C;
} // namespace

CVirtualSkinButton::CVirtualSkinButton()
{
    // DrawButton falls back to this font while m_pTextFont is null or has no handle.
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"宋体");
}

CVirtualSkinButton::~CVirtualSkinButton() = default;

BOOL CVirtualSkinButton::Create(const CRect& rect, CWnd* pHost, CVirtualWndBase* pParent, UINT nId,
                                ISkinBtnEventHandler* pHandler)
{
    m_rect = rect;
    CreateBase(pHost, rect.Width(), rect.Height(), pParent);
    m_pHandler = pHandler;
    m_nId = nId;
    m_bPressed = m_bHover = 0;
    m_nState = 0;
    m_strText.Empty();
    Invalidate();
    return TRUE;
}

void CVirtualSkinButton::SetClickRegion(const CRgn* pRgn)
{
    // A null region turns the region test off. Otherwise the region is copied, clipped to one
    // state picture, so the caller keeps its own object.
    m_bHasRegion = pRgn ? 1 : 0;
    m_rgnClick.DeleteObject();
    m_rgnClick.CreateRectRgn(0, 0, m_nStripWidth, m_nStateHeight);
    if (pRgn && pRgn->GetSafeHandle()) m_rgnClick.CombineRgn(&m_rgnClick, pRgn, RGN_AND);
}

void CVirtualSkinButton::SetImage(CBitmap* pStrip, int nLeftEdge, int nRightEdge)
{
    // An empty strip leaves the previous picture in use. Only the pointer is stored, so the bitmap
    // must outlive its use here.
    if (!pStrip || !pStrip->GetSafeHandle()) return;
    BITMAP bm{};
    pStrip->GetBitmap(&bm);
    m_pStrip = pStrip;
    m_nLeftEdge = nLeftEdge;
    m_nRightEdge = nRightEdge;
    m_nStripWidth = bm.bmWidth;
    // Integer division: a strip 98 high gives states of 24 rows and the last 2 rows are unused.
    m_nStateHeight = bm.bmHeight / 4;
}

int CVirtualSkinButton::CurrentState() const
{
    // Disabled wins over both flags; hover with press gives 2, either one alone gives 1.
    if (!m_bEnabled) return 3;
    if (m_bHover && m_bPressed) return 2;
    if (m_bHover || m_bPressed) return 1;
    return 0;
}

void CVirtualSkinButton::OnLButtonDown(CPoint pt)
{
    if (OutsideRegion(pt) || !m_bEnabled) return;
    m_bPressed = 1;
    Invalidate();
}

void CVirtualSkinButton::OnLButtonUp(CPoint pt)
{
    if (OutsideRegion(pt) || !m_bPressed) return;
    // Cleared before the handler runs, so a repaint it causes no longer shows the press. The
    // button must survive that call, because Invalidate follows.
    m_bPressed = 0;
    if (CRect(0, 0, m_nWidth, m_nHeight).PtInRect(pt) && m_pHandler && m_bEnabled) m_pHandler->OnSkinBtnClick(m_nId);
    Invalidate();
}

void CVirtualSkinButton::OnLButtonDblClk(CPoint pt)
{
    // No press is recorded here, so the release that ends a double click does not report another
    // click.
    if (OutsideRegion(pt) || !m_bEnabled) return;
    if (CRect(0, 0, m_nWidth, m_nHeight).PtInRect(pt) && m_pHandler) m_pHandler->OnSkinBtnDblClick(m_nId);
}

void CVirtualSkinButton::OnMouseMove(CPoint pt)
{
    if (OutsideRegion(pt)) {
        OnMouseLeave();
        return;
    }
    // Hover is tracked through the click region only: a button without one
    // never shows its hover state by itself.
    const int inside = m_bHasRegion ? 1 : 0;
    // Only a change of m_bInside goes further, which avoids a repaint for every move.
    if (inside == m_bInside) return;
    m_bInside = inside;
    if (!m_bHover) {
        m_bHover = 1;
        Invalidate();
    }
    // The region is measured on the picture, which may be larger than the button: with a picture
    // 80 wide and a button 60 wide, x = 70 gets no hover.
    if (!CRect(0, 0, m_nWidth, m_nHeight).PtInRect(pt)) {
        m_bHover = 0;
        Invalidate();
    }
}

void CVirtualSkinButton::OnMouseLeave()
{
    if (!m_bInside) return;
    m_bInside = 0;
    // Leaving also cancels the press, so a later release reports no click.
    m_bPressed = 0;
    m_bHover = 0;
    Invalidate();
}

void CVirtualSkinButton::UpdateHoverFromCursor()
{
    POINT cursor{};
    if (m_pHostWnd && m_pHostWnd->GetSafeHwnd() && ::GetCursorPos(&cursor)) {
        CPoint pt(cursor.x, cursor.y);
        m_pHostWnd->ScreenToClient(&pt);
        const CPoint origin = GetHostOrigin();
        // Host to button coordinates: with the origin at (100, 40), host point (112, 45) becomes
        // (12, 5). A cursor outside the button leaves the flags as they are.
        if (CRect(origin.x, origin.y, origin.x + m_nWidth, origin.y + m_nHeight).PtInRect(pt)) OnMouseMove(pt - origin);
    }
    Invalidate();
}

void CVirtualSkinButton::DrawButton(CDC* pDC)
{
    if (!pDC) return;
    const CRect r(0, 0, m_nWidth, m_nHeight);
    const int state = CurrentState();
    // Indexed by CurrentState: normal, hover or press alone, both, disabled.
    static const COLORREF fills[4] = {0x3C3C3C, 0x5A5A5A, 0x282828, 0xF7F3F7};
    const COLORREF pen = m_bEnabled ? 0x9F9F9F : 0xCECBCE;
    if (!m_pStrip || !m_pStrip->GetSafeHandle()) {
        CBrush brush(fills[state]);
        CPen framePen(PS_SOLID, 1, pen);
        CBrush* ob = pDC->SelectObject(&brush);
        CPen* op = pDC->SelectObject(&framePen);
        pDC->Rectangle(&r);
        // The old objects go back first, since GDI cannot delete a brush or pen that is still
        // selected.
        if (op) pDC->SelectObject(op);
        if (ob) pDC->SelectObject(ob);
        if (m_bShowIcon && m_bmpIcon.GetSafeHandle()) {
            BITMAP bm{};
            m_bmpIcon.GetBitmap(&bm);
            CDC mem;
            mem.CreateCompatibleDC(pDC);
            CBitmap* old = mem.SelectObject(&m_bmpIcon);
            // Five pixels from the right edge and centred vertically: a 16 x 16 icon on a 100 x 24
            // button lands at (79, 4).
            pDC->TransparentBlt(r.right - 5 - bm.bmWidth, (r.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, &mem,
                                0, 0, bm.bmWidth, bm.bmHeight, kIconKey);
            if (old) mem.SelectObject(old);
        }
    } else {
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(m_pStrip);
        // State 2 with 24-row pictures starts at row 48.
        const int top = state * m_nStateHeight;
        if (m_nLeftEdge || m_nRightEdge) {
            pDC->TransparentBlt(0, 0, m_nLeftEdge, r.Height(), &mem, 0, top, m_nLeftEdge, m_nStateHeight, SKIN_TRANSPARENT_COLOR);
            // The ends keep their width while one strip column fills the middle: width 100 with
            // edges 6 and 8 stretches it over 86 pixels. This part is copied without a transparent
            // colour.
            pDC->StretchBlt(m_nLeftEdge, 0, r.Width() - m_nLeftEdge - m_nRightEdge, r.Height(), &mem, m_nLeftEdge, top,
                            1, m_nStateHeight, SRCCOPY);
            pDC->TransparentBlt(r.right - m_nRightEdge, 0, m_nRightEdge, r.Height(), &mem, m_nStripWidth - m_nRightEdge,
                                top, m_nRightEdge, m_nStateHeight, SKIN_TRANSPARENT_COLOR);
        } else {
            // Without edges the picture keeps its own size, whatever the button's size.
            pDC->TransparentBlt(0, 0, m_nStripWidth, m_nStateHeight, &mem, 0, top, m_nStripWidth, m_nStateHeight,
                                SKIN_TRANSPARENT_COLOR);
        }
        if (old) mem.SelectObject(old);
    }
    if (m_strText.IsEmpty()) return;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_bEnabled ? m_crText : m_crTextDisabled);
    CFont* font = m_pTextFont && m_pTextFont->GetSafeHandle() ? m_pTextFont : &m_font;
    CFont* oldFont = pDC->SelectObject(font);
    CRect text = r;
    UINT format = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (m_bLeftAlign)
        text.left += 10;
    else
        format |= DT_CENTER;
    pDC->DrawText(m_strText, &text, format);
    if (oldFont) pDC->SelectObject(oldFont);
}
