// The lock wrappers of the stores: a virtual Lock with a time-out and Unlock,
// and the scope guard that releases a taken lock exactly once on every path.
#pragma once

#include "win/Sync.h"

class CMySyncObject
{
public:
    CMySyncObject() = default;
    virtual ~CMySyncObject();
    CMySyncObject(const CMySyncObject&) = delete;
    CMySyncObject& operator=(const CMySyncObject&) = delete;

    // Waits on the handle; true only when the object was signalled in time.
    virtual bool Lock(DWORD timeoutMs);
    virtual bool Unlock(LONG count) = 0;

protected:
    HANDLE m_hObject = nullptr;
};

// Re-entrant on one thread; Lock cannot fail or time out.
class CMyCriticalSection : public CMySyncObject
{
public:
    CMyCriticalSection();
    ~CMyCriticalSection() override;
    bool Lock(DWORD timeoutMs = INFINITE) override;
    bool Unlock(LONG count = 0) override;

private:
    CRITICAL_SECTION m_cs;
};

// Counting semaphore, initial count 0, maximum 2,147,483,647.
class CMySemaphore : public CMySyncObject
{
public:
    CMySemaphore();
    bool Unlock(LONG count) override;
};

// Scope guard: armed, taken, lock. Unlock(0) when it ends armed and taken.
class CMyAutoLock
{
public:
    CMyAutoLock(CMySyncObject* lock, bool taken) : m_bArmed(true), m_bTaken(taken), m_pLock(lock) {}
    // Takes the lock itself with the given time-out.
    explicit CMyAutoLock(CMySyncObject* lock, DWORD timeoutMs = INFINITE)
        : m_bArmed(true), m_bTaken(lock && lock->Lock(timeoutMs)), m_pLock(lock)
    {}
    ~CMyAutoLock()
    {
        if (m_bArmed && m_bTaken && m_pLock) m_pLock->Unlock(0);
    }
    CMyAutoLock(const CMyAutoLock&) = delete;
    CMyAutoLock& operator=(const CMyAutoLock&) = delete;

    bool IsLocked() const { return m_bTaken; }
    // For a method that releases the lock itself on its normal path.
    void Disarm() { m_bArmed = false; }

private:
    bool m_bArmed;
    bool m_bTaken;
    CMySyncObject* m_pLock;
};
