// Every test program runs inside a Qt application on the offscreen platform,
// so windows, posted messages and timers work as in the client.
#include "support/TestSupport.h"
#include "win/AppContext.h"
#include "win/Clock.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test case starts in a fresh application context with the real clock:
// nothing one case makes through an accessor reaches the next, whatever the
// order. The case's own objects are gone by its end, so the context's
// objects end then, while the toolkit still runs.
class ContextPerTestCase : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        SetClock(nullptr);
        CAppContext::Restart();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { CAppContext::End(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The web engine, loaded with the first page, shares the contexts of
    // the windows that hold its views; that must be asked before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ContextPerTestCase);
    // Code that reaches the program folder outside a TempAppFolder writes into
    // a private folder of this process, never into the user's data folder.
    testsupport::TempDir home;
    if (!std::getenv("RAVN5_HOME")) setenv("RAVN5_HOME", home.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
