// The application context owns the objects the program reaches through an
// accessor; the clock is what due times read. A test case starts with an
// empty context and the real clock.
#include "support/TestSupport.h"
#include "win/AppContext.h"
#include "win/Clock.h"
#include "win/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records its making and its end in a log the test owns.
struct Logged
{
    Logged(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name))
    {
        m_log->push_back("make " + m_name);
    }
    ~Logged() { m_log->push_back("end " + m_name); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

std::vector<std::string> g_log;
constinit CContextSlot<Logged> kFirst;
constinit CContextSlot<Logged> kSecond;
constinit CContextSlot<Logged> kLate;
constinit CContextSlot<int> kCount;

void EndLogged(void* p) { delete static_cast<Logged*>(p); }

Logged* First()
{
    return kFirst.Get([] { return new Logged(&g_log, "first"); }, &EndLogged);
}
Logged* Late()
{
    return kLate.Get([] { return new Logged(&g_log, "late"); }, &EndLogged);
}
// The second one reaches the first while it ends, as a store that saves
// through the configuration does, and makes one more object on its way out.
struct Second : Logged
{
    using Logged::Logged;
    ~Second()
    {
        m_log->push_back(First() ? "second saw first" : "second saw nothing");
        Late();
    }
};
Logged* SecondObject()
{
    return kSecond.Get([] { return new Second(&g_log, "second"); }, [](void* p) { delete static_cast<Second*>(p); });
}

} // namespace

TEST(AppContext, AnAccessorMakesItsObjectOnceAndTheEndFreesTheLastMadeFirst)
{
    g_log.clear();
    Logged* a = First();
    EXPECT_EQ(First(), a);
    SecondObject();
    EXPECT_EQ(CAppContext::Current().ObjectCount(), 2u);
    const unsigned generation = CAppContext::Generation();
    CAppContext::Restart();
    EXPECT_EQ(CAppContext::Generation(), generation + 1);
    // The object made while the context ended went with it.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"make first", "make second", "second saw first", "make late", "end second",
                                        "end late", "end first"}));
    EXPECT_EQ(CAppContext::Current().ObjectCount(), 0u);
    EXPECT_EQ(kFirst.Find(), nullptr);
    g_log.clear();
    First();
    EXPECT_EQ(g_log, std::vector<std::string>{"make first"}) << "the next context makes its own";
}

TEST(AppContext, AnExplicitFreeEndsOneObjectAndTheNextUseMakesItAnew)
{
    g_log.clear();
    First();
    kFirst.Free();
    kFirst.Free(); // twice changes nothing
    EXPECT_EQ(g_log, (std::vector<std::string>{"make first", "end first"}));
    EXPECT_EQ(kFirst.Find(), nullptr);
    First();
    EXPECT_EQ(CAppContext::Current().ObjectCount(), 1u);
    Logged* taken = kFirst.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(CAppContext::Current().ObjectCount(), 0u);
    delete taken;
}

TEST(AppContext, ThreadsAskingAtOnceGetOneObject)
{
    std::atomic<int> made{0};
    std::vector<int*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            seen[i] = kCount.Get(
                [&] {
                    ++made;
                    return new int(7);
                },
                [](void* p) { delete static_cast<int*>(p); });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made.load(), 1);
    for (int* p : seen) EXPECT_EQ(p, seen[0]);
}

// Two cases that each leave an object behind: whichever runs second finds
// its context empty (the shuffled order decides which).
TEST(AppContext, ACaseStartsWithAnEmptyContextOne)
{
    EXPECT_EQ(CAppContext::Current().ObjectCount(), 0u);
    EXPECT_EQ(kFirst.Find(), nullptr);
    First();
}

TEST(AppContext, ACaseStartsWithAnEmptyContextTwo)
{
    EXPECT_EQ(CAppContext::Current().ObjectCount(), 0u);
    EXPECT_EQ(kFirst.Find(), nullptr);
    First();
}

TEST(Clock, ATestClockDrivesTheTickCountAndNowUntilItGoes)
{
    const uint64_t realBefore = RealTickCount64();
    {
        testsupport::TestClock clock(1767225600, 5000);
        EXPECT_EQ(GetTickCount64(), 5000u);
        EXPECT_EQ(GetTickCount(), 5000u);
        EXPECT_EQ(ClockNow(), 1767225600);
        clock.Advance(999);
        EXPECT_EQ(GetTickCount(), 5999u);
        EXPECT_EQ(ClockNow(), 1767225600) << "not a whole second yet";
        clock.Advance(1);
        EXPECT_EQ(ClockNow(), 1767225601);
        clock.Advance(60000);
        EXPECT_EQ(ClockNow(), 1767225661);
        EXPECT_EQ(GetTickCount64(), 66000u);
        // The layer's real-time waits still run on real time.
        EXPECT_GE(RealTickCount64(), realBefore);
    }
    // The real clock is back.
    EXPECT_GE(GetTickCount64(), realBefore);
    EXPECT_NEAR(static_cast<double>(ClockNow()), static_cast<double>(std::time(nullptr)), 2.0);
}
