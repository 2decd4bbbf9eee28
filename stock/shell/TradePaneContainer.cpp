// The trade pane container: where the positions panel lives, decided by the
// requests of its one message.
#include "shell/TradePaneContainer.h"
#include "shell/ShellState.h"

#include "core/UserUsageHabit.h"
#include "shell/MainView.h"
#include "tradesession/GoldTraderDlg.h"
#include "widgets/MemDCLy.h"
#include "win/SysColors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The container of the main view (one main view per process; it lives as
// long as the view): a window's own pointer, cleared when it goes.
#define g_pPaneManager (ShellState().pPaneManager)

TradePaneFactory& PaneFactory()
{
    static TradePaneFactory s_factory;
    return s_factory;
}

} // namespace

void SetTradePaneFactory(TradePaneFactory factory) { PaneFactory() = std::move(factory); }
bool HasTradePaneFactory() { return static_cast<bool>(PaneFactory()); }

void KeepWindowOnScreen(CWnd* pWnd)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w) return;
    const QRect frame = w->frameGeometry();
    for (QScreen* s : QGuiApplication::screens()) {
        // Enough of the header shows on a screen for the user to take hold of it.
        const QRect shown = s->availableGeometry().intersected(frame);
        if (shown.width() >= 30 && shown.height() >= 10) return;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    const QRect area = primary->availableGeometry();
    const int x = area.left() + std::max(0, (area.width() - frame.width()) / 2);
    const int y = area.top() + std::max(0, (area.height() - frame.height()) / 2);
    w->move(x, y);
}

BEGIN_MESSAGE_MAP(CPaneManager, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_TRADE_PANE_CONTAINER, OnContainerRequest)
END_MESSAGE_MAP()

CPaneManager::CPaneManager() { g_pPaneManager = this; }

CPaneManager::~CPaneManager()
{
    DestroyWindow();
    if (g_pPaneManager == this) g_pPaneManager = nullptr;
}

CPaneManager* CPaneManager::GetInstance() { return g_pPaneManager; }

BOOL CPaneManager::Create(const RECT& rect, CWnd* pParent)
{
    if (!CreateWnd(pParent, rect, u"", false, 1)) return FALSE;
    if (PaneFactory()) {
        m_pCreatedPane = PaneFactory()(this);
        if (m_pCreatedPane && m_pCreatedPane->GetSafeHwnd()) {
            CRect rc;
            GetClientRect(&rc);
            m_pCreatedPane->MoveWindow(rc, TRUE);
        }
    }
    return TRUE;
}

void CPaneManager::NotifyPane(int state)
{
    if (m_pDockPane && m_pDockPane->GetSafeHwnd())
        m_pDockPane->PostMessage(WM_USER + 1, CHANGE_TRADE_PANE_MODE, static_cast<LPARAM>(state));
}

bool CPaneManager::FloatWndVisible() const
{
    const CDragWnd* w = GetFloatWnd();
    return w && w->GetSafeHwnd() && w->IsWindowVisible();
}

void CPaneManager::SetBand(int height)
{
    if (auto* view = dynamic_cast<CMainView*>(GetParent()))
        view->SetTradePaneHeight(height);
    else
        ShowWindow(height > 0 ? SW_SHOW : SW_HIDE);
}

LRESULT CPaneManager::OnPaneRequest(WPARAM request, LPARAM lParam)
{
    // The pane comes as its window handle: one that has gone since it was
    // posted finds no window.
    CWnd* pane = lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
    if (request != TRADE_PANE_RELAYOUT) {
        m_nPrevState = m_nState;
        m_nState = static_cast<int32_t>(request);
    }
    CDragWnd* floatWnd = GetFloatWnd();
    switch (request) {
    case TRADE_PANE_FLOAT: {
        const bool wasDocked = m_pDockPane != nullptr;
        NotifyPane(1);
        FloatPane(wasDocked ? nullptr : pane);
        // A panel shown again floating after it was closed is docked nowhere:
        // it is told as well, or it would still note itself closed and stay
        // away at the next start.
        CWnd* floated = floatWnd ? floatWnd->m_pPane : nullptr;
        if (!wasDocked && floated && floated->GetSafeHwnd())
            floated->PostMessage(WM_USER + 1, CHANGE_TRADE_PANE_MODE, 1);
        break;
    }
    case TRADE_PANE_DOCK:
        DockPane(pane);
        NotifyPane(2);
        break;
    case TRADE_PANE_CLOSE:
        if (floatWnd) floatWnd->m_bMayShow = 0;
        if (floatWnd && floatWnd->GetSafeHwnd() && floatWnd->IsWindowVisible()) {
            if (m_pDockPane) {
                NotifyPane(3);
            } else {
                // The floating panel closed by the user: remembered for the
                // next start of a logged-in session.
                CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
                CGoldTraderDlg* controller = GetGoldTraderDlg();
                if (habit->m_bClosePane != 1 && controller && controller->IsLoggedIn()) {
                    habit->m_bClosePane = 1;
                    SetUserSettingInt(u"IndentInfo", u"ClosePane", 1);
                }
                if (floatWnd->m_pPane) floatWnd->m_pPane->ShowWindow(SW_HIDE);
            }
            floatWnd->DetachPane();
        } else {
            NotifyPane(3);
            UndockPane();
        }
        break;
    case TRADE_PANE_RELAYOUT:
        if (FloatWndVisible()) floatWnd->ApplySkin();
        break;
    default: break;
    }
    if (FloatWndVisible()) {
        floatWnd->PostMessage(WM_SIZE, SIZE_RESTORED, 0);
        floatWnd->ApplySkin();
    }
    return 1;
}

void CPaneManager::FloatPane(CWnd* pPane)
{
    CDragWnd* floatWnd = GetFloatWnd();
    if (m_pDockPane) {
        if (floatWnd && floatWnd->GetSafeHwnd()) {
            CRect rc = m_rcFloat;
            if (rc.IsRectEmpty()) {
                // Nothing remembered yet: the user's stored floating size.
                const CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
                rc.SetRect(0, 0, habit->m_nFloatWidth, habit->m_nFloatHeight);
            }
            floatWnd->AttachPane(m_pDockPane, rc);
            floatWnd->m_bMayShow = 1;
            floatWnd->ShowWindow(SW_SHOW);
            KeepWindowOnScreen(floatWnd);
        }
        UndockPane();
    } else if (floatWnd && floatWnd->GetSafeHwnd() && pPane) {
        pPane->GetWindowRect(&m_rcFloat);
        floatWnd->MoveWindow(m_rcFloat, TRUE);
        floatWnd->AttachPane(pPane, m_rcFloat);
        floatWnd->m_bMayShow = 1;
        floatWnd->ShowWindow(SW_SHOW);
        KeepWindowOnScreen(floatWnd);
    }
}

void CPaneManager::DockPane(CWnd* pPane)
{
    if (!pPane || !pPane->GetSafeHwnd() || m_pDockPane) return;
    m_pDockPane = pPane;
    pPane->SetParent(this);
    pPane->ShowWindow(SW_SHOW);
    if (m_nPrevState != 2) pPane->GetWindowRect(&m_rcFloat);
    if (CDragWnd* floatWnd = GetFloatWnd()) {
        floatWnd->m_bMayShow = 0;
        if (floatWnd->GetSafeHwnd()) floatWnd->ShowWindow(SW_HIDE);
        floatWnd->DetachPane();
    }
    SetBand(DockedHeight());
    CRect rc;
    GetClientRect(&rc);
    pPane->MoveWindow(rc, TRUE);
}

int CPaneManager::DockedHeight()
{
    // The height the person last dragged the docked pane to (any session),
    // as far as the view leaves its charts the room a drag leaves them.
    const int stored = GetUserSettingInt(u"IndentInfo", u"DockHeight", 0);
    if (stored > 0) {
        int most = stored;
        if (CWnd* view = GetParent()) {
            CRect rc;
            view->GetClientRect(&rc);
            if (rc.Height() > 0) most = std::max(kMinDockedHeight, rc.Height() - 102);
        }
        m_nHeight = std::clamp(stored, kMinDockedHeight, most);
    }
    return m_nHeight > 0 ? m_nHeight : kDefaultTradePaneHeight;
}

void CPaneManager::UndockPane()
{
    // Without a docked pane the band is taken away all the same: a closed
    // or floating state never keeps an empty band.
    m_pDockPane = nullptr;
    SetBand(0);
}

CSize CPaneManager::GetFloatFrameExtra() const
{
    const CDragWnd* w = GetFloatWnd();
    if (!w || !w->GetSafeHwnd()) return CSize(0, 0);
    CRect outer, client;
    w->GetWindowRect(&outer);
    w->GetClientRect(&client);
    return CSize(outer.Width() - client.Width(), outer.Height() - client.Height() + kDragWndHeader);
}

void CPaneManager::OnSize(UINT, int cx, int cy)
{
    if (m_pDockPane && m_pDockPane->GetSafeHwnd()) m_pDockPane->MoveWindow(0, 0, cx, cy, TRUE);
}

void CPaneManager::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(0, 0, 0));
    mem.FillSolidRect(rc.left, rc.top, rc.Width(), 5, GetSysColor(COLOR_BTNFACE));
    mem.FillSolidRect(rc.left, rc.top, rc.Width(), 1, RGB(105, 105, 105));
    mem.FillSolidRect(rc.left, rc.top + 1, rc.Width(), 1, RGB(255, 255, 255));
}
