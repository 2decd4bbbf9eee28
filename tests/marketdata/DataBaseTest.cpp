/*
 * Exercises observer notification, the lock classes with their scope guard, and a store that keeps
 * two separately flagged halves for a code. Notices reach the recorder windows as messages, so the
 * tests wait for the expected number to arrive before they read the contents.
 */
#include "core/BuySellData.h"
#include "core/DataBase.h"
#include "core/SyncObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using Observer = testsupport::MessageRecorder;

// Counts the guard's calls. With allow set to false Lock still counts the attempt but reports
// failure, which lets a test see what the guard does without the lock.
class CountingLock : public CMySyncObject
{
public:
    bool allow = true;
    int locks = 0, unlocks = 0;
    bool Lock(DWORD) override
    {
        ++locks;
        return allow;
    }
    bool Unlock(LONG) override
    {
        ++unlocks;
        return true;
    }
};

} // namespace

TEST(DataBase, ObserversGetEveryCodeInOrderAndTwiceWhenRegisteredTwice)
{
    CDataBase store;
    store.NotifyObservers(DC_QUOTE, 1); // no observers: nothing happens
    Observer a, b;
    store.AddObserver(a.m_hWnd);
    store.AddObserver(b.m_hWnd);
    store.AddObserver(a.m_hWnd);
    std::thread([&] { store.NotifyObservers(DC_KLINE, 3223601); }).join();
    store.NotifyObservers(0, DC_REFRESH_ALL, -1);
    // Two notices reach a twice each, as it is registered twice, and b once each: 4 and 2.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return a.got.size() == 4 && b.got.size() == 2; }));
    EXPECT_EQ(a.got[0], (std::pair<WPARAM, LPARAM>(DC_KLINE, 3223601)));
    EXPECT_EQ(a.got[3], (std::pair<WPARAM, LPARAM>(DC_REFRESH_ALL, -1)));
    // A destroyed observer is skipped harmlessly.
    b.DestroyWindow();
    store.NotifyObservers(DC_QUOTE, 7);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return a.got.size() == 6; }));
}

TEST(DataBase, SemaphoreAndAutoLockRules)
{
    CMySemaphore sem;
    // The semaphore starts at zero, so a release of 0 and an immediate take both fail. Unlock(3)
    // then allows exactly three takes, and the fourth times out.
    EXPECT_FALSE(sem.Unlock(0));
    EXPECT_FALSE(sem.Lock(0));
    EXPECT_TRUE(sem.Unlock(3));
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_FALSE(sem.Lock(10));

    CountingLock lock;
    try {
        CMyAutoLock guard(&lock);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {}
    // Unwinding ran the guard's destructor, so leaving by exception still releases once.
    EXPECT_EQ(lock.unlocks, 1);
    lock.allow = false;
    {
        CMyAutoLock guard(&lock);
    }
    EXPECT_EQ(lock.unlocks, 1); // never taken, never released
    lock.allow = true;
    {
        CMyAutoLock guard(&lock);
        guard.Disarm();
        lock.Unlock(0);
    }
    EXPECT_EQ(lock.unlocks, 2); // released once, by the method itself

    // The critical section is re-entrant on one thread.
    CMyCriticalSection cs;
    CMyAutoLock outer(&cs);
    CMyAutoLock inner(&cs);
    EXPECT_TRUE(inner.IsLocked());
}

TEST(DataBase, BuySellStoresHalvesByFlag)
{
    CBuySellData store;
    Observer o;
    store.AddObserver(o.m_hWnd);

    tagBuySellPush in{};
    in.codeId = 3223601;
    in.first.value = 11;
    in.second.value = 22;
    in.flags = 0;
    EXPECT_TRUE(store.SaveBuySell(in.codeId, in));
    tagBuySellRecord rec{};
    ASSERT_TRUE(store.GetBuySell(in.codeId, rec));
    // With neither flag set the save succeeds and creates a record, but the 11 and 22 passed in
    // are not taken over.
    EXPECT_EQ(rec.flags, 0u);
    EXPECT_EQ(rec.first.value, 0);

    in.flags = BUYSELL_SECOND;
    store.SaveBuySell(in.codeId, in);
    ASSERT_TRUE(store.GetBuySell(in.codeId, rec));
    EXPECT_EQ(rec.flags, BUYSELL_SECOND);
    EXPECT_EQ(rec.second.value, 22);
    EXPECT_EQ(rec.first.value, 0);

    in.flags = BUYSELL_FIRST | BUYSELL_SECOND;
    in.first.value = 33;
    store.SaveBuySell(in.codeId, in);
    ASSERT_TRUE(store.GetBuySell(in.codeId, rec));
    EXPECT_EQ(rec.first.value, 33);
    EXPECT_EQ(rec.flags, BUYSELL_FIRST | BUYSELL_SECOND);

    // Three saves give three notices, the one without flags included.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return o.got.size() == 3; }));
    for (auto& g : o.got) EXPECT_EQ(g, (std::pair<WPARAM, LPARAM>(DC_BUYSELL, 3223601)));
    store.Clear();
    EXPECT_FALSE(store.GetBuySell(in.codeId, rec));
}
