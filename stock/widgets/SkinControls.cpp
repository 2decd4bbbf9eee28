/*
 * Draws the skinned buttons and turns mouse input into messages for their parent. The mouse
 * handlers only change state and invalidate; painting works out the look afresh from that state,
 * the window text and pictures borrowed from the owner, which must outlive their use here.
 * CSkinButton supplies the press, capture, hover and notification, and the check boxes and the
 * radio button add their own state and then pass the press on to it. The hover logic and the
 * filled boxes come from helpers shared with the skinned dialogs.
 */
#include "widgets/SkinControls.h"

#include "widgets/MemDCLy.h"
#include "widgets/SkinDialog.h"
#include "win/Input.h"
#include "win/QtString.h"
#include "win/WindowCensus.h"

#include <QWidget>

#include <algorithm>

namespace {
constexpr DWORD kChildStyle = 0x56002800;
}

// ---- CSkinButton --------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinButton, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CSkinButton::CSkinButton()
{
    // This is the fallback font: TextFont returns it as long as the owner has not set m_pTextFont.
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"宋体");
}

CSkinButton::~CSkinButton() = default;

// A click reaches the parent as notifyMsg with both parameters zero. The id is not part of it, so
// buttons that need different handling need different message numbers.
BOOL CSkinButton::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notifyMsg)
{
    (void)kChildStyle; // child, visible, clipping siblings and children: what every child window is here
    // The state is set before the window exists, so that messages arriving during creation already
    // find it valid.
    m_nNotifyMsg = notifyMsg;
    m_bPressed = 0;
    m_bHover = 0;
    if (!CreateWnd(parent, rect, text, true, id)) return FALSE;
    Invalidate();
    return TRUE;
}

void CSkinButton::SetText(LPCTSTR text)
{
    SetWindowText(text);
    Invalidate();
}

void CSkinButton::EnableAndRefresh(BOOL enable)
{
    EnableWindow(enable);
    Invalidate();
}

// Needs a created window, and fails without one. A null text clears the tip; the flag then makes
// OnMouseMove set the stored tip again whenever the pointer enters.
BOOL CSkinButton::SetTooltipText(LPCTSTR text)
{
    if (!m_hWnd || !GetWidget()) return FALSE;
    m_strTip = text ? CString(text) : CString();
    m_bTipCreated = true;
    GetWidget()->setToolTip(ToQString(m_strTip));
    return TRUE;
}

void SetSkinButtonStrip(CSkinButton& button, CBitmap* strip)
{
    // The zeroed structure covers a null or empty strip: the height stays 0, the pointer becomes
    // null and OnPaint takes its flat box. The button only borrows the strip, so the owner must
    // keep it alive.
    BITMAP bm{};
    if (strip && strip->GetSafeHandle()) strip->GetBitmap(&bm);
    button.m_pImage = bm.bmHeight > 0 ? strip : nullptr;
    button.m_nImageWidth = bm.bmWidth;
    button.m_nImageHeight = bm.bmHeight;
}

void CSkinButton::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const bool enabled = IsWindowEnabled() != 0;
    const int H = m_nImageHeight;
    // The frames lie one below the other: normal, hover, pressed and, in a strip of four,
    // disabled. A strip 80 high with four states gives frames of 20, and frame 2 starts at row 40.
    const int F = m_bFourState ? H / 4 : H / 3;
    int frame = 0;
    COLORREF fill = 0x3C3C3C;
    if (!enabled) {
        frame = 3;
        fill = 0xF7F3F7;
    } else if (m_bHover && m_bPressed) {
        frame = 2;
        fill = 0x282828;
    } else if (m_bHover || m_bPressed) {
        frame = 1;
        fill = 0x5A5A5A;
    }
    // A strip of three frames has no disabled frame: it shows the normal one.
    if (!m_bFourState && frame == 3) frame = 0;
    // F is 0 for a strip lower than its number of frames; such a strip falls back to the flat box
    // instead of drawing nothing.
    if (m_pImage && m_pImage->GetSafeHandle() && F > 0) {
        CDC src;
        src.CreateCompatibleDC(&mem);
        CBitmap* old = src.SelectObject(m_pImage);
        // The frame is stretched to the button's size, and its magenta pixels are left out.
        mem.TransparentBlt(0, 0, rc.Width(), rc.Height(), &src, 0, frame * F, m_nImageWidth, F, RGB(255, 0, 255));
        if (old) src.SelectObject(old);
    } else {
        DrawFilledRect(&mem, rc, fill, enabled ? 0x9F9F9F : 0xCECBCE);
        if (m_bShowIcon && m_bmpIcon.GetSafeHandle()) {
            BITMAP bm{};
            m_bmpIcon.GetBitmap(&bm);
            CDC src;
            src.CreateCompatibleDC(&mem);
            CBitmap* old = src.SelectObject(&m_bmpIcon);
            // The icon sits 5 pixels from the right edge, centred in height. Its pixels in the
            // normal fill colour are left out, so the hover or pressed fill shows through them.
            mem.TransparentBlt(rc.right - 5 - bm.bmWidth, (rc.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
                               &src, 0, 0, bm.bmWidth, bm.bmHeight, 0x3C3C3C);
            if (old) src.SelectObject(old);
        }
    }
    CString text;
    GetWindowText(text);
    // Leaves before the text font is selected, so there is nothing to restore. It also keeps the
    // division by the text length below from meeting zero.
    if (text.IsEmpty()) return;
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(enabled ? m_crText : m_crTextDisabled);
    CFont* oldFont = mem.SelectObject(TextFont());
    if (m_bVerticalText) {
        const int n = text.GetLength();
        const CSize ext = mem.GetTextExtent(text);
        // The box is as wide as the average letter plus 5. Four letters measuring 56 by 14
        // together give boxes of 19 by 22; in a button 60 high they would need 88, so the height
        // drops to 60 / 4 = 15.
        const int boxW = ext.cx / n + 5;
        int boxH = ext.cy + 8;
        const int left = (rc.Width() - boxW) / 2;
        int top = (rc.Height() - boxH * (n - 1)) / 2;
        // A button too low for the column of letters closes them up from its
        // top, so that every letter shows rather than the middle ones only.
        if (n > 0 && boxH * n > rc.Height()) {
            boxH = std::max(1, static_cast<int>(rc.Height()) / n);
            top = 0;
        }
        for (int i = 0; i < n; ++i, top += boxH) {
            CRect box(left, top, left + boxW, top + boxH);
            mem.DrawText(CString(text.GetAt(i)), &box, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL);
        }
    } else if (m_bLeftAlign) {
        CRect r(rc.left + 10, rc.top, rc.right, rc.bottom);
        mem.DrawText(text, &r, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    } else {
        mem.DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if (oldFont) mem.SelectObject(oldFont);
}

void CSkinButton::OnLButtonDown(UINT, CPoint)
{
    if (!IsWindowEnabled()) return;
    SetFocus();
    m_bPressed = 1;
    // Capture brings the release here even when it happens outside, so m_bPressed cannot stay set
    // after such a drag.
    SetCapture();
    Invalidate();
}

void CSkinButton::OnLButtonUp(UINT, CPoint point)
{
    // A release whose press began elsewhere is no click. A real click is posted, not sent, so the
    // parent handles it after this method has returned.
    if (!m_bPressed) return;
    ReleaseCapture();
    m_bPressed = 0;
    CRect rc;
    GetClientRect(&rc);
    // The release must also be over the button: a release outside without a
    // move in between would otherwise still count as a click.
    if (m_bHover && rc.PtInRect(point) && GetParent())
        ::PostMessageW(GetParent()->GetSafeHwnd(), static_cast<UINT>(m_nNotifyMsg), 0, 0);
    Invalidate();
}

void CSkinButton::OnMouseMove(UINT, CPoint point)
{
    TrackButtonHover(*this, m_bHover, point, m_bTipCreated ? &m_strTip : nullptr);
}

LRESULT CSkinButton::OnMouseLeave(WPARAM, LPARAM)
{
    // Besides the repaint, this lets the next move count as a new entry, which asks for leave
    // tracking again.
    m_bHover = 0;
    Invalidate();
    return 0;
}

// ---- check boxes ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinCheckBox, CSkinButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CSkinCheckBox::OnLButtonDown(UINT flags, CPoint point)
{
    if (IsWindowEnabled()) {
        // The mark turns over on the press, so m_bChecked already holds the new value when the
        // parent gets the message posted on release.
        m_bChecked = !m_bChecked;
        Invalidate();
    }
    // The base still has to run: it takes the focus and the capture and sets m_bPressed, without
    // which the release would notify nobody.
    CSkinButton::OnLButtonDown(flags, point);
}

BEGIN_MESSAGE_MAP(CMySkinCheckBox, CSkinCheckBox)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CMySkinCheckBox::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    // Pen and brush have the same colour, so the background shows no border.
    DrawFilledRect(&mem, rc, m_crBackground, m_crBackground);
    CString text;
    GetWindowText(text);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(m_crTextColor);
    CFont* oldFont = mem.SelectObject(TextFont());
    const int mark = m_bChecked ? 1 : 0;
    ReportShownCheck(this, mark != 0);
    // Without both pictures of its owner the box draws its own square (and
    // tick) in the text colour, so that the state shows in every skin.
    const bool pictures = m_pMarks && m_pMarks->GetImageCount() > 1;
    CPoint at;
    if (m_bMarkLeft) {
        // The text starts at 19, clear of the mark, which covers 2 to 14 in the drawn version.
        CRect r(19, rc.top, rc.right, rc.bottom);
        mem.DrawText(text, &r, DT_VCENTER | DT_SINGLELINE);
        at = CPoint(rc.left + 2, (rc.Height() - 18) / 2 + 2);
    } else {
        CRect r(rc.left, rc.top, rc.right - 14, rc.bottom);
        mem.DrawText(text, &r, DT_VCENTER | DT_SINGLELINE);
        at = CPoint(rc.right - 12, rc.top + 2);
    }
    if (pictures) {
        m_pMarks->Draw(&mem, mark, at, ILD_TRANSPARENT);
    } else {
        // The square is 12 wide and lies one pixel below the picture position. At a height of 20
        // with the mark on the left, at.y is 3 and the box runs from 4 to 16, which is centred.
        const CRect box(at.x, at.y + 1, at.x + 12, at.y + 13);
        CRect inner = box;
        inner.DeflateRect(1, 1);
        mem.FillSolidRect(&box, m_crTextColor);
        mem.FillSolidRect(&inner, m_crBackground);
        if (m_bChecked) {
            // Nested fills make the mark: a 12 pixel square in the text colour, a 10 pixel hole in
            // it and, when checked, a 6 pixel block in the middle.
            inner.DeflateRect(2, 2);
            mem.FillSolidRect(&inner, m_crTextColor);
        }
    }
    if (oldFont) mem.SelectObject(oldFont);
}

// ---- radio button -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMySkinRadioButton, CSkinButton)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN(){WM_ERASEBKGND, 0, 0, [](CCmdTarget*, WPARAM, LPARAM) -> LRESULT { return 0; }},
    END_MESSAGE_MAP()

        void CMySkinRadioButton::SetCheck(BOOL bCheck)
{
    const int old = m_nState;
    // Bit 0 is the check and bit 1 the hover, so clearing the check in state 3 leaves 2. The
    // parent is not told; only a press notifies it.
    m_nState = (m_nState & 2) | (bCheck ? 1 : 0);
    if ((old & 1) != (m_nState & 1)) Invalidate();
}

void CMySkinRadioButton::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_nState == 0 || m_nState == 1) {
        CRect rc;
        GetClientRect(&rc);
        if (rc.PtInRect(point)) {
            // A press can only switch the button on. Switching off goes through SetCheck, and as
            // the button knows no others of its group, the owner has to clear those.
            if (m_nState == 0) {
                m_nState = 1;
                Invalidate();
            }
            if (GetParent()) ::PostMessageW(GetParent()->GetSafeHwnd(), static_cast<UINT>(m_nNotifyMsg), 0, 0);
        }
    }
    CSkinButton::OnLButtonDown(flags, point);
}

void CMySkinRadioButton::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    DrawFilledRect(&mem, rc, m_crBack, m_crBack);
    CString text;
    GetWindowText(text);
    CFont* oldFont = mem.SelectObject(TextFont());
    mem.SetBkMode(TRANSPARENT);
    const bool checked = (m_nState & 1) != 0;
    ReportShownCheck(this, checked);
    CRect tr(rc.left + 15, rc.top, rc.right - 12, rc.bottom);
    if (checked) {
        const CSize ext = mem.GetTextExtent(text);
        // The highlight follows the text's width, so the font must be selected before measuring. A
        // text 40 wide starting at 15 gets a bar from 12 to 58.
        CRect hl(tr.left - 3, rc.top, tr.left + ext.cx + 3, rc.bottom);
        mem.FillSolidRect(&hl, m_crHighlight);
    }
    mem.SetTextColor(checked ? m_crTextDisabled : m_crText);
    mem.DrawText(text, &tr, DT_VCENTER | DT_SINGLELINE);
    if (oldFont) mem.SelectObject(oldFont);
    const int markTop = (rc.Height() - 12) / 2;
    // The white square stays visible when the state has no bitmap; otherwise the bitmap is copied
    // over it.
    mem.FillSolidRect(0, markTop, 12, 12, RGB(255, 255, 255));
    // The mask keeps the index within the four slots, whatever other bits m_nState may hold.
    CBitmap* bmp = m_pStateBitmaps[m_nState & 3];
    if (bmp && bmp->GetSafeHandle()) {
        BITMAP bm{};
        bmp->GetBitmap(&bm);
        CDC src;
        src.CreateCompatibleDC(&mem);
        CBitmap* old = src.SelectObject(bmp);
        mem.BitBlt(0, markTop, bm.bmWidth, bm.bmHeight, &src, 0, 0, SRCCOPY);
        if (old) src.SelectObject(old);
    }
}
