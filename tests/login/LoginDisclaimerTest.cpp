// The login disclaimer between a good login at the demo dealer and the main
// frame: agree (with and without "not again"), decline, and the pages and
// layout of both disclaimer dialogs.
#include "app/AppEnv.h"

#include "core/LangPublic.h"
#include "login/LoginDisclaimer.h"
#include "login/LoginWnd.h"
#include "shell/MainFrm.h"
#include "shell/SorvandApp.h"
#include "web/ZQHtmlView.h"
#include "win/AppFolder.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>

using namespace testsupport;

namespace {

// The page's text once it has loaded (empty when it does not). Loaded means
// the expression finds its text: a browser on its way from the blank document
// it starts with to the page may report itself idle in between.
std::string SmPageText(CZQHtmlView* view, const CString& expression = u"document.body ? document.body.innerText : ''")
{
    if (!view) return std::string();
    auto text = std::make_shared<std::pair<bool, std::string>>(true, std::string()); // answered, its text
    WaitUntil(
        [&] {
            if (!text->first) return false; // an answer is on its way
            if (!text->second.empty()) return true;
            if (view->GetBrowser()->GetDocumentCount() == 0 || view->GetBrowser()->IsBusy()) return false;
            text->first = false;
            view->GetBrowser()->EvalScript(expression, [text](const CString& t) {
                text->second = t.ToUtf8();
                text->first = true;
            });
            return false;
        },
        kEventWaitMs);
    return text->second;
}

struct SmLogin
{
    explicit SmLogin(AppEnv& env, const DealerProcess& dealer)
    {
        env.PointAt(dealer);
        // The display defaults were confirmed before: only the disclaimer is due.
        const std::string settings = env.app.file("UserData/demo01/setting.ini");
        if (ReadFile(settings).empty()) WriteFile(settings, "[MZSM]\nNotShowAgain=0\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n");
        CLoginDialogManager::ResetForTest();
        RegisterLoginWindow();
        app = std::make_unique<CSorvandApp>(
            std::vector<std::string>{"zivadi5://rgs/?login_name=demo01&pwd=Demo%232024&account_type=demo&lang=en&"});
    }
    ~SmLogin()
    {
        if (app->GetMainWnd()) app->GetMainWnd()->CloseFrame();
        app->ExitInstance();
        CLoginDialogManager::ResetForTest();
    }
    // Logs in and waits for the disclaimer or the frame.
    bool Login()
    {
        if (!app->InitInstance() || !app->GetMainWnd()) return false;
        login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
        login->SetLoginParams(u"en", u"demo", u"demo01", u"Demo#2024");
        login->StartLogin();
        return WaitUntil([&] { return app->GetMainWnd()->IsWindowVisible() || Shown(); }, kEventWaitMs);
    }
    bool Shown()
    {
        CDlgLoginSM* sm = login && login->GetLoginDoneCount() > 0 ? GetLoginDisclaimer() : nullptr;
        return sm && sm->IsWindowVisible();
    }
    std::unique_ptr<CSorvandApp> app;
    CDlgLogin* login = nullptr;
};

std::string SmSettings(const AppEnv& env) { return ReadFile(env.app.file("UserData/demo01/setting.ini")); }

} // namespace

TEST(LoginDisclaimer, AgreeShowsTheFrameAndNotAgainSkipsItNextTime)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    AppEnv env;
    {
        SmLogin run(env, dealer);
        ASSERT_TRUE(run.Login());
        ASSERT_TRUE(run.Shown());
        CMainFrame* frame = run.app->GetMainWnd();
        EXPECT_FALSE(frame->IsWindowVisible());
        CDlgLoginSM* sm = GetLoginDisclaimer();
        // The page of the language in force, showing its heading.
        const int language = CLangPublic::GetInstance()->m_nLangType;
        EXPECT_EQ(sm->GetPageShown(), GetAppFolder() + CDlgLoginSM::PagePath(language, false));
        EXPECT_EQ(SmPageText(sm->GetPageView(), u"(document.getElementById('title') || {}).innerText || ''"),
                  LoadLangText(4637).ToUtf8());
        EXPECT_NE(sm->GetAgreeButton()->GetDlgCtrlID(), sm->GetDisagreeButton()->GetDlgCtrlID());
        if (const char* dir = std::getenv("RAVN5_SNAPSHOT_DIR"))
            sm->GetWidget()->grab().save(QString::fromUtf8(dir) + QStringLiteral("/disclaimer.png"));
        // Tick "not again" with the mouse, then Enter (the hidden default button).
        sm->GetCheckBox()->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
        sm->GetCheckBox()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(sm->IsNoShowChecked());
        sm->SendMessage(WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return frame->IsWindowVisible(); }, kEventWaitMs));
        EXPECT_FALSE(sm->IsWindowVisible());
        const std::string ini = SmSettings(env);
        EXPECT_NE(ini.find("NotShowAgain=1"), std::string::npos) << ini;
        EXPECT_NE(ini.find("LastTime="), std::string::npos) << ini;
    }
    // The next login of the same user goes straight to the frame.
    {
        SmLogin run(env, dealer);
        ASSERT_TRUE(run.Login());
        EXPECT_TRUE(run.app->GetMainWnd()->IsWindowVisible());
        EXPECT_FALSE(run.Shown());
        EXPECT_NE(SmSettings(env).find("LastTime="), std::string::npos);
    }
}

TEST(LoginDisclaimer, DeclineClosesTheFrameAndAgreeingUntickedStoresZero)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    AppEnv env;
    SmLogin run(env, dealer);
    ASSERT_TRUE(run.Login());
    ASSERT_TRUE(run.Shown());
    CMainFrame* frame = run.app->GetMainWnd();
    CDlgLoginSM* sm = GetLoginDisclaimer();
    // Escape declines: the disclaimer goes, the frame is closed (during a
    // login that brings the login window back) and never shown.
    sm->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(sm->IsWindowVisible());
    ASSERT_TRUE(WaitUntil([&] { return run.login->IsLoginVisible(); }, kEventWaitMs));
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(run.app->m_bLoginSucceeded, 0);
    // Agreeing unticked: "0" is stored.
    sm->OnAgree();
    EXPECT_NE(SmSettings(env).find("NotShowAgain=0"), std::string::npos);
}

// A button's face pictures hold their states stacked, one frame each with a
// border: the button shows one frame, so a column clear of the text is one
// colour between the border rows (cut the wrong way, the frames' borders
// cross the face).
::testing::AssertionResult ShowsOneFaceState(CWnd* button)
{
    const QImage face = button->GetWidget()->grab().toImage();
    if (face.height() < 10) return ::testing::AssertionFailure() << "face " << face.height() << " px high";
    const int x = 4;
    const QRgb inside = face.pixel(x, face.height() / 2);
    for (int y = 3; y < face.height() - 3; ++y)
        if (face.pixel(x, y) != inside)
            return ::testing::AssertionFailure() << "row " << y << " differs from the face's middle";
    return ::testing::AssertionSuccess();
}

TEST(LoginDisclaimer, PagesByLanguageAndSkinAndTheLayout)
{
    const struct
    {
        int language;
        bool white;
        const char16_t* login;
        const char16_t* page;
    } cases[] = {
        {0, false, u"htmlpage/Disclaimer.html", u"htmlpage/Disclaimer_meg.html"},
        {0, true, u"htmlpage/Disclaimer_white.html", u"htmlpage/Disclaimer_meg_white.html"},
        {1, true, u"htmlpage/Disclaimer_tr_white.html", u"htmlpage/Disclaimer_meg_tr_white.html"},
        {2, false, u"htmlpage/Disclaimer_en.html", u"htmlpage/Disclaimer_meg_en.html"},
        {2, true, u"htmlpage/Disclaimer_en.html", u"htmlpage/Disclaimer_meg_en_white.html"},
        {7, false, u"htmlpage/Disclaimer.html", u"htmlpage/Disclaimer_meg.html"},
    };
    TempAppFolder home;
    for (const auto& c : cases) {
        EXPECT_EQ(CDlgLoginSM::PagePath(c.language, c.white), CString(c.login)) << c.language << c.white;
        EXPECT_EQ(CDialogMZSM::PagePath(c.language, c.white), CString(c.page)) << c.language << c.white;
        // Every page the dialogs name is installed.
        EXPECT_FALSE(ReadFile(home.file(CString(c.login).ToUtf8())).empty());
        EXPECT_FALSE(ReadFile(home.file(CString(c.page).ToUtf8())).empty());
    }

    // The page dialog: its page loads, the OK button sits centred 35 px above
    // the bottom once the posted size message is in, and ends the dialog. Its
    // page follows the current language: simplified Chinese here, whatever
    // another test left.
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(0));
    CDialogMZSM dlg;
    ASSERT_TRUE(dlg.Create(IDD_DIALOG_MZSM, nullptr));
    EXPECT_NE(SmPageText(dlg.GetPageView()).find("\xE5\x85\x8D\xE8\xB4\xA3"), std::string::npos); // 免责
    CRect client, ok;
    dlg.GetClientRect(&client);
    ASSERT_TRUE(WaitUntil([&] {
        dlg.GetOkButton()->GetWindowRect(&ok);
        CPoint tl(ok.left, ok.top);
        dlg.ScreenToClient(&tl);
        return tl.x == client.Width() / 2 - 50 && tl.y == client.bottom - 35;
    }));
    EXPECT_EQ(ok.Width(), 100);
    EXPECT_TRUE(ShowsOneFaceState(dlg.GetOkButton()));
    dlg.SendMessage(WM_DIALOG_MZSM_OK, 0, 0);
    EXPECT_FALSE(dlg.IsWindowVisible());

    // The login disclaimer's page keeps its place when the client is too low.
    CDlgLoginSM sm;
    ASSERT_TRUE(sm.Create(IDD_LOGIN_SM, nullptr));
    EXPECT_TRUE(ShowsOneFaceState(sm.GetAgreeButton()));
    EXPECT_TRUE(ShowsOneFaceState(sm.GetDisagreeButton()));
    CRect before;
    sm.GetPageView()->GetWindowRect(&before);
    sm.MoveWindow(0, 0, 600, 150);
    CRect after;
    sm.GetPageView()->GetWindowRect(&after);
    EXPECT_EQ(after.Size(), before.Size());
    sm.MoveWindow(0, 0, 680, 580);
    sm.GetPageView()->GetWindowRect(&after);
    CRect rc;
    sm.GetClientRect(&rc);
    EXPECT_EQ(after.Width(), rc.Width() - 64);
    EXPECT_EQ(after.Height(), rc.Height() - 157);
}

// Shown, the disclaimer tells that its page is coming, in the language in
// force and over the place of the page, until the page's text is there;
// the browser's first page of a session can take a second or more.
TEST(LoginDisclaimer, ANoteStandsOverThePageUntilItsTextIsThere)
{
    TempAppFolder home;
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2));
    CDlgLoginSM sm;
    ASSERT_TRUE(sm.Create(IDD_LOGIN_SM, nullptr));
    ShowLoginDisclaimer(&sm);
    EXPECT_TRUE(sm.IsLoadingNoteShown()); // no event has been handled since the navigation
    EXPECT_NE(SmPageText(sm.GetPageView()).find("isclaimer"), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return !sm.IsLoadingNoteShown(); }));
    // Shown again with the same page, nothing is loaded afresh to wait for.
    sm.ShowWindow(SW_HIDE);
    ShowLoginDisclaimer(&sm);
    EXPECT_FALSE(sm.IsLoadingNoteShown());
    sm.ShowWindow(SW_HIDE);
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(0));
}
