/*
 * Lays out a column of rows as they are added, paints them through a memory DC and turns mouse and
 * key messages into a chosen row index. That index, m_nHot, ties the parts together: moves and
 * arrow keys set it, OnPaint highlights it and Notify posts it to m_hOwner. Row height and width
 * must be set before AddItem, because the rectangles are computed there, and Create must come
 * before ShowPopup, which does nothing without a widget. Showing the list records it in a
 * per-context slot; hiding or destroying it clears the slot.
 */
#include "widgets/PopMenuWnd.h"
#include "win/AppContext.h"

#include "widgets/MemDCLy.h"
#include "win/Input.h"

#include <QCursor>
#include <QWidget>

namespace {
// The popup open in the current context, set and cleared by the popup itself.
struct tagPopupState
{
    CPopMenuWnd* pCurrent = nullptr;
};
constinit CContextSlot<tagPopupState> kPopupStateSlot;
#define g_pCurrent (kPopupStateSlot.State().pCurrent)
} // namespace

CPopMenuWnd::CPopMenuWnd() = default;

CPopMenuWnd::~CPopMenuWnd()
{
    // Cleared only when it is this popup, so destroying one list leaves another list's entry in
    // place and the slot never keeps a pointer to a destroyed one.
    if (g_pCurrent == this) g_pCurrent = nullptr;
}

CPopMenuWnd* CPopMenuWnd::GetCurrentPopup() { return g_pCurrent; }

BOOL CPopMenuWnd::Create(CWnd* parent, UINT id)
{
    if (!parent || !parent->GetWidget()) return FALSE;
    if (!CreateWnd(parent, CRect(), u"", false, id)) return FALSE;
    // Used by ShowPopup to convert coordinates. Notifications go to m_hOwner, a separate public
    // field that Create does not set.
    m_pOwnerWnd = parent;
    // The list floats over its owner as a popup; its picture and input stay ours.
    GetWidget()->setParent(parent->GetWidget()->window(), Qt::Popup | Qt::FramelessWindowHint);
    GetWidget()->hide();
    return TRUE;
}

void CPopMenuWnd::AddItem(LPCTSTR text, int bImage, CBitmap* image)
{
    // With the default height of 26, rows start at 2, 28, 54 and so on. Two rows make the widget
    // 26 * 2 + 4 = 56 high, leaving a margin of 2 above the first and below the last. The image
    // pointer is kept as given, so the bitmap must outlive its use here.
    const int top = m_nItemHeight * static_cast<int>(m_items.size()) + 2;
    m_items.push_back(
        {text ? CString(text) : CString(), CRect(2, top, m_nWidth - 1, top + m_nItemHeight), bImage, image});
    m_nCount = static_cast<int>(m_items.size());
    if (QWidget* w = GetWidget()) w->resize(m_nWidth, m_nItemHeight * m_nCount + 4);
    Invalidate();
}

void CPopMenuWnd::ShowPopup(BOOL bShow, int x, int y)
{
    QWidget* w = GetWidget();
    if (!w) return;
    if (!bShow) {
        Hide();
        return;
    }
    // The position arrives in the owner's client coordinates, but a popup is a top-level widget
    // and moves in screen coordinates.
    CPoint p(x, y);
    if (m_pOwnerWnd) m_pOwnerWnd->ClientToScreen(&p);
    w->move(p.x, p.y);
    w->show();
    w->raise();
    g_pCurrent = this;
}

void CPopMenuWnd::Hide()
{
    if (QWidget* w = GetWidget()) w->hide();
    if (g_pCurrent == this) g_pCurrent = nullptr;
}

void CPopMenuWnd::PassToOwner(UINT message, WPARAM wParam, CPoint screen)
{
    // The grab brings here what a person does on the anchor; the anchor's
    // window gets it as it would without the list, so a click on the control
    // that opened the list can close it again.
    CWnd* owner = ::IsWindow(m_hOwner) ? CWnd::FromHandle(m_hOwner) : nullptr;
    if (!owner) return;
    owner->ScreenToClient(&screen);
    owner->SendMessage(message, wParam, MAKELPARAM(screen.x, screen.y));
}

void CPopMenuWnd::Notify()
{
    // Posted rather than sent, so the owner acts after this popup's handler has returned. The
    // index goes through a signed type: with no hot row the owner receives -1 and must read wParam
    // as signed.
    if (::IsWindow(m_hOwner))
        ::PostMessageW(m_hOwner, m_nNotifyMsg, static_cast<WPARAM>(static_cast<intptr_t>(m_nHot)), 0);
}

void CPopMenuWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.SetBkMode(TRANSPARENT);
    mem.FillSolidRect(&rc, m_crBack);
    {
        mem.FillSolidRect(rc.left, rc.top, rc.Width(), 1, m_crFrame);
        mem.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, m_crFrame);
        mem.FillSolidRect(rc.left, rc.top, 1, rc.Height(), m_crFrame);
        mem.FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), m_crFrame);
    }
    CFont* old = m_pFont ? mem.SelectObject(m_pFont) : nullptr;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const tagPopMenuItem& it = m_items[i];
        CRect r = it.rcItem;
        if (static_cast<int>(i) == m_nHot) {
            // Brush and pen share the hover colour, so the rounded box shows no outline. Both are
            // selected out again before they go out of scope, as a GDI object must not be deleted
            // while a DC holds it.
            CBrush b(m_crHover);
            CPen p(PS_SOLID, 1, m_crHover);
            CBrush* ob = mem.SelectObject(&b);
            CPen* op = mem.SelectObject(&p);
            mem.RoundRect(&r, CPoint(2, 2));
            if (op) mem.SelectObject(op);
            if (ob) mem.SelectObject(ob);
        }
        int textLeft = r.left;
        if (it.bImage && it.pImage && it.pImage->GetSafeHandle()) {
            BITMAP bm{};
            it.pImage->GetBitmap(&bm);
            // A bitmap lower than the row is centred: 16 high in a row of 26 starts 5 below the
            // row's top. A taller one starts at the top and gets the row's height. At 16 wide, its
            // text begins 4 + 16 + 5 = 25 from the row's left edge.
            const int h = bm.bmHeight < r.Height() ? bm.bmHeight : r.Height();
            const int top = bm.bmHeight < r.Height() ? r.top + (r.Height() - bm.bmHeight) / 2 : r.top;
            DrawBitmapInRect(&mem, it.pImage, CRect(r.left + 4, top, r.left + 4 + bm.bmWidth, top + h));
            textLeft = r.left + 4 + bm.bmWidth + 5;
        }
        mem.SetTextColor(m_crText);
        CRect tr(textLeft, r.top, r.right, r.bottom);
        mem.DrawText(it.strText, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (old) mem.SelectObject(old);
}

LRESULT CPopMenuWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    CRect rc;
    GetClientRect(&rc);
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
        // A leave request works once, so m_bHover remembers that one is pending and WM_MOUSELEAVE
        // resets it for the next entry.
        if (!m_bHover) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
            m_bHover = 1;
            Invalidate(FALSE);
        }
        // Over the margin no row matches and the result is -1, which also drops a row picked with
        // the arrow keys.
        int hot = -1;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (CRect(m_items[i].rcItem).PtInRect(pt)) hot = static_cast<int>(i);
        m_nHot = hot;
        Invalidate(TRUE);
        return 0;
    }
    case WM_MOUSELEAVE:
        m_bHover = 0;
        m_nHot = -1;
        Invalidate(FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // The grab brings presses anywhere on the screen here: outside the
        // list and its anchor they close it.
        if (rc.PtInRect(pt)) return 0;
        CPoint screen = pt;
        ClientToScreen(&screen);
        if (!m_rcAnchor.PtInRect(screen)) Hide();
        else PassToOwner(message, wParam, screen);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (rc.PtInRect(pt)) {
            // The choice falls on the release, not the press. Hiding first means the slot is
            // already clear when the owner handles the notification.
            Hide();
            Notify();
            return 0;
        }
        CPoint screen = pt;
        ClientToScreen(&screen);
        if (m_rcAnchor.PtInRect(screen)) PassToOwner(message, wParam, screen);
        return 0;
    }
    case WM_KEYDOWN: {
        const int n = static_cast<int>(m_items.size());
        if (wParam == VK_RETURN) {
            Hide();
            Notify();
        } else if (wParam == VK_ESCAPE) {
            Hide();
        } else if (wParam == VK_UP && n > 0) {
            // Both directions wrap, and -1 counts as being before the list: with three rows, Up
            // from 0 or -1 gives 2, and Down from 2 or -1 gives 0.
            m_nHot = m_nHot <= 0 ? n - 1 : m_nHot - 1;
            Invalidate();
        } else if (wParam == VK_DOWN && n > 0) {
            m_nHot = m_nHot < 0 || m_nHot >= n - 1 ? 0 : m_nHot + 1;
            Invalidate();
        }
        return 0;
    }
    case WM_KILLFOCUS: {
        // Losing the focus closes the list only while the pointer is outside it.
        if (IsWindowVisible() && GetWidget() &&
            !GetWidget()->rect().contains(GetWidget()->mapFromGlobal(QCursor::pos())))
            Hide();
        return 0;
    }
    case WM_CLOSE:
        // The toolkit closes a popup on its own (e.g. when the window loses
        // the activation): the list only hides.
        Hide();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
