/*
 * Implements the order ticket, the window that places market and pending orders and changes
 * pending ones. SetOrderProduct or InitModifyOrder fills the form; OnSubmit validates it, builds
 * the record and hands it to StartSend, and a timer calls SendNow after the user's order delay.
 * m_nSubmitState leads everything: 0 is the editable form, 1 a request on its way, 2 the result
 * page. Answers, failures and time-outs meet in FinishResult, and UpdateControlStates then fits
 * controls, buttons and layout to the state. Changes to the form flow through RefreshPaintedTexts
 * and UpdateEditColours, so hints, expected profits and red texts follow the input and the quotes.
 */
#include "orders/DlgOdd.h"

#include "core/ImageHelpers.h"
#include "win/Clock.h"
#include "orders/RequestSinks.h"
#include "orders/TradeDialogHolder.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "core/ColorManager.h"
#include "core/DataBase.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/Dict.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "orders/CloseTexts.h"
#include "orders/DlgWaiting.h"
#include "orders/OrderFeedback.h"
#include "orders/TradeResultArt.h"
#include "shell/MessageBoxes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/SymbolText.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeDialogRequests.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeTexts.h"
#include "widgets/MemDCLy.h"
#include "platform/TextRes.h"
#include "platform/TradeProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Texts of the language tables.
constexpr UINT kTextCaption = 31018;
constexpr UINT kTextLotsBox = 31006;
constexpr UINT kTextSubmit = 23711;
constexpr UINT kTextSecond = 23714;
constexpr UINT kTextMarketDone = 61542;
constexpr UINT kTextMarketSecond = 61533;
constexpr UINT kTextPendingSecond = 61545;
constexpr UINT kTextClose = 61539;
constexpr UINT kTextDeposit = 7072;
constexpr UINT kTextFailHead = 7745;
constexpr UINT kTextTimeoutHead = 7748;
constexpr UINT kTextTimeout = 7742;
constexpr UINT kTextDisabled = 16057;
constexpr UINT kTextTooMany = 46174;
constexpr UINT kTextTpBand = 63447;
constexpr UINT kTextSlBand = 63441;
constexpr UINT kTextOrderGone = 46141;
constexpr UINT kTextUnchanged = 46180;
constexpr UINT kTextTitle = 46207;
constexpr UINT kTextModifyTitle = 46201;
constexpr UINT kTextValidity1 = 62512;
constexpr UINT kTextValidity2 = 62515;
constexpr UINT kTextBuy = 12033;
constexpr UINT kTextSell = 12036;
constexpr UINT kTextSlBox = 46162;
constexpr UINT kTextTpBox = 46165;
constexpr UINT kTextPointsBox = 46168;
constexpr UINT kTextDirSell = 23410;
constexpr UINT kTextDirBuy = 23413;
constexpr UINT kTextNotSet = 43141;
constexpr UINT kTextBuyLimit = 46216; // then sell limit, buy stop, sell stop, three apart
constexpr UINT kTextResultMarket = 46198;
constexpr UINT kTextTabMarket = 23684;
constexpr UINT kTextTabPending = 16009;
constexpr UINT kTextRowProduct = 61635;
constexpr UINT kTextRowLots = 61524;
constexpr UINT kTextRowPrice = 46210;
constexpr UINT kTextResultPending = 46204;
constexpr UINT kTextResultProduct = 7612;
constexpr UINT kTextResultPoints = 74501; // the unit after a stop given in points
// Texts of the ticket's own.
constexpr UINT kTextGuest = 74001;
constexpr UINT kTextDelayTooLong = 74002;
constexpr UINT kTextNoSymbol = 74003;
constexpr UINT kTextNoQuote = 74004;
constexpr UINT kTextPendingPrice = 74005;
constexpr UINT kTextPendingPriceNotNumber = 74018;
constexpr UINT kTextBack = 74006;
constexpr UINT kTextLogin = 74007;
constexpr UINT kTextNoStop = 74008;
constexpr UINT kTextStops = 74009;
constexpr UINT kTextLabels = 74010; // product, lots, price, range, validity, market, pending, margin

// Pending orders and open positions are counted together against this limit, and the refusal text
// quotes it.
constexpr int kMaxOpenItems = 100;
constexpr int kWidth = 412;
constexpr int kHeight = 300;
// The extra 155 pixels hold the stop-loss and take-profit section.
constexpr int kHeightExpanded = 455;
constexpr int kHeaderHeight = 30;
// Two tabs of 80 pixels each; the header to their right drags the window.
constexpr int kTabsWidth = 160;

// Every control is made at run time: the numeric edits must report their
// changes, focus and arrow keys to the ticket.
const DialogTemplate kOddTemplate{IDD_DLG_ODD, 186, 90, u"", 8, false, {}};
RAVN5_DIALOG_TEMPLATE(kOddTemplate);

CString OddText(UINT id) { return LoadLangText(id); }

// Eight labels take the numbers 74010 to 74017, so index 7 is the margin label.
CString OddLabel(int index) { return LoadLangText(kTextLabels + static_cast<UINT>(index)); }

int64_t OddNowTicks()
{
    // In 100 ns units, from the program's clock (tests drive it).
    return static_cast<int64_t>(GetClock().TickCount64()) * 10000;
}

// With 2 digits the format becomes "%.2f"; a negative digit count is treated as 0.
CString OddFormat(int digits, double value)
{
    CString format, text;
    format.Format(u"%%.%df", digits < 0 ? 0 : digits);
    text.Format(format.GetString(), value);
    return text;
}

CString OddLotsText(double lots)
{
    CString text;
    text.Format(u"%.2f", lots);
    return text;
}

// "%.2f" without trailing zeros and point (0.10 -> "0.1", 1.00 -> "1").
CString OddPresetText(float value)
{
    CString text;
    text.Format(u"%.2f", static_cast<double>(value));
    while (text.GetLength() > 0 && text.GetAt(text.GetLength() - 1) == u'0') text = text.Left(text.GetLength() - 1);
    // The loop above stops at the point, so 10.00 becomes "10." and then "10", keeping the zero
    // that belongs to the number.
    if (text.GetLength() > 0 && text.GetAt(text.GetLength() - 1) == u'.') text = text.Left(text.GetLength() - 1);
    return text;
}

// The quote id is tried first. When it is 0 or finds no product the trade name decides, and with
// neither the result is null.
std::shared_ptr<tagTradeProduct> OddProductOfQuote(DWORD quoteId, const std::string& tradeName)
{
    CTradeData* store = CTradeData::GetInstance();
    if (quoteId)
        if (auto p = store->FindProductByName(CodeIntToString(quoteId))) return p;
    if (!tradeName.empty()) return CTradeResults::ProductOfTradeSymbol(tradeName);
    return nullptr;
}

CTradeDialogHolder<CDlgOdd> g_orderTicket(IDD_DLG_ODD);

// Built with its defaults on first use. SetOrderTicketHooks replaces single entries; until then
// the deposit and login entries only write to the log.
tagOddHooks& OddHooks()
{
    static tagOddHooks hooks = [] {
        tagOddHooks h;
        // "View positions" and "view pending orders" show the pane on the
        // tab they name.
        h.showPositions = [] {
            TradePanes().ShowPositionsPane(1);
            if (CGoldTraderDlg* controller = GetGoldTraderDlg()) controller->ShowIndentPositionsTab();
        };
        h.showPendingOrders = [] {
            TradePanes().ShowPositionsPane(1);
            if (CGoldTraderDlg* controller = GetGoldTraderDlg()) controller->ShowIndentPendingOrdersTab();
        };
        h.openDeposit = [] { WriteLog(2, u"OrderTicket: deposit page"); };
        h.openLogin = [] { WriteLog(2, u"OrderTicket: login window"); };
        return h;
    }();
    return hooks;
}

} // namespace

// Counts the ticks of the send timer for the moving dots; the first tick after a result sets it
// back to 0.
int CDlgOdd::s_nProgressFrame = 0;

// Buttons, boxes and radios report with the WM_ODD_ message given at their creation, while lists
// and edits report through WM_COMMAND by control id. The five preset tiles have consecutive
// message numbers and share one handler.
BEGIN_MESSAGE_MAP(CDlgOdd, CDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_ODD_SUBMIT, OnSubmitMsg)
ON_MESSAGE(WM_ODD_SECOND, OnSecondMsg)
ON_MESSAGE(WM_ODD_PROGRESS, OnProgressMsg)
ON_MESSAGE(WM_ODD_LOGIN, OnLoginMsg)
ON_MESSAGE(WM_ODD_CHK_SL, OnStopLossCheck)
ON_MESSAGE(WM_ODD_CHK_TP, OnTakeProfitCheck)
ON_MESSAGE(WM_ODD_CHK_POINTS, OnPointsCheck)
ON_MESSAGE(WM_ODD_STOPSECTION, OnStopSectionMsg)
ON_MESSAGE(WM_ODD_MARKET_BUY, OnMarketBuyRadio)
ON_MESSAGE(WM_ODD_MARKET_SELL, OnMarketSellRadio)
ON_MESSAGE(WM_ODD_STOP_BUY, OnStopBuyRadio)
ON_MESSAGE(WM_ODD_STOP_SELL, OnStopSellRadio)
ON_MESSAGE(WM_ODD_LIMIT_BUY, OnLimitBuyRadio)
ON_MESSAGE(WM_ODD_LIMIT_SELL, OnLimitSellRadio)
ON_MESSAGE(WM_ODD_SETBUY, OnSetBuy)
ON_MESSAGE(WM_ODD_SETSELL, OnSetSell)
ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMsg)
ON_MESSAGE(WM_ODD_PRESET, OnPresetMsg)
ON_MESSAGE(WM_ODD_PRESET + 1, OnPresetMsg)
ON_MESSAGE(WM_ODD_PRESET + 2, OnPresetMsg)
ON_MESSAGE(WM_ODD_PRESET + 3, OnPresetMsg)
ON_MESSAGE(WM_ODD_PRESET + 4, OnPresetMsg)
ON_MESSAGE(WM_USER + 1, OnTradeDataChanged)
// The two lists' and the edits' notifications (the code rides in the high word).
{WM_COMMAND, IDC_ODD_PRODUCT, IDC_ODD_EXPIRY,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnComboCommand(w, l); }},
{WM_COMMAND, IDC_ODD_LOTS, IDC_ODD_LOTS,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnEditCommand(w, l); }},
{WM_COMMAND, IDC_ODD_PRICE, IDC_ODD_PRICE,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnEditCommand(w, l); }},
{WM_COMMAND, IDC_ODD_STOPLOSS, IDC_ODD_TAKEPROFIT,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnEditCommand(w, l); }},
END_MESSAGE_MAP()

CDlgOdd::CDlgOdd() : CDialog(IDD_DLG_ODD) { InitQuoteSnapshot(m_quote); }

CDlgOdd::~CDlgOdd() = default;

void CDlgOdd::DoDataExchange(CDataExchange*) {}

// Makes all controls in code, since the template holds none. Skin and control states come last
// because they touch controls created further up.
BOOL CDlgOdd::OnInitDialog()
{
    CDialog::OnInitDialog();
    CTradeData::GetInstance()->AddObserver(GetSafeHwnd());
    m_strNotSet = OddText(kTextNotSet);
    for (auto [edit, id] : {std::pair{&m_editPrice, IDC_ODD_PRICE}, std::pair{&m_editLots, IDC_ODD_LOTS},
                            std::pair{&m_editStopLoss, IDC_ODD_STOPLOSS},
                            std::pair{&m_editTakeProfit, IDC_ODD_TAKEPROFIT}}) {
        edit->Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, id);
        // The step depends on the field, the page and the product, so the edit leaves it to the
        // ticket.
        edit->m_onStep = [this](bool up) { return StepFocusedValue(up); };
    }
    m_comboProduct.Create(0, CRect(), this, IDC_ODD_PRODUCT);
    m_comboExpiry.Create(0, CRect(), this, IDC_ODD_EXPIRY);
    m_comboExpiry.AddString(OddText(kTextValidity1));
    m_comboExpiry.AddString(OddText(kTextValidity2));
    // Row 1 stands for validity 2 and row 0 for validity 1; the rest of the ticket relies on this
    // order.
    m_comboExpiry.SetCurSel(1);
    // Placeholders only: LoadProduct writes the product's own lot sizes over them and empties the
    // tiles that have none.
    static const char16_t* presets[5] = {u"0.1", u"0.5", u"1", u"2", u"10"};
    for (int i = 0; i < 5; ++i)
        m_btnLots[i].Create(presets[i], CRect(), this, IDC_ODD_PRESET + static_cast<UINT>(i),
                            static_cast<int>(WM_ODD_PRESET) + i);
    m_btnStopSection.Create(OddText(kTextStops), CRect(), this, IDC_ODD_STOPSECTION, static_cast<int>(WM_ODD_STOPSECTION));
    m_btnSubmit.Create(OddText(kTextSubmit), CRect(), this, IDC_ODD_SUBMIT, static_cast<int>(WM_ODD_SUBMIT));
    m_btnSecond.Create(OddText(kTextSecond), CRect(), this, IDC_ODD_SECOND, static_cast<int>(WM_ODD_SECOND));
    // Submit, progress and login share one control id and one place in the layout; UpdateButtonRow
    // shows at most one of them at a time.
    m_btnProgress.Create(u"提交中.  ", CRect(), this, IDC_ODD_SUBMIT, static_cast<int>(WM_ODD_PROGRESS));
    m_btnLogin.Create(OddText(kTextLogin), CRect(), this, IDC_ODD_SUBMIT, static_cast<int>(WM_ODD_LOGIN));
    for (CPngButtonEx* b : {&m_btnSubmit, &m_btnSecond, &m_btnProgress, &m_btnLogin}) b->m_crText = 0xFFFFFF;
    m_chkStopLoss.Create(OddText(kTextSlBox), CRect(), this, IDC_ODD_CHK_SL, static_cast<int>(WM_ODD_CHK_SL));
    m_chkTakeProfit.Create(OddText(kTextTpBox), CRect(), this, IDC_ODD_CHK_TP, static_cast<int>(WM_ODD_CHK_TP));
    m_chkPoints.Create(OddText(kTextPointsBox), CRect(), this, IDC_ODD_CHK_POINTS,
                       static_cast<int>(WM_ODD_CHK_POINTS));
    m_radioMarketBuy.Create(OddText(kTextBuy), CRect(), this, IDC_ODD_MARKET_BUY, static_cast<int>(WM_ODD_MARKET_BUY));
    m_radioMarketSell.Create(OddText(kTextSell), CRect(), this, IDC_ODD_MARKET_SELL,
                             static_cast<int>(WM_ODD_MARKET_SELL));
    // The pending radios name their order type in this plain form.
    m_radioLimitBuy.Create(OddText(kTextBuyLimit), CRect(), this, IDC_ODD_LIMIT_BUY, static_cast<int>(WM_ODD_LIMIT_BUY));
    m_radioLimitSell.Create(OddText(kTextBuyLimit + 3), CRect(), this, IDC_ODD_LIMIT_SELL,
                            static_cast<int>(WM_ODD_LIMIT_SELL));
    m_radioStopBuy.Create(OddText(kTextBuyLimit + 6), CRect(), this, IDC_ODD_STOP_BUY, static_cast<int>(WM_ODD_STOP_BUY));
    m_radioStopSell.Create(OddText(kTextBuyLimit + 9), CRect(), this, IDC_ODD_STOP_SELL,
                           static_cast<int>(WM_ODD_STOP_SELL));
    m_editStopLoss.SetWindowText(m_strNotSet);
    m_editTakeProfit.SetWindowText(m_strNotSet);
    MoveWindow(0, 0, kWidth, kHeight, FALSE);
    SetTitle();
    ApplySkin();
    UpdateControlStates();
    return TRUE;
}

// Sets colours and pictures for the current skin. It also runs when the stop section opens or
// closes, because the picture of that button depends on it.
void CDlgOdd::ApplySkin()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const COLORREF back = white ? 0xFFFFFF : 0x2B2A2A;
    const COLORREF label = white ? 0x000000 : 0xD6D6D6;
    // Without its pictures a radio shows a blank white square whether or not
    // it is checked.
    constexpr UINT kRadioMarkIds[4] = {463, 464, 461, 462};
    // Each picture is loaded once. The radios keep pointers to these bitmaps, so the bitmaps must
    // live as long as the radios do.
    for (int k = 0; k < 4; ++k)
        if (!m_bmpRadioMarks[k].GetSafeHandle())
            LoadBitmapFile(m_bmpRadioMarks[k], GetPngResourcePath(kRadioMarkIds[k]));
    for (CMySkinRadioButton* r :
         {&m_radioMarketBuy, &m_radioMarketSell, &m_radioLimitBuy, &m_radioLimitSell, &m_radioStopBuy, &m_radioStopSell}) {
        for (int k = 0; k < 4; ++k) r->m_pStateBitmaps[k] = &m_bmpRadioMarks[k];
        r->m_crBack = white ? 0xDDDDDD : 0x525152;
        r->m_crText = label;
        if (r->GetSafeHwnd()) r->Invalidate(FALSE);
    }
    for (CMySkinCheckBox* c : {&m_chkStopLoss, &m_chkTakeProfit, &m_chkPoints}) {
        c->m_crBackground = back;
        c->m_crTextColor = label;
        c->m_crBack = back;
        c->m_crText = label;
        if (c->GetSafeHwnd()) c->Invalidate(FALSE);
    }
    // The second button and the presets: dark text on light in the white
    // skin, white text on dark in the black one; submit keeps its colour.
    for (CPngButtonEx* b : {&m_btnSecond, &m_btnProgress, &m_btnStopSection}) {
        b->m_crBack = white ? 0xE6E6E6 : 0x171710;
        b->m_crText = white ? 0x000000 : 0xFFFFFF;
        if (b->GetSafeHwnd()) b->Invalidate(FALSE);
    }
    for (CPngButtonEx& b : m_btnLots) {
        b.m_crBack = white ? 0xE6E6E6 : 0x171710;
        b.m_crText = white ? 0x000000 : 0xD6D6D6;
        // The presets share their pictures with the quick-trade panel: three
        // frames stacked, so sliced top to bottom.
        b.m_image.SetImage(white ? 586u : 637u, 3, 1, u"png");
        if (b.GetSafeHwnd()) b.Invalidate(FALSE);
    }
    // The pictures of the skin; where one is missing the colours above show.
    m_btnSecond.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
    m_btnSecond.m_crText = white ? 0x000000 : 0xFFFFFF;
    m_btnProgress.m_image.SetImage(white ? 641u : 644u, 3, 1, u"png");
    // Picture 691 is open on the black skin, 692 open on the white, 693 closed on the black and
    // 694 closed on the white.
    m_btnStopSection.m_image.SetImage(static_cast<UINT>(691 + (m_bStopExpanded ? 0 : 2) + (white ? 1 : 0)), 3, 0,
                                      u"png");
    // UpdateSubmitImages returns early when the picture number is unchanged; 0 forces it to set
    // picture and colours again.
    m_nSubmitImage = 0;
    UpdateSubmitImages();
    if (GetSafeHwnd()) Invalidate(TRUE);
}

bool CDlgOdd::IsGuest() const { return CState::s_bGuestLogin.load(); }

void CDlgOdd::Refuse(const CString& text, UINT icon) { ShowMessageBox(text, OddText(kTextCaption), icon); }

// Does nothing before the window exists, so callers need not check. The repaint is asked for
// explicitly.
void CDlgOdd::OddSetText(CWnd& wnd, const CString& text)
{
    if (!wnd.GetSafeHwnd()) return;
    wnd.SetWindowText(text);
    wnd.Invalidate(FALSE);
}

CString CDlgOdd::ProgressText(int frame) const
{
    static const char16_t* frames[3] = {u"提交中.  ", u"提交中.. ", u"提交中..."};
    // The double remainder keeps a negative frame in range: -1 gives -1, then 2, the last text.
    return frames[((frame % 3) + 3) % 3];
}

CString CDlgOdd::GetButtonText(UINT which) const
{
    if (which == IDC_ODD_SUBMIT) return m_btnSubmit.GetWindowTextString();
    if (which == IDC_ODD_SECOND) return m_btnSecond.GetWindowTextString();
    return m_btnProgress.GetWindowTextString();
}

// ---------------------------------------------------------------------------
// opening

int CDlgOdd::SetOrderProduct(const tagOddOpenParam& param)
{
    // A request on its way keeps the ticket: the caller gets 0 and the form stays as it is. A
    // product that is not found also gives 0, before any state has changed.
    if (m_nSubmitState == 1) return 0;
    auto product = OddProductOfQuote(param.nQuoteId, param.strSymbol);
    if (!product) return 0;
    m_bBuy = param.bDirection == 1 ? 1 : 0;
    m_bModify = 0;
    m_pModifyOrder.reset();
    m_nValidity = 2;
    m_comboExpiry.SetCurSel(1);
    m_bPointsMode = 0;
    // The pending types are numbered 0 buy limit, 1 sell limit, 2 buy stop and 3 sell stop; a new
    // ticket starts with the limit order of its direction.
    m_nOrderType = m_bBuy ? 0 : 1;
    m_nSubmitState = 0;
    m_nLastResult = 0;
    m_bLastOk = 1;
    m_nWaitOrderId = 0;
    m_bPendingTab = param.nMode ? 1 : 0;
    m_result = tagChiCangItem();
    FillProductList();
    // Comes before the stops, defaults and pending price, which need the product's parameters,
    // stored defaults and quote.
    LoadProduct(product);
    for (int i = 0; i < m_comboProduct.GetCount(); ++i)
        if (m_comboProduct.GetItemData(i) == product->nSymbolId) m_comboProduct.SetCurSel(i);
    ResetStops();
    // Writes the stored price or deviation; on the pending page PresetPendingPrice then puts an
    // allowed price over it when the quote gives one.
    ApplyDefaults(true);
    if (m_bPendingTab) PresetPendingPrice();
    SetTitle();
    UpdateRadios();
    UpdateControlStates();
    ShowCentred();
    Invalidate(FALSE);
    return 1;
}

// Opens the ticket on an existing pending order. For `how`, 4, 5 and 6 mean that price, stop loss
// or take profit was moved beforehand, and -1 takes the order as a fresh start. m_pModifyOrder is
// the state that a later submit is compared with, while the edits show the order as passed in.
int CDlgOdd::InitModifyOrder(const RAVN5_DATA_ORDER& order, int how)
{
    if (m_nSubmitState == 1) return 0;
    auto product = OddProductOfQuote(0, order.Symbol.ToUtf8());
    if (!product) return 0;
    auto copy = std::make_shared<RAVN5_DATA_ORDER>(order);
    if (how == 4 || how == 5 || how == 6) {
        // The ticket's copy keeps the value from before the drag, so that the
        // nothing-changed check compares with the order as it stands.
        if (auto stored = CTradeData::GetInstance()->FindOrder(order.id)) {
            if (how == 4) copy->price = stored->price;
            if (how == 5) copy->sl = stored->sl;
            if (how == 6) copy->tp = stored->tp;
        }
    } else if (how != -1 && m_pModifyOrder) {
        // With other values the copy already held stays the basis of comparison, so repeated calls
        // do not make the latest values look like the original ones.
        copy = m_pModifyOrder;
    }
    m_pModifyOrder = copy;
    m_bModify = 1;
    m_bPendingTab = 1;
    m_nSubmitState = 0;
    m_nLastResult = 0;
    m_bLastOk = 1;
    m_nWaitOrderId = 0;
    m_bBuy = order.dr == 1 ? 1 : 0;
    m_nValidity = order.validity == 1 ? 1 : 2;
    m_comboExpiry.SetCurSel(m_nValidity == 1 ? 0 : 1);
    FillProductList();
    LoadProduct(product);
    if (order.Type == tradeproto::kOrderLimit)
        m_nOrderType = m_bBuy ? 0 : 1;
    else if (order.Type == tradeproto::kOrderStop)
        m_nOrderType = m_bBuy ? 2 : 3;
    else
        m_nOrderType = 1;
    // Taken from the order passed in, not from the stored copy: after a drag the edit shows the
    // new price and the copy keeps the old one.
    m_editPrice.SetWindowText(OddFormat(m_product.nDigits, order.price));
    m_editLots.SetWindowText(OddLotsText(order.volume));
    ResetStops();
    // A level within 0.001 of 0 means "no stop". Ticking the box first writes a default level, so
    // the order's own level must be written after it.
    if (std::fabs(order.sl) >= 0.001) {
        SetStopLossBox(true);
        m_editStopLoss.SetWindowText(OddFormat(m_product.nDigits, order.sl));
    }
    if (std::fabs(order.tp) >= 0.001) {
        SetTakeProfitBox(true);
        m_editTakeProfit.SetWindowText(OddFormat(m_product.nDigits, order.tp));
    }
    m_result = tagChiCangItem();
    SetTitle();
    UpdateRadios();
    UpdateControlStates();
    ShowCentred();
    Invalidate(FALSE);
    return 1;
}

// Sets the focus at once and again from a timer a moment later. Both skip a hidden price edit, as
// on the market page.
void CDlgOdd::StartDeferTimer()
{
    if (m_editPrice.GetSafeHwnd() && m_editPrice.IsWindowVisible()) m_editPrice.SetFocus();
    SetTimer(kOddTimerFocus, 1);
}

void CDlgOdd::SetTitle()
{
    CString title;
    if (m_bModify && m_pModifyOrder) {
        title.Format(u"%s #%d", OddText(kTextModifyTitle).Left(4), static_cast<int>(m_pModifyOrder->id));
    } else {
        title = OddText(kTextTitle);
        if (CTextRes::GetInstance()->GetLangType() == 2) title = u"Open Position For " + title;
    }
    SetWindowText(title);
}

// The products of the account that may be traded now, in the store's order;
// with "orderlist-sequence" on, dated contracts after the ordinary products.
void CDlgOdd::FillProductList()
{
    CTradeData* store = CTradeData::GetInstance();
    // The selection is remembered by its text, because row numbers change when the list is
    // rebuilt.
    CString selected;
    if (m_comboProduct.GetCurSel() >= 0) m_comboProduct.GetLBText(m_comboProduct.GetCurSel(), selected);
    m_comboProduct.ResetContent();
    const bool sequence = GetFuncCtlSwitch(FUNCCTL_ORDERLIST_SEQUENCE);
    std::vector<std::shared_ptr<tagTradeProduct>> ordinary, dated;
    for (const auto& [name, product] : store->GetProductsCopy()) {
        if (!product || !ProductAdmitted(*product)) continue;
        WriteLog(1, u"_AddProductComboBox %S", product->strTradeName);
        (sequence && product->pSymbol->type == 2 ? dated : ordinary).push_back(product);
    }
    ordinary.insert(ordinary.end(), dated.begin(), dated.end());
    for (const auto& p : ordinary) {
        const int row = m_comboProduct.AddString(ProductListName(p->strTradeName));
        // The symbol id ties a row to its product; OnProductChanged and SelectProductByName
        // compare it rather than the displayed name.
        m_comboProduct.SetItemData(row, p->nSymbolId);
    }
    for (int i = 0; i < m_comboProduct.GetCount(); ++i) {
        CString text;
        m_comboProduct.GetLBText(i, text);
        if (text == selected) m_comboProduct.SetCurSel(i);
    }
}

// A product is listed by the name the user chose for products (simplified,
// traditional or English, following the language), as the positions and
// orders lists name it, so the ticket and the lists read alike.
CString CDlgOdd::ProductListName(const std::string& tradeSymbol)
{
    return CTradeData::GetInstance()->GetShowNameByLang(tradeSymbol, CConfig::GetInstance()->m_nDisplayMode);
}

// Decides whether a product may stand in the list. It needs a symbol record, must be tradable now
// and must not be in conflict with the quote dictionary; after that the configured product type
// narrows the choice.
bool CDlgOdd::ProductAdmitted(const tagTradeProduct& product) const
{
    if (!product.pSymbol) return false;
    CTradeData* store = CTradeData::GetInstance();
    int code = 0;
    if (!store->IsProductTradable(product.strSourceName, &code)) return false;
    // The quote side must know the product (once its dictionary is there).
    CDict& dict = CData::GetInstance()->m_dict;
    tagDictItem item;
    const DWORD quote = product.nQuoteCodeId;
    const bool known = quote && dict.GetItem(quote, item);
    if (quote && dict.IsCodeKnown(quote) != known) return false;
    // Packs the three class bytes into one number: 8, 3, 2 gives 0x080302. A product without a
    // dictionary entry gets 0, which neither class filter below accepts.
    const DWORD cls = known ? (DWORD(item.cls[0]) << 16 | DWORD(item.cls[1]) << 8 | DWORD(item.cls[2])) : 0;
    const CString dip = product.pSymbol->DipName;
    switch (CConfig::GetInstance()->m_nPrdType) {
    case 3: return dip == u"XAUUSD" || dip == u"XAGUSD" || dip == u"XAUUSD.Weekly";
    case 5:
        return dip == u"HG.METALS" || dip == u"COPPER" || dip == u"XAUUSD" || dip == u"XAGUSD" ||
            dip == u"XAUUSD.Weekly";
    case 2: return cls == 0x080302 || cls == 0x080306;
    case 4: return cls == 0x080306;
    default: return true;
    }
}

// Makes a product the ticket's current one: parameters, quote subscription, stored defaults,
// preset tiles and quote. The edits are not touched, so callers apply defaults and stops
// afterwards.
void CDlgOdd::LoadProduct(const std::shared_ptr<tagTradeProduct>& product)
{
    // Reset first, so that nothing of the previous product remains; with a null product the
    // parameters stay empty.
    m_product = tagOddProductParams();
    if (!product) return;
    if (product->pSymbol) {
        LoadProductParams(*product->pSymbol, m_product);
    } else {
        // Without a symbol record the form still shows the digits, but the
        // product cannot be sent (the submit refuses it).
        m_product.strSymbol = product->strTradeName;
        m_product.nDigits = CTradeData::GetInstance()->GetDigits(product->strTradeName);
    }
    m_strShowSymbol = product->strSourceName;
    m_nSymbolId = product->nSymbolId;
    // The ticket's quote subscription follows the product (moved only when
    // the quote code differs).
    const DWORD quote = product->pSymbol ? product->nQuoteCodeId : 0;
    if (quote && quote != m_nQuoteCode) {
        // With a code already held, the subscription is moved from the old code to the new one.
        // After the ticket was hidden the code is 0, and the next product subscribes from scratch.
        CDataInterface* data = CDataInterface::GetInstance();
        if (m_nQuoteCode)
            data->SwitchSubscription(m_nQuoteCode, quote, true);
        else {
            // With its conversion products, as moving and releasing it do.
            data->m_subscription.AddCodes(true, 0, {quote});
            data->SendSubscription(true);
        }
        m_nQuoteCode = quote;
    }
    m_defaults = ReadOrderDefaults(m_product.strSymbol);
    for (int i = 0; i < 5; ++i) {
        // A tile beyond the product's presets gets an empty text here and is hidden by
        // ShowFormControls.
        const bool has = i < m_product.nLotPresetCount;
        m_btnLots[i].SetWindowText(has ? OddPresetText(m_product.fLotPreset[i]) : CString());
    }
    TakeQuote();
}

// Prefers the last quote received for the product, which OnQuoteUpdate stores even for products
// not on show.
void CDlgOdd::TakeQuote()
{
    auto it = m_quotes.find(m_product.strSymbol);
    if (it != m_quotes.end()) {
        m_quote = it->second;
        return;
    }
    InitQuoteSnapshot(m_quote);
    // No tick yet: the prices the controller keeps with the product.
    if (auto product = CTradeResults::ProductOfTradeSymbol(m_product.strSymbol)) {
        m_quote.strSymbol = m_product.strSymbol;
        // Index 1 is the ask, the price a buy pays, and index 2 the bid; the whole ticket reads
        // them this way.
        m_quote.dValues[1] = product->dBuyPrice;
        m_quote.dValues[2] = product->dSellPrice;
    }
}

// False when a request is on its way, the name is unknown or the product is not in the list; the
// form then stays as it was.
bool CDlgOdd::SelectProductByName(const std::string& tradeSymbol)
{
    if (m_nSubmitState == 1) return false;
    auto product = CTradeResults::ProductOfTradeSymbol(tradeSymbol);
    if (!product) return false;
    for (int i = 0; i < m_comboProduct.GetCount(); ++i) {
        if (m_comboProduct.GetItemData(i) != product->nSymbolId) continue;
        m_comboProduct.SetCurSel(i);
        // Selecting a row from code sends no change notice, so the handler is called directly.
        OnProductChanged();
        return true;
    }
    return false;
}

void CDlgOdd::OnProductChanged()
{
    if (m_nSubmitState == 1 || m_comboProduct.GetCurSel() < 0) return;
    const DWORD id = static_cast<DWORD>(m_comboProduct.GetItemData(m_comboProduct.GetCurSel()));
    for (const auto& [name, product] : CTradeData::GetInstance()->GetProductsCopy()) {
        if (!product || product->nSymbolId != id) continue;
        LoadProduct(product);
        // Levels and lots belong to the previous product's prices and limits, so the form starts
        // afresh with the new one.
        ResetStops();
        ApplyDefaults(true);
        if (m_bPendingTab) PresetPendingPrice();
        UpdateControlStates();
        Invalidate(FALSE);
        return;
    }
}

void CDlgOdd::ApplyDefaults(bool setLots)
{
    // Works on a copy: the lots put in below are an offer for this form and do not alter the
    // defaults held in m_defaults.
    tagOddDefaults d = m_bPendingTab ? m_defaults.pending : m_defaults.market;
    // A market order offers the product's lots as the tiles and the quick-trade
    // panel do: one size per product, wherever it is traded.
    if (!m_bPendingTab)
        if (auto product = CTradeResults::ProductOfTradeSymbol(m_product.strSymbol))
            d.strLots.Format(u"%.2f", CTradeSettings::GetInstance()->LotsToOffer(*product));
    const tagOddAppliedDefaults a = ApplyOrderDefaults(m_product, m_bPendingTab != 0, d);
    m_editPrice.SetWindowText(a.strPriceOrRange);
    // Callers pass false where the lots in the edit must survive, as when switching pages or
    // returning to an order being changed.
    if (setLots) m_editLots.SetWindowText(OddLotsText(a.dLots));
    m_bPointsMode = a.bPointsMode ? 1 : 0;
    m_chkPoints.m_bChecked = m_bPointsMode;
}

// Returns both stops to unticked, "not set" and disabled, whichever page is open.
void CDlgOdd::ResetStops()
{
    m_bSlEnabled = m_bTpEnabled = 0;
    m_chkStopLoss.m_bChecked = m_chkTakeProfit.m_bChecked = 0;
    m_editStopLoss.SetWindowText(m_strNotSet);
    m_editTakeProfit.SetWindowText(m_strNotSet);
    m_editStopLoss.EnableWindow(FALSE);
    m_editTakeProfit.EnableWindow(FALSE);
}

// The nearest allowed pending price for the type (the minimum distance from
// the quote, on the side the type needs).
void CDlgOdd::PresetPendingPrice()
{
    // With ask 1235.00, bid 1234.50 and a distance of 0.50, a buy limit gets 1234.50, a sell limit
    // 1235.00, a buy stop 1235.50 and a sell stop 1234.00.
    const double d = m_product.dStopPips * m_product.dPipSize;
    const double ask = m_quote.dValues[1], bid = m_quote.dValues[2];
    double price = 0;
    switch (m_nOrderType) {
    case 0: price = ask - d; break;
    case 1: price = bid + d; break;
    case 2: price = ask + d; break;
    default: price = bid - d; break;
    }
    // Without a quote the result may be 0 or less; the text in the edit is then left alone.
    if (price > 0) m_editPrice.SetWindowText(OddFormat(m_product.nDigits, price));
}

// Switches between the market and pending pages. It is refused while sending, on the result page
// and for an order being changed, which must stay pending.
void CDlgOdd::SetMode(int pending)
{
    if (m_nSubmitState != 0 || m_bModify) return;
    m_bPendingTab = pending ? 1 : 0;
    ApplyDefaults(false);
    if (m_bPendingTab) {
        // The direction chosen on the market page carries over as the matching limit order.
        m_nOrderType = m_bBuy ? 0 : 1;
        PresetPendingPrice();
    }
    UpdateRadios();
    UpdateControlStates();
    Invalidate(FALSE);
}

// Does from code what a click does: it checks the radio, then runs the click handler, which reads
// the direction from that check.
void CDlgOdd::SetDirection(bool buy)
{
    if (m_nSubmitState != 0) return;
    (buy ? m_radioMarketBuy : m_radioMarketSell).SetCheck(TRUE);
    OnMarketRadio(buy);
}

void CDlgOdd::SetPendingType(int type)
{
    if (m_nSubmitState != 0 || m_bModify || type < 0 || type > 3) return;
    CMySkinRadioButton* radios[4] = {&m_radioLimitBuy, &m_radioLimitSell, &m_radioStopBuy, &m_radioStopSell};
    // The array is in the order of the type numbers, so the type serves directly as its index.
    radios[type]->SetCheck(TRUE);
    OnPendingTypeRadio(type);
}

// A market radio was clicked: the direction follows the checked one and its
// partner is unchecked; then everything that depends on the direction.
void CDlgOdd::OnMarketRadio(bool buy)
{
    if (m_nSubmitState != 0) {
        // The clicked radio may already show its new mark; the marks are put back to what the
        // ticket holds.
        UpdateRadios();
        return;
    }
    CMySkinRadioButton& clicked = buy ? m_radioMarketBuy : m_radioMarketSell;
    CMySkinRadioButton& partner = buy ? m_radioMarketSell : m_radioMarketBuy;
    if (clicked.GetCheck()) {
        m_bBuy = buy ? 1 : 0;
        if (partner.GetCheck()) partner.SetCheck(FALSE);
    }
    AfterDirectionChange();
}

// Handles a click on one of the four pending types. Type, direction, price and stops change
// together, since a stop is measured from the pending price and its side depends on the direction.
void CDlgOdd::OnPendingTypeRadio(int type)
{
    if (type < 0 || type > 3) return;
    if (m_nSubmitState != 0 || m_bModify) {
        UpdateRadios();
        return;
    }
    CMySkinRadioButton* radios[4] = {&m_radioLimitBuy, &m_radioLimitSell, &m_radioStopBuy, &m_radioStopSell};
    m_nOrderType = type;
    // Called while the old radio may still be checked; the marks of the other three are cleared
    // afterwards.
    OnOrderTypeChanged();
    if (radios[type]->GetCheck()) m_bBuy = PendingTypeBuys(type) ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        if (i != type && radios[i]->GetCheck()) radios[i]->SetCheck(FALSE);
    AfterDirectionChange();
}

void CDlgOdd::OnOrderTypeChanged()
{
    if (m_nOrderType < 0 || m_nOrderType > 3) return;
    m_bBuy = PendingTypeBuys(m_nOrderType) ? 1 : 0;
    // The stops are measured from the new pending price.
    if (m_bPendingTab) PresetPendingPrice();
    // A typed stop is replaced too: it was measured from the previous price and may lie on the
    // wrong side now.
    FillDefaultStops(m_bSlEnabled != 0, m_bTpEnabled != 0);
    RefreshPaintedTexts();
    Invalidate(FALSE);
}

// A stop that was right for a buy lies on the wrong side for a sell, so ticked stops get new
// defaults before hints, colours, the submit picture and the margin are refreshed.
void CDlgOdd::AfterDirectionChange()
{
    if (m_bSlEnabled) FillDefaultStops(true, false);
    if (m_bTpEnabled) FillDefaultStops(false, true);
    RefreshPaintedTexts();
    UpdateEditColours();
    UpdateSubmitImages();
    UpdateMargin();
    Invalidate(FALSE);
}

void CDlgOdd::UpdateSubmitImages()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // On the pending page the type gives the direction, on the market page the checked radio does.
    const bool buy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_radioMarketBuy.GetCheck() != 0;
    int image = 0;
    if (m_nSubmitState == 0)
        image = white ? (buy ? 119 : 120) : (buy ? 121 : 122);
    else
        image = white ? 640 : 645;
    // Called from many places; without this test each call would load the same picture again.
    if (image == m_nSubmitImage) return;
    m_nSubmitImage = image;
    // Where the picture is missing the face colour stands in: red for a buy,
    // green for a sell, the neutral button face while sending or after.
    COLORREF face = white ? 0xE0E0E0 : 0x3A3A3A;
    if (m_nSubmitState == 0) face = buy ? RGB(0xD9, 0x3A, 0x3A) : RGB(0x2E, 0x9E, 0x4F);
    for (CPngButtonEx* b : {&m_btnSubmit, &m_btnLogin}) {
        b->m_image.SetImage(static_cast<UINT>(image), 3, 1, u"png");
        b->m_crBack = face;
        b->m_crText = m_nSubmitState == 0 || !white ? 0xFFFFFF : 0x000000;
        if (b->GetSafeHwnd()) b->Invalidate(TRUE);
    }
}

// Tells whether an edit is to be shown in red. It applies the band checks that OnSubmit makes, but
// without a message, and finds nothing wrong while the reference price is missing.
bool CDlgOdd::IsOutsideRange(UINT editId) const
{
    const double ask = m_quote.dValues[1], bid = m_quote.dValues[2];
    double value = 0;
    if (editId == IDC_ODD_PRICE) {
        if (!m_bPendingTab || !ParseEditValue(m_editPrice, m_strNotSet, value)) return false;
        const double ref = PendingTypeBuys(m_nOrderType) ? ask : bid;
        if (ref <= 0) return false;
        // A sell limit (1) and a buy stop (2) belong above the market, a buy limit (0) and a sell
        // stop (3) below it.
        const int kind = (m_nOrderType == 1 || m_nOrderType == 2) ? BAND_ABOVE : BAND_BELOW;
        return CheckPriceRange(m_product, kind, ref, value, false, nullptr);
    }
    const bool stopLoss = editId == IDC_ODD_STOPLOSS;
    const CTradeEdit2& edit = stopLoss ? m_editStopLoss : m_editTakeProfit;
    if (!(stopLoss ? m_bSlEnabled : m_bTpEnabled)) return false;
    const EStopText read = ReadStopEdit(edit, m_strNotSet, value);
    // Text that is no number above 0 is refused at the submit: red already.
    if (read == STOP_TEXT_BAD) return true;
    if (read != STOP_TEXT_LEVEL) return false;
    const double ref = StopReference();
    if (ref <= 0) return false;
    const bool buy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_bBuy != 0;
    // A buy's stop loss and a sell's take profit lie below the reference, the other two above it.
    const int kind = (stopLoss == buy) ? BAND_BELOW : BAND_ABOVE;
    return CheckPriceRange(m_product, kind, ref, value, m_bPointsMode != 0, nullptr);
}

void CDlgOdd::UpdateEditColours()
{
    for (auto [edit, id] : {std::pair{&m_editPrice, IDC_ODD_PRICE}, std::pair{&m_editStopLoss, IDC_ODD_STOPLOSS},
                            std::pair{&m_editTakeProfit, IDC_ODD_TAKEPROFIT}})
        edit->SetTextColor(IsOutsideRange(id) ? RGB(255, 0, 0) : RGB(0, 0, 0));
}

// Computes nothing: it only marks the strip around the margin line, and OnPaint calculates the
// margin when it draws there.
void CDlgOdd::UpdateMargin()
{
    if (!GetSafeHwnd()) return;
    CRect margin(0, 186, kWidth, 208);
    InvalidateRect(&margin, TRUE);
}

// Adds a contract that appeared while the ticket exists. A name already in the list, an unknown
// product or one that is not admitted changes nothing.
void CDlgOdd::AddContractToCombo(const std::string& tradeSymbol)
{
    for (int i = 0; i < m_comboProduct.GetCount(); ++i) {
        CString text;
        m_comboProduct.GetLBText(i, text);
        if (text == ProductListName(tradeSymbol)) return;
    }
    auto product = CTradeResults::ProductOfTradeSymbol(tradeSymbol);
    if (!product || !ProductAdmitted(*product)) return;
    // The list is rebuilt in its order (dated contracts after the others
    // when so configured); the selected row stays selected.
    FillProductList();
}

// Ticks or clears the stop loss with its box, edit and flag together. The flag must be set before
// the default is filled in, because FillDefaultStops writes only to a stop that is on.
void CDlgOdd::SetStopLossBox(bool on)
{
    m_bSlEnabled = on ? 1 : 0;
    m_chkStopLoss.m_bChecked = m_bSlEnabled;
    m_editStopLoss.EnableWindow(m_bSlEnabled);
    if (on)
        FillDefaultStops(true, false);
    else
        m_editStopLoss.SetWindowText(m_strNotSet);
    AfterStopBox();
}

// The take-profit counterpart, with the same order of steps: flag, box, edit, then the default
// text.
void CDlgOdd::SetTakeProfitBox(bool on)
{
    m_bTpEnabled = on ? 1 : 0;
    m_chkTakeProfit.m_bChecked = m_bTpEnabled;
    m_editTakeProfit.EnableWindow(m_bTpEnabled);
    if (on)
        FillDefaultStops(false, true);
    else
        m_editTakeProfit.SetWindowText(m_strNotSet);
    AfterStopBox();
}

// Points make sense only while a stop is entered.
void CDlgOdd::AfterStopBox()
{
    if (!GetSafeHwnd()) return;
    m_chkPoints.EnableWindow(m_nSubmitState == 0 && (m_bSlEnabled || m_bTpEnabled));
    m_chkPoints.Invalidate(FALSE);
    RefreshPaintedTexts();
    UpdateEditColours();
    Invalidate(FALSE);
}

// The price the stops are measured from: the typed price of a pending order,
// else the market price of the direction.
double CDlgOdd::StopReference() const
{
    if (m_bPendingTab) {
        double price = 0;
        // An empty or unreadable pending price gives 0, which IsOutsideRange takes as "no
        // reference".
        return ParseEditValue(m_editPrice, m_strNotSet, price) ? price : 0;
    }
    return ReferencePrice();
}

void CDlgOdd::StopLimits(double& slLimit, double& tpLimit) const
{
    const bool buy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_bBuy != 0;
    const double d = m_product.dStopPips * m_product.dPipSize;
    const double ref = StopReference();
    slLimit = buy ? ref - d : ref + d;
    tpLimit = buy ? ref + d : ref - d;
}

// Writes the nearest allowed level into the stops asked for, skipping a stop that is not ticked.
void CDlgOdd::FillDefaultStops(bool stopLoss, bool takeProfit)
{
    const bool buy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_bBuy != 0;
    double sl = 0, tp = 0;
    StopLimits(sl, tp);
    if (m_bPointsMode) {
        // In points mode the default is the minimum distance itself, the same for both stops and
        // both directions.
        const CString pips = OddFormat(GetPointDigits(PipsRatioInForce(m_product)), m_product.dStopPips);
        if (stopLoss && m_bSlEnabled) m_editStopLoss.SetWindowText(pips);
        if (takeProfit && m_bTpEnabled) m_editTakeProfit.SetWindowText(pips);
        return;
    }
    // Rounded away from the market, so the default always lies in the band.
    CString text;
    // Without a reference price a buy's limit falls to 0 or below; the edit then keeps its text.
    if (stopLoss && m_bSlEnabled && sl > 0) {
        FormatPriceWithDigits(text, m_product.nDigits, !buy, sl);
        m_editStopLoss.SetWindowText(text);
    }
    if (takeProfit && m_bTpEnabled && tp > 0) {
        FormatPriceWithDigits(text, m_product.nDigits, buy, tp);
        m_editTakeProfit.SetWindowText(text);
    }
}

// Switches the stops between prices and distances and converts what is already typed. The new mode
// is compared with m_bPointsMode, so setting the same mode twice converts nothing.
void CDlgOdd::SetPointsMode(bool on)
{
    const int mode = on ? 1 : 0;
    if (mode != m_bPointsMode && (m_bSlEnabled || m_bTpEnabled)) {
        // The shown stops follow: prices become distances in pips or back.
        const bool buy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_bBuy != 0;
        const double ref = StopReference();
        // Stands in for a missing pip size, by which the conversion divides.
        const double pip = m_product.dPipSize > 0 ? m_product.dPipSize : 1.0;
        const int pointDigits = GetPointDigits(PipsRatioInForce(m_product));
        auto convert = [&](CEdit& e, bool stop, int enabled) {
            double v = 0;
            // Text that is no number and a value of about 0 are left as they are.
            if (!enabled || !ParseEditValue(e, m_strNotSet, v) || std::fabs(v) < 0.001) return;
            if (mode) {
                // For a buy from 1235.00 with a pip of 0.01, a stop loss of 1234.50 becomes 50;
                // the way back gives 1235.00 - 50 * 0.01 = 1234.50.
                const double pts = stop ? (buy ? ref - v : v - ref) / pip : (buy ? v - ref : ref - v) / pip;
                e.SetWindowText(OddFormat(pointDigits, pts));
            } else {
                const double price = stop ? (buy ? ref - v * pip : ref + v * pip) : (buy ? ref + v * pip : ref - v * pip);
                e.SetWindowText(OddFormat(m_product.nDigits, price));
            }
        };
        convert(m_editStopLoss, true, m_bSlEnabled);
        convert(m_editTakeProfit, false, m_bTpEnabled);
    }
    // Set after the conversion. Change notices sent during it still see the old mode, which is why
    // OnPointsCheck refreshes texts and colours afterwards.
    m_bPointsMode = mode;
    m_chkPoints.m_bChecked = m_bPointsMode;
}

// Returns 0 when the lots cannot be read or the product has no symbol record, so the margin line
// still shows a number.
double CDlgOdd::CurrentMargin() const
{
    double lots = 0;
    if (!ParseEditValue(m_editLots, m_strNotSet, lots) || !m_product.bHasSymbol) return 0;
    auto product = CTradeResults::ProductOfTradeSymbol(m_product.strSymbol);
    if (!product || !product->pSymbol) return 0;
    // The store reads side 0 as a sell and anything else as a buy: the order's
    // own direction numbers (1 buy, 2 sell) would price every sell as a buy.
    return CTradeData::GetInstance()->CalcOrderMargin(product->nQuoteCodeId, m_bBuy ? 1 : 0, lots);
}

// Rewrites the words of an existing ticket, for instance after a change of language, and keeps
// what the user has chosen or typed.
void CDlgOdd::ReloadTexts()
{
    if (!GetSafeHwnd()) return;
    m_strNotSet = OddText(kTextNotSet);
    // SetText repaints: an open ticket kept drawing the old language's words.
    m_chkStopLoss.SetText(OddText(kTextSlBox));
    m_chkTakeProfit.SetText(OddText(kTextTpBox));
    m_chkPoints.SetText(OddText(kTextPointsBox));
    m_radioMarketBuy.SetText(OddText(kTextBuy));
    m_radioMarketSell.SetText(OddText(kTextSell));
    m_radioLimitBuy.SetText(OddText(kTextBuyLimit));
    m_radioLimitSell.SetText(OddText(kTextBuyLimit + 3));
    m_radioStopBuy.SetText(OddText(kTextBuyLimit + 6));
    m_radioStopSell.SetText(OddText(kTextBuyLimit + 9));
    OddSetText(m_btnStopSection, OddText(kTextStops));
    // The two rows are made anew, so the chosen one is remembered by its index, which does not
    // depend on the language.
    const int expiry = m_comboExpiry.GetCurSel();
    m_comboExpiry.ResetContent();
    m_comboExpiry.AddString(OddText(kTextValidity1));
    m_comboExpiry.AddString(OddText(kTextValidity2));
    m_comboExpiry.SetCurSel(expiry < 0 ? 1 : expiry);
    // A ticked stop holds the user's level and must not be overwritten with the "not set" word.
    if (!m_bSlEnabled) m_editStopLoss.SetWindowText(m_strNotSet);
    if (!m_bTpEnabled) m_editTakeProfit.SetWindowText(m_strNotSet);
    OddSetText(m_btnLogin, OddText(kTextLogin));
    // While an order is being changed, sent or shown as a result, the product list stays as it is.
    if (m_nSubmitState == 0 && !m_bModify) FillProductList();
    SetTitle();
    UpdateButtonRow();
    Invalidate(FALSE);
}

void CDlgOdd::SetValidity(int validity)
{
    m_nValidity = validity == 1 ? 1 : 2;
    m_comboExpiry.SetCurSel(m_nValidity == 1 ? 0 : 1);
}

void CDlgOdd::OnLotPreset(int index)
{
    if (m_nSubmitState != 0 || m_bModify || index < 0 || index >= m_product.nLotPresetCount) return;
    // A preset below the product's minimum is raised to it: 0.01 with a minimum of 0.10 enters
    // 0.10.
    m_editLots.SetWindowText(OddLotsText(std::max(m_product.dMinLots, double(m_product.fLotPreset[index]))));
}

// Moves one field a step up or down: 0 price or deviation, 1 lots, 2 stop loss, 3 take profit.
// Spin arrows and arrow keys both end here.
void CDlgOdd::StepField(int field, bool up)
{
    if (m_nSubmitState != 0) return;
    // Text that is not a number reads as 0, so stepping an empty field starts from 0.
    auto value = [](const CEdit& e) { return std::atof(e.GetWindowTextString().ToUtf8().c_str()); };
    switch (field) {
    case 0:
        if (m_bPendingTab)
            m_editPrice.SetWindowText(
                OddFormat(m_product.nDigits, value(m_editPrice) + (up ? 1 : -1) * m_product.dPointSize));
        else {
            // On the market page the edit holds the accepted deviation in whole points. With a
            // range of 50 a step up from 50 stays at 50 and a step down from 0 stays at 0. The
            // clamp needs a range that is not negative.
            const int v = std::clamp(static_cast<int>(value(m_editPrice)) + (up ? 1 : -1), 0, m_product.nRange);
            CString t;
            t.Format(u"%d", v);
            m_editPrice.SetWindowText(t);
        }
        break;
    case 1: {
        if (m_bModify) return;
        const double lots = value(m_editLots);
        if (up) {
            // There is no upper limit here; lots above the maximum are refused at the submit.
            m_editLots.SetWindowText(OddLotsText(lots + m_product.dLotStep));
        } else if (std::fabs(lots - m_product.dMinLots) >= 0.001) {
            // With a minimum and a step of 0.10, a step down from 0.15 would give 0.05, so the
            // minimum is entered instead. The 0.0001 keeps 0.20 from being judged below the
            // minimum through rounding.
            const bool below = m_product.dMinLots > lots - m_product.dLotStep + 0.0001;
            m_editLots.SetWindowText(OddLotsText(below ? m_product.dMinLots : lots - m_product.dLotStep));
        }
        break;
    }
    case 2:
    case 3: {
        CEdit& e = field == 2 ? m_editStopLoss : m_editTakeProfit;
        if (!(field == 2 ? m_bSlEnabled : m_bTpEnabled)) return;
        // Distances move by whole pips, prices by the product's point size.
        const double step = m_bPointsMode ? 1.0 : m_product.dPointSize;
        double v = 0;
        if (!ParseEditValue(e, m_strNotSet, v)) v = 0;
        v += up ? step : -step;
        e.SetWindowText(m_bPointsMode ? OddFormat(GetPointDigits(PipsRatioInForce(m_product)), v)
                                      : OddFormat(m_product.nDigits, v));
        break;
    }
    default: break;
    }
}

// Translates a part number from HitSpinPart into a field and a direction: 55 gives field 2 and,
// being odd, a step down.
void CDlgOdd::DoSpinAction(int part)
{
    if (m_nSubmitState != 0 || part < 50 || part > 57) return;
    if (part == 52 && m_bModify && m_bPendingTab) {
        // The lots of an order being changed are fixed.
        m_editLots.EnableWindow(FALSE);
        return;
    }
    StepField((part - 50) / 2, (part % 2) == 0);
}

CTradeEdit2* CDlgOdd::FocusedEdit()
{
    for (CTradeEdit2* e : {&m_editPrice, &m_editLots, &m_editStopLoss, &m_editTakeProfit})
        if (e->HasFocus()) return e;
    return nullptr;
}

// Steps the edit that has the focus by way of the same part numbers as a mouse click. False means
// that none of the four edits has it.
bool CDlgOdd::StepFocusedValue(bool up)
{
    CTradeEdit2* e = FocusedEdit();
    if (!e) return false;
    const int field = e == &m_editPrice ? 0 : e == &m_editLots ? 1 : e == &m_editStopLoss ? 2 : 3;
    DoSpinAction(50 + 2 * field + (up ? 0 : 1));
    return true;
}

// Opens or closes the stop section by changing the window's height; the top left corner stays in
// place. A guest cannot open it.
void CDlgOdd::ToggleStopSection()
{
    if (IsGuest()) return;
    m_bStopExpanded = !m_bStopExpanded;
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, kWidth, m_bStopExpanded ? kHeightExpanded : kHeight, TRUE);
    // Needed for the picture of the section button; UpdateControlStates then shows or hides the
    // stop controls and moves the button row.
    ApplySkin();
    UpdateControlStates();
}

// Sets the marks from the ticket's state, never the reverse, so it also undoes a click that was
// not accepted.
void CDlgOdd::UpdateRadios()
{
    m_radioMarketBuy.SetCheck(m_bBuy);
    m_radioMarketSell.SetCheck(!m_bBuy);
    m_radioLimitBuy.SetCheck(m_nOrderType == 0);
    m_radioLimitSell.SetCheck(m_nOrderType == 1);
    m_radioStopBuy.SetCheck(m_nOrderType == 2);
    m_radioStopSell.SetCheck(m_nOrderType == 3);
}

// Decides visibility from page, section and product alone; UpdateControlStates decides what is
// enabled.
void CDlgOdd::ShowFormControls(bool show)
{
    const int cmd = show ? SW_SHOW : SW_HIDE;
    // The product of an existing order cannot change: the list is hidden and OnPaint writes the
    // name in its place.
    m_comboProduct.ShowWindow(show && !m_bModify ? SW_SHOW : SW_HIDE);
    m_editPrice.ShowWindow(show && m_bPendingTab ? SW_SHOW : SW_HIDE);
    m_editLots.ShowWindow(cmd);
    for (CWnd* w : {static_cast<CWnd*>(&m_radioMarketBuy), static_cast<CWnd*>(&m_radioMarketSell)})
        w->ShowWindow(show && !m_bPendingTab ? SW_SHOW : SW_HIDE);
    for (CWnd* w : {static_cast<CWnd*>(&m_radioLimitBuy), static_cast<CWnd*>(&m_radioLimitSell),
                    static_cast<CWnd*>(&m_radioStopBuy), static_cast<CWnd*>(&m_radioStopSell),
                    static_cast<CWnd*>(&m_comboExpiry)})
        w->ShowWindow(show && m_bPendingTab ? SW_SHOW : SW_HIDE);
    const bool stops = show && m_bStopExpanded;
    for (CWnd* w : {static_cast<CWnd*>(&m_chkStopLoss), static_cast<CWnd*>(&m_chkTakeProfit),
                    static_cast<CWnd*>(&m_editStopLoss), static_cast<CWnd*>(&m_editTakeProfit)})
        w->ShowWindow(stops ? SW_SHOW : SW_HIDE);
    m_chkPoints.ShowWindow(stops ? SW_SHOW : SW_HIDE);
    m_btnStopSection.ShowWindow(show ? SW_SHOW : SW_HIDE);
    for (int i = 0; i < 5; ++i)
        m_btnLots[i].ShowWindow(show && i < m_product.nLotPresetCount ? SW_SHOW : SW_HIDE);
}

// Brings the whole window in line with m_nSubmitState and the page. It is to be called after each
// change of either, and it derives everything anew, so calling it again does no harm.
void CDlgOdd::UpdateControlStates()
{
    if (!GetSafeHwnd()) return;
    ShowFormControls(m_nSubmitState != 2);
    const bool idle = m_nSubmitState == 0;
    m_comboProduct.EnableWindow(idle);
    m_editPrice.EnableWindow(idle);
    // While an order is being changed its lots, type and validity are locked; price and stops stay
    // open.
    m_editLots.EnableWindow(idle && !m_bModify);
    for (CWnd* w : {static_cast<CWnd*>(&m_radioMarketBuy), static_cast<CWnd*>(&m_radioMarketSell),
                    static_cast<CWnd*>(&m_radioLimitBuy), static_cast<CWnd*>(&m_radioLimitSell),
                    static_cast<CWnd*>(&m_radioStopBuy), static_cast<CWnd*>(&m_radioStopSell),
                    static_cast<CWnd*>(&m_comboExpiry)})
        w->EnableWindow(idle && !m_bModify);
    m_chkStopLoss.EnableWindow(idle);
    m_chkTakeProfit.EnableWindow(idle);
    m_chkPoints.EnableWindow(idle && (m_bSlEnabled || m_bTpEnabled));
    m_editStopLoss.EnableWindow(idle && m_bSlEnabled);
    m_editTakeProfit.EnableWindow(idle && m_bTpEnabled);
    for (auto& b : m_btnLots) b.EnableWindow(idle && !m_bModify);
    UpdateSubmitImages();
    UpdateButtonRow();
    // Moves the button row to its place for the current height; the sizes passed are ignored.
    OnSize(0, 0, 0);
}

// Chooses texts and visibility of the bottom buttons for the form, the wait and the kinds of
// result. Where OnSubmit and OnSecondButton do different things after a result, the texts set here
// name them.
void CDlgOdd::UpdateButtonRow()
{
    if (!GetSafeHwnd()) return;
    auto setTexts = [this](const CString& first, const CString& second) {
        OddSetText(m_btnSubmit, first);
        // Refused for want of money on a real account: offer the deposit page.
        const bool deposit =
            m_nLastResult == tradeproto::kRetNoMoney && !CConfig::GetInstance()->IsDemo() && m_nSubmitState == 2;
        // 100 tells OnSecondButton to open the deposit page; 0 leaves the button with its usual
        // meaning.
        m_nSecondTag = deposit ? 100 : 0;
        OddSetText(m_btnSecond, deposit ? OddText(kTextDeposit) : second);
    };
    if (m_nSubmitState == 0) {
        setTexts(OddText(kTextSubmit), OddText(kTextSecond));
        m_btnSubmit.ShowWindow(SW_SHOW);
        m_btnSecond.ShowWindow(SW_SHOW);
        m_btnProgress.ShowWindow(SW_HIDE);
    } else if (m_nSubmitState == 1) {
        setTexts(OddText(kTextSubmit), OddText(kTextSecond));
        m_btnSubmit.ShowWindow(SW_HIDE);
        m_btnSecond.ShowWindow(SW_HIDE);
        OddSetText(m_btnProgress, ProgressText(0));
        m_btnProgress.ShowWindow(SW_SHOW);
        // Disabled while sending, so that it only displays the moving dots.
        m_btnProgress.EnableWindow(FALSE);
    } else {
        m_btnSubmit.ShowWindow(SW_SHOW);
        m_btnSecond.ShowWindow(SW_SHOW);
        m_btnProgress.ShowWindow(SW_HIDE);
        if (m_bLastOk) {
            if (!m_bPendingTab)
                setTexts(OddText(kTextMarketDone), OddText(kTextMarketSecond));
            else if (m_bModify)
                setTexts(OddText(kTextMarketSecond).Left(2), OddText(kTextClose));
            else
                setTexts(OddText(kTextMarketDone), OddText(kTextPendingSecond));
        } else if (m_nLastResult == -2) {
            // After a time-out the progress button takes the place of the other two and works as a
            // single OK button, handled by OnProgressMsg.
            setTexts(OddText(kTextSubmit), OddText(kTextClose));
            m_btnSubmit.ShowWindow(SW_HIDE);
            m_btnSecond.ShowWindow(SW_HIDE);
            OddSetText(m_btnProgress, OddText(kTextSubmit));
            m_btnProgress.ShowWindow(SW_SHOW);
            m_btnProgress.EnableAndRefresh(TRUE);
        } else {
            setTexts(OddText(kTextBack), OddText(kTextClose));
        }
        for (auto& b : m_btnLots) b.ShowWindow(SW_HIDE);
    }
    // Comes last, because for a guest it overrides the choice made above and leaves just the login
    // button.
    if (IsGuest()) {
        m_btnSubmit.ShowWindow(SW_HIDE);
        m_btnProgress.ShowWindow(SW_HIDE);
        m_btnSecond.ShowWindow(SW_HIDE);
        m_btnLogin.ShowWindow(SW_SHOW);
    } else {
        m_btnLogin.ShowWindow(SW_HIDE);
    }
}

// ---------------------------------------------------------------------------
// submitting

bool CDlgOdd::IsEditValueSet(const CEdit& edit, const CString& notSet)
{
    const CString text = edit.GetWindowTextString();
    // The fixed Chinese word is tested along with the current one, so it counts as "not set"
    // whatever the language.
    return !(text.IsEmpty() || text == notSet || text == u"没有设置");
}

// Reads an edit as a finite number. On false, `value` may already have been overwritten, as for
// "12abc", so a caller that goes on must set its own fallback.
bool CDlgOdd::ParseEditValue(const CEdit& edit, const CString& notSet, double& value)
{
    if (!IsEditValueSet(edit, notSet)) return false;
    char* end = nullptr;
    const std::string s = edit.GetWindowTextString().ToUtf8();
    value = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(value)) return false;
    // The whole text is the number: "12abc" or "1,5" is not 12 or 1.
    while (*end == ' ') ++end;
    // Leading blanks are skipped by strtod and trailing ones by the loop; whatever else follows
    // makes the text invalid.
    return *end == '\0';
}

// Keeps "no stop wanted" apart from "a stop was typed but cannot be used", a difference that
// ParseEditValue alone does not give.
EStopText CDlgOdd::ReadStopEdit(const CEdit& edit, const CString& notSet, double& value)
{
    value = 0;
    if (!IsEditValueSet(edit, notSet)) return STOP_TEXT_NONE;
    return ReadStopText(edit.GetWindowTextString(), notSet, value);
}

// Checks whether the typed texts can be used at all and tells the user about the first one that
// cannot. Distances from the market are tested later in OnSubmit, which needs the quote for that.
bool CDlgOdd::CheckSubmitInputs()
{
    double price = 0;
    if (m_bPendingTab && (!ParseEditValue(m_editPrice, m_strNotSet, price) || price <= 0)) {
        // Letters typed are not a price below 0: say which of the two it is.
        const bool number = !IsEditValueSet(m_editPrice, m_strNotSet) || ParseEditValue(m_editPrice, m_strNotSet, price);
        Refuse(OddText(number ? kTextPendingPrice : kTextPendingPriceNotNumber));
        return false;
    }
    double lots = 0;
    // Unreadable lots go into the check as 0, so they are judged by the product's minimum.
    if (!ParseEditValue(m_editLots, m_strNotSet, lots)) lots = 0;
    if (m_product.bHasSymbol && CheckLotsValue(lots, m_product, nullptr) != LOTS_OK) {
        CString text;
        // The limits are filled into the text, so that the user sees the minimum, maximum and step
        // that apply.
        text.Format(OddText(kTextLotsBox).GetString(), m_product.dMinLots, m_product.dMaxLots, m_product.dLotStep);
        Refuse(text);
        return false;
    }
    // A ticked stop whose text is no number above 0 is refused: read as "no
    // stop" it would send the order without the protection asked for.
    double stop = 0;
    if (m_bSlEnabled && ReadStopEdit(m_editStopLoss, m_strNotSet, stop) == STOP_TEXT_BAD) {
        Refuse(OddText(kSlTextBadStopLoss));
        return false;
    }
    if (m_bTpEnabled && ReadStopEdit(m_editTakeProfit, m_strNotSet, stop) == STOP_TEXT_BAD) {
        Refuse(OddText(kSlTextBadTakeProfit));
        return false;
    }
    return true;
}

// A buy is priced at the ask and a sell at the bid.
double CDlgOdd::ReferencePrice() const { return m_bBuy ? m_quote.dValues[1] : m_quote.dValues[2]; }

// Takes a snapshot of form and quote, so that the checks and the record built afterwards use the
// same numbers even if a new quote arrives.
bool CDlgOdd::ReadForm(tagOddFormValues& f)
{
    f.bBuy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_bBuy != 0;
    f.nOrderType = m_nOrderType;
    // On the market page this edit holds the accepted deviation, so dPrice then carries that and
    // not a price. Unreadable text becomes 0.
    if (!ParseEditValue(m_editPrice, m_strNotSet, f.dPrice)) f.dPrice = 0;
    if (!ParseEditValue(m_editLots, m_strNotSet, f.dLots)) f.dLots = 0;
    double v = 0;
    // A stop counts only when its box is ticked and its text is a usable level; otherwise flag and
    // value are both cleared.
    f.bStopLoss = m_bSlEnabled && ReadStopEdit(m_editStopLoss, m_strNotSet, v) == STOP_TEXT_LEVEL;
    f.dStopLoss = f.bStopLoss ? v : 0;
    f.bTakeProfit = m_bTpEnabled && ReadStopEdit(m_editTakeProfit, m_strNotSet, v) == STOP_TEXT_LEVEL;
    f.dTakeProfit = f.bTakeProfit ? v : 0;
    f.bPointsMode = m_bPointsMode != 0;
    f.nValidity = m_comboExpiry.GetCurSel() == 0 ? 1 : 2;
    f.dAsk = m_quote.dValues[1];
    f.dBid = m_quote.dValues[2];
    return true;
}

// Serves the first button in each state. It ignores clicks while sending, continues after a
// result, and on the form runs the checks from cheap to specific before it builds and registers
// the request. Each refusal returns before anything has been registered.
void CDlgOdd::OnSubmit()
{
    if (m_nSubmitState == 1) return;
    if (m_nSubmitState == 2) {
        // Continue after a result.
        if (m_bModify) {
            if (m_bLastOk) {
                OddHooks().showPendingOrders();
                CloseAfterResult();
                return;
            }
        } else if (m_nLastResult == -2) {
            // After a time-out it is not known whether the order went through, so the lists are
            // requested again before the ticket closes.
            RequestAllIndentList();
            CloseAfterResult();
            return;
        }
        // Back to the form, both after a successful new order and after a failure. The product is
        // loaded again because its parameters may have changed meanwhile.
        m_nSubmitState = 0;
        m_nLastResult = 0;
        m_bLastOk = 1;
        m_result = tagChiCangItem();
        LoadProduct(CTradeResults::ProductOfTradeSymbol(m_product.strSymbol));
        ApplyDefaults(!m_bModify);
        UpdateControlStates();
        Invalidate(FALSE);
        return;
    }
    // A guest (or read-only) login never sends, whatever the way in.
    if (IsGuest()) {
        Refuse(OddText(kTextGuest), MB_ICONWARNING);
        return;
    }
    if (!CheckSubmitInputs()) return;
    CTradeData* store = CTradeData::GetInstance();
    if (!m_product.bHasSymbol) {
        Refuse(OddText(kTextNoSymbol), MB_ICONWARNING);
        return;
    }
    if (!m_product.bEnable) {
        Refuse(OddText(kTextDisabled), MB_ICONWARNING);
        ShowWindow(SW_HIDE);
        m_pModifyOrder.reset();
        return;
    }
    // 60 pending orders and 40 positions reach the limit of 100 and the next order is refused.
    // Changing an order adds none and is exempt.
    if (!m_bModify && static_cast<int>(store->GetOrders().size() + store->GetPositionCount()) >= kMaxOpenItems) {
        CString text;
        text.Format(OddText(kTextTooMany).GetString(), kMaxOpenItems);
        Refuse(text, MB_ICONWARNING);
        return;
    }
    // The time-out starts when the record leaves: an order delay that reaches
    // the time-out could never be answered in time, so it is not sent at all.
    if (static_cast<uint64_t>(GetTradeStartParam()->nOrderDelay) * 1000 >= m_nTimeoutMs) {
        Refuse(OddText(kTextDelayTooLong), MB_ICONWARNING);
        return;
    }
    tagOddFormValues f;
    ReadForm(f);
    // Both sides of the quote must be there, although the order itself uses just one of them.
    if (!m_bPendingTab && (f.dAsk <= 0 || f.dBid <= 0)) {
        Refuse(OddText(kTextNoQuote));
        return;
    }
    CString band;
    if (m_bPendingTab) {
        // The same sides as in IsOutsideRange: types 1 and 2 above the market, types 0 and 3 below
        // it.
        const int kind = (m_nOrderType == 1 || m_nOrderType == 2) ? BAND_ABOVE | BAND_PREFIX : BAND_BELOW | BAND_PREFIX;
        const double ref = PendingTypeBuys(m_nOrderType) ? f.dAsk : f.dBid;
        // True means out of range; `band` then holds the text for the message.
        if (CheckPriceRange(m_product, kind, ref, f.dPrice, false, &band)) {
            Refuse(band);
            return;
        }
    }
    // A pending order's stops are measured from its own price, because that is where the position
    // would open.
    const double stopRef = m_bPendingTab ? f.dPrice : (f.bBuy ? f.dAsk : f.dBid);
    if (f.bTakeProfit &&
        CheckPriceRange(m_product, f.bBuy ? BAND_ABOVE : BAND_BELOW, stopRef, f.dTakeProfit, f.bPointsMode, &band)) {
        Refuse(OddText(kTextTpBand) + band);
        return;
    }
    if (f.bStopLoss &&
        CheckPriceRange(m_product, f.bBuy ? BAND_BELOW : BAND_ABOVE, stopRef, f.dStopLoss, f.bPointsMode, &band)) {
        Refuse(OddText(kTextSlBand) + band);
        return;
    }
    tagOddSender s;
    s.nUserId = store->GetUser().uID;
    s.nAccountId = store->GetCurrentAccount().AccID;
    s.nGroupId = store->GetGroupID();
    s.nRangeKind = store->GetCurrentAccount().Status;
    RAVN5_DATA_ORDER o;
    DWORD kind = 0;
    if (m_bModify) {
        // The order may have been filled or deleted while the ticket was open, so it is looked up
        // in the store again.
        if (!m_pModifyOrder || !store->FindOrder(m_pModifyOrder->id)) {
            Refuse(OddText(kTextOrderGone), MB_ICONWARNING);
            return;
        }
        o = BuildModifyOrder(m_product, f, s, *m_pModifyOrder);
        // With nothing changed no request is made and the ticket stays open on the form.
        if (IsModifyUnchanged(m_product, o, *m_pModifyOrder)) {
            ShowMessageBoxOwned(OddText(kTextUnchanged), 0, nullptr);
            return;
        }
        kind = REQ_MODIFY_ORDER;
    } else {
        // The lots are remembered once the dealer accepts them: a refused
        // size must not come back as the next order's.
        SaveOrderDefaults(false);
        if (m_bPendingTab) {
            o = BuildPendingOrder(m_product, f, s);
            kind = REQ_PENDING_ORDER;
        } else {
            o = BuildMarketOrder(m_product, f, s);
            // Kept in memory for now; it is written with the lots when the order is accepted and
            // SaveOrderDefaults(true) runs.
            m_defaults.market.strPriceOrRange.Format(u"%u", static_cast<unsigned>(o.range));
            kind = REQ_MARKET_ORDER;
        }
    }
    // The request number ties the record, the store's entry and the later reply together. The
    // entry is made before sending, so each path that gives up must remove it.
    o.seq = NextRequestNumber();
    store->AddRequest({o.seq, kind, OrderTicketRequestSink()});
    const int usedip = o.usedip != 0 ? 1 : 0;
    if (kind == REQ_MARKET_ORDER)
        WriteLog(3,
                 u"【市价下单】accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f,usedip=%d,"
                 u"stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
                 static_cast<int>(o.AccountID), static_cast<int>(o.dr), static_cast<int>(o.Type),
                 static_cast<int>(o.Status), o.Symbol, o.volume, static_cast<int>(o.range), o.price, usedip, o.sl, o.tp,
                 static_cast<int>(o.losspoint), static_cast<int>(o.winpoint));
    else
        WriteLog(3,
                 kind == REQ_PENDING_ORDER
                     ? u"【挂单下单】accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,Type=%d,price=%.6f,"
                       u"usedip=%d,stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d"
                     : u"【修改挂单】accountid=%d,dir=%d,utype=%d,status=%d,symbol=%s,volume=%.2f,Type=%d,price=%.6f,"
                       u"usedip=%d,stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
                 static_cast<int>(o.AccountID), static_cast<int>(o.dr), static_cast<int>(o.Type),
                 static_cast<int>(o.Status), o.Symbol, o.volume, static_cast<int>(o.validity), o.price, usedip, o.sl,
                 o.tp, static_cast<int>(o.losspoint), static_cast<int>(o.winpoint));
    // SendNow sends this copy after the delay, so edits and quotes that change in between do not
    // affect the order.
    m_orderSent = o;
    StartSend();
}

// Locks the form and starts the order delay; the record itself leaves in SendNow.
void CDlgOdd::StartSend()
{
    m_nSendStartTicks = OddNowTicks();
    m_bSendPending = 1;
    m_nSubmitState = 1;
    m_nWaitOrderId = 0;
    // A time-out left over from an earlier order must not end this one. The new one is armed when
    // the record has left.
    KillTimer(kOddTimerTimeout);
    // An earlier request of this ticket that never got its answer is
    // forgotten: its late answer must not land on this submit.
    if (m_nActiveSeq && m_nActiveSeq != m_orderSent.seq) CTradeData::GetInstance()->RemoveRequest(m_nActiveSeq);
    m_nActiveSeq = m_orderSent.seq;
    UpdateControlStates();
    Invalidate(FALSE);
    // The same tick checks the delay and moves the dots, so the record leaves on the first tick at
    // or after the delay.
    SetTimer(kOddTimerSend, 300);
}

// Sends the stored record once and arms the time-out. When nothing could be sent, the ticket goes
// straight to the failure page through the normal result handlers.
void CDlgOdd::SendNow()
{
    // Cleared first, so that the following ticks do not send again.
    m_bSendPending = 0;
    bool sent = false;
    // The login is checked once more, because it may have changed during the order delay.
    if (!IsGuest()) sent = m_bModify ? SendUpdateOrder(m_orderSent) : SendPendOrder(m_orderSent);
    if (!sent) {
        // Nothing left: the answer is known now.
        CTradeData::GetInstance()->RemoveRequest(m_orderSent.seq);
        if (m_bPendingTab)
            OnPendingOrderResult(nullptr, tradeproto::kRetCommonError, m_bModify);
        else
            OnMarketOrderResult(nullptr, tradeproto::kRetCommonError);
        return;
    }
    // The time-out counts from the moment the record left.
    m_nTimeoutDueTicks = OddNowTicks() + static_cast<int64_t>(m_nTimeoutMs) * 10000;
    SetTimer(kOddTimerTimeout, m_nTimeoutMs);
}

// Serves the timers for sending, time-out, focus and held spin arrows. The result handlers do not
// stop the send timer; it stops itself on the next tick.
void CDlgOdd::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kOddTimerSend: {
        // A result has arrived: the buttons are set once more and the dots start from the first
        // text next time.
        if (m_nSubmitState == 2) {
            KillTimer(kOddTimerSend);
            UpdateButtonRow();
            s_nProgressFrame = 0;
            return;
        }
        m_nSendNowTicks = OddNowTicks();
        const int64_t elapsedMs = (m_nSendNowTicks - m_nSendStartTicks) / 10000;
        const int64_t delayMs = static_cast<int64_t>(GetTradeStartParam()->nOrderDelay) * 1000;
        // With a delay of 1 second the ticks at 300, 600 and 900 ms do nothing and the one at
        // about 1200 ms sends. A delay of 0 sends on the first tick.
        if (m_bSendPending && elapsedMs >= delayMs) SendNow();
        if (m_nSubmitState == 1) OddSetText(m_btnProgress, ProgressText(s_nProgressFrame));
        ++s_nProgressFrame;
        return;
    }
    case kOddTimerTimeout:
        // The timer only wakes the check; the deadline is the clock's.
        if (const int64_t leftMs = (m_nTimeoutDueTicks - OddNowTicks()) / 10000; leftMs > 0) {
            // A timer that fires early is set again for the time left, but for no more than 100
            // ms, so the clock is looked at often.
            SetTimer(kOddTimerTimeout, static_cast<UINT>(std::min<int64_t>(leftMs, 100)));
            return;
        }
        KillTimer(kOddTimerTimeout);
        KillTimer(kOddTimerSend);
        // When a result is already on show the time-out changes nothing.
        if (m_nSubmitState == 1) {
            if (m_bPendingTab)
                OnPendingTimeout(m_bModify);
            else
                OnMarketTimeout();
        }
        return;
    case kOddTimerFocus:
        KillTimer(kOddTimerFocus);
        if (m_editPrice.GetSafeHwnd() && m_editPrice.IsWindowVisible()) m_editPrice.SetFocus();
        return;
    case kOddTimerSpin:
        if (!m_bSpinHeld) {
            KillTimer(kOddTimerSpin);
            return;
        }
        // Repeats the step of the arrow that was pressed, as remembered by OnLButtonDown, for as
        // long as the button is held.
        DoSpinAction(m_nHoverPart);
        return;
    case kOddTimerSpinLots:
        if (!m_bSpinHeld) KillTimer(kOddTimerSpinLots);
        return;
    default: return;
    }
}

// Stores the defaults of the current page. Lots are included only on the call made after
// acceptance; the call at the submit leaves the remembered size alone.
void CDlgOdd::SaveOrderDefaults(bool withLots)
{
    tagOddDefaults& d = m_bPendingTab ? m_defaults.pending : m_defaults.market;
    // A pending price is out of date by the next order, so 0 is stored and the ticket proposes a
    // new one from the quote.
    if (m_bPendingTab) d.strPriceOrRange = CString(u"0");
    if (withLots) {
        CString lots;
        m_editLots.GetWindowText(lots);
        d.strLots = lots;
    }
    d.nPips = m_bPointsMode ? 1 : 0;
    WriteOrderDefaults(m_product.strSymbol, m_bPendingTab != 0, d);
}

// Tells whether a position row belongs to this ticket's market order. The id is known only after
// OnOrderReply has stored it, and 0 matches nothing.
bool CDlgOdd::WaitsFor(DWORD orderId) const
{
    if (!orderId || orderId != m_nWaitOrderId) return false;
    // A row that comes after the time-out is still accepted and turns the time-out page into the
    // real result.
    return m_nSubmitState == 1 || (m_nSubmitState == 2 && m_nLastResult == -2);
}

// Takes the server's reply to the order record. For a pending order or a change this is the
// result; for a market order a success only names the id whose position row brings it.
void CDlgOdd::OnOrderReply(const RAVN5_DATA_ORDER& o, int result)
{
    // Only the answer to this ticket's last request counts.
    if (m_nSubmitState == 0 || !o.seq || o.seq != m_orderSent.seq) return;
    // A result already shown is final, except for a time-out, which a late reply may still
    // replace.
    if (m_nSubmitState == 2 && m_nLastResult != -2) return;
    if (o.Type == tradeproto::kOrderMarket || o.Type == 1) {
        if (result != 0) {
            OnMarketOrderResult(nullptr, result);
            return;
        }
        // The position opened by this order brings the result.
        m_nWaitOrderId = o.id;
        return;
    }
    OnPendingOrderResult(&o, result, m_bModify);
}

// Handles a failure that comes without an order record. The kind must fit the page on show, so a
// failure of the other sort is ignored.
void CDlgOdd::OnRequestFailed(int kind, int code)
{
    if (m_nSubmitState == 0 || (m_nSubmitState == 2 && m_nLastResult != -2)) return;
    if (kind == REQ_MARKET_ORDER && !m_bPendingTab)
        OnMarketOrderResult(nullptr, code);
    else if ((kind == REQ_PENDING_ORDER || kind == REQ_MODIFY_ORDER) && m_bPendingTab)
        OnPendingOrderResult(nullptr, code, kind == REQ_MODIFY_ORDER);
}

// Shows the outcome of a market order. A code of 0 is a success, and the row then supplies the
// position; other codes lead to the failure page.
void CDlgOdd::OnMarketOrderResult(const RAVN5_CHICANG_INDENT* row, int code)
{
    if (m_nSubmitState == 0) return;
    KillTimer(kOddTimerTimeout);
    // Texts, buttons and the defaults saved below depend on the page, so it is set to market
    // before they run.
    m_bPendingTab = 0;
    m_nLastResult = code;
    m_bLastOk = code == 0 ? 1 : 0;
    m_nWaitOrderId = 0;
    CTradeData* store = CTradeData::GetInstance();
    // The values are copied into m_result, because the page is painted later, when the row may be
    // gone.
    if (m_bLastOk && row) {
        m_result = tagChiCangItem();
        m_result.strID = row->strID;
        m_result.strSymbol = row->strSymbol;
        m_result.lots = row->lots;
        m_result.time = row->opentime;
        m_result.openprice = row->openprice;
        m_result.dr = row->dr;
        m_result.sl = row->sl;
        m_result.tp = row->tp;
        m_result.strShowName = store->GetShowName(row->strSymbol);
    }
    // Now that the size is accepted, the lots are remembered as well.
    if (m_bLastOk) SaveOrderDefaults(true);
    // The deal sound is for a deal only.
    if (m_bLastOk) PlayTradeSound(kSoundDealBuild);
    FinishResult();
    if (m_bLastOk && row) {
        CString line;
        line.Format(u"市价开仓成功,交易账号=\"%s\",订单号=\"%s\",方向=\"%s\",手数=\"%f\",产品=\"%s\",价格=\"%f\",止盈=\"%f\","
                    u"止损=\"%f\"",
                    CTradeJournal::AccountText(), row->strID, OddText(row->dr == 2 ? kTextDirSell : kTextDirBuy),
                    row->lots, m_result.strShowName, row->openprice, row->tp, row->sl);
        // Written with the panel's lists once the result is applied.
        if (CGoldTraderDlg* controller = GetGoldTraderDlg()) controller->GetJournal().SetPendingText(line);
    }
    m_pModifyOrder.reset();
}

// Shows the outcome of a new or changed pending order. `modify` decides which heading, buttons and
// defaults apply.
void CDlgOdd::OnPendingOrderResult(const RAVN5_DATA_ORDER* o, int code, int modify)
{
    if (m_nSubmitState == 0) return;
    KillTimer(kOddTimerTimeout);
    m_bModify = modify;
    m_bPendingTab = 1;
    m_nLastResult = code;
    m_bLastOk = code == 0 ? 1 : 0;
    CTradeData* store = CTradeData::GetInstance();
    if (m_bLastOk && o) {
        m_result = tagChiCangItem();
        m_result.strID.Format(u"%u", o->id);
        m_result.strSymbol = o->Symbol.ToUtf8();
        m_result.lots = o->volume;
        m_result.openprice = o->price;
        m_result.dr = o->dr;
        m_result.sl = o->sl;
        m_result.tp = o->tp;
        m_result.time = o->time;
        // Points and their flag are kept next to the prices, so that the result can show a stop in
        // the unit it was sent in.
        m_result.usedip = o->usedip;
        m_result.losspoint = o->losspoint;
        m_result.winpoint = o->winpoint;
        m_result.strShowName = store->GetShowName(m_result.strSymbol);
        // The journal describes this order alone: its own line, then the
        // panel's first pending-order row and first event line, which the
        // order has become by now.
        const CString dir = OddText(o->dr == 2 ? kTextDirSell : kTextDirBuy);
        CString line;
        line.Format(u"挂单成功,交易账号=\"%s\",订单号=\"%u\",方向=\"%s\",手数=\"%f\",产品=\"%s\",价格=\"%f\",止盈=\"%f\",止损=\"%f\"",
                    CTradeJournal::AccountText(), o->id, dir, o->volume, m_result.strShowName, o->price, o->tp, o->sl);
        if (CGoldTraderDlg* controller = GetGoldTraderDlg()) {
            CTradeJournal& journal = controller->GetJournal();
            journal.ResetJournal();
            journal.AppendJournal(line);
            journal.AppendJournal(CTradeJournal::PendingOrdersLine());
            journal.AppendJournal(CTradeJournal::RealTimeLine());
        }
    }
    // Changing an order does not alter what the next new order is offered.
    if (!modify && m_bLastOk) SaveOrderDefaults(true);
    if (m_bLastOk) PlayTradeSound(kSoundPendingOrder);
    FinishResult();
}

// Ends the wait without an answer. m_nWaitOrderId and the request stay as they are, which lets a
// late position or reply still replace this page.
void CDlgOdd::OnMarketTimeout()
{
    if (m_nSubmitState == 0) return;
    KillTimer(kOddTimerTimeout);
    m_bPendingTab = 0;
    m_bLastOk = 0;
    m_nLastResult = -2;
    FinishResult();
}

// The counterpart for pending orders; `modify` is kept so that the buttons still fit the kind of
// request.
void CDlgOdd::OnPendingTimeout(int modify)
{
    if (m_nSubmitState == 0) return;
    KillTimer(kOddTimerTimeout);
    m_bPendingTab = 1;
    m_bModify = modify;
    m_bLastOk = 0;
    m_nLastResult = -2;
    FinishResult();
}

// The common end of results and time-outs. State 2 hides the form controls, so OnPaint can use
// their area for the result.
void CDlgOdd::FinishResult()
{
    m_nSubmitState = 2;
    m_nProgressCounter = 0;
    UpdateControlStates();
    Invalidate(FALSE);
}

// The state goes back to 0 before the window hides, so that the ticket can be opened again as a
// fresh form.
void CDlgOdd::CloseAfterResult()
{
    if (m_nSubmitState == 2) m_nSubmitState = 0;
    HideTicket();
    m_pModifyOrder.reset();
}

// Serves the second button: it cancels on the form, and after a result leads to the positions or
// pending orders, to the deposit page, or just closes. While sending it does nothing.
void CDlgOdd::OnSecondButton()
{
    if (m_nSubmitState == 1) return;
    if (m_nSubmitState == 2) {
        if (m_bLastOk) {
            if (m_bPendingTab)
                OddHooks().showPendingOrders();
            else
                OddHooks().showPositions();
        } else if (m_nSecondTag == 100) {
            // Returns without closing, so the failure page stays open behind the deposit page.
            OddHooks().openDeposit();
            return;
        } else if (m_nLastResult == -2) {
            RequestAllIndentList();
        }
    }
    m_nSubmitState = 0;
    HideTicket();
    m_pModifyOrder.reset();
}

// The Enter key submits on the form only; it must not confirm a result page or start a second
// order.
void CDlgOdd::OnOK()
{
    if (m_nSubmitState == 0) OnSubmit();
}

// The ticket cannot be closed while a request is on its way. The state is not reset here;
// SetOrderProduct and InitModifyOrder do that at the next opening.
void CDlgOdd::OnCancel()
{
    if (m_nSubmitState == 1) return;
    if (m_nSubmitState == 2 && m_nLastResult == -2) RequestAllIndentList();
    HideTicket();
}

// Drops everything that waits for the old session: timers, the pending send, the open request and
// the order being changed. It works in each state, unlike OnCancel.
void CDlgOdd::CloseForReset()
{
    if (!GetSafeHwnd()) return;
    KillTimer(kOddTimerSend);
    KillTimer(kOddTimerTimeout);
    KillTimer(kOddTimerSpin);
    m_bSendPending = 0;
    m_bSpinHeld = 0;
    // The store forgets the request, so an answer that still arrives is not led to this ticket.
    if (m_nActiveSeq) CTradeData::GetInstance()->RemoveRequest(m_nActiveSeq);
    m_nActiveSeq = 0;
    m_nWaitOrderId = 0;
    m_nSubmitState = 0;
    m_pModifyOrder.reset();
    m_bModify = 0;
    UpdateControlStates();
    HideTicket();
}

void CDlgOdd::HideTicket()
{
    const bool was = IsWindowVisible();
    ShowWindow(SW_HIDE);
    // The quote is released directly. Should a window message report the hiding too, OnShowWindow
    // finds the code already 0 and returns.
    if (was) OnShowWindow(FALSE, 0);
}

void CDlgOdd::OnShowWindow(BOOL show, UINT)
{
    // Showing needs no work here, because LoadProduct subscribes when the ticket is filled.
    if (show || !m_nQuoteCode) return;
    // A hidden ticket holds no quote: the next opening subscribes anew.
    CDataInterface* data = CDataInterface::GetInstance();
    data->UnsubscribeCode(m_nQuoteCode, true);
    data->SendSubscription(true);
    m_nQuoteCode = 0;
}

LRESULT CDlgOdd::OnShowWindowMsg(WPARAM show, LPARAM status)
{
    OnShowWindow(static_cast<BOOL>(show), static_cast<UINT>(status));
    return 0;
}

// Takes a new quote. It is stored for each product, but the form follows only its own product and
// only while it can be edited, so a submitted order's prices stand still.
void CDlgOdd::OnQuoteUpdate(const tagQuoteSnapshot& q)
{
    // Kept for products not on show too, so that TakeQuote has a price at once when one of them is
    // chosen.
    m_quotes[q.strSymbol] = q;
    const bool current = q.strSymbol == m_product.strSymbol;
    if (current && m_nSubmitState == 0) {
        m_quote = q;
        auto prev = m_prevQuotes.find(q.strSymbol);
        m_nTrend = 0;
        if (prev != m_prevQuotes.end()) {
            // The trend compares value 0 of this quote with the previous one: 1234.50 to 1234.60
            // gives 1, and a move within 0.00001 gives 0, which OnPaint draws in the normal text
            // colour.
            const double d = q.dValues[0] - prev->second.dValues[0];
            m_nTrend = d > 0.00001 ? 1 : (d < -0.00001 ? -1 : 0);
        }
        UpdateEditColours();
        if (IsWindowVisible()) Invalidate(FALSE);
    }
    // Stored after the comparison; earlier, the quote would be compared with itself.
    m_prevQuotes[q.strSymbol] = q;
}

// ---------------------------------------------------------------------------
// window

CString CDlgOdd::GetResultText() const
{
    // Builds the result page as lines separated by line feeds, which OnPaint splits and draws one
    // below the other. Outside the result state it is empty.
    if (m_nSubmitState != 2) return CString();
    if (m_bLastOk) {
        // Header, product, time, the order, and its stops.
        const UINT head = !m_bPendingTab ? kTextResultMarket : (m_bModify ? kTextModifyTitle : kTextResultPending);
        CString text = OddText(head) + u"\n" + OddText(kTextResultProduct) + u": " + m_result.strShowName + u"\n";
        if (m_result.time > 0) {
            CString when;
            FormatTimeInZone(m_result.time, when);
            text += when + u"\n";
        }
        CString order;
        order.Format(u"%s %.2f @ %s", OddText(m_result.dr == 2 ? kTextSell : kTextBuy), m_result.lots,
                     OddFormat(m_product.nDigits, m_result.openprice));
        text += order;
        const bool hasSl = std::fabs(m_result.sl) >= 0.001, hasTp = std::fabs(m_result.tp) >= 0.001;
        // A market result shows its stops only when it has one.
        if (m_bPendingTab || hasSl || hasTp) {
            // Points are shown when the order was sent in points and has some, otherwise the
            // price, and "not set" when there is neither.
            auto level = [&](bool has, double price, WORD points) {
                if (!has && !(m_result.usedip && points)) return OddText(kTextNotSet);
                CString v;
                if (m_result.usedip && points)
                    v.Format(u"%d %s", static_cast<int>(points), OddText(kTextResultPoints));
                else
                    v = OddFormat(m_product.nDigits, price);
                return v;
            };
            text += u"\n" + OddText(30162) + u": " + level(hasSl, m_result.sl, m_result.losspoint) + u"    " +
                OddText(70005) + u": " + level(hasTp, m_result.tp, m_result.winpoint);
        }
        return text;
    }
    if (m_nLastResult == -2) return OddText(kTextTimeoutHead) + u"\n" + OddText(kTextTimeout);
    return OddText(kTextFailHead) + u"\n" + GetTradeErrorText(m_nLastResult);
}

// The layout is fixed, so the sizes passed in are not used and callers may pass 0. Only the button
// row moves, with the stop section.
void CDlgOdd::OnSize(UINT, int, int)
{
    if (!m_btnSubmit.GetSafeHwnd()) return;
    const int left = 90, edit = 150;
    m_comboProduct.MoveWindow(left, 40, 200, 22, FALSE);
    m_radioMarketBuy.MoveWindow(left, 70, 70, 22, FALSE);
    m_radioMarketSell.MoveWindow(left + 80, 70, 70, 22, FALSE);
    m_radioLimitBuy.MoveWindow(20, 70, 92, 22, FALSE);
    m_radioLimitSell.MoveWindow(116, 70, 92, 22, FALSE);
    m_radioStopBuy.MoveWindow(212, 70, 92, 22, FALSE);
    m_radioStopSell.MoveWindow(308, 70, 92, 22, FALSE);
    m_editPrice.MoveWindow(left, 100, edit, 22, FALSE);
    m_comboExpiry.MoveWindow(left + edit + 10, 100, 140, 22, FALSE);
    m_editLots.MoveWindow(left, 130, edit, 22, FALSE);
    // Tiles of 54 pixels stand 60 apart from x 90; the fifth ends at 384, inside the width of 412.
    for (int i = 0; i < 5; ++i) m_btnLots[i].MoveWindow(left + i * 60, 160, 54, 22, FALSE);
    // Room for "止損/止盈" in the ticket's font beside the button's arrow.
    m_btnStopSection.MoveWindow(kWidth - 124, 190, 108, 22, FALSE);
    // The row lies 50 pixels above the lower edge: at 250 on the short form and at 405 on the long
    // one.
    const int buttons = m_bStopExpanded ? kHeightExpanded - 50 : kHeight - 50;
    m_chkStopLoss.MoveWindow(20, 240, 100, 22, FALSE);
    m_editStopLoss.MoveWindow(left + 40, 240, edit, 22, FALSE);
    m_chkTakeProfit.MoveWindow(20, 270, 100, 22, FALSE);
    m_chkPoints.MoveWindow(20, 212, 150, 22, FALSE);
    m_editTakeProfit.MoveWindow(left + 40, 270, edit, 22, FALSE);
    // Wide enough for the result's English "View pending orders".
    m_btnSubmit.MoveWindow(40, buttons, 160, 32, FALSE);
    m_btnProgress.MoveWindow(40, buttons, 160, 32, FALSE);
    m_btnLogin.MoveWindow(40, buttons, 160, 32, FALSE);
    m_btnSecond.MoveWindow(212, buttons, 160, 32, FALSE);
}

// Draws header, tabs and texts in memory and copies them in one go; the controls draw themselves.
// In state 2 the result takes the place of the form's texts.
void CDlgOdd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const COLORREF back = white ? 0xFFFFFF : 0x2B2A2A;
    const COLORREF band = white ? 0xE6E6E6 : 0x1E1E1E;
    const COLORREF hi = white ? 0xFFFFFF : 0x3C3B3B;
    const COLORREF text = white ? 0x000000 : 0xD6D6D6;
    mem.FillSolidRect(&rc, back);
    mem.FillSolidRect(0, 0, rc.Width(), kHeaderHeight, band);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(text);
    if (m_bModify) {
        mem.FillSolidRect(0, 0, kTabsWidth / 2, kHeaderHeight, hi);
        mem.TextOut(10, 8, OddText(kTextTabPending));
    } else {
        // Only the active tab gets the highlight; while an order is changed there is a single tab
        // instead.
        mem.FillSolidRect(m_bPendingTab ? kTabsWidth / 2 : 0, 0, kTabsWidth / 2, kHeaderHeight, hi);
        mem.TextOut(10, 8, OddText(kTextTabMarket));
        mem.TextOut(kTabsWidth / 2 + 10, 8, OddText(kTextTabPending));
    }
    {
        // The close box.
        const CRect box = CloseBoxRect();
        CPen pen;
        pen.CreatePen(PS_SOLID, 2, text);
        CPen* old = mem.SelectObject(&pen);
        mem.MoveTo(box.left + 3, box.top + 3);
        mem.LineTo(box.right - 3, box.bottom - 3);
        mem.MoveTo(box.right - 3, box.top + 3);
        mem.LineTo(box.left + 3, box.bottom - 3);
        mem.SelectObject(old);
    }
    if (m_nSubmitState == 2) {
        // The result's picture beside its lines.
        const UINT picture = m_bLastOk ? kResultImageSuccess
                                       : (m_nLastResult == -2 ? kResultImageTimeout : kResultImageFailure);
        DrawTradeResultImage(&mem, CRect(20, 46, 52, 78), picture);
        int y = 50;
        CString all = GetResultText();
        int start = 0;
        // Runs one position past the end, so that the last line, which has no line feed after it,
        // is drawn as well.
        for (int i = 0; i <= all.GetLength(); ++i) {
            if (i < all.GetLength() && all.GetAt(i) != u'\n') continue;
            mem.TextOut(62, y, all.Mid(start, i - start));
            y += 20;
            start = i + 1;
        }
        if (m_nLastResult == -2)
            DrawTradeTimeoutLines(&mem, 20, y + 6, 18, text, white ? RGB(0x00, 0x80, 0xC0) : RGB(0x00, 0xFF, 0xFF));
        // What follows belongs to the form, whose controls are hidden on the result page.
        return;
    }
    mem.TextOut(20, 44, OddText(kTextRowProduct));
    // While modifying, the product box is hidden: the order's product is
    // written in its place.
    if (m_bModify) mem.TextOut(90, 44, CTradeData::GetInstance()->GetShowName(m_product.strSymbol));
    mem.TextOut(20, 134, OddText(kTextRowLots));
    if (m_bPendingTab) {
        mem.TextOut(20, 104, OddText(kTextRowPrice));
    } else {
        // The market price of the direction and its trend.
        CString prices;
        // The bid is written first, then the ask.
        prices.Format(u"%s / %s", OddFormat(m_product.nDigits, m_quote.dValues[2]),
                      OddFormat(m_product.nDigits, m_quote.dValues[1]));
        // The price's move in the user's rise and fall colours.
        const int convention = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
        CColorManager* colours = CColorManager::GetInstance();
        mem.SetTextColor(m_nTrend > 0   ? colours->GetUpColor(convention)
                         : m_nTrend < 0 ? colours->GetDownColor(convention)
                                        : text);
        mem.TextOut(90, 104, prices);
        mem.SetTextColor(text);
    }
    // The arrows are painted by the ticket, in the same rectangles that HitSpinPart tests, and
    // only for edits that are visible.
    for (const CTradeEdit2* e : {&m_editPrice, &m_editLots, &m_editStopLoss, &m_editTakeProfit}) {
        if (!e->GetSafeHwnd() || !e->IsWindowVisible()) continue;
        const CRect r = e->GetArrowRect();
        const int mid = r.top + r.Height() / 2;
        mem.FillSolidRect(r.left, r.top, r.Width(), r.Height(), band);
        mem.TextOut(r.left + 2, r.top - 2, CString(u"▴"));
        mem.TextOut(r.left + 2, mid - 3, CString(u"▾"));
    }
    // Worked out again for each repaint, since OnQuoteUpdate changes the quote without renewing
    // these texts.
    RefreshPaintedTexts();
    {
        const CRect lotsSpin = m_editLots.GetArrowRect();
        mem.TextOut(lotsSpin.right + 6, 134, m_strLotsRange);
    }
    if (!m_bPendingTab) {
        mem.TextOut(210, 104, OddText(7724) + u" " + m_strBand);
    }
    if (m_bStopExpanded) {
        const CRect slSpin = m_editStopLoss.GetArrowRect();
        const CRect tpSpin = m_editTakeProfit.GetArrowRect();
        mem.TextOut(slSpin.right + 6, 244, m_strSlHint);
        mem.TextOut(tpSpin.right + 6, 274, m_strTpHint);
        mem.TextOut(20, 310, OddText(61527));
        mem.TextOut(130, 310, OddText(30162) + u": " + m_strSlProfit);
        mem.TextOut(270, 310, OddText(70005) + u": " + m_strTpProfit);
    }
    CString margin;
    margin.Format(u"%s %.2f", OddLabel(7), CurrentMargin());
    mem.TextOut(20, 190, margin);
    if (!m_strStatus.IsEmpty()) mem.TextOut(20, 210, m_strStatus);
}

// Prepares the hints that OnPaint writes beside the edits: lots range, price band, stop limits and
// expected profits. It only fills strings; callers must ask for the repaint.
void CDlgOdd::RefreshPaintedTexts()
{
    const int digits = m_product.nDigits;
    m_strLotsRange.Format(u"(%.2f-%.0f)", m_product.dMinLots, m_product.dMaxLots);
    // The market order's accepted band around the price of its direction.
    const double d = m_product.nRange * std::pow(10.0, -digits);
    const double ref = m_bBuy ? m_quote.dValues[1] : m_quote.dValues[2];
    // With a range of 50 and 2 digits the distance is 0.50, so a buy at 1235.00 shows (1234.50 -
    // 1235.50).
    m_strBand.Format(u"(%s - %s)", OddFormat(digits, ref - d), OddFormat(digits, ref + d));
    const bool buy = m_bPendingTab ? PendingTypeBuys(m_nOrderType) : m_bBuy != 0;
    double slLimit = 0, tpLimit = 0;
    StopLimits(slLimit, tpLimit);
    m_strSlHint = CString(buy ? u"≤" : u"≥") + OddFormat(digits, slLimit);
    m_strTpHint = CString(buy ? u"≥" : u"≤") + OddFormat(digits, tpLimit);
    const double entry = StopReference();
    double lots = 0;
    ParseEditValue(m_editLots, m_strNotSet, lots);
    // Works out the profit or loss at one stop; "---" stands for a stop that is off, empty,
    // unreadable or 0.
    auto profitAt = [&](const CEdit& edit, bool enabled) -> CString {
        double stop = 0;
        if (!enabled || !ParseEditValue(edit, m_strNotSet, stop) || std::fabs(stop) < 1e-9) return u"---";
        if (m_bPointsMode) {
            double sl = 0, tp = 0;
            // Both sides are computed from the one typed distance, and the side of the edit in
            // question is taken.
            PointsToStopPrices(m_product, buy, stop, stop, entry, sl, tp);
            stop = &edit == &m_editStopLoss ? sl : tp;
        }
        // A buy from 1235.00 with a stop loss of 1234.50, a contract of 100 and 0.2 lots gives
        // -0.50 * 100 * 0.2 = -10. For a sell the difference is turned round.
        double amount = (buy ? stop - entry : entry - stop) * static_cast<double>(m_product.nContract) * lots;
        // The store finds the product by its display name.
        auto product = CTradeResults::ProductOfTradeSymbol(m_product.strSymbol);
        if (!product) return u"---";
        // The side number here is 0 for a buy and 1 for a sell, the reverse of what CurrentMargin
        // passes.
        CTradeData::GetInstance()->CalcProfitAtPrice(amount, buy ? 0 : 1, entry, product->strDisplayName.ToUtf8(), stop);
        CString t;
        t.Format(u"%.2f", amount);
        return t;
    };
    m_strSlProfit = profitAt(m_editStopLoss, m_bSlEnabled != 0);
    m_strTpProfit = profitAt(m_editTakeProfit, m_bTpEnabled != 0);
}

// The spin arrows right of the price, lots, stop-loss and take-profit edits:
// parts 50/51 price or range up/down, 52/53 lots, 54/55 stop-loss, 56/57
// take-profit.
int CDlgOdd::HitSpinPart(CPoint point) const
{
    const CTradeEdit2* edits[4] = {&m_editPrice, &m_editLots, &m_editStopLoss, &m_editTakeProfit};
    for (int i = 0; i < 4; ++i) {
        if (!edits[i]->GetSafeHwnd() || !edits[i]->IsWindowVisible()) continue;
        // The arrow number is 0 for a miss, 1 for up and 2 for down: the lower arrow of the lots
        // edit gives 50 + 2 + 2 - 1 = 53.
        if (const int arrow = edits[i]->HitArrow(point)) return 50 + 2 * i + arrow - 1;
    }
    return -1;
}

// Steps once at the press and then every 300 ms while the button stays down.
void CDlgOdd::OnLButtonDown(UINT, CPoint point)
{
    // Remembered even for a miss (-1), since the repeat timer reads the part from here.
    m_nHoverPart = HitSpinPart(point);
    if (m_nHoverPart < 0 || m_nSubmitState != 0) return;
    m_bSpinHeld = 1;
    SetTimer(kOddTimerSpin, 300);
    DoSpinAction(m_nHoverPart);
    if (m_nHoverPart == 52) SetTimer(kOddTimerSpinLots, 100);
}

// The close box: the square from 20 to 5 pixels left of the right edge and
// 3 to 18 pixels from the top.
CRect CDlgOdd::CloseBoxRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.right - 20, 3, rc.right - 5, 18);
}

// The header band outside the tabs and the close box drags the window.
LRESULT CDlgOdd::OnNcHitTest(WPARAM, LPARAM lParam)
{
    // The position comes in screen coordinates, which can be negative on a second monitor; these
    // macros keep the sign.
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    ScreenToClient(&pt);
    if (pt.y >= 0 && pt.y < kHeaderHeight && pt.x >= kTabsWidth && !CloseBoxRect().PtInRect(pt)) return HTCAPTION;
    return HTCLIENT;
}

// The close box and the tabs act on release. The close box is tested first and works like the
// Cancel key.
void CDlgOdd::OnLButtonUp(UINT, CPoint point)
{
    if (CloseBoxRect().PtInRect(point)) {
        OnCancel();
        return;
    }
    // A release that ends a held arrow does nothing else, so it cannot switch tabs when the mouse
    // has moved there.
    if (m_bSpinHeld) {
        m_bSpinHeld = 0;
        KillTimer(kOddTimerSpin);
        return;
    }
    // The left 80 pixels select the market page and the next 80 the pending one.
    if (point.y < kHeaderHeight && point.x < kTabsWidth && m_nSubmitState == 0 && !m_bModify)
        SetMode(point.x < kTabsWidth / 2 ? 0 : 1);
}

LRESULT CDlgOdd::OnSubmitMsg(WPARAM, LPARAM)
{
    OnSubmit();
    return 0;
}

LRESULT CDlgOdd::OnSecondMsg(WPARAM, LPARAM)
{
    OnSecondButton();
    return 0;
}

LRESULT CDlgOdd::OnProgressMsg(WPARAM, LPARAM)
{
    // Reached after a time-out, when this button serves as OK; OnCancel then requests the lists
    // again and hides the ticket.
    if (m_nSubmitState == 2) OnCancel();
    return 0;
}

LRESULT CDlgOdd::OnLoginMsg(WPARAM, LPARAM)
{
    HideTicket();
    OddHooks().openLogin();
    return 0;
}

LRESULT CDlgOdd::OnStopLossCheck(WPARAM, LPARAM)
{
    // The box has already changed its own mark when the message comes; the mark is read, not
    // toggled.
    SetStopLossBox(m_chkStopLoss.m_bChecked != 0);
    return 0;
}

LRESULT CDlgOdd::OnTakeProfitCheck(WPARAM, LPARAM)
{
    SetTakeProfitBox(m_chkTakeProfit.m_bChecked != 0);
    return 0;
}

LRESULT CDlgOdd::OnPointsCheck(WPARAM, LPARAM)
{
    // Must run before the two refreshes, which read the new mode and the converted texts.
    SetPointsMode(m_chkPoints.m_bChecked != 0);
    RefreshPaintedTexts();
    UpdateEditColours();
    Invalidate(FALSE);
    return 0;
}

LRESULT CDlgOdd::OnStopSectionMsg(WPARAM, LPARAM)
{
    ToggleStopSection();
    return 0;
}

LRESULT CDlgOdd::OnMarketBuyRadio(WPARAM, LPARAM)
{
    OnMarketRadio(true);
    return 0;
}

LRESULT CDlgOdd::OnMarketSellRadio(WPARAM, LPARAM)
{
    OnMarketRadio(false);
    return 0;
}

LRESULT CDlgOdd::OnLimitBuyRadio(WPARAM, LPARAM)
{
    OnPendingTypeRadio(0);
    return 0;
}

LRESULT CDlgOdd::OnLimitSellRadio(WPARAM, LPARAM)
{
    OnPendingTypeRadio(1);
    return 0;
}

LRESULT CDlgOdd::OnStopBuyRadio(WPARAM, LPARAM)
{
    OnPendingTypeRadio(2);
    return 0;
}

LRESULT CDlgOdd::OnStopSellRadio(WPARAM, LPARAM)
{
    OnPendingTypeRadio(3);
    return 0;
}

// The direction only: whoever sends these refreshes the ticket itself.
LRESULT CDlgOdd::OnSetBuy(WPARAM, LPARAM)
{
    m_bBuy = 1;
    return 0;
}

LRESULT CDlgOdd::OnSetSell(WPARAM, LPARAM)
{
    m_bBuy = 0;
    return 0;
}

LRESULT CDlgOdd::OnPresetMsg(WPARAM w, LPARAM)
{
    // The message carries the control id of the tile, and its distance from the first one is the
    // index.
    OnLotPreset(static_cast<int>(w) - static_cast<int>(IDC_ODD_PRESET));
    return 0;
}

// Keeps an existing ticket in step with changes of products, trade times and holidays. Most
// changes renew the texts and with them the product list; a change of the selected product reloads
// the form.
LRESULT CDlgOdd::OnTradeDataChanged(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case TC_SYMBOL_UPDATE: {
        const DWORD id = static_cast<DWORD>(lParam);
        const int row = m_comboProduct.GetCurSel();
        // The product in the form was changed itself: its limits, presets and defaults are read
        // anew, which also resets typed lots and stops.
        if (id && row >= 0 && static_cast<DWORD>(m_comboProduct.GetItemData(row)) == id) {
            OnProductChanged();
            ReloadTexts();
            break;
        }
        std::shared_ptr<tagTradeProduct> updated;
        for (const auto& [name, product] : CTradeData::GetInstance()->GetProductsCopy())
            if (product && product->nSymbolId == id && product->pSymbol) updated = product;
        // Dated contracts are handled singly: an enabled one is added to the list, and only while
        // a new order is being edited.
        if (updated && updated->pSymbol->type == 2) {
            if (updated->pSymbol->Enable == 1 && m_nSubmitState == 0 && !m_bModify)
                AddContractToCombo(updated->strTradeName);
            break;
        }
        ReloadTexts();
        break;
    }
    case TC_SYMBOL_ADD:
    case TC_SYMBOL_DELETE:
    case TC_TRADETIME_ADD:
    case TC_HOLIDAY_UPDATE:
    case TC_HOLIDAY_ADD:
    case 160: ReloadTexts(); break;
    case DC_DISPLAY_MODE: Invalidate(FALSE); break;
    default: break; // 155 and 157 (trade times changed or gone) change nothing shown
    }
    return 0;
}

LRESULT CDlgOdd::OnEditCommand(WPARAM w, LPARAM)
{
    // Texts written while the ticket is being made report too.
    if (!m_btnSubmit.GetSafeHwnd()) return 0;
    // The low word names the control and the high word what happened to it.
    const UINT id = LOWORD(w), code = HIWORD(w);
    if (code == EN_CHANGE) {
        if (id == IDC_ODD_LOTS) OnLotsChanged();
        else if (id == IDC_ODD_PRICE) OnPriceChanged();
        else OnStopChanged();
        return 0;
    }
    if (id != IDC_ODD_STOPLOSS && id != IDC_ODD_TAKEPROFIT) return 0;
    CTradeEdit2& edit = id == IDC_ODD_STOPLOSS ? m_editStopLoss : m_editTakeProfit;
    // Entering a stop edit clears it for typing, and leaving it lets OnStopKillFocus restore the
    // "not set" word if nothing was entered.
    if (code == kEnSetFocus) edit.ClearForTyping();
    else if (code == kEnKillFocus) OnStopKillFocus(edit);
    return 0;
}

void CDlgOdd::OnLotsChanged()
{
    UpdateMargin();
    RefreshPaintedTexts();
    Invalidate(FALSE);
}

void CDlgOdd::OnPriceChanged()
{
    // Market page: the band; pending page: the stop limits follow the price.
    RefreshPaintedTexts();
    UpdateEditColours();
    Invalidate(FALSE);
}

void CDlgOdd::OnStopChanged()
{
    RefreshPaintedTexts();
    UpdateEditColours();
    Invalidate(FALSE);
}

// An empty text or a plain "0" goes back to "not set"; other texts stay, even bad ones, which are
// shown in red and refused at the submit.
void CDlgOdd::OnStopKillFocus(CTradeEdit2& edit)
{
    const CString text = edit.GetWindowTextString();
    if (text.IsEmpty() || text == u"0") edit.SetWindowText(m_strNotSet);
}

// Reacts to a choice the user makes in a list. A selection made from code sends no such notice, so
// those places set the matching state themselves.
LRESULT CDlgOdd::OnComboCommand(WPARAM w, LPARAM)
{
    if (LOWORD(w) == IDC_ODD_PRODUCT && HIWORD(w) == CBN_SELCHANGE) {
        OnProductChanged();
        return 0;
    }
    if (LOWORD(w) == IDC_ODD_EXPIRY && HIWORD(w) == CBN_SELCHANGE) {
        m_nValidity = m_comboExpiry.GetCurSel() == 0 ? 1 : 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------

CDlgOdd* GetOrderTicket() { return g_orderTicket.Get(); }

CDlgOdd* FindOrderTicket() { return g_orderTicket.Find(); }

// Replaces only the entries that are set, so a caller can supply one action and leave the others
// as they are.
void SetOrderTicketHooks(const tagOddHooks& hooks)
{
    tagOddHooks& h = OddHooks();
    if (hooks.showPositions) h.showPositions = hooks.showPositions;
    if (hooks.showPendingOrders) h.showPendingOrders = hooks.showPendingOrders;
    if (hooks.openDeposit) h.openDeposit = hooks.openDeposit;
    if (hooks.openLogin) h.openLogin = hooks.openLogin;
}

void DestroyOrderTicket()
{
    g_orderTicket.Destroy();
    // The wait box goes with the trade dialogs, before the toolkit does.
    DestroyWaitBox();
}
