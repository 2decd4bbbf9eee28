#include "widgets/VirtualScreen.h"

#include "win/GdiImpl.h"
#include "win/Input.h"
#include "win/ScrollBar.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstring>

// ---- CVirtualWnd ------------------------------------------------------------

CVirtualWnd::~CVirtualWnd()
{
    if (m_pRegisteredHost) m_pRegisteredHost->ForgetWnd(this);
}

// ---- helpers ------------------------------------------------------------------

CPoint GetVirtualNodeOrigin(const tagVirtualNode* node)
{
    CPoint pt(0, 0);
    for (const tagVirtualNode* n = node; n; n = n->pParent) pt.Offset(n->rect.left, n->rect.top);
    return pt;
}

namespace {

bool ChainHidden(const tagVirtualNode* node)
{
    for (const tagVirtualNode* n = node; n; n = n->pParent)
        if (!n->bVisible || !n->pWnd) return true;
    return false;
}

CPoint Rel(CPoint pt, CPoint origin) { return CPoint(pt.x - origin.x, pt.y - origin.y); }

// Watches, while a widget handles a press, for the release of that button
// reaching any window. A menu or a modal dialog that the press opens runs
// its own loop and takes the release there; no capture change or leave tells
// the host, which would keep the button held and refuse every later press.
class CReleaseWatch : public QObject
{
public:
    explicit CReleaseWatch(Qt::MouseButton button) : m_button(button)
    {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~CReleaseWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    bool Seen() const { return m_bSeen; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == m_button)
            m_bSeen = true;
        return false;
    }

private:
    Qt::MouseButton m_button;
    bool m_bSeen = false;
};

} // namespace

// ---- construction ---------------------------------------------------------------

CVirtualScreen::CVirtualScreen() = default;

CVirtualScreen::~CVirtualScreen()
{
    // Widgets may outlive the host: they must not call back into it.
    for (auto& n : m_nodes)
        if (n->pWnd && n->pWnd->m_pRegisteredHost == this) n->pWnd->m_pRegisteredHost = nullptr;
    if (m_hWnd) DestroyWindow();
    for (auto& l : m_layers) l->pDC->DeleteDC();
    m_screenDC.DeleteDC();
}

BEGIN_MESSAGE_MAP(CVirtualScreen, CWnd)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_WM_MOUSEWHEEL()
ON_WM_CHAR()
ON_MESSAGE(WM_KEYUP, OnKeyUp)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_WM_TIMER()
END_MESSAGE_MAP()

LRESULT CVirtualScreen::OnCreateMsg(WPARAM, LPARAM)
{
    // The tooltip of the hovered widget is the window's own tip.
    if (QWidget* w = GetWidget()) w->setToolTip(QString());
    const CRect rc = ClientRect();
    ResizeLayers(rc.Width(), rc.Height());
    m_titleTip.Create(this);
    return 0;
}

CRect CVirtualScreen::ClientRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return rc;
}

LRESULT CVirtualScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= 1024 && message < m_nMsgMark) {
        auto it = m_msgMap.find(message);
        if (it != m_msgMap.end() && it->second->pWnd) {
            it->second->pWnd->OnMessage(message, wParam, lParam);
            return 0;
        }
    }
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR: return 0;
    case WM_COMMAND:
        if (OnCmdMsg(LOWORD(wParam), wParam, lParam)) return 0;
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: OnScrollMessage(wParam, lParam); break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CVirtualScreen::OnScrollMessage(WPARAM wParam, LPARAM lParam)
{
    // Only a scroll-bar control's messages; a window's own bars are not ours.
    auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
    if (!bar) return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    if (!bar->GetScrollInfo(&si)) return;
    const int page = static_cast<int>(si.nPage);
    int pos = si.nPos;
    switch (static_cast<int>(LOWORD(wParam))) {
    case SB_LINEUP: pos = si.nPos - 1; break;
    case SB_LINEDOWN: pos = si.nPos + 1; break;
    case SB_PAGEUP: pos = si.nPos - page; break;
    case SB_PAGEDOWN: pos = si.nPos + page; break;
    case SB_THUMBTRACK: pos = static_cast<int16_t>(HIWORD(wParam)); break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: break;
    }
    pos = std::min(pos, si.nMax - page);
    pos = std::max(pos, si.nMin);
    if (pos == si.nPos) return;
    bar->SetScrollPos(pos, TRUE);
    auto it = m_ctrlIdMap.find(bar->GetDlgCtrlID());
    if (it != m_ctrlIdMap.end() && it->second->pNode->pWnd) it->second->pNode->pWnd->OnScroll(bar->GetDlgCtrlID(), pos);
}

BOOL CVirtualScreen::OnCmdMsg(UINT nId, WPARAM wParam, LPARAM lParam)
{
    auto it = m_ctrlIdMap.find(nId);
    if (it == m_ctrlIdMap.end() || !it->second->pNode->pWnd) return FALSE;
    LRESULT r = 0;
    return it->second->pNode->pWnd->DispatchFromMap(WM_COMMAND, wParam, lParam, r) ? TRUE : FALSE;
}

BOOL CVirtualScreen::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    CWnd* target = CWnd::FromHandle(pMsg->hwnd);
    if (!target || target->GetParent() != this) return FALSE;
    for (auto& c : m_controls) {
        if (c->pWnd != target) continue;
        auto it = m_ctrlIdMap.find(c->nId);
        if (it == m_ctrlIdMap.end() || !it->second->pNode->pWnd) return FALSE;
        return it->second->pNode->pWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

// ---- the widget tree ---------------------------------------------------------------

tagVirtualNode* CVirtualScreen::FindNode(const CVirtualWnd* pWnd) const
{
    auto it = m_wndMap.find(pWnd);
    return it == m_wndMap.end() ? nullptr : it->second;
}

bool CVirtualScreen::IsNodeShown(const tagVirtualNode* node) const { return node && !ChainHidden(node); }

BOOL CVirtualScreen::IsWndShown(CVirtualWnd* pWnd) const { return IsNodeShown(FindNode(pWnd)) ? TRUE : FALSE; }

CRect CVirtualScreen::GetNodeVisibleRect(const tagVirtualNode* node) const
{
    if (!node) return CRect();
    CRect r = node->rect;
    for (const tagVirtualNode* p = node->pParent; p; p = p->pParent) {
        // r moves into the coordinates of p's own parent, where p->rect
        // stands: a widget nested deeper than one level is clipped by each
        // ancestor in place, not by rectangles of another origin.
        r.OffsetRect(p->rect.left, p->rect.top);
        r.IntersectRect(r, p->rect);
    }
    r.IntersectRect(r, ClientRect());
    return r;
}

void CVirtualScreen::AddWnd(CVirtualWnd* pWnd, CVirtualWnd* pParent, BOOL bVisible, const CRect& rect)
{
    if (!pWnd || FindNode(pWnd)) return; // registered once
    auto node = std::make_unique<tagVirtualNode>();
    node->pWnd = pWnd;
    node->pParent = pParent ? FindNode(pParent) : nullptr;
    node->rect = rect;
    node->bVisible = bVisible;
    tagVirtualNode* n = node.get();
    m_nodes.push_back(std::move(node));
    m_wndMap[pWnd] = n;
    if (n->pParent)
        n->pParent->children.push_back(n);
    else
        m_topLevel.push_back(n);
    pWnd->m_pRegisteredHost = this;
    pWnd->OnCreate(this, rect.Width(), rect.Height());
    if (IsNodeShown(n)) InvalidateLayerRect(0, GetNodeVisibleRect(n));
}

void CVirtualScreen::MoveWnd(CVirtualWnd* pWnd, const CRect& rect)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return;
    const CRect oldRect = GetNodeVisibleRect(node);
    node->rect = rect;
    const CRect newRect = GetNodeVisibleRect(node);
    pWnd->OnSize(rect.Width(), rect.Height());
    if (IsNodeShown(node)) {
        InvalidateLayerRect(0, oldRect);
        InvalidateLayerRect(0, newRect);
    }
    MoveControls(node);
}

BOOL CVirtualScreen::IsWndVisible(const CVirtualWnd* pWnd) const
{
    const tagVirtualNode* node = FindNode(pWnd);
    return node && node->bVisible ? TRUE : FALSE;
}

void CVirtualScreen::ShowWnd(CVirtualWnd* pWnd, BOOL bShow)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return;
    const bool wasShown = IsNodeShown(node);
    node->bVisible = bShow;
    if (!bShow) {
        for (tagVirtualNode** p : {&m_pCaptured, &m_pLastCaptured, &m_pFocused, &m_pHovered})
            if (*p && ChainHidden(*p)) *p = nullptr;
    }
    if (wasShown != IsNodeShown(node)) InvalidateLayerRect(0, GetNodeVisibleRect(node));
    ShowControls(node);
}

CRect CVirtualScreen::GetWndRect(CVirtualWnd* pWnd) const
{
    const tagVirtualNode* node = FindNode(pWnd);
    return node ? node->rect : CRect();
}

CPoint CVirtualScreen::WndToHost(CVirtualWnd* pWnd, CPoint pt) const
{
    const CPoint o = GetVirtualNodeOrigin(FindNode(pWnd));
    return CPoint(pt.x + o.x, pt.y + o.y);
}

CPoint CVirtualScreen::HostToWnd(CVirtualWnd* pWnd, CPoint pt) const
{
    return Rel(pt, GetVirtualNodeOrigin(FindNode(pWnd)));
}

void CVirtualScreen::InvalidateWnd(int nLayer, CVirtualWnd* pWnd, const CRect* pRect)
{
    const tagVirtualNode* node = FindNode(pWnd);
    if (!IsNodeShown(node)) return;
    CRect vis = GetNodeVisibleRect(node);
    if (pRect) {
        // The widget's rectangle is relative to its own corner (its origin),
        // also when a parent clips its top or left part away.
        CRect r = *pRect;
        const CPoint o = GetVirtualNodeOrigin(node);
        r.OffsetRect(o.x, o.y);
        if (!vis.IntersectRect(vis, r)) return;
    }
    InvalidateLayerRect(nLayer, vis);
}

void CVirtualScreen::InvalidateWndRects(int nLayer, CVirtualWnd* pWnd, const std::vector<CRect>& rects)
{
    const tagVirtualNode* node = FindNode(pWnd);
    if (!IsNodeShown(node) || !FindLayer(nLayer)) return;
    const CRect vis = GetNodeVisibleRect(node);
    const CPoint o = GetVirtualNodeOrigin(node);
    std::vector<CRect> pieces;
    pieces.reserve(rects.size());
    QRegion area;
    for (const CRect& rect : rects) {
        CRect r = rect, piece;
        r.OffsetRect(o.x, o.y);
        if (!piece.IntersectRect(vis, r)) continue;
        // A mark that stays where it was comes twice (old place and new).
        if (std::find(pieces.begin(), pieces.end(), piece) != pieces.end()) continue;
        pieces.push_back(piece);
        area += QRect(piece.left, piece.top, piece.Width(), piece.Height());
    }
    InvalidateLayerArea(nLayer, pieces, area);
}

void CVirtualScreen::SetDefaultFocus(CVirtualWnd* pWnd)
{
    if (!m_pFocused) m_pFocused = FindNode(pWnd);
}

CVirtualWnd* CVirtualScreen::GetFocusWnd() const { return m_pFocused ? m_pFocused->pWnd : nullptr; }
CVirtualWnd* CVirtualScreen::GetCaptureWnd() const { return m_pCaptured ? m_pCaptured->pWnd : nullptr; }
CVirtualWnd* CVirtualScreen::GetHoverWnd() const { return m_pHovered ? m_pHovered->pWnd : nullptr; }

UINT_PTR CVirtualScreen::SetWndTimer(CVirtualWnd* pWnd, UINT nIdEvent, UINT nElapse)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return 0;
    const UINT hostId = m_nNextTimerId++;
    node->localToHost[nIdEvent] = hostId;
    node->hostToLocal[hostId] = nIdEvent;
    m_timerMap[hostId] = node;
    return SetTimer(hostId, nElapse);
}

BOOL CVirtualScreen::KillWndTimer(CVirtualWnd* pWnd, UINT nIdEvent)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return FALSE;
    BOOL killed = FALSE;
    for (auto it = node->hostToLocal.begin(); it != node->hostToLocal.end();) {
        if (it->second != nIdEvent) {
            ++it;
            continue;
        }
        KillTimer(it->first);
        m_timerMap.erase(it->first);
        it = node->hostToLocal.erase(it);
        killed = TRUE;
    }
    node->localToHost.erase(nIdEvent);
    return killed;
}

void CVirtualScreen::RegisterWndMessage(CVirtualWnd* pWnd, UINT message)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return;
    m_msgMap[message] = node;
    // The mark only rises: a later, lower number must not cut off an earlier one.
    m_nMsgMark = std::max(m_nMsgMark, message + 1);
}

namespace {
// The control's window while it exists (null once its owner destroyed it).
CWnd* LiveControl(const tagWndControl* ctrl)
{
    CWnd* w = CWnd::FromHandle(ctrl->hWnd);
    return w == ctrl->pWnd ? w : nullptr;
}
} // namespace

void CVirtualScreen::PlaceControl(tagWndControl* ctrl)
{
    CWnd* w = LiveControl(ctrl);
    if (!w) return;
    const CPoint o = GetVirtualNodeOrigin(ctrl->pNode);
    CRect r = ctrl->rect;
    r.OffsetRect(o.x, o.y);
    w->MoveWindow(r, TRUE);
}

void CVirtualScreen::MoveControls(tagVirtualNode* node)
{
    for (tagWndControl* c : node->controls) PlaceControl(c);
    for (tagVirtualNode* child : node->children) MoveControls(child);
}

void CVirtualScreen::ShowControls(tagVirtualNode* node)
{
    for (tagWndControl* c : node->controls)
        if (CWnd* w = LiveControl(c)) w->ShowWindow(IsWndControlVisible(c) ? SW_SHOW : SW_HIDE);
    for (tagVirtualNode* child : node->children) ShowControls(child);
}

void CVirtualScreen::AddWndControl(CVirtualWnd* pWnd, CWnd* pCtrl, UINT nId, BOOL bVisible, const CString& text,
                                   const CRect& rect)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node || !pCtrl) return;
    auto rec = std::make_unique<tagWndControl>();
    rec->pNode = node;
    rec->pWnd = pCtrl;
    rec->hWnd = pCtrl->GetSafeHwnd();
    rec->nId = nId;
    rec->rect = rect;
    rec->bVisible = bVisible;
    rec->strText = text;
    tagWndControl* c = rec.get();
    m_controls.push_back(std::move(rec));
    node->controls.push_back(c);
    node->controlMap.emplace(pCtrl, c);
    m_ctrlIdMap.emplace(nId, c); // the first record of an id wins
    PlaceControl(c);
    if (CWnd* w = LiveControl(c)) w->ShowWindow(IsWndControlVisible(c) ? SW_SHOW : SW_HIDE);
}

void CVirtualScreen::MoveWndControl(CVirtualWnd* pWnd, CWnd* pCtrl, const CRect& rect)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return;
    auto it = node->controlMap.find(pCtrl);
    if (it == node->controlMap.end()) return;
    it->second->rect = rect;
    PlaceControl(it->second);
}

BOOL CVirtualScreen::IsWndControlVisible(const tagWndControl* ctrl) const
{
    return ctrl && ctrl->bVisible && IsNodeShown(ctrl->pNode) ? TRUE : FALSE;
}

void CVirtualScreen::SetTipText(const CString& text)
{
    QWidget* w = GetWidget();
    if (!w) return;
    const QString want =
        (text.IsEmpty() || !m_pHovered) ? QString() : QString::fromUtf16(text.GetString(), text.GetLength());
    if (w->toolTip() != want) w->setToolTip(want);
    m_strTip = want.isEmpty() ? CString() : text;
}

void CVirtualScreen::ForgetWnd(CVirtualWnd* pWnd)
{
    tagVirtualNode* node = FindNode(pWnd);
    if (!node) return;
    if (IsNodeShown(node)) InvalidateLayerRect(0, GetNodeVisibleRect(node));
    for (auto& [hostId, local] : node->hostToLocal) {
        KillTimer(hostId);
        m_timerMap.erase(hostId);
    }
    node->hostToLocal.clear();
    node->localToHost.clear();
    for (auto it = m_msgMap.begin(); it != m_msgMap.end();)
        it = it->second == node ? m_msgMap.erase(it) : std::next(it);
    for (tagVirtualNode** p : {&m_pCaptured, &m_pLastCaptured, &m_pFocused, &m_pHovered})
        if (*p == node) *p = nullptr;
    node->pWnd = nullptr;
    m_wndMap.erase(pWnd);
}

// ---- mouse and keyboard ------------------------------------------------------------

tagVirtualNode* CVirtualScreen::HitTest(const std::vector<tagVirtualNode*>& list, CPoint pt) const
{
    for (tagVirtualNode* n : list) {
        if (!n->bVisible || !n->pWnd) continue;
        if (tagVirtualNode* child = HitTest(n->children, pt)) return child;
        if (GetNodeVisibleRect(n).PtInRect(pt)) return n;
    }
    return nullptr;
}

CVirtualWnd* CVirtualScreen::HitTestWnd(CPoint pt) const
{
    const tagVirtualNode* n = HitTest(m_topLevel, pt);
    return n ? n->pWnd : nullptr;
}

void CVirtualScreen::UpdateCursor(CPoint pt)
{
    tagVirtualNode* start = (m_bLDown || m_bRDown) ? m_pCaptured : HitTest(m_topLevel, pt);
    for (tagVirtualNode* n = start; n; n = n->pParent) {
        if (!n->pWnd) break;
        if (n->pWnd->OnSetCursor(Rel(pt, GetVirtualNodeOrigin(n)))) return;
    }
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CVirtualScreen::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = TRUE;
    }
    const CRect client = ClientRect();
    if (!m_bInside) {
        if (!client.PtInRect(point)) {
            UpdateCursor(point);
            return;
        }
        m_bInside = TRUE;
        m_ptLast = CPoint(-1, -1);
    }
    tagVirtualNode* hit = HitTest(m_topLevel, point);
    if (hit != m_pHovered) {
        tagVirtualNode* old = m_pHovered;
        m_pHovered = hit;
        if (old && old->pWnd) old->pWnd->OnMouseLeave();
        if (m_pHovered == hit && hit && hit->pWnd) hit->pWnd->OnMouseEnter();
    }
    if (point != m_ptLast) {
        tagVirtualNode* target = (m_bLDown || m_bRDown) ? m_pCaptured : m_pHovered;
        m_ptLast = point;
        if (target && target->pWnd) target->pWnd->OnMouseMove(Rel(point, GetVirtualNodeOrigin(target)));
    }
    if (!client.PtInRect(point) && !m_bLDown && !m_bRDown) m_bInside = FALSE;
    UpdateCursor(point);
}

void CVirtualScreen::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    // The button cannot go down twice: the release of the press still held
    // went to another window.
    if (m_bLDown) DropHeldButton();
    if (!m_bLDown && !m_bRDown) {
        m_bLDown = TRUE;
        const UINT press = ++m_nPress;
        tagVirtualNode* hit = HitTest(m_topLevel, point);
        m_pCaptured = hit;
        if (hit && hit->pWnd && hit->pWnd->CanFocus()) m_pFocused = hit;
        if (hit && hit->pWnd) {
            CReleaseWatch watch(Qt::LeftButton);
            hit->pWnd->OnLButtonDown(Rel(point, GetVirtualNodeOrigin(hit)));
            if (watch.Seen()) ForgetTakenPress(press);
        }
    }
    UpdateCursor(point);
}

void CVirtualScreen::OnLButtonUp(UINT, CPoint point)
{
    if (m_bLDown) {
        m_bLDown = FALSE;
        if (tagVirtualNode* cap = m_pCaptured) {
            m_pCaptured = nullptr;
            m_pLastCaptured = cap;
            if (cap->pWnd) cap->pWnd->OnLButtonUp(Rel(point, GetVirtualNodeOrigin(cap)));
        }
        if (!ClientRect().PtInRect(point) && !m_bRDown) m_bInside = FALSE;
    }
    UpdateCursor(point);
}

void CVirtualScreen::OnRButtonDown(UINT, CPoint point)
{
    if (m_bRDown) DropHeldButton();
    if (!m_bLDown && !m_bRDown && m_bInside) {
        m_bRDown = TRUE;
        const UINT press = ++m_nPress;
        tagVirtualNode* hit = HitTest(m_topLevel, point);
        m_pCaptured = hit;
        if (hit && hit->pWnd && hit->pWnd->CanFocus()) m_pFocused = hit;
        if (hit && hit->pWnd) {
            CReleaseWatch watch(Qt::RightButton);
            hit->pWnd->OnRButtonDown(Rel(point, GetVirtualNodeOrigin(hit)));
            if (watch.Seen()) ForgetTakenPress(press);
        }
    }
    UpdateCursor(point);
}

void CVirtualScreen::OnRButtonUp(UINT, CPoint point)
{
    if (m_bRDown) {
        m_bRDown = FALSE;
        if (tagVirtualNode* cap = m_pCaptured) {
            m_pCaptured = nullptr;
            m_pLastCaptured = cap;
            if (cap->pWnd) cap->pWnd->OnRButtonUp(Rel(point, GetVirtualNodeOrigin(cap)));
        }
        if (!ClientRect().PtInRect(point) && !m_bLDown) m_bInside = FALSE;
    }
    UpdateCursor(point);
}

void CVirtualScreen::OnLButtonDblClk(UINT, CPoint point)
{
    if (m_pLastCaptured && m_pLastCaptured->pWnd)
        m_pLastCaptured->pWnd->OnLButtonDblClk(Rel(point, GetVirtualNodeOrigin(m_pLastCaptured)));
    UpdateCursor(point);
}

void CVirtualScreen::DropHeldButton()
{
    const bool left = m_bLDown, right = m_bRDown;
    m_bLDown = m_bRDown = FALSE;
    if (!left && !right) return;
    if (tagVirtualNode* cap = m_pCaptured) {
        m_pCaptured = nullptr;
        m_pLastCaptured = cap;
        if (cap->pWnd) {
            if (left)
                cap->pWnd->OnLButtonUp(CPoint(-1, -1));
            else
                cap->pWnd->OnRButtonUp(CPoint(-1, -1));
        }
    }
}

void CVirtualScreen::ReleaseHeldButton()
{
    if (!m_bInside) return;
    m_bInside = FALSE;
    DropHeldButton();
    if (tagVirtualNode* hov = m_pHovered) {
        m_pHovered = nullptr;
        if (hov->pWnd) hov->pWnd->OnMouseLeave();
    }
}

void CVirtualScreen::ForgetTakenPress(UINT nPress)
{
    // A release that reached the host meanwhile, or a later press, is
    // already its own answer.
    if (nPress != m_nPress || (!m_bLDown && !m_bRDown)) return;
    // The window that took the release had the mouse: as a capture change,
    // and the press is dropped also when the mouse never came inside.
    ReleaseHeldButton();
    DropHeldButton();
}

LRESULT CVirtualScreen::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTracking = FALSE;
    ReleaseHeldButton();
    return 0;
}

LRESULT CVirtualScreen::OnCaptureChanged(WPARAM, LPARAM)
{
    ReleaseHeldButton();
    return 0;
}

BOOL CVirtualScreen::OnMouseWheel(UINT, short zDelta, CPoint)
{
    if (m_pFocused && m_pFocused->pWnd) m_pFocused->pWnd->OnMouseWheel(zDelta);
    return TRUE;
}

void CVirtualScreen::OnChar(UINT nChar, UINT, UINT)
{
    if (m_pFocused && m_pFocused->pWnd) m_pFocused->pWnd->OnChar(nChar);
}

LRESULT CVirtualScreen::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // A view that hosts the screen decides where its keys go; otherwise the
    // focused widget takes them.
    if (m_pKeyOwner && m_pKeyOwner->GetSafeHwnd()) return m_pKeyOwner->SendMessage(WM_KEYDOWN, wParam, lParam);
    if (m_pFocused && m_pFocused->pWnd) m_pFocused->pWnd->OnKeyDown(static_cast<UINT>(wParam));
    return 0;
}

LRESULT CVirtualScreen::OnKeyUp(WPARAM wParam, LPARAM)
{
    if (m_pFocused && m_pFocused->pWnd) m_pFocused->pWnd->OnKeyUp(static_cast<UINT>(wParam));
    return 0;
}

void CVirtualScreen::OnTimer(UINT_PTR nIdEvent)
{
    const UINT hostId = static_cast<UINT>(nIdEvent);
    auto it = m_timerMap.find(hostId);
    if (it == m_timerMap.end() || !it->second->pWnd) {
        // A timer whose widget is gone is stopped for good.
        KillTimer(nIdEvent);
        return;
    }
    tagVirtualNode* node = it->second;
    auto local = node->hostToLocal.find(hostId);
    if (local != node->hostToLocal.end()) node->pWnd->OnTimer(local->second);
}

// ---- layers ---------------------------------------------------------------------------

tagPaintLayer* CVirtualScreen::FindLayer(int nLayer) const
{
    for (auto& l : m_layers)
        if (l->nId == nLayer) return l.get();
    return nullptr;
}

namespace {

// A picture of the client size held by a memory DC (0 x 0 becomes 1 x 1).
void MakePicture(CDC& dc, std::unique_ptr<CBitmap>& bitmap, int cx, int cy)
{
    dc.DeleteDC();
    dc.CreateCompatibleDC(nullptr);
    bitmap = std::make_unique<CBitmap>();
    bitmap->CreateCompatibleBitmap(&dc, std::max(cx, 1), std::max(cy, 1));
    // Pixels written straight into a layer leave the fourth byte as they
    // please (it is reserved, as in a DIB section): the picture ignores it.
    if (QImage* img = bitmap->GetImage()) *img = img->convertToFormat(QImage::Format_RGB32);
    dc.SelectObject(bitmap.get());
}

// A layer's context, whose pixels the host may fill just before anything
// draws on them or reads them.
class CLayerDC : public CDC
{
public:
    CDC::Impl& Pixels() { return *m_pImpl; }
};

CDC::Impl& LayerPixels(tagPaintLayer* layer) { return static_cast<CLayerDC*>(layer->pDC.get())->Pixels(); }

void AddToRegion(std::unique_ptr<CRgn>& rgn, const QRegion& area)
{
    if (!rgn) {
        rgn = std::make_unique<CRgn>();
        rgn->CreateRectRgn(0, 0, 0, 0);
        rgn->SetRegion(area);
        return;
    }
    rgn->SetRegion(rgn->GetRegion() | area);
}

void AddToRegion(std::unique_ptr<CRgn>& rgn, const CRect& r)
{
    if (!rgn) {
        rgn = std::make_unique<CRgn>();
        rgn->CreateRectRgnIndirect(&r);
        return;
    }
    CRgn add;
    add.CreateRectRgnIndirect(&r);
    rgn->CombineRgn(rgn.get(), &add, RGN_OR);
}

} // namespace

tagPaintLayer* CVirtualScreen::KeptBelow(const tagPaintLayer* layer) const
{
    tagPaintLayer* found = nullptr;
    for (auto& l : m_layers) {
        if (l.get() == layer) break;
        if (!l->bMirror) found = l.get();
    }
    return found;
}

void CVirtualScreen::KeepLayer(tagPaintLayer* layer, bool bAllOwn) const
{
    if (layer->pStale) {
        // Drawn on or read: its pixels become whole again.
        if (tagPaintLayer* below = KeptBelow(layer))
            CopyBitmapArea(layer->pBitmap.get(), below->pBitmap.get(), layer->pStale->GetRegion());
        layer->pStale.reset();
    }
    if (layer->bMirror) {
        // Its pixels went stale while it only mirrored the picture below.
        layer->bMirror = false;
        layer->pOwn.reset();
        if (tagPaintLayer* below = KeptBelow(layer))
            CopyBitmapArea(layer->pBitmap.get(), below->pBitmap.get(), QRegion(0, 0, m_size.cx, m_size.cy));
    }
    if (bAllOwn) {
        layer->pOwn.reset();
        AddToRegion(layer->pOwn, CRect(0, 0, std::max<int>(m_size.cx, 1), std::max<int>(m_size.cy, 1)));
    }
}

CDC* CVirtualScreen::ScreenDC() { return m_layers.empty() ? &m_screenDC : m_layers.back()->pDC.get(); }

CBitmap* CVirtualScreen::ScreenBitmap() const
{
    return m_layers.empty() ? m_pScreenBitmap.get() : m_layers.back()->pBitmap.get();
}

void CVirtualScreen::AddLayer(int nLayer)
{
    if (FindLayer(nLayer)) return;
    auto layer = std::make_unique<tagPaintLayer>();
    layer->nId = nLayer;
    layer->pDC = std::make_unique<CLayerDC>();
    MakePicture(*layer->pDC, layer->pBitmap, m_size.cx, m_size.cy);
    layer->pBits = layer->pBitmap->GetImage()->bits();
    // The top may stop being the top: its pixels are whole from now on.
    for (auto& l : m_layers) KeepLayer(l.get(), false);
    auto pos = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l->nId > nLayer; });
    const bool first = m_layers.empty();
    m_layers.insert(pos, std::move(layer));
    // From now on the top layer is the window's picture (unless marks are
    // being drawn on the old one).
    if (first && m_nScreenUse == 0) MakePicture(m_screenDC, m_pScreenBitmap, 0, 0);
    // The top may now lie in the middle: what it holds is its own.
    for (auto& l : m_layers) KeepLayer(l.get(), true);
    InvalidateLayerRect(nLayer, CRect(0, 0, m_size.cx, m_size.cy));
}

void CVirtualScreen::InvalidateLayerRect(int nLayer, const CRect& rect)
{
    if (!FindLayer(nLayer)) return;
    CRect r = rect;
    r.NormalizeRect();
    if (r.IsRectEmpty()) return;
    InvalidateLayerArea(nLayer, {r}, QRegion(r.left, r.top, r.Width(), r.Height()));
}

void CVirtualScreen::InvalidateLayerArea(int nLayer, const std::vector<CRect>& rects, const QRegion& area)
{
    if (area.isEmpty()) return;
    if (m_nFirstDirtyLayer == -1 || m_nFirstDirtyLayer > nLayer) m_nFirstDirtyLayer = nLayer;
    for (auto& l : m_layers) {
        if (l->nId < nLayer) continue;
        AddToRegion(l->pDirty, area);
        l->dirtyRects.insert(l->dirtyRects.end(), rects.begin(), rects.end());
    }
    AddToRegion(m_pRecompose, area);
    if (QWidget* w = GetWidget()) w->update(area);
}

BOOL CVirtualScreen::IsLayerRectDirty(int nLayer, const CRect& rect) const
{
    const tagPaintLayer* layer = FindLayer(nLayer);
    if (!layer) return FALSE;
    if (layer->dirtyRects.empty()) return TRUE;
    CRect tmp;
    for (const CRect& d : layer->dirtyRects)
        if (tmp.IntersectRect(d, rect)) return TRUE;
    return FALSE;
}

BOOL CVirtualScreen::IsWndInDirtyArea(int nLayer, CVirtualWnd* pWnd, const CRect* pRect) const
{
    const tagVirtualNode* node = FindNode(pWnd);
    if (!IsNodeShown(node)) return FALSE;
    CRect vis = GetNodeVisibleRect(node);
    if (pRect) {
        CRect r = *pRect;
        const CPoint o = GetVirtualNodeOrigin(node);
        r.OffsetRect(o.x, o.y);
        if (!vis.IntersectRect(vis, r)) return FALSE;
    }
    return IsLayerRectDirty(nLayer, vis);
}

std::vector<CRect> CVirtualScreen::GetLayerPaintRects(int nLayer) const
{
    std::vector<CRect> out;
    if (!m_pPaintingLayer || m_pPaintingLayer->nId != nLayer || !m_pPaintingLayer->pDirty) return out;
    for (const QRect& r : m_pPaintingLayer->pDirty->GetRegion())
        out.emplace_back(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return out;
}

tagLayerBits CVirtualScreen::GetLayerBits(int nLayer) const
{
    tagLayerBits bits;
    if (tagPaintLayer* layer = FindLayer(nLayer)) {
        // Whoever holds the pixels may read or write them: in the layer's
        // paint within its area, otherwise at any time anywhere.
        if (layer == m_pPaintingLayer)
            LayerPixels(layer).NoteAccess();
        else
            KeepLayer(layer, true);
        bits.pBits = layer->pBits;
        bits.nWidth = m_size.cx;
        bits.nHeight = m_size.cy;
    }
    return bits;
}

void CVirtualScreen::ResizeLayers(int cx, int cy)
{
    m_size = CSize(std::max(cx, 0), std::max(cy, 0));
    for (auto& l : m_layers) {
        MakePicture(*l->pDC, l->pBitmap, m_size.cx, m_size.cy);
        l->pBits = l->pBitmap->GetImage()->bits();
        l->nUseCount = 0;
        l->pDirty.reset();
        l->dirtyRects.clear();
        l->bMirror = false;
        l->pStale.reset();
        l->pOwn.reset();
        AddToRegion(l->pOwn, CRect(0, 0, m_size.cx, m_size.cy));
    }
    m_nScreenUse = 0;
    // With layers the top one is the window's picture: this one is not used.
    if (m_layers.empty())
        MakePicture(m_screenDC, m_pScreenBitmap, m_size.cx, m_size.cy);
    else
        MakePicture(m_screenDC, m_pScreenBitmap, 0, 0);
    const CRect all(0, 0, m_size.cx, m_size.cy);
    m_pRecompose.reset();
    AddToRegion(m_pRecompose, all);
    m_nFirstDirtyLayer = -1;
    InvalidateLayerRect(0, all);
    if (m_hWnd) Invalidate(FALSE);
}

void CVirtualScreen::OnSize(UINT, int cx, int cy) { ResizeLayers(cx, cy); }

CDC* CVirtualScreen::GetWndDC(int nLayer, CVirtualWnd* pWnd)
{
    const tagVirtualNode* node = FindNode(pWnd);
    const CRect vis = GetNodeVisibleRect(node);
    const CPoint origin = GetVirtualNodeOrigin(node);
    CDC* dc = nullptr;
    int* useCount = nullptr;
    if (nLayer == -1) {
        // The window's picture: what is drawn shows at once and stays until
        // that area is repainted from the layers, so marks drawn and drawn
        // again by exclusive-or come and go as on the screen.
        if (m_nScreenUse++ == 0) m_rcScreenMark = vis;
        if (m_layers.empty()) {
            dc = &m_screenDC;
            if (m_nScreenUse > 1) return dc;
            dc->SaveDC();
            dc->SelectClipRgn(nullptr);
            dc->IntersectClipRect(&vis);
            dc->SetViewportOrg(origin);
            return dc;
        }
        // With layers the window's picture is the top layer itself.
        tagPaintLayer* top = m_layers.back().get();
        KeepLayer(top, false);
        dc = top->pDC.get();
        useCount = &top->nUseCount;
    } else {
        tagPaintLayer* layer = FindLayer(nLayer);
        if (!layer) return nullptr;
        // Drawn on outside the paint, or read while it is painted.
        if (layer != m_pPaintingLayer) KeepLayer(layer, true);
        dc = layer->pDC.get();
        useCount = &layer->nUseCount;
    }
    if ((*useCount)++ == 0) {
        dc->SaveDC();
        dc->SelectClipRgn(nullptr);
        dc->IntersectClipRect(&vis);
        dc->SetViewportOrg(origin);
    }
    return dc;
}

void CVirtualScreen::ReleaseWndDC(int nLayer, CDC* pDC)
{
    if (nLayer == -1) {
        if (pDC != ScreenDC() || m_nScreenUse <= 0) return;
        --m_nScreenUse;
        if (m_layers.empty()) {
            if (m_nScreenUse == 0) m_screenDC.RestoreDC(-1);
        } else {
            tagPaintLayer* top = m_layers.back().get();
            if (top->nUseCount > 0 && --top->nUseCount == 0) top->pDC->RestoreDC(-1);
        }
        // Shown now; the layers below the top are not touched.
        if (m_nScreenUse == 0) InvalidateRect(&m_rcScreenMark, FALSE);
        return;
    }
    tagPaintLayer* layer = FindLayer(nLayer);
    if (!layer || pDC != layer->pDC.get() || layer->nUseCount <= 0) return;
    if (--layer->nUseCount == 0) layer->pDC->RestoreDC(-1);
}

// ---- painting ------------------------------------------------------------------------------

void CVirtualScreen::PaintLayerWidgets(tagPaintLayer* layer, const std::vector<tagVirtualNode*>& list)
{
    // Back to front: the widget added first lies on top, as the hit test finds it.
    const std::vector<tagVirtualNode*> nodes(list); // a widget may add widgets while it draws
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        tagVirtualNode* n = *it;
        if (!n->bVisible || !n->pWnd || !IsWndInDirtyArea(layer->nId, n->pWnd)) continue;
        CDC* dc = layer->pDC.get();
        const int saved = dc->SaveDC();
        if (layer->pDirty) dc->SelectClipRgn(layer->pDirty.get());
        const CRect vis = GetNodeVisibleRect(n);
        dc->IntersectClipRect(&vis);
        dc->SetViewportOrg(GetVirtualNodeOrigin(n));
        n->pWnd->OnDraw(layer->nId, dc);
        dc->RestoreDC(saved);
        if (n->pWnd) PaintLayerWidgets(layer, n->children);
    }
}

void CVirtualScreen::PaintDirectWidgets(CDC* pDC, const std::vector<tagVirtualNode*>& list)
{
    const std::vector<tagVirtualNode*> nodes(list);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        tagVirtualNode* n = *it;
        if (!n->bVisible || !n->pWnd) continue;
        const CRect vis = GetNodeVisibleRect(n);
        // A widget wholly outside the area being rebuilt would draw nothing
        // that shows (its children lie inside it).
        if (m_pRecompose && !m_pRecompose->RectInRegion(&vis)) continue;
        const int saved = pDC->SaveDC();
        pDC->IntersectClipRect(&vis);
        pDC->SetViewportOrg(GetVirtualNodeOrigin(n));
        n->pWnd->OnDraw(-1, pDC);
        pDC->RestoreDC(saved);
        if (n->pWnd) PaintDirectWidgets(pDC, n->children);
    }
}

void CVirtualScreen::PaintLayers()
{
    if (m_nFirstDirtyLayer != -1) {
        auto start =
            std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l->nId == m_nFirstDirtyLayer; });
        for (auto it = start; it != m_layers.end(); ++it) {
            tagPaintLayer* layer = it->get();
            // A layer between others on which nothing is drawn (objects on a
            // chart that has none) is kept only as the picture below it: the
            // layer above copies from further down, and the layer's own
            // pixels are filled again the moment something draws on them.
            const bool middle = it != m_layers.begin() && std::next(it) != m_layers.end();
            if (it != m_layers.begin() && !layer->bMirror && layer->pDirty) {
                if (std::next(it) == m_layers.end())
                    PrepareTopLayer(layer);
                // Only the dirty area takes the picture from below.
                else if (tagPaintLayer* below = KeptBelow(layer))
                    CopyBitmapArea(layer->pBitmap.get(), below->pBitmap.get(), layer->pDirty->GetRegion());
                if (layer->pDirty->GetRegion().isEmpty()) continue; // nothing may draw there
            }
            bool drawn = false;
            if (middle)
                LayerPixels(layer).beforeAccess = [this, layer, &drawn] {
                    drawn = true;
                    KeepLayer(layer, false);
                };
            m_pPaintingLayer = layer;
            PaintLayerWidgets(layer, m_topLevel);
            m_pPaintingLayer = nullptr;
            if (!middle) continue;
            LayerPixels(layer).beforeAccess = nullptr;
            if (!layer->pDirty || layer->bMirror) continue;
            // What differs from below: less the area just rebuilt, plus that
            // area when something was drawn on it.
            if (layer->pOwn) layer->pOwn->CombineRgn(layer->pOwn.get(), layer->pDirty.get(), RGN_DIFF);
            if (drawn) {
                if (layer->pOwn)
                    layer->pOwn->CombineRgn(layer->pOwn.get(), layer->pDirty.get(), RGN_OR);
                else {
                    layer->pOwn = std::make_unique<CRgn>();
                    layer->pOwn->CreateRectRgn(0, 0, 0, 0);
                    layer->pOwn->CombineRgn(layer->pDirty.get(), layer->pDirty.get(), RGN_OR);
                }
            }
            if (!layer->pOwn || layer->pOwn->GetRegion().isEmpty()) {
                layer->pOwn.reset();
                layer->bMirror = true;
            }
        }
        m_nFirstDirtyLayer = -1;
        for (auto& l : m_layers) {
            l->pDirty.reset();
            l->dirtyRects.clear();
        }
    }
    if (!m_pRecompose) return;
    // The window's picture: the top layer, then what widgets draw on the
    // window, drawn over it in place. The top layer is the source of no other
    // layer, and every area rebuilt here was just rebuilt on the top layer
    // from below (an invalidation marks the top layer with any layer under
    // it), so the widgets' window drawing never lasts into the layers.
    CDC* screen = ScreenDC();
    const int saved = screen->SaveDC();
    screen->SelectClipRgn(m_pRecompose.get());
    // What a widget draws on the window lands on the top layer's pixels,
    // which must be whole there first.
    if (!m_layers.empty() && m_layers.back()->pStale) {
        tagPaintLayer* top = m_layers.back().get();
        LayerPixels(top).beforeAccess = [this, top] { KeepLayer(top, false); };
    }
    PaintDirectWidgets(screen, m_topLevel);
    if (!m_layers.empty()) LayerPixels(m_layers.back().get()).beforeAccess = nullptr;
    screen->RestoreDC(saved);
    m_pRecompose.reset();
}

void CVirtualScreen::OnPaint()
{
    CPaintDC dc(this);
    if (m_layers.empty()) {
        // Without layers every paint is a direct pass over its area.
        AddToRegion(m_pRecompose, CRect(dc.m_ps.rcPaint));
    }
    PaintLayers();
    // Only the area being painted is copied to the window.
    QRegion area(QRect(0, 0, m_size.cx, m_size.cy));
    if (QPainter* p = dc.GetPainter()) {
        const QRegion system = p->paintEngine() ? p->paintEngine()->systemClip() : QRegion();
        if (!system.isEmpty())
            area &= p->deviceTransform().inverted().map(system);
        else
            area &= QRect(dc.m_ps.rcPaint.left, dc.m_ps.rcPaint.top, CRect(dc.m_ps.rcPaint).Width(),
                          CRect(dc.m_ps.rcPaint).Height());
    }
    if (!m_layers.empty() && m_layers.back()->pStale) {
        // Where nothing is drawn on the top layer the picture below is shown.
        tagPaintLayer* top = m_layers.back().get();
        const QRegion& stale = top->pStale->GetRegion();
        if (tagPaintLayer* below = KeptBelow(top)) {
            const QRegion fromBelow = area & stale;
            if (!fromBelow.isEmpty()) CopyPictureArea(&dc, below->pBitmap.get(), fromBelow);
            area -= stale;
        }
    }
    CopyPictureArea(&dc, ScreenBitmap(), area);
}

QRegion CVirtualScreen::TopLayerInk(int nLayer, const std::vector<tagVirtualNode*>& list, const QRegion& area)
{
    QRegion ink;
    std::vector<CRect> rects;
    for (tagVirtualNode* n : list) {
        if (!n->bVisible || !n->pWnd) continue;
        const CRect vis = GetNodeVisibleRect(n);
        const QRect box(vis.left, vis.top, vis.Width(), vis.Height());
        if (box.isEmpty() || !area.intersects(box)) continue;
        rects.clear();
        if (n->pWnd->GetTopLayerInk(nLayer, rects)) {
            const CPoint o = GetVirtualNodeOrigin(n);
            for (const CRect& r : rects)
                ink += QRect(r.left + o.x, r.top + o.y, r.Width(), r.Height()) & box;
        } else {
            ink += box;
        }
        ink += TopLayerInk(nLayer, n->children, area);
    }
    return ink;
}

void CVirtualScreen::PrepareTopLayer(tagPaintLayer* layer)
{
    tagPaintLayer* below = KeptBelow(layer);
    if (!below) return;
    const QRegion dirty = layer->pDirty->GetRegion();
    const QRegion ink = TopLayerInk(layer->nId, m_topLevel, dirty) & dirty;
    // The pixels the widgets draw over come from below; the rest of the
    // area is left to the picture below, which the window copies directly.
    CopyBitmapArea(layer->pBitmap.get(), below->pBitmap.get(), ink);
    QRegion stale = layer->pStale ? layer->pStale->GetRegion() : QRegion();
    stale = (stale | dirty) - ink;
    if (stale.isEmpty()) {
        layer->pStale.reset();
    } else {
        if (!layer->pStale) {
            layer->pStale = std::make_unique<CRgn>();
            layer->pStale->CreateRectRgn(0, 0, 0, 0);
        }
        layer->pStale->SetRegion(stale);
    }
    layer->pDirty->SetRegion(ink);
}
