// The floating window of the positions panel, the dock marker, the docking
// preview and the mouse watch that turns a drag into requests to the trade
// pane container.
#include "shell/TradePaneContainer.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "shell/MainView.h"
#include "widgets/MemDCLy.h"
#include "win/PopupWindow.h"
#include "win/WindowPlacement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

CWnd* CWndFromWidget(QWidget* widget); // the layer's window of a widget

namespace {

// Colour roles of the floating window's header.
constexpr int kRoleTitleBack = 2;
constexpr int kRoleTitleText = 3;
constexpr int kRoleSeparator = 1;
constexpr int kRoleButtonText = 10;
constexpr UINT kTextFloatTitle = 63503;
// The caption band of the floating window that starts a drag: the system's
// caption button height and 5 pixels.
constexpr int kCaptionBand = 18 + 5;

// Empty until SetTradePaneHeaderProbe fills it, so callers test it before the second pair of
// parentheses calls it for the panel's current header window.
TradePaneHeaderProbe& HeaderProbe()
{
    static TradePaneHeaderProbe s_probe;
    return s_probe;
}

COLORREF Role(int role) { return CColorManager::GetInstance()->GetColor(role); }

// A window that takes no input lets the mouse through: the marker and the preview appear under the
// pointer during a drag and must not catch its moves or its release. Returns false when the window
// has no widget yet.
bool MakeOwnedTopLevel(CWnd* wnd, bool takesInput)
{
    QWidget* w = wnd->GetWidget();
    if (!w) return false;
    if (takesInput) {
        w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    } else {
        MakeToolPopup(wnd);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return true;
}

} // namespace

void SetTradePaneHeaderProbe(TradePaneHeaderProbe probe) { HeaderProbe() = std::move(probe); }
bool HasTradePaneHeaderProbe() { return static_cast<bool>(HeaderProbe()); }

// ---- the mouse watch ------------------------------------------------------------------

// Offers the left button's press, the mouse moves and the release of the
// whole program to the trio, as the frame's message pre-translation would.
class CDragMouseWatch : public QObject
{
public:
    explicit CDragMouseWatch(tagTradeDragWnds* trio) : m_pTrio(trio) {}

protected:
    // Watches without consuming: each path returns false, so the event still reaches its widget.
    // What passes the tests is rewritten as a Windows mouse message in screen coordinates and
    // handed to FilterMouseMessage.
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease) return false;
        auto* widget = qobject_cast<QWidget*>(obj);
        // The toolkit delivers mouse events to its window objects as well; those are not widgets
        // and are passed over.
        if (!widget) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        // A move names no button of its own, so the left-button test is for presses and releases.
        if (t != QEvent::MouseMove && m->button() != Qt::LeftButton) return false;
        // An event a child left is offered to its parents as the same object.
        if (e == m_pLast && t == m_lastType && m->timestamp() == m_lastStamp) return false;
        // The pointer is kept for comparison and never followed, as the event is gone by then.
        // Type and timestamp tell a new event apart that happens to lie at the same address.
        m_pLast = e;
        m_lastType = t;
        m_lastStamp = m->timestamp();
        if (t == QEvent::MouseMove && !m_pTrio->m_bDragging) return false;
        // The panel changes windows under the held button (a tear-off floats
        // it), and the toolkit may then deliver the button's release to no
        // window at all: the first move without the button ends the drag
        // there, as the release would have.
        const bool released = t == QEvent::MouseButtonRelease || !(m->buttons() & Qt::LeftButton);
        CWnd* wnd = nullptr;
        // Climbs to the nearest ancestor that belongs to a window of the layer, since the widget
        // hit may be a plain one inside it. If there is none, the message carries a null handle.
        for (QWidget* w = widget; w && !wnd; w = w->parentWidget()) wnd = CWndFromWidget(w);
        MSG msg{};
        msg.hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
        msg.message = t == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : (released ? WM_LBUTTONUP : WM_MOUSEMOVE);
        const QPoint g = m->globalPosition().toPoint();
        msg.pt = POINT{g.x(), g.y()};
        m_pTrio->FilterMouseMessage(msg, HeaderProbe() ? HeaderProbe()() : nullptr);
        return false;
    }

private:
    tagTradeDragWnds* m_pTrio;
    QEvent* m_pLast = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastStamp = 0;
};

// ---- the floating window ------------------------------------------------------------------

CDragWnd::CDragWnd()
{
    m_fontHeader.CreateFont(13, 0, 0, 0, FW_BOLD, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS,
                            u"宋体");
    // The button strip for the dark skin; ApplySkin takes the light one from the colour manager.
    LoadBitmapResource(m_bmpButton, 507);
}

// Destroyed here, while the object is still a CDragWnd, so that WM_DESTROY reaches this class's
// WindowProc; in the base destructor the override would no longer be called.
CDragWnd::~CDragWnd() { DestroyWindow(); }

BOOL CDragWnd::Create(CWnd* pOwner)
{
    if (!CreateWnd(nullptr, CRect(0, 0, 1040, 420), u"", false)) return FALSE;
    MakeOwnedTopLevel(this, true);
    if (QWidget* w = GetWidget()) w->setMinimumSize(m_nMinTrackSize[0], m_nMinTrackSize[1]);
    SetLayeredWindowAttributes(this, 0, 255, LWA_ALPHA);
    // The rectangles given here are provisional: OnSize places both buttons against the right
    // edge.
    m_btnDock.Create(u"\u25BD", CRect(0, 5, 30, 25), this, IDC_DRAGWND_DOCK, WM_DRAGWND_DOCK);
    m_btnClose.Create(u"\u00D7", CRect(), this, IDC_DRAGWND_CLOSE, WM_DRAGWND_CLOSE);
    ApplySkin();
    // Owned by the frame, it stays above it: a window manager raises the
    // frame on a click into it, and would bury a window of no owner's.
    QWidget* w = GetWidget();
    QWidget* owner = pOwner && pOwner->GetWidget() ? pOwner->GetWidget()->window() : nullptr;
    // winId() makes the toolkit create the native window; before that windowHandle() may be null
    // and there would be nothing to tie to the owner.
    if (w && owner) {
        (void)w->winId();
        (void)owner->winId();
        if (w->windowHandle() && owner->windowHandle()) w->windowHandle()->setTransientParent(owner->windowHandle());
    }
    return TRUE;
}

// Takes one pane at a time: while one is held another is refused, so DetachPane has to come first.
// Of rcFloat just the size counts, raised to the minimum track size; the place comes from centring
// on the frame. An empty rcFloat leaves size and place as they are.
void CDragWnd::AttachPane(CWnd* pPane, const RECT& rcFloat)
{
    if (!pPane || !pPane->GetSafeHwnd() || m_pPane || !GetSafeHwnd()) return;
    // Set before any move, so that an OnSize caused by one already lays the pane out.
    m_pPane = pPane;
    pPane->SetParent(this);
    m_bMayShow = 1;
    ShowWindow(SW_SHOW);
    CRect client;
    GetClientRect(&client);
    pPane->MoveWindow(client, TRUE);
    const CRect fl(rcFloat);
    if (!fl.IsRectEmpty()) {
        CRect wr;
        GetWindowRect(&wr);
        MoveWindow(wr.left, wr.top, std::max(fl.Width(), m_nMinTrackSize[0]),
                   std::max(fl.Height(), m_nMinTrackSize[1]), TRUE);
        CentreOnOwner(this, m_pTrio ? m_pTrio->m_pParent : nullptr);
    }
    // Moves the pane from the whole client area, where it was put above, to its place below the
    // header.
    OnSize();
    pPane->ShowWindow(SW_SHOW);
}

// Forgets the pane and hides the window, but does not give the pane another parent. DockPane has
// already taken it over by then; a pane closed while floating stays a hidden child until it is
// docked or attached again.
void CDragWnd::DetachPane()
{
    if (!m_pPane) return;
    m_pPane = nullptr;
    m_bMayShow = 0;
    ShowWindow(SW_HIDE);
}

void CDragWnd::ApplySkin()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    for (CSkinButton* b : {&m_btnDock, &m_btnClose}) {
        // Either button may not exist yet, or no longer; its colours wait for the next call.
        if (!b->GetSafeHwnd()) continue;
        b->m_crText = Role(kRoleButtonText);
        SetSkinButtonStrip(*b, white ? CColorManager::GetInstance()->GetSkinBitmap(17) : &m_bmpButton);
        b->m_crBack = white ? 0xDDDDDD : 0x1A1A1A;
        b->Invalidate(FALSE);
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDragWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CFont* old = mem.SelectObject(&m_fontHeader);
    mem.FillSolidRect(&rc, Role(kRoleTitleBack));
    mem.SetTextColor(Role(kRoleTitleText));
    mem.SetBkMode(TRANSPARENT);
    CRect text(10, 5, 90, 25);
    mem.DrawText(LoadLangText(kTextFloatTitle), &text, DT_VCENTER | DT_SINGLELINE);
    if (old) mem.SelectObject(old);
    mem.FillSolidRect(rc.left, rc.top + kDragWndHeader, 242, 1, Role(kRoleSeparator));
}

// The pane gets the area below the header with 3 pixels free at the left and right. In a client
// area 1040 wide, the close button covers 1009 to 1037 and the dock button 976 to 1004.
void CDragWnd::OnSize()
{
    CRect rc;
    GetClientRect(&rc);
    if (m_pPane && m_pPane->GetSafeHwnd())
        m_pPane->MoveWindow(rc.left + 3, rc.top + kDragWndHeader, rc.Width() - 6, rc.Height() - kDragWndHeader, TRUE);
    // WM_SIZE can arrive before Create has made the buttons.
    if (m_btnDock.GetSafeHwnd()) {
        m_btnClose.MoveWindow(rc.right - 31, 6, 28, 22, TRUE);
        m_btnDock.MoveWindow(rc.right - 64, 6, 28, 22, TRUE);
        m_btnClose.Invalidate(FALSE);
        m_btnDock.Invalidate(FALSE);
    }
}

// One button works both ways: in container state 1 it asks for docking, in state 2 for floating,
// and in any other state it asks for nothing. The panel is the parent of the probed header, or the
// attached pane when there is no header. Requests are posted, so the container moves or hides this
// window after the handler has returned.
LRESULT CDragWnd::OnDockButton()
{
    CPaneManager* container = m_pTrio ? m_pTrio->m_pContainer : nullptr;
    CWnd* header = HeaderProbe() ? HeaderProbe()() : nullptr;
    CWnd* panel = header ? header->GetParent() : nullptr;
    if (!panel) panel = m_pPane;
    if (container && container->GetSafeHwnd()) {
        if (container->m_nState == 1)
            container->PostMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_DOCK, reinterpret_cast<LPARAM>(panel ? panel->GetSafeHwnd() : nullptr));
        else if (container->m_nState == 2)
            container->PostMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_FLOAT, reinterpret_cast<LPARAM>(panel ? panel->GetSafeHwnd() : nullptr));
    }
    if (panel && panel->GetSafeHwnd()) panel->PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    return 1;
}

// No pane is named: the container finds what to close from its docked pane and this window.
LRESULT CDragWnd::OnCloseButton()
{
    CPaneManager* container = m_pTrio ? m_pTrio->m_pContainer : nullptr;
    if (container && container->GetSafeHwnd()) container->PostMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_CLOSE, 0);
    return 1;
}

void CDragWnd::OnDestroy()
{
    // Only a window destroyed in state 1 has a size worth keeping; in the other states it would be
    // a leftover. The container is read through the trio, so both must still be there.
    CPaneManager* container = m_pTrio ? m_pTrio->m_pContainer : nullptr;
    if (container && container->m_nState == 1) {
        CRect wr;
        GetWindowRect(&wr);
        CUserUsageHabit::GetInstance()->SetFloatPaneSize(wr.Width(), wr.Height());
    }
}

LRESULT CDragWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: {
        // The base class sees the new size first, then the children are laid out in it.
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        OnSize();
        return r;
    }
    case WM_NCHITTEST: {
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ScreenToClient(&pt);
        // The header strip counts as a caption. The position arrives in screen coordinates, hence
        // the conversion above.
        if (pt.y >= 0 && pt.y < kDragWndHeader) return HTCAPTION;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_DRAGWND_DOCK: return OnDockButton();
    case WM_DRAGWND_CLOSE: return OnCloseButton();
    // The size must be read before the base class handles the destruction.
    case WM_DESTROY: OnDestroy(); return CWnd::WindowProc(message, wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- the marker and the preview ------------------------------------------------------------------

CDragAimWnd::CDragAimWnd()
{
    LoadBitmapResource(m_bmpAim, 511);
    LoadBitmapResource(m_bmpTile, 512);
}

BOOL CDragAimWnd::Create(CWnd* pOwner)
{
    (void)pOwner;
    if (!CreateWnd(nullptr, CRect(0, 0, 200, 200), u"", false)) return FALSE;
    MakeOwnedTopLevel(this, false);
    // 180 of 255 is about 71 percent opaque, so the frame shows through the marker.
    SetLayeredWindowAttributes(this, 0, 180, LWA_ALPHA);
    return TRUE;
}

// Paints in layers: a plain fill, the tile repeated over it, then the aim picture. A bitmap that
// failed to load is left out and the layers below remain.
LRESULT CDragAimWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(30, 34, 44));
    CDC src;
    src.CreateCompatibleDC(&mem);
    BITMAP bm{};
    // The size tests also keep the tiling loops going forward: with a step of 0 they would never
    // end.
    if (m_bmpTile.GetSafeHandle() && m_bmpTile.GetBitmap(&bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
        CBitmap* old = src.SelectObject(&m_bmpTile);
        for (int y = rc.top; y < rc.bottom; y += bm.bmHeight)
            for (int x = rc.left; x < rc.right; x += bm.bmWidth) mem.BitBlt(x, y, bm.bmWidth, bm.bmHeight, &src, 0, 0, SRCCOPY);
        // A bitmap can be selected into one device context at a time, so each is taken out again
        // before the next use.
        src.SelectObject(old);
    }
    if (m_bmpAim.GetSafeHandle() && m_bmpAim.GetBitmap(&bm) && bm.bmWidth > 0) {
        CBitmap* old = src.SelectObject(&m_bmpAim);
        // Centred across and set at the top edge; a picture 60 wide in a marker 1000 wide starts
        // at 470. Pure magenta is the key colour and is not drawn.
        mem.TransparentBlt((rc.Width() - bm.bmWidth) / 2, rc.top, bm.bmWidth, bm.bmHeight, &src, 0, 0, bm.bmWidth,
                           bm.bmHeight, RGB(255, 0, 255));
        src.SelectObject(old);
    }
    return 0;
}

BOOL CDragShadowWnd::Create(CWnd* pOwner)
{
    (void)pOwner;
    if (!CreateWnd(nullptr, CRect(0, 0, 200, 200), u"", false)) return FALSE;
    MakeOwnedTopLevel(this, false);
    // 50 of 255 is about 20 percent, so the flat blue of WindowProc becomes a light tint over the
    // docking area.
    SetLayeredWindowAttributes(this, 0, 50, LWA_ALPHA);
    return TRUE;
}

LRESULT CDragShadowWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(50, 150, 255));
    return 0;
}

// ---- the trio ------------------------------------------------------------------

tagTradeDragWnds::tagTradeDragWnds() = default;

// The watch goes first, so that no mouse event reaches a trio half taken down. The container must
// outlive the trio, because the floating window's OnDestroy and the last line here read it.
tagTradeDragWnds::~tagTradeDragWnds()
{
    if (m_pWatch) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(m_pWatch);
        delete m_pWatch;
    }
    // The floating window stores its size while the container still knows
    // its state.
    m_wndFloat.DestroyWindow();
    // Cleared only if it still points here; another trio may have been put in its place.
    if (m_pContainer && m_pContainer->m_pDragWnds == this) m_pContainer->m_pDragWnds = nullptr;
}

// Call it once: the destructor removes the single watch held in m_pWatch. The watch is installed
// last, when the windows it acts on have been created.
void tagTradeDragWnds::Create(CWnd* pFrame, CPaneManager* pContainer)
{
    m_pParent = pFrame;
    // Set before the window is made, as its handlers reach the frame and the container through it.
    m_wndFloat.m_pTrio = this;
    if (m_wndFloat.Create(pFrame)) {
        CentreOnOwner(&m_wndFloat, pFrame);
        m_wndFloat.ShowWindow(SW_HIDE);
    }
    m_pContainer = pContainer;
    if (pContainer) pContainer->m_pDragWnds = this;
    if (m_wndAim.Create(&m_wndFloat)) m_wndAim.ShowWindow(SW_HIDE);
    m_wndShadow.Create(pFrame);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        m_pWatch = new CDragMouseWatch(this);
        app->installEventFilter(m_pWatch);
    }
}

// The marker and the preview are top-level windows, so the frame's client corners are turned into
// screen points. With corners (100, 50) and (1300, 850) the shared bottom is 830: the preview
// spans 530 to 830 and the marker 771 to 830, both 1200 wide.
void tagTradeDragWnds::LayoutInParent()
{
    if (!m_pParent || !m_pParent->GetSafeHwnd()) return;
    CRect rc;
    m_pParent->GetClientRect(&rc);
    CPoint tl(rc.left, rc.top), br(rc.right, rc.bottom);
    m_pParent->ClientToScreen(&tl);
    m_pParent->ClientToScreen(&br);
    const int bottom = br.y - 20;
    if (m_wndShadow.GetSafeHwnd()) m_wndShadow.MoveWindow(tl.x, bottom - 300, br.x - tl.x, 300, FALSE);
    if (m_wndAim.GetSafeHwnd()) m_wndAim.MoveWindow(tl.x, bottom - 59, br.x - tl.x, 59, FALSE);
}

void tagTradeDragWnds::PostDockRequest(CWnd* pPane)
{
    if (m_pContainer && m_pContainer->GetSafeHwnd())
        m_pContainer->PostMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_DOCK, reinterpret_cast<LPARAM>(pPane ? pPane->GetSafeHwnd() : nullptr));
}

// Names no pane: the container floats the one it has docked, and with none docked it moves
// nothing.
void tagTradeDragWnds::PostFloatRequest()
{
    if (m_pContainer && m_pContainer->GetSafeHwnd())
        m_pContainer->PostMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_FLOAT, 0);
}

// The drag runs from a press that sets m_bDragging, through moves that carry the floating window
// and show the marker, to the release that may ask for docking. Nothing is docked or floated here;
// the container does that when it handles the posted request. Positions are in screen coordinates
// throughout.
void tagTradeDragWnds::FilterMouseMessage(const MSG& msg, CWnd* pHeader)
{
    if (!m_wndFloat.GetSafeHwnd()) return;
    const CPoint p(msg.pt.x, msg.pt.y);
    CRect w;
    m_wndFloat.GetWindowRect(&w);
    const CRect band(w.left, w.top, w.right, w.top + kCaptionBand);
    CRect aim;
    if (m_wndAim.GetSafeHwnd()) m_wndAim.GetWindowRect(&aim);
    // Sampled before the message is handled: a marker shown by this move counts as a target from
    // the next one, and the release can still test it although it hides it.
    const bool aimShown = m_wndAim.GetSafeHwnd() && m_wndAim.IsWindowVisible();
    const bool containerShown = m_pContainer && m_pContainer->GetSafeHwnd() && m_pContainer->IsWindowVisible();

    switch (msg.message) {
    case WM_LBUTTONDOWN: {
        // The floating window is taken by its own caption band or by the
        // panel's header; the docked panel is torn off by its header.
        const bool onHeader = pHeader && pHeader->GetSafeHwnd() && msg.hwnd == pHeader->GetSafeHwnd();
        const bool onFloat = msg.hwnd && msg.hwnd == m_wndFloat.GetSafeHwnd();
        if (!onHeader && !onFloat) return;
        // Done at each press, as the frame may have been moved or resized since the last drag.
        LayoutInParent();
        if (m_wndFloat.m_pPane && band.PtInRect(p)) {
            m_bDragging = 1;
            // Keeps the moves coming to the floating window when the pointer outruns it.
            m_wndFloat.SetCapture();
            CPoint c = p;
            m_wndFloat.ScreenToClient(&c);
            m_nGrabX = c.x;
            m_nGrabY = c.y;
        } else if (onHeader && containerShown) {
            CRect c;
            m_pContainer->GetWindowRect(&c);
            if (!c.PtInRect(p)) return;
            m_bDragging = 1;
            m_ptPress = msg.pt;
            CPoint in = p;
            m_pContainer->ScreenToClient(&in);
            // The press is scaled from the container to the floating window, so the pointer holds
            // the same relative spot after the tear-off. Pressed at (600, 12) in a container of
            // 1200 x 300, a window of 1040 x 420 is held at (520, 16). The lower bound of 1
            // prevents a division by zero.
            m_nGrabX = static_cast<int>(double(in.x) / std::max(1, c.Width()) * w.Width());
            m_nGrabY = static_cast<int>(double(in.y) / std::max(1, c.Height()) * w.Height());
        }
        return;
    }
    case WM_MOUSEMOVE: {
        if (!m_bDragging) return;
        // Over the marker the window stays where it is, and the preview is shown once until the
        // pointer leaves.
        if (aimShown && aim.PtInRect(p)) {
            if (!m_bPreviewShown) {
                m_bPreviewShown = 1;
                m_wndShadow.ShowWindow(SW_SHOW);
            }
            return;
        }
        m_wndShadow.ShowWindow(SW_HIDE);
        m_bPreviewShown = 0;
        // The marker is offered only while the panel really floats: the container is hidden and
        // the floating window holds a pane. A docked panel just pressed does not bring it up.
        if (m_pContainer && m_pContainer->GetSafeHwnd() && !m_pContainer->IsWindowVisible() && m_wndFloat.m_pPane)
            m_wndAim.ShowWindow(SW_SHOW);
        const CRect r = GetWorkAreaAt(msg.pt);
        if (r.PtInRect(p)) {
            // The corner is placed so that the held spot stays under the pointer. With a work area
            // ending at 1040, a pointer at 1039 and a grab of 5, the top would be 1034; as 1034 +
            // 10 reaches the edge, it is pulled up to 1010. At most one of the three corrections
            // is applied.
            CRect n(p.x - m_nGrabX, p.y - m_nGrabY, p.x - m_nGrabX + w.Width(), p.y - m_nGrabY + w.Height());
            // Some of the window always stays where the user can take it.
            if (n.top + 10 >= r.bottom)
                n.OffsetRect(0, (r.bottom - 30) - n.top);
            else if (n.right - 10 <= r.left)
                n.OffsetRect((r.left + 15) - n.right, 0);
            else if (n.left + 10 >= r.right)
                n.OffsetRect((r.right - 15) - n.left, 0);
            m_wndFloat.MoveWindow(n, TRUE);
        }
        // Tears the docked panel off once the pointer is 4 pixels or more from the press on either
        // axis, so a plain click leaves it docked. The request is posted, and further moves may
        // post it again before it is handled; with the pane already undocked, a repeat moves
        // nothing.
        if (containerShown && m_pContainer->m_pDockPane &&
            (std::abs(p.x - m_ptPress.x) > 3 || std::abs(p.y - m_ptPress.y) > 3))
            PostFloatRequest();
        return;
    }
    case WM_LBUTTONUP: {
        // The watch may already have ended the drag on a move without the button; a late release
        // then stops here.
        if (!m_bDragging) return;
        m_bDragging = 0;
        if (GetCapture() == &m_wndFloat) ReleaseCapture();
        // Dropped on the marker, the panel is named by its header's parent, or by the attached
        // pane when no header is known. Dropped elsewhere, it stays floating where the last move
        // left it.
        if (aimShown && aim.PtInRect(p)) PostDockRequest(pHeader ? pHeader->GetParent() : m_wndFloat.m_pPane);
        m_wndAim.ShowWindow(SW_HIDE);
        m_wndShadow.ShowWindow(SW_HIDE);
        m_bPreviewShown = 0;
        return;
    }
    default: return;
    }
}
