/*
 * Implements a child window that is also a leaf of a layout tree: it paints its frame, places its
 * close button and turns clicks, commands and Escape into requests posted to its parent. It never
 * splits, closes or maximises itself on a click; the handlers post a code with the view's own
 * pointer, and the maximised flag is set here only from a record in RestoreLayout, which then
 * refreshes buttons and geometry. All views share the active-view pointer and one close bitmap.
 * The bitmap has to be loaded before a view updates its buttons in the dark skin, or the close
 * strip stays empty.
 */
#include "shell/BusinessWnd.h"
#include "shell/ShellState.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "shell/ShellHost.h"
#include "widgets/MemDCLy.h"
#include "win/Input.h"
#include "win/Sync.h"

#include <algorithm>
#include <cstring>

namespace {
// Reads like a variable but reaches through ShellState() each time, so the assignments below
// change the one shared pointer and not a local copy.
#define g_pActiveView (ShellState().pActiveView)
// Stays: bitmap 136 of the shipped pictures, loaded once and shared by every view.
CBitmap* g_pCloseBitmap = nullptr;
constexpr UINT IDB_PANE_CLOSE = 136;
constexpr DWORD kRefreshIntervalMs = 5000;

// The close button paints its frame over a blank memory picture, so the
// strip's magenta key would come out black (a black square on the white
// skin's ground, an invisible one on the black). The strip is therefore
// handed to it with the key already filled by the pane's ground.
void KeyOntoGround(CBitmap& out, CBitmap* strip, COLORREF ground)
{
    // Emptied first, so an early return leaves no strip at all and not the one of the previous
    // skin; it also frees the object for CreateCompatibleBitmap below.
    out.DeleteObject();
    if (!strip || !strip->GetSafeHandle()) return;
    BITMAP bm{};
    strip->GetBitmap(&bm);
    CDC src, dst;
    if (!src.CreateCompatibleDC(nullptr) || !dst.CreateCompatibleDC(nullptr) ||
        !out.CreateCompatibleBitmap(&src, bm.bmWidth, bm.bmHeight))
        return;
    CBitmap* oldSrc = src.SelectObject(strip);
    CBitmap* oldDst = dst.SelectObject(&out);
    // The ground goes down first and the blit then skips the magenta pixels, so the ground shows
    // through exactly where the key was.
    dst.FillSolidRect(0, 0, bm.bmWidth, bm.bmHeight, ground);
    dst.TransparentBlt(0, 0, bm.bmWidth, bm.bmHeight, &src, 0, 0, bm.bmWidth, bm.bmHeight, RGB(255, 0, 255));
    // Both bitmaps leave their contexts before these are destroyed, so the caller can use or
    // delete them afterwards.
    if (oldDst) dst.SelectObject(oldDst);
    if (oldSrc) src.SelectObject(oldSrc);
}
} // namespace

// The command range starts at 33229 - 1 = 33228, which is ID_PANE_TO_BOARD, and ends at 33421.
// WM_PANE_REQUEST has two uses: arriving here it is the message number given to the maximise
// button in OnCreate, posted to the parent it is a layout request.
BEGIN_MESSAGE_MAP(CBusinessWnd, CWnd)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_SETFOCUS, OnFocusChange)
ON_MESSAGE(WM_KILLFOCUS, OnFocusChange)
ON_MESSAGE(WM_PANE_REQUEST, OnMaxButton)
ON_MESSAGE(WM_PANE_CLOSE_BUTTON, OnCloseButton)
ON_MESSAGE(WM_USER + 1, OnChange)
ON_COMMAND_RANGE(ID_PANE_BOARD_HERE - 1, ID_VIEW_PARENT_LAST, OnPaneCommand)
END_MESSAGE_MAP()

CBusinessWnd::CBusinessWnd()
{
    m_fontTitle.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS,
                           u"宋体");
    m_dwLastRefresh = GetTickCount();
}

// The shared pointer and the layout manager let go of the view before its window goes. Derived
// parts are already destroyed at this point, so virtual calls made during DestroyWindow resolve to
// this class.
CBusinessWnd::~CBusinessWnd()
{
    if (g_pActiveView == this) g_pActiveView = nullptr;
    CLayoutManager::ForgetEverywhere(this);
    DestroyWindow();
}

BOOL CBusinessWnd::CreateView(CWnd* pParent, const RECT& rc, UINT nId)
{
    SetDlgCtrlID(nId);
    if (!CreateWnd(pParent, rc)) return FALSE;
    // Set again so that nId is the final id even if CreateWnd assigns one of its own.
    SetDlgCtrlID(nId);
    return TRUE;
}

std::vector<LayoutRecord>& CBusinessWnd::History()
{
    // Made on first use, so asking through this method allocates; HasHistory answers without doing
    // so.
    if (!m_pHistory) m_pHistory = std::make_unique<std::vector<LayoutRecord>>();
    return *m_pHistory;
}

// ---- tree node ------------------------------------------------------------

void CBusinessWnd::Arrange()
{
    if (!GetSafeHwnd()) return;
    // A maximised pane covers the parent's whole client area and leaves rect untouched, so that
    // the next Arrange after a restore returns it to its place in the tree.
    if (m_bMaximised && GetParent()) {
        CRect rc;
        GetParent()->GetClientRect(&rc);
        MoveWindow(rc, TRUE);
        return;
    }
    MoveWindow(rect, TRUE);
}

// The result tells whether there is a window to show, not whether it was visible before.
int CBusinessWnd::Show(int nCmdShow)
{
    if (!GetSafeHwnd()) return 0;
    ShowWindow(nCmdShow);
    return 1;
}

int CBusinessWnd::GetSerializedSize()
{
    // SaveLayout is virtual, so a derived view's longer record is measured too. The sum must stay
    // equal to what Serialize returns: one leading byte plus the record, counted as at least the
    // base size.
    LayoutRecord r = SaveLayout();
    return r ? 1 + std::max(r->nTotalSize, kLayoutBaseSize) : 0;
}

int CBusinessWnd::Serialize(uint8_t* pOut, int* pId)
{
    LayoutRecord r = SaveLayout();
    if (!r || !pOut || !pId) return 0;
    // The record takes the counter's value and moves it on: with *pId at 7 it gets 7 and the next
    // node gets 8. A failure above leaves the counter alone. pOut must have room for
    // GetSerializedSize() bytes.
    r->nId = (*pId)++;
    const int n = std::max(r->nTotalSize, kLayoutBaseSize);
    pOut[0] = 1;
    std::memcpy(pOut + 1, r.get(), static_cast<size_t>(n));
    return 1 + n;
}

int CBusinessWnd::Activate()
{
    if (!GetSafeHwnd()) return 0;
    SetActive(this);
    return 1;
}

CTreeNode* CBusinessWnd::HitTest(int x, int y) { return rect.PtInRect(CPoint(x, y)) ? this : nullptr; }

// ---- view -----------------------------------------------------------------

LayoutRecord CBusinessWnd::SaveLayout()
{
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_PANE, kLayoutBaseSize);
    r->bMaximised = m_bMaximised;
    r->bLinkage = m_bLinkage;
    return r;
}

void CBusinessWnd::RestoreLayout(const tagBusinessWndLayout* pRecord)
{
    if (!pRecord) return;
    tagBusinessWndLayout base{};
    // A short base part restores as if the missing bytes were 0.
    const int32_t nBase = std::clamp(pRecord->nBaseSize, 0, kLayoutBaseSize);
    // At least 12 bytes are read whatever the record claims, and the surplus is cleared on the
    // next line: a size of 8 copies 12 bytes and zeroes bytes 8 to 11, a negative size counts as 0
    // and zeroes all 12.
    std::memcpy(&base, pRecord, static_cast<size_t>(nBase < 12 ? 12 : nBase));
    if (nBase < 12) std::memset(reinterpret_cast<uint8_t*>(&base) + nBase, 0, static_cast<size_t>(12 - nBase));
    m_bMaximised = base.bMaximised ? 1 : 0;
    m_bLinkage = base.bLinkage ? 1 : 0;
    // Follows the flags because the button picture depends on m_bMaximised. Without a window both
    // calls return at once, so a record may be restored before creation; OnCreate then picks the
    // flags up.
    UpdateTitleButtons();
    Arrange();
}

int CBusinessWnd::CanRefresh()
{
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // gives 512 ms. A result of 1 uses up the turn, so this must not be called just to look.
    if (now - m_dwLastRefresh < kRefreshIntervalMs) return 0;
    m_dwLastRefresh = now;
    return 1;
}

// Has to run again after a change of skin or of m_bMaximised, as colours, close strip and maximise
// picture are all chosen here and then kept by the buttons.
void CBusinessWnd::UpdateTitleButtons()
{
    if (!GetSafeHwnd()) return;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    CColorManager* cm = CColorManager::GetInstance();
    if (white) {
        KeyOntoGround(m_bmpCloseOnGround, cm->GetSkinBitmap(16), cm->GetColor(0));
        m_btnMax.m_crText = 0x000000;
        m_btnMax.m_crTextDisabled = 0x000000;
        m_btnMax.m_crBack = 0xFFFFFF;
        m_btnMax.m_crPressedBack = 0xF5F5F5;
        m_btnMax.m_crArrowFill = 0x000000;
        m_btnMax.m_crArrowFrame = 0x646464;
        // The old brush is deleted first because a GDI object can hold only one handle at a time.
        // Colours are in COLORREF order, blue highest: 0xCBC4B9 is red 0xB9, green 0xC4, blue
        // 0xCB.
        m_btnMax.m_brFrame.DeleteObject();
        m_btnMax.m_brFrame.CreateSolidBrush(0xCBC4B9);
    } else {
        KeyOntoGround(m_bmpCloseOnGround, g_pCloseBitmap, cm->GetColor(0));
        m_btnMax.m_crText = 0xFFFFFF;
        m_btnMax.m_crTextDisabled = 0xFFFFFF;
        m_btnMax.m_crBack = 0x1A1A1A;
        m_btnMax.m_crPressedBack = 0x141414;
        m_btnMax.m_crArrowFill = 0xFFFFFF;
        m_btnMax.m_crArrowFrame = 0xC8C8C8;
        m_btnMax.m_brFrame.DeleteObject();
        m_btnMax.m_brFrame.CreateSolidBrush(0x4C4C4C);
    }
    // Both skins' strips hold three 8x8 frames (normal, hover, pressed)
    // stacked: the button slices them by the whole strip's size.
    SetSkinButtonStrip(m_btnClose, &m_bmpCloseOnGround);
    m_btnClose.m_bFourState = 0;
    const CString folder = CConfig::GetInstance()->GetSkinImageFolder();
    m_btnMax.m_image.SetImage(folder + (m_bMaximised ? u"BusinessWnd_Restore.png" : u"BusinessWnd_Max.png"), 2, 0,
                              u"PNG");
    m_btnMax.Invalidate(FALSE);
    m_btnClose.Invalidate(FALSE);
}

CBusinessWnd* CBusinessWnd::GetActive() { return g_pActiveView; }

CBusinessWnd* CBusinessWnd::SetActive(CBusinessWnd* pView)
{
    CBusinessWnd* old = g_pActiveView;
    // Activating the active view again does nothing, except for a chart, which goes through the
    // whole path and notifies the main view each time.
    if (pView && pView == old && pView->GetViewType() != VIEW_KIND_CHART) return old;
    // Moved before any focus change or repaint, since OnPaint compares itself with this pointer to
    // choose the border colour. A null view only clears it.
    g_pActiveView = pView;
    if (!pView) return old;
    if (old && old != pView && old->GetSafeHwnd()) old->Invalidate(FALSE);
    if (pView->GetSafeHwnd()) {
        // A press inside the view has already put the keyboard where the
        // person clicked (the list, a tile's lot box): it stays there.
        if (!HasFocusWithin(pView)) pView->SetFocus();
        pView->Invalidate(FALSE);
        if (CMainView* mv = CMainView::GetMainView()) {
            mv->OnActiveViewChanged(pView);
            // The frame's commands that depend on the kind of view in use
            // (the board's column editor) follow a change of kind.
            if (IShellHost* host = GetShellHost(); host && (!old || old->GetViewType() != pView->GetViewType()))
                host->RefreshCommandBars();
        }
    }
    return old;
}

void CBusinessWnd::LoadSharedResources()
{
    // Repeated calls keep the bitmap already there; only ReleaseSharedResources makes a new load
    // possible.
    if (g_pCloseBitmap) return;
    g_pCloseBitmap = new CBitmap;
    LoadBitmapResource(*g_pCloseBitmap, IDB_PANE_CLOSE);
}

void CBusinessWnd::ReleaseSharedResources()
{
    delete g_pCloseBitmap;
    // With null here a later button update gets an empty strip and does not touch the deleted
    // bitmap.
    g_pCloseBitmap = nullptr;
}

// Posted, not sent, so the calling handler finishes before the parent acts on a request such as
// PANE_CLOSE. The pointer travels as a CBusinessWnd*; with two base classes the receiver must cast
// it back to that type and not directly to CTreeNode*.
void CBusinessWnd::PostPaneRequest(int nCode)
{
    if (CWnd* p = GetParent())
        ::PostMessageW(p->GetSafeHwnd(), WM_PANE_REQUEST, static_cast<WPARAM>(nCode), reinterpret_cast<LPARAM>(this));
}

// ---- messages -------------------------------------------------------------

LRESULT CBusinessWnd::OnCreate(WPARAM, LPARAM)
{
    // Created with an empty rectangle, and nothing in this class moves it later; OnSize places
    // only the close button.
    m_btnMax.Create(u"", CRect(), this, IDC_PANE_MAX_BUTTON, WM_PANE_REQUEST);
    m_btnMax.m_image.SetImage(GetImageFolder(0) + u"kline-btn-list.png", 2, 0, u"PNG");
    m_btnClose.Create(u"", m_rcTitleBtn[1], this, IDC_PANE_CLOSE_BUTTON, WM_PANE_CLOSE_BUTTON);
    m_btnClose.m_pImage = g_pCloseBitmap;
    m_btnClose.m_nImageWidth = 12;
    m_btnClose.m_nImageHeight = 12;
    m_btnClose.ShowWindow(SW_HIDE);
    // Comes last because it needs both buttons, and it replaces the picture just given to m_btnMax
    // with the one for the current state.
    UpdateTitleButtons();
    return 0;
}

void CBusinessWnd::OnSize(UINT, int cx, int)
{
    // A size message may come before OnCreate has made the buttons.
    if (!m_btnClose.GetSafeHwnd()) return;
    if (m_bCloseBtn) {
        // A 14 by 14 square, 4 pixels from the right edge: a width of 200 gives 182 to 196.
        // OnMouseMove tests the same rectangle, so it is emptied when the button is hidden.
        m_rcTitleBtn[1] = CRect(cx - 18, 1, cx - 4, 15);
        m_btnClose.MoveWindow(m_rcTitleBtn[1]);
        m_btnClose.ShowWindow(SW_SHOW);
    } else {
        m_rcTitleBtn[1] = CRect();
        m_btnClose.ShowWindow(SW_HIDE);
    }
}

void CBusinessWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    if (m_bDrawBorder) {
        // The highlighted border needs both the active view and m_bActiveFrame, which is 0 by
        // default.
        const bool active = g_pActiveView == this && m_bActiveFrame;
        // An empty pane shows the skin's ground; entry 3 is the title text's
        // colour (light grey in the black skin) and stood out as a grey block.
        CBrush fill(cm->GetColor(0));
        CPen pen(PS_SOLID, 1, cm->GetColor(active ? 5 : 4));
        CBrush* oldBrush = mem.SelectObject(&fill);
        CPen* oldPen = mem.SelectObject(&pen);
        mem.Rectangle(&rc);
        // The old pen and brush go back before the local ones are destroyed at the end of the
        // block.
        mem.SelectObject(oldPen);
        mem.SelectObject(oldBrush);
    }
    // Drawn after the frame so that the marker lies on top: two filled boxes and a line along the
    // first one's bottom edge to m_nDropEnd.
    if (m_bDropShow && GetViewType() == VIEW_KIND_BOARD) {
        mem.FillSolidRect(&m_rcDropMark[0], cm->GetColor(92));
        mem.FillSolidRect(&m_rcDropMark[1], cm->GetColor(92));
        CPen pen(PS_SOLID, 1, cm->GetColor(168));
        CPen* oldPen = mem.SelectObject(&pen);
        mem.MoveTo(m_rcDropMark[0].left, m_rcDropMark[0].bottom);
        mem.LineTo(m_nDropEnd, m_rcDropMark[0].bottom);
        mem.SelectObject(oldPen);
    }
}

void CBusinessWnd::OnDestroy()
{
    // Covers a window destroyed while its object lives on; the destructor covers the other order.
    if (g_pActiveView == this) g_pActiveView = nullptr;
}

void CBusinessWnd::OnMouseMove(UINT, CPoint point)
{
    // A leave request is used up by one WM_MOUSELEAVE. PreTranslate clears the flag on that
    // message, and the next move asks again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
        TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    int hot = -1;
    for (int i = 0; i < 2; ++i)
        if (m_rcTitleBtn[i].PtInRect(point)) {
            hot = i;
            break;
        }
    if (hot != m_nHotBtn) {
        m_nHotBtn = hot;
        Invalidate(FALSE);
    }
}

LRESULT CBusinessWnd::OnFocusChange(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    return 0;
}

LRESULT CBusinessWnd::OnMaxButton(WPARAM, LPARAM)
{
    // The flag is only read here; it is not flipped when the request is posted.
    PostPaneRequest(m_bMaximised ? PANE_RESTORE : PANE_MAXIMISE);
    return 0;
}

LRESULT CBusinessWnd::OnCloseButton(WPARAM, LPARAM)
{
    PostPaneRequest(PANE_CLOSE);
    return 0;
}

LRESULT CBusinessWnd::OnChange(WPARAM wParam, LPARAM)
{
    if (wParam == CHANGE_REPAINT_ERASE) Invalidate(TRUE);
    return 1;
}

void CBusinessWnd::OnPaneCommand(UINT id)
{
    switch (id) {
    case ID_PANE_CLOSE: PostPaneRequest(PANE_CLOSE); break;
    case ID_PANE_SPLIT_HORZ: PostPaneRequest(PANE_SPLIT_HORZ); break;
    case ID_PANE_SPLIT_VERT: PostPaneRequest(PANE_SPLIT_VERT); break;
    case ID_PANE_BOARD_HERE: PostPaneRequest(PANE_SHOW_BOARD_HERE); break;
    case ID_PANE_CHART_KLINE: PostPaneRequest(PANE_CHART_KLINE); break;
    case ID_PANE_CHART_FENSHI: PostPaneRequest(PANE_CHART_FENSHI); break;
    case ID_PANE_CHART_TICK: PostPaneRequest(PANE_CHART_TICK); break;
    case ID_PANE_TO_BOARD:
        if (GetViewType() == VIEW_KIND_BOARD)
            PostMessage(WM_BOARD_SHOW_GRID, 0, 0);
        else
            PostPaneRequest(PANE_SWITCH_TO_BOARD);
        break;
    case ID_VIEW_TO_MAINVIEW:
        if (CMainView* mv = CMainView::GetMainView()) mv->PostMessage(WM_COMMAND, ID_VIEW_TO_MAINVIEW, 0);
        break;
    case ID_VIEW_NOTHING: break;
    default:
        // The mapped range also holds ids that nobody here handles: 33300 is dropped, while 33418
        // to 33421 go on to the parent.
        if (id >= ID_VIEW_PARENT_FIRST && id <= ID_VIEW_PARENT_LAST && GetParent())
            GetParent()->PostMessage(WM_COMMAND, id, 0);
        break;
    }
}

void CBusinessWnd::PreTranslate(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) PostPaneRequest(PANE_GO_BACK);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (m_nHotBtn >= 0) m_bPressed = 1;
        break;
    case WM_LBUTTONUP:
        if (m_bPressed && m_nHotBtn >= 0) {
            if (m_nHotBtn == 0)
                PostPaneRequest(m_bMaximised ? PANE_RESTORE : PANE_MAXIMISE);
            else
                PostPaneRequest(PANE_CLOSE);
            Invalidate(FALSE);
            m_bPressed = 0;
        }
        break;
    case WM_MOUSELEAVE:
        m_nHotBtn = -1;
        m_bPressed = 0;
        m_bTracking = 0;
        Invalidate(FALSE);
        break;
    default: break;
    }
    (void)lParam;
}

LRESULT CBusinessWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs ahead of the message map and returns nothing, so it can react to a message but not
    // swallow it.
    PreTranslate(message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}
