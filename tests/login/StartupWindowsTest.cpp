// The start-up's early windows: made before the main frame, never shown, and
// gone once the login window is up, which is then the only window shown; and
// the status bar that start-up made follows the user's display time zone
// when a login completes.
#include "app/AppEnv.h"

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "login/LoginWnd.h"
#include "shell/MainFrm.h"
#include "shell/StatusBar.h"
#include "shell/SorvandApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

TEST(StartupWindows, OnlyTheLoginWindowIsShownAfterStartUp)
{
    AppEnv env;
    CLoginDialogManager::ResetForTest();
    RegisterLoginWindow();
    {
        CSorvandApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_FALSE(app.HasEarlyWindows());
        auto* login = static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
        ASSERT_TRUE(login);
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown.push_back(w);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], login->GetWidget());

        // The login's completion puts the status bar's time-zone box on the
        // user's display time zone.
        ASSERT_TRUE(CConfig::GetInstance()->SetCurrentUser(u"demo01", CString(), 0));
        const int before = app.GetMainWnd()->GetStatusBar().GetTimeZoneCombo().GetCurSel();
        const int zone = before - 12 == 3 ? 5 : 3;
        SetTimeZoneGmt(zone);
        login->LoginDoneSyncTimeZone();
        EXPECT_EQ(app.GetMainWnd()->GetStatusBar().GetTimeZoneCombo().GetCurSel(), zone + 12);
        app.ExitInstance();
    }
    CLoginDialogManager::ResetForTest();
}
