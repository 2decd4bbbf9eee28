// The whole start-up in this process against the demo dealer: the frame is
// created hidden, the login window comes pre-filled from the URL, a refused
// login keeps the frame hidden, a good one shows it, and closing saves the
// settings and shuts down with 0.
#include "AppEnv.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "login/LoginWnd.h"
#include "platform/TextRes.h"
#include "platform/TradeProtocol.h"
#include "shell/TitleBar.h"
#include "shell/MainFrm.h"
#include "shell/SorvandApp.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeTexts.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(LoginFlow, FrameShownOnlyAfterTheDealerAcceptsTheLogin)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    AppEnv env;
    env.PointAt(dealer);
    CLoginDialogManager::ResetForTest();
    RegisterLoginWindow();

    CSorvandApp app({"zivadi5://rgs/?login_name=demo01&pwd=wrong&account_type=demo&lang=en&"});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainWnd();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsWindowVisible());
    auto* login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->IsLoginVisible());
    EXPECT_EQ(login->GetAccount(), CString(u"demo01"));
    EXPECT_EQ(login->GetPassword(), CString(u"wrong"));
    EXPECT_FALSE(login->IsRealChosen());
    EXPECT_EQ(login->GetLanguageChoice(), 2); // lang=en: English

    // Refused: the tip says so, the frame stays hidden.
    login->StartLogin();
    ASSERT_TRUE(WaitUntil([&] { return !login->IsLoginRunning(); }, kEventWaitMs));
    // The trade login progress window, created with the trade side, words
    // the gateway's refusal; the login window shows that text.
    EXPECT_NE(GetTradeLoginDlg(), nullptr);
    EXPECT_EQ(login->GetTipText(), GetTradeErrorText(tradeproto::kRetWrongPassword));
    EXPECT_FALSE(login->GetTipText().IsEmpty());
    EXPECT_EQ(login->GetTipKind(), 1);
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(app.m_bLoginSucceeded, 0);
    // Nothing was saved, and the "remember me" box does not pretend it was.
    EXPECT_FALSE(login->IsRememberChecked());
    EXPECT_FALSE(login->IsRememberShownTicked());
    // Escape does not end the program; the window stays for another try.
    login->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(frame->m_bExitApp, 0);
    EXPECT_TRUE(login->IsLoginVisible());

    // Empty password: refused before any connection.
    login->SetLoginParams(u"zh_CN", u"demo", u"demo01", u"");
    login->StartLogin();
    EXPECT_FALSE(login->IsLoginRunning());
    EXPECT_EQ(login->GetTipText(), LoadLangText(IDS_LOGIN_NO_PASSWORD));

    // This user has asked not to see the login disclaimer again.
    WriteFile(env.app.file("UserData/demo01/setting.ini"), "[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n");
    login->SetLoginParams(u"zh_CN", u"demo", u"demo01", u"Demo#2024");
    login->StartLogin();
    ASSERT_TRUE(WaitUntil([&] { return frame->IsWindowVisible(); }, kEventWaitMs));
    EXPECT_FALSE(login->IsLoginVisible());
    EXPECT_EQ(login->GetServerCount(), 1);
    EXPECT_EQ(app.m_bLoginSucceeded, 1);
    EXPECT_EQ(frame->m_bLoggedIn, 1);
    EXPECT_EQ(CConfig::GetInstance()->m_bAppLoggedIn, 1);
    // The password left the field; the log never saw it.
    EXPECT_EQ(login->GetPassword(), CString());
    // The top bar names the demo environment that logged in.
    EXPECT_EQ(frame->GetTitleBar().m_wndTopLogo.GetAccountLabel(),
              CTextRes::GetInstance()->LoadStringW(7163, CTextRes::GetInstance()->GetLangType()));

    // Closing saves the remembered account and shuts down with 0.
    frame->CloseFrame();
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_NE(ReadFile(env.app.file("UserData/User.ini")).find("demo01"), std::string::npos);
    const std::string logText = ReadFile(GetLogFileName().ToUtf8());
    EXPECT_NE(logText.find("main frame shown after login"), std::string::npos);
    EXPECT_EQ(logText.find("Demo#2024"), std::string::npos);
    CLoginDialogManager::ResetForTest();
}
