// The program's switching site: the account logic's posted answers reach the
// flows only as the records the logic posted, once; the top bar and the
// controller find the site as the installed flows.
#include "core/LangPublic.h"
#include "login/BindDialogs.h"
#include "login/DlgConfirmPwd.h"
#include "login/RealDemoLogic.h"
#include "login/RealDemoSite.h"
#include "support/TestSupport.h"

#include "platform/TextRes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <memory>

namespace {

// Stands in for the controller's window: hands each answer to the site.
class AnswerWindow : public CWnd
{
public:
    explicit AnswerWindow(CRealDemoSite& site) : m_site(site) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_BIND_REAL_RESULT) {
            ++answers;
            m_site.OnAccountAnswer(message, wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int answers = 0;

private:
    CRealDemoSite& m_site;
};

// The binding dialogs as the site runs them: each is seen as it is about to
// run and answered with Cancel.
std::vector<CBindDialogBase*> g_seenDialogs;
INT_PTR SeeBindDialog(CBindDialogBase& dlg)
{
    g_seenDialogs.push_back(&dlg);
    return IDCANCEL;
}
INT_PTR SeeConfirmDialog(CDlgConfirmPwd& dlg) { return SeeBindDialog(dlg); }
std::string g_seenText;

} // namespace

// The switches that need a binding open the program's binding dialogs (and
// the password confirmation) over the controller's window.
TEST(RealDemoSite, SwitchesThatNeedABindingOpenTheBindingDialogs)
{
    testsupport::TempAppFolder folder;
    // The dialogs' texts come from this test's own program folder, read
    // afresh: an earlier test may have cached the tables of another folder.
    CTextRes::DestroyInstance();
    CLangPublic::GetInstance()->Release();
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    CRealDemoSite site;

    // Each dialog is checked while it is about to run (it lives only then).
    auto* real = new tagPhoneQueryResult;
    real->nStatus = 2;
    real->nAccountState = 4103;
    tagLinkedAccount linked;
    linked.strCustomerNumber = "81234567";
    real->accounts.push_back(linked);
    g_seenDialogs.clear();
    SetBindDialogRunner([](CBindDialogBase& dlg) -> INT_PTR {
        auto* bind = dynamic_cast<CDlgBindRealAccount*>(&dlg);
        g_seenText = bind ? std::to_string(bind->m_nState) + " " + bind->GetPrompt().ToUtf8() : "other";
        return SeeBindDialog(dlg);
    });
    site.Flows().handlerswitchdemo2real(real);
    ASSERT_EQ(g_seenDialogs.size(), 1u);
    EXPECT_EQ(g_seenText.rfind("4103 ", 0), 0u) << g_seenText;
    EXPECT_NE(g_seenText.find("81234567"), std::string::npos) << g_seenText;

    auto* demo = new tagDemoQueryResult;
    demo->nStatus = DEMOQUERY_SEVERAL;
    demo->candidates.resize(2);
    demo->candidates[0].strCustomerNumber = "80000001";
    demo->candidates[1].strCustomerNumber = "80000002";
    g_seenDialogs.clear();
    SetBindDialogRunner([](CBindDialogBase& dlg) -> INT_PTR {
        auto* bind = dynamic_cast<CDLgBindDemoAccount*>(&dlg);
        g_seenText = bind ? std::to_string(bind->m_nCount) : "other";
        return SeeBindDialog(dlg);
    });
    site.Flows().handlerswitchreal2demo(demo);
    ASSERT_EQ(g_seenDialogs.size(), 1u);
    EXPECT_EQ(g_seenText, "2");

    // A bound demo account whose password the centre did not match: the
    // password is confirmed for the demo account.
    auto* bound = new tagDemoQueryResult;
    bound->nStatus = DEMOQUERY_BOUND;
    bound->bMatch = 0;
    bound->nAccountState = 4109;
    bound->strDemoAccount = "80012345";
    g_seenDialogs.clear();
    SetConfirmPwdRunner([](CDlgConfirmPwd& dlg) -> INT_PTR {
        g_seenText = dlg.m_strBindAccount.ToUtf8() + " " + std::to_string(dlg.m_bRealMode) + " " +
                     std::to_string(dlg.m_nState);
        return SeeConfirmDialog(dlg);
    });
    site.Flows().handlerswitchreal2demo(bound);
    ASSERT_EQ(g_seenDialogs.size(), 1u);
    EXPECT_EQ(g_seenText, "80012345 0 4109");

    SetBindDialogRunner(nullptr);
    SetConfirmPwdRunner(nullptr);
    CRealDemoLogic::DestroyInstance();
}

TEST(RealDemoSite, PostedAnswersAreTakenOnceAndForgedOnesNever)
{
    testsupport::TempAppFolder folder;
    {
        CRealDemoSite site;
        EXPECT_EQ(GetAccountSwitchFlows(), &site);
        AnswerWindow wnd(site);
        ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 10, 10), u"answers", false));
        CRealDemoLogic* logic = CRealDemoLogic::GetInstance();

        logic->m_bRealBindStarted = 1;
        auto* record = new tagBindResult;
        record->bReal = 1;
        const LPARAM token = reinterpret_cast<LPARAM>(record);
        CRealDemoLogic::PostRecord(wnd.GetSafeHwnd(), WM_BIND_REAL_RESULT, 0, record);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd.answers == 1; }));
        EXPECT_EQ(logic->m_bRealBindStarted, 0);
        // Taken once: the same token again, or any other value, is no record.
        EXPECT_EQ(CRealDemoLogic::TakeRecord<tagBindResult>(token), nullptr);
        auto forged = std::make_unique<tagBindResult>();
        const LPARAM forgedToken = reinterpret_cast<LPARAM>(forged.get());
        auto taken = CRealDemoLogic::TakeRecord<tagBindResult>(forgedToken);
        EXPECT_EQ(taken, nullptr);
        (void)taken.release(); // never owned: a wrong answer must not free it twice
        EXPECT_TRUE(site.OnAccountAnswer(WM_BIND_DEMO_RESULT, 0, forgedToken));
        EXPECT_FALSE(site.OnAccountAnswer(WM_USER + 77, 0, 0));
        wnd.DestroyWindow();
    }
    EXPECT_EQ(GetAccountSwitchFlows(), nullptr);
    CRealDemoLogic::DestroyInstance();
}

namespace {

int g_confirmAnswer = IDCANCEL;
CString g_confirmPrompt, g_confirmLogin, g_confirmBind;
INT_PTR AnswerConfirm(CDlgConfirmPwd& dlg)
{
    g_confirmPrompt = dlg.m_strPrompt;
    g_confirmLogin = dlg.m_strLoginAccount;
    g_confirmBind = dlg.m_strBindAccount;
    return g_confirmAnswer;
}

} // namespace

// The password confirmation asks the user: OK only when the dialog ended
// with OK, never on the user's behalf.
TEST(RealDemoSite, ThePasswordConfirmationIsTheUsersAnswer)
{
    testsupport::TempAppFolder folder;
    // The dialogs' texts come from this test's own program folder, read
    // afresh: an earlier test may have cached the tables of another folder.
    CTextRes::DestroyInstance();
    CLangPublic::GetInstance()->Release();
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    CRealDemoSite site;
    SetConfirmPwdRunner(&AnswerConfirm);
    for (const int answer : {IDCANCEL, IDOK}) {
        g_confirmAnswer = answer;
        g_confirmPrompt.Empty();
        EXPECT_EQ(site.ConfirmPassword(u"Confirm 4108", u"80012345", u"50001234"), answer == IDOK ? 1 : 0);
        EXPECT_EQ(g_confirmPrompt, CString(u"Confirm 4108"));
        EXPECT_EQ(g_confirmLogin, CString(u"80012345"));
        EXPECT_EQ(g_confirmBind, CString(u"50001234"));
    }
    SetConfirmPwdRunner(nullptr);
}
