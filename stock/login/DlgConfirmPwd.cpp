/*
 * Collects a password, hands it with an account to CRealDemoLogic and acts on the answer that
 * comes back to this window. OnBindOk chooses the first request; OnBindAnswer either shows a
 * refusal, sends the demo request that completes a two-step binding, or forwards the record and
 * ends. Both accounts have to be set before SetPromptMode, which formats them into the prompt at
 * once.
 */
#include "login/DlgConfirmPwd.h"

#include "core/StringConv.h"
#include "login/RealDemoLogic.h"

namespace {

// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
ConfirmPwdRunner g_confirmRunner = nullptr;

} // namespace

void SetConfirmPwdRunner(ConfirmPwdRunner runner) { g_confirmRunner = runner; }

INT_PTR RunConfirmPwd(CDlgConfirmPwd& dlg) { return g_confirmRunner ? g_confirmRunner(dlg) : dlg.DoModal(); }

CDlgConfirmPwd::CDlgConfirmPwd(CWnd* pParent) : CBindDialogBase(IDD_CONFIRM_PWD, pParent) {}

BOOL CDlgConfirmPwd::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitLook(true, 320, 240);
    return TRUE;
}

// A mode outside 0 to 2 leaves the prompt as it was.
void CDlgConfirmPwd::SetPromptMode(int mode)
{
    switch (mode) {
    case 0: m_strPrompt = FormatAccountText(64642, m_strLoginAccount, m_strBindAccount); break;
    case 1: m_strPrompt = FormatAccountText(64696, m_strLoginAccount); break;
    case 2: m_strPrompt = FormatAccountText(64693, m_strBindAccount); break;
    default: break;
    }
}

void CDlgConfirmPwd::ForgetPassword()
{
    m_strPassword.Empty();
    CBindDialogBase::ForgetPassword();
}

void CDlgConfirmPwd::OnBindOk()
{
    if (!TakePassword(m_strPassword)) return;
    ShowError(CString());
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    // After the real step of a two-step binding succeeded, a retry binds
    // only the demo account.
    if ((m_bBindRealFirst == 0 && !IsRealFirstState(m_nState)) || m_bRealBound)
        logic->StartBindCustomer(0, m_strBindAccount, m_strPassword, GetSafeHwnd());
    else
        logic->StartBindCustomer(1, m_strLoginAccount, m_strPassword, GetSafeHwnd());
}

void CDlgConfirmPwd::OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record)
{
    if (result != 0) {
        ShowRefusal(record.get());
        return;
    }
    // With m_bRealMode 1, state 4102 ends with the real answer while 4103 and 4110 go on to the
    // demo account; in the other modes 4102 goes on as well.
    const bool twoStep = m_bRealMode == 1 ? IsTwoStepState(m_nState) : IsRealFirstState(m_nState);
    if (message == WM_BIND_REAL_RESULT && twoStep) {
        m_bRealBound = true;
        // The second request needs no new input, because m_strPassword still holds what OnBindOk
        // took from the edit.
        CRealDemoLogic::GetInstance()->StartBindCustomer(0, m_strBindAccount, m_strPassword, GetSafeHwnd());
        return;
    }
    if (record) {
        record->strAccount = CStringToAnsi(m_bRealMode == 1 ? m_strLoginAccount : m_strBindAccount);
        record->bReal = m_bRealMode == 1 ? 1 : 0;
        ForwardToParent(message, *record);
    }
    OnOK();
}
