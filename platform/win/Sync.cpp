/*
 * Provides locks, semaphores, events, waits and worker threads on top of the C++ standard library.
 * A handle points to a heap KernelObject with its own mutex and condition variable:
 * ReleaseSemaphore and SetEvent change the state under that mutex and wake the waiters, and
 * WaitForSingleObject takes the signal under the same mutex. CloseHandle deletes the object at
 * once, so no thread may still be using or waiting on the handle.
 */
#include "win/Sync.h"
#include "win/Clock.h"

#include "win/PlatformLog.h"

#include <exception>
#include <string>

#include <chrono>
#include <ctime>
#include <condition_variable>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

// The recursive_mutex sets itself up and cleans up in its own constructor and destructor, so these
// two have nothing to do.
void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->m.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->m.unlock(); }

struct KernelObject
{
    enum Kind
    {
        Semaphore,
        Event
    } kind;
    // Guards count and signalled; Ready and Consume must be called with it held.
    std::mutex m;
    std::condition_variable cv;
    LONG count = 0; // semaphore count
    LONG maximum = 0;
    bool manualReset = false;
    bool signalled = false;
    explicit KernelObject(Kind k) : kind(k) {}

    bool Ready() const { return kind == Semaphore ? count > 0 : signalled; }
    // Takes what one successful wait uses up: one semaphore count, or the signal of an auto-reset
    // event. A manual-reset event stays signalled until ResetEvent.
    void Consume()
    {
        if (kind == Semaphore)
            --count;
        else if (!manualReset)
            signalled = false;
    }
};

HANDLE CreateSemaphoreW(void*, LONG initialCount, LONG maximumCount, LPCWSTR)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    auto* k = new KernelObject(KernelObject::Semaphore);
    k->count = initialCount;
    k->maximum = maximumCount;
    return k;
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount)
{
    if (!h || h->kind != KernelObject::Semaphore || releaseCount <= 0) return FALSE;
    std::lock_guard<std::mutex> lock(h->m);
    // Added in 64 bits so the sum cannot overflow. A release past the maximum changes nothing:
    // count 3, maximum 4 and release 2 return FALSE, and the count stays 3.
    if (static_cast<int64_t>(h->count) + releaseCount > h->maximum) return FALSE;
    if (previousCount) *previousCount = h->count;
    h->count += releaseCount;
    h->cv.notify_all();
    return TRUE;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    auto* k = new KernelObject(KernelObject::Event);
    k->manualReset = manualReset != 0;
    k->signalled = initialState != 0;
    return k;
}

BOOL SetEvent(HANDLE h)
{
    if (!h || h->kind != KernelObject::Event) return FALSE;
    std::lock_guard<std::mutex> lock(h->m);
    h->signalled = true;
    // Every waiter wakes and tests Ready again; with an auto-reset event the first one consumes
    // the signal and the others go back to waiting.
    h->cv.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    if (!h || h->kind != KernelObject::Event) return FALSE;
    std::lock_guard<std::mutex> lock(h->m);
    h->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds)
{
    if (!h) return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(h->m);
    // The predicate is tested before sleeping, so an earlier signal is not missed and a time-out
    // of 0 just polls. It also filters out spurious wake-ups.
    if (milliseconds == INFINITE) {
        h->cv.wait(lock, [h] { return h->Ready(); });
    } else if (!h->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [h] { return h->Ready(); })) {
        return WAIT_TIMEOUT;
    }
    h->Consume();
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE h)
{
    if (!h) return FALSE;
    delete h;
    return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

uint64_t GetTickCount64() { return GetClock().TickCount64(); }

// The cast keeps the low 32 bits, which wrap after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param)
{
    if (!proc) return nullptr;
    // The thread object lives as long as the thread (auto-delete); callers keep
    // the pointer only as a success flag.
    auto* t = new CWinThread;
    try {
        std::thread([t, proc, param] {
            t->m_nThreadID = GetCurrentThreadId();
            // An exception must not end the process from a worker: it ends
            // this thread only, with a line in the log.
            try {
                proc(param);
            } catch (const std::exception& e) {
                PlatformLogF(1, u"worker thread ended by an exception: %S", std::string(e.what()));
            } catch (...) {
                PlatformLog(1, u"worker thread ended by an exception");
            }
            delete t;
        }).detach();
    } catch (...) {
        // The thread could not be started, so proc never runs and param is still the caller's to
        // release.
        delete t;
        return nullptr;
    }
    return t;
}
