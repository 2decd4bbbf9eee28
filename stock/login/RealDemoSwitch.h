// Real and demo account switching, controller side: the flows that start a
// request of the account logic (demo to real, real to demo, registering a
// real account) and the handling of their answers, which end in a switch of
// the trade login, a question, a web page or a message box. GUI thread.
//
// Neither the account nor the password nor an answer of the account centre
// is written to the log; the configuration-centre request carries them in
// its POST body only (the account logic sends the query part as the body).
#pragma once

#include "login/AccountRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <string>

// Reply messages of the configuration-centre download.
constexpr UINT WM_REALDEMO_DEMO2REAL = 0x2215;
constexpr UINT WM_REALDEMO_REAL2DEMO = 0x2216;
constexpr UINT WM_REALDEMO_REGISTER = 0x2218;

// What the flows need of the program around them.
class IRealDemoSwitchSite
{
public:
    virtual ~IRealDemoSwitchSite() = default;
    virtual CString CurrentAccount() const = 0;
    virtual CString CurrentPassword() const = 0;
    virtual CString UserPhone() const = 0;
    virtual HWND ReplyWindow() const = 0;
    virtual void ShowWaitBox() = 0;
    virtual void HideWaitBox() = 0;
    // A skinned box; 1 when answered with OK.
    virtual int ShowMessageBox(const CString& text, UINT style) = 0;
    virtual void SwitchLoginEx(bool real, const CString& account, const CString& password) = 0;
    virtual void LogoutAndReLogin() = 0;
    virtual void OpenUrl(const CString& url) = 0;
    // The account logic's requests.
    virtual void StartDownload(const CString& url, UINT message, int queryType) = 0;
    virtual void StartPhoneQuery(const CString& phone, const CString& password, int queryType) = 0;
    virtual CString BuildLoginUrl(const CString& account, const CString& password) = 0;
    // The phone number the account logic holds; the registration query it
    // builds ("86" + phone, uuid, the current account, the company id).
    virtual CString LogicPhone() const = 0;
    virtual CString BuildRegisterQuery(const CString& phone, const CString& uuid) = 0;
    // A question with a caption; 1 when answered with OK.
    virtual int Ask(const CString& text, const CString& caption, UINT style) = 0;
    // The bind-real-account dialog and the password confirmation (modal;
    // the confirmation returns 1 when it ended with OK).
    virtual void ShowBindRealDialog(const CString& phone, const CString& password, const tagLinkedAccount& linked,
                                    int result) = 0;
    virtual int ConfirmPassword(const CString& prompt, const CString& loginAccount, const CString& bindAccount) = 0;
    // The bind-demo-account dialog (modal) with the linked demo accounts.
    virtual void ShowBindDemoDialog(const LinkedAccountList& demos, const CString& currentAccount) = 0;
    // The account logic's new demo account for the uuid and the current
    // account (answered by 0x7F2) and its bind thread for the current
    // account and password (answered by 0x14CD or 0x14CE).
    virtual void StartNewDemoAccount(const CString& uuid) = 0;
    virtual void StartBindCustomer(const CString& account, const CString& password) = 0;
};

class CRealDemoSwitch
{
public:
    explicit CRealDemoSwitch(IRealDemoSwitchSite& site) : m_site(site) {}

    void toolbarClickRegisterRealAccount();
    void switchdemo2real();
    void switchreal2demo();
    void querybindaccount(const CString& phone, const CString& password, int queryType);

    // Answers (the handler owns and frees the record).
    void _handlerloginconfigcenterresult(tagDownloadResult* reply, UINT message, int queryType);
    void handlernewdemo(tagNewDemoResult* reply);
    // The real-account query (demo to real, 0x7F0).
    void handlerswitchdemo2real(tagPhoneQueryResult* reply);
    // The demo-account query (real to demo, 0x7F1).
    void handlerswitchreal2demo(tagDemoQueryResult* reply);
    // The binding candidates (query types 3 and 4, 0x2217).
    void BindCustomer(tagPhoneQueryResult* reply);
    // The bind thread's answer (0x14CD bound, 0x14CE not bound).
    void OnBindAnswer(UINT message, tagBindResult* reply);
    void _HandlerNoRealAccount(const CString& phone, const CString& uuid, int promptMode);
    bool IsWaitingForBind() const { return m_bPendingNoRealAccount; }
    // The password confirmation being asked: the account state code of the
    // centre's answer and whether the real account is the one logged into.
    int m_nConfirmState = 0;
    bool m_bConfirmReal = false;

private:
    void StartCenterDownload(UINT message, int queryType);
    // `state` is the answer's account state code (what the phone user has
    // bound and may bind), never the request's own result, which is 0 for
    // every answer that arrived.
    void ConfirmPassword(UINT textId, int state, const CString& loginAccount, const CString& bindAccount);
    // The login of an account the centre matched with the password (account
    // states 4114 and 4108: both environments bound), else the password
    // confirmation of that account and the current one.
    void LoginOrConfirm(bool real, bool matched, int state, const CString& account, const CString& password);
    // A query that failed over HTTP: the wait box ends and the account
    // centre's code and message, or the raw answer that was not JSON, or the
    // code alone are shown. False when the query did not fail so.
    bool ShowQueryFailure(const std::string& httpError, const std::string& code, const std::string& message);
    IRealDemoSwitchSite& m_site;
    // A bind request for an account without a real one is out: a refusal
    // leads to the registration page (with the prompt mode of its query).
    bool m_bPendingNoRealAccount = false;
    int m_nStoredPromptMode = 0;
};
