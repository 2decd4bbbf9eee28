/*
 * Checks semaphore counting, an auto-reset event that wakes another thread, and a worker thread
 * that receives its parameter, using timed waits so that a failure does not hang the run.
 */
#include "win/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Sync, SemaphoreCountsAndTimesOut)
{
    HANDLE s = CreateSemaphore(nullptr, 0, 2147483647, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 10), WAIT_TIMEOUT);
    // A release by zero is refused and leaves the count at 0.
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_TRUE(ReleaseSemaphore(s, 3, nullptr));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST(Sync, EventsWakeWaitersAcrossThreads)
{
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> woke{false};
    std::thread t([&] { woke = WaitForSingleObject(e, 5000) == WAIT_OBJECT_0; });
    Sleep(20);
    SetEvent(e);
    t.join();
    EXPECT_TRUE(woke);
    // Auto-reset: the wake consumed the signal.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(Sync, WorkerThreadRunsWithItsParameter)
{
    struct Param
    {
        std::atomic<int>* out;
        int value;
    };
    std::atomic<int> out{0};
    auto* p = new Param{&out, 42};
    ASSERT_NE(AfxBeginThread(
                  [](LPVOID v) -> UINT {
                      // The thread takes ownership of the parameter and frees it on return.
                      std::unique_ptr<Param> param(static_cast<Param*>(v));
                      param->out->store(param->value);
                      return 0;
                  },
                  p),
              nullptr);
    // Polls for about a second, 500 times 2 ms; 0 means not yet run, so the value passed must
    // differ from 0.
    for (int i = 0; i < 500 && out.load() == 0; ++i) Sleep(2);
    EXPECT_EQ(out.load(), 42);
}
