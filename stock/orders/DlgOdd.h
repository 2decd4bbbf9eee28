// The order ticket: one modeless window per process in which the user places
// a market order, a pending order (buy limit, sell limit, buy stop, sell
// stop) or changes a pending order. It is shown, refilled and hidden, never
// destroyed while the trade side lives.
//
// States: 0 idle (the form), 1 submitting (the record waits for the order
// delay, then for the answer), 2 result shown. A submit checks the form,
// builds and numbers the record and starts the send timer; the record leaves
// on the first 300 ms tick at which the order delay has passed, and the
// time-out counts from that moment. Answers come from the trading controller
// and are taken only for the request this ticket sent last.
#pragma once

#include "orders/OrderDefaults.h"
#include "orders/OrderRules.h"
#include "orders/TradeEdit.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeWindows.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

constexpr UINT IDD_DLG_ODD = 1657;

// Control ids and the messages the controls post.
constexpr UINT IDC_ODD_PRICE = 1557;
constexpr UINT IDC_ODD_LOTS = 1338;
constexpr UINT IDC_ODD_STOPLOSS = 4050;
constexpr UINT IDC_ODD_TAKEPROFIT = 4051;
constexpr UINT IDC_ODD_PRODUCT = 1119;
constexpr UINT IDC_ODD_EXPIRY = 1120;
constexpr UINT IDC_ODD_SUBMIT = 1362;
constexpr UINT IDC_ODD_SECOND = 1363;
constexpr UINT IDC_ODD_STOPSECTION = 3001;
constexpr UINT IDC_ODD_CHK_SL = 8001;
constexpr UINT IDC_ODD_CHK_TP = 8002;
constexpr UINT IDC_ODD_CHK_POINTS = 2233;
constexpr UINT IDC_ODD_MARKET_BUY = 2202;
constexpr UINT IDC_ODD_MARKET_SELL = 2201;
constexpr UINT IDC_ODD_LIMIT_BUY = 2206;
constexpr UINT IDC_ODD_LIMIT_SELL = 2205;
constexpr UINT IDC_ODD_STOP_BUY = 2204;
constexpr UINT IDC_ODD_STOP_SELL = 2203;
constexpr UINT IDC_ODD_PRESET = 9001; // .. 9005

constexpr UINT WM_ODD_SUBMIT = 0x46F;
constexpr UINT WM_ODD_SECOND = 0x470;
constexpr UINT WM_ODD_PROGRESS = 0x5F5;
constexpr UINT WM_ODD_LOGIN = 0x5F6;
constexpr UINT WM_ODD_CHK_SL = 0x4DF;
constexpr UINT WM_ODD_CHK_TP = 0x4E0;
constexpr UINT WM_ODD_CHK_POINTS = 0x4E1;
constexpr UINT WM_ODD_STOPSECTION = 0x4E2;
constexpr UINT WM_ODD_MARKET_BUY = 0x4DD;
constexpr UINT WM_ODD_MARKET_SELL = 0x4DE;
constexpr UINT WM_ODD_STOP_BUY = 0x4E3;
constexpr UINT WM_ODD_STOP_SELL = 0x4E4;
constexpr UINT WM_ODD_LIMIT_BUY = 0x4E5;
constexpr UINT WM_ODD_LIMIT_SELL = 0x4E6;
constexpr UINT WM_ODD_PRESET = 0x659; // .. 0x65D
// Set the direction only (senders outside the ticket refresh it themselves).
constexpr UINT WM_ODD_SETBUY = 0x4C9;
constexpr UINT WM_ODD_SETSELL = 0x4CA;

// Timers.
constexpr UINT_PTR kOddTimerSend = 204;
constexpr UINT_PTR kOddTimerTimeout = 100;
constexpr UINT_PTR kOddTimerFocus = 101;
constexpr UINT_PTR kOddTimerSpin = 2000;
constexpr UINT_PTR kOddTimerSpinLots = 8010; // runs beside 2000 while lots-up is held

// What a result shows (the ticket's copy of the new position or order).
struct tagChiCangItem
{
    CString strID;
    std::string strSymbol;
    double lots = 0;
    int64_t time = 0;
    double openprice = 0;
    BYTE dr = 0;
    double sl = 0;
    double tp = 0;
    BYTE usedip = 0;
    WORD losspoint = 0;
    WORD winpoint = 0;
    CString strShowName;
};

class CDlgOdd : public CDialog
{
public:
    CDlgOdd();
    ~CDlgOdd() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Enter: submits only while idle.
    void OnOK() override;
    // Esc, the close box, the progress button after a time-out.
    void OnCancel() override;

    // ---- opening ----
    // 1 when the ticket was filled for the product, 0 when it refused (while
    // submitting, or for a product the trade store does not know).
    int SetOrderProduct(const tagOddOpenParam& param);
    // how: -1 the order as it is; 4, 5, 6 the given order carries a dragged
    // price, stop-loss or take-profit while the ticket's copy keeps the old one.
    int InitModifyOrder(const RAVN5_DATA_ORDER& order, int how);
    void StartDeferTimer();

    // ---- the form ----
    void SetMode(int pending); // the two tabs
    void SetDirection(bool buy); // market radios
    void SetPendingType(int type); // pending radios (0..3)
    void SetStopLossBox(bool on);
    void SetTakeProfitBox(bool on);
    // Switching converts the shown stops between prices and points.
    void SetPointsMode(bool on);
    // Writes the nearest allowed stop into each ticked stop edit asked for.
    void FillDefaultStops(bool stopLoss, bool takeProfit);
    // Every text of the ticket again (language switch).
    void ReloadTexts();
    // The controls' colours for the current skin (skin switch; also at creation).
    void ApplySkin();
    // The margin the lots in the edit need (0 without product).
    double CurrentMargin() const;
    void SetValidity(int validity); // 1 or 2
    // Selects the product of that trade symbol in the list and loads it.
    bool SelectProductByName(const std::string& tradeSymbol);
    void OnProductChanged();
    void OnLotPreset(int index);
    // One step of a field: 0 price/range, 1 lots, 2 stop-loss, 3 take-profit.
    void StepField(int field, bool up);
    // The action of a spin part: 50/51 price (pending) or deviation (market)
    // up/down, 52/53 lots, 54/55 stop loss, 56/57 take profit. Lots up while
    // a pending order is modified disables the lots edit instead.
    void DoSpinAction(int part);
    // Up or Down on the edit with the keyboard focus (price, lots, stop
    // loss, take profit); false when another window has it.
    bool StepFocusedValue(bool up);
    void ToggleStopSection();
    // The pending type of the radios (0 buy limit, 1 sell limit, 2 buy stop,
    // 3 sell stop) as the clicked radio reports it.
    void OnPendingTypeRadio(int type);
    // After a change of the order type: the direction, the pending price and
    // the enabled stops follow it.
    void OnOrderTypeChanged();
    // The button colours (images) of the submit and login buttons for the
    // state, the direction and the skin; the image id chosen is kept.
    void UpdateSubmitImages();
    int m_nSubmitImage = 0;
    // Repaints the margin row.
    void UpdateMargin();
    // A dated contract that became tradable joins the product list.
    void AddContractToCombo(const std::string& tradeSymbol);
    // Whether the value of the price (pending page) or a stop edit lies
    // outside its allowed band; an empty, unset or "0" stop never does.
    bool IsOutsideRange(UINT editId) const;
    // Those edits' text in red when outside, black otherwise.
    void UpdateEditColours();
    // Hides the ticket and gives up its quote subscription.
    void HideTicket();
    // The session was reset: a record not yet sent stays unsent, its
    // request is forgotten, and the ticket is hidden on its form.
    void CloseForReset();

    // ---- submitting ----
    void OnSubmit();
    void OnSecondButton();
    void CloseAfterResult();
    // Refreshes the submit and second buttons for the state.
    void UpdateButtonRow();

    // ---- answers (from the trading controller) ----
    // The order reply to this ticket's request (market: the order that opened
    // the position; pending: the placed or changed order).
    void OnOrderReply(const RAVN5_DATA_ORDER& order, int result);
    void OnMarketOrderResult(const RAVN5_CHICANG_INDENT* row, int code);
    void OnPendingOrderResult(const RAVN5_DATA_ORDER* order, int code, int modify);
    // A refusal of a request kind (1 market, 3 pending, 4 modify).
    void OnRequestFailed(int kind, int code);
    void OnMarketTimeout();
    void OnPendingTimeout(int modify);
    // Whether the ticket waits for the position opened by this order id.
    bool WaitsFor(DWORD orderId) const;
    void OnQuoteUpdate(const tagQuoteSnapshot& quote);

    // ---- state (names of the trade dialogs) ----
    int m_nSubmitState = 0;
    int m_bSendPending = 0;
    int64_t m_nSendStartTicks = 0;
    int64_t m_nSendNowTicks = 0;
    // When the sent request times out, in the clock's 100 ns units.
    int64_t m_nTimeoutDueTicks = 0;
    RAVN5_DATA_ORDER m_orderSent;
    int m_bPendingTab = 0;
    int m_bModify = 0;
    int m_bLastOk = 1;
    int m_nLastResult = 0;
    int m_bBuy = 1;
    int m_nOrderType = 1;
    std::shared_ptr<RAVN5_DATA_ORDER> m_pModifyOrder;
    int m_bSlEnabled = 0;
    int m_bTpEnabled = 0;
    int m_bPointsMode = 0;
    int m_bStopExpanded = 0;
    int m_bSpinHeld = 0;
    int m_nValidity = 2;
    int m_nHoverPart = -1;
    CString m_strNotSet; // text 43141
    tagOddProductParams m_product;
    tagOddDefaultsPair m_defaults;
    tagQuoteSnapshot m_quote;
    std::map<std::string, tagQuoteSnapshot> m_quotes;
    std::map<std::string, tagQuoteSnapshot> m_prevQuotes;
    int m_nTrend = 0; // 1 up, -1 down, 0 none
    tagChiCangItem m_result;
    DWORD m_nWaitOrderId = 0; // the order that opens the awaited position
    DWORD m_nActiveSeq = 0; // request number of the last send
    // Milliseconds the ticket waits for an answer after the send (60 s).
    UINT m_nTimeoutMs = 60000;
    static int s_nProgressFrame;

    CTradeEdit2 m_editPrice;
    CTradeEdit2 m_editLots;
    CTradeEdit2 m_editStopLoss;
    CTradeEdit2 m_editTakeProfit;
    CComboBox m_comboProduct;
    CComboBox m_comboExpiry;
    CPngButtonEx m_btnSubmit;
    CPngButtonEx m_btnSecond;
    CPngButtonEx m_btnProgress;
    CPngButtonEx m_btnLogin;
    CPngButtonEx m_btnStopSection;
    CPngButtonEx m_btnLots[5];
    CMySkinCheckBox m_chkStopLoss;
    CMySkinCheckBox m_chkTakeProfit;
    CMySkinCheckBox m_chkPoints;
    CMySkinRadioButton m_radioMarketBuy;
    CMySkinRadioButton m_radioMarketSell;
    CMySkinRadioButton m_radioLimitBuy;
    CMySkinRadioButton m_radioLimitSell;
    CMySkinRadioButton m_radioStopBuy;
    CMySkinRadioButton m_radioStopSell;
    // The radios' marks by state (normal, checked, hover, hover and checked).
    CBitmap m_bmpRadioMarks[4];
    int m_nSecondTag = 0; // 100 while the second button offers the deposit page
    DWORD m_nQuoteCode = 0; // the quote code the ticket is subscribed to

    // The painted texts of the form, refreshed before each paint: the
    // execution band of the market page, the lots range, the limit hint and
    // the expected profit of each stop ("---" when the stop is empty or 0).
    void RefreshPaintedTexts();
    CString m_strBand;
    CString m_strLotsRange;
    CString m_strSlHint;
    CString m_strTpHint;
    CString m_strSlProfit;
    CString m_strTpProfit;

    // The text the result panel shows (tests read it).
    CString GetResultText() const;
    CString GetButtonText(UINT which) const; // IDC_ODD_SUBMIT, IDC_ODD_SECOND, WM_ODD_PROGRESS

protected:
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnSubmitMsg(WPARAM, LPARAM);
    LRESULT OnSecondMsg(WPARAM, LPARAM);
    LRESULT OnProgressMsg(WPARAM, LPARAM);
    LRESULT OnLoginMsg(WPARAM, LPARAM);
    LRESULT OnStopLossCheck(WPARAM, LPARAM);
    LRESULT OnTakeProfitCheck(WPARAM, LPARAM);
    LRESULT OnPointsCheck(WPARAM, LPARAM);
    LRESULT OnStopSectionMsg(WPARAM, LPARAM);
    LRESULT OnMarketBuyRadio(WPARAM, LPARAM);
    LRESULT OnMarketSellRadio(WPARAM, LPARAM);
    LRESULT OnLimitBuyRadio(WPARAM, LPARAM);
    LRESULT OnLimitSellRadio(WPARAM, LPARAM);
    LRESULT OnStopBuyRadio(WPARAM, LPARAM);
    LRESULT OnStopSellRadio(WPARAM, LPARAM);
    LRESULT OnSetBuy(WPARAM, LPARAM);
    LRESULT OnSetSell(WPARAM, LPARAM);
    LRESULT OnPresetMsg(WPARAM, LPARAM);
    LRESULT OnTradeDataChanged(WPARAM, LPARAM);
    LRESULT OnShowWindowMsg(WPARAM, LPARAM);
    LRESULT OnEditCommand(WPARAM, LPARAM);
    void OnShowWindow(BOOL show, UINT status);
    void OnLotsChanged();
    void OnPriceChanged();
    void OnStopChanged();
    void OnStopKillFocus(CTradeEdit2& edit);
    LRESULT OnComboCommand(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnNcHitTest(WPARAM, LPARAM lParam);
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool IsGuest() const;
    void Refuse(const CString& text, UINT icon = 0);
    bool CheckSubmitInputs();
    bool ReadForm(tagOddFormValues& f);
    static bool IsEditValueSet(const CEdit& edit, const CString& notSet);
    // The box's number, when the whole of its text is one.
    static bool ParseEditValue(const CEdit& edit, const CString& notSet, double& value);
    // A stop box's text by the trade dialogs' rule (ReadStopText).
    static EStopText ReadStopEdit(const CEdit& edit, const CString& notSet, double& value);
    CTradeEdit2* FocusedEdit();
    void StartSend();
    void SendNow();
    void FinishResult();
    // The lots typed are kept only with withLots (an accepted order).
    void SaveOrderDefaults(bool withLots);
    void ApplyDefaults(bool setLots);
    void LoadProduct(const std::shared_ptr<tagTradeProduct>& product);
    void FillProductList();
    bool ProductAdmitted(const tagTradeProduct& product) const;
    static CString ProductListName(const std::string& tradeSymbol);
    void ResetStops();
    void StopLimits(double& slLimit, double& tpLimit) const;
    double StopReference() const;
    void PresetPendingPrice();
    void UpdateControlStates();
    void UpdateRadios();
    void OnMarketRadio(bool buy);
    void AfterDirectionChange();
    void AfterStopBox();
    void SetTitle();
    void TakeQuote();
    double ReferencePrice() const;
    void ShowFormControls(bool show);
    CString ProgressText(int frame) const;
    int HitSpinPart(CPoint point) const;
    CRect CloseBoxRect() const;
    static void OddSetText(CWnd& wnd, const CString& text);

    int m_nProgressCounter = 0;
    std::string m_strShowSymbol;
    DWORD m_nSymbolId = 0;
    CString m_strStatus; // a line of the form (no quote yet ...)
};

// Where the ticket's result buttons lead (the positions pane's tabs, the
// deposit page, the login window); the program installs them, the defaults
// show the positions pane or log.
struct tagOddHooks
{
    std::function<void()> showPositions;
    std::function<void()> showPendingOrders;
    std::function<void()> openDeposit;
    std::function<void()> openLogin;
};
// Replaces the hooks given (empty ones keep theirs).
void SetOrderTicketHooks(const tagOddHooks& hooks);

// The one ticket of the process (created on first use, hidden, owned here).
CDlgOdd* GetOrderTicket();
// The ticket when it was created, else null.
CDlgOdd* FindOrderTicket();
// Destroys it (the trade side shuts down).
void DestroyOrderTicket();
