// The confirm-password dialog: asks for the password of a trading account
// and binds one account, or a real account and then a demo account, to the
// mobile user of the account centre. The last successful binding is
// forwarded to the parent, which then owns the copy; a refusal stays in the
// error line for another try.
#pragma once

#include "login/BindDialogs.h"

class CDlgConfirmPwd : public CBindDialogBase
{
public:
    explicit CDlgConfirmPwd(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void SetBindAccount(const CString& account) { m_strBindAccount = account; }
    void SetLoginAccount(const CString& account) { m_strLoginAccount = account; }
    void SetPromptMode(int mode);

    int m_nState = 0;
    CString m_strPassword;
    CString m_strBindAccount;
    CString m_strLoginAccount;
    int m_bBindRealFirst = 0;
    int m_bRealMode = 0;

protected:
    void OnBindOk() override;
    void OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record) override;
    void ForgetPassword() override;

private:
    // The real step of a two-step binding succeeded: a further OK binds only
    // the demo account.
    bool m_bRealBound = false;
};

// Runs a confirm dialog modally; tests replace the runner to see the dialog
// as it is about to run and answer for it.
using ConfirmPwdRunner = INT_PTR (*)(CDlgConfirmPwd& dlg);
void SetConfirmPwdRunner(ConfirmPwdRunner runner);
INT_PTR RunConfirmPwd(CDlgConfirmPwd& dlg);
