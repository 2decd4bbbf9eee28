/*
 * Moves the trade login between a demo and a real account through a chain of asynchronous
 * requests. A starter raises the wait box and asks the configuration centre for the customer's
 * phone, or goes straight to the phone query when the phone is known. Each answer handler copies
 * its record, frees it, and then starts the next request, logs in, or ends in a dialog, web page
 * or message box. The wait box stays up between chained requests, so a branch that ends the chain
 * has to hide it. BindCustomer and OnBindAnswer share the pending flag and the stored prompt mode.
 */
#include "login/RealDemoSwitch.h"

#include "core/ClientConfig.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "login/JsonText.h"
#include "login/RealDemoLogic.h"
#include "platform/TextRes.h"

#include <json/value.h>

namespace {

CString RealDemoText(unsigned id) { return CTextRes::GetInstance()->LoadStringW(id); }

// Gives a member as text whether the answer holds it as a string or as a whole number, so a phone
// sent as 13800 or "13800" reads the same. A missing key yields a null value through the const
// lookup, which passes none of the tests and ends as an empty string.
std::string RealDemoJsonText(const Json::Value& obj, const char* key)
{
    const Json::Value& v = obj[key];
    if (v.isString()) return v.asString();
    // An integer past the signed range is read unsigned: the library throws
    // when asked for it signed.
    if (v.isInt64()) return std::to_string(v.asInt64());
    if (v.isUInt64()) return std::to_string(v.asUInt64());
    return {};
}

} // namespace

// The message and the query type are handed to the download and are what
// _handlerloginconfigcenterresult later takes to tell the flows apart. The type then travels on
// into the phone query.
void CRealDemoSwitch::StartCenterDownload(UINT message, int queryType)
{
    const CString url = m_site.BuildLoginUrl(m_site.CurrentAccount(), m_site.CurrentPassword());
    m_site.ShowWaitBox();
    m_site.StartDownload(url, message, queryType);
}

// Type 4 shares the check for another linked demo account with type 2. Its own message matters
// only when the download failed: the answer handler then opens a web page instead of a message
// box.
void CRealDemoSwitch::toolbarClickRegisterRealAccount()
{
    WriteLog(1, u"[realdemo] maindlg::toolbarClickRegisterRealAccount userinfo.phone is NULL!");
    StartCenterDownload(WM_REALDEMO_REGISTER, 4);
}

void CRealDemoSwitch::switchdemo2real()
{
    WriteLog(1, u"[realdemo] maindlg::switchdemo2real userinfo.phone is NULL!");
    StartCenterDownload(WM_REALDEMO_DEMO2REAL, 2);
}

// A known phone saves the round trip to the configuration centre. Without one the centre's
// "mobilePhone" supplies it, and the answer handler calls querybindaccount with the same type 1,
// so both ways meet there.
void CRealDemoSwitch::switchreal2demo()
{
    const CString phone = m_site.UserPhone();
    if (!phone.IsEmpty())
    {
        m_site.ShowWaitBox();
        querybindaccount(phone, m_site.CurrentPassword(), 1);
        return;
    }
    WriteLog(1, u"[realdemo] maindlg:: userinfo.phone is NULL!");
    StartCenterDownload(WM_REALDEMO_REAL2DEMO, 1);
}

void CRealDemoSwitch::querybindaccount(const CString& phone, const CString& password, int queryType)
{
    CString number = phone;
    // Drops a leading country code: "8613800000000" is sent as "13800000000". BuildRegisterQuery
    // puts "86" in front again by itself.
    if (number.GetLength() >= 2 && number.Left(2) == CString(u"86")) number = number.Mid(2);
    // The phone number identifies the customer: only its length is logged.
    WriteLog(1, u"[realdemo] maindlg::querybindaccount phone=(%d chars),type=%d", number.GetLength(), queryType);
    // The wait box is not raised here; the callers in this class have it up already, and the
    // handler of the query's answer takes it down.
    m_site.StartPhoneQuery(number, password, queryType);
}

// The checks run from the content to the transport: JSON, phone, linked demo account, and only
// then the download status. An error body can therefore show the centre's own message even when
// the download itself failed.
void CRealDemoSwitch::_handlerloginconfigcenterresult(tagDownloadResult* reply, UINT message, int queryType)
{
    if (!reply)
    {
        m_site.HideWaitBox();
        return;
    }
    const int ret = reply->nStatus;
    // Copied out before the record is freed, because the raw text is still needed for the error
    // boxes further down.
    const std::string answer(reply->data.begin(), reply->data.end());
    delete reply;
    // The answer may carry the customer's data: its size is logged, not its text.
    WriteLog(1, u"[realdemo] maindlg::_handlerloginconfigcenterresult ret=%d,querytype=%d,errmsg=(%d bytes)", ret,
             queryType, static_cast<int>(answer.size()));

    Json::Value root;
    if (!ParseJsonObject(answer, root))
    {
        m_site.HideWaitBox();
        WriteLog(1, u"[realdemo] maindlg::_handlerloginconfigcenterresult parse json error!");
        m_site.ShowMessageBox(CRealDemoLogic::FormatCenterErrorText(answer, "NOT JSON FORMAT DATA"), 0);
        return;
    }
    const std::string phone = RealDemoJsonText(root, "mobilePhone");
    if (phone.empty())
    {
        m_site.HideWaitBox();
        WriteLog(1, u"[realdemo] maindlg::_handlerloginconfigcenterresult mobilePhone is NULL!");
        std::string code, msg;
        // On a non-const value this lookup adds a null member when "errors" is missing; the
        // isArray test then rejects it and both texts stay empty.
        const Json::Value& errs = root["errors"];
        if (errs.isArray() && !errs.empty() && errs[0].isObject())
        {
            code = RealDemoJsonText(errs[0], "code");
            msg = RealDemoJsonText(errs[0], "message");
        }
        CString text;
        // Three cases: nothing usable shows the stock text; a code that starts with a non-zero
        // number, such as "1012", goes through the centre's formatter; a code such as "E12", which
        // atoi reads as 0, is simply appended to the message.
        if (code.empty() && msg.empty())
            text = RealDemoText(26057);
        else if (std::atoi(code.c_str()) != 0)
            text = CRealDemoLogic::FormatCenterErrorText(code, msg);
        else
            text = CString(msg + code);
        m_site.ShowMessageBox(text, 0);
        return;
    }
    std::string demoNumber;
    const Json::Value& related = root["relatedCustomer"];
    if (related.isObject()) demoNumber = RealDemoJsonText(related, "demoCustomerNumber");
    // For types 2 and 4 the phone may belong to a different demo account than the one logged in,
    // say 1002 instead of 1001. The user is then offered a new login, and the flow ends whatever
    // the reply is. Type 1 skips this check.
    if ((queryType == 2 || queryType == 4) && !demoNumber.empty() && CString(demoNumber) != m_site.CurrentAccount())
    {
        m_site.HideWaitBox();
        if (m_site.ShowMessageBox(RealDemoText(64675), 1) == 1) m_site.LogoutAndReLogin();
        return;
    }
    // The chain goes on with the phone query, so the wait box is left up here.
    if (ret == DOWNLOAD_OK)
    {
        querybindaccount(CString(phone), m_site.CurrentPassword(), queryType);
        return;
    }
    m_site.HideWaitBox();
    // The answer held a phone but the download did not report success. Registering can still go on
    // through the web page; the other flows show the raw answer.
    if (message == WM_REALDEMO_REGISTER)
        m_site.OpenUrl(CClientConfig::GetInstance()->GetWebPageUrl(1));
    else
        m_site.ShowMessageBox(CString(answer), 0);
}

void CRealDemoSwitch::handlernewdemo(tagNewDemoResult* reply)
{
    // Ends the wait that handlerswitchreal2demo left running when it asked for a new demo account;
    // done before the null test so that an empty reply ends it too.
    m_site.HideWaitBox();
    if (!reply) return;
    const tagNewDemoResult r = *reply;
    delete reply;
    if (r.nStatus != 0)
    {
        CString text;
        // The resource text serves as the format string, so its placeholders must fit the one
        // string passed here.
        text.Format(RealDemoText(64702).GetString(), CString(r.strErrorMessage).GetString());
        m_site.ShowMessageBox(text, 0);
        return;
    }
    m_site.SwitchLoginEx(false, CString(r.strDemoAccount), CString(r.strPassword));
}

// The state code is both formatted into the prompt and kept in the public fields. These are set
// before the modal dialog opens, so they describe the question while it is on screen. Text 64696
// marks the real account as the login target; any other id counts as demo. The wait box is hidden
// here only when the dialog did not end with OK.
void CRealDemoSwitch::ConfirmPassword(UINT textId, int state, const CString& loginAccount,
                                      const CString& bindAccount)
{
    CString prompt;
    prompt.Format(RealDemoText(textId).GetString(), state);
    m_nConfirmState = state;
    m_bConfirmReal = textId == 64696;
    if (m_site.ConfirmPassword(prompt, loginAccount, bindAccount) != 1) m_site.HideWaitBox();
}

void CRealDemoSwitch::handlerswitchdemo2real(tagPhoneQueryResult* reply)
{
    if (!reply)
    {
        m_site.HideWaitBox();
        return;
    }
    const tagPhoneQueryResult r = *reply;
    delete reply;
    // An empty list gives a default record, so the branches below can read its fields without
    // testing for one.
    const tagLinkedAccount linked = r.accounts.empty() ? tagLinkedAccount() : r.accounts.front();
    WriteLog(1, u"[realdemo] maindlg::'demo->real' end:  status=%d", r.nStatus);
    // The answer's own password text wins; the password of the current login is used only when
    // that text is empty.
    const CString password = r.strSecond.empty() ? m_site.CurrentPassword() : CString(r.strSecond);
    if (ShowQueryFailure(r.strHttpError, r.strErrorCode, r.strErrorMessage)) return;
    switch (r.nStatus)
    {
    // No real account to log into: an error text from the centre is shown if there is one,
    // otherwise the user is led to registration, with the question first (mode 0).
    case 1:
        m_site.HideWaitBox();
        if (!r.strErrorMessage.empty())
            m_site.ShowMessageBox(CString(r.strErrorMessage + r.strErrorCode), 0);
        else
            _HandlerNoRealAccount(CString(r.strAccount), CString(r.strUuid), 0);
        break;
    case 2:
    case 3:
        WriteLog(1, u"[realdemo] maindlg::_handlerloginconfigcenterresult show bind real dlg");
        // The dialog is modal, so the wait box goes away only after it has closed.
        m_site.ShowBindRealDialog(CString(r.strPhone), password, linked, r.nAccountState);
        m_site.HideWaitBox();
        break;
    case 4:
        WriteLog(1, u"[realdemo] maindlg::_handlerloginconfigcenterresult start login real: bmatch=%d",
                 static_cast<int>(linked.bMatchPassword));
        // LoginOrConfirm decides between a direct login and a password question; the wait box is
        // left to that path.
        LoginOrConfirm(true, linked.bMatchPassword, r.nAccountState, CString(r.strAccount), password);
        break;
    default: break;
    }
}

// Leads to the registration page. Prompt mode 0 asks first and stops unless the answer is 1; any
// other mode opens the page at once. An empty phone is replaced by the one the account logic
// holds; a phone or uuid that is still empty is logged and does not stop the flow.
void CRealDemoSwitch::_HandlerNoRealAccount(const CString& phoneIn, const CString& uuid, int promptMode)
{
    m_site.HideWaitBox();
    const CString phone = phoneIn.IsEmpty() ? m_site.LogicPhone() : phoneIn;
    if (phone.IsEmpty() || uuid.IsEmpty())
        WriteLog(2, u"_HandlerNoRealAccount: phone %s null, uuid %s null", phone.IsEmpty() ? u"is" : u"not",
                 uuid.IsEmpty() ? u"is" : u"not");
    if (promptMode == 0 && m_site.Ask(RealDemoText(64672), RealDemoText(64669), 4) != 1) return;
    // The site puts the registration page's address before the query.
    m_site.OpenUrl(m_site.BuildRegisterQuery(phone, uuid));
}

bool CRealDemoSwitch::ShowQueryFailure(const std::string& httpError, const std::string& code,
                                       const std::string& message)
{
    // The HTTP error text alone decides. With it empty, a code and message are left to the calling
    // handler. After true the box is hidden and the user informed, so the caller has to return.
    if (httpError.empty()) return false;
    m_site.HideWaitBox();
    if (!code.empty() && !message.empty())
        m_site.ShowMessageBox(CRealDemoLogic::GetRealDemoErrorText(code, message), 0);
    else
        m_site.ShowMessageBox(CRealDemoLogic::FormatCenterErrorText(httpError, "NOT JSON FORMAT DATA"), 0);
    return true;
}

void CRealDemoSwitch::LoginOrConfirm(bool real, bool matched, int state, const CString& account,
                                     const CString& password)
{
    // A direct login needs both the match and one of these two states; a match with state 4109,
    // for example, still asks for the password. In both confirmations the real account goes first
    // and the demo account second, which is why the current account changes its place.
    if (matched && (state == 4114 || state == 4108))
        m_site.SwitchLoginEx(real, account, password);
    else if (real)
        ConfirmPassword(64696, state, account, m_site.CurrentAccount());
    else
        ConfirmPassword(64693, state, m_site.CurrentAccount(), account);
}

void CRealDemoSwitch::handlerswitchreal2demo(tagDemoQueryResult* reply)
{
    if (!reply)
    {
        m_site.HideWaitBox();
        return;
    }
    const tagDemoQueryResult r = *reply;
    delete reply;
    const CString password = m_site.CurrentPassword();
    WriteLog(1, u"[realdemo] maindlg::'real->demo' end: status=%d,demoacc=%s,uuid=%S", r.nStatus,
             MaskAccountText(CString(r.strDemoAccount)), r.strUuid);
    if (ShowQueryFailure(r.strHttpError, r.strErrorCode, r.strErrorMessage)) return;
    const CString demo(r.strDemoAccount);
    switch (r.nStatus)
    {
    case DEMOQUERY_NONE:
        WriteLog(1, u"[realdemo] maindlg::handlerswitchreal2demo new one demoaccount: uuid=%S", r.strUuid);
        // The wait box stays up until handlernewdemo receives the new account.
        m_site.StartNewDemoAccount(CString(r.strUuid));
        break;
    case DEMOQUERY_SEVERAL:
        WriteLog(1, u"[realdemo] maindlg::handlerswitchreal2demo show bind one demo dlg: democount=%d",
                 static_cast<int>(r.candidates.size()));
        m_site.ShowBindDemoDialog(r.candidates, m_site.CurrentAccount());
        m_site.HideWaitBox();
        break;
    case DEMOQUERY_BOUND:
        WriteLog(1, u"[realdemo] maindlg::handlerswitchreal2demo start login demo: acc=%s", MaskAccountText(demo));
        LoginOrConfirm(false, r.bMatch, r.nAccountState, demo, password);
        break;
    case DEMOQUERY_ONE_CANDIDATE:
    // A single candidate is confirmed by password in every case; the match flag is not consulted
    // as it is for a bound account.
    case 5:
        WriteLog(1, u"[realdemo] maindlg::handlerswitchreal2demo confirm pwd related : demoacc=%s",
                 MaskAccountText(demo));
        ConfirmPassword(64693, r.nAccountState, m_site.CurrentAccount(), demo);
        // ConfirmPassword hides the box only when the dialog was not ended with OK; this call
        // covers the OK case.
        m_site.HideWaitBox();
        break;
    case 6:
        WriteLog(1, u"[realdemo] maindlg::handlerswitchreal2demo ERROR!");
        m_site.HideWaitBox();
        break;
    default: break;
    }
}

// The tests go from the best outcome down: status 0 may log in, a linked account without a
// matching password is confirmed, an error text is shown, and only then come binding or
// registration. Moving the error test up would hide the confirmation from answers that carry both.
void CRealDemoSwitch::BindCustomer(tagPhoneQueryResult* reply)
{
    if (!reply)
    {
        m_site.HideWaitBox();
        return;
    }
    const tagPhoneQueryResult r = *reply;
    delete reply;
    const tagLinkedAccount linked = r.accounts.empty() ? tagLinkedAccount() : r.accounts.front();
    if (ShowQueryFailure(r.strHttpError, r.strErrorCode, r.strErrorMessage)) return;
    const CString linkedNumber(linked.strCustomerNumber);
    if (r.nStatus == 0)
    {
        LoginOrConfirm(true, linked.bMatchPassword, r.nAccountState, linkedNumber, CString(r.strSecond));
        return;
    }
    if (!linkedNumber.IsEmpty() && !linked.bMatchPassword)
    {
        ConfirmPassword(64696, r.nAccountState, linkedNumber, m_site.CurrentAccount());
        return;
    }
    if (!r.strErrorMessage.empty())
    {
        m_site.HideWaitBox();
        m_site.ShowMessageBox(CString(r.strErrorCode + r.strErrorMessage), 0);
        return;
    }
    if (r.strUuid.empty() || r.nAccountState == 4109)
    {
        // The current account is bound to the caller; a refusal means there
        // is no real account yet, which the registration page handles.
        m_bPendingNoRealAccount = true;
        // Kept for OnBindAnswer, which hands it to _HandlerNoRealAccount. Flag and mode are set
        // before the bind request starts, so its answer finds them.
        m_nStoredPromptMode = r.nFlag;
        const CString account = m_site.CurrentAccount();
        m_site.StartBindCustomer(account, m_site.CurrentPassword());
        return;
    }
    _HandlerNoRealAccount(CString(r.strPhone), CString(r.strUuid), r.nFlag);
}

void CRealDemoSwitch::OnBindAnswer(UINT message, tagBindResult* reply)
{
    if (!reply) return;
    const tagBindResult r = *reply;
    delete reply;
    // The not-bound message has two meanings: with the flag set it leads to registration, without
    // it the answer's account is logged into. The flag is cleared first, so one request leads to
    // registration once.
    if (message == WM_BIND_DEMO_RESULT && m_bPendingNoRealAccount)
    {
        m_bPendingNoRealAccount = false;
        _HandlerNoRealAccount(CString(r.strMobilePhone), CString(r.strUuid), m_nStoredPromptMode);
        return;
    }
    if (message != WM_BIND_REAL_RESULT && message != WM_BIND_DEMO_RESULT) return;
    // A successful bind settles the pending request, so a later not-bound answer is not taken for
    // its refusal.
    if (message == WM_BIND_REAL_RESULT) m_bPendingNoRealAccount = false;
    m_site.SwitchLoginEx(r.bReal != 0, CString(r.strAccount), CString(r.strPassword));
}
