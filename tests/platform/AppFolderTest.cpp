/*
 * Checks that RAVN5_HOME decides the application folder when set, and that a ravn5 folder under
 * XDG_DATA_HOME is used, and exists, when it is not.
 */
#include "win/AppFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(AppFolder, HomeVariableWinsElseTheUserDataFolder)
{
    testsupport::TempDir home, xdg;
    const std::string previous = std::getenv("RAVN5_HOME") ? std::getenv("RAVN5_HOME") : "";
    setenv("RAVN5_HOME", home.path().c_str(), 1);
    // Every change of the environment is followed by a reset before the folder is next asked for.
    ResetAppFolderForTest();
    EXPECT_EQ(GetAppFolderUtf8(), home.path() + "/");
    EXPECT_EQ(GetAppFolder(), CString(home.path() + "/"));

    // The test program's folder holds no config/, so the per-user data folder is used.
    unsetenv("RAVN5_HOME");
    setenv("XDG_DATA_HOME", xdg.path().c_str(), 1);
    ResetAppFolderForTest();
    EXPECT_EQ(GetAppFolderUtf8(), xdg.path() + "/ravn5/");
    EXPECT_TRUE(std::filesystem::is_directory(xdg.path() + "/ravn5"));
    unsetenv("XDG_DATA_HOME");
    // An unset variable was saved as empty, so it stays unset here.
    if (!previous.empty()) setenv("RAVN5_HOME", previous.c_str(), 1);
    ResetAppFolderForTest();
}
