/*
 * Draws two kinds of price button and turns mouse events into calls to their handler. The enter,
 * leave, press and release handlers set m_bHover and m_bPressed and invalidate layer 0; OnDraw
 * later reads those flags to choose a frame of the picture and puts the text on top. OnCreate must
 * have stored the screen before Repaint has any effect. Texts, colours and pictures are public
 * fields with no setter that repaints, so whoever changes one must also ask for a repaint.
 */
#include "intraday/PriceButtons.h"

#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "intraday/TradeDetailCommon.h"
#include "kline/KLinePaintUtil.h"
#include "widgets/VirtualScreen.h"
#include "win/GdiplusImage.h"
#include "win/Input.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Pixels of exactly this colour are left out by TransparentBlt, so what lies beneath shows through
// there.
constexpr COLORREF kPriceButtonTransparent = RGB(255, 0, 255);

void InitPriceFont(CFont& font, int height)
{
    LOGFONTW lf{};
    // A negative height asks for the height of the characters, not of the whole cell with its
    // internal leading.
    lf.lfHeight = -height;
    lf.lfWeight = 700;
    lf.lfCharSet = 136;
    lf.lfQuality = 2; // proof quality
    lf.lfPitchAndFamily = 0x20; // swiss family
    const char16_t face[] = u"Microsoft Sans Serif";
    // Copies 20 characters and the terminator, 42 bytes in all; a replacement name must still fit
    // in lfFaceName with its terminator.
    std::memcpy(lf.lfFaceName, face, sizeof face);
    font.CreateFontIndirect(&lf);
}

} // namespace

// ---- CPriceButton ---------------------------------------------------------------

void CPriceButton::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bPressed = m_bHover = FALSE;
}

void CPriceButton::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CPriceButton::Repaint()
{
    // Without a screen the flags still change and the repaint is simply skipped.
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

BOOL CPriceButton::OnSetCursor(CPoint)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CPriceButton::OnMouseEnter()
{
    m_bHover = TRUE;
    Repaint();
}

void CPriceButton::OnMouseLeave()
{
    m_bHover = FALSE;
    Repaint();
}

void CPriceButton::OnLButtonDown(CPoint)
{
    m_bPressed = TRUE;
    Repaint();
}

void CPriceButton::OnLButtonUp(CPoint)
{
    // Cleared before the handler runs, so a handler that opens a dialog does not leave the button
    // marked as pressed.
    m_bPressed = FALSE;
    Repaint();
    // A press that ends outside the button reports nothing.
    if (m_bHover && m_pHandler) m_pHandler->OnPriceButtonClick(m_nId);
}

void CPriceButton::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    if (m_bitmap.GetSafeHandle()) {
        // A button held down while the pointer is outside falls back to frame 0, which matches the
        // rule that such a release reports nothing.
        const int f = (m_bPressed && m_bHover) ? 2 : m_bHover ? 1 : 0;
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        // The source offset uses the button's own height, so the strip's frames must be as tall as
        // the button. At 54 by 20 a hovered button copies rows 20 to 39.
        pDC->TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, f * m_nHeight, m_nWidth, m_nHeight, kPriceButtonTransparent);
        // m_bitmap outlives this context, so it is selected out before mem is destroyed.
        if (old) mem.SelectObject(old);
    }
    if (m_strText.IsEmpty()) return;
    // The font is kept: a font made for one paint would leave nothing for
    // the text layouts kept per font, and its end walks every kept layout.
    m_font.SetIndex(m_nFontIndex);
    scope.Font(m_font.Get());
    // 35 rise, 37 fall, 36 unchanged: the scheme's colours of the move.
    pDC->SetTextColor(DetailMoveColour(m_nColourIndex == 35 ? 1 : m_nColourIndex == 37 ? 2 : 0));
    CRect rc(0, 0, m_nWidth, m_nHeight);
    pDC->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- CPriceButtonEx ---------------------------------------------------------------

CPriceButtonEx::CPriceButtonEx()
{
    // Both sizes are made once, because OnDraw measures and draws with them on each paint in price
    // mode.
    InitPriceFont(m_smallPriceFont, 18);
    InitPriceFont(m_largePriceFont, 24);
}

CPriceButtonEx::~CPriceButtonEx() = default;

void CPriceButtonEx::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bPressed = m_bHover = FALSE;
}

void CPriceButtonEx::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

void CPriceButtonEx::SetImageResource(UINT nId, int nFrames)
{
    Gdiplus::Image* img = nullptr;
    // Takes ownership of the loaded image. A failed load leaves null, which drops any earlier
    // picture and lets OnDraw fall back to m_bitmap.
    m_pImage.reset(LoadPngResource(nId, &img) ? img : nullptr);
    // At least one frame, so the disabled offset in OnDraw cannot become negative.
    m_nFrameCount = std::max(nFrames, 1);
}

void CPriceButtonEx::Repaint()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

BOOL CPriceButtonEx::OnSetCursor(CPoint)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CPriceButtonEx::OnMouseEnter()
{
    m_bHover = TRUE;
    // The tip text is held by the screen, not by the button, so OnMouseLeave has to clear it
    // again.
    if (m_pScreen) m_pScreen->SetTipText(m_strTip);
    Repaint();
}

void CPriceButtonEx::OnMouseLeave()
{
    m_bHover = FALSE;
    if (m_pScreen) m_pScreen->SetTipText(CString());
    Repaint();
}

void CPriceButtonEx::OnLButtonDblClk(CPoint)
{
    m_bPressed = FALSE;
    Repaint();
    if (m_bHover && m_pHandler) m_pHandler->OnPriceButtonDblClick(m_nId);
}

void CPriceButtonEx::OnLButtonDown(CPoint)
{
    m_bPressed = TRUE;
    Repaint();
}

void CPriceButtonEx::OnLButtonUp(CPoint)
{
    m_bPressed = FALSE;
    Repaint();
    if (m_bHover && m_pHandler) m_pHandler->OnPriceButtonClick(m_nId);
}

namespace {
// The first of these characters ends the label, so a label must not contain a digit, a minus sign
// or a point.
bool IsPriceStart(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }
} // namespace

void CPriceButtonEx::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    klinepaint::CDcScope scope(pDC);
    if (m_pImage && m_pImage->GetLastStatus() == Gdiplus::Ok && m_nHeight > 0) {
        // The last frame is for disabled and the one before it for hovered or pressed. With 3
        // frames of height 30 they start at rows 60 and 30; with 2 frames the hovered offset is 0,
        // the same as normal.
        int y = 0;
        if (!m_bEnabled)
            y = (m_nFrameCount - 1) * m_nHeight;
        else if (m_bPressed || m_bHover)
            y = std::max(m_nFrameCount - 2, 0) * m_nHeight;
        if (QPainter* p = pDC->GetPainter()) {
            const QImage& img = m_pImage->GetQImage();
            p->drawImage(QRect(0, 0, m_nWidth, m_nHeight), img, QRect(0, y, img.width(), m_nHeight));
        }
    } else if (m_bitmap.GetSafeHandle()) {
        BITMAP bm{};
        m_bitmap.GetBitmap(&bm);
        // Here the frame height comes from the bitmap and the frame is stretched to the button: a
        // 90-row bitmap has frames at 0, 30 and 60.
        const int s = bm.bmHeight / 3;
        const int y = (m_bPressed && m_bHover) ? 2 * bm.bmHeight / 3 : m_bHover ? s : 0;
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        pDC->TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, y, bm.bmWidth, s, kPriceButtonTransparent);
        if (old) mem.SelectObject(old);
    }
    if (m_strText.IsEmpty()) return;
    // A text holding three dashes is not split and is drawn centred by the code below.
    if (m_bPriceMode && m_strText.Find(u"---") < 0) {
        // The text is the side's word then the price ("賣出2334.74", "Sell2334.74").
        int split = 0;
        while (split < m_strText.GetLength() && !IsPriceStart(m_strText[split])) ++split;
        CString label = m_strText.Left(split);
        label.Trim();
        CString price = m_strText.Mid(split);
        price.Trim();
        pDC->SetTextColor(RGB(255, 255, 255));
        CFont* priceFont = m_bLargePrice ? &m_largePriceFont : &m_smallPriceFont;
        scope.Font(priceFont);
        // Each extent is taken with that text's own font selected, so the selections and
        // measurements must stay in this order.
        const CSize ps = pDC->GetTextExtent(price);
        pDC->SelectObject(&m_smallPriceFont);
        CSize ls = pDC->GetTextExtent(label);
        // The whole word where it fits beside the price, else its first letter.
        if (label.GetLength() > 1 && 5 + ls.cx + 4 + ps.cx + 10 > m_nWidth) {
            label = label.Left(1);
            ls = pDC->GetTextExtent(label);
        }
        const int pt = (m_nHeight - ps.cy) / 2, lt = (m_nHeight - ls.cy) / 2;
        CRect prc, lrc;
        // The small font is still selected from measuring, so both branches draw the label before
        // switching to the price font.
        if (m_bLabelRight) {
            prc = CRect(5, pt, 5 + ps.cx, pt + ps.cy);
            lrc = CRect(m_nWidth - 5 - ls.cx, lt, m_nWidth - 5, lt + ls.cy);
            pDC->DrawText(label, &lrc, DT_SINGLELINE | DT_RIGHT);
            pDC->SelectObject(priceFont);
            pDC->DrawText(price, &prc, DT_SINGLELINE | DT_BOTTOM);
        } else {
            lrc = CRect(5, lt, 5 + ls.cx, lt + ls.cy);
            prc = CRect(m_nWidth - 10 - ps.cx, pt, m_nWidth - 10, pt + ps.cy);
            pDC->DrawText(label, &lrc, DT_SINGLELINE | DT_VCENTER);
            pDC->SelectObject(priceFont);
            pDC->DrawText(price, &prc, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
        }
        return;
    }
    if (m_pOwnerFont) scope.Font(m_pOwnerFont);
    // A disabled button's text is greyed, still readable on the light frame
    // of the white skin's pictures as on the dark one of the black skin's.
    const COLORREF disabled = CConfig::GetInstance()->IsWhiteSkin() ? RGB(0x60, 0x60, 0x60) : RGB(0xCC, 0xCC, 0xCC);
    pDC->SetTextColor(m_bEnabled ? m_crText : disabled);
    CRect rc(0, 0, m_nWidth, m_nHeight);
    pDC->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
