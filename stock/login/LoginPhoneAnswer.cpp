// The login window's handling of a phone-login answer: a failed query, the
// account state of the phone user (a binding to confirm, several accounts),
// then the answer's status, and the login of the proposed account.
#include "login/LoginWnd.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "core/UserName.h"
#include "login/DlgConfirmPwd.h"
#include "login/RealDemoLogic.h"
#include "platform/ClientStore.h"
#include "shell/MessageBoxes.h"

namespace {

constexpr UINT IDS_LPA_CAPTION = 43126, IDS_LPA_CHOOSE_KIND = 64651, IDS_LPA_REAL = 7160, IDS_LPA_DEMO = 7163;
constexpr UINT IDS_LPA_USE_ACCOUNT = 64678, IDS_LPA_NO_ACCOUNT = 26060, IDS_LPA_USE_DEMO = 64654;
constexpr UINT kLpaWarningStyle = 0x30;

} // namespace

// The answer passes three stages, the failed query, the account state and the status, and each can
// end the login. The proposed account is logged in at the bottom only when none of them has
// returned. The refusing and cancelled paths call SetLinkingState(0); the paths that carry the
// login on leave that state alone.
void CDlgLogin::executelogin(std::unique_ptr<tagPhoneLoginResult> record)
{
    if (!record) {
        SetLinkingState(0);
        return;
    }
    // Works on a local copy, so the record is freed before any of the message boxes or dialogs
    // below open.
    const tagPhoneLoginResult r = *record;
    record.reset();
    WriteLog(1, u"[realdemo] login::executelogin status=%d", r.nStatus);
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    const CString phone = logic->GetPhoneNumber();

    if (r.nResult != 0) {
        // An error code ends the login only if it yields a text. With no code, or a code without a
        // text, the question below is asked instead.
        if (!r.strErrorCode.empty()) {
            const CString text = CRealDemoLogic::GetRealDemoErrorText(r.strErrorCode, r.strErrorMessage);
            if (!text.IsEmpty()) {
                SetLinkingState(0);
                ShowMessageBoxOwned(text, 0, nullptr);
                return;
            }
        }
        // The accounts could not be asked for: the user says which kind of
        // account the phone number logs in to.
        const int answer = ShowMessageBoxButtons(LoadText(IDS_LPA_CHOOSE_KIND), LoadText(IDS_LPA_CAPTION),
                                                 GetSafeHwnd(), LoadText(IDS_LPA_REAL), LoadText(IDS_LPA_DEMO));
        if (answer != IDYES && answer != IDNO) {
            SetLinkingState(0);
            return;
        }
        // IDYES stands for the real button and gives 1, IDNO gives 0. SetDemo takes the opposite
        // sense, so real 1 becomes SetDemo(false).
        const int real = answer == IDYES ? 1 : 0;
        CConfig::GetInstance()->SetDemo(real == 0);
        const CString password(AnsiToCString(r.strPassword));
        logic->SetLoginInfo(phone, AnsiToCString(r.strAccount), password, real, 1);
        logic->SetLoginMode(1, phone);
        // The phone number itself is the login name here, with login mode 1; the path at the end
        // passes the account with mode 0.
        _startlogin(real, phone, password);
        return;
    }

    int env = r.nEnv ? 1 : 0;
    const bool bothMatch = r.bRealMatch && r.bDemoMatch;
    switch (r.nAccountState) {
    case 4103:
    case 4105:
    case 4107:
        // When both the real and the demo account match there is nothing to bind, and the login
        // goes on with the environment of the answer.
        if (bothMatch) break;
        {
            // The phone user's accounts are to be bound first: the binding's
            // answer continues the login (OnBindAnswer).
            CDlgConfirmPwd dlg(this);
            dlg.SetLoginAccount(AnsiToCString(r.strRealAccount));
            dlg.SetBindAccount(AnsiToCString(r.strDemoAccount));
            dlg.SetPromptMode(0);
            dlg.m_nState = r.nAccountState;
            dlg.m_bBindRealFirst = r.nAccountState == 4107 ? 0 : 1;
            dlg.m_bRealMode = 1;
            // After IDOK the linking state stays set, because the login is still under way; any
            // other result clears it and the tip.
            if (RunConfirmPwd(dlg) != IDOK) {
                SetLinkingState(0);
                SetTipText(CString(), 0);
            }
        }
        return;
    case 4108:
    case 4114:
        if (bothMatch) {
            // With both accounts matching, these states log in to the real environment whatever
            // the answer named: nEnv 0 still becomes 1.
            env = 1;
            break;
        }
        [[fallthrough]];
    case 4110:
    case 4112:
    case 4113:
        SetLinkingState(0);
        ShowMessageBoxOwned(LoadText(IDS_LPA_USE_ACCOUNT), kLpaWarningStyle, GetSafeHwnd());
        return;
    default: break;
    }

    switch (r.nStatus) {
    case PHONELOGIN_NO_ACCOUNT: {
        SetLinkingState(0);
        CString text;
        text.Format(u"%s %s", LoadText(IDS_LPA_NO_ACCOUNT), AnsiToCString(r.strErrorCode));
        SetTipText(text, 0);
        return;
    }
    case PHONELOGIN_REAL_SEVERAL_DEMO:
        SetLinkingState(0);
        ShowMessageBoxOwned(LoadText(IDS_LPA_USE_ACCOUNT), kLpaWarningStyle, GetSafeHwnd());
        return;
    case PHONELOGIN_SEVERAL_DEMO:
        SetLinkingState(0);
        SetTipText(LoadText(IDS_LPA_USE_DEMO), 0);
        return;
    default: break;
    }

    const CString account(AnsiToCString(r.strAccount)), password(AnsiToCString(r.strPassword));
    logic->SetLoginInfo(phone, account, password, env, r.bByPhone);
    logic->SetLoginMode(0, phone);
    // Opens the account's own store before the login starts, only for a phone login and a name
    // that passes IsSafeUserName.
    if (r.bByPhone && IsSafeUserName(account)) CClientStore::GetInstance()->OpenDb(account);
    _startlogin(env, account, password);
}
