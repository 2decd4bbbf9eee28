/*
 * Draws and drives the small parts of the chart page that live inside a CVirtualScreen. OnCreate
 * hands each widget its screen and size, and OnSize renews the size. A mouse handler changes a
 * flag or the position, tells the owner's handler where one is set, and asks the screen for a
 * repaint; OnDraw then turns the stored state into a picture. Drawing uses the widget's own
 * coordinates, from 0, 0 to the stored width and height.
 */
#include "widgets/StockWidgets.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/SettingsBlobs.h"
#include "win/GdiplusImage.h"
#include "win/Input.h"

#include <QImage>
#include <QPainter>

namespace {
// The skin role of the border strips between the chart page's parts.
constexpr int kBorderRole = 168;
} // namespace

// ---- CVirtualButton ---------------------------------------------------------

CVirtualButton::CVirtualButton() = default;
// Defined here because the header only forward-declares Gdiplus::Image, and unique_ptr needs the
// complete type to delete it.
CVirtualButton::~CVirtualButton() = default;

void CVirtualButton::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bPressed = FALSE;
    m_bChecked = FALSE;
}

void CVirtualButton::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CVirtualButton::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    // The image wins over the bitmap; one that failed to load falls through to the bitmap.
    if (m_pImage && m_pImage->GetLastStatus() == Gdiplus::Ok && m_nHeight > 0) {
        // Pressed and checked share the last frame. Frames are as high as the button: with 3
        // frames and height 20 the source starts at y = 40, and the middle frame is not drawn.
        const int frame = (m_bPressed || m_bChecked) ? m_nFrameCount - 1 : 0;
        if (QPainter* p = pDC->GetPainter()) {
            const QRect src(0, frame * m_nHeight, m_nWidth, m_nHeight);
            p->drawImage(QRect(0, 0, m_nWidth, m_nHeight), m_pImage->GetQImage(), src);
        }
    } else if (m_bitmap.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        // The bitmap follows m_bChecked alone, so a press does not change this picture.
        pDC->TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, m_bChecked ? m_nHeight : 0, m_nWidth, m_nHeight,
                            RGB(255, 0, 255));
        if (old) mem.SelectObject(old);
    }
    if (m_strText.IsEmpty()) return;
    CConfig* cfg = CConfig::GetInstance();
    CFont font;
    // An index outside the table leaves the font without a handle, and the text keeps the font
    // already in the DC.
    if (m_nFontIndex >= 0 && m_nFontIndex < kFontCount) font.CreateFontIndirect(&cfg->m_fonts[m_nFontIndex]);
    CFont* oldFont = font.GetSafeHandle() ? pDC->SelectObject(&font) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    if (m_nColorRole >= 0)
        pDC->SetTextColor(CColorManager::GetInstance()->GetColor(m_nColorRole));
    else if (m_nColorIndex >= 0 && m_nColorIndex < kColorSetSlots)
        pDC->SetTextColor(cfg->m_curColors[m_nColorIndex]);
    CRect rc(0, 0, m_nWidth, m_nHeight);
    pDC->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The font is a local object, so it must leave the DC before it is destroyed here.
    if (oldFont) pDC->SelectObject(oldFont);
}

BOOL CVirtualButton::OnSetCursor(CPoint)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CVirtualButton::OnMouseEnter()
{
    if (m_pScreen) m_pScreen->SetTipText(m_strTip);
}

void CVirtualButton::OnMouseLeave()
{
    if (m_pScreen) m_pScreen->SetTipText(CString());
}

void CVirtualButton::OnLButtonDown(CPoint)
{
    m_bPressed = TRUE;
    if (m_pHandler) m_pHandler->OnButtonDown(m_nId);
    // Members are still read after the handler returns, so OnButtonDown must leave this button
    // alive.
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CVirtualButton::OnLButtonUp(CPoint)
{
    m_bPressed = FALSE;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// ---- CVirtualSplitterWnd ------------------------------------------------------

void CVirtualSplitterWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CVirtualSplitterWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CVirtualSplitterWnd::OnDraw(int nLayer, CDC* pDC)
{
    // The bar is visible only during a drag; at rest it paints nothing.
    if (nLayer != 0 || !pDC || !m_bDragging) return;
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, m_crBar);
}

BOOL CVirtualSplitterWnd::OnSetCursor(CPoint pt)
{
    // During a drag the sizing cursor stays even when the mouse has run past a limit and left the
    // bar behind.
    if (!m_bDragging && !CRect(0, 0, m_nWidth, m_nHeight).PtInRect(pt)) return FALSE;
    ::SetCursor(::LoadCursor(nullptr, m_nOrientation == 0 ? IDC_SIZENS : IDC_SIZEWE));
    return TRUE;
}

void CVirtualSplitterWnd::OnMouseMove(CPoint pt)
{
    if (!m_bDragging || !m_pScreen) return;
    int c = m_nOrientation == 1 ? pt.x : pt.y;
    if (c < m_nLowerLimit) c = m_nLowerLimit;
    if (c > m_nUpperLimit) c = m_nUpperLimit;
    // The bar is centred on the mouse. The limits are measured from the bar's
    // edge, so they shrink by the distance the edge really moves: shrinking
    // them by the mouse offset alone would let the bar creep by half its
    // thickness on every move made against a limit.
    const int shift = c - (m_nOrientation == 1 ? m_nWidth : m_nHeight) / 2;
    // With a bar 4 wide and limits -50 to 100, a mouse at 12 gives shift 10 and limits -60 to 90.
    // A mouse at 300 instead is cut to 100, giving shift 98 and limits -148 to 2; the next move is
    // cut to 2, shift is 0 and the bar rests.
    m_nLowerLimit -= shift;
    m_nUpperLimit -= shift;
    // The new top-left corner in host coordinates, then relative to the parent.
    CPoint origin = m_pScreen->WndToHost(this, CPoint(0, 0));
    if (m_nOrientation == 1)
        origin.x += shift;
    else
        origin.y += shift;
    const CRect old = m_pScreen->GetWndRect(this);
    // The bar's corner in host coordinates less its corner in the parent is the parent's origin.
    // Host 210 and left 10 give 200, so a shift of 10 ends at 220 - 200 = 20.
    const CPoint parentOrigin = m_pScreen->WndToHost(this, CPoint(0, 0)) - CPoint(old.left, old.top);
    origin = origin - parentOrigin;
    m_pScreen->MoveWnd(this, CRect(origin.x, origin.y, origin.x + old.Width(), origin.y + old.Height()));
}

void CVirtualSplitterWnd::OnLButtonDown(CPoint)
{
    if (m_bDragging) return;
    m_bDragging = TRUE;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CVirtualSplitterWnd::OnLButtonUp(CPoint)
{
    if (!m_bDragging) return;
    // Cleared before the report, so the handler sees a finished drag. The limits moved along with
    // the bar and still mark the same range for the next drag.
    m_bDragging = FALSE;
    if (m_pHandler) m_pHandler->OnSplitterMoved(m_nId);
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// ---- CVirtualBorderWnd ----------------------------------------------------------

void CVirtualBorderWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CVirtualBorderWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CVirtualBorderWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    // Looked up at each draw and not stored, so m_crColor stays CLR_INVALID and keeps following
    // the role.
    const COLORREF color = m_crColor != CLR_INVALID ? m_crColor : CColorManager::GetInstance()->GetColor(kBorderRole);
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, color);
}
