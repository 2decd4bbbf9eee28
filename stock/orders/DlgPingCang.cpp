/*
 * Closes open positions at the current price: one position with lots the user may reduce, or in
 * batch mode the ticked positions of one product and side with their whole lots. The state runs
 * from 0 (form) over 1 (submitting) to 2 (result); SetState changes the button texts, and
 * ApplyLayout must follow to show the controls that fit. A send checks the form, builds the orders
 * with one wait entry per order and starts a timer, on whose tick SendNow passes them on. Answers
 * mark the wait entries, and TryFinish turns to the result once none is open. Quotes are kept per
 * symbol and feed the prices and the profit while the form is idle.
 */
#include "orders/DlgPingCang.h"
#include "orders/OrdersState.h"
#include "win/Clock.h"
#include "orders/RequestSinks.h"
#include "orders/TradeDialogHolder.h"

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "core/ColorManager.h"
#include "core/DataBase.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "marketdata/State.h"
#include "orders/CloseRules.h"
#include "orders/CloseTexts.h"
#include "orders/OrderDefaults.h"
#include "orders/OrderFeedback.h"
#include "orders/TradeDialogLook.h"
#include "orders/TradeResultArt.h"
#include "shell/MessageBoxes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeDialogRequests.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "widgets/MemDCLy.h"
#include "widgets/SkinDialog.h"
#include "platform/TradeProtocol.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {
// Gives the open dialog a new size about its present centre. Moving it to
// (0, 0) put it in the screen's corner over the main menu at every opening,
// away from the place it was centred on its owner.
void ResizeAboutCentre(CWnd& wnd, int width, int height)
{
    CRect rc;
    wnd.GetWindowRect(&rc);
    // A window without an area has no centre to keep, so it only gets its size.
    if (rc.IsRectEmpty()) {
        wnd.MoveWindow(0, 0, width, height, FALSE);
        return;
    }
    // Example: a window from x 300 to 712 has its centre at 506; at the batch width of 718 its
    // left edge moves to 506 - 359 = 147.
    const CPoint centre = rc.CenterPoint();
    wnd.MoveWindow(centre.x - width / 2, centre.y - height / 2, width, height, FALSE);
}


CTradeDialogHolder<CDlgPingCang> g_closeDialog(IDD_DLG_PINGCANG);
// The counter lives in the shared orders state, not in the dialog. The send timer advances it and
// sets it back once it finds the result shown.
#define g_nPcProgressFrame (OrdersState().nPcProgressFrame)

constexpr int kPcWidth = 412;
constexpr int kPcHeight = 268;
constexpr int kPcBatchWidth = 718;
constexpr int kPcBatchHeight = 342;
constexpr int kPcRowTop = 51; // batch list, in client coordinates
constexpr int kPcRowHeight = 20;
// The product box, the painted batch list and the click test in OnLButtonDown share this edge, as
// they share the row top and height above; rows and clicks fall apart if one of them stops using
// it.
constexpr int kPcListLeft = 390;

// The edits are made at run time: they report changes and arrow keys.
const DialogTemplate kPcTemplate{IDD_DLG_PINGCANG, 186, 90, u"", 8, false, {}};
RAVN5_DIALOG_TEMPLATE(kPcTemplate);

int64_t PcNowTicks()
{
    // In 100 ns units, from the program's clock (tests drive it).
    return static_cast<int64_t>(GetClock().TickCount64()) * 10000;
}

CString PcNumber(int digits, double value)
{
    CString out;
    FormatPrice(out, digits, value);
    return out;
}

// Reads the leading number of the text and ignores what follows it: "0.5x" gives 0.5, and an empty
// field gives 0.
double PcEditValue(const CEdit& e)
{
    CString t;
    e.GetWindowText(t);
    return std::strtod(t.ToUtf8().c_str(), nullptr);
}

// Holding rows carry their id as text, while orders, deals and wait entries carry it as a number;
// this makes the two comparable.
DWORD PcPosId(const CString& idText) { return static_cast<DWORD>(std::strtoul(idText.ToUtf8().c_str(), nullptr, 10)); }

// Frame 4 shows the second text, as 4 % 3 is 1. The texts are padded with blanks to one length,
// and the frame must not be negative.
CString PcProgressText(int frame)
{
    static const char16_t* const kFrames[3] = {u"提交中.  ", u"提交中.. ", u"提交中..."};
    return kFrames[frame % 3];
}

} // namespace

// Lots and band share one command handler, so a change in either field recomputes the figures. The
// handlers themselves pick out the one notification they act on.
BEGIN_MESSAGE_MAP(CDlgPingCang, CDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_PC_MAIN, OnMainMsg)
ON_MESSAGE(WM_PC_SECOND, OnSecondMsg)
ON_MESSAGE(WM_PC_PROGRESS, OnProgressMsg)
ON_MESSAGE(WM_USER + 1, OnTradeDataChanged)
{WM_COMMAND, IDC_PC_PRODUCT, IDC_PC_PRODUCT,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnComboCommand(w, l); }},
{WM_COMMAND, IDC_PC_LOTS, IDC_PC_LOTS,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnEditCommand(w, l); }},
{WM_COMMAND, IDC_PC_BAND, IDC_PC_BAND,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnEditCommand(w, l); }},
END_MESSAGE_MAP()

CDlgPingCang::CDlgPingCang() : CDialog(IDD_DLG_PINGCANG) { InitQuoteSnapshot(m_curQuote); }

CDlgPingCang::~CDlgPingCang() = default;

void CDlgPingCang::DoDataExchange(CDataExchange*) {}

BOOL CDlgPingCang::OnInitDialog()
{
    CDialog::OnInitDialog();
    CTradeData::GetInstance()->AddObserver(GetSafeHwnd());
    // These sizes are provisional. ApplyLayout places the lots edit, while the band edit stays
    // hidden for good and serves as the store of the text that OnPaint draws.
    m_editLots.Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, IDC_PC_LOTS);
    m_editBand.Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, IDC_PC_BAND);
    // Up and Down on a field step it as its arrows do (input state only).
    m_editLots.m_onStep = [this](bool up) {
        if (m_nState != 0 || m_bBatch) return false;
        // The step codes are those HitArrow returns: 101 and 102 for lots up and down, 103 and 104
        // for the band. Keys and mouse thus end in the same StepArrow with the same limits.
        StepArrow(up ? 101 : 102);
        return true;
    };
    m_editBand.m_onStep = [this](bool up) {
        if (m_nState != 0) return false;
        StepArrow(up ? 103 : 104);
        return true;
    };
    m_btnMain.Create(LoadLangText(kPcTextOk), CRect(), this, IDC_PC_MAIN, static_cast<int>(WM_PC_MAIN));
    m_btnSecond.Create(LoadLangText(kPcTextCancel), CRect(), this, IDC_PC_SECOND, static_cast<int>(WM_PC_SECOND));
    m_btnProgress.Create(PcProgressText(0), CRect(), this, IDC_PC_PROGRESS, static_cast<int>(WM_PC_PROGRESS));
    for (CPngButtonEx* b : {&m_btnMain, &m_btnSecond, &m_btnProgress}) b->m_crText = 0xFFFFFF;
    m_comboProduct.Create(0, CRect(), this, IDC_PC_PRODUCT);
    MoveWindow(0, 0, kPcWidth, kPcHeight, FALSE);
    ApplySkin();
    ApplyLayout();
    return TRUE;
}

CString CDlgPingCang::GetButtonText(UINT id) const
{
    CString t;
    // Any id other than those of the main and second button selects the progress button. Before
    // the window exists the text stays empty.
    const CPngButtonEx* b = id == IDC_PC_MAIN ? &m_btnMain : id == IDC_PC_SECOND ? &m_btnSecond : &m_btnProgress;
    if (b->GetSafeHwnd()) b->GetWindowText(t);
    return t;
}

void CDlgPingCang::Refuse(const CString& text) { ShowMessageBox(text, LoadLangText(kPcTextCaption), MB_ICONWARNING); }

// ---------------------------------------------------------------------------
// loading

bool CDlgPingCang::LoadProduct(const std::string& tradeSymbol)
{
    CTradeData* store = CTradeData::GetInstance();
    // The store may know the symbol under another name, so the mapped name is looked up first and
    // the given name second.
    m_product = CTradeResults::ProductOfTradeSymbol(store->MapSymbolName(tradeSymbol));
    if (!m_product) m_product = CTradeResults::ProductOfTradeSymbol(tradeSymbol);
    // The old parameters go before the failure return, so a caller that gets false is not left
    // with the values of the previous product.
    m_params = tagOddProductParams();
    m_bHasParams = false;
    if (!m_product) return false;
    // Without a symbol record only the name and the digits are known, and m_bHasParams stays
    // false. SendClose then skips the lots check, PrefillBand starts from 100 and RecalcBatch asks
    // the store for the pip size.
    if (m_product->pSymbol) {
        LoadProductParams(*m_product->pSymbol, m_params);
        m_bHasParams = true;
    } else {
        m_params.strSymbol = tradeSymbol;
        m_params.nDigits = store->GetDigits(tradeSymbol);
    }
    m_nBandMax = CloseBandMaximum(m_bHasParams ? &m_params : nullptr);
    return true;
}

// Null until a quote of that symbol has been stored. Callers copy the snapshot or only test the
// pointer; they do not keep it.
const tagQuoteSnapshot* CDlgPingCang::QuoteOf(const std::string& symbol) const
{
    auto it = m_quotes.find(symbol);
    return it == m_quotes.end() ? nullptr : &it->second;
}

void CDlgPingCang::SetPosition(const RAVN5_CHICANG_INDENT* row, int noQuickClose, double price)
{
    // While submitting, m_sent and m_waits belong to the orders under way. Loading another
    // position would clear them, and the answers would find nothing to match.
    if (m_nState == 1 || !row) return;
    if (!LoadProduct(row->strSymbol)) {
        ShowMessageBoxOwned(LoadLangText(kPcTextLoading), 0, GetSafeHwnd());
        return;
    }
    // The dialog works on its own copy of the row, with the product just loaded in place of the
    // one the row came with.
    m_holding = *row;
    m_holding.pProduct = m_product;
    m_bBuyPosition = row->dr == 1;
    m_bBatch = 0;
    m_bResultOk = 1;
    m_nResultCode = 0;
    m_rows.clear();
    m_waits.clear();
    m_sent.clear();
    m_bPriceMoved = 0;
    if (const tagQuoteSnapshot* q = QuoteOf(m_params.strSymbol.empty() ? row->strSymbol : m_params.strSymbol)) {
        m_curQuote = *q;
    } else {
        // The caller's price stands for the position's own side only; the
        // other side stays 0 and is never used for this position.
        InitQuoteSnapshot(m_curQuote);
        m_curQuote.strSymbol = row->strSymbol;
        // Index 0 is the sale price, at which a buy position closes, and index 1 the buy price for
        // a sell position. If the caller's price is not above 0, both stay 0 and SendClose refuses
        // until a quote arrives.
        m_curQuote.dValues[m_bBuyPosition ? 0 : 1] = price > 0 ? price : 0;
    }
    m_editLots.SetWindowText(CString(FormatW(u"%.2f", row->lots)));
    // Must come before PrefillBand, which returns at once in any other state; after a result page
    // the field would keep its old band.
    SetState(0);
    PrefillBand();
    CString title;
    title.Format(u"%s #%s", LoadLangText(kPcTextTitle), row->strID);
    SetWindowText(title);
    ResizeAboutCentre(*this, kPcWidth, kPcHeight);
    ApplyLayout();
    RecalcProfit();
    Invalidate(FALSE);
    // The close still passes the checks of SendClose, and a refusal there leaves the form open.
    // The text "0" is also the mark by which SendClose and Finish recognise a quick close and
    // leave the stored band alone.
    if (!noQuickClose && QuickClose()) {
        // Quick close: the band does not apply, the close goes out at once.
        m_editBand.SetWindowText(u"0");
        SendClose();
    }
}

bool CDlgPingCang::QuickClose() const { return CTradeSettings::GetInstance()->GetCloseMode() != 0; }

// Chooses the band the form starts with: the symbol's own range, or 100 without parameters, unless
// a band was stored. A stored one is cut to the maximum. Example: range 30, maximum 50; stored 80
// gives 50, stored 20 gives 20, stored 0 leaves 30.
void CDlgPingCang::PrefillBand()
{
    if (m_nState != 0) return;
    int band = m_bHasParams ? m_params.nRange : 100;
    if (m_holding.strSymbol != m_strBandSymbol || m_holding.strID != m_strBandPosition) {
        m_strBandSymbol = m_holding.strSymbol;
        m_strBandPosition = m_holding.strID;
    }
    const int saved = ReadCloseBand(m_params.strSymbol);
    if (saved > 0) band = std::min(saved, m_nBandMax);
    m_editBand.SetWindowText(CString(FormatW(u"%d", band)));
}

void CDlgPingCang::ShowOnTop()
{
    ShowCentred();
    SetFocus();
}

// ---------------------------------------------------------------------------
// batch mode

void CDlgPingCang::StartBatch(const std::string& product, int buySide)
{
    // Same rule as in SetPosition: the lists of orders under way must not be cleared.
    if (m_nState == 1) return;
    m_bBatch = 1;
    m_bResultOk = 1;
    m_nResultCode = 0;
    m_waits.clear();
    m_sent.clear();
    m_bBuySide = buySide ? 1 : 0;
    m_bBuyPosition = m_bBuySide != 0;
    SetWindowText(LoadLangText(kPcTextBatchTitle));
    m_editBand.SetWindowText(u"100");
    // Every product with a symbol record, in the store's order.
    m_comboProduct.ResetContent();
    CTradeData* store = CTradeData::GetInstance();
    int found = -1, index = 0;
    std::string first;
    for (const auto& [source, p] : store->GetProductsCopy()) {
        (void)source;
        if (!p || !p->pSymbol) continue;
        const std::string name = p->pSymbol->Name.ToUtf8();
        // Two store entries may carry the same name, which is then listed once. The index counts
        // the names added, not the entries visited, so that it fits the combo: for A, A, B the
        // product B gets index 1.
        bool listed = false;
        for (int i = 0; i < m_comboProduct.GetCount() && !listed; ++i) {
            CString t;
            m_comboProduct.GetLBText(i, t);
            listed = t.ToUtf8() == name;
        }
        if (listed) continue;
        m_comboProduct.AddString(CString(name));
        if (first.empty()) first = name;
        if (name == product) found = index;
        ++index;
    }
    // A product that is not in the list, for instance an empty name, falls back to the first one
    // listed.
    m_comboProduct.SetCurSel(found < 0 ? 0 : found);
    m_strBatchSymbol = found < 0 ? first : product;
    ResizeAboutCentre(*this, kPcBatchWidth, kPcBatchHeight);
    // Has to precede the selection below, since the layout made there reads the state to decide
    // which controls to show and enable.
    SetState(0);
    SelectBatchProduct(m_strBatchSymbol);
}

bool CDlgPingCang::SelectBatchProduct(const std::string& product)
{
    for (int i = 0; i < m_comboProduct.GetCount(); ++i) {
        CString t;
        m_comboProduct.GetLBText(i, t);
        if (t.ToUtf8() != product) continue;
        m_comboProduct.SetCurSel(i);
        m_strBatchSymbol = product;
        // Comes before FillBatchRows, because the totals computed at its end use this product and
        // its pip size.
        LoadProduct(product);
        // Clears the former product's prices. Without this a product that has no quote yet would
        // be closed at a price of another one; with prices of 0 SendBatch refuses.
        InitQuoteSnapshot(m_curQuote);
        if (const tagQuoteSnapshot* q = QuoteOf(product)) m_curQuote = *q;
        m_editBand.SetWindowText(u"100");
        FillBatchRows();
        ApplyLayout();
        Invalidate(FALSE);
        return true;
    }
    return false;
}

void CDlgPingCang::SetBatchSide(bool buy)
{
    if (m_nState == 1) return;
    m_bBuySide = buy ? 1 : 0;
    m_bBuyPosition = buy;
    // Ticks are carried over only from the rows listed just before. Switching to the other side
    // and back therefore does not bring the earlier ticks back.
    FillBatchRows();
    Invalidate(FALSE);
}

void CDlgPingCang::FillBatchRows()
{
    // The chosen product's positions of the chosen side; a row keeps its tick
    // across refills.
    std::vector<tagBatchRow> rows;
    for (const auto& [id, row] : CTradeData::GetInstance()->GetHoldingRows()) {
        (void)id;
        // A direction of 1 is a buy position; anything else counts as the sell side.
        if (!row || (row->dr == 1) != (m_bBuySide != 0)) continue;
        // The position may carry the product's own name or a trade name that the store maps to it,
        // so both are compared.
        if (row->strSymbol != m_strBatchSymbol &&
            CTradeData::GetInstance()->MapSymbolName(row->strSymbol) != m_strBatchSymbol)
            continue;
        tagBatchRow r;
        r.row = *row;
        for (const tagBatchRow& old : m_rows)
            if (old.row.strID == row->strID) r.bTicked = old.bTicked;
        rows.push_back(r);
    }
    // The new list is built apart and swapped in last, because the old rows are still needed above
    // to look up their ticks.
    m_rows = std::move(rows);
    RecalcBatch();
}

void CDlgPingCang::ToggleBatchRow(int index)
{
    // A click below the last row gives an index past the end, which is dropped here.
    if (m_nState != 0 || index < 0 || index >= static_cast<int>(m_rows.size())) return;
    m_rows[static_cast<size_t>(index)].bTicked = !m_rows[static_cast<size_t>(index)].bTicked;
    RecalcBatch();
    Invalidate(FALSE);
}

void CDlgPingCang::TickAllBatchRows(bool on)
{
    if (m_nState != 0) return;
    for (tagBatchRow& r : m_rows) r.bTicked = on;
    RecalcBatch();
    Invalidate(FALSE);
}

void CDlgPingCang::ResetLists()
{
    m_rows.clear();
    m_nSelectedCount = 0;
    m_dSelectedProfit = 0;
}

void CDlgPingCang::RecalcBatch()
{
    m_nSelectedCount = 0;
    m_dSelectedProfit = 0;
    for (const tagBatchRow& r : m_rows) {
        if (!r.bTicked) continue;
        ++m_nSelectedCount;
        // The profit is that of the whole position, as SendBatch closes every ticked row with all
        // its lots.
        m_dSelectedProfit += CalcPositionProfit(r.row.dr, m_product.get(), r.row.openprice, r.row.lots);
    }
    const double price = ClosePriceOf(m_bBuySide != 0, m_curQuote.dValues[0], m_curQuote.dValues[1]);
    // The limit here is wider than the 100 SendBatch accepts, so the price range on the form
    // follows the typed number even when sending would refuse it. A negative result, meaning no
    // usable number, counts as a band of 0 below.
    const int n = ParseCloseBand([this] {
        CString t;
        m_editBand.GetWindowText(t);
        return t;
    }(), 100000);
    const double pip = m_bHasParams ? m_params.dPipSize : CTradeData::GetInstance()->GetPipSize(m_strBatchSymbol);
    // Example: price 2000.00, band 100 and pip size 0.01 give a range from 1999.00 to 2001.00.
    m_dBandLow = price - std::max(n, 0) * pip;
    m_dBandHigh = price + std::max(n, 0) * pip;
}

// ---------------------------------------------------------------------------
// quotes and profit

void CDlgPingCang::OnQuoteUpdate(const tagQuoteSnapshot& q)
{
    // Stored before the checks, for every symbol and in every state: a position or product chosen
    // later finds its price here without waiting for the next quote.
    m_quotes[q.strSymbol] = q;
    const std::string own = m_bBatch ? m_strBatchSymbol : m_params.strSymbol;
    if (own.empty() || q.strSymbol != own) return;
    // From the submit on, the prices stay as they were when the orders were built.
    if (m_nState != 0) return;
    auto prev = m_prevQuotes.find(q.strSymbol);
    // The flag describes the step from the last quote to this one. The first quote of a symbol has
    // nothing to compare with, and a step up to 0.00001 counts as none, so that rounding does not
    // colour the price.
    m_bPriceMoved = 0;
    if (prev != m_prevQuotes.end()) {
        const double d = q.dValues[2] - prev->second.dValues[2];
        if (std::fabs(d) > 0.00001) {
            m_bPriceMoved = 1;
            m_bPriceUp = d > 0 ? 1 : 0;
        }
    }
    m_prevQuotes[q.strSymbol] = q;
    m_curQuote = q;
    if (m_bBatch)
        RecalcBatch();
    else
        RecalcProfit();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgPingCang::RecalcProfit()
{
    m_dExpectedProfit = 0;
    // A price the caller gave to SetPosition does not count here: until a quote is stored, the
    // expected profit stays 0.
    if (!m_product || !QuoteOf(m_params.strSymbol)) return;
    // Uses the lots in the edit, not those of the position, so the figure follows a partial close
    // while it is typed.
    m_dExpectedProfit = CalcPositionProfit(m_holding.dr, m_product.get(), m_holding.openprice, PcEditValue(m_editLots));
}

// ---------------------------------------------------------------------------
// sending

WORD CDlgPingCang::OrderRange(int band) const
{
    // The band the user checked and saved is the deviation the server
    // applies to the close.
    return static_cast<WORD>(std::clamp(band, 0, 65535));
}

void CDlgPingCang::OnMainButton()
{
    switch (m_nState) {
    case 0:
        if (m_bBatch)
            SendBatch();
        else
            SendClose();
        return;
    case 2:
        // On success the button leads on to the positions. The dialog is hidden and keeps state 2
        // until it is loaded again.
        if (m_bResultOk) {
            TradePanes().ShowPositionsPane(5);
            ShowWindow(SW_HIDE);
            return;
        }
        // On the time-out page this button is hidden and has no action; the progress button closes
        // that page.
        if (m_nResultCode == -2) return;
        {
            // If the order ticket or the stops dialog is open, that one comes to the front and
            // this dialog stays on its failure page.
            if (TradeDialogs().IsDialogVisible(TD_TICKET) || TradeDialogs().IsDialogVisible(TD_STOPS)) {
                TradeDialogs().BringTradeDialogToTop();
                return;
            }
        }
        // Another attempt with the same position (batch: the rows that are
        // still open).
        m_bResultOk = 1;
        m_nResultCode = 0;
        if (m_bBatch) FillBatchRows();
        // Lots and band keep what was typed before the failure, since the position is not loaded
        // anew. SendClose checks again whether it still exists.
        SetState(0);
        ApplyLayout();
        Invalidate(FALSE);
        return;
    default: return;
    }
}

void CDlgPingCang::OnSecondButton()
{
    if (m_nState == 1) return;
    ShowWindow(SW_HIDE);
}

// Sends the single position. All checks (position, lots, band, price) come before the first
// lasting step, so a refusal leaves no request registered and no band stored.
void CDlgPingCang::SendClose()
{
    CTradeData* store = CTradeData::GetInstance();
    if (CState::s_bGuestLogin.load()) return;
    // The position may have gone (closed by a stop, elsewhere) since the
    // form opened.
    if (!store->FindHoldingRow(m_holding.strID)) {
        Refuse(LoadLangText(kPcTextGone));
        ShowWindow(SW_HIDE);
        return;
    }
    const double lots = PcEditValue(m_editLots);
    if (m_bHasParams && !CheckCloseLots(lots, m_holding.lots, m_params.dLotStep)) {
        CString text;
        text.Format(LoadLangText(31000).GetString(), m_params.dLotStep);
        Refuse(text);
        return;
    }
    CString bandText;
    m_editBand.GetWindowText(bandText);
    const int band = ParseCloseBand(bandText, m_nBandMax);
    // The parser's -1 has a message of its own; any other negative result gets the message that
    // names the allowed range.
    if (band == -1) {
        ShowMessageBoxOwned(LoadLangText(30684), 0, GetSafeHwnd());
        return;
    }
    if (band < 0) {
        CString text;
        text.Format(u"%s(%d %d)", LoadLangText(30693), 0, m_nBandMax);
        Refuse(text);
        return;
    }
    const double price = ClosePriceOf(m_bBuyPosition, m_curQuote.dValues[0], m_curQuote.dValues[1]);
    if (price <= 0) {
        // No price of the position's own side yet: nothing goes out.
        Refuse(LoadLangText(kPcTextNoQuote));
        return;
    }
    // A band of 0 under the quick-close setting comes from the automatic send. Storing it would
    // overwrite the band the user chose for the ordinary form.
    const bool quick = QuickClose() && band == 0;
    if (!quick) WriteCloseBand(m_params.strSymbol, CString(FormatW(u"%d", band)));
    tagOddSender s;
    s.nUserId = store->GetUser().uID;
    s.nAccountId = store->GetCurrentAccount().AccID;
    s.nGroupId = store->GetGroupID();
    RAVN5_DATA_ORDER o = BuildCloseOrder(m_holding, m_params, lots, price, OrderRange(band), s);
    o.seq = NextRequestNumber();
    // Registered before the order leaves in SendNow, so that an answer always finds its request
    // and the dialog it belongs to.
    store->AddRequest({o.seq, REQ_MARKET_CLOSE, CloseDialogRequestSink(), o.pos});
    m_sent.assign(1, o);
    // Wait states: 1 no reply yet, 2 order reply seen, 3 closed, 4 refused or not sent; up to 2 an
    // entry is open. Entry i belongs to order i of m_sent, and SendNow relies on that pairing.
    m_waits.assign(1, tagCloseWait{o.pos, o.seq, 1, 0});
    m_dSentLots = lots;
    // With these at 0, ClosedPrice and ClosedLots fall back to what was sent until the deal of
    // this close arrives.
    m_dClosedPrice = 0;
    m_nClosedTime = 0;
    m_dClosedLots = 0;
    WriteLog(4, u"【市价平仓】id=%d,posid=%d,accountid=%s,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f\n",
             static_cast<int>(o.id), static_cast<int>(o.pos), MaskAccountText(CString(FormatW(u"%u", o.AccountID))),
             static_cast<int>(o.dr), static_cast<int>(o.Type), static_cast<int>(o.Status), o.Symbol, o.volume,
             static_cast<int>(o.range), o.price);
    StartSending();
}

void CDlgPingCang::SendBatch()
{
    if (CState::s_bGuestLogin.load()) return;
    CTradeData* store = CTradeData::GetInstance();
    CString bandText;
    m_editBand.GetWindowText(bandText);
    const int band = ParseCloseBand(bandText, 100);
    if (band == -1) {
        ShowMessageBoxOwned(LoadLangText(30684), 0, GetSafeHwnd());
        return;
    }
    if (band < 0) {
        CString text;
        text.Format(u"%s(%d %d)", LoadLangText(30693), 0, 100);
        Refuse(text);
        return;
    }
    // One price serves the whole batch, as its rows share one product and one side.
    const double price = ClosePriceOf(m_bBuySide != 0, m_curQuote.dValues[0], m_curQuote.dValues[1]);
    if (price <= 0) {
        Refuse(LoadLangText(kPcTextNoQuote));
        return;
    }
    tagOddSender s;
    s.nUserId = store->GetUser().uID;
    s.nAccountId = store->GetCurrentAccount().AccID;
    s.nGroupId = store->GetGroupID();
    m_sent.clear();
    m_waits.clear();
    m_dSentLots = 0;
    for (const tagBatchRow& r : m_rows) {
        // A position that has gone since the list was filled is passed over without a message; the
        // others are still closed.
        if (!r.bTicked || !store->FindHoldingRow(r.row.strID)) continue;
        // The lots shown are the lots sent: the whole position.
        RAVN5_DATA_ORDER o = BuildCloseOrder(r.row, m_params, r.row.lots, price, OrderRange(band), s);
        o.seq = NextRequestNumber();
        // Each order has its own request number and wait entry, so the answers may come in any
        // order.
        store->AddRequest({o.seq, REQ_MARKET_CLOSE, CloseDialogRequestSink(), o.pos});
        m_sent.push_back(o);
        m_waits.push_back(tagCloseWait{o.pos, o.seq, 1, 0});
        m_dSentLots += o.volume;
    }
    // Reached when nothing was ticked or every ticked position has gone.
    if (m_sent.empty()) {
        Refuse(LoadLangText(kPcTextNoneTicked));
        return;
    }
    WriteLog(4, u"【批量平仓】count=%d,symbol=%S,range=%d", static_cast<int>(m_sent.size()), m_strBatchSymbol, band);
    StartSending();
}

void CDlgPingCang::StartSending()
{
    // The order delay counts from here, the time-out only from SendNow. A timer left from an
    // earlier send is stopped below, so that it cannot end this one early.
    m_nSendTicks = PcNowTicks();
    m_bSendPending = 1;
    KillTimer(kPcTimerTimeout);
    SetState(1);
    ApplyLayout();
    Invalidate(FALSE);
    // Even without an order delay the orders leave on the first tick, after about 300 ms. With a
    // delay of 1 s they leave on the fourth, as 900 ms is still too early and 1200 ms is enough.
    SetTimer(kPcTimerSend, 300);
}

void CDlgPingCang::SendNow()
{
    // Cleared first: later ticks must not send the orders again, and TryFinish gives no result
    // while the flag is set.
    m_bSendPending = 0;
    SetTimer(kPcTimerTimeout, static_cast<UINT>(m_nTimeoutMs));
    for (size_t i = 0; i < m_sent.size(); ++i) {
        if (SendPendOrder(m_sent[i])) continue;
        // Not sent: its answer is known now.
        CTradeData::GetInstance()->RemoveRequest(m_sent[i].seq);
        m_waits[i].nState = 4;
        m_waits[i].nCode = tradeproto::kRetCommonError;
    }
    // If no order could be sent, every entry is settled and the result shows at once. Otherwise
    // this call returns at the first open entry.
    TryFinish();
}

void CDlgPingCang::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kPcTimerSend: {
        // The timer outlives the send because it also moves the progress text. It stops itself on
        // the first tick that finds the result shown.
        if (m_nState == 2) {
            KillTimer(kPcTimerSend);
            g_nPcProgressFrame = 0;
        }
        // The ticks are in 100 ns units, so dividing by 10000 gives milliseconds; the configured
        // delay is in seconds.
        const int64_t elapsedMs = (PcNowTicks() - m_nSendTicks) / 10000;
        const int64_t delayMs = static_cast<int64_t>(GetTradeStartParam()->nOrderDelay) * 1000;
        if (m_bSendPending && m_nState == 1 && elapsedMs >= delayMs) SendNow();
        if (m_nState == 1) m_btnProgress.SetWindowText(PcProgressText(g_nPcProgressFrame));
        ++g_nPcProgressFrame;
        return;
    }
    case kPcTimerRepeat:
        if (m_nHeldArrow)
            StepArrow(m_nHeldArrow);
        else
            KillTimer(kPcTimerRepeat);
        return;
    case kPcTimerTimeout:
        KillTimer(kPcTimerTimeout);
        KillTimer(kPcTimerSend);
        // The answer may have settled the state before this tick is handled; the result already
        // shown then stands.
        if (m_nState != 1) return;
        // The requests still open are forgotten: a late answer finds no
        // dialog waiting for it.
        for (const tagCloseWait& w : m_waits)
            if (w.nState <= 2) CTradeData::GetInstance()->RemoveRequest(w.nSeq);
        // One open order is enough: the whole batch ends as a time-out, even if other orders were
        // closed. The code -2 marks this page for the button texts, the layout, the painting and
        // OnCancel.
        m_bResultOk = 0;
        m_nResultCode = -2;
        SetState(2);
        ApplyLayout();
        Invalidate(FALSE);
        return;
    default: return;
    }
}

bool CDlgPingCang::WaitsFor(DWORD positionId) const
{
    if (m_nState != 1) return false;
    for (const tagCloseWait& w : m_waits)
        if (w.nPosId == positionId && w.nState <= 2) return true;
    return false;
}

void CDlgPingCang::OnCloseOrder(const RAVN5_DATA_ORDER& order)
{
    if (m_nState != 1) return;
    // Only an entry in state 1 moves on, so a reply that comes after the result does not reopen
    // it. The reply alone does not finish the close: state 2 still counts as open.
    for (tagCloseWait& w : m_waits)
        if (w.nState == 1 && (w.nSeq == order.seq || w.nPosId == order.pos)) w.nState = 2;
}

bool CDlgPingCang::AwaitsClosingDeal(DWORD positionId) const
{
    // The first matching deal fills the price and ends the waiting; later ones are ignored. A
    // batch takes none, since its result page shows no price.
    if (m_bBatch || m_dClosedPrice > 0) return false;
    if (WaitsFor(positionId)) return true;
    // The dealer may answer the close before its deal arrives: the success
    // page waits for the deal to show the price really filled.
    return m_nState == 2 && m_bResultOk && !m_waits.empty() && m_waits.front().nPosId == positionId;
}

void CDlgPingCang::OnCloseDeal(const RAVN5_DATA_DEAL& deal)
{
    if (!AwaitsClosingDeal(deal.posid)) return;
    m_dClosedPrice = deal.price;
    m_nClosedTime = deal.time;
    m_dClosedLots = deal.volume;
    // A deal that arrives while submitting is only kept here; Finish then writes the journal line
    // with its values.
    if (m_nState == 2) {
        // The journal writes its line when this deal is applied: it names
        // what the dealer did.
        if (m_bResultOk) SetCloseJournalLine();
        Invalidate(FALSE);
    }
}

void CDlgPingCang::OnCloseResult(const RAVN5_CHICANG_INDENT* closed, int code)
{
    if (m_nState != 1 || !closed) return;
    const DWORD posid = PcPosId(closed->strID);
    bool mine = false;
    for (tagCloseWait& w : m_waits) {
        // Entries already settled keep their first outcome, so a repeated result changes nothing.
        if (w.nPosId != posid || w.nState > 2) continue;
        w.nState = code == 0 ? 3 : 4;
        w.nCode = code;
        mine = true;
    }
    if (!mine) return;
    // The result page and the journal line take the closed position's id from this copy, so it is
    // set before TryFinish may lead to them.
    if (!m_bBatch) m_closedPos = *closed;
    TryFinish();
}

void CDlgPingCang::OnCloseFailure(int code)
{
    if (m_nState != 1) return;
    CTradeData* store = CTradeData::GetInstance();
    // The refused request is the waiting one whose number the controller
    // has just forgotten; with none such, the first still waiting.
    tagCloseWait* hit = nullptr;
    // Example: two entries wait, and the store no longer knows the number of the second. The
    // second is marked as refused, although the first comes earlier in the list. An entry whose
    // order reply was seen is not considered.
    for (tagCloseWait& w : m_waits)
        if (w.nState == 1 && !store->FindRequest(w.nSeq)) {
            hit = &w;
            break;
        }
    if (!hit)
        for (tagCloseWait& w : m_waits)
            if (w.nState == 1) {
                hit = &w;
                break;
            }
    if (!hit) return;
    hit->nState = 4;
    hit->nCode = code;
    TryFinish();
}

void CDlgPingCang::TryFinish()
{
    if (m_nState != 1) return;
    // An answer that arrives during the order delay is only noted in its entry; the result waits
    // until SendNow has run.
    if (m_bSendPending) return;
    // Becomes the code of the first failure in sending order. A failure with code 0 is turned into
    // -1, as 0 would read as success: entries closed, failed with 0, failed with 7 give -1. A
    // batch therefore succeeds only when every order was closed.
    int firstCode = 0;
    for (const tagCloseWait& w : m_waits) {
        if (w.nState <= 2) return;
        if (w.nState == 4 && firstCode == 0) firstCode = w.nCode ? w.nCode : -1;
    }
    Finish(firstCode);
}

// The deal's price once it is known, before that the price sent; 0 when nothing was sent.
double CDlgPingCang::ClosedPrice() const
{
    if (m_dClosedPrice > 0) return m_dClosedPrice;
    return m_sent.empty() ? 0.0 : m_sent.front().price;
}

double CDlgPingCang::ClosedLots() const { return m_dClosedLots > 0 ? m_dClosedLots : m_dSentLots; }

CString CDlgPingCang::ClosedPriceText(int digits) const
{
    // Until the closing deal arrives only the price sent is known, and it is
    // named as such: the fill may differ from it.
    CString text;
    if (m_dClosedPrice > 0)
        text.Format(u"@%s", PcNumber(digits, m_dClosedPrice));
    else
        text.Format(u"%s %s", LoadLangText(kPcTextSentAt), PcNumber(digits, ClosedPrice()));
    return text;
}

void CDlgPingCang::Finish(int code)
{
    // The send timer needs no stop here, as it ends itself on its next tick in state 2.
    KillTimer(kPcTimerTimeout);
    m_nResultCode = code;
    m_bResultOk = code == 0 ? 1 : 0;
    if (!m_bBatch) {
        CString band;
        m_editBand.GetWindowText(band);
        // Compares the text, because a quick close put exactly "0" into the field. The band of a
        // batch is not stored at all.
        if (!(QuickClose() && band == u"0")) WriteCloseBand(m_params.strSymbol, band);
    }
    if (m_bResultOk) TradePanes().ShowPositionsPane(5);
    PlayTradeSound(kSoundDealClose);
    SetState(2);
    ApplyLayout();
    Invalidate(FALSE);
    if (m_bResultOk && !m_bBatch) SetCloseJournalLine();
}

void CDlgPingCang::SetCloseJournalLine()
{
    CTradeData* store = CTradeData::GetInstance();
    CString line;
    // Needs the result fields complete: the id comes from the copy made in OnCloseResult, while
    // price and lots are those of the deal or, until it arrives, those sent. A late deal has the
    // line built again.
    line.Format(u"平仓成功,交易账号=\"%s\",订单号=\"%s\",方向=\"%s\",手数=\"%.2f\",产品=\"%s\"，价格=\"%f\"",
                CTradeJournal::AccountText(), m_closedPos.strID,
                LoadLangText(m_holding.dr == 1 ? 23410 : 23413), ClosedLots(), store->GetShowName(m_holding.strSymbol),
                ClosedPrice());
    // Written with the panel's lists once the deal is applied.
    if (CGoldTraderDlg* controller = GetGoldTraderDlg()) controller->GetJournal().SetPendingText(line);
}

void CDlgPingCang::OnPositionRemoved(const CString& idText)
{
    // The form of a position that no longer exists is of no use; a waiting
    // close gets its answer through OnCloseResult instead.
    if (m_nState == 0 && !m_bBatch && idText == m_holding.strID && IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        return;
    }
    // The refill drops the closed position and keeps the ticks of the rest. In the other states
    // the list is left alone; a retry after a failure refills it.
    if (m_nState == 0 && m_bBatch) {
        FillBatchRows();
        Invalidate(FALSE);
    }
}

// ---------------------------------------------------------------------------
// states, buttons, keys

void CDlgPingCang::SetState(int state)
{
    // The texts of state 2 depend on m_bResultOk and m_nResultCode, so both must be set before
    // this call.
    m_nState = state;
    // Before the buttons exist, only the state is recorded.
    if (!m_btnMain.GetSafeHwnd()) return;
    if (state == 2 && m_bResultOk) {
        // "OK, view positions" shows them; the other button only closes, so
        // that the two do not mean the same.
        m_btnMain.SetWindowText(LoadLangText(61533));
        m_btnSecond.SetWindowText(LoadLangText(61539));
    } else if (state == 2 && m_nResultCode == -2) {
        m_btnProgress.SetWindowText(LoadLangText(kPcTextOk));
    } else if (state == 2) {
        m_btnMain.SetWindowText(LoadLangText(kPcTextBack));
        m_btnSecond.SetWindowText(LoadLangText(61539));
    } else {
        m_btnMain.SetWindowText(LoadLangText(kPcTextOk));
        m_btnSecond.SetWindowText(LoadLangText(kPcTextCancel));
    }
}

void CDlgPingCang::ApplyLayout()
{
    if (!m_btnMain.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // Example: a client width of 412 puts the middle at 206, the main button at 36 to 196, the
    // second at 216 to 376 and the progress button at 141 to 271. The progress button overlaps
    // both, so it must not show together with them.
    const int mid = rc.Width() / 2;
    // Wide enough for the result's English "OK, view positions".
    m_btnMain.MoveWindow(mid - 10 - 160, rc.bottom - 48, 160, 28, FALSE);
    m_btnSecond.MoveWindow(mid + 10, rc.bottom - 48, 160, 28, FALSE);
    m_btnProgress.MoveWindow(mid - 65, rc.bottom - 43, 130, 28, FALSE);
    if (m_bBatch) {
        m_editLots.MoveWindow(97, 88, 60, 17, FALSE);
        m_comboProduct.MoveWindow(kPcListLeft, 27, 85, 20, FALSE);
    } else {
        m_editLots.MoveWindow(97, 83, 80, 20, FALSE);
    }
    const bool input = m_nState == 0;
    const bool timeout = m_nState == 2 && m_nResultCode == -2;
    m_editLots.ShowWindow(m_nState != 2 && !m_bBatch ? SW_SHOW : SW_HIDE);
    m_editLots.EnableWindow(input);
    m_editBand.ShowWindow(SW_HIDE); // painted as a field with arrows
    m_comboProduct.ShowWindow(m_bBatch && m_nState != 2 ? SW_SHOW : SW_HIDE);
    m_comboProduct.EnableWindow(input);
    // The two buttons belong to the form and to a known result. In their place stands the progress
    // button, disabled while submitting and enabled after a time-out, where it closes the dialog.
    const bool buttons = input || (m_nState == 2 && !timeout);
    m_btnMain.ShowWindow(buttons ? SW_SHOW : SW_HIDE);
    m_btnSecond.ShowWindow(buttons ? SW_SHOW : SW_HIDE);
    m_btnProgress.ShowWindow(m_nState == 1 || timeout ? SW_SHOW : SW_HIDE);
    m_btnProgress.EnableWindow(timeout);
}

LRESULT CDlgPingCang::OnMainMsg(WPARAM, LPARAM)
{
    OnMainButton();
    return 0;
}

LRESULT CDlgPingCang::OnSecondMsg(WPARAM, LPARAM)
{
    OnSecondButton();
    return 0;
}

LRESULT CDlgPingCang::OnProgressMsg(WPARAM, LPARAM)
{
    // Goes through OnCancel instead of hiding the window directly, so that the position list is
    // requested again after a time-out.
    if (m_nState == 2) OnCancel();
    return 0;
}

LRESULT CDlgPingCang::OnComboCommand(WPARAM w, LPARAM)
{
    if (HIWORD(w) != CBN_SELCHANGE || m_nState != 0) return 0;
    const int sel = m_comboProduct.GetCurSel();
    if (sel < 0) return 0;
    CString t;
    m_comboProduct.GetLBText(sel, t);
    SelectBatchProduct(t.ToUtf8());
    return 0;
}

LRESULT CDlgPingCang::OnEditCommand(WPARAM w, LPARAM)
{
    if (HIWORD(w) != EN_CHANGE || m_nState != 0) return 0;
    if (m_bBatch)
        RecalcBatch();
    else
        RecalcProfit();
    // The band edit is hidden and its text painted, so a change to it shows only through this
    // repaint.
    Invalidate(FALSE);
    return 0;
}

void CDlgPingCang::OnOK()
{
    // Enter: the main button, except while submitting and on the time-out
    // panel.
    if (m_nState == 1 || (m_nState == 2 && m_nResultCode == -2)) return;
    OnMainButton();
}

void CDlgPingCang::CloseForReset()
{
    KillTimer(kPcTimerSend);
    KillTimer(kPcTimerTimeout);
    m_bSendPending = 0;
    // In state 0 the answer handlers ignore whatever still arrives, and with the pending flag
    // cleared an order that has not left stays unsent. The next loading sets the button texts.
    m_nState = 0;
    ShowWindow(SW_HIDE);
}

void CDlgPingCang::OnCancel()
{
    if (m_nState == 1) return;
    // After a time-out the outcome of the close is unknown, so the list is requested anew to show
    // whether the position is still there.
    if (m_nState == 2 && m_nResultCode == -2) RequestAllIndentList();
    ShowWindow(SW_HIDE);
}

// The areas must match the arrows OnPaint draws: 20 pixels per field, the upper half steps up. In
// single mode y 92 is lots up and 93 lots down; the band starts at 113, or at 117 in batch mode,
// where 126 is up and 127 down.
int CDlgPingCang::HitArrow(CPoint point) const
{
    if (point.x < 177 || point.x >= 189) return 0;
    const int top = m_bBatch ? 117 : 83;
    if (!m_bBatch && point.y >= 83 && point.y < 103) return point.y < 93 ? 101 : 102;
    if (point.y >= (m_bBatch ? top : 113) && point.y < (m_bBatch ? top : 113) + 20)
        return point.y < (m_bBatch ? top : 113) + 10 ? 103 : 104;
    return 0;
}

void CDlgPingCang::StepArrow(int hit)
{
    if (m_nState != 0) return;
    if (hit == 101 || hit == 102) {
        if (m_bBatch) return;
        const double lots = PcEditValue(m_editLots);
        // A missing or zero step would leave the arrows without effect, so 0.01 takes its place.
        const double step = m_params.dLotStep > 1e-6 ? m_params.dLotStep : 0.01;
        const double minLots = m_params.dMinLots;
        double next = lots;
        if (hit == 101) {
            // Never above the position: with 1.00 held, 0.95 typed and a step of 0.10 the result
            // is 1.00, not 1.05.
            next = m_holding.lots < lots + step ? m_holding.lots : lots + step;
        } else {
            if (std::fabs(lots - minLots) < 0.001) return;
            // Stops at the minimum: 0.15 less a step of 0.10 would be 0.05, so with a minimum of
            // 0.10 it gives 0.10. A position smaller than the minimum keeps its own lots. The
            // 0.0001 absorbs rounding when the step lands exactly on the minimum.
            next = minLots > lots - step + 0.0001 ? std::min(m_holding.lots, minLots) : lots - step;
        }
        m_editLots.SetWindowText(CString(FormatW(u"%.2f", next)));
        RecalcProfit();
    } else if (hit == 103 || hit == 104) {
        CString t;
        m_editBand.GetWindowText(t);
        const int band = std::atoi(t.ToUtf8().c_str());
        const int max = m_bBatch ? 100 : m_nBandMax;
        // The same limits as at sending. An empty field counts as 0, so one step up gives 1; a
        // typed 500 with a maximum of 50 comes back to 50 on any step.
        const int next = std::clamp(band + (hit == 103 ? 1 : -1), 0, max);
        m_editBand.SetWindowText(CString(FormatW(u"%d", next)));
        if (m_bBatch) RecalcBatch();
    }
    Invalidate(FALSE);
}

void CDlgPingCang::OnLButtonUp(UINT, CPoint)
{
    // Done in any state, so that a held arrow also ends when the form has been left meanwhile.
    m_nHeldArrow = 0;
    KillTimer(kPcTimerRepeat);
}

void CDlgPingCang::OnLButtonDown(UINT, CPoint point)
{
    if (m_nState != 0) return;
    if (const int hit = HitArrow(point)) {
        // Once now, then every 300 ms while the button is held.
        m_nHeldArrow = hit;
        StepArrow(hit);
        SetTimer(kPcTimerRepeat, 300);
        return;
    }
    if (!m_bBatch) return;
    if (point.x < kPcListLeft || point.x > kPcListLeft + 310) return;
    if (point.y >= kPcRowTop && point.y < kPcRowTop + kPcRowHeight) {
        // The row at the top of the list is the common tick: it clears the ticks only when all
        // rows are ticked, otherwise it sets them all.
        const bool all = std::all_of(m_rows.begin(), m_rows.end(), [](const tagBatchRow& r) { return r.bTicked; });
        TickAllBatchRows(!all);
        return;
    }
    // Example: y 95 gives (95 - 51 - 20) / 20 = 1, the second position. OnPaint draws the rows
    // with the same constants.
    const int index = (point.y - kPcRowTop - kPcRowHeight) / kPcRowHeight;
    if (point.y > kPcRowTop + kPcRowHeight) ToggleBatchRow(index);
}

void CDlgPingCang::ApplySkin()
{
    ApplyTradeButtonsSkin(CConfig::GetInstance()->IsWhiteSkin(), m_btnMain, m_btnProgress, m_btnSecond);
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CDlgPingCang::RefreshProduct()
{
    const std::string symbol = m_bBatch ? m_strBatchSymbol : m_holding.strSymbol;
    if (symbol.empty() || !LoadProduct(symbol)) return;
    if (!m_bBatch) m_holding.pProduct = m_product;
    // The band field cannot exceed the symbol's range.
    CString t;
    m_editBand.GetWindowText(t);
    // Only lowers the field: when the new maximum is higher, the number entered stays.
    if (std::atoi(t.ToUtf8().c_str()) > m_nBandMax) m_editBand.SetWindowText(CString(FormatW(u"%d", m_nBandMax)));
    if (m_bBatch)
        RecalcBatch();
    else
        RecalcProfit();
    Invalidate(FALSE);
}

LRESULT CDlgPingCang::OnTradeDataChanged(WPARAM code, LPARAM lParam)
{
    // A hidden dialog need not follow the change, as opening it loads the product anew. Changes to
    // other symbols are of no concern to it.
    if (!IsWindowVisible() || !m_product || static_cast<DWORD>(lParam) != m_product->nSymbolId) return 0;
    if (code == TC_SYMBOL_UPDATE)
        RefreshProduct();
    else if (code == DC_DISPLAY_MODE)
        Invalidate(FALSE);
    return 0;
}

void CDlgPingCang::RefreshTexts()
{
    // Setting the state it already has changes nothing but the button texts, which are read again
    // in the current language.
    SetState(m_nState);
    if (!m_bBatch && !m_holding.strID.IsEmpty()) {
        CString title;
        title.Format(u"%s #%s", LoadLangText(kPcTextTitle), m_holding.strID);
        SetWindowText(title);
    } else if (m_bBatch) {
        SetWindowText(LoadLangText(kPcTextBatchTitle));
    }
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// painting

void CDlgPingCang::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const COLORREF text = white ? 0x000000 : 0xD6D6D6;
    // Gains and losses in the user's colour convention, as the positions
    // grid shows them (fixed red and green showed a loss in the gain colour
    // under the other convention).
    const int convention = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    const COLORREF rise = CColorManager::GetInstance()->GetUpColor(convention);
    const COLORREF fall = CColorManager::GetInstance()->GetDownColor(convention);
    mem.FillSolidRect(&rc, white ? 0xFFFFFF : 0x2B2A2A);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(text);
    const int digits = m_params.nDigits;
    // Three pages share this method: failure or time-out, success, and the form. The first two
    // return early; while submitting, the form is still painted, with the band field greyed.
    if (m_nState == 2 && !m_bResultOk) {
        // The picture left of the title: time-out or failure.
        const bool timeout = m_nResultCode == -2;
        DrawTradeResultImage(&mem, CRect(20, 28, 52, 60), timeout ? kResultImageTimeout : kResultImageFailure);
        mem.TextOut(62, 36, LoadLangText(timeout ? 7748 : (m_bBatch ? 7745 : 46249)));
        if (timeout) {
            DrawTradeTimeoutLines(&mem, 20, 70, 17, text, white ? RGB(0x00, 0x80, 0xC0) : RGB(0x00, 0xFF, 0xFF));
        } else {
            const CString reason = GetTradeErrorText(m_nResultCode);
            mem.TextOut(62, reason.GetLength() < 15 ? 100 : 60, reason);
        }
        return;
    }
    if (m_nState == 2) {
        DrawTradeResultImage(&mem, CRect(20, 28, 52, 60), kResultImageSuccess);
        mem.TextOut(62, 36, LoadLangText(m_bBatch ? 7733 : 23681));
        if (!m_bBatch) {
            CString line;
            // The time is known only from the closing deal, so its line stays out until the deal
            // arrives.
            if (m_nClosedTime > 0) {
                FormatTimeInZone(m_nClosedTime, line);
                mem.TextOut(62, 62, line);
            }
            line.Format(u"%s #%s", CTradeData::GetInstance()->GetShowName(m_holding.strSymbol), m_closedPos.strID);
            mem.TextOut(62, 84, line);
            line.Format(u"%s  %s %.2f  %s", LoadLangText(14000), LoadLangText(m_holding.dr == 1 ? 23410 : 23413),
                        ClosedLots(), ClosedPriceText(digits));
            mem.TextOut(62, 106, line);
        }
        return;
    }
    CString line;
    line.Format(u"%s%s   %s", LoadLangText(61635), LabelColon(),
                m_bBatch ? CString(m_strBatchSymbol)
                         : CTradeData::GetInstance()->GetShowName(m_holding.strSymbol));
    mem.TextOut(10, 10, line);
    // Prices: the sale price, then the buy price.
    if (m_bPriceMoved) mem.SetTextColor(m_bPriceUp ? rise : fall);
    line.Format(u"%s%s%s  %s", LoadLangText(61518), LabelColon(), PcNumber(digits, m_curQuote.dValues[0]),
                PcNumber(digits, m_curQuote.dValues[1]));
    mem.TextOut(10, 30, line);
    mem.SetTextColor(text);
    mem.TextOut(10, 50, LoadLangText(m_bBuyPosition ? 23410 : 23413));
    mem.TextOut(10, 85, LoadLangText(61524));
    {
        // The arrows beside the lots (single mode) and the band.
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, text);
        CPen* old = mem.SelectObject(&pen);
        auto arrow = [&](int top, bool up) {
            // Draws a triangle of four lines, 8, 6, 4 and 2 pixels wide. For the lots the upper
            // one grows from row 90 up to 87, the lower one from row 96 down to 99.
            const int y = up ? top + 7 : top + 3;
            for (int i = 0; i < 4; ++i) {
                const int row = up ? y - i : y + i;
                mem.MoveTo(179 + i, row);
                mem.LineTo(187 - i, row);
            }
        };
        if (!m_bBatch) {
            arrow(83, true);
            arrow(93, false);
        }
        const int bandTop = m_bBatch ? 117 : 113;
        arrow(bandTop, true);
        arrow(bandTop + 10, false);
        // The pen has to leave the device context before it is destroyed at the end of this block.
        mem.SelectObject(old);
    }
    CString band;
    m_editBand.GetWindowText(band);
    mem.TextOut(10, 115, LoadLangText(m_bBatch ? 61521 : 13033));
    {
        // The band field is drawn as a spin field: its box beside the arrows
        // drawn above (the edit itself stays hidden).
        const int bandTop = m_bBatch ? 117 : 113;
        const CRect field(97, bandTop, 177, bandTop + 20);
        DrawFilledRect(&mem, field, m_nState == 0 ? RGB(255, 255, 255) : 0xC8D0D4, 0x994101);
        const COLORREF old = mem.SetTextColor(RGB(0, 0, 0));
        CRect value(field.left + 3, field.top, field.right - 2, field.bottom);
        mem.DrawText(band, &value, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        mem.SetTextColor(old);
    }
    if (m_bBatch) {
        CString format;
        // Builds the number format first: with 2 digits the doubled percent signs leave
        // "(%.2f,%.2f)", which the next line fills with the two prices.
        format.Format(u"%s%s(%%.%df,%%.%df)", LoadLangText(7678), LabelColon(), digits, digits);
        line.Format(format.GetString(), m_dBandLow, m_dBandHigh);
        mem.TextOut(10, 140, line);
        // Rounded before the sign is tested, so that the colour fits the figure shown: 0.004
        // appears as 0.00 in the plain text colour, not as a gain.
        const double profit = RoundByFormat(2, m_dSelectedProfit);
        mem.SetTextColor(m_nSelectedCount == 0 ? text : profit > 0.0001 ? rise : profit < -0.0001 ? fall : text);
        line = m_nSelectedCount ? CString(FormatW(u"%.2f", profit)) : CString(u"---");
        // The label carries its own colon.
        mem.TextOut(10, 165, LoadLangText(61527) + u" " + line);
        mem.SetTextColor(text);
        line.Format(LoadLangText(kPcTextSelected).GetString(), m_nSelectedCount);
        mem.TextOut(kPcListLeft, kPcRowTop - 20 + 2, line);
        const bool all =
            !m_rows.empty() && std::all_of(m_rows.begin(), m_rows.end(), [](const tagBatchRow& r) { return r.bTicked; });
        mem.TextOut(kPcListLeft + 4, kPcRowTop + 3, all ? u"☑" : u"☐");
        int y = kPcRowTop + kPcRowHeight;
        for (const tagBatchRow& r : m_rows) {
            line.Format(u"%s  #%s  %.2f  %s", r.bTicked ? u"☑" : u"☐", r.row.strID, r.row.lots,
                        PcNumber(digits, r.row.openprice));
            mem.TextOut(kPcListLeft + 4, y + 3, line);
            y += kPcRowHeight;
        }
        return;
    }
    const double profit = RoundByFormat(2, m_dExpectedProfit);
    mem.SetTextColor(profit > 0.001 ? rise : profit < -0.001 ? fall : text);
    mem.TextOut(10, 145, LoadLangText(61527) + u" " + CString(FormatW(u"%.2f", profit)));
}

// ---------------------------------------------------------------------------

CDlgPingCang* GetCloseDialog() { return g_closeDialog.Get(); }

CDlgPingCang* FindCloseDialog() { return g_closeDialog.Find(); }

void DestroyCloseDialog() { g_closeDialog.Destroy(); }
