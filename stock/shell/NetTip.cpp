/*
 * Shows the state of the quote, second and trade connections in a small translucent popup.
 * Connection changes reach OnChange as window messages; it starts or clears a counter per
 * connection, and the dots timer advances the counters and rebuilds the texts that OnPaint draws.
 * The states themselves stay in CState and are read afresh each time. A second timer hides the tip
 * once everything is up. The single tip is made by GetInstance, lives in the shell state and ends
 * with Destroy.
 */
#include "shell/NetTip.h"
#include "shell/ShellState.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "shell/ChromeDraw.h"
#include "shell/MainFrm.h"
#include "tradesession/GoldTraderDlg.h"
#include "widgets/MemDCLy.h"
#include "win/PopupWindow.h"

#include <QWidget>

#include <memory>

namespace {
// A window of the frame, ended with the login windows (Destroy) or the context.
#define g_pNetTip (ShellState().pNetTip)
constexpr UINT IDC_NET_TIP_CLOSE = 20001;
constexpr UINT IDB_NET_TIP_CLOSE = 440;
constexpr UINT IDS_SOURCE1_UP = 50273, IDS_SOURCE1_DOWN = 50274, IDS_SOURCE2_UP = 50275, IDS_SOURCE2_DOWN = 50276,
               IDS_TRADE_UP = 50217, IDS_TRADE_DOWN = 50272;

bool NetTipSourceUp(int state) { return state == 1 || state == 3; }

// Counters 0 and 1 give no dots, 2 gives one, 3 gives two and 4 gives three.
CString Dots(int counter) { return counter >= 2 ? CString(u"...").Left(counter - 1) : CString(); }

// 0 when up; a down connection starts at 1 and keeps its running value.
void FollowCounter(int& counter, bool up)
{
    if (up)
        counter = 0;
    else if (counter == 0)
        counter = 1;
}
} // namespace

// A frame with right edge 1200 and bottom edge 800 gives a tip from (705, 657) to (885, 765). When
// the result is false, tipRect is left as it was.
bool NetTipPlacement(const CRect& frameRect, CRect& tipRect)
{
    if (frameRect.Width() <= 180 || frameRect.Height() <= 108) return false;
    tipRect.SetRect(frameRect.right - 495, frameRect.bottom - 143, frameRect.right - 495 + 180,
                    frameRect.bottom - 143 + 108);
    return true;
}

bool QuoteSourceUp() { return NetTipSourceUp(CState::GetInstance()->m_nQuoteServerState.load()); }

bool SecondSourcePresent() { return CDataInterface::GetInstance()->m_pHistory != nullptr; }

bool SecondSourceUp() { return NetTipSourceUp(CState::GetInstance()->m_nHistoryServerState.load()); }

BEGIN_MESSAGE_MAP(CDlgNetTip, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_NET_TIP_CLOSE, OnCloseButton)
ON_MESSAGE(WM_USER + 1, OnChange)
END_MESSAGE_MAP()

CDlgNetTip::CDlgNetTip() { m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体"); }

// The window ends here, while the font and bitmap its handlers use still exist; members are
// destroyed only after this body.
CDlgNetTip::~CDlgNetTip()
{
    DestroyWindow();
}

// The tip is stored only after its window was made, so a failed attempt leaves nothing behind and
// the next call tries again. The shell state keeps ownership, so a returned pointer is dead after
// Destroy.
CDlgNetTip* CDlgNetTip::GetInstance()
{
    if (!g_pNetTip) {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        if (!frame || !frame->GetSafeHwnd()) return nullptr;
        auto tip = std::make_unique<CDlgNetTip>();
        if (!tip->CreateTip(frame)) return nullptr;
        g_pNetTip = std::move(tip);
    }
    return g_pNetTip.get();
}

void CDlgNetTip::Destroy() { g_pNetTip.reset(); }

void CDlgNetTip::HideWithFrame()
{
    // Reads the slot directly, since GetInstance would create a tip just to hide it.
    CDlgNetTip* tip = g_pNetTip.get();
    if (!tip || !tip->GetSafeHwnd()) return;
    tip->ShowWindow(SW_HIDE);
    tip->KillTimer(TIMER_NET_TIP_DOTS);
    tip->KillTimer(TIMER_NET_TIP_HIDE);
}

BOOL CDlgNetTip::CreateTip(CWnd* pFrame)
{
    m_pFrame = pFrame;
    if (!CreateWnd(nullptr, CRect(0, 0, 500, 36), u"", false)) return FALSE;
    MakeToolPopup(this);
    // With LWA_ALPHA alone the colour key has no effect; the whole window is drawn at 200 of 255
    // opacity.
    SetLayeredWindowAttributes(this, RGB(255, 0, 255), 200, LWA_ALPHA);
    LoadBitmapResource(m_bmpClose, IDB_NET_TIP_CLOSE);
    // Starts with no size: OnSize places it and shows it once the tip is large enough.
    m_btnClose.Create(u"", CRect(0, 0, 0, 0), this, IDC_NET_TIP_CLOSE, WM_NET_TIP_CLOSE);
    m_btnClose.m_pImage = &m_bmpClose;
    const CSize size = BitmapSize(&m_bmpClose);
    m_btnClose.m_nImageWidth = size.cx;
    m_btnClose.m_nImageHeight = size.cy;
    m_btnClose.m_bFourState = 0;
    // Needs the window handle, so it follows CreateWnd; changes then arrive as WM_USER + 1.
    CState::GetInstance()->AddObserver(GetSafeHwnd());
    return TRUE;
}

// A missing second source does not hold this back. The trade link only needs a nonzero state here;
// the login that UpdateLines also looks at plays no part.
bool CDlgNetTip::AllUp()
{
    return CState::GetInstance()->m_nTradeServerState.load() != 0 && QuoteSourceUp() &&
        (!SecondSourcePresent() || SecondSourceUp());
}

// bKeep matters only when hiding: it delays the hide by five seconds instead of hiding at once. A
// hide request is ignored while the quote source is down, so that warning stays up.
void CDlgNetTip::Show(bool bShow, bool bKeep)
{
    if (bShow) {
        if (m_pFrame && m_pFrame->GetWidget() && m_pFrame->GetWidget()->isMinimized()) return;
        // Nor over the login window: a hover the bar heard as its frame was
        // being hidden tells of a frame no longer shown.
        if (m_pFrame && m_pFrame->GetSafeHwnd() && !m_pFrame->IsWindowVisible()) return;
        if (!GetSafeHwnd()) return;
        UpdateLines();
        // Shown without being activated, so the keyboard focus stays where the user is working.
        ShowWindow(SW_SHOWNA);
        // A hide still pending from an earlier call would otherwise take the tip away while it is
        // wanted.
        KillTimer(TIMER_NET_TIP_HIDE);
        SetTimer(TIMER_NET_TIP_DOTS, 500);
        return;
    }
    if (!QuoteSourceUp()) return;
    if (bKeep) {
        SetTimer(TIMER_NET_TIP_HIDE, 5000);
    } else {
        ShowWindow(SW_HIDE);
        KillTimer(TIMER_NET_TIP_DOTS);
    }
}

void CDlgNetTip::UpdateLines()
{
    CState* st = CState::GetInstance();
    m_strLine[0] = QuoteSourceUp() ? LoadLangText(IDS_SOURCE1_UP) : LoadLangText(IDS_SOURCE1_DOWN) + Dots(m_nDots[0]);
    if (!SecondSourcePresent())
        m_strLine[1].Empty();
    else
        m_strLine[1] = SecondSourceUp() ? LoadLangText(IDS_SOURCE2_UP) : LoadLangText(IDS_SOURCE2_DOWN) + Dots(m_nDots[1]);
    CGoldTraderDlg* c = GetGoldTraderDlg();
    // Without a trade window the server state decides alone; with one, the user must also be
    // logged in.
    const bool tradeUp = st->m_nTradeServerState.load() != 0 && (!c || !c->GetSafeHwnd() || c->IsLoggedIn());
    m_strLine[2] = LoadLangText(tradeUp ? IDS_TRADE_UP : IDS_TRADE_DOWN);
    Invalidate(FALSE);
}

LRESULT CDlgNetTip::OnCloseButton(WPARAM, LPARAM)
{
    ShowWindow(SW_HIDE);
    return 0;
}

// Updates the counters but not the texts, which follow at the next dots tick. While the frame is
// hidden the tip is hidden too and the counters stay as they are.
LRESULT CDlgNetTip::OnChange(WPARAM code, LPARAM)
{
    if (code != 18 && code != 21) return 0;
    if (!CConfig::GetInstance()->m_bLoginRecorded) return 0;
    if (m_pFrame && m_pFrame->GetSafeHwnd() && !m_pFrame->IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        return 0;
    }
    CState* st = CState::GetInstance();
    FollowCounter(m_nDots[2], st->m_nTradeServerState.load() != 0);
    FollowCounter(m_nDots[0], QuoteSourceUp());
    FollowCounter(m_nDots[1], !SecondSourcePresent() || SecondSourceUp());
    // Setting a running timer again restarts it, so each further change with everything up begins
    // the five seconds anew.
    if (AllUp()) SetTimer(TIMER_NET_TIP_HIDE, 5000);
    return 0;
}

void CDlgNetTip::OnTimer(UINT_PTR id)
{
    if (id == TIMER_NET_TIP_HIDE) {
        // Checked again because a connection may have dropped during the wait. The timer is
        // stopped either way, so it acts once per start.
        if (AllUp()) {
            ShowWindow(SW_HIDE);
            KillTimer(TIMER_NET_TIP_DOTS);
        }
        KillTimer(TIMER_NET_TIP_HIDE);
    } else if (id == TIMER_NET_TIP_DOTS) {
        // Running counters go 1, 2, 3, 4 and back to 1, one step per 500 ms tick; a counter at 0
        // belongs to a connection that is up and stays there.
        for (int& n : m_nDots)
            if (n != 0) n = n >= 4 ? 1 : n + 1;
        UpdateLines();
    }
}

void CDlgNetTip::OnSize(UINT, int cx, int cy)
{
    const CSize size = BitmapSize(&m_bmpClose);
    // The bitmap's height is divided by three for the button. A 12 x 36 bitmap in a tip 180 wide
    // gives a 12 x 12 button at (163, 5); if it does not fit, the button is left alone.
    if (size.cx < cx - 5 && size.cy / 3 + 5 < cy && m_btnClose.GetSafeHwnd()) {
        m_btnClose.MoveWindow(cx - size.cx - 5, 5, size.cx, size.cy / 3);
        m_btnClose.ShowWindow(SW_SHOW);
    }
}

void CDlgNetTip::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    const COLORREF back = cm->GetColor(19);
    mem.FillSolidRect(&rc, back);
    CPen pen(PS_SOLID, 1, cm->GetColor(20));
    CBrush brush(back);
    CPen* oldPen = mem.SelectObject(&pen);
    CBrush* oldBrush = mem.SelectObject(&brush);
    // In a tip of 180 x 108 the body ends at 88 and the tail begins at 86, so the two overlap by
    // two pixels; the tail's point is the lower-right corner.
    mem.RoundRect(rc.left, rc.top, rc.right, rc.bottom - 20, 10, 10);
    const POINT tail[3] = {{rc.right - 40, rc.bottom - 22}, {rc.right - 15, rc.bottom - 22}, {rc.right, rc.bottom}};
    mem.Polygon(tail, 3);
    // Pen and brush are destroyed before the memory context, being declared after it, so they must
    // be deselected first.
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(81));
    for (int i = 0; i < 3; ++i) {
        // Rows start at 10, 35 and 60 and are 20 high, so the last ends at 80, inside the body.
        CRect line(10, 10 + 25 * i, rc.right, 30 + 25 * i);
        mem.DrawText(m_strLine[i], &line, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    mem.SelectObject(old);
}
