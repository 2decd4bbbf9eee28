// The process-wide account logic: links a mobile user of the dealer's account
// centre with trading accounts of the real and the demo environment. It runs
// the phone login and the phone-account queries, binds a trading account to
// the phone user, opens demo accounts, asks an account's activation time,
// downloads account-centre answers and builds the account centre's login
// address.
//
// Every request runs on a short-lived worker that gets its own copy of what
// it sends. The worker never touches this object: it posts what it got to the
// logic's message window, and the GUI thread takes the reply over (lists,
// error members) and builds the answer record. So the object changes only on
// the GUI thread, and two requests cannot mix their results. Answers reach
// their receivers as heap records (AccountRecords.h) through the registered
// callbacks, or as posted messages; the receiver deletes them.
#pragma once

#include "login/AccountCentre.h"
#include "login/AccountRecords.h"
#include "win/CString.h"

#include <memory>
#include <string>

class CRealDemoLogicWnd;
struct tagAccountJob;

class CRealDemoLogic
{
public:
    // GUI thread: the first call creates the object.
    static CRealDemoLogic* GetInstance();
    // Deletes the object (at exit, and between tests). Answers still under
    // way are dropped.
    static void DestroyInstance();

    CRealDemoLogic(const CRealDemoLogic&) = delete;
    CRealDemoLogic& operator=(const CRealDemoLogic&) = delete;

    // ---- input checks ----
    // Exactly 11 characters, the first '1'.
    static bool IsPhoneNumber(const CString& text);
    // False only for 8 or 9 characters not beginning with "51".
    static bool IsAccountNumber(const CString& text);

    // ---- requests (GUI thread) ----
    void StartPhoneLogin(const CString& phone, const CString& password, HWND hWnd);
    int StartPhoneQuery(const CString& phone, const CString& password, int queryType, HWND cookie);
    int StartNewDemoAccount(const CString& uuid, const CString& login, const CString& mobile);
    void StartBindCustomer(int real, const CString& customerNumber, const CString& password, HWND hWnd);
    void StartDownload(const CString& url, HWND hWnd, UINT message, int queryType);
    // Asks the account centre on a worker; its answer (OnActivateTimeReply)
    // sets m_bActivated and the configuration's product type.
    void CheckAccountActivateTime();
    // Requests started whose answers have not come back yet: their workers
    // may still be reading the program folder and the text tables (tests
    // wait for none before they tear those down).
    int GetRequestsUnderWay() const { return m_nRequestsUnderWay; }
    // The account centre's login address for the account.
    CString generanalloginconfigcenterurl(const CString& account, const CString& password, int real);

    // ---- current login ----
    void SetLoginInfo(const CString& phone, const CString& account, const CString& password, int real, int byPhone);
    void SetLoginMode(int mode, const CString& text);
    void SetCompanyId(int companyId) { m_nCompanyId = companyId; }
    CString GetPhoneNumber() const { return m_strPhone; }
    CString GetLoginAccount() const { return m_strAccount; }
    CString GetLoginPassword() const { return m_strPassword; }
    int IsLoginReal() const { return m_bLoginReal; }
    int IsPhoneLogin() const { return m_bPhoneLogin; }
    CString GetQueryPhone() const { return m_strQueryPhone; }

    // ---- state and texts ----
    int EvaluateAccountState();
    static CString FormatCenterErrorText(const std::string& code, const std::string& message);
    static CString GetRealDemoErrorText(const std::string& code, const std::string& message);

    // ---- answer delivery ----
    // The callbacks get the cookie window of the last StartPhoneQuery and the
    // record; they run on the GUI thread and only post it on.
    using PhoneLoginCallback = void (*)(HWND cookie, tagPhoneLoginResult* record);
    using PhoneQueryCallback = void (*)(HWND cookie, tagPhoneQueryResult* record);
    using DemoQueryCallback = void (*)(HWND cookie, tagDemoQueryResult* record);
    using NewDemoCallback = void (*)(HWND cookie, tagNewDemoResult* record);
    void SetPhoneLoginCallback(PhoneLoginCallback fn) { m_pfnPhoneLogin = fn; }
    void SetRealQueryCallback(PhoneQueryCallback fn) { m_pfnRealQuery = fn; }
    void SetDemoQueryCallback(DemoQueryCallback fn) { m_pfnDemoQuery = fn; }
    void SetNewDemoCallback(NewDemoCallback fn) { m_pfnNewDemo = fn; }
    void SetBindCandidatesCallback(PhoneQueryCallback fn) { m_pfnBindCandidates = fn; }

    // ---- members read and written by the login flow and the trading controller ----
    int m_bRealBindStarted = 0;
    int m_bBindStarted = 0;
    int m_bSwitchAfterBind = 0;
    int m_nSwitchAfterBind = 0;
    int m_nLoginMode = 0;
    CString m_strLoginModeText;
    CString m_strPhone, m_strAccount, m_strPassword;
    int m_bLoginReal = 1;
    int m_bPhoneLogin = 0;
    CString m_strDownloadUrl;
    HWND m_hDownloadWnd = nullptr;
    UINT m_nDownloadMsg = 0;
    int m_nDownloadType = 0;
    CString m_strQueryPhone, m_strQueryPassword;
    int m_nCompanyId = 1;
    int m_bBindReal = 0;
    CString m_strBindAccount, m_strBindPassword;
    HWND m_hBindWnd = nullptr;
    std::string m_strErrorCode, m_strErrorMessage;
    int m_nHttpError = 0;
    std::string m_strHttpError;
    int m_nQueryType = 0;
    int m_nPlatformCustomerId = 0;
    std::string m_strLoginPhone, m_strLoginPassword;
    int m_bActivated = 0;
    LinkedAccountList m_lstRealBound, m_lstDemoBound, m_lstDemoCandidates, m_lstRealCandidates;
    std::string m_strUuid;
    std::string m_strDemoLogin, m_strDemoMobile;
    tagLinkedAccount m_curReal, m_curDemo;
    HWND m_pCallbackCookie = nullptr;

    // ---- answer builders (GUI thread; public for the tests) ----
    // Take over a phone-account reply (lists, uuid, errors) and answer the
    // query type with its record.
    void OnPhoneQueryReply(const tagPhoneAccountReply& reply, int queryType);
    void loginbyphone(int r);
    int querydemobyreal(int r);
    int ReportRealAccountQuery(int r);
    void ReportBindCandidates(int r, int flag);
    // Take over a binding or new-demo answer and hand it on.
    void OnBindReply(const tagBindResult& answer, int r);
    void OnNewDemoReply(const tagNewDemoResult& answer);
    // Take over the activation time asked for the account of that id.
    void OnActivateTimeReply(int platformCustomerId, int r, bool activated, const std::string& message);
    // The binding answer a message carries, when the logic posted it and it
    // was not taken yet (ownership passes to the caller); null otherwise, so a
    // receiver never reads a pointer that came from anywhere else.
    static std::unique_ptr<tagBindResult> TakeBindRecord(LPARAM lParam) { return TakeRecord<tagBindResult>(lParam); }

    // An answer record posted to a window: the message carries a token of the
    // record, which only TakeRecord turns back into it (once). A record whose
    // message is dropped is deleted with it.
    template <class T>
    static void PostRecord(HWND hWnd, UINT message, WPARAM wParam, T* record)
    {
        const LPARAM token = reinterpret_cast<LPARAM>(record);
        RegisterPostedRecord(token);
        PostMessageOwned(hWnd, message, wParam, token, [](WPARAM, LPARAM l) {
            if (ForgetPostedRecord(l)) delete reinterpret_cast<T*>(l);
        });
    }
    template <class T>
    static std::unique_ptr<T> TakeRecord(LPARAM token)
    {
        if (!token || !ForgetPostedRecord(token)) return nullptr;
        return std::unique_ptr<T>(reinterpret_cast<T*>(token));
    }
    static void RegisterPostedRecord(LPARAM token);
    // True when the token was registered (and now is not).
    static bool ForgetPostedRecord(LPARAM token);
    // Posts a binding answer the way the logic does, so that its receiver
    // takes it with TakeBindRecord (the binding dialogs forward answers so).
    static void PostBindRecord(HWND hWnd, UINT message, WPARAM result, std::unique_ptr<tagBindResult> record);

private:
    friend class CRealDemoLogicWnd;
    friend struct tagAccountJob;
    CRealDemoLogic();
    ~CRealDemoLogic();

    // Starts the job on a worker; its answer comes back through the window.
    void Run(std::unique_ptr<tagAccountJob> job);

    std::unique_ptr<CRealDemoLogicWnd> m_pWnd;
    int m_nRequestsUnderWay = 0;
    PhoneLoginCallback m_pfnPhoneLogin = nullptr;
    PhoneQueryCallback m_pfnRealQuery = nullptr;
    DemoQueryCallback m_pfnDemoQuery = nullptr;
    NewDemoCallback m_pfnNewDemo = nullptr;
    PhoneQueryCallback m_pfnBindCandidates = nullptr;
};
