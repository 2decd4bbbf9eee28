// The login window's handling of a phone-login answer, as a table: a failed
// query (the account centre's text, or the choice of the account kind), the
// account states that want a binding or a trading account, the statuses
// that end the login, and the login of the proposed account.
#include "core/Config.h"
#include "core/LangPublic.h"
#include "login/DlgConfirmPwd.h"
#include "login/LoginWnd.h"
#include "login/RealDemoLogic.h"
#include "marketdata/State.h"
#include "shell/MessageBoxes.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the two hooks saw during one row. The -1 defaults tell a confirmation that never ran from
// one that passed 0.
struct PlaSeen
{
    std::vector<std::pair<CString, UINT>> boxes;
    int answer = 0;
    int confirms = 0;
    CString login, bind;
    int realFirst = -1, realMode = -1;
};
// Shared by the hooks and the test, since the hooks are plain functions and get no pointer to a
// record.
PlaSeen g_plaSeen;

int PlaBox(const CString& text, UINT style)
{
    g_plaSeen.boxes.push_back({text, style});
    return g_plaSeen.answer;
}
// Copies the dialog's fields while it exists and cancels, so that no row goes on from the
// confirmation to a login.
INT_PTR PlaConfirm(CDlgConfirmPwd& dlg)
{
    ++g_plaSeen.confirms;
    g_plaSeen.login = dlg.m_strLoginAccount;
    g_plaSeen.bind = dlg.m_strBindAccount;
    g_plaSeen.realFirst = dlg.m_bBindRealFirst;
    g_plaSeen.realMode = dlg.m_bRealMode;
    return IDCANCEL;
}

TEST(PhoneLoginAnswer, AccountStatesAndStatusesDecideTheLogin)
{
    testsupport::TempAppFolder app;
    // Both server lists are empty, so a login that starts gets no further than the no-server text
    // that the kLogin rows expect.
    testsupport::WriteFile(app.file("config/zqsvrDemo.ini"), "[ZQGAMESVR]\ncount=0\n");
    testsupport::WriteFile(app.file("config/zqsvrReal.ini"), "[ZQGAMESVR]\ncount=0\n");
    CState::GetInstance()->m_nLoginFlowFlag = 0;
    CLangPublic::GetInstance()->Init();
    // The rows below load their expected texts after this; had the tables not loaded, an empty box
    // text would equal an empty expected one.
    ASSERT_FALSE(LoadLangText(64678).IsEmpty());
    SetMessageBoxAnswerHook(&PlaBox);
    SetConfirmPwdRunner(&PlaConfirm);
    CRealDemoLogic::DestroyInstance();
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    auto wnd = std::make_unique<CDlgLogin>();
    ASSERT_TRUE(wnd->Create(IDD_DLG_LOGIN, nullptr));

    enum Outcome
    {
        kBox, // a message box, the login ends
        kTip, // the status line, the login ends
        kConfirm, // the confirm dialog (cancelled here)
        kLogin, // the proposed account logs in
    };
    struct Row
    {
        const char* what;
        // A result of 5 shows the text of the error code and 7 asks for the account kind; with 0
        // the state, the status and the match flags decide.
        int result, state, status, env;
        uint8_t realMatch, demoMatch;
        const char* errorCode;
        // 1 chooses real and 2 demo where the result is 7.
        int boxAnswer;
        Outcome outcome;
        CString text; // box or tip
        UINT style;
        int loginReal; // for kLogin
        const char* loginAccount;
        int realFirst; // for kConfirm
    } rows[] = {
        {"centre refused", 5, 4100, 2048, 0, 0, 0, "RA0003", 0, kBox,
         CRealDemoLogic::GetRealDemoErrorText("RA0003", ""), 0, 0, "", 0},
        {"no answer, real chosen", 7, 4100, 2048, 0, 0, 0, "", 1, kLogin, CString(), 0, 1, "D1", 0},
        {"no answer, demo chosen", 7, 4100, 2048, 0, 0, 0, "", 2, kLogin, CString(), 0, 0, "D1", 0},
        {"4103 to bind", 0, 4103, 4098, 0, 1, 0, "", 0, kConfirm, CString(), 0, 0, "", 1},
        {"4107 to bind", 0, 4107, 16, 1, 0, 0, "", 0, kConfirm, CString(), 0, 0, "", 0},
        {"4105 matched", 0, 4105, 4098, 0, 1, 1, "", 0, kLogin, CString(), 0, 0, "D1", 0},
        {"4108 unmatched", 0, 4108, 16, 1, 1, 0, "", 0, kBox, LoadLangText(64678), 0x30, 0, "", 0},
        {"4114 matched logs in real", 0, 4114, 4098, 0, 1, 1, "", 0, kLogin, CString(), 0, 1, "D1", 0},
        {"4112", 0, 4112, 16, 1, 1, 1, "", 0, kBox, LoadLangText(64678), 0x30, 0, "", 0},
        {"no account", 0, 4100, 2048, 0, 0, 0, "E9", 0, kTip, LoadLangText(26060) + u" E9", 0, 0, "", 0},
        {"several with a real", 0, 4113, 4096, 1, 0, 0, "", 0, kBox, LoadLangText(64678), 0x30, 0, "", 0},
        {"several demo", 0, 4109, 512, 0, 0, 0, "", 0, kTip, LoadLangText(64654), 0, 0, "", 0},
        {"bound real", 0, 4106, 16, 1, 1, 0, "", 0, kLogin, CString(), 0, 1, "D1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears what the previous row left; the answer is set afterwards because this puts it
        // back to 0.
        g_plaSeen = PlaSeen();
        g_plaSeen.answer = row.boxAnswer;
        logic->SetLoginInfo(u"13800000004", u"", u"", 1, 1);
        // One logic serves all the rows, and kBox expects no login account, so the D1 of an
        // earlier login has to go.
        logic->m_strAccount.Empty();
        // The window starts each row looking busy, so the checks below show that executelogin
        // itself ended that state.
        wnd->SetTipText(u"busy", 0);
        wnd->SetLinkingState(1);
        auto r = std::make_unique<tagPhoneLoginResult>();
        r->nResult = row.result;
        r->nAccountState = row.state;
        r->nStatus = row.status;
        r->nEnv = row.env;
        r->bRealMatch = row.realMatch;
        r->bDemoMatch = row.demoMatch;
        r->strErrorCode = row.errorCode;
        // This is the account that logs in for either kind: choosing real after result 7 logs D1
        // in as real. R1 and D1 differ so that a mix-up of the confirmation's two accounts would
        // show.
        r->strAccount = "D1";
        r->strPassword = "pw";
        r->strRealAccount = "R1";
        r->strDemoAccount = "D1";
        wnd->executelogin(std::move(r));
        // Whatever the branch, the window is not left busy here (a login
        // without a trade server stops at its start).
        EXPECT_FALSE(wnd->IsLoginRunning());
        switch (row.outcome) {
        case kBox:
            ASSERT_FALSE(g_plaSeen.boxes.empty());
            EXPECT_EQ(g_plaSeen.boxes.back().first, row.text);
            EXPECT_EQ(g_plaSeen.boxes.back().second, row.style);
            EXPECT_TRUE(logic->GetLoginAccount().IsEmpty());
            break;
        case kTip:
            EXPECT_EQ(wnd->GetTipText(), row.text);
            EXPECT_EQ(wnd->GetTipKind(), 0);
            EXPECT_TRUE(g_plaSeen.boxes.empty());
            break;
        case kConfirm:
            EXPECT_EQ(g_plaSeen.confirms, 1);
            EXPECT_EQ(g_plaSeen.login, CString(u"R1"));
            EXPECT_EQ(g_plaSeen.bind, CString(u"D1"));
            EXPECT_EQ(g_plaSeen.realFirst, row.realFirst);
            EXPECT_EQ(g_plaSeen.realMode, 1);
            EXPECT_TRUE(wnd->GetTipText().IsEmpty());
            break;
        case kLogin:
            // The two rows that choose the account kind have shown their question box by now, so
            // boxes are not checked here.
            EXPECT_EQ(g_plaSeen.confirms, 0);
            EXPECT_EQ(logic->GetLoginAccount(), CString(row.loginAccount));
            EXPECT_EQ(logic->m_bLoginReal, row.loginReal);
            EXPECT_EQ(CConfig::GetInstance()->IsDemo(), row.loginReal == 0);
            // Shows that the login was started and stopped only for want of a server.
            EXPECT_EQ(wnd->GetTipText(), LoadLangText(IDS_LOGIN_NO_SERVER));
            break;
        }
    }
    // The window goes first, while the hooks and the logic it works with are still there.
    wnd.reset();
    SetConfirmPwdRunner(nullptr);
    SetMessageBoxAnswerHook(nullptr);
    CRealDemoLogic::DestroyInstance();
}

} // namespace
