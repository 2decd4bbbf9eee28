// The one-click panel: carries a one-click market order from its start to
// its result. It shows the order being submitted, sends it after the user's
// order delay (one send per start), waits at most 60 seconds and then shows
// the new position, the failure reason or the time-out explanation. It stays
// on screen until the user presses its button.
#pragma once

#include "orders/DlgOdd.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"

constexpr UINT IDD_FLASH_TRADE = 504;
constexpr UINT IDC_FLASH_BUTTON = 4058;
constexpr UINT WM_FLASH_BUTTON = 0x46F;
constexpr UINT_PTR kFlashTimerSend = 204;
constexpr UINT_PTR kFlashTimerTimeout = 100;

class CDlgFlashTradeShow : public CDialog
{
public:
    CDlgFlashTradeShow();

    // 1 when the order was taken; 0 when it was refused: while an order is
    // in progress (it may already have been sent, so it is never replaced;
    // the panel comes to the top), or lots off the product's minimum,
    // maximum or step (the user is told).
    int StartOrder(const RAVN5_DATA_ORDER& order);
    // The end of the order: code 0 with the new position's row, a server
    // code without one, -2 for the time-out.
    void OnDealResult(const RAVN5_CHICANG_INDENT* row, int code);
    // The order reply for this panel's request: remembers the order id whose
    // position ends the wait.
    void OnOrderReply(const RAVN5_DATA_ORDER& order);
    bool WaitsFor(DWORD id) const;
    void ResetTexts();
    void ApplySkin();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The session was reset: no answer comes any more; the panel forgets its
    // request, is free again and hides.
    void CloseForReset();

    tagChiCangItem m_position;
    RAVN5_DATA_ORDER m_orderCaller;
    RAVN5_DATA_ORDER m_orderShown;
    RAVN5_DATA_ORDER m_orderSent;
    CPngButtonEx m_btnSubmit;
    int m_bSuccess = 0;
    int m_nResult = 0;
    int m_bSendPending = 0;
    int m_bSent = 0; // the order left (a new start must not replace it)
    int64_t m_nStartTicks = 0;
    int64_t m_nNowTicks = 0;
    int m_nDigits = 2;
    int m_bBusy = 1;
    DWORD m_nWaitOrderId = 0;
    UINT m_nTimeoutMs = 60000;
    static int s_nFrame;

    CString GetButtonText() const { return m_btnSubmit.GetWindowTextString(); }
    // The busy page's order line: side, lots, product, price.
    CString OrderLine(BYTE dr, double lots, const CString& name, double price) const;

protected:
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnButton(WPARAM, LPARAM);
    LRESULT OnData(WPARAM, LPARAM) { return 0; }
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    void SendNow();
};

// The panel of the process (created hidden on first use).
CDlgFlashTradeShow* GetFlashTradePanel();
CDlgFlashTradeShow* FindFlashTradePanel();
void DestroyFlashTradePanel();
// The trade windows' one-click entries (COrderWindows forwards here).
bool FlashPanelSendOrder(const RAVN5_DATA_ORDER& order);
bool FlashPanelWaitsFor(DWORD id);
bool FlashPanelIsVisible();
void FlashPanelOnOrderResult(const RAVN5_DATA_ORDER& order, int result);
void FlashPanelOnPositionResult(const RAVN5_CHICANG_INDENT& row, int result);
void FlashPanelOnFailure(DWORD ret);
