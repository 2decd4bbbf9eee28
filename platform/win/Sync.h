// Kernel objects and threads as the program uses them: critical sections,
// semaphores, events, waits with a time-out in milliseconds, and the
// framework's worker-thread start (one heap parameter, never waited for).
#pragma once

#include "win/WinTypes.h"

#include <mutex>

// A re-entrant lock, like a Windows critical section.
struct CRITICAL_SECTION
{
    std::recursive_mutex m;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

// Waitable kernel objects behind an opaque handle.
struct KernelObject;
using HANDLE = KernelObject*;

HANDLE CreateSemaphoreW(void* security, LONG initialCount, LONG maximumCount, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Waits until the object is signalled or the time-out (INFINITE for none) runs out.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

#define CreateSemaphore CreateSemaphoreW
#define CreateEvent CreateEventW

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Milliseconds since an arbitrary start, monotonic, wrapping at 2^32 (callers compare differences, so the wrap is harmless).
// It advances in steps of the system timer (a few milliseconds), as on Windows.
DWORD GetTickCount();
uint64_t GetTickCount64();
void Sleep(DWORD milliseconds);

// Worker thread start: the procedure runs on a new detached thread with its
// one parameter; the starter never waits for it.
using AFX_THREADPROC = UINT (*)(LPVOID);
class CWinThread
{
public:
    DWORD m_nThreadID = 0;
    bool m_bAutoDelete = true;
};
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param);
