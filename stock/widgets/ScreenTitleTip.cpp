/*
 * Draws one line of text in a tool window over a given rectangle and holds the mouse capture to
 * learn when to disappear. Show and ShowPlaced fill the same fields (text, font, colours, hover
 * and text rectangles), then move and display the window; OnPaint only reads them. Moves go to
 * OnMouseMove, keys and presses through PreTranslateMessage, and both hide the tip before posting
 * the event onward. Neither way of showing does anything until Create has succeeded.
 */
#include "widgets/ScreenTitleTip.h"

#include "widgets/MemDCLy.h"
#include "win/PopupWindow.h"
#include "win/Sync.h"

#include <algorithm>

namespace {
constexpr COLORREF kInfoBack = RGB(255, 255, 225);
constexpr COLORREF kInfoText = RGB(0, 0, 0);

bool IsMouseButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
} // namespace

CScreenTitleTip::CScreenTitleTip() : m_crText(kInfoText), m_crBack(kInfoBack)
{
    m_dwDblClickMsecs = ::GetDoubleClickTime();
    m_font.CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"微软雅黑");
}

CScreenTitleTip::~CScreenTitleTip() { DestroyWindow(); }

BOOL CScreenTitleTip::Create(CWnd* pParent)
{
    if (m_bCreated) return TRUE;
    m_pParent = pParent;
    // The window starts as one pixel and gets its real place when shown. It is created without a
    // parent; m_pParent serves for coordinates, floating and forwarding. A later call while it
    // exists returns early and keeps the first parent.
    m_bCreated = CreateWnd(nullptr, CRect(0, 0, 1, 1), u"", false) && MakeToolPopup(this);
    return m_bCreated;
}

BOOL CScreenTitleTip::DestroyWindow()
{
    m_bCreated = FALSE;
    return CWnd::DestroyWindow();
}

void CScreenTitleTip::Show(const CRect& rectTitle, const CString& text, int nXOffset)
{
    if (!m_bCreated || !m_pParent || rectTitle.IsRectEmpty()) return;
    m_strText = text;
    // Font, colours and border are set again each time because ShowPlaced may have changed them.
    m_pFontUsed = &m_font;
    m_crText = kInfoText;
    m_crBack = kInfoBack;
    m_bBorder = TRUE;
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    const CSize extent = dc.GetTextExtent(text);
    if (old) dc.SelectObject(old);
    // A title 80 wide with text 120 wide and an offset of 4 gives max(80, 130) = 130. The text
    // then runs from 6 to 126, leaving 4 free on the right.
    const int width = std::max(rectTitle.Width(), extent.cx + nXOffset + 6);
    CPoint origin(rectTitle.left, rectTitle.top);
    m_pParent->ClientToScreen(&origin);
    // The hover area keeps the title's size, not the tip's, so moving onto the part that sticks
    // out past the title closes the tip.
    m_rectTitle = CRect(0, 0, rectTitle.Width(), rectTitle.Height());
    m_rectDisplay = CRect(nXOffset + 2, 0, width, rectTitle.Height());
    MoveWindow(origin.x, origin.y, width, rectTitle.Height());
    FloatPopupOver(this, m_pParent);
    ShowWindow(SW_SHOWNA);
    Invalidate(FALSE);
    SetCapture();
}

void CScreenTitleTip::ShowPlaced(const CRect& rectScreen, const CRect& rectHover, const CString& text,
                                 const LOGFONT* plf, COLORREF crText, COLORREF crBack)
{
    if (!m_bCreated || rectScreen.IsRectEmpty()) return;
    m_strText = text;
    // The font object is emptied before it is filled again. If no font is given or creation fails,
    // the tip's own font is used.
    m_fontGiven.DeleteObject();
    m_pFontUsed = plf && m_fontGiven.CreateFontIndirect(plf) ? &m_fontGiven : &m_font;
    // RGB values leave the top byte zero, so this marker cannot be confused with black.
    m_crText = crText == 0xFF000000u ? kInfoText : crText;
    m_crBack = crBack == 0xFF000000u ? kInfoBack : crBack;
    m_bBorder = FALSE;
    m_rectTitle = rectHover;
    m_rectDisplay = CRect(0, 0, rectScreen.Width(), rectScreen.Height());
    MoveWindow(rectScreen.left, rectScreen.top, rectScreen.Width(), rectScreen.Height());
    // A tip over a modal dialog's grid must still hear the mouse leave.
    FloatPopupOver(this, m_pParent);
    ShowWindow(SW_SHOWNA);
    Invalidate(FALSE);
    SetCapture();
}

void CScreenTitleTip::Hide()
{
    if (!GetSafeHwnd()) return;
    // Checked first so that a capture held by another window is not released.
    if (::GetCapture() == this) ::ReleaseCapture();
    ShowWindow(SW_HIDE);
}

void CScreenTitleTip::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_rectTitle.PtInRect(point)) return;
    // Hidden before the lookup, so that WindowFromPoint can find what lies beneath; should it
    // still return the tip, the parent stands in.
    Hide();
    ClientToScreen(&point);
    CWnd* target = ::WindowFromPoint(point);
    if (target == this) target = m_pParent;
    if (!target) return; // not a window of this program
    const LRESULT hit = HitTestWindow(target, point);
    if (hit == HTCLIENT) {
        target->ScreenToClient(&point);
        target->PostMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
    } else {
        // Non-client messages carry the hit code in wParam and screen coordinates in lParam, so
        // the point is converted only in the client branch.
        target->PostMessage(WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(point.x, point.y));
    }
}

BOOL CScreenTitleTip::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    const UINT m = pMsg->message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        Hide();
        if (m_pParent) m_pParent->PostMessage(m, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    if (IsMouseButtonDown(m)) {
        bool dblClick = false;
        if (m == WM_LBUTTONDOWN) {
            const DWORD now = GetTickCount();
            // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x64 is
            // 0x164, or 356 ms. The value -1 means no left press has been seen yet.
            dblClick = m_dwLastLButtonDown != static_cast<DWORD>(-1) && now - m_dwLastLButtonDown <= m_dwDblClickMsecs;
            m_dwLastLButtonDown = now;
        }
        CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
        ClientToScreen(&pt);
        Hide();
        CWnd* target = ::WindowFromPoint(pt);
        if (target == this) target = m_pParent;
        if (!target) return FALSE; // normal handling: the press stays with the tip
        const LRESULT hit = HitTestWindow(target, pt);
        UINT msg = m;
        WPARAM wParam = pMsg->wParam;
        if (hit == HTCLIENT) {
            target->ScreenToClient(&pt);
            if (dblClick) msg = WM_LBUTTONDBLCLK;
        } else {
            msg = m == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : m == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN;
            wParam = static_cast<WPARAM>(hit);
        }
        target->PostMessage(msg, wParam, MAKELPARAM(pt.x, pt.y));
        return TRUE;
    }
    // Reached by input that is neither a key press nor a button press, such as the wheel or a
    // character. With no focus in this thread the tip closes and swallows it.
    if (!::GetFocus()) {
        Hide();
        return TRUE;
    }
    return FALSE;
}

LRESULT CScreenTitleTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL: {
        // The input of the tip passes through the same pre-translation as a
        // message from the queue would.
        MSG msg{GetSafeHwnd(), message, wParam, lParam, GetTickCount(), {0, 0}};
        if (PreTranslateMessage(&msg)) return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CScreenTitleTip::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, m_crBack);
    if (m_bBorder) {
        // The border of a WS_BORDER pop-up.
        dc.FillSolidRect(rc.left, rc.top, rc.Width(), 1, kInfoText);
        dc.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, kInfoText);
        dc.FillSolidRect(rc.left, rc.top, 1, rc.Height(), kInfoText);
        dc.FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), kInfoText);
    }
    CFont* old = dc.SelectObject(m_pFontUsed);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    CRect text = m_rectDisplay;
    // Text from Show is centred vertically, text from ShowPlaced starts at the top. DT_NOPREFIX
    // keeps an ampersand visible instead of underlining the next letter.
    dc.DrawText(m_strText, &text, DT_SINGLELINE | (m_bBorder ? DT_VCENTER : 0) | DT_LEFT | DT_NOPREFIX);
    if (old) dc.SelectObject(old);
}
