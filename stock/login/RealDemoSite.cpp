/*
 * Carries the switching flows' requests to the account logic and brings the answers back. A
 * request goes to the logic's singleton with the controller's window as its reply address; the
 * logic's callback or worker posts a record to that window, and OnAccountAnswer redeems it and
 * hands it to the matching flow. The callbacks only post, so a flow starts from the message loop
 * and not from inside the logic. A token can be redeemed once, so a repeated message yields null
 * instead of a second owner.
 */
#include "login/RealDemoSite.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Log.h"
#include "login/BindDialogs.h"
#include "login/DlgConfirmPwd.h"
#include "login/RealDemoLogic.h"
#include "orders/TradeEntry.h"
#include "shell/MessageBoxes.h"
#include "shell/SorvandApp.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeWindows.h"
#include "widgets/PngButtons.h"

namespace {

HWND ControllerWindow()
{
    // Looked up at each call, because the controller may not exist; the result is then null and
    // goes to the callers as it is.
    CGoldTraderDlg* c = GetGoldTraderDlg();
    return c ? c->GetSafeHwnd() : nullptr;
}

// The account logic's answers reach the controller's window as posted
// records; the site takes them back there.
void PostRealQuery(HWND cookie, tagPhoneQueryResult* r)
{
    // The posted message now owns the record and deletes it if it is dropped, so r must not be
    // used after this call.
    CRealDemoLogic::PostRecord(cookie, WM_REAL_ACCOUNT_QUERY_RESULT, 0, r);
}
void PostDemoQuery(HWND cookie, tagDemoQueryResult* r)
{
    CRealDemoLogic::PostRecord(cookie, WM_DEMO_ACCOUNT_QUERY_RESULT, 0, r);
}
void PostNewDemo(HWND cookie, tagNewDemoResult* r) { CRealDemoLogic::PostRecord(cookie, WM_NEW_DEMO_RESULT, 0, r); }
void PostBindCandidates(HWND cookie, tagPhoneQueryResult* r)
{
    CRealDemoLogic::PostRecord(cookie, WM_BIND_CANDIDATES_RESULT, 0, r);
}

} // namespace

// Runs on the GUI thread, since GetInstance may create the logic here. The callbacks belong to
// that logic object: after DestroyInstance a new one starts with none, and they must be set again.
CRealDemoSite::CRealDemoSite()
{
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    logic->SetRealQueryCallback(PostRealQuery);
    logic->SetDemoQueryCallback(PostDemoQuery);
    logic->SetNewDemoCallback(PostNewDemo);
    logic->SetBindCandidatesCallback(PostBindCandidates);
    SetAccountSwitchFlows(this);
}

CRealDemoSite::~CRealDemoSite()
{
    // A site installed later stays installed. The logic's callbacks need no reset, being free
    // functions that hold no pointer to this object.
    if (GetAccountSwitchFlows() == this) SetAccountSwitchFlows(nullptr);
}

bool CRealDemoSite::OnAccountAnswer(UINT message, WPARAM, LPARAM lParam)
{
    // True means the message was consumed, even when its record was null. Each release() hands the
    // flow a raw pointer it must delete.
    switch (message) {
    case WM_REAL_ACCOUNT_QUERY_RESULT:
        m_flows.handlerswitchdemo2real(CRealDemoLogic::TakeRecord<tagPhoneQueryResult>(lParam).release());
        return true;
    case WM_DEMO_ACCOUNT_QUERY_RESULT:
        m_flows.handlerswitchreal2demo(CRealDemoLogic::TakeRecord<tagDemoQueryResult>(lParam).release());
        return true;
    case WM_NEW_DEMO_RESULT:
        m_flows.handlernewdemo(CRealDemoLogic::TakeRecord<tagNewDemoResult>(lParam).release());
        return true;
    case WM_BIND_CANDIDATES_RESULT:
        m_flows.BindCustomer(CRealDemoLogic::TakeRecord<tagPhoneQueryResult>(lParam).release());
        return true;
    case WM_REALDEMO_DEMO2REAL:
    case WM_REALDEMO_REAL2DEMO:
    case WM_REALDEMO_REGISTER: {
        auto reply = CRealDemoLogic::TakeRecord<tagDownloadResult>(lParam);
        // Read before the call below: the order of argument evaluation is unspecified, so
        // release() could empty reply first.
        const int type = reply ? reply->nQueryType : 0;
        m_flows._handlerloginconfigcenterresult(reply.release(), message, type);
        return true;
    }
    case WM_BIND_REAL_RESULT:
    case WM_BIND_DEMO_RESULT: {
        // The started flag is cleared before the flow runs and even without a record, so the flow
        // already sees the binding as ended.
        CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
        (message == WM_BIND_REAL_RESULT ? logic->m_bRealBindStarted : logic->m_bBindStarted) = 0;
        m_flows.OnBindAnswer(message, CRealDemoLogic::TakeBindRecord(lParam).release());
        return true;
    }
    default: return false;
    }
}

CString CRealDemoSite::CurrentAccount() const { return CRealDemoLogic::GetInstance()->GetLoginAccount(); }
CString CRealDemoSite::CurrentPassword() const { return CRealDemoLogic::GetInstance()->GetLoginPassword(); }
// Taken from the trade session's user data, whereas LogicPhone returns the account logic's own
// value; nothing here keeps the two equal.
CString CRealDemoSite::UserPhone() const { return CTradeData::GetInstance()->GetUser().strTexts[1]; }
HWND CRealDemoSite::ReplyWindow() const { return ControllerWindow(); }
void CRealDemoSite::ShowWaitBox() { TradeDialogs().ShowWaitBox(true); }
void CRealDemoSite::HideWaitBox() { TradeDialogs().ShowWaitBox(false); }
int CRealDemoSite::ShowMessageBox(const CString& text, UINT style)
{
    return ::ShowMessageBoxOwned(text, style, ControllerWindow());
}
int CRealDemoSite::Ask(const CString& text, const CString& caption, UINT style)
{
    // The :: is required, as the two-parameter member of the same name hides the global function.
    return ::ShowMessageBox(text, caption, style);
}

void CRealDemoSite::SwitchLoginEx(bool real, const CString& account, const CString& password)
{
    if (CGoldTraderDlg* c = GetGoldTraderDlg()) c->SwitchLoginEx(real, account, password);
}

void CRealDemoSite::LogoutAndReLogin()
{
    // The old session is logged out before the new login is requested; without a controller only
    // the request is made.
    if (CGoldTraderDlg* c = GetGoldTraderDlg()) c->LogoutForReLogin();
    RequestReLogin(CString());
}

void CRealDemoSite::OpenUrl(const CString& url) { OpenWebLink(url); }

void CRealDemoSite::StartDownload(const CString& url, UINT message, int queryType)
{
    // The answer arrives under this same message, so OnAccountAnswer must have a case for it.
    CRealDemoLogic::GetInstance()->StartDownload(url, ControllerWindow(), message, queryType);
}

void CRealDemoSite::StartPhoneQuery(const CString& phone, const CString& password, int queryType)
{
    CRealDemoLogic::GetInstance()->StartPhoneQuery(phone, password, queryType, ControllerWindow());
}

CString CRealDemoSite::BuildLoginUrl(const CString& account, const CString& password)
{
    return CRealDemoLogic::GetInstance()->generanalloginconfigcenterurl(account, password,
                                                                       CConfig::GetInstance()->IsDemo() ? 0 : 1);
}

CString CRealDemoSite::LogicPhone() const { return CRealDemoLogic::GetInstance()->GetPhoneNumber(); }

CString CRealDemoSite::BuildRegisterQuery(const CString& phone, const CString& uuid)
{
    // The registration page of the client configuration takes the customer's
    // identity as form-encoded query values.
    const CString base = CClientConfig::GetInstance()->GetWebPageUrl(WEB_REG_REAL);
    // A base that already has a query is continued with '&', otherwise '?' starts one. Values are
    // encoded one by one, so an '&' inside a value cannot begin another parameter. Phone
    // 13800000000 gives mobile=8613800000000.
    return base + (base.Find(u'?') >= 0 ? u"&" : u"?") + u"companyId=" +
           FormEncode(CConfig::GetInstance()->GetCompanyId()) + u"&mobile=" + FormEncode(CString(u"86") + phone) +
           u"&uuid=" + FormEncode(uuid) + u"&account=" + FormEncode(CurrentAccount());
}

void CRealDemoSite::StartNewDemoAccount(const CString& uuid)
{
    // No window is passed: the answer goes to the cookie window of the last StartPhoneQuery, so
    // such a query must come first.
    CRealDemoLogic::GetInstance()->StartNewDemoAccount(uuid, CurrentAccount(), LogicPhone());
}

void CRealDemoSite::StartBindCustomer(const CString& account, const CString& password)
{
    // The 0 is the logic's real flag, so this binds a demo account.
    CRealDemoLogic::GetInstance()->StartBindCustomer(0, account, password, ControllerWindow());
}

// The binding dialogs and the password confirmation: RealDemoSiteBinding.cpp.
