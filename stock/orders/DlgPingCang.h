// The close dialog: one modeless window per process in which the user closes
// one position at market, or (batch mode) ticks several positions of one
// product and side and closes them with one click, one request each.
//
// States: 0 input, 1 submitting (the records wait for the order delay, then
// for their answers), 2 result shown. A close is never sent without a price
// of the position's own side; the band the user checked is the deviation
// the request carries. Answers are taken only for the positions this dialog
// sent and only while it submits (a late answer after the time-out is
// dropped).
#pragma once

#include "orders/OrderRules.h"
#include "orders/TradeEdit.h"
#include "tradesession/QuoteSnapshot.h"
#include "widgets/PngButtons.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct tagTradeProduct;

constexpr UINT IDD_DLG_PINGCANG = 1667;
constexpr UINT IDC_PC_LOTS = 1338;
constexpr UINT IDC_PC_BAND = 1557;
constexpr UINT IDC_PC_MAIN = 1364;
constexpr UINT IDC_PC_SECOND = 1365;
constexpr UINT IDC_PC_PROGRESS = 2011;
constexpr UINT IDC_PC_PRODUCT = 2102;

constexpr UINT WM_PC_MAIN = 0x4DE;
constexpr UINT WM_PC_SECOND = 0x4DF;
constexpr UINT WM_PC_PROGRESS = 0x4E4;

constexpr UINT_PTR kPcTimerSend = 304;
constexpr UINT_PTR kPcTimerTimeout = 111;
constexpr UINT_PTR kPcTimerRepeat = 2000;

// One row of the batch list.
struct tagBatchRow
{
    RAVN5_CHICANG_INDENT row;
    bool bTicked = false;
};

// One close request of the last submit and what became of it.
struct tagCloseWait
{
    DWORD nPosId = 0;
    DWORD nSeq = 0;
    int nState = 1; // 1 waiting, 2 accepted (its order came), 3 closed, 4 refused
    int nCode = 0;
};

class CDlgPingCang : public CDialog
{
public:
    CDlgPingCang();
    ~CDlgPingCang() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // The session was reset: no answer comes any more; the dialog stops
    // waiting and hides.
    void CloseForReset();

    // ---- single mode ----
    // Loads the holding row; nonzero noQuickClose keeps the quick-close mode
    // from sending at once. `price` stands in until a quote arrives.
    void SetPosition(const RAVN5_CHICANG_INDENT* row, int noQuickClose, double price);
    void ShowOnTop();

    // ---- batch mode ----
    void StartBatch(const std::string& product, int buySide);
    void SetBatchSide(bool buy);
    // Selects a product of the list by its name (false: not listed).
    bool SelectBatchProduct(const std::string& product);
    // Ticks or unticks a row (index into the rows of the product and side).
    void ToggleBatchRow(int index);
    void TickAllBatchRows(bool on);
    const std::vector<tagBatchRow>& GetBatchRows() const { return m_rows; }
    void ResetLists();

    // ---- the controller's calls ----
    void OnQuoteUpdate(const tagQuoteSnapshot& quote);
    // The closed position (or a changed one) of a close this dialog sent.
    void OnCloseResult(const RAVN5_CHICANG_INDENT* closed, int code);
    // The close order of one of its requests came (the position follows).
    void OnCloseOrder(const RAVN5_DATA_ORDER& order);
    // The closing deal of one of its positions: the price it closed at and
    // the lots the dealer closed.
    void OnCloseDeal(const RAVN5_DATA_DEAL& deal);
    // A refusal of one of its market-close requests: the controller has
    // already forgotten the refused request number, which tells the row.
    void OnCloseFailure(int code);
    bool WaitsFor(DWORD positionId) const;
    // The success page's price: "@fill" once the closing deal is in, else
    // the price sent, marked as sent.
    CString ClosedPriceText(int digits) const;
    // The success page's lots: the closing deal's once it is in (what the
    // dealer closed), else the lots sent.
    double ClosedLots() const;
    // A single close whose deal has not arrived yet, for this position.
    bool AwaitsClosingDeal(DWORD positionId) const;

    // The position left the store (closed elsewhere) while the form shows it.
    void OnPositionRemoved(const CString& idText);
    void RefreshTexts();
    // The buttons' pictures and colours of the current skin (skin switch).
    void ApplySkin();
    // The product's values again (its symbol was updated).
    void RefreshProduct();

    // ---- buttons ----
    void OnMainButton();
    void OnSecondButton();

    // ---- state, readable by the tests ----
    int m_nState = 0;
    int m_bBatch = 0;
    int m_bResultOk = 1;
    int m_nResultCode = 0;
    int m_bSendPending = 0;
    int m_nTimeoutMs = 60000;
    double m_dExpectedProfit = 0;
    double m_dSentLots = 0;
    double m_dClosedPrice = 0; // price of the closing deal, 0 before it
    int64_t m_nClosedTime = 0; // its time (UTC seconds), 0 before it
    double m_dClosedLots = 0; // its lots, 0 before it
    RAVN5_CHICANG_INDENT m_holding;
    RAVN5_CHICANG_INDENT m_closedPos;
    std::vector<RAVN5_DATA_ORDER> m_sent; // the records of the last submit
    std::vector<tagCloseWait> m_waits;
    tagQuoteSnapshot m_curQuote;
    std::string m_strBatchSymbol;
    int m_bBuySide = 1;
    int m_nSelectedCount = 0;
    double m_dSelectedProfit = 0;
    double m_dBandLow = 0;
    double m_dBandHigh = 0;
    int m_bPriceMoved = 0;
    int m_bPriceUp = 0;
    int m_nHeldArrow = 0; // the arrow the left button holds (repeat timer)

    CTradeEdit2 m_editLots;
    CTradeEdit2 m_editBand;
    CPngButtonEx m_btnMain;
    CPngButtonEx m_btnSecond;
    CPngButtonEx m_btnProgress;
    CComboBox m_comboProduct;

    CString GetButtonText(UINT id) const;

protected:
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnMainMsg(WPARAM, LPARAM);
    LRESULT OnSecondMsg(WPARAM, LPARAM);
    LRESULT OnProgressMsg(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnComboCommand(WPARAM, LPARAM);
    LRESULT OnEditCommand(WPARAM, LPARAM);
    LRESULT OnTradeDataChanged(WPARAM, LPARAM);
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    void TryFinish();
    // The arrows beside the lots and band fields: 101 lots up, 102 lots
    // down, 103 band up, 104 band down; 0 none.
    int HitArrow(CPoint point) const;
    void StepArrow(int hit);
    double ClosedPrice() const;
    // The journal's line of a single close that succeeded.
    void SetCloseJournalLine();
    void SetState(int state);
    void ApplyLayout();
    bool LoadProduct(const std::string& tradeSymbol);
    void RecalcProfit();
    void RecalcBatch();
    void FillBatchRows();
    void SendClose();
    void SendBatch();
    void StartSending();
    void SendNow();
    void Finish(int code);
    void PrefillBand();
    WORD OrderRange(int band) const;
    bool QuickClose() const;
    const tagQuoteSnapshot* QuoteOf(const std::string& symbol) const;
    void Refuse(const CString& text);

    std::shared_ptr<tagTradeProduct> m_product;
    tagOddProductParams m_params;
    bool m_bHasParams = false;
    bool m_bBuyPosition = true;
    int m_nBandMax = 100;
    int64_t m_nSendTicks = 0;
    std::map<std::string, tagQuoteSnapshot> m_quotes;
    std::map<std::string, tagQuoteSnapshot> m_prevQuotes;
    std::vector<tagBatchRow> m_rows;
    std::string m_strBandSymbol;
    CString m_strBandPosition;
};

// The process's one close dialog (created on first use).
CDlgPingCang* GetCloseDialog();
CDlgPingCang* FindCloseDialog();
void DestroyCloseDialog();
