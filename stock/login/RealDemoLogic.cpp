/*
 * Sends the account centre's requests from worker threads and brings their answers back to the
 * thread of the logic's message window, where the logic's state changes. A Start method copies its
 * input into a job and passes it to Run; the worker performs the request and posts the job back,
 * and the window delivers it. Phone query and new demo answers end in callbacks, while bind and
 * download answers are posted as records to the window that asked. The account lists, the current
 * accounts and the last error are shared by the requests. From the lists comes one account state
 * code, and from the centre's error codes the texts shown.
 */
#include "login/RealDemoLogic.h"
#include "win/AppContext.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "platform/TextRes.h"
#include "win/Sync.h"
#include "win/Window.h"

#include <cstring>
#include <set>

namespace {

// Binding answers posted and not yet taken (GUI thread only).
std::set<LPARAM>& RdlPostedRecords()
{
    static std::set<LPARAM> records;
    return records;
}

} // namespace

namespace {

// A worker's request has ended; lParam the job (owned by the receiver).
constexpr UINT WM_ACCOUNT_JOB_DONE = WM_APP + 0x2B0;

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CRealDemoLogic> kRealDemoLogicSlot;
CString Wide(const std::string& s) { return AnsiToCString(s); }
CString TextServiceText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

// Only declared here: the body has to follow tagAccountJob, since deleting an incomplete type
// would not run the job's destructor.
void DeleteJob(WPARAM, LPARAM lParam);

} // namespace

// One request: what it sends, copied on the GUI thread; Run on the worker;
// Deliver back on the GUI thread.
struct tagAccountJob
{
    // Jobs are deleted through this base type, so the destructor must be virtual for the strings
    // and results of the derived jobs to be freed.
    virtual ~tagAccountJob() = default;
    virtual void Run() = 0;
    virtual void Deliver(CRealDemoLogic& logic) = 0;

    // Filled in by CRealDemoLogic::Run just before the worker starts; a Start method leaves it
    // alone.
    HWND hLogicWnd = nullptr;
    tagCenterRequestContext ctx;
};

namespace {

void DeleteJob(WPARAM, LPARAM lParam) { delete reinterpret_cast<tagAccountJob*>(lParam); }

// Owns the job until it is posted. After the post the receiving thread may already have delivered
// and freed it, so nothing here may read it any more.
UINT AccountJobThread(LPVOID param)
{
    if (!param) return 1;
    auto* job = static_cast<tagAccountJob*>(param);
    // Whatever happens in the request, its answer (a failure then) goes
    // back, so the window waiting on it never waits for ever.
    try {
        job->Run();
    } catch (...) {
        // The result fields then keep what they held, for example nResult at -1 in a bind job, and
        // the job is posted like any other.
        WriteLog(1, u"[realdemo] logic:: a request failed with an exception");
    }
    // Gone with its window, the job is freed by the deleter.
    PostMessageOwned(job->hLogicWnd, WM_ACCOUNT_JOB_DONE, 0, reinterpret_cast<LPARAM>(job), DeleteJob);
    return 0;
}

struct tagPhoneQueryJob final : tagAccountJob
{
    std::string strPhone, strPassword;
    int nQueryType = 0;
    tagPhoneAccountReply reply;
    void Run() override { reply = QueryCustomerByMobile(ctx, strPhone, strPassword); }
    void Deliver(CRealDemoLogic& logic) override { logic.OnPhoneQueryReply(reply, nQueryType); }
};

struct tagNewDemoJob final : tagAccountJob
{
    int nCompanyId = 1;
    std::string strUuid, strLogin, strMobile, strQueryPhone;
    tagNewDemoResult result;
    void Run() override
    {
        result = RequestNewDemoAccount(ctx, nCompanyId, strUuid, strLogin, strMobile, strQueryPhone);
    }
    void Deliver(CRealDemoLogic& logic) override;
};

struct tagBindJob final : tagAccountJob
{
    bool bReal = false;
    std::string strAccount, strPassword;
    tagBindResult answer;
    // Stands as the result if the request throws before it returns one.
    int nResult = -1;
    void Run() override { nResult = BindCustomer(ctx, strAccount, strPassword, bReal, answer); }
    void Deliver(CRealDemoLogic& logic) override;
};

// The activation time of the account just logged in: the login goes on
// while the account centre answers, however long that takes.
struct tagActivateTimeJob final : tagAccountJob
{
    // Travels with the request and back, so that OnActivateTimeReply can compare the customer
    // asked about with the current one.
    int nPlatformCustomerId = 0;
    bool bActivated = false;
    std::string strMessage;
    int nResult = -1;
    void Run() override { nResult = QueryActivateTime(ctx, nPlatformCustomerId, bActivated, strMessage); }
    void Deliver(CRealDemoLogic& logic) override
    {
        logic.OnActivateTimeReply(nPlatformCustomerId, nResult, bActivated, strMessage);
    }
};

// The window, message and query type are kept in the result itself, so the delivery needs none of
// the logic's download members, which a later download overwrites.
struct tagDownloadJob final : tagAccountJob
{
    std::string strUrl;
    tagDownloadResult result;
    void Run() override
    {
        WriteLog(1, u"[realdemo] logic::threaddownload msgid=%d,querytype=%d", static_cast<int>(result.nMsg),
                 result.nQueryType);
        DownloadCenterAnswer(strUrl, ctx.strCookieFile, result);
    }
    void Deliver(CRealDemoLogic&) override
    {
        // Nothing of the logic changes: the answer goes to its window as is.
        auto* record = new tagDownloadResult(std::move(result));
        // PostRecord takes the record over; its fields are read as arguments before that.
        CRealDemoLogic::PostRecord(record->hWnd, record->nMsg, static_cast<WPARAM>(record->nQueryType), record);
    }
};

} // namespace

// The logic's message window: where the workers' answers arrive.
class CRealDemoLogicWnd : public CWnd
{
public:
    // A window's messages are handled on the thread that created it. The first Run creates this
    // one, so that call decides where all answers are delivered.
    explicit CRealDemoLogicWnd(CRealDemoLogic& logic) : m_logic(logic) { CreateMessageWindow(); }
    ~CRealDemoLogicWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ACCOUNT_JOB_DONE) {
            // Takes ownership back from the message, so the job is freed after its delivery, also
            // when Deliver throws.
            std::unique_ptr<tagAccountJob> job(reinterpret_cast<tagAccountJob*>(lParam));
            if (job) {
                // Lowered before the delivery, so that a callback which asks for the count or
                // starts another request no longer finds this one in it.
                --m_logic.m_nRequestsUnderWay;
                job->Deliver(m_logic);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CRealDemoLogic& m_logic;
};

void tagNewDemoJob::Deliver(CRealDemoLogic& logic) { logic.OnNewDemoReply(result); }
void tagBindJob::Deliver(CRealDemoLogic& logic) { logic.OnBindReply(answer, nResult); }

// ---- object ----------------------------------------------------------------------

CRealDemoLogic::CRealDemoLogic() = default;
// Defined here and not in the header, because m_pWnd can only be destroyed where CRealDemoLogicWnd
// is a complete type.
CRealDemoLogic::~CRealDemoLogic() = default;

CRealDemoLogic* CRealDemoLogic::GetInstance()
{
    return kRealDemoLogicSlot.Get([] { return new CRealDemoLogic(); },
                                  [](void* p) { delete static_cast<CRealDemoLogic*>(p); });
}

void CRealDemoLogic::DestroyInstance() { kRealDemoLogicSlot.Free(); }

// Checks the length and the leading 1 only, not that the rest are digits. The length test comes
// first, so an empty text never has its first character read.
bool CRealDemoLogic::IsPhoneNumber(const CString& text) { return text.GetLength() == 11 && text[0] == u'1'; }

// Only texts of 8 or 9 characters are tested for the leading 51: 51234567 gives true and 61234567
// false. Every other length gives true, an empty text included.
bool CRealDemoLogic::IsAccountNumber(const CString& text)
{
    const int n = text.GetLength();
    if (n != 8 && n != 9) return true;
    return text[0] == u'5' && text[1] == u'1';
}

// Common start of the requests. The job must be complete before it comes here, since the worker
// may read it at once. The count goes up before the thread starts, because the answer lowers it
// again.
void CRealDemoLogic::Run(std::unique_ptr<tagAccountJob> job)
{
    if (!m_pWnd) m_pWnd = std::make_unique<CRealDemoLogicWnd>(*this);
    job->hLogicWnd = m_pWnd->GetSafeHwnd();
    ++m_nRequestsUnderWay;
    // From here the job belongs to the worker; raw may be used again only if the thread did not
    // start.
    tagAccountJob* raw = job.release();
    if (!AfxBeginThread(AccountJobThread, raw)) {
        WriteLog(1, u"[realdemo] logic:: worker could not start");
        // Answered at once on this thread, so every start still gets its answer.
        raw->Run();
        // Posted and not delivered directly, so the callback runs after the Start method has
        // returned, just as it does with a worker.
        PostMessageOwned(raw->hLogicWnd, WM_ACCOUNT_JOB_DONE, 0, reinterpret_cast<LPARAM>(raw), DeleteJob);
    }
}

// Keeps the phone and password in any case, but asks the centre only for a phone number. For
// another text no request starts and the callback is not called.
void CRealDemoLogic::StartPhoneLogin(const CString& phone, const CString& password, HWND hWnd)
{
    m_strLoginPhone = CStringToAnsi(phone);
    m_strLoginPassword = CStringToAnsi(password);
    if (IsPhoneNumber(phone)) StartPhoneQuery(phone, password, 0, hWnd);
}

// The query members hold one query at a time: the answer is built from the phone, password and
// cookie stored last, so the next query should wait for the answer of the one before. The return
// value is 0 in every case; the outcome comes through the callback.
int CRealDemoLogic::StartPhoneQuery(const CString& phone, const CString& password, int queryType, HWND cookie)
{
    m_strQueryPhone = phone;
    m_strQueryPassword = password;
    m_nQueryType = queryType;
    m_pCallbackCookie = cookie;
    // Emptied at the start, so accounts of an earlier query cannot be read as this one's while it
    // is under way.
    m_lstRealBound.clear();
    m_lstDemoBound.clear();
    m_lstRealCandidates.clear();
    m_lstDemoCandidates.clear();
    auto job = std::make_unique<tagPhoneQueryJob>();
    job->ctx = ReadCenterRequestContext();
    job->strPhone = CStringToAnsi(phone);
    job->strPassword = CStringToAnsi(password);
    job->nQueryType = queryType;
    Run(std::move(job));
    return 0;
}

// Takes no window: the answer goes to the cookie of the last phone query, and that query's phone
// number is sent along. A phone query therefore belongs before this call.
int CRealDemoLogic::StartNewDemoAccount(const CString& uuid, const CString& login, const CString& mobile)
{
    m_strUuid = CStringToAnsi(uuid);
    m_strDemoLogin = CStringToAnsi(login);
    m_strDemoMobile = CStringToAnsi(mobile);
    auto job = std::make_unique<tagNewDemoJob>();
    job->ctx = ReadCenterRequestContext();
    job->nCompanyId = m_nCompanyId;
    job->strUuid = m_strUuid;
    job->strLogin = m_strDemoLogin;
    job->strMobile = m_strDemoMobile;
    job->strQueryPhone = CStringToAnsi(m_strQueryPhone);
    Run(std::move(job));
    return 0;
}

void CRealDemoLogic::StartBindCustomer(int real, const CString& customerNumber, const CString& password, HWND hWnd)
{
    m_bBindReal = real ? 1 : 0;
    m_strBindAccount = customerNumber;
    m_strBindPassword = password;
    // Kept in the logic and not in the job, so OnBindReply posts to the window of the latest bind.
    m_hBindWnd = hWnd;
    WriteLog(1, u"[realdemo]: post request BindCustomer %s acc=%s", real ? u"real" : u"demo",
             MaskAccountText(customerNumber));
    (real ? m_bRealBindStarted : m_bBindStarted) = 1;
    auto job = std::make_unique<tagBindJob>();
    job->ctx = ReadCenterRequestContext();
    job->bReal = real != 0;
    job->strAccount = CStringToAnsi(customerNumber);
    job->strPassword = CStringToAnsi(password);
    // Set in advance, as OnBindReply chooses between the real and the demo message by this flag.
    job->answer.bReal = real ? 1 : 0;
    Run(std::move(job));
}

void CRealDemoLogic::StartDownload(const CString& url, HWND hWnd, UINT message, int queryType)
{
    m_strDownloadUrl = url;
    m_hDownloadWnd = hWnd;
    m_nDownloadMsg = message;
    m_nDownloadType = queryType;
    auto job = std::make_unique<tagDownloadJob>();
    job->ctx = ReadCenterRequestContext();
    job->strUrl = CStringToAnsi(url);
    job->result.hWnd = hWnd;
    job->result.nMsg = message;
    job->result.nQueryType = queryType;
    Run(std::move(job));
}

void CRealDemoLogic::CheckAccountActivateTime()
{
    auto job = std::make_unique<tagActivateTimeJob>();
    job->ctx = ReadCenterRequestContext();
    // Copied now, because a new phone query answer may change the member while the request runs.
    job->nPlatformCustomerId = m_nPlatformCustomerId;
    Run(std::move(job));
}

void CRealDemoLogic::OnActivateTimeReply(int platformCustomerId, int r, bool activated, const std::string& message)
{
    // An answer about an account no longer logged in (a switch or a new
    // login came before it) says nothing of the one that is.
    if (platformCustomerId != m_nPlatformCustomerId) {
        WriteLog(1, u"[Check Account Activate Time] answer for %d dropped: account %d is logged in now",
                 platformCustomerId, m_nPlatformCustomerId);
        return;
    }
    m_strErrorCode.clear();
    m_strErrorMessage = message;
    // Only result 2 carries a usable activation state. Any other, such as the -1 of a request that
    // threw, leaves the product type in the configuration as it was.
    if (r != 2) return;
    CConfig* cfg = CConfig::GetInstance();
    if (activated) {
        m_bActivated = 1;
        cfg->m_nPrdType = cfg->m_nPrdTypeAct;
    } else {
        cfg->m_nPrdType = cfg->m_nPrdTypeNonAct;
    }
}

CString CRealDemoLogic::generanalloginconfigcenterurl(const CString& account, const CString& password, int real)
{
    // The log line gets the masked account and the mode but not the URL, which is built from the
    // password.
    WriteLog(1, u"[realdemo] logic::generanalloginconfigcenterurl account=%s,breal=%d", MaskAccountText(account), real);
    const std::string url =
        BuildCenterLoginUrl(CStringToAnsi(CConfig::GetInstance()->GetMessageServerUrl()), CStringToAnsi(GetPhoneAccountLoginName()),
                            CStringToAnsi(account), CStringToAnsi(password), real != 0, m_nCompanyId);
    return Wide(url);
}

// Replaces the whole login identity at once. The platform customer id is not part of it;
// OnPhoneQueryReply sets that.
void CRealDemoLogic::SetLoginInfo(const CString& phone, const CString& account, const CString& password, int real,
                                  int byPhone)
{
    m_strPhone = phone;
    m_strAccount = account;
    m_strPassword = password;
    m_bLoginReal = real;
    m_bPhoneLogin = byPhone;
}

void CRealDemoLogic::SetLoginMode(int mode, const CString& text)
{
    m_nLoginMode = mode;
    m_strLoginModeText = text;
}

// ---- answers ---------------------------------------------------------------------

void CRealDemoLogic::OnBindReply(const tagBindResult& answer, int r)
{
    if (answer.bReal) m_bRealBindStarted = 1;
    m_strErrorCode = answer.strErrorCode;
    m_strErrorMessage = answer.strErrorMessage;
    // The answer belongs to the job and dies after the delivery, so the window gets its own copy.
    // The request's result travels in wParam.
    PostRecord(m_hBindWnd, answer.bReal ? WM_BIND_REAL_RESULT : WM_BIND_DEMO_RESULT, static_cast<WPARAM>(r),
               new tagBindResult(answer));
}

void CRealDemoLogic::PostBindRecord(HWND hWnd, UINT message, WPARAM result, std::unique_ptr<tagBindResult> record)
{
    // Without a record the message still goes out with lParam 0, so its receiver has to expect a
    // zero there.
    if (!record) {
        ::PostMessage(hWnd, message, result, 0);
        return;
    }
    PostRecord(hWnd, message, result, record.release());
}

void CRealDemoLogic::RegisterPostedRecord(LPARAM token) { RdlPostedRecords().insert(token); }
// True only for a token that is registered, and taking it removes it: a second call with the same
// token gives false. A receiver can thus tell a record it may take from one already taken.
bool CRealDemoLogic::ForgetPostedRecord(LPARAM token) { return RdlPostedRecords().erase(token) != 0; }

void CRealDemoLogic::OnNewDemoReply(const tagNewDemoResult& answer)
{
    m_strErrorCode = answer.strErrorCode;
    m_strErrorMessage = answer.strErrorMessage;
    // The answer's account is masked and its message stays out of the log.
    WriteLog(1, u"[realdemo] logic::newdemoaccount result: status=%d,demoacc=%s,errcode=%S", answer.nStatus,
             MaskAccountText(CString(answer.strDemoAccount)), answer.strErrorCode);
    // A copy, since the answer is freed with its job. The callback becomes the owner; without a
    // callback the copy is deleted here.
    auto* record = new tagNewDemoResult(answer);
    if (m_pfnNewDemo)
        m_pfnNewDemo(m_pCallbackCookie, record);
    else
        delete record;
}

// Makes the first bound real and demo accounts the current ones and returns the state code for the
// four list sizes. The answer functions rely on both effects, so the lists must be final before
// this call.
int CRealDemoLogic::EvaluateAccountState()
{
    const size_t R = m_lstRealBound.size(), D = m_lstDemoBound.size(), RC = m_lstRealCandidates.size(),
                 DC = m_lstDemoCandidates.size();
    // No bound account leaves no current one: an earlier answer's account
    // must not be taken for this one's.
    m_curReal = R > 0 ? m_lstRealBound.front() : tagLinkedAccount();
    m_curDemo = D > 0 ? m_lstDemoBound.front() : tagLinkedAccount();
    // The column stands for no, one or several demo candidates.
    const int col = DC == 0 ? 0 : DC == 1 ? 1 : 2;
    // No bound accounts, 2 real candidates and 1 demo candidate lead to row 4, column 1, which is
    // 4103. One bound demo account, no real candidates and 3 demo candidates lead to row 3, column
    // 2, which is 4111.
    static const int kTable[6][3] = {
        {4108, 4108, 4114}, // R > 0, D > 0
        {4106, 4107, 4113}, // R > 0, D = 0
        {4105, 4105, 4112}, // R = 0, D > 0, RC > 0
        {4104, 4104, 4111}, // R = 0, D > 0, RC = 0
        {4102, 4103, 4110}, // R = 0, D = 0, RC > 0
        {4100, 4101, 4109}, // R = 0, D = 0, RC = 0
    };
    int row;
    // Real candidates count only while no real account is bound. The order of these tests has to
    // match the order of the table's rows.
    if (R > 0)
        row = D > 0 ? 0 : 1;
    else if (D > 0)
        row = RC > 0 ? 2 : 3;
    else
        row = RC > 0 ? 4 : 5;
    return kTable[row][col];
}

CString CRealDemoLogic::FormatCenterErrorText(const std::string& code, const std::string& message)
{
    CString s;
    // Found anywhere in the code, not only as the whole of it. The code itself is shown in
    // brackets after the text.
    if (code.find("1026") != std::string::npos)
        s.Format(u"%s(%s)", TextServiceText(64648), Wide(code));
    else if (code.find("NOT JSON FORMAT DATA") != std::string::npos)
        s.Format(u"%s(-1001)", TextServiceText(64710));
    else
        s.Format(u"%s %s", Wide(message), Wide(code));
    return s;
}

CString CRealDemoLogic::GetRealDemoErrorText(const std::string& code, const std::string& message)
{
    static const struct
    {
        const char* code;
        UINT text;
    } kCodes[] = {{"RA0001", 64645}, {"RA0002", 64687}, {"RA0003", 64681},
                  {"RA0004", 64684}, {"RA0005", 64690}, {"RA0007", 64648}};
    CString s;
    // The first entry found inside the code wins, so the code may have other text around it. A
    // code of "ERR RA0003" gives text 64681 followed by "(ERR RA0003)".
    for (const auto& c : kCodes) {
        if (code.find(c.code) != std::string::npos) {
            s.Format(u"%s(%s)", TextServiceText(c.text), Wide(code));
            return s;
        }
    }
    // Code 0 shows the centre's own message if there is one. Code 0 without a message, an empty
    // code and an unlisted code all end in the general text below.
    if (code == "0" && !message.empty()) return Wide(message);
    return TextServiceText(64710);
}
