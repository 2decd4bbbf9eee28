// The trade disclaimer: shown before a fast trading mode (one-click or
// double-click orders, fast closing) is switched on. Agree ends with IDOK,
// decline (button, Esc, close box) with IDCANCEL. Agreeing with the
// do-not-show-again box checked lets the positions and quick-trade panels
// skip the dialog for the rest of the run (the answer lives in
// CUserUsageHabit and is never written to a file); the trade preferences
// dialog shows it every time. Without a readable page it says so and ends
// declined.
#pragma once

#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/Dialog.h"

constexpr UINT IDD_TRADE_MZSM = 232;
constexpr UINT IDC_MZSM_AGREE = 1001, IDC_MZSM_DISAGREE = 1002;
constexpr UINT WM_MZSM_AGREE = 0x5F5;
constexpr UINT WM_MZSM_DISAGREE = 0x5F6;
constexpr UINT WM_MZSM_CHECK = 0x5F7;

// The one way a window asks before it switches a fast mode on: true when the
// person agrees now, or (unless every time is asked for) agreed earlier in
// this run with "do not show again" ticked. Any other answer leaves the mode.
bool AgreeToTradeDisclaimer(bool bAskEveryTime);

class CDlgTradeMZSM : public CDialog
{
public:
    explicit CDlgTradeMZSM(CWnd* pParent = nullptr);

    // The page of the language kind (1 traditional, 2 English, else
    // simplified Chinese) and skin, relative to the program folder.
    static CString PagePath(int langKind, bool white);

    BOOL OnInitDialog() override;
    void OnOK() override; // Enter: the same as agree
    // Reloads the page for the current language and skin; false when the
    // page is missing, unreadable or holds no text (the dialog then refuses:
    // a person is never asked to agree to an empty page).
    bool LoadPage();

    CString m_strPage; // the page shown (full path)
    // The page's readable text as the body shows it.
    const CString& GetPageText() const { return m_strPageText; }
    CPngButtonEx m_btnAgree;
    CPngButtonEx m_btnDisagree;
    CMySkinCheckBox m_chkNoShow;
    int m_bShowTemplateCheck = 0;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnAgree(WPARAM, LPARAM);
    LRESULT OnDisagree(WPARAM, LPARAM);
    LRESULT OnCheck(WPARAM, LPARAM) { return 1; }
    LRESULT OnLangChanged(WPARAM, LPARAM);
    LRESULT OnNcHitTest(WPARAM, LPARAM) { return HTCAPTION; }
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void RefuseWithoutPage();
    CString m_strPageText; // the page's text, shown in the body
};
