// The account binding dialogs: the real-account dialog asks for the password
// of one real account and binds it (in two account states then the current
// demo account with the same password); the demo-account dialog offers the
// demo accounts that may be bound and confirms the chosen one with a
// password (CDlgConfirmPwd). A successful binding is forwarded to the
// dialog's parent as the binding message it answers with.
//
// The password is a masked edit. It is read when OK is pressed, handed to the
// account logic (which sends it in a POST body only) and never logged; the
// edit and every copy of the dialog's own are emptied when the dialog ends.
#pragma once

#include "login/AccountRecords.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <memory>

constexpr UINT IDD_BIND_REAL_ACCOUNT = 123;
constexpr UINT IDD_BIND_DEMO_ACCOUNT = 124;
constexpr UINT IDD_CONFIRM_PWD = 125;
constexpr UINT IDC_BIND_PASSWORD = 1005;
constexpr UINT IDC_BIND_ERROR = 2062;
constexpr UINT IDC_BIND_CANCEL = 2011;
constexpr UINT WM_BIND_OK = 0x46F;
constexpr UINT WM_BIND_CANCEL = 0x470;
// Radio i of the demo dialog posts 0x644 + i and has the command id 1500 + i.
constexpr UINT WM_BIND_RADIO_FIRST = 0x644;
constexpr UINT IDC_BIND_RADIO_FIRST = 1500;
constexpr int kBindMaxAccounts = 10;

// The masked password edit; it tells its dialog of every change of its text
// (WM_COMMAND with EN_CHANGE).
class CBindPasswordEdit : public CEdit
{
public:
    CBindPasswordEdit() { SetRoutedInput(TRUE); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The skinned look and the password handling the three dialogs share.
class CBindDialogBase : public CDialog
{
public:
    CBindDialogBase(UINT nIDTemplate, CWnd* pParent);
    ~CBindDialogBase() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    const CString& GetPrompt() const { return m_strPrompt; }
    const CString& GetError() const { return m_strError; }
    CEdit& GetPasswordEdit() { return m_edtPassword; }
    // The error line's text as shown.
    CString GetErrorLine() const;

    // The text `id` of the text service with its placeholders ("%s" or "%d")
    // replaced, in order, by the accounts as they stand.
    static CString FormatAccountText(UINT id, const CString& first, const CString& second = CString());

    CString m_strPrompt;
    CString m_strError;

protected:
    // Caption, the buttons, and with a password the edit and the error line;
    // sized, laid out and centred on the parent.
    void InitLook(bool withPassword, int width, int height);
    virtual void OnBindOk() = 0;
    // A binding answer (0x14CD or 0x14CE) and the record the logic posted
    // (null when none or not the logic's).
    virtual void OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record) = 0;
    virtual void LayoutControls(int W, int H);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void ShowError(const CString& text);
    // The edit's text without leading and trailing blanks.
    CString ReadPassword() const;
    // After a refusal: the whole password selected and focused, so that
    // typing replaces it.
    void SelectPasswordForRetry();
    // The trimmed password into `password`; when it is empty the error line
    // asks for one and the answer is false.
    bool TakePassword(CString& password);
    // A refused binding: the account service's reason (a general failure
    // without a record) in the error line and the password ready for retry.
    void ShowRefusal(const tagBindResult* record);
    // A copy of a successful answer to the parent window, posted as the
    // account logic posts it.
    void ForwardToParent(UINT message, const tagBindResult& record);
    // Empties the edit and the dialog's copies of the password.
    virtual void ForgetPassword();
    static bool IsTwoStepState(int state) { return state == 4103 || state == 4110; }
    // The states in which the real account is bound before the demo account.
    static bool IsRealFirstState(int state) { return state == 4102 || IsTwoStepState(state); }

    CPngButtonEx m_btnOk, m_btnCancel;
    CRect m_rcPrompt;
    CFont m_font;
    CBindPasswordEdit m_edtPassword;
    CStatic m_stcError;
    bool m_bWithPassword = false;
    DECLARE_MESSAGE_MAP()
};

class CDlgBindRealAccount : public CBindDialogBase
{
public:
    explicit CDlgBindRealAccount(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void SetPrompt();

    int m_nState = 0;
    CString m_strRealAccount;
    CString m_strOpenerText;
    CString m_strDemoAccount;
    tagLinkedAccount m_account;

protected:
    void OnBindOk() override;
    void OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record) override;
    void ForgetPassword() override;

private:
    // The real account is bound: a further OK binds only the demo account.
    bool m_bRealBound = false;
    CString m_strPassword;
};

class CDLgBindDemoAccount : public CBindDialogBase
{
public:
    explicit CDLgBindDemoAccount(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetDemoAccounts(const LinkedAccountList& accounts);
    // The number of the first checked account, empty when none.
    CString GetSelectedAccount() const;
    CMySkinRadioButton* GetRadio(int i) { return i >= 0 && i < kBindMaxAccounts ? m_rdoAccounts[i].get() : nullptr; }
    void SelectRadio(int i);

    int m_nState = 0;
    CString m_strLoginAccount;
    int m_nCount = 1;
    LinkedAccountList m_lstAccounts;

protected:
    void OnBindOk() override;
    void OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record) override;
    void LayoutControls(int W, int H) override;

private:
    std::unique_ptr<CMySkinRadioButton> m_rdoAccounts[kBindMaxAccounts];
};

// Runs a binding dialog modally; tests replace the runner to see the dialog
// as it is about to run and answer for it (as the confirm dialog's runner).
using BindDialogRunner = INT_PTR (*)(CBindDialogBase& dlg);
void SetBindDialogRunner(BindDialogRunner runner);
INT_PTR RunBindDialog(CBindDialogBase& dlg);
