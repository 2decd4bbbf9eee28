// The program's side of the real and demo account switching: the account
// logic's requests and answers, the trading controller's window as the
// answers' receiver, the trade windows' boxes and the desktop's URL opener.
// One instance lives for the program's run; it is the installed
// IAccountSwitchFlows of the controller and the top bar.
#pragma once

#include "login/RealDemoSwitch.h"
#include "tradesession/AccountSwitchFlows.h"

class CRealDemoSite : public IRealDemoSwitchSite, public IAccountSwitchFlows
{
public:
    CRealDemoSite();
    ~CRealDemoSite() override;

    // ---- IAccountSwitchFlows ----
    void SwitchDemoToReal() override { m_flows.switchdemo2real(); }
    void SwitchRealToDemo() override { m_flows.switchreal2demo(); }
    void RegisterRealAccount() override { m_flows.toolbarClickRegisterRealAccount(); }
    bool OnAccountAnswer(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- IRealDemoSwitchSite ----
    CString CurrentAccount() const override;
    CString CurrentPassword() const override;
    CString UserPhone() const override;
    HWND ReplyWindow() const override;
    void ShowWaitBox() override;
    void HideWaitBox() override;
    int ShowMessageBox(const CString& text, UINT style) override;
    int Ask(const CString& text, const CString& caption, UINT style) override;
    void SwitchLoginEx(bool real, const CString& account, const CString& password) override;
    void LogoutAndReLogin() override;
    void OpenUrl(const CString& url) override;
    void StartDownload(const CString& url, UINT message, int queryType) override;
    void StartPhoneQuery(const CString& phone, const CString& password, int queryType) override;
    CString BuildLoginUrl(const CString& account, const CString& password) override;
    CString LogicPhone() const override;
    CString BuildRegisterQuery(const CString& phone, const CString& uuid) override;
    void StartNewDemoAccount(const CString& uuid) override;
    void StartBindCustomer(const CString& account, const CString& password) override;
    // The binding dialogs and the password confirmation, modal over the
    // trading controller's window, which receives their successful answers
    // (RealDemoSiteBinding.cpp).
    void ShowBindRealDialog(const CString& phone, const CString& password, const tagLinkedAccount& linked,
                            int result) override;
    int ConfirmPassword(const CString& prompt, const CString& loginAccount, const CString& bindAccount) override;
    void ShowBindDemoDialog(const LinkedAccountList& demos, const CString& currentAccount) override;

    CRealDemoSwitch& Flows() { return m_flows; }

private:
    CRealDemoSwitch m_flows{*this};
};
