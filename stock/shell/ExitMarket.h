// The exit confirmation: a small skinned dialog that asks whether to quit,
// with a confirm and a cancel button. IDOK when confirmed.
#pragma once

#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

namespace Gdiplus {
class Image;
}

constexpr UINT IDD_EXIT_MARKET = 322;
constexpr UINT WM_EXIT_CONFIRM = 0x46F;
constexpr UINT WM_EXIT_CANCEL = 0x470;

class CExitMarket : public CDialog
{
public:
    explicit CExitMarket(CWnd* pParent = nullptr);
    ~CExitMarket() override;
    BOOL OnInitDialog() override;

    // The dialog in a modal run (null otherwise), for tests.
    static CExitMarket* GetRunning();
    INT_PTR DoModal() override;

    CFont m_font14, m_font13;
    CPngButtonEx m_btnOk, m_btnCancel;
    Gdiplus::Image* m_pPicture = nullptr;

protected:
    void OnPaint();
    LRESULT OnConfirm(WPARAM, LPARAM);
    LRESULT OnCancelButton(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// Tests: answers the confirmation (IDOK or another result) instead of
// running the dialog.
void SetExitConfirmHook(int (*hook)());
// Runs the confirmation with that parent: the hook's answer, else the dialog's.
int AskExitConfirmation(CWnd* pParent);
