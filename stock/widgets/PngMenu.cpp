#include "widgets/PngMenu.h"

#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/GdiplusImage.h"
#include "win/QtString.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

tagPNGMENUITEM::~tagPNGMENUITEM()
{
    delete pIcon;
    delete pSubMenu;
}

namespace {
constexpr COLORREF kLine = 0xE6E6E6;
constexpr COLORREF kSelected = 0xEFE7DA;
constexpr int kItemHeight = 32;
constexpr int kSeparatorHeight = 2;
constexpr int kMinWidth = 160;
// A column holds at most this height of items; a longer menu runs on in
// further columns of equal length, as a tall framework menu does.
constexpr int kMaxColumnHeight = 20 * kItemHeight;
// A popup item under the mouse opens its submenu after the framework
// menus' show delay.
constexpr UINT kHoverTimer = 1, kHoverDelayMs = 400;

void DrawLine(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The window a tracked menu shows itself in.
class CPngMenuWnd : public CWnd
{
public:
    CPngMenuWnd(CPngMenu* menu, QEventLoop* loop) : m_pMenu(menu), m_pLoop(loop) {}
    CPngMenu* m_pMenu;
    QEventLoop* m_pLoop;
    int m_nHot = -1;
    UINT m_nChosen = 0;
    std::vector<CRect> m_rects; // in the window, column by column
    std::vector<int> m_columnLeft; // each item's column's left edge
    // The menu whose popup item opened this one (null for a top menu), and
    // that item's place in it.
    CPngMenuWnd* m_pParentMenu = nullptr;
    int m_nOpener = -1;

    // `room`: the screen's free area the menu opens on (empty when unknown).
    void Layout(CDC* dc, const CSize& room)
    {
        m_rects.clear();
        m_columnLeft.clear();
        int width = kMinWidth;
        CFont* old = dc->SelectObject(&m_pMenu->m_font);
        for (int i = 0; i < m_pMenu->GetItemCount(); ++i)
            width = std::max(width, static_cast<int>(dc->GetTextExtent(m_pMenu->GetItem(i)->strText).cx) + 46 + 24);
        if (old) dc->SelectObject(old);
        std::vector<int> heights;
        int total = 0;
        for (int i = 0; i < m_pMenu->GetItemCount(); ++i) {
            MEASUREITEMSTRUCT mis{m_pMenu->GetItem(i)->nId, static_cast<UINT>(width), kItemHeight};
            if (m_pMenu->GetItem(i)->nKind == 1) mis.itemID = 0;
            m_pMenu->MeasureItem(&mis);
            heights.push_back(static_cast<int>(mis.itemHeight));
            total += heights.back();
        }
        // As many columns as the height needs, each about as long as the others.
        const int columns = std::max(1, (total + kMaxColumnHeight - 1) / kMaxColumnHeight);
        const int columnHeight = (total + columns - 1) / columns;
        // Columns wider together than the screen share its width, their
        // items cut at their right edge: a long list (every formula) on a
        // small screen keeps every item within reach, its name first.
        if (room.cx > 0 && columns * width > room.cx) width = std::max(kMinWidth, room.cx / columns);
        // Two pixels of frame on each side.
        int y = 2, left = 0, bottom = 2;
        for (size_t i = 0; i < heights.size(); ++i) {
            if (y > 2 && y - 2 + heights[i] > columnHeight + kItemHeight / 2) {
                y = 2;
                left += width;
            }
            m_rects.emplace_back(left, y, left + width - 2, y + heights[i]);
            m_columnLeft.push_back(left);
            y += heights[i];
            bottom = std::max(bottom, y);
        }
        m_size = CSize(left + width, bottom + 2);
    }
    CSize m_size;

    bool IsPopup(int i) const
    {
        const tagPNGMENUITEM* it = m_pMenu->GetItem(i);
        return it && it->nKind == 2 && it->pSubMenu && it->bEnabled;
    }
    void SetHot(int hot)
    {
        if (hot == m_nHot) return;
        m_nHot = hot;
        Invalidate(FALSE);
        KillTimer(kHoverTimer);
        if (IsPopup(hot)) SetTimer(kHoverTimer, kHoverDelayMs);
    }
    // A submenu closes when the mouse goes back to another item of the menu
    // that opened it, which then takes that item as its hot one.
    bool LeaveForParent(CPoint pt)
    {
        CRect rc;
        GetClientRect(&rc);
        if (!m_pParentMenu || rc.PtInRect(pt)) return false;
        ClientToScreen(&pt);
        m_pParentMenu->ScreenToClient(&pt);
        const int hit = m_pParentMenu->HitTest(pt);
        if (hit < 0 || hit == m_nOpener) return false;
        m_pParentMenu->SetHot(hit);
        Finish(0);
        return true;
    }

    int HitTest(CPoint p) const
    {
        for (size_t i = 0; i < m_rects.size(); ++i)
            if (m_rects[i].PtInRect(p)) return static_cast<int>(i);
        return -1;
    }
    bool Selectable(int i) const
    {
        const tagPNGMENUITEM* it = m_pMenu->GetItem(i);
        return it && it->nKind != 1 && it->bEnabled;
    }
    void Finish(UINT id)
    {
        m_nChosen = id;
        if (m_pLoop) m_pLoop->exit(0);
        m_pLoop = nullptr;
    }
    void Choose(int i)
    {
        if (!Selectable(i)) return;
        tagPNGMENUITEM* it = m_pMenu->GetItem(i);
        if (it->nKind == 2 && it->pSubMenu) {
            KillTimer(kHoverTimer);
            CRect wr;
            GetWindowRect(&wr);
            // Beside the item's own column, so that the way to the submenu
            // crosses no other item of this menu (which would close it).
            const CRect& item = m_rects[static_cast<size_t>(i)];
            const UINT id = it->pSubMenu->TrackPopupMenu(wr.left + item.right + 2, wr.top + item.top, this);
            if (id) Finish(id);
            return;
        }
        Finish(it->nId);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        switch (message) {
        case WM_PAINT: {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            CMemDCLy mem(&dc, rc);
            mem.FillSolidRect(&rc, m_pMenu->m_crColor);
            // Each item is drawn as in a one-column menu: its column's left
            // edge becomes the origin.
            const CPoint origin = mem.GetViewportOrg();
            for (size_t i = 0; i < m_rects.size(); ++i) {
                tagPNGMENUITEM* it = m_pMenu->GetItem(static_cast<int>(i));
                CRect item = m_rects[i];
                item.OffsetRect(-m_columnLeft[i], 0);
                mem.SetViewportOrg(origin.x + m_columnLeft[i], origin.y);
                DRAWITEMSTRUCT dis{it->nId, static_cast<int>(i) == m_nHot ? ODS_SELECTED : 0u, &mem, item, it};
                if (!it->bEnabled) dis.itemState |= ODS_DISABLED;
                // An item draws within its own column only.
                const int saved = mem.SaveDC();
                mem.IntersectClipRect(&item);
                m_pMenu->DrawItem(&dis);
                mem.RestoreDC(saved);
            }
            mem.SetViewportOrg(origin);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kHoverTimer) return CWnd::WindowProc(message, wParam, lParam);
            KillTimer(kHoverTimer);
            if (IsPopup(m_nHot)) Choose(m_nHot);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEMOVE:
            if (!LeaveForParent(pt)) SetHot(HitTest(pt));
            return 0;
        case WM_MOUSELEAVE: SetHot(-1); return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            CRect rc;
            GetClientRect(&rc);
            // A press outside the menu closes it without a choice.
            if (!rc.PtInRect(pt)) Finish(0);
            return 0;
        }
        case WM_LBUTTONUP: {
            const int i = HitTest(pt);
            if (i >= 0) Choose(i);
            return 0;
        }
        case WM_KEYDOWN: {
            const int n = m_pMenu->GetItemCount();
            if (wParam == VK_ESCAPE || (wParam == VK_LEFT && m_pParentMenu))
                Finish(0);
            else if (wParam == VK_RETURN || (wParam == VK_RIGHT && IsPopup(m_nHot)))
                Choose(m_nHot);
            else if ((wParam == VK_DOWN || wParam == VK_UP) && n > 0) {
                int i = m_nHot;
                for (int step = 0; step < n; ++step) {
                    i = wParam == VK_DOWN ? (i + 1) % n : (i <= 0 ? n - 1 : i - 1);
                    if (Selectable(i)) break;
                }
                m_nHot = i;
                Invalidate(FALSE);
            }
            return 0;
        }
        case WM_CLOSE: Finish(0); return 0;
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// Stays: set only while a menu's own loop runs, and restored when it ends.
CPngMenuWnd* g_pTracking = nullptr;

} // namespace

CPngMenu::CPngMenu()
{
    m_font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"微软雅黑");
}

CPngMenu::~CPngMenu() = default;

BOOL CPngMenu::InsertItem(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR text)
{
    if (!(nFlags & MF_BYPOSITION)) return FALSE;
    auto rec = std::make_unique<tagPNGMENUITEM>();
    if (nFlags & MF_SEPARATOR) {
        rec->nId = static_cast<UINT>(nIDNewItem);
        rec->nKind = 1;
    } else if (nFlags & MF_POPUP) {
        const auto* source = reinterpret_cast<const CMenu*>(nIDNewItem);
        auto sub = std::make_unique<CPngMenu>();
        if (!source || !sub->LoadFromMenu(source)) return FALSE;
        rec->strText = text ? CString(text) : CString();
        rec->nId = static_cast<UINT>(-1);
        rec->nKind = 2;
        rec->pSubMenu = sub.release();
        m_pCurrentItem = rec.get();
    } else {
        rec->strText = text ? CString(text) : CString();
        rec->nId = static_cast<UINT>(nIDNewItem);
        rec->bChecked = (nFlags & MF_CHECKED) ? 1 : 0;
        rec->bEnabled = (nFlags & (MF_GRAYED | MF_DISABLED)) ? 0 : 1;
    }
    const size_t pos = std::min<size_t>(nPosition, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(rec));
    // The menu's own tree follows the records.
    static_cast<CMenu&>(*this) = CMenu();
    for (const auto& r : m_items) {
        if (r->nKind == 1)
            AppendSeparator();
        else if (r->nKind == 2)
            AppendPopup(r->strText) = *r->pSubMenu;
        else
            AppendItem(r->nId, r->strText);
    }
    m_bHasMenu = true;
    return TRUE;
}

BOOL CPngMenu::LoadFromMenu(const CMenu* menu)
{
    if (m_bHasMenu) DestroyMenu();
    m_bHasMenu = true;
    return CopyMenuItems(menu);
}

BOOL CPngMenu::CopyMenuItems(const CMenu* menu)
{
    if (!menu) return FALSE;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        const UINT id = menu->GetMenuItemID(static_cast<int>(i));
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        BOOL ok;
        if (id == 0)
            ok = InsertItem(static_cast<UINT>(m_items.size()), MF_SEPARATOR | MF_BYPOSITION, 0, u"");
        else if (id == 0xFFFFFFFFu)
            ok = InsertItem(static_cast<UINT>(m_items.size()), MF_POPUP | MF_BYPOSITION,
                            reinterpret_cast<UINT_PTR>(menu->GetSubMenu(static_cast<int>(i))), text);
        else
            ok = InsertItem(static_cast<UINT>(m_items.size()), MF_BYPOSITION, id, text);
        if (!ok) return FALSE;
    }
    return TRUE;
}

void CPngMenu::DestroyMenu()
{
    m_items.clear();
    m_pFirstItem = m_pLastItem = m_pCurrentItem = nullptr;
    static_cast<CMenu&>(*this) = CMenu();
    m_bHasMenu = false;
}

void CPngMenu::MeasureItem(MEASUREITEMSTRUCT* mis)
{
    if (mis && mis->itemID == 0) {
        mis->itemWidth = 16;
        mis->itemHeight = kSeparatorHeight;
    }
}

void CPngMenu::DrawItem(DRAWITEMSTRUCT* dis)
{
    if (!dis || !dis->pDC) return;
    CDC* dc = dis->pDC;
    const CRect R = dis->rcItem;
    tagPNGMENUITEM* P = dis->itemData;
    if (P && (dis->itemState & (ODS_GRAYED | ODS_DISABLED))) P->bEnabled = 0;
    bool normal = false;
    COLORREF back = RGB(255, 255, 255);
    if (P && !P->bEnabled)
        back = RGB(255, 255, 255);
    else if (dis->itemState & ODS_SELECTED)
        back = kSelected;
    else
        normal = true;
    {
        CBrush b(back);
        CPen p(PS_SOLID, 1, back);
        CBrush* ob = dc->SelectObject(&b);
        CPen* op = dc->SelectObject(&p);
        dc->Rectangle(&R);
        if (op) dc->SelectObject(op);
        if (ob) dc->SelectObject(ob);
    }
    {
        CPen frame(PS_SOLID, 3, kLine);
        CPen* op = dc->SelectObject(&frame);
        if (P && P == m_pFirstItem) {
            DrawLine(dc, 0, 1, R.right + 1, 1);
            DrawLine(dc, R.right + 1, 1, R.right + 1, R.bottom);
            DrawLine(dc, 1, 1, 1, R.bottom);
        } else if (P && P == m_pLastItem) {
            DrawLine(dc, 1, R.top, 1, R.bottom + 1);
            DrawLine(dc, 1, R.bottom + 1, R.right + 1, R.bottom + 1);
            DrawLine(dc, R.right + 1, R.bottom + 1, R.right + 1, 0);
        } else {
            DrawLine(dc, 1, R.top, 1, R.bottom);
            DrawLine(dc, R.right + 1, R.top, R.right + 1, R.bottom);
        }
        if (op) dc->SelectObject(op);
    }
    if (normal) {
        dc->FillSolidRect(R.left, R.top, 36 - R.left, R.Height(), kLine);
        if (P != m_pLastItem) {
            CPen thin(PS_SOLID, 1, kLine);
            CPen* op = dc->SelectObject(&thin);
            DrawLine(dc, R.left + 48, R.bottom - 1, R.right - 5, R.bottom - 1);
            if (op) dc->SelectObject(op);
        }
    }
    dc->SetTextColor(!P || P->bEnabled ? 0x333333 : 0x808080);
    if (!P) return;
    dc->SetBkMode(TRANSPARENT);
    CFont* old = dc->SelectObject(&m_font);
    dc->TextOut(R.left + 46, R.top + 6, P->strText);
    if (old) dc->SelectObject(old);
    // An item that opens a submenu shows the arrow pointing to it.
    if (P->nKind == 2) {
        const COLORREF arrow = P->bEnabled ? 0x333333 : 0x808080;
        CBrush fill(arrow);
        CPen edge(PS_SOLID, 1, arrow);
        CBrush* ob = dc->SelectObject(&fill);
        CPen* op = dc->SelectObject(&edge);
        const int cy = R.top + R.Height() / 2;
        const POINT tip[3] = {{R.right - 14, cy - 4}, {R.right - 10, cy}, {R.right - 14, cy + 4}};
        dc->Polygon(tip, 3);
        if (op) dc->SelectObject(op);
        if (ob) dc->SelectObject(ob);
    }
    auto drawIcon = [&](Gdiplus::Image* img) {
        if (!img || img->GetLastStatus() != Gdiplus::Ok) return;
        QPainter* p = dc->GetPainter();
        if (!p) return;
        const int h = static_cast<int>(img->GetHeight());
        p->drawImage(QPoint(10, R.top + (R.Height() - h) / 2), img->GetQImage());
    };
    drawIcon(P->pIcon);
    if (P->bChecked && !m_strCheckImage.IsEmpty()) {
        if (!m_pCheckImage) m_pCheckImage = std::make_unique<Gdiplus::Image>(m_strCheckImage.GetString());
        drawIcon(m_pCheckImage.get());
    }
}

CWnd* CPngMenu::GetTrackingWindow() { return g_pTracking; }

CPngMenu* CPngMenu::GetTrackingMenu() { return g_pTracking ? g_pTracking->m_pMenu : nullptr; }

UINT CPngMenu::TrackPopupMenu(int x, int y, CWnd* owner)
{
    if (m_items.empty()) return 0;
    // The menu takes the mouse from the window that held it (a press that
    // opens a context menu sets the capture, and its release goes to the
    // menu): kept, it would hold every click after the menu, those on a
    // dialog that the menu's command opens among them.
    if (!dynamic_cast<CPngMenuWnd*>(owner) && ::GetCapture()) ::ReleaseCapture();
    QEventLoop loop;
    CPngMenuWnd wnd(this, &loop);
    if (!wnd.CreateWnd(nullptr, CRect(x, y, x + 1, y + 1), u"", false)) return 0;
    if (auto* parent = dynamic_cast<CPngMenuWnd*>(owner)) {
        wnd.m_pParentMenu = parent;
        wnd.m_nOpener = parent->m_nHot;
    }
    QWidget* w = wnd.GetWidget();
    QWidget* ownerWidget = owner && owner->GetWidget() ? owner->GetWidget()->window() : nullptr;
    w->setParent(ownerWidget, Qt::Popup | Qt::FramelessWindowHint);
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    {
        CClientDC dc(&wnd);
        const QRect room = screen ? screen->availableGeometry() : QRect();
        wnd.Layout(&dc, CSize(room.width(), room.height()));
    }
    // A menu that would run past the screen's edge opens above the point
    // (or as high as it fits) and to its left, as people expect of menus.
    if (screen) {
        const QRect room = screen->availableGeometry();
        const int cx = int(wnd.m_size.cx), cy = int(wnd.m_size.cy);
        if (y + cy > room.bottom() + 1)
            y = y - cy >= room.top() ? y - cy : std::max(room.top(), room.bottom() + 1 - cy);
        if (x + cx > room.right() + 1) x = std::max(room.left(), x - cx);
    }
    w->setGeometry(x, y, wnd.m_size.cx, wnd.m_size.cy);
    CPngMenuWnd* outer = g_pTracking;
    g_pTracking = &wnd;
    w->show();
    if (wnd.m_pLoop) loop.exec();
    g_pTracking = outer;
    const UINT chosen = wnd.m_nChosen;
    wnd.DestroyWindow();
    return chosen;
}

void UseMenuCheckPicture(CPngMenu& menu) { menu.m_strCheckImage = GetAppFolder() + u"img/menu-check.png"; }
