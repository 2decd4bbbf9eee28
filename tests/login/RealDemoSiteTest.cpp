// The program's switching site: the account logic's posted answers reach the
// flows only as the records the logic posted, once; the top bar and the
// controller find the site as the installed flows.
#include "login/BindDialogs.h"
#include "login/DlgConfirmPwd.h"
#include "login/RealDemoLogic.h"
#include "login/RealDemoSite.h"
#include "support/TestSupport.h"
#include "win/WidgetOwner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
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

// Runs the action and, once a modal dialog is up, hands it to `seen` and
// cancels it; false when no dialog came up.
bool WithModalDialog(const std::function<void()>& action, const std::function<void(CWnd*)>& seen)
{
    bool shown = false;
    std::function<void()> poll;
    poll = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        CWnd* wnd = modal ? WndFromWidget(modal) : nullptr;
        if (auto* dlg = dynamic_cast<CDialog*>(wnd)) {
            shown = true;
            seen(dlg);
            dlg->EndDialog(IDCANCEL);
            return;
        }
        QTimer::singleShot(5, poll);
    };
    QTimer::singleShot(0, poll);
    action();
    return shown;
}

} // namespace

// The switches that need a binding open the program's binding dialogs (and
// the password confirmation) over the controller's window.
TEST(RealDemoSite, SwitchesThatNeedABindingOpenTheBindingDialogs)
{
    testsupport::TempAppFolder folder;
    CRealDemoSite site;

    auto* real = new tagPhoneQueryResult;
    real->nStatus = 2;
    real->nResult = 4103;
    tagLinkedAccount linked;
    linked.strCustomerNumber = "81234567";
    real->accounts.push_back(linked);
    CString prompt;
    EXPECT_TRUE(WithModalDialog([&] { site.Flows().handlerswitchdemo2real(real); },
                                [&](CWnd* w) {
                                    auto* dlg = dynamic_cast<CDlgBindRealAccount*>(w);
                                    ASSERT_NE(dlg, nullptr);
                                    EXPECT_EQ(dlg->m_nState, 4103);
                                    prompt = dlg->GetPrompt();
                                }));
    EXPECT_NE(prompt.Find(u"81234567"), -1);

    auto* demo = new tagDemoQueryResult;
    demo->nStatus = DEMOQUERY_SEVERAL;
    demo->candidates.resize(2);
    demo->candidates[0].strCustomerNumber = "80000001";
    demo->candidates[1].strCustomerNumber = "80000002";
    int offered = 0;
    EXPECT_TRUE(WithModalDialog([&] { site.Flows().handlerswitchreal2demo(demo); },
                                [&](CWnd* w) {
                                    auto* dlg = dynamic_cast<CDLgBindDemoAccount*>(w);
                                    ASSERT_NE(dlg, nullptr);
                                    offered = dlg->m_nCount;
                                }));
    EXPECT_EQ(offered, 2);

    // A bound demo account whose password the centre did not match: the
    // password is confirmed for the demo account.
    auto* bound = new tagDemoQueryResult;
    bound->nStatus = DEMOQUERY_BOUND;
    bound->bMatch = 0;
    bound->nResult = 4109;
    bound->strDemoAccount = "80012345";
    CString bindAccount;
    int realMode = -1;
    EXPECT_TRUE(WithModalDialog([&] { site.Flows().handlerswitchreal2demo(bound); },
                                [&](CWnd* w) {
                                    auto* dlg = dynamic_cast<CDlgConfirmPwd*>(w);
                                    ASSERT_NE(dlg, nullptr);
                                    bindAccount = dlg->m_strBindAccount;
                                    realMode = dlg->m_bRealMode;
                                    EXPECT_EQ(dlg->m_nState, 4109);
                                }));
    EXPECT_EQ(bindAccount, CString(u"80012345"));
    EXPECT_EQ(realMode, 0);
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
