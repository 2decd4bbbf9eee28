// The stop-loss and take-profit dialog: one modeless window per process in
// which the user sets, changes or removes the stop loss and the take profit
// of one open position. Levels are typed as prices; each has its allowed
// interval around the position's close price, a limit text, a proposal when
// its box is ticked and the profit the position would make there.
//
// States: 0 form, 1 sending, 2 result shown. An answer is taken only for the
// dialog's own position and its own latest request; starting a new request
// forgets the previous one, so its late answer finds nobody waiting.
#pragma once

#include "orders/CloseRules.h"
#include "orders/OrderRules.h"
#include "orders/TradeEdit.h"
#include "tradesession/QuoteSnapshot.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/Dialog.h"

#include <map>
#include <memory>
#include <string>

struct tagTradeProduct;

constexpr UINT IDD_DLG_STOPS = 466;
constexpr UINT IDC_SL_EDIT = 4050;
constexpr UINT IDC_TP_EDIT = 4051;
constexpr UINT IDC_SL_SUBMIT = 1001;
constexpr UINT IDC_SL_CANCEL = 1002;
constexpr UINT IDC_SL_RESULT = 1003;
constexpr UINT IDC_SL_BOX = 1005;
constexpr UINT IDC_TP_BOX = 1006;

constexpr UINT WM_SL_SUBMIT = 0x46F;
constexpr UINT WM_SL_CANCEL = 0x470;
constexpr UINT WM_SL_BOX = 0x473;
constexpr UINT WM_TP_BOX = 0x474;
constexpr UINT WM_SL_RESULT = 0x475;

constexpr UINT_PTR kSlTimerTimeout = 6001;
constexpr UINT_PTR kSlTimerProgress = 6002;
constexpr UINT_PTR kSlTimerArrow = 2000; // repeats an arrow while it is held

class CDlgSettingStopLoseWin : public CDialog
{
public:
    CDlgSettingStopLoseWin();
    ~CDlgSettingStopLoseWin() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // The session was reset: no answer comes any more; the dialog stops
    // waiting and hides.
    void CloseForReset();

    // mode -1: the row's own levels; 1 / 2: the row carries a dragged stop
    // loss / take profit.
    void SetPosition(const RAVN5_CHICANG_INDENT& row, int mode);
    void ResetInputs(int mode);
    void OnQuoteUpdate(const tagQuoteSnapshot& quote);

    // The boxes: ticking proposes the nearest allowed level.
    void SetStopLossBox(bool on);
    void SetTakeProfitBox(bool on);
    void OnSubmit();
    // The answer: the position (or null) and the result code (0 success,
    // -2 time-out). Taken only for the dialog's own position and request.
    void OnSetResult(const RAVN5_CHICANG_INDENT* row, int code);
    // A refusal of a stops request.
    void OnSetFailure(int code);
    // The position went (closed): the form is hidden unless it waits.
    void OnPositionRemoved(const CString& idText);
    bool WaitsFor(DWORD positionId) const;
    void RefreshTexts();
    // The buttons' pictures and colours of the current skin (skin switch).
    void ApplySkin();
    // One step of a level up or down by the product's point; only while its
    // box is ticked.
    void StepLevel(bool stopLoss, bool up);
    // The arrows beside the edits: 201/202 stop loss up/down, 203/204 take
    // profit up/down; 0 elsewhere.
    int HitArrow(CPoint point) const;
    // A click on the greyed edit of a switched-off level: switches it on.
    bool TakeClickOnSwitchedOffLevel(CPoint point);
    int m_nHeldArrow = 0;

    // 1 when the level lies outside its allowed interval (0 also without a
    // product); `text` gets the message with the interval.
    int CheckLevelRange(CString* text, bool stopLoss, double level) const;
    // Whether an edit's text is drawn red (outside its interval).
    bool IsLevelRed(bool stopLoss) const;
    void Recalc();

    // ---- state, readable by the tests ----
    int m_nState = 0;
    int m_nResultCode = 0;
    int m_bStopLoss = 0;
    int m_bTakeProfit = 0;
    int m_nTimeoutMs = 60000;
    DWORD m_nSeq = 0;
    RAVN5_CHICANG_INDENT m_holding;
    _st_Data2_Pos m_sentPos;
    RAVN5_CHICANG_INDENT m_resultPos;
    double m_dOrigStopLoss = 0;
    double m_dOrigTakeProfit = 0;
    tagStopBands m_bands;
    CString m_strSlLimit, m_strTpLimit;
    double m_dSlProfit = 0, m_dTpProfit = 0;
    CString m_strSlProfit, m_strTpProfit;
    CString m_strPlaceholder;
    tagQuoteSnapshot m_curQuote;

    CTradeEdit2 m_editStopLoss;
    CTradeEdit2 m_editTakeProfit;
    CPngButtonEx m_btnSubmit;
    CPngButtonEx m_btnCancel;
    CPngButtonEx m_btnResult;
    CMySkinCheckBox m_chkStopLoss;
    CMySkinCheckBox m_chkTakeProfit;

    CString GetButtonText(UINT id) const;

protected:
    void OnTimer(UINT_PTR id);
    void OnPaint();
    // Places the levels' boxes and edits at their fixed places and centres
    // the buttons 43 pixels above the bottom edge, whatever the size.
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSubmitMsg(WPARAM, LPARAM);
    LRESULT OnCancelMsg(WPARAM, LPARAM);
    LRESULT OnResultMsg(WPARAM, LPARAM);
    LRESULT OnSlBoxMsg(WPARAM, LPARAM);
    LRESULT OnTpBoxMsg(WPARAM, LPARAM);
    LRESULT OnEditCommand(WPARAM, LPARAM);
    LRESULT OnTradeDataChanged(WPARAM, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool LoadProduct();
    void CheckAnswered();
    void FillLevels(double sl, double tp);
    void SetLayout(int state);
    void UpdateButtons();
    double CloseReference() const;
    // A level box's text read by the trade dialogs' one rule; EditLevel is
    // 0 for anything but a level.
    EStopText ReadLevel(const CEdit& e, double& level) const;
    double EditLevel(const CEdit& e) const;
    bool EditHasLevel(const CEdit& e) const;

    std::shared_ptr<tagTradeProduct> m_product;
    tagOddProductParams m_params;
    std::map<std::string, tagQuoteSnapshot> m_quotes;
};

CDlgSettingStopLoseWin* GetStopsDialog();
CDlgSettingStopLoseWin* FindStopsDialog();
void DestroyStopsDialog();
