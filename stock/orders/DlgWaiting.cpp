/*
 * Shows one shared waiting box with a loading image, or a ring of dots in its place. ShowWaitBox
 * centres, shows and hides it through the holder, and OnInitDialog decides between image and dots.
 * The timer and the drawing of the dots serve only the second case, with m_nFrame carrying the
 * step from OnTimer to OnPaint.
 */
#include "orders/DlgWaiting.h"
#include "orders/TradeDialogHolder.h"

#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"

#include <QImage>

#include <algorithm>
#include <cmath>

BEGIN_MESSAGE_MAP(CDlgWaiting, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {
const DialogTemplate kWaitingTemplate{IDD_WAITING, 54, 54, u"", 8, false, {}};
RAVN5_DIALOG_TEMPLATE(kWaitingTemplate);
CTradeDialogHolder<CDlgWaiting> g_waitBox(IDD_WAITING);
constexpr UINT_PTR kWaitingTimerStep = 7;
constexpr int kWaitingDots = 8;
} // namespace

CDlgWaiting::CDlgWaiting(CWnd* pParent) : CDialog(IDD_WAITING, pParent), m_pGif(std::make_unique<CGifImage>()) {}

CDlgWaiting::~CDlgWaiting() { m_pGif->Release(); }

BOOL CDlgWaiting::OnInitDialog()
{
    CDialog::OnInitDialog();
    MoveWindow(0, 0, 80, 80, FALSE);
    // The image's window is made from the loaded image (loading drops any
    // window it had), so the file comes first; the window then covers the
    // box and steps its own frames.
    const BOOL shown = m_pGif->LoadImageFile(GetAppFolder() + u"img/loading.gif") && m_pGif->Create(this, 0, 0, 80, 80);
    // A failed load skips Create, and either failure turns the dots on; the image's window, if
    // there is one, is then hidden so that it does not cover them.
    m_bStandIn = shown ? 0 : 1;
    if (m_bStandIn) {
        if (m_pGif->GetSafeHwnd()) m_pGif->ShowWindow(SW_HIDE);
        SetTimer(kWaitingTimerStep, 100);
    }
    return TRUE;
}

void CDlgWaiting::OnTimer(UINT_PTR id)
{
    if (id != kWaitingTimerStep || !IsWindowVisible()) return;
    // Eight steps at 100 ms make one turn in 0.8 seconds; a hidden box stands still and goes on
    // from the same dot.
    m_nFrame = (m_nFrame + 1) % kWaitingDots;
    Invalidate(FALSE);
}

void CDlgWaiting::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    // The image window covers the box; without the image the dots.
    mem.FillSolidRect(&rc, 0xFFFFFF);
    if (!m_bStandIn) return;
    const int cx = rc.Width() / 2, cy = rc.Height() / 2, ring = 24, dot = 5;
    for (int i = 0; i < kWaitingDots; ++i) {
        // Dot 0 is at the top and the rest follow clockwise: in an 80 by 80 area dot 2 comes to x
        // 64, y 40.
        const double a = 6.283185307179586 * i / kWaitingDots;
        const int x = cx + static_cast<int>(std::lround(ring * std::sin(a)));
        const int y = cy - static_cast<int>(std::lround(ring * std::cos(a)));
        // The current dot darkest, the ones behind it fading.
        const int behind = (m_nFrame - i + kWaitingDots) % kWaitingDots;
        // Two steps behind gives 0x40 + 0x40 = 0x80; from five behind on the cap 0xD8 holds, so
        // the last dots still show on white.
        const int shade = std::min(0xD8, 0x40 + behind * 0x20);
        const COLORREF colour = RGB(shade, shade, std::min(0xFF, shade + 0x30));
        CBrush brush;
        brush.CreateSolidBrush(colour);
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, colour);
        CBrush* oldBrush = mem.SelectObject(&brush);
        CPen* oldPen = mem.SelectObject(&pen);
        mem.Ellipse(x - dot, y - dot, x + dot, y + dot);
        mem.SelectObject(oldPen);
        mem.SelectObject(oldBrush);
    }
}

CDlgWaiting* GetWaitBox() { return g_waitBox.Get(); }

CDlgWaiting* FindWaitBox() { return g_waitBox.Find(); }

void ShowWaitBox(bool show, CWnd* owner)
{
    CDlgWaiting* box = show ? GetWaitBox() : FindWaitBox();
    if (!box) return;
    if (show) {
        if (owner && owner->GetSafeHwnd()) {
            CRect around, own;
            owner->GetWindowRect(&around);
            box->GetWindowRect(&own);
            // An owner at left 100 and 800 wide puts the 80 wide box at 100 + 360 = 460. Without
            // an owner the box stays where it is.
            box->MoveWindow(around.left + (around.Width() - own.Width()) / 2,
                            around.top + (around.Height() - own.Height()) / 2, own.Width(), own.Height(), FALSE);
        }
        box->ShowWindow(SW_SHOW);
    } else {
        box->ShowWindow(SW_HIDE);
    }
}

void DestroyWaitBox() { g_waitBox.Destroy(); }
