// Every test program runs inside a Qt application on the offscreen platform,
// so windows, posted messages and timers work as in the client.
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Code that reaches the program folder outside a TempAppFolder writes into
    // a private folder of this process, never into the user's data folder.
    testsupport::TempDir home;
    if (!std::getenv("RAVN5_HOME")) setenv("RAVN5_HOME", home.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
