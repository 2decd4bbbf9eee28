/*
 * Lays out, paints and tracks a row of text tabs. Relayout turns the texts, fonts, bitmaps and
 * size settings into one rectangle per tab, and both painting and hit testing read those
 * rectangles, so a change to such a setting needs another Relayout. Mouse moves keep m_nHover up
 * to date, a press passes it to SetCurSel, and SetCurSel stores the index, repaints and posts the
 * message to the parent. OnPaint picks the look of each tab from its selected and hovered state,
 * taking a skin bitmap before the drawn styles.
 */
#include "widgets/TabCtlBarEx.h"

#include "widgets/MemDCLy.h"
#include "win/Input.h"

#include <algorithm>

namespace {

// Gives 0 for a missing or unloaded bitmap, which the callers then pass on as an empty height.
int BitmapHeight(CBitmap* b)
{
    if (!b || !b->GetSafeHandle()) return 0;
    BITMAP bm{};
    b->GetBitmap(&bm);
    return bm.bmHeight;
}

bool HasBitmap(CBitmap* b) { return b && b->GetSafeHandle(); }

} // namespace

// Works for a strip of any width because only one source column is stretched. The caps go through
// the transparent colour, while the middle is a plain copy, so magenta in that column would show.
void DrawThreeSlices(CDC& dc, CBitmap* pBitmap, const CRect& dest, int nSrcTop, int nSrcHeight, int nCap)
{
    if (!HasBitmap(pBitmap) || dest.IsRectEmpty()) return;
    BITMAP bm{};
    pBitmap->GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(pBitmap);
    const int h = dest.Height();
    // A source height of 0 or less means as many rows as the destination has.
    const int srcH = nSrcHeight > 0 ? nSrcHeight : h;
    // The caps may not overlap in the source: a bitmap 10 wide with nCap 8 gets caps of 5, and
    // column 5 fills the middle.
    const int cap = std::min(nCap, std::max(0, bm.bmWidth / 2));
    dc.TransparentBlt(dest.left, dest.top, cap, h, &mem, 0, nSrcTop, cap, srcH, SKIN_TRANSPARENT_COLOR);
    dc.TransparentBlt(dest.right - cap, dest.top, cap, h, &mem, bm.bmWidth - cap, nSrcTop, cap, srcH, SKIN_TRANSPARENT_COLOR);
    const int middle = dest.Width() - 2 * cap;
    // A destination narrower than two caps has no middle; its caps overlap, the right one on top.
    if (middle > 0) dc.StretchBlt(dest.left + cap, dest.top, middle, h, &mem, cap, nSrcTop, 1, srcH, SRCCOPY);
    if (old) mem.SelectObject(old);
}

BEGIN_MESSAGE_MAP(CTabCtlBarEx, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CTabCtlBarEx::CTabCtlBarEx()
{
    // Larger than the two drawing fonts and bold, so one width serves a tab in both states and
    // selecting it moves no neighbour.
    m_fontMeasure.CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
    m_fontNormal.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
    m_fontSelected.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
    // The painting code goes through these pointers, so they can be aimed at other fonts; Relayout
    // still measures with m_fontMeasure.
    m_pNormalFont = &m_fontNormal;
    m_pSelectedFont = &m_fontSelected;
}

// The window goes first, while the fonts and tabs that its message handlers use still exist.
CTabCtlBarEx::~CTabCtlBarEx() { DestroyWindow(); }

BOOL CTabCtlBarEx::Create(const RECT& rect, CWnd* pParent, UINT) { return CreateWnd(pParent, rect, u"", true); }

int CTabCtlBarEx::AddTab(const CString& text, BOOL bRelayout)
{
    // The rectangle stays empty until Relayout, so the tab cannot be hit before then. Adding a tab
    // selects nothing; m_nCurSel stays -1 until SetCurSel.
    m_tabs.push_back({text, CRect()});
    if (bRelayout) Relayout();
    return GetTabCount();
}

CRect CTabCtlBarEx::GetTabRect(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetTabCount()) return CRect();
    return m_tabs[static_cast<size_t>(nIndex)].rect;
}

void CTabCtlBarEx::SetCurSel(int nIndex)
{
    // An index from a caller's message or setting that names no tab is refused.
    if (nIndex < 0 || nIndex >= GetTabCount() || nIndex == m_nCurSel) return;
    m_nCurSel = nIndex;
    Invalidate(FALSE);
    // Posted, not sent: the parent reacts after the current handler has returned, and a selection
    // made by code is reported just like a click.
    if (GetParent()) ::PostMessage(GetParent()->GetSafeHwnd(), m_nNotifyMsg, static_cast<WPARAM>(nIndex), 0);
}

void CTabCtlBarEx::Relayout()
{
    // Without a window there is no client area or DC to measure with; the WM_SIZE handler repeats
    // the layout later.
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    rc.left += m_nLeftMargin;
    int top;
    if (HasBitmap(m_pSelected))
        top = rc.bottom - BitmapHeight(m_pSelected);
    else if (HasBitmap(m_pHover))
        top = rc.bottom - BitmapHeight(m_pHover);
    else if (m_nTabHeight != -1)
        top = rc.bottom - m_nTabHeight;
    else
        top = rc.bottom - (m_nStyle == 1 ? 24 : m_nStyle == 2 ? 22 : 20);
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_fontMeasure);
    int x = rc.left;
    for (tagTabItem& tab : m_tabs) {
        // A text 40 px wide gives a tab of 50. With left margin 1 and gap 2 the first tab covers 1
        // to 51 and the next starts at 53. Tabs beyond the right edge are neither shrunk nor
        // wrapped.
        const int w = m_nTabWidth != -1 ? m_nTabWidth : dc.GetTextExtent(tab.strText).cx + 10;
        tab.rect = CRect(x, top, x + w, rc.bottom);
        x += w + m_nGap;
    }
    if (old) dc.SelectObject(old);
    Invalidate(FALSE);
}

void CTabCtlBarEx::OnSize(UINT, int, int) { Relayout(); }

// PtInRect leaves out the right and bottom edges, so where two tabs touch at x = 51 that column
// belongs to the second one.
int CTabCtlBarEx::HitTab(CPoint pt) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].rect.PtInRect(pt)) return static_cast<int>(i);
    return -1;
}

void CTabCtlBarEx::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // The result is kept as the flag, so a refused request is tried again on the next move.
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    const int hover = HitTab(point);
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate(FALSE);
    }
}

LRESULT CTabCtlBarEx::OnMouseLeave(WPARAM, LPARAM)
{
    // A leave request is used up once it has fired; clearing the flag lets the next move ask
    // again.
    m_bTracking = FALSE;
    m_nHover = -1;
    Invalidate(FALSE);
    return 0;
}

void CTabCtlBarEx::OnLButtonDown(UINT, CPoint point)
{
    if (!IsWindowEnabled()) return;
    SetFocus();
    // The hovered tab; a press without a move before it finds its tab itself.
    if (m_nHover < 0) m_nHover = HitTab(point);
    // A press beside the tabs passes -1, which SetCurSel refuses.
    SetCurSel(m_nHover);
}

void CTabCtlBarEx::DrawRoundedTab(CDC& dc, const CRect& tab, bool fill)
{
    CPen pen(PS_SOLID, 1, m_crFrame);
    CBrush brush(m_crSelFill2);
    CPen* oldPen = dc.SelectObject(&pen);
    // The null brush leaves the inside untouched, so a hovered tab gets an outline only.
    CGdiObject* oldBrush = fill ? static_cast<CGdiObject*>(dc.SelectObject(&brush)) : dc.SelectStockObject(NULL_BRUSH);
    // Only the top corners are rounded: a rounded rectangle joined with a
    // plain one over the lower half.
    dc.RoundRect(tab.left, tab.top, tab.right + 1, tab.bottom, 3, 3);
    // For a tab from 8 to 30, mid is 19: the fill and the straight sides cover rows 19 to 29.
    const int mid = tab.top + tab.Height() / 2;
    if (fill) dc.FillSolidRect(tab.left + 1, mid, tab.Width() - 1, tab.bottom - mid, m_crSelFill2);
    dc.MoveTo(tab.left, mid);
    dc.LineTo(tab.left, tab.bottom);
    dc.MoveTo(tab.right, mid);
    dc.LineTo(tab.right, tab.bottom);
    // The pen and brush are locals and must be out of the DC before they are destroyed.
    if (oldPen) dc.SelectObject(oldPen);
    if (oldBrush) dc.SelectObject(oldBrush);
}

void CTabCtlBarEx::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    // WM_ERASEBKGND is answered without erasing, so one of these branches has to cover the whole
    // client area.
    if (HasBitmap(m_pBackground))
        DrawThreeSlices(dc, m_pBackground, rc, 0, BitmapHeight(m_pBackground), 4);
    else
        dc.FillSolidRect(&rc, m_crBack);
    // Drawn before the tabs, so that a selected tab can paint over its part of the line.
    if (m_bBottomLine) dc.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, m_crFrame);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(m_pNormalFont);
    const bool enabled = IsWindowEnabled();
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        const tagTabItem& tab = m_tabs[i];
        const bool selected = static_cast<int>(i) == m_nCurSel;
        const bool hovered = static_cast<int>(i) == m_nHover;
        CRect text = tab.rect;
        text.DeflateRect(1, 1);
        dc.SetTextColor(m_crText);
        // Set again for each tab, because a selected tab with a bitmap leaves the selected font in
        // the DC.
        dc.SelectObject(m_pNormalFont);
        if (selected) {
            if (HasBitmap(m_pSelected)) {
                DrawThreeSlices(dc, m_pSelected, tab.rect, 0, BitmapHeight(m_pSelected), 8);
                dc.SelectObject(m_pSelectedFont);
            } else if (m_nStyle == 1) {
                dc.FillSolidRect(tab.rect.left, tab.rect.bottom - 1, tab.rect.Width(), 1, m_crSelLine);
                dc.FillSolidRect(&text, m_crSelFill);
            } else if (m_nStyle == 2) {
                DrawRoundedTab(dc, tab.rect, true);
                // Replaces the frame line under the tab with the fill colour, so the tab opens
                // into the page below.
                dc.FillSolidRect(tab.rect.left + 1, tab.rect.bottom - 1, tab.rect.Width() - 2, 1, m_crSelFill2);
            } else {
                // An icon 22 high splits into rows 0 to 10 for the selected tab and 11 to 21 for
                // the others.
                const int half = BitmapHeight(m_pIcon) / 2;
                DrawIconHalf(dc, CRect(tab.rect.left, tab.rect.top + 2, tab.rect.left + 12, tab.rect.top + 13), 0,
                             half);
                text.left = tab.rect.left + 14;
            }
        } else if (enabled) {
            // In a disabled bar the unselected tabs skip this block and get their text alone.
            if (HasBitmap(m_pHover)) {
                const int half = BitmapHeight(m_pHover) / 2;
                // With a bitmap 48 high and the tab's bottom at 30, the strip runs from 6 to 30
                // and reads rows 24 to 47 when hovered; the text area starts at 9.
                CRect strip(tab.rect.left, tab.rect.bottom - half, tab.rect.right, tab.rect.bottom);
                DrawThreeSlices(dc, m_pHover, strip, hovered ? half : 0, half, 8);
                text.top = tab.rect.bottom - half + 3;
            } else if (m_nStyle == 1) {
                dc.FillSolidRect(&text, m_crBack);
            } else if (m_nStyle == 2) {
                if (hovered) DrawRoundedTab(dc, tab.rect, false);
            } else {
                const int half = BitmapHeight(m_pIcon) / 2;
                DrawIconHalf(dc, CRect(tab.rect.left, tab.rect.top + 2, tab.rect.left + 12, tab.rect.top + 13), half,
                             half);
                text.left = tab.rect.left + 14;
            }
        }
        dc.SetTextColor(selected ? m_crSelText : m_crText);
        dc.DrawText(tab.strText, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (oldFont) dc.SelectObject(oldFont);
}

void CTabCtlBarEx::DrawIconHalf(CDC& dc, const CRect& dest, int nSrcTop, int nHalf)
{
    // A missing icon has half height 0; the tab then shows just its indented text.
    if (!HasBitmap(m_pIcon) || nHalf <= 0) return;
    BITMAP bm{};
    m_pIcon->GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(m_pIcon);
    dc.StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), &mem, 0, nSrcTop, bm.bmWidth, nHalf, SRCCOPY);
    if (old) mem.SelectObject(old);
}
