/*
 * Turns mouse messages into two flags, hover and pressed, and repaints the button whenever they
 * change; painting then derives the look from these flags and the enabled state. The push buttons
 * take this handling from COwnerButtonBase and differ in how they paint, what a click posts and
 * whether leaving the window drops the press. CRadioEx stands apart: it keeps a checked flag and
 * acts on the mouse release alone. Clicks go to the parent by PostMessage, so the parent reacts
 * only after the mouse handler has returned. Skins, marks and external fonts are borrowed pointers
 * and must stay alive while a button can paint.
 */
#include "widgets/OwnerButtons.h"

#include "win/GdiplusImage.h"
#include "win/Input.h"
#include "win/WindowCensus.h"
#include "widgets/MemDCLy.h"

#include <QImage>
#include <QPainter>

namespace {

// The colour key of the arrow bitmaps: pixels of this colour are not copied, so the button face
// shows through around the arrow.
constexpr COLORREF kArrowKey = 0x3C3C3C;

void MakeButtonFont(CFont& f)
{
    f.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                 PROOF_QUALITY, 0x20, u"宋体");
}

// The macros sign-extend the coordinates. While the mouse is captured a point can lie left of or
// above the window, and -5 must stay -5 instead of becoming 65531, or the hit tests would work on
// false positions.
CPoint PointOf(LPARAM l) { return CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)); }

// The flat look: a framed rectangle and, when wanted, the arrow at the right.
void DrawFlat(CDC& dc, const CRect& rc, COLORREF brushColor, COLORREF penColor, CBitmap* arrow)
{
    CBrush brush(brushColor);
    CPen pen(PS_SOLID, 1, penColor);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Rectangle(&rc);
    // The old pen and brush go back before the local ones are destroyed at the end of the
    // function, since a GDI object must not be deleted while it is selected.
    if (oldPen) dc.SelectObject(oldPen);
    if (oldBrush) dc.SelectObject(oldBrush);
    if (!arrow || !arrow->GetSafeHandle()) return;
    BITMAP bm{};
    arrow->GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(arrow);
    // The arrow keeps its own size, ends 5 pixels before the right edge and is centred vertically.
    // In a rectangle 100 wide and 20 high at the origin, a 10 by 6 arrow lands at (85, 7).
    dc.TransparentBlt(rc.right - 5 - bm.bmWidth, rc.top + (rc.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
                      &mem, 0, 0, bm.bmWidth, bm.bmHeight, kArrowKey);
    if (old) mem.SelectObject(old);
}

// Brush colour and skin state of the hover/pressed looks (enabled buttons).
void EnabledLook(int hover, int pressed, COLORREF& brush, int& state)
{
    if (hover && pressed) {
        brush = 0x282828;
        state = 2;
    } else if (hover || pressed) {
        brush = 0x5A5A5A;
        state = 1;
    } else {
        brush = 0x3C3C3C;
        state = 0;
    }
}

} // namespace

// ---- shared handling -------------------------------------------------------------

BEGIN_MESSAGE_MAP(COwnerButtonBase, CWnd)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMsg)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMsg)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

BOOL COwnerButtonBase::CreateButton(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notify)
{
    // The message number, flags and id are stored before the window exists, so a handler that runs
    // during creation already finds them set. The text follows once there is a window to hold it.
    m_nNotifyMsg = notify;
    m_bPressed = m_bHover = 0;
    m_nCtrlId = id;
    if (!CreateWnd(parent, rect, u"", true, id)) return FALSE;
    SetWindowText(text);
    Invalidate(FALSE);
    return TRUE;
}

// Hover begins with the first move inside and ends either here or in OnMouseLeaveMsg. Both are
// needed: during a capture, moves keep arriving from outside the client area, and the rectangle
// test has to notice that the pointer has left.
LRESULT COwnerButtonBase::OnMouseMoveMsg(WPARAM, LPARAM l)
{
    if (!IsWindowVisible()) return 0;
    CRect rc;
    GetClientRect(&rc);
    if (!m_bHover) {
        // A leave request is used up once WM_MOUSELEAVE has been sent, so it is made anew each
        // time hover starts. Without it a fast exit would leave the button in its hover look.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bHover = 1;
        Invalidate(FALSE);
    }
    if (!rc.PtInRect(PointOf(l))) {
        m_bHover = 0;
        if (ClearsPressOnLeave()) m_bPressed = 0;
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT COwnerButtonBase::OnMouseLeaveMsg(WPARAM, LPARAM)
{
    // Unless the class clears the press on leaving, m_bPressed survives, so a user who drags off
    // and back on still completes the click on release.
    m_bHover = 0;
    if (ClearsPressOnLeave()) m_bPressed = 0;
    Invalidate(FALSE);
    return 0;
}

LRESULT COwnerButtonBase::OnLButtonDownMsg(WPARAM, LPARAM)
{
    if (!IsWindowEnabled()) return 0;
    SetFocus();
    m_bPressed = 1;
    // The capture brings the release here even when it happens outside the window; otherwise
    // m_bPressed could stay set after the button was let go.
    SetCapture();
    Invalidate(FALSE);
    return 0;
}

LRESULT COwnerButtonBase::OnLButtonUpMsg(WPARAM, LPARAM l)
{
    // The press took the mouse; a release gives it back even when the press
    // was dropped on the way out (CPngButton2) or the button was disabled
    // meanwhile, or every later click of the window would come here.
    if (GetCapture() == this) ReleaseCapture();
    // A release without a press of this button, such as one that began in another window, is no
    // click.
    if (!m_bPressed) return 0;
    if (ClearsPressOnLeave() && !IsWindowEnabled()) return 0;
    m_bPressed = 0;
    CRect rc;
    GetClientRect(&rc);
    // Releasing outside cancels the click: the pressed look goes but nothing is posted.
    // NotifyWParam supplies the control id, or 0 for CSkinButtonEx.
    if (rc.PtInRect(PointOf(l)) && GetParent())
        ::PostMessage(GetParent()->GetSafeHwnd(), static_cast<UINT>(m_nNotifyMsg), NotifyWParam(), 0);
    Invalidate(FALSE);
    return 0;
}

// ---- CButtonEx -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CButtonEx, COwnerButtonBase)
ON_WM_PAINT()
END_MESSAGE_MAP()

CButtonEx::CButtonEx() { MakeButtonFont(m_font); }
// The window is destroyed here, while the font and bitmaps it paints with still exist; the members
// go only after this body has run.
CButtonEx::~CButtonEx() { DestroyWindow(); }

BOOL CButtonEx::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notifyMsg)
{
    return CreateButton(text, rect, parent, id, notifyMsg);
}

// Paints the face into the memory DC, from the skin if there is one and flat otherwise, and then
// the text. The memory DC is declared after the paint DC and is therefore destroyed first, which
// copies the picture while the paint DC is still valid. The early return for an empty text relies
// on the same destructor.
void CButtonEx::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    const bool enabled = IsWindowEnabled();
    COLORREF brush = 0xF7F3F7, pen = 0xCECBCE;
    // A disabled button keeps state 0, so with a skin it shows the normal picture and differs only
    // in its text colour. The pale brush and pen matter only for flat drawing.
    int state = 0;
    if (enabled) {
        pen = 0x9F9F9F;
        EnabledLook(m_bHover, m_bPressed, brush, state);
    }
    if (m_pSkin && m_pSkin->GetSafeHandle()) {
        BITMAP bm{};
        m_pSkin->GetBitmap(&bm);
        // A size given by the creator wins over the bitmap's own, which lets a button use just
        // part of a larger picture.
        const int skinW = m_nSkinWidth > 0 ? m_nSkinWidth : bm.bmWidth;
        const int skinH = m_nSkinHeight > 0 ? m_nSkinHeight : bm.bmHeight;
        const int stateH = skinH / 3;
        // The skin holds three states stacked from top to bottom. With a height of 60 each is 20
        // high, and the pressed state, 2, starts at y = 40.
        const int y = state * skinH / 3;
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(m_pSkin);
        if (m_nLeftCap == 0 && m_nRightCap == 0) {
            // A skin without caps is the whole face (an arrow button's picture).
            dc.StretchBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, y, skinW, stateH, SRCCOPY);
        } else {
            if (m_nLeftCap > 0) dc.BitBlt(0, 0, m_nLeftCap, rc.Height(), &mem, 0, y, SRCCOPY);
            // The middle is a single pixel column, taken just right of the left cap and stretched
            // over the space between the caps. A button 100 wide with caps of 8 and 8 stretches it
            // to 84 pixels, so the caps keep their width at any button size.
            dc.StretchBlt(m_nLeftCap, 0, rc.Width() - m_nLeftCap - m_nRightCap, rc.Height(), &mem, m_nLeftCap, y, 1,
                          stateH, SRCCOPY);
            if (m_nRightCap > 0)
                dc.BitBlt(rc.Width() - m_nRightCap, 0, m_nRightCap, rc.Height(), &mem, skinW - m_nRightCap, y, SRCCOPY);
        }
        if (old) mem.SelectObject(old);
    } else {
        DrawFlat(dc, rc, brush, pen, m_bArrow ? &m_bmpArrow : nullptr);
    }
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(enabled ? m_crText : m_crTextDisabled);
    CFont* old = dc.SelectObject(m_pFont ? m_pFont : &m_font);
    CRect area = rc;
    if (m_bIndent) area.left += 10;
    CRect calc = area;
    // DT_VCENTER works only for single-line text, so the wrapped text is measured first and
    // centred by hand. Text 14 high in an area 30 high gets a box from 8 to 22.
    dc.DrawText(text, &calc, DT_WORDBREAK | DT_CENTER | DT_END_ELLIPSIS | DT_CALCRECT);
    CRect box = area;
    box.top = area.top + (area.Height() - calc.Height()) / 2;
    box.bottom = box.top + calc.Height();
    dc.DrawText(text, &box, DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}

// ---- CSkinButtonEx ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinButtonEx, COwnerButtonBase)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSkinButtonEx::CSkinButtonEx() { MakeButtonFont(m_font); }
CSkinButtonEx::~CSkinButtonEx() { DestroyWindow(); }

BOOL CSkinButtonEx::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT, int)
{
    // The same message and id serve each button of this class, and NotifyWParam returns 0, so a
    // parent with several of them cannot tell from the message which one was clicked.
    return CreateButton(text, rect, parent, IDC_SKIN_BUTTON_EX, 1127);
}

void CSkinButtonEx::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    const bool enabled = IsWindowEnabled();
    COLORREF brush = 0xF7F3F7, pen = 0xCECBCE;
    // Unlike CButtonEx, the skin has a fourth picture for the disabled state. In a bitmap 80 high
    // with no state height given, each state is 20 high and the disabled one starts at y = 60.
    int state = 3;
    if (enabled) {
        pen = 0x9F9F9F;
        EnabledLook(m_bHover, m_bPressed, brush, state);
    }
    if (m_pSkin && m_pSkin->GetSafeHandle()) {
        BITMAP bm{};
        m_pSkin->GetBitmap(&bm);
        const int skinW = m_nSkinWidth > 0 ? m_nSkinWidth : bm.bmWidth;
        const int stateH = m_nStateHeight > 0 ? m_nStateHeight : bm.bmHeight / 4;
        const int y = state * stateH;
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(m_pSkin);
        if (m_nLeftCap == 0 && m_nRightCap == 0) {
            dc.FillSolidRect(&rc, m_crBack);
            // Without caps the picture is copied unscaled, and the fill before it covers whatever
            // area the copy does not reach.
            dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, y, SRCCOPY);
        } else {
            // The caps are drawn with a transparent colour, so this fill is what shows in their
            // cut-out corners.
            dc.FillSolidRect(&rc, m_crCapBack);
            if (m_nLeftCap > 0)
                dc.TransparentBlt(0, 0, m_nLeftCap, rc.Height(), &mem, 0, y, m_nLeftCap, stateH, SKIN_TRANSPARENT_COLOR);
            if (m_nRightCap > 0)
                dc.TransparentBlt(rc.Width() - m_nRightCap, 0, m_nRightCap, rc.Height(), &mem, skinW - m_nRightCap, y,
                                  m_nRightCap, stateH, SKIN_TRANSPARENT_COLOR);
            dc.StretchBlt(m_nLeftCap, 0, rc.Width() - m_nLeftCap - m_nRightCap, rc.Height(), &mem, m_nLeftCap, y, 1,
                          stateH, SRCCOPY);
        }
        if (old) mem.SelectObject(old);
    } else {
        DrawFlat(dc, rc, brush, pen, m_bArrow ? &m_bmpArrow : nullptr);
    }
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(enabled ? m_crText : m_crTextDisabled);
    CFont* old = dc.SelectObject(&m_font);
    CRect area = rc;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // Indented text is aligned left, starting 10 pixels in; otherwise it is centred.
    if (m_bIndent)
        area.left += 10;
    else
        format |= DT_CENTER;
    dc.DrawText(text, &area, format);
    if (old) dc.SelectObject(old);
}

// ---- CPngButton2 --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPngButton2, COwnerButtonBase)
ON_WM_PAINT()
END_MESSAGE_MAP()

CPngButton2::CPngButton2() = default;

BOOL CPngButton2::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id)
{
    // The notify message is whatever m_nNotifyMsg holds at this moment, so it has to be set before
    // Create is called.
    return CreateButton(text, rect, parent, id, m_nNotifyMsg);
}

void CPngButton2::SetPngImage(const CString& path, int stateCount, int vertical)
{
    m_strPng = path;
    // OnPaint divides the image size by the state count, so zero and negative counts become 1.
    m_nStateCount = stateCount > 0 ? stateCount : 1;
    m_bVertical = vertical;
    Gdiplus::Image img(path.GetString());
    m_nImageWidth = static_cast<int>(img.GetWidth());
    m_nImageHeight = static_cast<int>(img.GetHeight());
}

int CPngButton2::CurrentSlice() const
{
    // The slices are ordered normal, hover, pressed, disabled. A strip with fewer than four has no
    // disabled picture, and slice 0 stands in for it.
    if (!IsWindowEnabled()) return m_nStateCount < 4 ? 0 : 3;
    if (m_bPressed) return 2;
    return m_bHover ? 1 : 0;
}

void CPngButton2::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (!m_strPng.IsEmpty()) {
        // Read at every paint: the strip may be replaced on disk.
        Gdiplus::Image img(m_strPng.GetString());
        const QImage& q = img.GetQImage();
        if (!q.isNull()) {
            // The strip is cut evenly along one axis and a slice is drawn at its own size, not
            // scaled to the button. A vertical strip of 40 by 80 with 4 states has slices of 40 by
            // 20, and hover reads from y = 20.
            const int sw = m_bVertical ? q.width() : q.width() / m_nStateCount;
            const int sh = m_bVertical ? q.height() / m_nStateCount : q.height();
            const int slice = CurrentSlice();
            const QRect src = m_bVertical ? QRect(0, slice * sh, sw, sh) : QRect(slice * sw, 0, sw, sh);
            if (QPainter* p = dc.GetPainter()) p->drawImage(QRect(0, 0, sw, sh), q, src);
        }
    }
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? m_crText : m_crTextDisabled);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.DrawText(text, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}

// ---- CRadioEx -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRadioEx, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

BOOL CRadioEx::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id)
{
    m_nCtrlId = id;
    if (!CreateWnd(parent, rect, text, true, id)) return FALSE;
    return TRUE;
}

void CRadioEx::SetCheck(int checked)
{
    // Any nonzero value counts as 1, and setting the state it already has causes no repaint.
    if (m_bChecked == (checked ? 1 : 0)) return;
    m_bChecked = checked ? 1 : 0;
    Invalidate(FALSE);
}

// A click only ever checks the button. Clicking one that is already checked leaves it so and still
// posts the command, and nothing here unchecks the other buttons of a group.
LRESULT CRadioEx::OnLButtonUpMsg(WPARAM, LPARAM l)
{
    CRect rc;
    GetClientRect(&rc);
    if (!IsWindowEnabled() || !rc.PtInRect(PointOf(l))) return 0;
    SetCheck(1);
    if (GetParent())
        ::PostMessage(GetParent()->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<int>(m_nCtrlId), 0), 0);
    return 0;
}

void CRadioEx::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, m_crBack);
    // Gives the size of one half of a two-state bitmap. The unchecked half starts at y = 0 and the
    // checked one at y = h, so a mark of 12 by 24 yields h = 12 and its checked half begins at row
    // 12.
    auto half = [&](CBitmap* b, int& w, int& h) {
        BITMAP bm{};
        b->GetBitmap(&bm);
        w = bm.bmWidth;
        h = bm.bmHeight / 2;
    };
    if (m_pBackground && m_pBackground->GetSafeHandle()) {
        int w = 0, h = 0;
        half(m_pBackground, w, h);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(m_pBackground);
        dc.TransparentBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, m_bChecked ? h : 0, w, h, SKIN_TRANSPARENT_COLOR);
        if (old) mem.SelectObject(old);
    } else {
        CBrush brush(m_crBack);
        CBrush* oldBrush = dc.SelectObject(&brush);
        // With no pen selected the rounded rectangle is filled without an outline.
        CGdiObject* oldPen = dc.SelectStockObject(NULL_PEN);
        dc.RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        if (oldPen) dc.SelectObject(oldPen);
        if (oldBrush) dc.SelectObject(oldBrush);
    }
    const int cy = rc.Height() / 2;
    ReportShownCheck(this, m_bChecked != 0);
    if (m_pMark && m_pMark->GetSafeHandle()) {
        int w = 0, h = 0;
        half(m_pMark, w, h);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(m_pMark);
        // The mark is scaled to 12 by 12 whatever its bitmap size and centred on the middle line:
        // in a button 24 high it covers rows 6 to 17.
        dc.TransparentBlt(12, cy - 6, 12, 12, &mem, 0, m_bChecked ? h : 0, w, h, SKIN_TRANSPARENT_COLOR);
        if (old) mem.SelectObject(old);
    } else if (m_bChecked) {
        dc.Ellipse(6, cy - 6, 18, cy + 6);
    }
    CString text;
    GetWindowText(text);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.DrawText(text, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}
