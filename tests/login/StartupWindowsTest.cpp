// The start-up's early windows: made before the main frame, never shown, and
// gone once the login window is up, which is then the only window shown.
#include "app/AppEnv.h"

#include "login/LoginWnd.h"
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
        app.ExitInstance();
    }
    CLoginDialogManager::ResetForTest();
}
