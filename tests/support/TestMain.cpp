// Every test program runs inside a Qt application on the offscreen platform,
// so windows, posted messages and timers work as in the client.
#include "support/TestSupport.h"
#include "win/AppContext.h"
#include "win/Clock.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <chrono>
#include <sys/resource.h>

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

// Processor time of this process and of the children it has waited for
// (dealers, the program), in seconds.
double CpuSeconds()
{
    rusage a{}, b{};
    getrusage(RUSAGE_SELF, &a);
    getrusage(RUSAGE_CHILDREN, &b);
    auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return s(a.ru_utime) + s(a.ru_stime) + s(b.ru_utime) + s(b.ru_stime);
}

// With RAVN5_TEST_TIMES set, each case's wall and processor time go to
// stderr: a case whose wall time far exceeds its processor time on a quiet
// machine is waiting, for an event or for a deadline.
class CpuTimes : public ::testing::EmptyTestEventListener
{
    double m_cpu = 0;
    std::chrono::steady_clock::time_point m_wall;
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_cpu = CpuSeconds();
        m_wall = std::chrono::steady_clock::now();
    }
    void OnTestEnd(const ::testing::TestInfo& t) override
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
        std::fprintf(stderr, "TIMES %s.%s wall %.2f cpu %.2f\n", t.test_suite_name(), t.name(), wall,
                     CpuSeconds() - m_cpu);
    }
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
    if (std::getenv("RAVN5_TEST_TIMES")) ::testing::UnitTest::GetInstance()->listeners().Append(new CpuTimes);
    // Code that reaches the program folder outside a TempAppFolder writes into
    // a private folder of this process, never into the user's data folder.
    testsupport::TempDir home;
    if (!std::getenv("RAVN5_HOME")) setenv("RAVN5_HOME", home.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
