// The answers of a phone-account query: the reply is taken over into the
// logic's lists on the GUI thread, then the query type's answer record is
// built afresh from those lists and handed to its callback.
#include "login/RealDemoLogic.h"

#include "core/Log.h"
#include "core/StringConv.h"

namespace {


// The record's ownership ends here: a set callback takes it over, and without one it is deleted at
// once. A caller must not touch the record after this call, which is why the functions below copy
// the status they return beforehand.
template <class Record, class Callback>
void Hand(Callback fn, HWND cookie, Record* record)
{
    if (fn)
        fn(cookie, record);
    else
        delete record;
}

} // namespace

// Reached when a phone query job is delivered. The answer functions read the members and not the
// reply, so the whole reply must be stored before the switch. Types 3 and 4 give the same answer
// and differ in the flag alone; a type outside 0 to 4 updates the members and calls nobody.
void CRealDemoLogic::OnPhoneQueryReply(const tagPhoneAccountReply& reply, int queryType)
{
    m_nQueryType = queryType;
    m_strErrorCode = reply.strErrorCode;
    m_strErrorMessage = reply.strErrorMessage;
    m_nHttpError = reply.nHttpError;
    m_strHttpError = reply.strHttpError;
    m_lstRealBound = reply.realBound;
    m_lstDemoBound = reply.demoBound;
    m_lstRealCandidates = reply.realCandidates;
    m_lstDemoCandidates = reply.demoCandidates;
    if (reply.bHasUser) {
        m_strUuid = reply.strUuid;
        m_strPhone = AnsiToCString(reply.strMobilePhone);
        m_nPlatformCustomerId = reply.nPlatformCustomerId;
    } else {
        // No phone user in this answer: none of an earlier one stays.
        m_strUuid.clear();
        // With the id at 0, OnActivateTimeReply also drops a late activation answer that was asked
        // for the earlier customer.
        m_nPlatformCustomerId = 0;
    }
    const int r = reply.nResult;
    switch (queryType) {
    case 0: loginbyphone(r); break;
    case 1: querydemobyreal(r); break;
    case 2: ReportRealAccountQuery(r); break;
    case 3: ReportBindCandidates(r, 0); break;
    case 4: ReportBindCandidates(r, 1); break;
    default: break;
    }
}

void CRealDemoLogic::loginbyphone(int r)
{
    // Must come first: besides returning the state code it sets m_curReal and m_curDemo, which
    // everything below reads.
    const int state = EvaluateAccountState();
    const size_t R = m_lstRealBound.size(), D = m_lstDemoBound.size(), DC = m_lstDemoCandidates.size();
    const bool many = DC > 1;
    auto* rec = new tagPhoneLoginResult();
    rec->nAccountState = state;
    // A bound real account decides the flag, else the first real candidate. The demo flag below
    // has no such fallback: it stays 0 without a bound demo account, even when strDemoAccount is
    // filled from a candidate.
    rec->bRealMatch = R > 0            ? m_curReal.bMatchPassword
        : !m_lstRealCandidates.empty() ? m_lstRealCandidates.front().bMatchPassword
                                       : 0;
    rec->bDemoMatch = D > 0 ? m_curDemo.bMatchPassword : 0;
    if (R > 0)
        rec->strRealAccount = m_curReal.strCustomerNumber;
    else if (!m_lstRealCandidates.empty())
        rec->strRealAccount = m_lstRealCandidates.front().strCustomerNumber;
    if (D > 0)
        rec->strDemoAccount = m_curDemo.strCustomerNumber;
    else if (DC > 0)
        rec->strDemoAccount = m_lstDemoCandidates.front().strCustomerNumber;

    // A bound real account goes before any demo account. strAccount is filled only when its
    // password matches. Without a match and with 3 demo candidates the status is
    // PHONELOGIN_REAL_SEVERAL_DEMO; with 1 or none it is PHONELOGIN_NO_ACCOUNT.
    if (R > 0) {
        rec->nEnv = 1;
        if (m_curReal.bMatchPassword) {
            rec->strAccount = m_curReal.strCustomerNumber;
            rec->bMatch = 1;
            rec->nStatus = PHONELOGIN_REAL_MATCHED;
        } else {
            rec->bMatch = 0;
            rec->nStatus = many ? PHONELOGIN_REAL_SEVERAL_DEMO : PHONELOGIN_NO_ACCOUNT;
        }
    } else if (D > 0) {
        // With 2 demo candidates strAccount stays unset and the status asks for a choice. With 0
        // or 1 the bound demo account is named even if its password did not match, so the receiver
        // has to look at bMatch as well.
        rec->nEnv = 0;
        rec->bMatch = m_curDemo.bMatchPassword;
        if (many) {
            rec->nStatus = PHONELOGIN_SEVERAL_DEMO;
        } else {
            rec->strAccount = m_curDemo.strCustomerNumber;
            rec->nStatus = PHONELOGIN_DEMO;
        }
    } else {
        // Nothing is bound. A single demo candidate still gives PHONELOGIN_NO_ACCOUNT; it can be
        // seen in strDemoAccount only.
        rec->nEnv = 0;
        rec->nStatus = many ? PHONELOGIN_SEVERAL_DEMO : PHONELOGIN_NO_ACCOUNT;
    }
    rec->bByPhone = 1;
    rec->nResult = r;
    // This is the password StartPhoneLogin kept, not the one stored by StartPhoneQuery.
    rec->strPassword = m_strLoginPassword;
    rec->strErrorCode = m_strErrorCode;
    rec->strErrorMessage = m_strErrorMessage;
    rec->nHttpError = m_nHttpError;
    rec->strHttpError = m_strHttpError;
    WriteLog(
        1, u"[realdemo] logic::loginbyphone callback envreal=%d,loginbyphone=%d,status=%d,acc=%S,errcode=%S,errmsg=%S",
        rec->nEnv, rec->bByPhone, rec->nStatus, rec->strAccount, rec->strErrorCode, rec->strErrorMessage);
    // Set before the hand-over, so the callback already finds the flag of this login.
    m_bPhoneLogin = r == 0 ? 1 : 0;
    Hand(m_pfnPhoneLogin, m_pCallbackCookie, rec);
}

int CRealDemoLogic::querydemobyreal(int r)
{
    const int state = EvaluateAccountState();
    const size_t D = m_lstDemoBound.size(), DC = m_lstDemoCandidates.size();
    auto* rec = new tagDemoQueryResult();
    rec->candidates = m_lstDemoCandidates;
    rec->strUuid = m_strUuid;
    // A bound demo account wins over the candidates, however many there are. With none bound, 0, 1
    // and 2 candidates give DEMOQUERY_NONE, DEMOQUERY_ONE_CANDIDATE and DEMOQUERY_SEVERAL. The
    // single candidate's number is not put in strDemoAccount; the receiver finds it in the
    // candidates list.
    if (D >= 1) {
        rec->nStatus = DEMOQUERY_BOUND;
        rec->strDemoAccount = m_curDemo.strCustomerNumber;
        rec->bMatch = m_curDemo.bMatchPassword;
    } else if (DC == 0) {
        rec->nStatus = DEMOQUERY_NONE;
    } else if (DC > 1) {
        rec->nStatus = DEMOQUERY_SEVERAL;
    } else {
        rec->nStatus = DEMOQUERY_ONE_CANDIDATE;
        rec->bMatch = m_lstDemoCandidates.front().bMatchPassword;
    }
    rec->nResult = r;
    rec->nAccountState = state;
    rec->strResult = std::to_string(r);
    rec->strErrorCode = m_strErrorCode;
    rec->strErrorMessage = m_strErrorMessage;
    rec->strHttpError = m_strHttpError;
    // Copied now, because the record may be gone once Hand returns.
    const int status = rec->nStatus;
    // Answers stay out of the log: the account masked, the server's message left out.
    WriteLog(1, u"[realdemo] logic::querydemobyreal acc=%s,status=%d,errcode=%S", MaskAccountText(CString(rec->strDemoAccount)),
             status, rec->strErrorCode);
    Hand(m_pfnDemoQuery, m_pCallbackCookie, rec);
    return status;
}

int CRealDemoLogic::ReportRealAccountQuery(int r)
{
    const int state = EvaluateAccountState();
    const std::string queryPhone = CStringToAnsi(m_strQueryPhone);
    // The count only tells whether some real candidate carries the phone number asked for; the
    // record then takes the whole candidate list. With 3 candidates of which 1 matches, the status
    // is 2, the record lists all 3 and strAccount is the last one's number.
    size_t n = 0;
    for (const tagLinkedAccount& a : m_lstRealCandidates)
        if (a.strMobilePhone == queryPhone) ++n;
    auto* rec = new tagPhoneQueryResult();
    if (!m_lstRealBound.empty()) {
        rec->nStatus = 4;
        rec->accounts = m_lstRealBound;
        rec->strAccount = rec->accounts.back().strCustomerNumber;
        rec->strSecond = CStringToAnsi(m_strBindPassword);
    } else if (n >= 1) {
        rec->nStatus = 2;
        rec->accounts = m_lstRealCandidates;
        rec->strAccount = rec->accounts.back().strCustomerNumber;
        rec->strSecond = CStringToAnsi(m_strBindPassword);
    } else {
        rec->nStatus = 1;
        // EvaluateAccountState has reset m_curDemo if no demo account is bound, so the phone
        // number is empty then.
        rec->strAccount = m_curDemo.strMobilePhone;
    }
    rec->strUuid = m_strUuid;
    rec->nResult = r;
    rec->strErrorCode = m_strErrorCode;
    rec->strErrorMessage = m_strErrorMessage;
    rec->nAccountState = state;
    rec->strResult = std::to_string(r);
    rec->strHttpError = m_strHttpError;
    const int status = rec->nStatus;
    WriteLog(1, u"[realdemo] logic::queryrealbyphone acc=%s,status=%d", MaskAccountText(CString(rec->strAccount)), status);
    Hand(m_pfnRealQuery, m_pCallbackCookie, rec);
    return status;
}

void CRealDemoLogic::ReportBindCandidates(int r, int flag)
{
    const int state = EvaluateAccountState();
    auto* rec = new tagPhoneQueryResult();
    // Status 0 means a real account is already bound, 1 that there are at most candidates. The
    // account list follows the same choice, so the two agree.
    rec->nStatus = m_lstRealBound.empty() ? 1 : 0;
    rec->strAccount = CStringToAnsi(m_strQueryPhone);
    rec->strSecond = CStringToAnsi(m_strQueryPassword);
    rec->accounts = m_lstRealBound.empty() ? m_lstRealCandidates : m_lstRealBound;
    // The last account of the list replaces the phone number set above, which remains only when
    // the list is empty.
    if (!rec->accounts.empty()) rec->strAccount = rec->accounts.back().strCustomerNumber;
    rec->strUuid = m_strUuid;
    rec->nResult = r;
    rec->strErrorCode = m_strErrorCode;
    rec->strErrorMessage = m_strErrorMessage;
    rec->nAccountState = state;
    rec->strResult = std::to_string(r);
    rec->strHttpError = m_strHttpError;
    // 0 for query type 3 and 1 for type 4, so that the shared callback can tell the two apart.
    rec->nFlag = flag;
    rec->strPhone = CStringToAnsi(m_strQueryPhone);
    Hand(m_pfnBindCandidates, m_pCallbackCookie, rec);
}
