/*
 * Runs a single one-click order from start to result in one shared panel. StartOrder checks the
 * lots, stores the order and arms two timers; the send timer calls SendNow once the user's order
 * delay has passed, and the time-out timer ends an unanswered wait. Answers enter through the
 * FlashPanel functions at the end: an accepted order only leaves its id, and the position row, a
 * refusal or the time-out ends in OnDealResult. The flags m_bBusy, m_bSendPending and m_bSent hold
 * the stage, and OnPaint picks its page from m_bBusy and m_nResult.
 */
#include "orders/DlgFlashTradeShow.h"
#include "orders/OrdersState.h"
#include "win/Clock.h"
#include "orders/RequestSinks.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/MarketFormat.h"
#include "orders/OrderDefaults.h"
#include "orders/OrderRules.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeDialogRequests.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeSound.h"
#include "tradesession/TradeStartParam.h"
#include "platform/TradeProtocol.h"
#include "tradesession/TradeTexts.h"
#include "widgets/MemDCLy.h"
#include "win/WindowPlacement.h"
#include "platform/TextRes.h"

#include <chrono>
#include <memory>

BEGIN_MESSAGE_MAP(CDlgFlashTradeShow, CDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_FLASH_BUTTON, OnButton)
ON_MESSAGE(WM_USER + 1, OnData)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {

const DialogTemplate kFlashTemplate{IDD_FLASH_TRADE,
                                    336,
                                    165,
                                    u"Dialog",
                                    8,
                                    false,
                                    {{IDC_FLASH_BUTTON, u"BUTTON", 137, 128, 50, 14, 0, u""}}};
RAVN5_DIALOG_TEMPLATE(kFlashTemplate);

constexpr int kFlashWidth = 441;
constexpr int kFlashHeight = 260;
// The time-out page carries a long explanation, so OnDealResult enlarges the window for it and
// StartOrder shrinks it again.
constexpr int kFlashTimeoutHeight = 350;

CString FlashText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }
// The panel's title: the first four characters of the Chinese prompt
// ("一键下单"); cut there, the English one would read "One-".
CString FlashTitle()
{
    const CString text = FlashText(46243);
    return CTextRes::GetInstance()->GetLangType() == 2 ? text : text.Left(4);
}

// Milliseconds times 10000; OnTimer divides by the same factor to get milliseconds back.
int64_t FlashNowTicks()
{
    // In 100 ns units, from the program's clock (tests drive it).
    return static_cast<int64_t>(GetClock().TickCount64()) * 10000;
}

// The panel pointer lives in the shared orders state; the macro only shortens the access and holds
// nothing itself.
#define g_flashPanel (OrdersState().pFlashPanel)

} // namespace

// Drives the moving dots of the button's text; OnTimer sets it back to 0 when the order has ended.
int CDlgFlashTradeShow::s_nFrame = 0;

CDlgFlashTradeShow::CDlgFlashTradeShow() : CDialog(IDD_FLASH_TRADE) {}

BOOL CDlgFlashTradeShow::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The template's plain button is hidden, and a skinned one with the same id takes over its
    // work.
    if (CWnd* b = GetDlgItem(IDC_FLASH_BUTTON)) b->ShowWindow(SW_HIDE);
    m_btnSubmit.Create(FlashText(7437), CRect(), this, IDC_FLASH_BUTTON, static_cast<int>(WM_FLASH_BUTTON));
    ApplySkin();
    MoveWindow(0, 0, kFlashWidth, kFlashHeight, FALSE);
    OnSize(0, kFlashWidth, kFlashHeight);
    SetWindowText(FlashTitle());
    return TRUE;
}

void CDlgFlashTradeShow::ApplySkin()
{
    // A skin change can reach the window before the button has been made.
    if (!m_btnSubmit.GetSafeHwnd()) return;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_btnSubmit.m_crText = white ? 0x000000 : 0xFFFFFF;
    // The button's own ground follows the skin, so that its dark text in the
    // white skin is not drawn on the black skin's ground.
    m_btnSubmit.m_crBack = white ? RGB(218, 231, 239) : 0x171710;
    m_btnSubmit.Invalidate(FALSE);
}

void CDlgFlashTradeShow::ResetTexts()
{
    SetWindowText(FlashTitle());
    if (m_btnSubmit.GetSafeHwnd()) {
        m_btnSubmit.SetWindowText(FlashText(7437));
        m_btnSubmit.Invalidate(FALSE);
    }
}

// Takes the order but does not send it. The lots are checked first, so a refused order leaves the
// state of the previous result untouched.
int CDlgFlashTradeShow::StartOrder(const RAVN5_DATA_ORDER& order)
{
    // An order in progress is never replaced: once sent, its answer belongs
    // to it; before that, the panel is the user's only view of it.
    if (m_bBusy && (m_bSent || m_bSendPending)) {
        ShowWindow(SW_SHOW);
        SetFocus();
        return 0;
    }
    CTradeData* store = CTradeData::GetInstance();
    // The order names the product by its trade name, not by its source.
    auto product = CTradeResults::ProductOfTradeSymbol(order.Symbol.ToUtf8());
    // Without a symbol record there are no lot limits to compare with, so the check is skipped.
    if (product && product->pSymbol) {
        tagOddProductParams p;
        LoadProductParams(*product->pSymbol, p);
        CString hint;
        if (CheckLotsValue(order.volume, p, &hint) != LOTS_OK) {
            ShowMessageBoxOwned(hint, 0, nullptr);
            return 0;
        }
    }
    m_bBusy = 1;
    m_bSent = 0;
    // Cleared so that the id of an earlier order cannot end the wait of this one.
    m_nWaitOrderId = 0;
    m_nResult = 0;
    m_bSuccess = 0;
    m_orderCaller = order;
    // OnPaint draws this copy, while SendNow gives the sent copy its request number.
    m_orderShown = order;
    m_orderSent = order;
    MoveWindow(0, 0, kFlashWidth, kFlashHeight, FALSE);
    m_nDigits = store->GetDigits(order.Symbol.ToUtf8());
    m_btnSubmit.SetWindowText(u"提交中");
    m_btnSubmit.Invalidate(FALSE);
    // The order delay is measured from here.
    m_nStartTicks = FlashNowTicks();
    m_bSendPending = 1;
    Invalidate(FALSE);
    CentreOnOwner(this, m_pParentWnd);
    ShowWindow(SW_SHOW);
    SetFocus();
    // The order leaves on a tick, not exactly at the delay: with a delay of 1 second the ticks at
    // 300, 600 and 900 ms pass and the one at about 1200 ms sends.
    SetTimer(kFlashTimerSend, 300);
    // This wait starts with the order, so the order delay is part of it.
    SetTimer(kFlashTimerTimeout, m_nTimeoutMs);
    return 1;
}

void CDlgFlashTradeShow::SendNow()
{
    // Cleared before anything else, so that a later tick cannot send the order a second time.
    m_bSendPending = 0;
    m_orderSent.seq = NextRequestNumber();
    // The request is registered before the record leaves, so that an answer finds its sink; when
    // sending fails it is taken out again below.
    CTradeData::GetInstance()->AddRequest({m_orderSent.seq, REQ_FLASH_ORDER, FlashPanelRequestSink()});
    const RAVN5_DATA_ORDER& o = m_orderSent;
    WriteLog(3,
             u"【闪电市价下单】accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f,usedip=%d,"
             u"stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
             static_cast<int>(o.AccountID), static_cast<int>(o.dr), static_cast<int>(o.Type),
             static_cast<int>(o.Status), o.Symbol, o.volume, static_cast<int>(o.range), o.price, o.usedip ? 1 : 0,
             o.sl, o.tp, static_cast<int>(o.losspoint), static_cast<int>(o.winpoint));
    // OnOrderReply and WaitsFor accept nothing until this is set, so it comes before the send.
    m_bSent = 1;
    if (!SendPendOrder(m_orderSent)) {
        CTradeData::GetInstance()->RemoveRequest(m_orderSent.seq);
        // A record that could not leave gets no answer, so the failure is shown at once as a
        // result.
        OnDealResult(nullptr, tradeproto::kRetCommonError);
    }
}

void CDlgFlashTradeShow::OnTimer(UINT_PTR id)
{
    if (id == kFlashTimerSend) {
        m_nNowTicks = FlashNowTicks();
        const int64_t elapsedMs = (m_nNowTicks - m_nStartTicks) / 10000;
        const int64_t delayMs = static_cast<int64_t>(GetTradeStartParam()->nOrderDelay) * 1000;
        if (m_bSendPending && m_bBusy && elapsedMs >= delayMs) SendNow();
        static const char16_t* frames[3] = {u"提交中.  ", u"提交中.. ", u"提交中..."};
        if (m_bBusy) {
            m_btnSubmit.SetWindowText(frames[s_nFrame % 3]);
            m_btnSubmit.Invalidate(FALSE);
        }
        ++s_nFrame;
        // SendNow may have failed in this same tick; the timer then stops here and the button gets
        // its normal text back.
        if (!m_bBusy) {
            KillTimer(kFlashTimerSend);
            m_btnSubmit.SetWindowText(FlashText(7437));
            s_nFrame = 0;
        }
        return;
    }
    if (id == kFlashTimerTimeout) {
        // Both timers are stopped first, which makes the time-out fire once per order.
        KillTimer(kFlashTimerTimeout);
        KillTimer(kFlashTimerSend);
        if (m_bBusy) {
            m_bSendPending = 0; // never sent after the time-out
            OnDealResult(nullptr, -2);
        }
    }
}

void CDlgFlashTradeShow::OnOrderReply(const RAVN5_DATA_ORDER& order)
{
    // The reply is matched by request number, since the order id is not known before it arrives.
    if (m_bBusy && m_bSent && order.seq == m_orderSent.seq) m_nWaitOrderId = order.id;
}

bool CDlgFlashTradeShow::WaitsFor(DWORD id) const
{
    // Id 0 matches nothing, otherwise the cleared m_nWaitOrderId would accept it. The request
    // number counts as well as the id from the reply.
    return m_bBusy && m_bSent && id != 0 && (id == m_nWaitOrderId || id == m_orderSent.seq);
}

// Ends the order whatever its outcome, frees the panel for the next start and brings it to the
// front with the page for the code. m_orderSent keeps its request number, so a refusal arriving
// after the time-out can still replace that page.
void CDlgFlashTradeShow::OnDealResult(const RAVN5_CHICANG_INDENT* row, int code)
{
    m_bBusy = 0;
    m_bSendPending = 0;
    KillTimer(kFlashTimerTimeout);
    if (code == -2) MoveWindow(0, 0, kFlashWidth, kFlashTimeoutHeight, FALSE);
    m_btnSubmit.SetWindowText(FlashText(7437));
    m_btnSubmit.Invalidate(FALSE);
    m_nResult = code;
    m_bSuccess = code == 0 ? 1 : 0;
    CTradeData* store = CTradeData::GetInstance();
    // The position is copied, because OnPaint draws it long after the caller's row may be gone.
    if (code == 0 && row) {
        m_position.strID = row->strID;
        m_position.strSymbol = row->strSymbol;
        m_position.lots = row->lots;
        m_position.time = row->opentime;
        m_position.openprice = row->openprice;
        m_position.dr = row->dr;
        m_position.sl = row->sl;
        m_position.tp = row->tp;
        m_position.strShowName = store->GetShowNameByLang(row->strSymbol, CLangPublic::GetInstance()->m_nLangType);
        m_nDigits = store->GetDigits(row->strSymbol);
        // The one-click deviation becomes the product's market default (its
        // lots were kept when the dealer accepted the order).
        tagOddDefaults d = ReadOrderDefaults(store->MapSymbolName(m_orderShown.Symbol.ToUtf8())).market;
        d.strPriceOrRange.Format(u"%d", static_cast<int>(m_orderShown.range));
        WriteOrderDefaults(store->MapSymbolName(m_orderShown.Symbol.ToUtf8()), false, d);
    }
    CentreOnOwner(this, m_pParentWnd);
    ShowWindow(SW_SHOW);
    SetFocus();
    Invalidate(FALSE);
    PlayTradeSound(0, u"deal_build.wav");
    m_orderCaller.id = m_orderCaller.pos = 0;
    m_orderShown.id = m_orderShown.pos = 0;
}

LRESULT CDlgFlashTradeShow::OnButton(WPARAM, LPARAM)
{
    // While an order is in progress the button does nothing; it closes the panel once the result
    // is shown.
    if (!m_bBusy) CDialog::OnOK();
    return 1;
}

void CDlgFlashTradeShow::OnOK()
{
    if (!m_bBusy) CDialog::OnOK();
}

void CDlgFlashTradeShow::CloseForReset()
{
    KillTimer(kFlashTimerSend);
    KillTimer(kFlashTimerTimeout);
    // Takes the request out of the store, so that a late answer finds no entry for this panel.
    if (m_bBusy && m_orderSent.seq) CTradeData::GetInstance()->RemoveRequest(m_orderSent.seq);
    m_bSendPending = 0;
    m_bSent = 0;
    m_bBusy = 0;
    m_nWaitOrderId = 0;
    ShowWindow(SW_HIDE);
}

void CDlgFlashTradeShow::OnCancel()
{
    // The close box hides the panel; an order in progress goes on.
    if (!m_bBusy) CDialog::OnCancel();
    else ShowWindow(SW_HIDE);
}

void CDlgFlashTradeShow::OnSize(UINT, int cx, int cy)
{
    // For the normal 441 by 260 window this puts the button at x 154 and y 212, centred near the
    // bottom edge.
    if (m_btnSubmit.GetSafeHwnd()) m_btnSubmit.MoveWindow((cx - 132) / 2, cy - 48, 132, 28);
}

CString CDlgFlashTradeShow::OrderLine(BYTE dr, double lots, const CString& name, double price) const
{
    // The side's word whole: the texts hold only the word, and two
    // characters of the English one would read "Bu" and "Se".
    CString line = FlashText(dr == 1 ? 23534 : 23540);
    CString v;
    v.Format(u" %.2f %s ", lots, FlashText(79410));
    line += v + name;
    CString fmt;
    // With 2 digits this builds " @%.2f", so the price shows as many decimals as the product has.
    fmt.Format(u" @%%.%df", m_nDigits);
    CString p;
    p.Format(fmt.GetString(), price);
    return line + p;
}

void CDlgFlashTradeShow::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The page is drawn in memory and copied in one go; with OnEraseBkgnd clearing nothing,
    // repaints do not flicker.
    CMemDCLy mem(&dc, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    mem.FillSolidRect(&rc, white ? 0xFFFFFF : 0x2B2A2A);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(white ? 0x1E1E1E : 0xE6E6E6);
    auto line = [&](int y) {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, 0x333333);
        CPen* old = mem.SelectObject(&pen);
        mem.MoveTo(80, y);
        mem.LineTo(rc.right - 80, y);
        mem.SelectObject(old);
    };
    auto centred = [&](int y, const CString& text) {
        CRect r(20, y, rc.right - 20, y + 24);
        mem.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    CTradeData* store = CTradeData::GetInstance();
    // Four pages: order in progress, new position, time-out, and the failure text for the
    // remaining codes.
    if (m_bBusy) {
        centred(20, CString(CTradeSettings::GetInstance()->GetTradeMode() == 2 ? u"双击下单" : u"一击下单"));
        line(56);
        centred(70, OrderLine(m_orderShown.dr, m_orderShown.volume,
                              store->GetShowNameByLang(m_orderShown.Symbol.ToUtf8(),
                                                       CLangPublic::GetInstance()->m_nLangType),
                              m_orderShown.price));
        line(104);
    } else if (m_nResult == 0) {
        centred(20, FlashText(46198));
        CString t;
        FormatTimeInZone(m_position.time, t);
        centred(44, t);
        line(72);
        // Named in the language in use: a result still shown after a change
        // of language follows it, as its words do.
        centred(84, OrderLine(m_position.dr, m_position.lots,
                              store->GetShowNameByLang(m_position.strSymbol, CLangPublic::GetInstance()->m_nLangType),
                              m_position.openprice));
        line(116);
        centred(126, FlashText(23537));
        line(156);
    } else if (m_nResult == -2) {
        centred(20, FlashText(7748));
        CString text;
        // The explanation is kept as seven separate texts, joined here and wrapped as one
        // paragraph.
        for (UINT id : {62141u, 62144u, 62147u, 62150u, 62153u, 62500u, 62503u}) text += FlashText(id);
        CRect r(30, 56, rc.right - 30, rc.bottom - 60);
        mem.DrawText(text, &r, DT_LEFT | DT_WORDBREAK);
    } else {
        centred(40, FlashText(23543));
        CRect r(30, 76, rc.right - 30, rc.bottom - 60);
        mem.DrawText(GetTradeErrorText(m_nResult), &r, DT_CENTER | DT_WORDBREAK);
    }
}

CDlgFlashTradeShow* FindFlashTradePanel() { return g_flashPanel.get(); }

CDlgFlashTradeShow* GetFlashTradePanel()
{
    if (!g_flashPanel) {
        g_flashPanel = std::make_unique<CDlgFlashTradeShow>();
        g_flashPanel->Create(IDD_FLASH_TRADE);
        g_flashPanel->ShowWindow(SW_HIDE);
        // The class starts with m_bBusy set to 1; a panel that has taken no order must be free.
        g_flashPanel->m_bBusy = 0;
    }
    return g_flashPanel.get();
}

void DestroyFlashTradePanel()
{
    // The window is destroyed while its object still exists, and then the object is released.
    if (g_flashPanel && g_flashPanel->GetSafeHwnd()) g_flashPanel->DestroyWindow();
    g_flashPanel.reset();
}

bool FlashPanelSendOrder(const RAVN5_DATA_ORDER& order) { return GetFlashTradePanel()->StartOrder(order) == 1; }

bool FlashPanelWaitsFor(DWORD id)
{
    const CDlgFlashTradeShow* p = FindFlashTradePanel();
    return p && p->WaitsFor(id);
}

bool FlashPanelIsVisible()
{
    const CDlgFlashTradeShow* p = FindFlashTradePanel();
    return p && p->GetSafeHwnd() && p->IsWindowVisible();
}

// Success is not the end: the id is only noted, and the wait goes on until the position row
// arrives. A refusal ends it when the order id or the request number belongs to this panel.
void FlashPanelOnOrderResult(const RAVN5_DATA_ORDER& order, int result)
{
    CDlgFlashTradeShow* p = FindFlashTradePanel();
    if (!p) return;
    if (result == 0)
        p->OnOrderReply(order);
    else if (p->WaitsFor(order.id) || order.seq == p->m_orderSent.seq)
        p->OnDealResult(nullptr, result);
}

// Does no matching of its own, so the caller must first ask FlashPanelWaitsFor whether the row
// belongs to the panel's order.
void FlashPanelOnPositionResult(const RAVN5_CHICANG_INDENT& row, int result)
{
    if (CDlgFlashTradeShow* p = FindFlashTradePanel()) p->OnDealResult(&row, result);
}

void FlashPanelOnFailure(DWORD ret)
{
    CDlgFlashTradeShow* p = FindFlashTradePanel();
    // This failure carries no order id, so it counts only while a sent order is still unanswered.
    if (p && p->m_bBusy && p->m_bSent) p->OnDealResult(nullptr, static_cast<int>(ret));
}
