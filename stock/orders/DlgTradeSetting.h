// The account's trade preferences: the trade mode (orders through the ticket,
// one-click, double-click), the close mode and the default lots (the last
// traded lots or a fixed number). The settings (CTradeSettings) and the account's
// "TradeSetting.ini" change only at OK; switching a fast mode on asks for the
// trade disclaimer first. Two pages under a tab bar: modes, and lots.
#pragma once

#include "widgets/OwnerButtons.h"
#include "widgets/SkinControls.h"
#include "widgets/TabCtlBarEx.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"

constexpr UINT IDD_TRADE_SETTING = 1701;
constexpr UINT IDC_TS_TABBAR = 12001;
constexpr UINT IDC_TS_OK = 4058;
constexpr UINT IDC_TS_CANCEL = 4059;
constexpr UINT IDC_TS_DEFAULTS = 4060;
constexpr UINT IDC_TS_MODE0 = 4053;
constexpr UINT IDC_TS_MODE1 = 4054;
constexpr UINT IDC_TS_MODE2 = 4055;
constexpr UINT IDC_TS_CLOSE0 = 891;
constexpr UINT IDC_TS_CLOSE1 = 892;
constexpr UINT IDC_TS_LOTS_FIXED = 4056;
constexpr UINT IDC_TS_LOTS_LAST = 14055; // the last-traded radio (its own id in this window)
constexpr UINT IDC_TS_LOTS = 4057;
constexpr UINT WM_TS_TAB = 0x402;
constexpr UINT WM_TS_OK = 0x46F;
constexpr UINT WM_TS_CANCEL = 0x470;
constexpr UINT WM_TS_PAGE1 = 0x471;
constexpr UINT WM_TS_PAGE2 = 0x472;
constexpr UINT WM_TS_DEFAULTS = 0x473;

// Runs the preferences window modally over the trade dialogs' owner.
void RunTradeSettingDialog();
// At a reset of the trading session: the account's file into the store; a
// missing file is written with the defaults.
void ReloadTradeSettingAtReset();

class CDlgTradeSetting : public CDialog
{
public:
    explicit CDlgTradeSetting(CWnd* pParent = nullptr);

    // At every reset of the trading session: the account's file into the
    // store and the pages; a missing file is created with the defaults.
    void ReloadTradeSetting();

    // Page 1.
    void SetModes(int tradeMode, int closeMode);
    int GetTradeModeChoice() const;
    int GetCloseModeChoice() const;
    // Page 2. GetLots: false when fixed lots are chosen and the text is empty,
    // not a number, or not above 0 (the user told).
    void SetLots(bool fixedOn, double lots);
    bool GetLots(bool& fixedOn, double& lots);
    void FillLotChoices();
    void ShowPage(int page);

    BOOL OnInitDialog() override;
    void OnOK() override {} // Enter stores nothing
    void OnCancel() override; // Esc

    CTabCtlBarEx m_tabBar;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
    CSkinButton m_btnDefaults;
    // Owner-drawn radios: the dialog paints their texts beside them.
    CRadioEx m_radioMode[3];
    CRadioEx m_radioClose[2];
    CRadioEx m_radioFixed;
    CRadioEx m_radioLast;
    CComboBox m_comboLots;
    int m_nCurPage = 1;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnTab(WPARAM w, LPARAM);
    LRESULT OnOkMsg(WPARAM, LPARAM);
    LRESULT OnCancelMsg(WPARAM, LPARAM);
    LRESULT OnDefaultsMsg(WPARAM, LPARAM);
    LRESULT OnPage1(WPARAM, LPARAM);
    LRESULT OnPage2(WPARAM, LPARAM);
    // A radio's click (WM_COMMAND with its id): its group keeps only it checked.
    void OnRadio(UINT id);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void CheckOnly(CRadioEx* group, int count, int index);
    void StyleRadio(CRadioEx& radio);
};

// Opens the account's trade preferences (modal); the trade menu's entry.
void OpenTradePreferences(CWnd* pParent = nullptr);
