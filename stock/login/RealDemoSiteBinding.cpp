// The account switching's binding dialogs as the program shows them.
#include "login/RealDemoSite.h"

#include "login/BindDialogs.h"
#include "login/DlgConfirmPwd.h"
#include "win/Window.h"

namespace {
// The dialogs' parent: the window the switching answers go to.
CWnd* BindingParent(const CRealDemoSite& site) { return CWnd::FromHandle(site.ReplyWindow()); }
} // namespace

// The phone and password are not used. The current login is entered as the demo side of the
// binding, so the call belongs to a demo session.
void CRealDemoSite::ShowBindRealDialog(const CString&, const CString&, const tagLinkedAccount& linked, int result)
{
    CDlgBindRealAccount dlg(BindingParent(*this));
    dlg.m_nState = result;
    dlg.m_strRealAccount = CString(linked.strCustomerNumber);
    dlg.m_strDemoAccount = CurrentAccount();
    dlg.m_account = linked;
    dlg.SetPrompt();
    RunBindDialog(dlg);
}

int CRealDemoSite::ConfirmPassword(const CString& prompt, const CString& loginAccount, const CString& bindAccount)
{
    CDlgConfirmPwd dlg(BindingParent(*this));
    dlg.SetLoginAccount(loginAccount);
    dlg.SetBindAccount(bindAccount);
    dlg.m_strPrompt = prompt;
    // State and mode come from the flows' members, not from the parameters, so the flows must set
    // both before they call this.
    dlg.m_nState = m_flows.m_nConfirmState;
    dlg.m_bRealMode = m_flows.m_bConfirmReal ? 1 : 0;
    dlg.m_bBindRealFirst = m_flows.m_bConfirmReal ? 1 : 0;
    // Closing the box in any way but OK counts as not confirmed.
    return RunConfirmPwd(dlg) == IDOK ? 1 : 0;
}

void CRealDemoSite::ShowBindDemoDialog(const LinkedAccountList& demos, const CString& currentAccount)
{
    // The dialog can be a local because RunBindDialog is modal and returns after it has closed.
    CDLgBindDemoAccount dlg(BindingParent(*this));
    dlg.m_strLoginAccount = currentAccount;
    dlg.SetDemoAccounts(demos);
    RunBindDialog(dlg);
}
