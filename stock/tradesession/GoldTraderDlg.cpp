// The controller window: its messages and timers handed to the roles, and
// the panel's painting.
#include "tradesession/GoldTraderDlg.h"

#include "core/ClientConfig.h"
#include "core/UserUsageHabit.h"
#include "core/HttpFileDownload.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/InterfaceSymbol.h"
#include "marketdata/State.h"
#include "tradesession/DeviceReport.h"
#include "tradesession/PushMessages.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEventStore.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "widgets/MemDCLy.h"
#include "widgets/SkinDialog.h"
#include "win/AppFolder.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Sync.h"
#include "platform/TextRes.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <memory>


// Routes what reaches the controller window (posted session events, timer ticks, mouse input,
// commands by number) to the member roles, and does little of the work itself. Session events are
// posted with a wParam that carries both a session number and a generation; most life-cycle
// handlers drop events of an older generation before passing the rest to m_session. Received trade
// commands take another path: they wait in a queue, and WM_TRADE_COMMAND only tells the dispatcher
// to drain it. Create makes the window and then runs OnInitDialog. OnClose ends the session and
// empties the shared trade data, but only hides the window.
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
ON_MESSAGE(WM_TRADE_CONTROL, OnControlCommand)
ON_MESSAGE(WM_TRADE_BUTTON, OnTradeButton)
ON_MESSAGE(WM_TRADE_SHOW, OnShowController)
ON_MESSAGE(WM_TRADE_RESTORE_PANE, OnRestorePositionsPane)
ON_MESSAGE(WM_USER + 1, OnDataUpdate)
ON_MESSAGE(WM_HTTP_DOWNLOAD_DONE, OnLiveListDownloaded)
ON_MESSAGE(WM_TRADE_EVENT_LINE, OnTradeEventLine)
ON_MESSAGE(0x7F0, OnAccountAnswer<0x7F0>)
ON_MESSAGE(0x7F1, OnAccountAnswer<0x7F1>)
ON_MESSAGE(0x7F2, OnAccountAnswer<0x7F2>)
ON_MESSAGE(0x2217, OnAccountAnswer<0x2217>)
ON_MESSAGE(0x2215, OnAccountAnswer<0x2215>)
ON_MESSAGE(0x2216, OnAccountAnswer<0x2216>)
ON_MESSAGE(0x2218, OnAccountAnswer<0x2218>)
ON_MESSAGE(0x14CD, OnAccountAnswer<0x14CD>)
ON_MESSAGE(0x14CE, OnAccountAnswer<0x14CE>)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
// A quick second click on an item (the size button twice) is a press too.
RAVN5_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDown)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// The poster packs the session number and the generation into one wParam, so handlers must unpack
// it here and not use the raw value as a session number.
int SessionOf(WPARAM wParam) { return CSessionEventPoster::SessionOf(wParam); }

// The live room as the trade windows show it.
class CTradeWindowsLiveRoom : public ILiveRoom
{
public:
    // The adapter holds no state and asks TradeNotices() on each call, which is why the handlers
    // can make one on the stack just for the call that needs it.
    bool HasWindow() const override { return TradeNotices().HasLiveRoom(); }
    bool IsVisible() const override { return TradeNotices().IsLiveRoomVisible(); }
    void ShowLiveRoom() override { TradeNotices().ShowLiveRoom(); }
    void ShowProgramme(const tagLiveItem& item) override { TradeNotices().ShowLiveProgramme(item); }
};

} // namespace

CGoldTraderDlg::CGoldTraderDlg(const CString& env)
    : m_timers(*this), m_lists([this](const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished) {
          // m_session is constructed after m_lists, so this callback must not run until
          // construction is over. It captures this and reaches the session only when the list
          // cache calls it.
          m_session.LoadAllSymbol(list, finished);
      }),
      m_poster(*this), m_session(*this, m_timers, m_hosts, m_lists, env), m_results(m_session),
      m_dispatcher(m_session, m_lists, m_hosts, m_timers, m_results, m_journal), m_panel(*this)
{
    // After a reset nothing the old connections posted or queued is applied.
    m_session.SetResetCallback([this] {
        CTradeEventStore::GetInstance()->Clear();
        // Messages of the old connections may still be in the window's queue. Raising the
        // generation makes IsCurrent refuse them when they arrive.
        m_poster.NextGeneration();
        m_results.ResetFirstFills();
        m_quoteFlags.clear();
        m_tradeWnd.RemoveAllTradeWnd();
        // The window stays hidden until the hand-over callback below shows it again with the new
        // account's products. The handle is tested because OnInitDialog makes this window only
        // after the session has been opened.
        if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.ShowWindow(SW_HIDE);
    });
    m_session.SetAccountSwitchedCallback([this] { RefreshAfterAccountSwitch(); });
    // The account's lists are in: the trade window shows its products.
    m_session.SetHandOverCallback([this] {
        m_tradeWnd.SortAllTradeWnd();
        if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.ShowWindow(SW_SHOW);
        // Posted, so that the controller is shown after the current handler has returned.
        // OnShowController then decides, and leaves a hosted controller as it is.
        if (m_hWnd) PostMessage(WM_TRADE_SHOW, 0, 0);
    });
    m_session.SetLoginCallback([this] {
        m_results.ResetFirstFills();
        // Without this the flags of the previous login would survive, and a product marked as
        // already requested would count as asked for in the new one.
        m_quoteFlags.clear();
        StartLiveListDownload();
    });
}

CGoldTraderDlg::~CGoldTraderDlg()
{
    // The session object (closed by its role's destructor, which joins the
    // library's threads) goes before the poster those threads call.
    ForgetTradeModule(this);
    // The event store is a singleton that outlives this window and would otherwise keep posting
    // lines to a dead handle.
    if (m_hWnd) CTradeEventStore::GetInstance()->RemoveObserver(m_hWnd);
}

BOOL CGoldTraderDlg::Create()
{
    // A hidden top-level window: it only receives messages and timers until
    // someone shows it, and then paints its panel.
    if (!CreateWnd(nullptr, CRect(0, 0, 501, 164), u"", false)) return FALSE;
    // Called directly once the handle exists, because the initialisation registers m_hWnd as an
    // observer and makes a child window. If CreateWnd fails, none of it runs.
    OnInitDialog();
    return TRUE;
}

void CGoldTraderDlg::OnInitDialog()
{
    // The skinned dialogs' shared close buttons, arrows and fonts, before any
    // trade window is made.
    LoadSkinResources();
    // The texts have to be in place before OpenTradeSession hands the poster to the session, since
    // library threads may call it from then on.
    m_poster.LoadTexts();
    // The state is reset before the session opens; the other way round, the reset would fall on a
    // session already under way.
    InitTradeState();
    OpenTradeSession();
    m_panel.CreateResources();
    // Must come before m_tradeWnd is created, because GetTradeWndRect returns the place that this
    // layout works out. The height is 164 expanded and 90 collapsed.
    m_panel.Layout(501, m_panel.IsExpanded() ? 164 : 90);
    // Hidden until the account's lists are in.
    m_tradeWnd.Create(CTextRes::GetInstance()->LoadStringW(12000), m_panel.GetTradeWndRect(), this, kTradeWndId,
                      WM_TRADE_BUTTON);
    // Mode 0 is the expanded trade window and 1 the collapsed one, so it has to agree with the
    // height chosen for the panel above.
    m_tradeWnd.SetWndMode(m_panel.IsExpanded() ? 0 : 1);
    m_tradeWnd.ShowWindow(SW_HIDE);
    m_timers.Start(TIMER_PARENT_CHECK, 1000);
    // Quotes, the dictionary, the connection states and the display time
    // zone reach the trade side through this window (WM_USER+1).
    CData* data = CData::GetInstance();
    data->AddObserver(m_hWnd);
    // Unlike the others, this store's lines arrive as WM_TRADE_EVENT_LINE and are handled by
    // OnTradeEventLine.
    CTradeEventStore::GetInstance()->AddObserver(m_hWnd);
    data->m_marketData.AddObserver(m_hWnd);
    data->m_dict.AddObserver(m_hWnd);
    CState::GetInstance()->AddObserver(m_hWnd);
}

void CGoldTraderDlg::OnClose()
{
    // Stopped first, so that no tick can reach a session that is being closed.
    m_timers.StopAll();
    m_session.CloseTradeSession();
    // Raised after the close, so that events posted while the session was shutting down are
    // outdated too. Raised earlier, they would still count as current.
    m_poster.NextGeneration();
    // The trade data of this login goes with the controller.
    CTradeData* store = CTradeData::GetInstance();
    // WM_TRADE_COMMAND has no generation check, so a wake-up still in the message queue is made
    // harmless by leaving it no commands to dispatch.
    store->DiscardQueuedCommands();
    store->ClearLists();
    CInterfaceSymbol::GetInstance()->Clear();
    m_tradeWnd.RemoveAllTradeWnd();
    ravn5::CGroupSymbolListAckCmd::Shared().Free();
    ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
    if (m_hWnd) ShowWindow(SW_HIDE);
}

void CGoldTraderDlg::LayoutPanel(int width, int height)
{
    m_panel.Layout(width, height);
    // A size message can arrive while the window is being created, before the trade window exists.
    if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.MoveWindow(m_panel.GetTradeWndRect());
}

void CGoldTraderDlg::OnSize(UINT, int cx, int cy)
{
    LayoutPanel(cx, cy);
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
    // A late event from before a reset would otherwise change the state of the new connection,
    // which uses the same session numbers.
    if (!m_poster.IsCurrent(wParam)) return 0;
    m_session.OnConnect(SessionOf(wParam), failed != 0);
    return 0;
}

LRESULT CGoldTraderDlg::OnDisconnect(WPARAM wParam, LPARAM)
{
    if (!m_poster.IsCurrent(wParam)) return 0;
    m_session.OnDisconnect(SessionOf(wParam));
    return 0;
}

LRESULT CGoldTraderDlg::OnLogin(WPARAM wParam, LPARAM lParam)
{
    // For session 0 lParam is a heap record that travels with the message, so an outdated login
    // can't just be ignored like the other events: the record would leak. For session 1 nothing is
    // freed.
    if (!m_poster.IsCurrent(wParam)) {
        // A login record of a connection that a reset dropped: freed unread.
        if (SessionOf(wParam) == 0) delete reinterpret_cast<RAVN5_USERLOGININFO*>(lParam);
        return 0;
    }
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
    if (!m_poster.IsCurrent(wParam)) return 0;
    m_session.OnKeepaliveAnswer(SessionOf(wParam));
    return 0;
}

LRESULT CGoldTraderDlg::OnShowErrorText(WPARAM, LPARAM lParam)
{
    // Takes over the heap copy made by PostErrorText, so it is freed on every way out of the
    // handler.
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
    // The buffer belongs to this handler and is released with delete[], so the sender must
    // allocate it as a char array. It must also end in a null character, because the body is read
    // up to the first one.
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(lParam));
    if (!text) return 0;
    const std::string body(text.get());
    m_session.Hooks().OnPush(static_cast<int>(wParam), body);
    HandlePushMessage(static_cast<int>(wParam), body, CTextRes::GetInstance()->GetLangType());
    return 0;
}

void CGoldTraderDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_TRADE_CLOCK: {
        CTradeData* store = CTradeData::GetInstance();
        // A session time of 0 means there is none yet, and the clock is left alone. Otherwise the
        // whole seconds since it was stored are added: time 1000 stored at tick 5000 and read at
        // tick 8500 gives (1000 + 3) * 1000 = 1003000 ms.
        if (store->GetSessionTime())
            g_tradeClockMs = (store->GetSessionTime() + (GetTickCount() - store->GetSessionTimeTick()) / 1000) * 1000;
        break;
    }
    case TIMER_DEVICE_REPORT:
        // Stopped before sending, so the report goes out once for each start of the timer.
        m_timers.Stop(TIMER_DEVICE_REPORT);
        CDeviceReport::Send(m_session.Hooks(), m_session.GetLoginUser());
        break;
    case TIMER_QUOTE_CLOCK: {
        // The trade window shows the quote server's clock.
        const uint32_t quoteTime = GetQuoteServerTime();
        // Seconds become milliseconds. The value is widened first because a present-day time
        // multiplied by 1000 does not fit in 32 bits. With a time of 0 the clock keeps its last
        // value.
        if (quoteTime) m_tradeWnd.SetSvrTime(static_cast<int64_t>(quoteTime) * 1000);
        break;
    }
    case TIMER_LIVE_SCHEDULE: {
        // One-shot: re-armed for the next entry of the schedule.
        m_timers.Stop(TIMER_LIVE_SCHEDULE);
        CTradeWindowsLiveRoom room;
        // The schedule returns the delay to its next entry; 0 means nothing is left to wait for,
        // and the timer stays off.
        if (const UINT next = m_live.OnTimer(room)) m_timers.Start(TIMER_LIVE_SCHEDULE, next);
        break;
    }
    case TIMER_PARENT_CHECK:
    case TIMER_AFTER_LOGIN: m_timers.Stop(id); break;
    default: m_session.OnTimer(id); break;
    }
}

LRESULT CGoldTraderDlg::OnTradeEventLine(WPARAM line, LPARAM)
{
    // The line is only borrowed from the event store: it is read here and, unlike the texts of the
    // error and push messages, not freed.
    const auto* item = reinterpret_cast<const tagRealInfoItem*>(line);
    if (!item) return 0;
    // The journal keeps the store's worded line. The positions panel already
    // has the same event from the controller (AddTradeEvent), worded in the
    // language in force; handing it this line too listed every event twice.
    WriteLog(1, u"[RealInfo] %s %s", item->strKind.GetString(), item->strContent.GetString());
    return 0;
}

void CGoldTraderDlg::StartLiveListDownload()
{
    const CString url = GetServerIniString(u"URL", u"LiveList");
    CString lower = url;
    lower.MakeLower();
    // The prefix has to stand at position 0, so a missing or empty entry ends here as well and no
    // download starts.
    if (lower.Find(u"http://") != 0 && lower.Find(u"https://") != 0) return;
    // Made at the first login that needs it and used again by later ones. The size bound is set
    // once and stays with the object.
    if (!m_pLiveDownload) {
        m_pLiveDownload = std::make_unique<CHttpFileDownload>();
        m_pLiveDownload->SetAnswerBound(CLiveSchedule::kMaxLiveListBytes, "live list");
    }
    const CString file = GetAppFolder() + u"livelist";
    if (url.Find(u"http://") == 0)
        m_pLiveDownload->StartGet(url, file, CLiveSchedule::kRequestId, m_hWnd);
    else
        m_pLiveDownload->StartPost(url, file, CLiveSchedule::kRequestId, 0, m_hWnd);
}

LRESULT CGoldTraderDlg::OnLiveListDownloaded(WPARAM result, LPARAM requestId)
{
    CTradeWindowsLiveRoom room;
    if (const UINT ms = m_live.OnDownloaded(result, requestId, room)) m_timers.Start(TIMER_LIVE_SCHEDULE, ms);
    return 0;
}

// ---------------------------------------------------------------------------
// dispatcher and list cache

LRESULT CGoldTraderDlg::OnTradeCommand(WPARAM, LPARAM)
{
    // The message carries no command itself; what is to be applied waits in the queue.
    m_dispatcher.DispatchQueued();
    // The journal of a result the order dialogs were waiting for.
    if (!m_journal.GetPendingText().IsEmpty()) m_journal.WriteJournalSnapshot();
    return 0;
}

void CGoldTraderDlg::OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version)
{
    m_lists.OnListVersion(version, m_session.GetSession(), m_session.GetGroupId());
}

// ---------------------------------------------------------------------------
// smaller window messages

void CGoldTraderDlg::PostErrorText(const CString& text)
{
    // Ownership passes to the message. OnShowErrorText frees the copy when it arrives, and the
    // function given here is for a message that is never delivered.
    auto* copy = new CString(text);
    ::PostMessageOwned(m_hWnd, WM_TRADE_SHOW_ERROR, 0, reinterpret_cast<LPARAM>(copy),
                       [](WPARAM, LPARAM l) { delete reinterpret_cast<CString*>(l); });
}

void CGoldTraderDlg::PostErrorText(UINT textId) { PostErrorText(CTextRes::GetInstance()->LoadStringW(textId)); }

LRESULT CGoldTraderDlg::OnControlCommand(WPARAM nData, LPARAM)
{
    OnCopyData(static_cast<DWORD>(nData));
    return 0;
}

void CGoldTraderDlg::OnCopyData(DWORD nData)
{
    // Command numbers without a case, 2 among them, are ignored.
    switch (nData) {
    case 0: OnClose(); break;
    case 1: {
        if (!m_hWnd || IsWindowVisible()) break;
        CRect rc;
        GetWindowRect(&rc);
        // Puts the window against the right edge of the primary screen: a 501 wide window on a
        // 1920 wide screen starting at 0 goes to x = 1419. Without a screen it keeps its own right
        // edge, so only the top moves, to 50.
        int screenRight = rc.right;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            screenRight = screen->geometry().x() + screen->geometry().width();
        MoveWindow(screenRight - rc.Width(), 50, rc.Width(), rc.Height());
        ShowWindow(SW_SHOW);
        break;
    }
    case 3:
        if (!IsLoggedIn()) PostErrorText(32024);
        break;
    case 4:
        if (!TradePanes().IsPositionsPaneVisible()) TradePanes().ShowPositionsPane(5);
        break;
    case 5:
        if (!TradeReportWindows().IsSwapTableVisible()) TradeReportWindows().ShowSwapTable();
        break;
    default: break;
    }
}

LRESULT CGoldTraderDlg::OnTradeButton(WPARAM, LPARAM lParam)
{
    if (!IsLoggedIn()) {
        PostErrorText(32024);
        return 0;
    }
    // Only one trade dialog is worked with at a time: an open ticket, close or stops dialog is
    // brought forward and the button press opens nothing new.
    if (TradeDialogs().IsDialogVisible(TD_TICKET) || TradeDialogs().IsDialogVisible(TD_CLOSE) || TradeDialogs().IsDialogVisible(TD_STOPS)) {
        TradeDialogs().BringTradeDialogToTop();
        return 0;
    }
    const auto* record = reinterpret_cast<const tagTradeButtonRecord*>(lParam);
    // CheckQuoteServerReady tells the user itself when trading is not possible, so no further text
    // is posted here.
    if (!record || !CheckQuoteServerReady()) return 0;
    // The field may be filled to its last byte with no terminator, so the length is bounded by the
    // array size.
    const std::string symbol(record->szSymbol, strnlen(record->szSymbol, sizeof(record->szSymbol)));
    // The record names the product by its trade name, which the display-name
    // look-up does not know when the two differ.
    CTradeData* store = CTradeData::GetInstance();
    const auto product = store->ProductOfTradeName(symbol);
    // Stays 0 when the product is unknown, because the tradable check is then skipped; the text
    // shown is the one for state 0.
    int state = 0;
    if (!product || !store->IsProductTradable(product->strSourceName, &state)) {
        // Told why, as every other way to the ticket tells it.
        PostErrorText(GetTradeStateText(state));
        return 0;
    }
    tagOddOpenParam param;
    // The ticket gets the trade name from the record, not the source name used for the tradable
    // check.
    param.strSymbol = symbol;
    OrderTicketWindow().OpenOrderTicket(param);
    return 0;
}

LRESULT CGoldTraderDlg::OnShowController(WPARAM, LPARAM)
{
    if (!m_bHosted && m_hWnd) ShowWindow(SW_SHOW);
    return 0;
}

LRESULT CGoldTraderDlg::OnRestorePositionsPane(WPARAM, LPARAM)
{
    // The pane as the user left it at the last login: closed, floating or
    // docked (the positions panel keeps these two settings).
    if (!TradePanes().HasPositionsPanel()) return 0;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // With neither setting stored both values are 0, and the pane comes back docked.
    habit->m_bClosePane = GetUserSettingInt(u"IndentInfo", u"ClosePane", 0);
    habit->m_bFloatPane = GetUserSettingInt(u"IndentInfo", u"FloatPane", 0);
    // Container 1 is the floating pane and 2 the docked one. A pane the user had closed gets no
    // message and stays closed.
    if (habit->m_bClosePane == 0) TradePanes().PostPaneContainer(habit->m_bFloatPane != 0 ? 1 : 2);
    return 0;
}

void CGoldTraderDlg::OnMouseMove(UINT, CPoint pt)
{
    const int item = m_panel.ItemAt(pt);
    if (item != m_panel.GetHoverItem()) {
        m_panel.SetHover(item, m_panel.IsPressed() && item == m_panel.GetHoverItem());
        Invalidate();
    }
}

void CGoldTraderDlg::OnLButtonDown(UINT, CPoint pt)
{
    const int item = m_panel.ItemAt(pt);
    // A press on empty panel area (-1) is not recorded as one, so the release that follows does
    // nothing.
    m_panel.SetHover(item, item != -1);
    if (item != -1) Invalidate();
}

void CGoldTraderDlg::OnLButtonUp(UINT, CPoint pt)
{
    if (!m_panel.IsPressed()) return;
    const int item = m_panel.ItemAt(pt);
    // Compared before SetHover overwrites the hover item. Moving to another item has already
    // cleared the press, so a button acts only when pressed and released without leaving it.
    const bool onPressed = item == m_panel.GetHoverItem();
    m_panel.SetHover(item, false);
    Invalidate();
    if (!onPressed) return;
    // Items 11, 13 and 14 need a login and do nothing without one; the mini mode, size and close
    // items work in any state.
    switch (item) {
    case 11:
        if (IsLoggedIn()) TradePanes().ShowPositionsPane(5);
        break;
    case 13:
        if (IsLoggedIn()) TradeReportWindows().ShowReportWindow(0, 0);
        break;
    case 14:
        if (IsLoggedIn()) TradeReportWindows().ShowAccountPane();
        break;
    case 15: SwitchMiniMode(); break;
    case 16: TogglePanelSize(); break;
    case 0:
        // Closing a controller that stands alone ends the trade session. A hosted one is only
        // hidden and its session goes on, except in mini mode, where the main window is closed.
        if (!m_bHosted)
            OnClose();
        else if (!IsMiniMode())
            ShowWindow(SW_HIDE);
        else
            TradeMiniMode().CloseMainWindow();
        break;
    default: break;
    }
}

LRESULT CGoldTraderDlg::OnSetCursor(WPARAM, LPARAM)
{
    // WM_SETCURSOR brings no client position, so the item last recorded by the mouse handlers is
    // used.
    const int item = m_panel.GetHoverItem();
    if (item >= 11 && item <= 15) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, 0, 0);
}


void ChangeTradeLanguage(int language)
{
    // Any other value leaves the language as it is.
    if (language < 0 || language > 2) return;
    g_nWebLangSelector = CClientConfig::UrlSectionOfLanguage(language);
    CClientConfig::GetInstance()->SetUrlSection(g_nWebLangSelector);
    // Has to precede the LoadStringW and ReloadTexts calls below, which would otherwise fetch the
    // texts of the old language.
    CTextRes::GetInstance()->SetLangType(language);
    // Without a controller or its window the language still changes; only the refresh of the
    // title, trade window and panel is left out.
    if (CGoldTraderDlg* dlg = GetGoldTraderDlg()) {
        if (dlg->m_hWnd) {
            dlg->SetWindowText(CTextRes::GetInstance()->LoadStringW(7111));
            dlg->GetTradeWnd().ChangeLange();
            dlg->LayoutPanel(501, dlg->GetPanel().IsExpanded() ? 164 : 90);
            dlg->Invalidate();
        }
    }
    TradeDialogs().ReloadTexts();
}
