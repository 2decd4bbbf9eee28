// The login dialog holder: each dialog made once on first request, the
// network tip only once a main window exists, and after the exit path's
// release no holder is made again.
#include "shell/LoginDialogLink.h"

#include "NullLoginWindow.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

int g_ldhMade = 0, g_ldhGone = 0, g_ldhDisclaimers = 0;

class LdhLoginWindow : public NullLoginWindow
{
public:
    LdhLoginWindow() { ++g_ldhMade; }
    ~LdhLoginWindow() override { ++g_ldhGone; }
};

class LdhDisclaimer : public CWnd
{
public:
    LdhDisclaimer() { ++g_ldhDisclaimers; }
    ~LdhDisclaimer() override { --g_ldhDisclaimers; }
};

TEST(LoginDialogHolder, MakesEachDialogOnceAndIsNotMadeAgainAfterRelease)
{
    CLoginDialogManager::ResetForTest();
    g_ldhMade = g_ldhGone = g_ldhDisclaimers = 0;
    SetLoginWindowFactory([]() -> ILoginWindow* { return new LdhLoginWindow; });
    SetLoginDisclaimerFactory([](CWnd*) -> CWnd* { return new LdhDisclaimer; });

    // Nothing requested: the release only ends the holder.
    ASSERT_TRUE(CLoginDialogManager::GetInstance());
    CLoginDialogManager::DestroyAll();
    EXPECT_EQ(g_ldhMade, 0);
    EXPECT_TRUE(CLoginDialogManager::IsDestroyed());
    EXPECT_EQ(CLoginDialogManager::GetInstance(), nullptr);
    CLoginDialogManager::ResetForTest();

    CLoginDialogManager* holder = CLoginDialogManager::GetInstance();
    ASSERT_TRUE(holder);
    EXPECT_EQ(CLoginDialogManager::GetInstance(), holder);
    ILoginWindow* login = holder->GetLoginDlg();
    EXPECT_EQ(holder->GetLoginDlg(), login);
    EXPECT_EQ(g_ldhMade, 1);
    CWnd* sm = holder->GetLoginSMDlg();
    EXPECT_EQ(holder->GetLoginSMDlg(), sm);
    EXPECT_EQ(g_ldhDisclaimers, 1);
    // No main window yet: no network tip, and none made behind the scenes.
    EXPECT_EQ(holder->GetNetTipDlg(), nullptr);
    EXPECT_EQ(holder->GetNetTipDlg(), nullptr);

    CLoginDialogManager::DestroyAll();
    EXPECT_EQ(g_ldhGone, 1);
    EXPECT_EQ(g_ldhDisclaimers, 0);
    EXPECT_EQ(CLoginDialogManager::GetInstance(), nullptr);
    EXPECT_EQ(CLoginDialogManager::GetInstance(), nullptr);
    EXPECT_EQ(g_ldhMade, 1);

    SetLoginDisclaimerFactory(nullptr);
    SetLoginWindowFactory(nullptr);
    CLoginDialogManager::ResetForTest();
}

} // namespace
