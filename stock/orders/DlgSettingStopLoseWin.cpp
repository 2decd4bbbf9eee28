/*
 * Lets the user set, change or remove the stop-loss and take-profit of one open position. m_nState
 * drives it all: 0 is the form, 1 a request on its way, 2 a result page whose kind m_nResultCode
 * tells (0 done, -2 timed out, otherwise refused). SetPosition loads a row, quotes and edits run
 * through Recalc to renew limits and expected profit, and OnSubmit checks the levels, registers
 * the request and sends it. The answer reaches OnSetResult directly or through CheckAnswered,
 * which polls the position store. After a time-out the request stays open, so a late answer can
 * still replace that page.
 */
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/OrdersState.h"
#include "orders/RequestSinks.h"
#include "orders/TradeDialogHolder.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/DataBase.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "orders/CloseTexts.h"
#include "orders/OrderFeedback.h"
#include "orders/TradeDialogLook.h"
#include "orders/TradeResultArt.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeDialogRequests.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "widgets/MemDCLy.h"
#include "platform/TradeProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// GetStopsDialog, FindStopsDialog and DestroyStopsDialog at the end of the file only forward to
// this holder, which manages the dialog's lifetime.
CTradeDialogHolder<CDlgSettingStopLoseWin> g_stopsDialog(IDD_DLG_STOPS);
// The frame counter lives in the shared orders state, not in the dialog; the progress timer
// advances it and sets it back to 0 when it stops.
#define g_nSlProgressFrame (OrdersState().nSlProgressFrame)

constexpr int kSlWidth = 460;
constexpr int kSlHeight = 240;
// The expected-profit row below the levels: its label and its values.
constexpr RECT kSlProfitLabel{30, 131, 100, 151};
constexpr RECT kSlProfitValues{105, 131, 305, 151};
constexpr UINT kSlTextExpectedProfit = 61527;

// The edits are made at run time: they report changes, focus and arrow keys.
const DialogTemplate kSlTemplate{IDD_DLG_STOPS, 186, 90, u"", 8, false, {}};
RAVN5_DIALOG_TEMPLATE(kSlTemplate);

CString SlPrice(int digits, double value)
{
    CString out;
    FormatPrice(out, digits, value);
    return out;
}

// The frame wraps at three, so frame 4 shows the second text. The texts are padded to one length.
CString SlProgressText(int frame)
{
    static const char16_t* const kFrames[3] = {u"提交中.  ", u"提交中.. ", u"提交中..."};
    return kFrames[frame % 3];
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgSettingStopLoseWin, CDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_SL_SUBMIT, OnSubmitMsg)
ON_MESSAGE(WM_SL_CANCEL, OnCancelMsg)
ON_MESSAGE(WM_SL_RESULT, OnResultMsg)
ON_MESSAGE(WM_SL_BOX, OnSlBoxMsg)
ON_MESSAGE(WM_TP_BOX, OnTpBoxMsg)
ON_MESSAGE(WM_USER + 1, OnTradeDataChanged)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
{WM_COMMAND, IDC_SL_EDIT, IDC_TP_EDIT,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnEditCommand(w, l); }},
END_MESSAGE_MAP()

CDlgSettingStopLoseWin::CDlgSettingStopLoseWin() : CDialog(IDD_DLG_STOPS) { InitQuoteSnapshot(m_curQuote); }

CDlgSettingStopLoseWin::~CDlgSettingStopLoseWin() = default;

// Nothing to bind: the template is empty and OnInitDialog creates the controls itself.
void CDlgSettingStopLoseWin::DoDataExchange(CDataExchange*) {}

BOOL CDlgSettingStopLoseWin::OnInitDialog()
{
    CDialog::OnInitDialog();
    CTradeData::GetInstance()->AddObserver(GetSafeHwnd());
    m_strPlaceholder = LoadLangText(kSlTextNotSet);
    m_editStopLoss.Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, IDC_SL_EDIT);
    m_editTakeProfit.Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, IDC_TP_EDIT);
    // Arrow keys in an edit take the same path as the painted arrows, so StepLevel's checks hold
    // for both.
    m_editStopLoss.m_onStep = [this](bool up) {
        StepLevel(true, up);
        return true;
    };
    m_editTakeProfit.m_onStep = [this](bool up) {
        StepLevel(false, up);
        return true;
    };
    m_btnSubmit.Create(LoadLangText(kPcTextOk), CRect(), this, IDC_SL_SUBMIT, static_cast<int>(WM_SL_SUBMIT));
    m_btnCancel.Create(LoadLangText(kPcTextCancel), CRect(), this, IDC_SL_CANCEL, static_cast<int>(WM_SL_CANCEL));
    m_btnResult.Create(u"提交中", CRect(), this, IDC_SL_RESULT, static_cast<int>(WM_SL_RESULT));
    for (CPngButtonEx* b : {&m_btnSubmit, &m_btnCancel, &m_btnResult}) b->m_crText = 0xFFFFFF;
    m_chkStopLoss.Create(LoadLangText(kSlTextStopLoss), CRect(), this, IDC_SL_BOX, static_cast<int>(WM_SL_BOX));
    m_chkTakeProfit.Create(LoadLangText(kSlTextTakeProfit), CRect(), this, IDC_TP_BOX, static_cast<int>(WM_TP_BOX));
    m_editStopLoss.SetWindowText(m_strPlaceholder);
    m_editTakeProfit.SetWindowText(m_strPlaceholder);
    // Fixes the outer size; the controls are then placed from the client area that remains, with
    // OnSize called directly so that this does not hang on a size message.
    MoveWindow(0, 0, kSlWidth, kSlHeight, FALSE);
    CRect client;
    GetClientRect(&client);
    OnSize(0, client.Width(), client.Height());
    SetLayout(0);
    UpdateButtons();
    ApplySkin();
    return TRUE;
}

CString CDlgSettingStopLoseWin::GetButtonText(UINT id) const
{
    CString t;
    // Any id other than submit or cancel reads the result button; without a window the text stays
    // empty.
    const CPngButtonEx* b = id == IDC_SL_SUBMIT ? &m_btnSubmit : id == IDC_SL_CANCEL ? &m_btnCancel : &m_btnResult;
    if (b->GetSafeHwnd()) b->GetWindowText(t);
    return t;
}

// ---------------------------------------------------------------------------
// the position

bool CDlgSettingStopLoseWin::LoadProduct()
{
    CTradeData* store = CTradeData::GetInstance();
    // The product is looked up under the mapped symbol name first, then under the position's own
    // name.
    const std::string trade = store->MapSymbolName(m_holding.strSymbol);
    m_product = CTradeResults::ProductOfTradeSymbol(trade);
    if (!m_product) m_product = CTradeResults::ProductOfTradeSymbol(m_holding.strSymbol);
    // Cleared first, so that nothing of the previous product is left when this one is not found or
    // has no symbol data.
    m_params = tagOddProductParams();
    if (!m_product) return false;
    if (m_product->pSymbol) {
        LoadProductParams(*m_product->pSymbol, m_params);
    } else {
        // Without symbol data only the name and the digits are known: enough to match quotes and
        // format prices, while CheckLevelRange then skips the limits.
        m_params.strSymbol = trade;
        m_params.nDigits = store->GetDigits(m_holding.strSymbol);
    }
    m_holding.pProduct = m_product;
    return true;
}

void CDlgSettingStopLoseWin::SetPosition(const RAVN5_CHICANG_INDENT& row, int mode)
{
    CTradeData* store = CTradeData::GetInstance();
    // Tested before any member changes, so an unknown product leaves the dialog as it was.
    if (!CTradeResults::ProductOfTradeSymbol(store->MapSymbolName(row.strSymbol)) &&
        !CTradeResults::ProductOfTradeSymbol(row.strSymbol)) {
        ShowMessageBox(LoadLangText(kPcTextLoading), LoadLangText(kPcTextCaption), MB_ICONWARNING);
        return;
    }
    // A request on its way belongs to the loaded position; replacing m_holding now would make its
    // answer fail the id test in OnSetResult.
    if (m_nState == 1) return;
    m_nState = 0;
    m_nResultCode = 0;
    m_holding = row;
    // Mode -1 means the row carries the position's own levels. Otherwise the row may hold levels
    // the user dragged, so the originals come from the store.
    if (mode == -1) {
        m_dOrigStopLoss = row.sl;
        m_dOrigTakeProfit = row.tp;
    } else if (auto stored = store->FindHoldingRow(row.strID)) {
        // A dragged line: the position's own levels are what "unchanged"
        // compares with.
        m_dOrigStopLoss = stored->sl;
        m_dOrigTakeProfit = stored->tp;
    }
    LoadProduct();
    // A quote that came earlier for this product is used at once. This has to follow LoadProduct,
    // which sets the symbol, just as FillLevels needs its digits and Recalc needs the filled
    // edits.
    if (auto it = m_quotes.find(m_params.strSymbol); it != m_quotes.end()) m_curQuote = it->second;
    FillLevels(row.sl, row.tp);
    SetLayout(0);
    UpdateButtons();
    Recalc();
}

void CDlgSettingStopLoseWin::FillLevels(double sl, double tp)
{
    // A level within 0.001 of zero counts as not set: 0 shows the placeholder with the box
    // unticked and the edit greyed, 1.25 ticks the box and enables the edit.
    const bool hasSl = std::fabs(sl) >= 0.001, hasTp = std::fabs(tp) >= 0.001;
    m_bStopLoss = hasSl;
    m_bTakeProfit = hasTp;
    m_chkStopLoss.m_bChecked = m_bStopLoss;
    m_chkTakeProfit.m_bChecked = m_bTakeProfit;
    m_editStopLoss.SetWindowText(hasSl ? SlPrice(m_params.nDigits, sl) : m_strPlaceholder);
    m_editTakeProfit.SetWindowText(hasTp ? SlPrice(m_params.nDigits, tp) : m_strPlaceholder);
    m_editStopLoss.EnableWindow(hasSl);
    m_editTakeProfit.EnableWindow(hasTp);
}

void CDlgSettingStopLoseWin::ResetInputs(int mode)
{
    // With a request out the window is only brought up again; the levels and the state stay as
    // they are.
    if (m_nState == 1) {
        ShowCentred();
        return;
    }
    m_nState = 0;
    SetLayout(0);
    CString title;
    title.Format(u"%s #%s", LoadLangText(kSlTextTitle), m_holding.strID);
    SetWindowText(title);
    // Mode -1 returns to the original levels; with another mode the levels SetPosition filled in,
    // such as dragged ones, remain.
    if (mode == -1) FillLevels(m_dOrigStopLoss, m_dOrigTakeProfit);
    UpdateButtons();
    Recalc();
    ShowCentred();
    SetFocus();
}

double CDlgSettingStopLoseWin::CloseReference() const
{
    // The price the position would close at, by its side (dr 1 is a buy). Recalc measures the
    // allowed intervals from it.
    return ClosePriceOf(m_holding.dr == 1, m_curQuote.dValues[0], m_curQuote.dValues[1]);
}

EStopText CDlgSettingStopLoseWin::ReadLevel(const CEdit& e, double& level) const
{
    // The placeholder is passed along so that "not set" can be told apart from typed text that is
    // no price.
    return ReadStopText(e.GetWindowTextString(), m_strPlaceholder, level);
}

bool CDlgSettingStopLoseWin::EditHasLevel(const CEdit& e) const
{
    double level = 0;
    // The placeholder and bad text both give false here; OnSubmit therefore asks for bad text
    // separately and earlier.
    return ReadLevel(e, level) == STOP_TEXT_LEVEL;
}

double CDlgSettingStopLoseWin::EditLevel(const CEdit& e) const
{
    double level = 0;
    ReadLevel(e, level);
    return level;
}

// Derives everything the form shows from the product, the quote and the two edits. The bands come
// first because the limit texts are built from them, and IsLevelRed and the box handlers use them
// afterwards.
void CDlgSettingStopLoseWin::Recalc()
{
    const bool buy = m_holding.dr == 1;
    m_bands = ComputeStopBands(m_params, buy, CloseReference());
    m_strSlLimit = StopLimitText(m_params, buy, true, m_bands);
    m_strTpLimit = StopLimitText(m_params, buy, false, m_bands);
    const double sl = m_bStopLoss ? EditLevel(m_editStopLoss) : 0;
    const double tp = m_bTakeProfit ? EditLevel(m_editTakeProfit) : 0;
    m_dSlProfit = m_bStopLoss ? ExpectedProfitAt(m_holding, m_params, m_product.get(), sl) : 0;
    m_dTpProfit = m_bTakeProfit ? ExpectedProfitAt(m_holding, m_params, m_product.get(), tp) : 0;
    // No level shows "---" instead of a zero profit; a profit of 12.5 shows "12.50". OnPaint tests
    // for this same "---" when it picks the colour, so the two must stay equal.
    m_strSlProfit = std::fabs(sl) < 0.001 ? CString(u"---") : CString(FormatW(u"%.2f", m_dSlProfit));
    m_strTpProfit = std::fabs(tp) < 0.001 ? CString(u"---") : CString(FormatW(u"%.2f", m_dTpProfit));
    if (GetSafeHwnd()) Invalidate(FALSE);
}

int CDlgSettingStopLoseWin::CheckLevelRange(CString* text, bool stopLoss, double level) const
{
    // Without symbol data there are no limits to test, so the level passes. The text may be null,
    // as it is when painting asks only for the colour.
    if (!m_product || !m_product->pSymbol) return 0;
    return IsLevelOutOfRange(m_params, m_bands, stopLoss, level, text) ? 1 : 0;
}

bool CDlgSettingStopLoseWin::IsLevelRed(bool stopLoss) const
{
    const CEdit& e = stopLoss ? m_editStopLoss : m_editTakeProfit;
    double level = 0;
    const EStopText read = ReadLevel(e, level);
    // Text that is no price is as wrong as a price out of its interval.
    if (read == STOP_TEXT_BAD) return (stopLoss ? m_bStopLoss : m_bTakeProfit) != 0;
    // A level that is not set cannot be out of range.
    if (read != STOP_TEXT_LEVEL) return false;
    return CheckLevelRange(nullptr, stopLoss, level) != 0;
}

void CDlgSettingStopLoseWin::OnQuoteUpdate(const tagQuoteSnapshot& q)
{
    // Quotes are kept for each symbol in every state, so SetPosition can start from the latest
    // one.
    m_quotes[q.strSymbol] = q;
    if (m_params.strSymbol.empty() || q.strSymbol != m_params.strSymbol) return;
    // While a request or a result is shown, the current quote and the bands stay frozen.
    if (m_nState != 0) return;
    m_curQuote = q;
    Recalc();
}

// ---------------------------------------------------------------------------
// the boxes

void CDlgSettingStopLoseWin::SetStopLossBox(bool on)
{
    if (m_nState != 0) return;
    m_bStopLoss = on;
    m_chkStopLoss.m_bChecked = on;
    m_editStopLoss.EnableWindow(on);
    // Calculated twice on purpose: the first pass brings m_bands up to the current quote so that
    // the default level is right, the second reads the text just written and gives its profit.
    Recalc();
    m_editStopLoss.SetWindowText(on ? SlPrice(m_params.nDigits, m_bands.dSlDefault) : m_strPlaceholder);
    Recalc();
}

void CDlgSettingStopLoseWin::SetTakeProfitBox(bool on)
{
    if (m_nState != 0) return;
    m_bTakeProfit = on;
    m_chkTakeProfit.m_bChecked = on;
    m_editTakeProfit.EnableWindow(on);
    // The same two passes as for the stop-loss: bands first, then the profit of the new text.
    Recalc();
    m_editTakeProfit.SetWindowText(on ? SlPrice(m_params.nDigits, m_bands.dTpDefault) : m_strPlaceholder);
    Recalc();
}

// ---------------------------------------------------------------------------
// sending

void CDlgSettingStopLoseWin::OnSubmit()
{
    if (m_nState == 1) return; // one request per submit
    if (m_nState == 2) {
        // On the success page this button closes the window. The state stays 2 until ResetInputs
        // or SetPosition starts over.
        if (m_nResultCode == 0) {
            ShowWindow(SW_HIDE);
            return;
        }
        // With the ticket or the close dialog on screen, the button raises the trade dialogs
        // instead of going back to the form.
        if (TradeDialogs().IsDialogVisible(TD_TICKET) || TradeDialogs().IsDialogVisible(TD_CLOSE)) {
            TradeDialogs().BringTradeDialogToTop();
            return;
        }
        // Back from a failure the typed levels are still there. SetLayout greys the edits but does
        // not enable them, so they are enabled here according to the boxes.
        m_nState = 0;
        SetLayout(0);
        m_editStopLoss.EnableWindow(m_bStopLoss);
        m_editTakeProfit.EnableWindow(m_bTakeProfit);
        UpdateButtons();
        Invalidate(FALSE);
        return;
    }
    if (CState::s_bGuestLogin.load()) return;
    CTradeData* store = CTradeData::GetInstance();
    // Read afresh, since the position may have changed since the form was filled; when it has left
    // the store nothing is sent.
    auto stored = store->FindHoldingRow(m_holding.strID);
    if (!stored) return;
    const CString caption = LoadLangText(kPcTextCaption);
    // A ticked level whose text is no price is refused first: read as "no
    // level" it would remove the position's stop.
    double typed = 0;
    if (m_bStopLoss && ReadLevel(m_editStopLoss, typed) == STOP_TEXT_BAD) {
        ShowMessageBox(LoadLangText(kSlTextBadStopLoss), caption, MB_ICONWARNING);
        return;
    }
    if (m_bTakeProfit && ReadLevel(m_editTakeProfit, typed) == STOP_TEXT_BAD) {
        ShowMessageBox(LoadLangText(kSlTextBadTakeProfit), caption, MB_ICONWARNING);
        return;
    }
    // A level counts as set only when its box is ticked and its text is a price; a ticked box that
    // still shows the placeholder counts as not set.
    const bool slSet = m_bStopLoss && EditHasLevel(m_editStopLoss);
    const bool tpSet = m_bTakeProfit && EditHasLevel(m_editTakeProfit);
    double sl = 0, tp = 0;
    if (!slSet && !tpSet) {
        // Neither set and neither stored: there is nothing to change. If the position does have a
        // level, sl and tp stay 0 and the request removes what is there.
        if (std::fabs(stored->sl) < 0.001 && std::fabs(stored->tp) < 0.001) {
            ShowMessageBox(LoadLangText(kSlTextNothing), caption, MB_ICONWARNING);
            return;
        }
        // Both levels removed.
    } else {
        CString text;
        if (slSet && CheckLevelRange(&text, true, EditLevel(m_editStopLoss))) {
            ShowMessageBox(text, caption, MB_ICONWARNING);
            return;
        }
        if (tpSet && CheckLevelRange(&text, false, EditLevel(m_editTakeProfit))) {
            ShowMessageBox(text, caption, MB_ICONWARNING);
            return;
        }
        // Both levels travel in each request and 0 means none. With stored levels 1.10 and 1.20
        // and the stop unticked, 0 and 1.20 go out: the stop is removed and the take-profit kept.
        sl = slSet ? EditLevel(m_editStopLoss) : 0;
        tp = tpSet ? EditLevel(m_editTakeProfit) : 0;
        // Compared at the product's own digits, so that rounding beyond the shown decimals does
        // not pass for a change.
        if (IsPriceEqual(m_params.nDigits, sl, stored->sl) && IsPriceEqual(m_params.nDigits, tp, stored->tp)) {
            ShowMessageBox(LoadLangText(kSlTextNothing), caption, MB_ICONWARNING);
            return;
        }
    }
    // Side, lots, open price and time come from the store; the form contributes only the two
    // levels, and the id is the decimal text of strID, "12345" becoming 12345.
    _st_Data2_Pos p;
    p.posid = static_cast<DWORD>(std::strtoul(m_holding.strID.ToUtf8().c_str(), nullptr, 10));
    p.dr = stored->dr;
    p.volume = stored->lots;
    p.Symbol = CString(stored->strSymbol);
    p.price = stored->openprice;
    p.time = stored->opentime;
    p.Status = 1;
    p.sl = sl;
    p.tp = tp;
    p.UserID = store->GetUser().uID;
    // A new request forgets the previous one of this dialog: its late answer
    // must not land on this one.
    if (m_nSeq) store->RemoveRequest(m_nSeq);
    m_nSeq = NextRequestNumber();
    store->AddRequest({m_nSeq, REQ_STOP_LOSS_WIN, StopsDialogRequestSink()});
    // Kept for CheckAnswered, which recognises a success by finding these levels on the stored
    // position.
    m_sentPos = p;
    WriteLog(3, u"【设置止损止盈】posid=%u,symbol=%s,sl=%.6f,tp=%.6f,seq=%u", p.posid, p.Symbol, sl, tp, m_nSeq);
    // The state changes before the send because OnSetResult drops results in the form state;
    // otherwise the failure branch below could not show its page.
    m_nState = 1;
    SetLayout(1);
    UpdateButtons();
    Invalidate(FALSE);
    if (!SendUpdatePosition(p, m_nSeq)) {
        // Nothing went out, so no answer can come: the request is forgotten and the failure page
        // shown, with neither timer started.
        store->RemoveRequest(m_nSeq);
        OnSetResult(nullptr, tradeproto::kRetCommonError);
        return;
    }
    // Two timers: one ends the wait, the other ticks every 300 ms to move the dots and look for
    // the answer in the store.
    SetTimer(kSlTimerTimeout, static_cast<UINT>(m_nTimeoutMs));
    SetTimer(kSlTimerProgress, 300);
}

bool CDlgSettingStopLoseWin::WaitsFor(DWORD positionId) const
{
    // Stays true on the time-out page, so that a late answer still finds its way here. The
    // sequence number is zeroed by a final result, which ends the wait.
    return m_nSeq && (m_nState == 1 || (m_nState == 2 && m_nResultCode == -2)) &&
        std::strtoul(m_holding.strID.ToUtf8().c_str(), nullptr, 10) == positionId;
}

void CDlgSettingStopLoseWin::OnSetResult(const RAVN5_CHICANG_INDENT* row, int code)
{
    // Taken while sending, and after a time-out (a late answer replaces that
    // page); only for this dialog's position.
    const bool waiting = m_nState == 1 || (m_nState == 2 && m_nResultCode == -2);
    if (!waiting) return;
    // A row of another position is ignored; a result without a row, such as a refusal or the
    // time-out, is taken for the current request.
    if (row && row->strID != m_holding.strID) return;
    if (code != -2) KillTimer(kSlTimerTimeout);
    if (row) m_resultPos = *row;
    m_nResultCode = code;
    m_nState = 2;
    SetLayout(2);
    // After a time-out the number is kept, since WaitsFor, OnSetFailure and CheckAnswered need it
    // for the late answer. Any other code is final.
    if (code != -2) m_nSeq = 0;
    PlayTradeSound(kSoundStopsSet);
    UpdateButtons();
    Invalidate(TRUE);
}

void CDlgSettingStopLoseWin::OnSetFailure(int code)
{
    // Only while this dialog's own request is still open.
    if (!m_nSeq || !CTradeData::GetInstance()->FindRequest(m_nSeq)) return;
    // 0 would show the success page, so a failure that arrives without a code is passed on as -1.
    OnSetResult(nullptr, code == 0 ? -1 : code);
}

void CDlgSettingStopLoseWin::OnPositionRemoved(const CString& idText)
{
    // While a request is out the removal is left aside; the answer or the time-out ends that
    // state.
    if (idText != m_holding.strID || m_nState == 1) return;
    ShowWindow(SW_HIDE);
    m_nState = 0;
}

void CDlgSettingStopLoseWin::CheckAnswered()
{
    // The controller forgets a stops request at its success reply, before
    // the position itself comes back; the answer then shows in the store:
    // the request is gone and the position carries the levels sent.
    CTradeData* store = CTradeData::GetInstance();
    // As long as the request is registered, the reply has not come.
    if (!m_nSeq || store->FindRequest(m_nSeq)) return;
    auto row = store->FindHoldingRow(m_holding.strID);
    if (!row) return;
    // Both levels have to match. If 1.10 and 0 were sent and the store still holds 1.05, nothing
    // happens and the next tick looks again.
    if (IsPriceEqual(m_params.nDigits, row->sl, m_sentPos.sl) && IsPriceEqual(m_params.nDigits, row->tp, m_sentPos.tp))
        OnSetResult(row.get(), 0);
}

void CDlgSettingStopLoseWin::OnTimer(UINT_PTR id)
{
    if (id == kSlTimerTimeout) {
        // The progress timer keeps looking for a late answer, which still
        // replaces the time-out page.
        KillTimer(kSlTimerTimeout);
        if (m_nState == 1) OnSetResult(nullptr, -2);
        return;
    }
    if (id == kSlTimerArrow) {
        // Stops the repeat when the button was released or the form was left, for instance by a
        // submit while an arrow was held.
        if (!m_nHeldArrow || m_nState != 0) {
            KillTimer(kSlTimerArrow);
            return;
        }
        // HitArrow's codes are 201 stop up, 202 stop down, 203 profit up and 204 profit down: up
        // to 202 is the stop-loss, and odd means up.
        StepLevel(m_nHeldArrow <= 202, m_nHeldArrow % 2 == 1);
        return;
    }
    if (id != kSlTimerProgress) return;
    // After a time-out the polling goes on only while the window is visible; once hidden, the next
    // tick ends the timer.
    const bool late = m_nState == 2 && m_nResultCode == -2 && IsWindowVisible();
    if (m_nState != 1 && !late) {
        KillTimer(kSlTimerProgress);
        g_nSlProgressFrame = 0;
        return;
    }
    // Only while sending: on the time-out page the same button reads OK and must keep that text.
    if (m_nState == 1) m_btnResult.SetWindowText(SlProgressText(g_nSlProgressFrame++));
    CheckAnswered();
}

// ---------------------------------------------------------------------------
// layout, buttons, keys

void CDlgSettingStopLoseWin::SetLayout(int state)
{
    if (!m_chkStopLoss.GetSafeHwnd()) return;
    // The boxes and edits remain on screen, greyed, during the send; only a result page hides
    // them.
    const bool show = state != 2;
    for (CWnd* w : {static_cast<CWnd*>(&m_chkStopLoss), static_cast<CWnd*>(&m_chkTakeProfit),
                    static_cast<CWnd*>(&m_editStopLoss), static_cast<CWnd*>(&m_editTakeProfit)})
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_chkStopLoss.EnableWindow(state == 0);
    m_chkTakeProfit.EnableWindow(state == 0);
    // The edits are greyed here but not enabled for state 0, because that depends on the boxes;
    // callers returning to the form do it.
    if (state != 0) {
        m_editStopLoss.EnableWindow(FALSE);
        m_editTakeProfit.EnableWindow(FALSE);
    }
    // The result button doubles as the progress display; UpdateButtons hides it again where it is
    // not wanted.
    if (state == 1) m_btnResult.ShowWindow(SW_SHOW);
}

void CDlgSettingStopLoseWin::UpdateButtons()
{
    // Called from the first setup on and after each change of state or language. The form, success
    // and refusal pages use the pair of buttons; sending and the time-out use the single one,
    // greyed while sending so it cannot be clicked.
    if (!m_btnSubmit.GetSafeHwnd()) return;
    auto show = [](CPngButtonEx& b, bool on, bool enable) {
        b.ShowWindow(on ? SW_SHOW : SW_HIDE);
        b.EnableWindow(enable);
    };
    if (m_nState == 0) {
        m_btnSubmit.SetWindowText(LoadLangText(kPcTextOk));
        m_btnCancel.SetWindowText(LoadLangText(kPcTextCancel));
        show(m_btnSubmit, true, true);
        show(m_btnCancel, true, true);
        show(m_btnResult, false, false);
    } else if (m_nState == 1) {
        show(m_btnSubmit, false, false);
        show(m_btnCancel, false, false);
        show(m_btnResult, true, false);
    } else if (m_nResultCode == 0) {
        m_btnSubmit.SetWindowText(LoadLangText(61533).Left(2));
        m_btnCancel.SetWindowText(LoadLangText(61539));
        show(m_btnSubmit, true, true);
        show(m_btnCancel, true, true);
        show(m_btnResult, false, false);
    } else if (m_nResultCode == -2) {
        // The label still holds the last progress text, so it is replaced before the button
        // becomes clickable.
        m_btnResult.SetWindowText(LoadLangText(kPcTextOk));
        show(m_btnSubmit, false, true);
        show(m_btnCancel, false, true);
        show(m_btnResult, true, true);
    } else {
        m_btnSubmit.SetWindowText(LoadLangText(kPcTextBack));
        m_btnCancel.SetWindowText(LoadLangText(61539));
        show(m_btnSubmit, true, true);
        show(m_btnCancel, true, true);
        show(m_btnResult, false, false);
    }
}

LRESULT CDlgSettingStopLoseWin::OnSubmitMsg(WPARAM, LPARAM)
{
    OnSubmit();
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnCancelMsg(WPARAM, LPARAM)
{
    if (m_nState == 1) return 0; // hidden while sending; the answer decides
    // After a time-out it is unknown whether the levels were taken, so the positions are requested
    // again.
    if (m_nState == 2 && m_nResultCode == -2) RequestAllIndentList();
    // Leaving the waiting state also makes OnSetResult ignore an answer that comes after this.
    m_nState = 0;
    SetLayout(0);
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnResultMsg(WPARAM, LPARAM)
{
    // The button is clickable only on the time-out page, so this goes through OnCancel, which
    // requests the positions again and hides the window.
    if (m_nState == 2) OnCancel();
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnSlBoxMsg(WPARAM, LPARAM)
{
    // Hands the box's own mark on, so that edit, default level and profit follow it.
    SetStopLossBox(m_chkStopLoss.m_bChecked != 0);
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnTpBoxMsg(WPARAM, LPARAM)
{
    SetTakeProfitBox(m_chkTakeProfit.m_bChecked != 0);
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnEditCommand(WPARAM w, LPARAM)
{
    const UINT code = HIWORD(w);
    // In the form each change of text renews profit, limits and colours. In other states a change
    // falls through and does nothing.
    if (code == EN_CHANGE && m_nState == 0) {
        Recalc();
        Invalidate(FALSE);
        return 0;
    }
    // Entering an edit clears it for typing; leaving it empty puts the placeholder back, which
    // ReadLevel takes as "not set" and not as bad text.
    CTradeEdit2& edit = LOWORD(w) == IDC_SL_EDIT ? m_editStopLoss : m_editTakeProfit;
    if (code == kEnSetFocus)
        edit.ClearForTyping();
    else if (code == kEnKillFocus && edit.GetWindowTextString().IsEmpty())
        edit.SetWindowText(m_strPlaceholder);
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnTradeDataChanged(WPARAM code, LPARAM lParam)
{
    // lParam is compared with the product's symbol id, so changes to other symbols are passed
    // over, as is any change while the window is hidden.
    if (!IsWindowVisible() || !m_product || !m_product->nSymbolId || static_cast<DWORD>(lParam) != m_product->nSymbolId)
        return 0;
    if (code == TC_SYMBOL_UPDATE) {
        // The product's values again; the typed levels stay.
        LoadProduct();
        Recalc();
    }
    if (code == TC_SYMBOL_UPDATE || code == DC_DISPLAY_MODE) Invalidate(FALSE);
    return 0;
}

void CDlgSettingStopLoseWin::StepLevel(bool stopLoss, bool up)
{
    // A switched-off level does not step, so its placeholder is not turned into a price.
    if (m_nState != 0 || !(stopLoss ? m_bStopLoss : m_bTakeProfit)) return;
    // One step is the product's point size; if that is missing, it is one unit of the last
    // decimal: 2 digits give 0.01, 5 digits give 0.00001.
    const double point = m_params.dPointSize > 0 ? m_params.dPointSize : std::pow(10.0, -m_params.nDigits);
    if (stopLoss) WriteLog(1, u"bCheckPips=%d, m_fCurPrdPriceByOnePoint=%f", 0, m_params.dPipSize);
    CTradeEdit2& edit = stopLoss ? m_editStopLoss : m_editTakeProfit;
    if (up)
        edit.AddValue(point, m_params.nDigits);
    else
        edit.MinusValue(point, m_params.nDigits);
}

int CDlgSettingStopLoseWin::HitArrow(CPoint point) const
{
    // Right of each edit, the upper half steps up.
    for (int i = 0; i < 2; ++i) {
        const CTradeEdit2& edit = i == 0 ? m_editStopLoss : m_editTakeProfit;
        // An edit reports 1 for its upper arrow and 2 for its lower one, 0 for none. The lower
        // arrow of the take-profit gives 201 + 2 + 2 - 1 = 204.
        if (const int arrow = edit.HitArrow(point)) return 201 + 2 * i + arrow - 1;
    }
    return 0;
}

void CDlgSettingStopLoseWin::OnLButtonDown(UINT, CPoint point)
{
    // Goes first, so a click on a greyed edit switches the level on; an arrow is only looked for
    // when the click was not used up here.
    if (m_nState == 0 && TakeClickOnSwitchedOffLevel(point)) return;
    const int hit = m_nState == 0 ? HitArrow(point) : 0;
    if (!hit) return;
    m_nHeldArrow = hit;
    // The first step is taken at once; the timer then repeats it every 300 ms until OnLButtonUp
    // clears m_nHeldArrow.
    StepLevel(hit <= 202, hit % 2 == 1);
    SetTimer(kSlTimerArrow, 300);
}

bool CDlgSettingStopLoseWin::TakeClickOnSwitchedOffLevel(CPoint point)
{
    // A level that is switched off shows its edit greyed, which takes no
    // input: a click on it (which reaches the dialog) switches the level on
    // and puts the caret there, as a click on its label does.
    for (int i = 0; i < 2; ++i) {
        CTradeEdit2& edit = i == 0 ? m_editStopLoss : m_editTakeProfit;
        // An enabled edit takes its own clicks, so only greyed ones are tested.
        if (!edit.GetSafeHwnd() || edit.IsWindowEnabled()) continue;
        CRect rc;
        edit.GetWindowRect(&rc);
        CPoint topLeft = rc.TopLeft(), bottomRight = rc.BottomRight();
        // GetWindowRect answers in screen coordinates, the click is in client ones.
        ScreenToClient(&topLeft);
        ScreenToClient(&bottomRight);
        if (!CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y).PtInRect(point)) continue;
        // Switching the level on also enables the edit, which has to happen before SetFocus: a
        // disabled window takes no keyboard input.
        if (i == 0)
            SetStopLossBox(true);
        else
            SetTakeProfitBox(true);
        edit.SetFocus();
        edit.SetSel(0, -1);
        return true;
    }
    return false;
}

void CDlgSettingStopLoseWin::OnLButtonUp(UINT, CPoint)
{
    m_nHeldArrow = 0;
    // Harmless when no arrow was held, so each release of the button may run it.
    KillTimer(kSlTimerArrow);
}

void CDlgSettingStopLoseWin::ApplySkin()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    ApplyTradeButtonsSkin(white, m_btnSubmit, m_btnResult, m_btnCancel);
    // The same background and text colours as in OnPaint; they have to change together, or the
    // boxes would stand out from the form.
    const COLORREF back = white ? 0xFFFFFF : 0x2B2A2A, label = white ? 0x000000 : 0xD6D6D6;
    for (CMySkinCheckBox* c : {&m_chkStopLoss, &m_chkTakeProfit}) {
        c->m_crBackground = back;
        c->m_crTextColor = label;
        c->m_crBack = back;
        c->m_crText = label;
        if (c->GetSafeHwnd()) c->Invalidate(TRUE);
    }
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CDlgSettingStopLoseWin::OnOK()
{
    // Enter submits the form, hides a result page and does nothing while a
    // request is out.
    if (m_nState == 0)
        OnSubmit();
    else if (m_nState == 2)
        ShowWindow(SW_HIDE);
}

void CDlgSettingStopLoseWin::CloseForReset()
{
    KillTimer(kSlTimerTimeout);
    KillTimer(kSlTimerProgress);
    // With state 0 and both timers stopped, OnSetResult drops whatever still arrives. The old
    // sequence number stays until the next submit removes its request.
    m_nState = 0;
    ShowWindow(SW_HIDE);
}

void CDlgSettingStopLoseWin::OnCancel()
{
    // The window cannot be dismissed while a request is out; the answer or the time-out releases
    // it.
    if (m_nState == 1) return;
    if (m_nState == 2 && m_nResultCode == -2) RequestAllIndentList();
    ShowWindow(SW_HIDE);
}

void CDlgSettingStopLoseWin::RefreshTexts()
{
    // Reloaded before anything else is drawn, since ReadLevel compares the edits with this text.
    m_strPlaceholder = LoadLangText(kSlTextNotSet);
    m_chkStopLoss.SetWindowText(LoadLangText(kSlTextStopLoss));
    m_chkTakeProfit.SetWindowText(LoadLangText(kSlTextTakeProfit));
    UpdateButtons();
    Invalidate(FALSE);
}

void CDlgSettingStopLoseWin::OnSize(UINT, int cx, int cy)
{
    // A size message can come before OnInitDialog has created the controls.
    if (!m_btnSubmit.GetSafeHwnd()) return;
    // The boxes reach the edits: "Take-profit" needs the room beside its mark.
    m_chkStopLoss.MoveWindow(30, 31, 80, 20, FALSE);
    m_editStopLoss.MoveWindow(110, 31, 80, 20, FALSE);
    m_chkTakeProfit.MoveWindow(30, 71, 80, 20, FALSE);
    m_editTakeProfit.MoveWindow(110, 71, 80, 20, FALSE);
    // In a client area 460 wide and 240 high, submit spans 100..230, cancel 250..380 and the
    // result button 170..290, all starting at 197.
    const int submitLeft = (cx - 260) / 2;
    m_btnSubmit.MoveWindow(submitLeft, cy - 43, 130, 28, FALSE);
    m_btnCancel.MoveWindow(submitLeft + 150, cy - 43, 130, 28, FALSE);
    m_btnResult.MoveWindow(cx / 2 - 60, cy - 43, 120, 28, FALSE);
    Invalidate(FALSE);
}

void CDlgSettingStopLoseWin::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const COLORREF text = white ? 0x000000 : 0xD6D6D6;
    mem.FillSolidRect(&rc, white ? 0xFFFFFF : 0x2B2A2A);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(text);
    if (m_nState == 2) {
        // The result pages sit 110 pixels in from the form's left column.
        constexpr int kIn = 110;
        const CRect title(70 + kIn, 42, 370 + kIn, 62);
        const UINT flags = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
        auto textIn = [&](const CString& s, CRect r) { mem.DrawText(s, &r, flags); };
        if (m_nResultCode == 0) {
            DrawTradeResultImage(&mem, CRect(30 + kIn, 42, 62 + kIn, 74), kResultImageSuccess);
            textIn(LoadLangText(kSlTextDone), title);
            // The position and when it was opened, then its levels as the
            // dealer now holds them.
            textIn(u"#" + m_resultPos.strID, CRect(30 + kIn, 82, 110 + kIn, 102));
            CString when;
            FormatTimeInZone(m_resultPos.opentime, when);
            textIn(when, CRect(120 + kIn, 82, 320 + kIn, 102));
            auto level = [&](double v) {
                return std::fabs(v) < 0.001 ? LoadLangText(kSlTextNotSet) : SlPrice(m_params.nDigits, v);
            };
            // Each piece in its column, pushed right when the one before is
            // wider than its column (English names).
            const CString pieces[] = {LoadLangText(30015) + u"：", level(m_resultPos.sl), LoadLangText(30018) + u"：",
                                      level(m_resultPos.tp)};
            const int columns[] = {30, 80, 160, 210};
            int x = 0;
            for (int i = 0; i < 4; ++i) {
                // A piece starts at its column or just after the one before, whichever is further
                // right. If the first, at 140, is 60 wide, x becomes 204 and the second starts
                // there instead of at its column, 190.
                const int left = std::max(columns[i] + kIn, x);
                textIn(pieces[i], CRect(left, 112, left + 200, 132));
                x = left + mem.GetTextExtent(pieces[i]).cx + 4;
            }
        } else if (m_nResultCode == -2) {
            // The picture and the heading stand 110 pixels in like the other
            // pages', raised to leave the advice its seven lines above the
            // button, which starts below them at the left column.
            DrawTradeResultImage(&mem, CRect(30 + kIn, 19, 62 + kIn, 51), kResultImageTimeout);
            CRect heading(title);
            // Moves the heading from 42 up to 22, beside the raised picture.
            heading.OffsetRect(0, -20);
            textIn(LoadLangText(7748), heading);
            DrawTradeTimeoutLines(&mem, 30, 52, 17, text, white ? RGB(0x00, 0x80, 0xC0) : RGB(0x00, 0xFF, 0xFF));
        } else {
            DrawTradeResultImage(&mem, CRect(30 + kIn, 42, 62 + kIn, 74), kResultImageFailure);
            textIn(LoadLangText(kSlTextFailed), title);
            // A long reason starts further left to keep its lines few.
            const CString reason = GetTradeErrorText(m_nResultCode);
            // A reason of more than 15 characters starts at 95 instead of 140, and wraps in the
            // wider space.
            const int left = 30 + (reason.GetLength() > 15 ? 65 : kIn);
            DrawTextInLines(&mem, reason, CRect(left, 92, rc.right - 30, 132));
        }
        // The result pages end here; what follows paints the form of states 0 and 1.
        return;
    }
    CString line;
    line.Format(u"%s  #%s", CTradeData::GetInstance()->GetShowName(m_holding.strSymbol), m_holding.strID);
    mem.TextOut(20, 8, line);
    // The limit and profit beside each level, the limit clear of the level's
    // arrows; an out-of-range level in red.
    const int limitX = m_editStopLoss.GetSafeHwnd() ? m_editStopLoss.GetArrowRect().right + 6 : 262;
    // Colours are in blue-green-red order, so 0x0000FF is red.
    mem.SetTextColor(IsLevelRed(true) ? 0x0000FF : text);
    mem.TextOut(limitX, 34, m_strSlLimit);
    mem.SetTextColor(IsLevelRed(false) ? 0x0000FF : text);
    mem.TextOut(limitX, 74, m_strTpLimit);
    // The expected profit at each level under its label, stop-loss "/"
    // take-profit, a gain in the rise colour and a loss in the fall colour
    // of the person's convention.
    mem.SetTextColor(text);
    CRect label(kSlProfitLabel);
    const CString labelText = LoadLangText(kSlTextExpectedProfit);
    mem.DrawText(labelText, &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    const int convention = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    CColorManager* colours = CColorManager::GetInstance();
    auto profitColour = [&](const CString& shown, double profit) {
        if (shown == u"---") return text;
        // Between -0.0001 and 0.0001 the profit counts as zero and keeps the plain text colour.
        return profit > 0.0001    ? colours->GetUpColor(convention)
               : profit < -0.0001 ? colours->GetDownColor(convention)
                                  : text;
    };
    const CRect values(kSlProfitValues);
    // TextOut places text by its top edge, so the row's middle is worked out from the height of a
    // character.
    const int mid = values.top + (values.Height() - mem.GetTextExtent(CString(u"/")).cy) / 2;
    // A label longer than its place (English) pushes the values right.
    int x = std::max<int>(values.left, label.left + mem.GetTextExtent(labelText).cx + 5);
    mem.SetTextColor(profitColour(m_strSlProfit, m_dSlProfit));
    mem.TextOut(x, mid, m_strSlProfit);
    // Both values vary in width, so each piece starts where the measured one before it ends.
    x += mem.GetTextExtent(m_strSlProfit).cx + 2;
    mem.SetTextColor(text);
    mem.TextOut(x, mid, CString(u"/"));
    x += mem.GetTextExtent(CString(u"/")).cx + 4;
    mem.SetTextColor(profitColour(m_strTpProfit, m_dTpProfit));
    mem.TextOut(x, mid, m_strTpProfit);
    mem.SetTextColor(text);
    // The up and down arrows beside each level.
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, text);
    CPen* old = mem.SelectObject(&pen);
    for (const CTradeEdit2* edit : {&m_editStopLoss, &m_editTakeProfit}) {
        if (!edit->GetSafeHwnd()) continue;
        const CRect box = edit->GetArrowRect();
        const int mid = (box.top + box.bottom) / 2;
        // Each triangle is four shrinking lines. LineTo leaves out its end point, so for i = 0 the
        // line is 8 pixels wide and for i = 3 only 2, which makes the tip; the upper triangle
        // points up, the lower one down.
        for (int i = 0; i < 4; ++i) {
            mem.MoveTo(box.left + 3 + i, mid - 3 - i);
            mem.LineTo(box.left + 11 - i, mid - 3 - i);
            mem.MoveTo(box.left + 3 + i, mid + 3 + i);
            mem.LineTo(box.left + 11 - i, mid + 3 + i);
        }
    }
    // The pen is a local object and has to be out of the DC before it is destroyed.
    mem.SelectObject(old);
}

// ---------------------------------------------------------------------------

CDlgSettingStopLoseWin* GetStopsDialog() { return g_stopsDialog.Get(); }

CDlgSettingStopLoseWin* FindStopsDialog() { return g_stopsDialog.Find(); }

void DestroyStopsDialog() { g_stopsDialog.Destroy(); }
