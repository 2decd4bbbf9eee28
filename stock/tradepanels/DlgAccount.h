// The account summary window: the account's figures as a table of five rows
// of two label/value pairs in a small skinned window. One instance for the
// session; it stays hidden until the user opens it and keeps its figures
// current while hidden. Enter and Esc never end it; its close box hides it.
//
// GUI thread only.
#pragma once

#include "grid/GridCtrl.h"
#include "widgets/SkinDialog.h"
#include "win/Gdi.h"
#include "win/Input.h"

constexpr UINT IDD_ACCOUNT_SUMMARY = 1684;
constexpr UINT IDC_ACCOUNT_SUMMARY_GRID = 1806;

class CDlgAccount : public IBaseSkinDialog
{
public:
    CDlgAccount();
    ~CDlgAccount() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void InitGrid();
    void LayoutGrid();
    void UpdateAccountValues();
    void ReloadTexts();
    void ApplySkin();
    // Swallows the Enter key (a key-down of VK_RETURN), nothing else.
    BOOL PreTranslateMessage(MSG* pMsg);

    CGridCtrl m_grid;
    CFont m_fontGrid, m_fontSmall, m_fontBold, m_fontSmall2;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDataUpdate(WPARAM code, LPARAM lParam);
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The program's one window, made on first use (owner: the trading
// controller's window when there is one); shown centred and on top.
CDlgAccount* GetAccountSummaryWindow();
void ShowAccountSummaryWindow();
void DestroyAccountSummaryWindow();
// The controller's refresh after account, symbol and quote changes.
void UpdateAccountSummaryWindow();
void ReloadAccountSummaryTexts();
