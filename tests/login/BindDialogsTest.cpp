// The binding dialogs and the confirm-password dialog: against the dealer's
// account centre they bind real and demo accounts, keep a refused password
// for retyping and forward only their last success to the parent; the demo
// dialog's radios, size and hand-over to the confirm dialog.
#include "AccountCentreFixture.h"

#include "core/LangPublic.h"
#include "login/BindDialogs.h"
#include "login/DlgConfirmPwd.h"
#include "login/LoginWnd.h"

#include <fstream>

#include "platform/TextRes.h"

#include <gtest/gtest.h>

using logintest::AccountCentre;

namespace {

// The parent of a dialog: keeps every binding answer it gets, with the
// record taken as a receiver takes it.
class BdtParent : public CWnd
{
public:
    BdtParent() { CreateMessageWindow(); }
    struct Got
    {
        UINT message;
        WPARAM result;
        std::unique_ptr<tagBindResult> record;
    };
    std::vector<Got> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_BIND_REAL_RESULT || message == WM_BIND_DEMO_RESULT)
            got.push_back({message, wParam, CRealDemoLogic::TakeBindRecord(lParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class BindDialogs : public AccountCentre
{
protected:
    void SetUp() override
    {
        AccountCentre::SetUp();
        CLangPublic::GetInstance()->Init();
        ASSERT_FALSE(LoadLangText(4156).IsEmpty());
        // The phone user with demo01 as a real candidate and demo02 as a demo
        // candidate (state 4103); the query opens the centre's session.
        Query(u"13800000004", u"Demo#2024", 3);
        ASSERT_EQ(logintest::Got().bindCandidates->nAccountState, 4103);
    }
    void Type(CBindDialogBase& dlg, const char16_t* password)
    {
        dlg.GetPasswordEdit().SetWindowText(password);
    }
    // Presses OK and waits for the dialog to show an error or to end.
    bool PressOk(CBindDialogBase& dlg, size_t parentAnswers)
    {
        dlg.SendMessage(WM_BIND_OK, 0, 0);
        return testsupport::WaitUntil(
            [&] { return !dlg.GetErrorLine().IsEmpty() || parent.got.size() > parentAnswers; }, testsupport::kEventWaitMs);
    }
    BdtParent parent;
};

TEST_F(BindDialogs, RealDialogBindsRealThenDemoAndRetriesOnlyTheDemo)
{
    CDlgBindRealAccount dlg(&parent);
    dlg.m_nState = 4103;
    dlg.m_strRealAccount = u"demo01";
    dlg.m_strDemoAccount = u"demo02";
    dlg.SetPrompt();
    ASSERT_TRUE(dlg.Create(IDD_BIND_REAL_ACCOUNT, &parent));
    EXPECT_NE(dlg.GetPrompt().Find(u"demo01"), -1);
    EXPECT_TRUE(dlg.GetPasswordEdit().GetStyle() & ES_PASSWORD);

    // Blanks are no password: said so, nothing sent.
    Type(dlg, u"   ");
    dlg.SendMessage(WM_BIND_OK, 0, 0);
    EXPECT_EQ(dlg.GetErrorLine(), LoadLangText(4156));
    EXPECT_EQ(logic->m_bRealBindStarted, 0);

    // demo01's password binds the real account; demo02 refuses it.
    Type(dlg, u"Demo#2024");
    EXPECT_TRUE(dlg.GetErrorLine().IsEmpty()); // typing clears the error line
    ASSERT_TRUE(PressOk(dlg, 0));
    EXPECT_EQ(dlg.GetErrorLine(), CRealDemoLogic::GetRealDemoErrorText("RA0003", ""));
    EXPECT_TRUE(parent.got.empty());
    int start = -1, end = -1;
    dlg.GetPasswordEdit().GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9); // the whole password, to be typed over

    // The retry binds only the demo account (a real binding with this
    // password would be refused).
    Type(dlg, u"Demo#2025");
    ASSERT_TRUE(PressOk(dlg, 0));
    ASSERT_EQ(parent.got.size(), 1u) << dlg.GetErrorLine().ToUtf8();
    EXPECT_EQ(parent.got[0].message, WM_BIND_DEMO_RESULT);
    ASSERT_TRUE(parent.got[0].record);
    EXPECT_EQ(parent.got[0].record->strAccount, "demo02");
    EXPECT_EQ(logic->m_bBindReal, 0);
    EXPECT_FALSE(dlg.IsWindowVisible());
    CString left;
    dlg.GetPasswordEdit().GetWindowText(left);
    EXPECT_TRUE(left.IsEmpty()); // the password does not outlive the dialog

    Query(u"13800000004", u"Demo#2024", 0);
    EXPECT_EQ(logintest::Got().phoneLogin->nAccountState, 4108);
}

TEST_F(BindDialogs, RealDialogOfABoundStateClosesAfterTheRealBinding)
{
    CDlgBindRealAccount dlg(&parent);
    dlg.m_nState = 4106;
    dlg.m_strRealAccount = u"demo01";
    dlg.m_strDemoAccount = u"demo02";
    ASSERT_TRUE(dlg.Create(IDD_BIND_REAL_ACCOUNT, &parent));
    Type(dlg, u"Demo#2024");
    ASSERT_TRUE(PressOk(dlg, 0));
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].message, WM_BIND_REAL_RESULT);
    EXPECT_EQ(parent.got[0].result, 0u);
    ASSERT_TRUE(parent.got[0].record);
    EXPECT_EQ(parent.got[0].record->bReal, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(BindDialogs, ConfirmDialogForwardsItsLastBindingAsTheFlagsSay)
{
    struct Case
    {
        int state, realFirst, realMode;
        const char16_t* login;
        const char16_t* bind;
        const char16_t* password;
        UINT message;
        const char* account;
        uint8_t real;
    } cases[] = {
        {4107, 0, 0, u"demo01", u"demo02", u"Demo#2025", WM_BIND_DEMO_RESULT, "demo02", 0},
        {4105, 1, 1, u"demo01", u"demo02", u"Demo#2024", WM_BIND_REAL_RESULT, "demo01", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        parent.got.clear();
        CDlgConfirmPwd dlg(&parent);
        dlg.m_nState = c.state;
        dlg.m_bBindRealFirst = c.realFirst;
        dlg.m_bRealMode = c.realMode;
        dlg.SetLoginAccount(c.login);
        dlg.SetBindAccount(c.bind);
        dlg.SetPromptMode(0);
        ASSERT_TRUE(dlg.Create(IDD_CONFIRM_PWD, &parent));
        EXPECT_NE(dlg.GetPrompt().Find(c.login), -1);
        EXPECT_NE(dlg.GetPrompt().Find(c.bind), -1);
        Type(dlg, c.password);
        ASSERT_TRUE(PressOk(dlg, 0));
        ASSERT_EQ(parent.got.size(), 1u) << dlg.GetErrorLine().ToUtf8();
        EXPECT_EQ(parent.got[0].message, c.message);
        ASSERT_TRUE(parent.got[0].record);
        EXPECT_EQ(parent.got[0].record->strAccount, c.account);
        EXPECT_EQ(parent.got[0].record->bReal, c.real);
        EXPECT_TRUE(dlg.m_strPassword.IsEmpty());
    }
}

TEST_F(BindDialogs, ConfirmDialogTwoStepSendsOnlyTheDemoAnswer)
{
    CDlgConfirmPwd dlg(&parent);
    dlg.m_nState = 4103;
    dlg.m_bBindRealFirst = 1;
    dlg.m_bRealMode = 0;
    dlg.SetLoginAccount(u"demo01");
    dlg.SetBindAccount(u"demo01"); // the same account as demo: one password serves both
    ASSERT_TRUE(dlg.Create(IDD_CONFIRM_PWD, &parent));
    Type(dlg, u"  Demo#2024 ");
    ASSERT_TRUE(PressOk(dlg, 0));
    ASSERT_EQ(parent.got.size(), 1u) << dlg.GetErrorLine().ToUtf8();
    EXPECT_EQ(parent.got[0].message, WM_BIND_DEMO_RESULT);
    EXPECT_EQ(logic->m_bRealBindStarted, 1); // the real binding went first
}

// ---- without the dealer ------------------------------------------------------

CDlgConfirmPwd* g_bdtConfirm = nullptr;
struct BdtConfirmSeen
{
    int state = 0, realFirst = -1, realMode = -1;
    CString login, bind, prompt;
    int runs = 0;
} g_bdtSeen;
INT_PTR BdtRunConfirm(CDlgConfirmPwd& dlg)
{
    g_bdtConfirm = &dlg;
    g_bdtSeen = {dlg.m_nState, dlg.m_bBindRealFirst, dlg.m_bRealMode, dlg.m_strLoginAccount, dlg.m_strBindAccount,
                 dlg.m_strPrompt, g_bdtSeen.runs + 1};
    return IDCANCEL;
}

LinkedAccountList BdtAccounts(int n)
{
    LinkedAccountList list;
    for (int i = 0; i < n; ++i) list.push_back(logintest::Linked(("D" + std::to_string(i)).c_str()));
    return list;
}

TEST(DemoBindDialog, HeightFollowsTheAccountsAndEveryRadioReacts)
{
    testsupport::TempAppFolder app;
    // The dialogs' texts come from this test's own program folder, read
    // afresh: an earlier test may have cached the tables of another folder.
    CTextRes::DestroyInstance();
    CLangPublic::GetInstance()->Release();
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    for (auto [n, height] : {std::pair{3, 220}, std::pair{1, 160}}) {
        CDLgBindDemoAccount dlg;
        dlg.SetDemoAccounts(BdtAccounts(n));
        ASSERT_TRUE(dlg.Create(IDD_BIND_DEMO_ACCOUNT, nullptr));
        CRect rc;
        dlg.GetWindowRect(&rc);
        EXPECT_EQ(rc.Height(), height);
        EXPECT_EQ(rc.Width(), 350);
    }

    SetConfirmPwdRunner(&BdtRunConfirm);
    BdtParent parent;
    CDLgBindDemoAccount dlg(&parent);
    dlg.m_nState = 4103;
    dlg.m_strLoginAccount = u"R1";
    dlg.SetDemoAccounts(BdtAccounts(7));
    ASSERT_TRUE(dlg.Create(IDD_BIND_DEMO_ACCOUNT, &parent));
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(dlg.GetRadio(i)->GetSafeHwnd());
    EXPECT_FALSE(dlg.GetRadio(7)->GetSafeHwnd());

    // Nothing chosen: OK does nothing.
    dlg.SendMessage(WM_BIND_OK, 0, 0);
    EXPECT_EQ(g_bdtSeen.runs, 0);
    // The seventh radio reacts as the first ones do; one choice at a time.
    dlg.SendMessage(WM_BIND_RADIO_FIRST + 6, 0, 0);
    EXPECT_EQ(dlg.GetSelectedAccount(), CString(u"D6"));
    dlg.SendMessage(WM_BIND_RADIO_FIRST + 1, 0, 0);
    EXPECT_EQ(dlg.GetSelectedAccount(), CString(u"D1"));
    EXPECT_EQ(dlg.GetRadio(6)->m_nState, 0);
    dlg.SendMessage(WM_BIND_RADIO_FIRST + 8, 0, 0); // no such account
    EXPECT_EQ(dlg.GetSelectedAccount(), CString(u"D1"));

    dlg.SendMessage(WM_BIND_OK, 0, 0);
    ASSERT_EQ(g_bdtSeen.runs, 1);
    EXPECT_EQ(g_bdtSeen.state, 4103);
    EXPECT_EQ(g_bdtSeen.realFirst, 1);
    EXPECT_EQ(g_bdtSeen.realMode, 0);
    EXPECT_EQ(g_bdtSeen.login, CString(u"R1"));
    EXPECT_EQ(g_bdtSeen.bind, CString(u"D1"));
    EXPECT_NE(g_bdtSeen.prompt.Find(u"D1"), -1);

    // The confirm dialog's final demo answer reaches the parent; the demo
    // dialog then closes.
    auto answer = std::make_unique<tagBindResult>();
    answer->strAccount = "D1";
    CRealDemoLogic::PostBindRecord(dlg.GetSafeHwnd(), WM_BIND_DEMO_RESULT, 0, std::move(answer));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !parent.got.empty(); }, testsupport::kEventWaitMs));
    ASSERT_EQ(parent.got.size(), 1u);
    ASSERT_TRUE(parent.got[0].record);
    EXPECT_EQ(parent.got[0].record->strAccount, "D1");
    EXPECT_FALSE(dlg.IsWindowVisible());
    SetConfirmPwdRunner(nullptr);
}

} // namespace

namespace {

// The login's completion asks the account centre whether the account is
// activated; the guest account never is.
TEST_F(AccountCentre, LoginCompletionSetsTheAccountKind)
{
    std::ofstream(m_app->file("config/zqclt.ini"), std::ios::app) << "\n[GUEST]\naccount=51000001\npassword=gst12345\n";
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_nPrdTypeAct = 7;
    cfg->m_nPrdTypeNonAct = 3;
    CDlgLogin wnd;
    logic->m_nPlatformCustomerId = 50001; // demo01, activated at the dealer
    wnd.LoginDoneAccountKind(u"51000001");
    EXPECT_EQ(cfg->m_nPrdType, 3);
    EXPECT_EQ(logic->m_bActivated, 0);
    // The account centre's answer comes after the login has gone on.
    wnd.LoginDoneAccountKind(u"demo01");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return logic->m_bActivated == 1; }, testsupport::kEventWaitMs));
    EXPECT_EQ(cfg->m_nPrdType, 7);
}

} // namespace
