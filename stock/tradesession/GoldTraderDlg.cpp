// The controller window: its messages and timers handed to the roles, and
// the panel's painting.
#include "tradesession/GoldTraderDlg.h"

#include "tradesession/DeviceReport.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/Gdi.h"
#include "win/Sync.h"

#include <memory>

int64_t g_tradeClockMs = 0;
tagTradeLoginInfo g_tradeLoginInfo;
int g_nWebLangSelector = 2;
int g_bLoginSwitchingAccount = 0;

BEGIN_MESSAGE_MAP(CGoldTraderDlg, CWnd)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_TRADE_RECONNECT_NOW, OnReconnectNow)
ON_MESSAGE(WM_TRADE_SHOW_ERROR, OnShowErrorText)
ON_MESSAGE(WM_TRADE_START_CONNECT, OnStartConnect)
ON_MESSAGE(WM_TRADE_KEEPALIVE, OnKeepaliveAnswer)
ON_MESSAGE(WM_TRADE_CONNECT0, OnConnect)
ON_MESSAGE(WM_TRADE_CONNECT1, OnConnect)
ON_MESSAGE(WM_TRADE_DISCONNECT0, OnDisconnect)
ON_MESSAGE(WM_TRADE_DISCONNECT1, OnDisconnect)
ON_MESSAGE(WM_TRADE_LOGIN0, OnLogin)
ON_MESSAGE(WM_TRADE_LOGIN1, OnLogin)
ON_MESSAGE(WM_TRADE_KICKOUT, OnKickOut)
ON_MESSAGE(WM_TRADE_COMMAND, OnTradeCommand)
ON_MESSAGE(WM_TRADE_PUSH, OnPushMessage)
END_MESSAGE_MAP()

namespace {

int SessionOf(WPARAM wParam) { return wParam == 1 ? 1 : 0; }

} // namespace

CGoldTraderDlg::CGoldTraderDlg(const CString& env)
    : m_timers(*this), m_lists([this](const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished) {
          m_session.LoadAllSymbol(list, finished);
      }),
      m_poster(*this), m_session(*this, m_timers, m_hosts, m_lists, env),
      m_dispatcher(m_session, m_lists, m_hosts, m_timers), m_panel(*this)
{}

CGoldTraderDlg::~CGoldTraderDlg()
{
    // The session object (closed by its role's destructor, which joins the
    // library's threads) goes before the poster those threads call.
    ForgetTradeModule(this);
}

BOOL CGoldTraderDlg::Create()
{
    // A hidden top-level window: it only receives messages and timers until
    // someone shows it, and then paints its panel.
    if (!CreateWnd(nullptr, CRect(0, 0, 501, 164), u"", false)) return FALSE;
    OnInitDialog();
    return TRUE;
}

void CGoldTraderDlg::OnInitDialog()
{
    m_poster.LoadTexts();
    InitTradeState();
    OpenTradeSession();
    m_panel.CreateResources();
    m_panel.Layout(501, m_panel.IsExpanded() ? 164 : 90);
    m_timers.Start(TIMER_PARENT_CHECK, 1000);
}

void CGoldTraderDlg::OnClose()
{
    m_timers.StopAll();
    m_session.CloseTradeSession();
}

void CGoldTraderDlg::OnSize(UINT, int cx, int cy)
{
    m_panel.Layout(cx, cy);
    Invalidate();
}

void CGoldTraderDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    if (!m_panel.HasResources()) m_panel.CreateResources();
    CMemDCLy dc(&paint, rc);
    m_panel.Paint(dc, rc, GetStatusLine());
}

// ---------------------------------------------------------------------------
// life cycle

LRESULT CGoldTraderDlg::OnStartConnect(WPARAM wParam, LPARAM)
{
    m_session.OnStartConnect(wParam == 1);
    return 0;
}

LRESULT CGoldTraderDlg::OnConnect(WPARAM wParam, LPARAM failed)
{
    m_session.OnConnect(SessionOf(wParam), failed != 0);
    return 0;
}

LRESULT CGoldTraderDlg::OnDisconnect(WPARAM wParam, LPARAM)
{
    m_session.OnDisconnect(SessionOf(wParam));
    return 0;
}

LRESULT CGoldTraderDlg::OnLogin(WPARAM wParam, LPARAM lParam)
{
    m_session.OnLogin(SessionOf(wParam), lParam);
    return 0;
}

LRESULT CGoldTraderDlg::OnKickOut(WPARAM wParam, LPARAM code)
{
    m_session.OnKickOut(SessionOf(wParam), static_cast<int>(code));
    return 0;
}

LRESULT CGoldTraderDlg::OnKeepaliveAnswer(WPARAM wParam, LPARAM)
{
    m_session.OnKeepaliveAnswer(SessionOf(wParam));
    return 0;
}

LRESULT CGoldTraderDlg::OnShowErrorText(WPARAM, LPARAM lParam)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
    if (text) m_session.Hooks().ShowMessage(*text);
    return 0;
}

LRESULT CGoldTraderDlg::OnReconnectNow(WPARAM, LPARAM)
{
    m_session.OnReconnectNow();
    return 0;
}

LRESULT CGoldTraderDlg::OnPushMessage(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(lParam));
    if (text) m_session.Hooks().OnPush(static_cast<int>(wParam), std::string(text.get()));
    return 0;
}

void CGoldTraderDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_TRADE_CLOCK: {
        CTradeData* store = CTradeData::GetInstance();
        if (store->GetSessionTime())
            g_tradeClockMs = (store->GetSessionTime() + (GetTickCount() - store->GetSessionTimeTick()) / 1000) * 1000;
        break;
    }
    case TIMER_DEVICE_REPORT:
        m_timers.Stop(TIMER_DEVICE_REPORT);
        CDeviceReport::Send(m_session.Hooks(), m_session.GetLoginUser());
        break;
    case TIMER_PARENT_CHECK:
    case TIMER_AFTER_LOGIN: m_timers.Stop(id); break;
    default: m_session.OnTimer(id); break;
    }
}

// ---------------------------------------------------------------------------
// dispatcher and list cache

LRESULT CGoldTraderDlg::OnTradeCommand(WPARAM, LPARAM)
{
    m_dispatcher.DispatchQueued();
    return 0;
}

void CGoldTraderDlg::OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version)
{
    m_lists.OnListVersion(version, m_session.GetSession(), m_session.GetGroupId());
}
