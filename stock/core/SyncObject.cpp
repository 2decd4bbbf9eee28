#include "core/SyncObject.h"

#include <climits>

CMySyncObject::~CMySyncObject()
{
    if (m_hObject) CloseHandle(m_hObject);
}

bool CMySyncObject::Lock(DWORD timeoutMs)
{
    return m_hObject && WaitForSingleObject(m_hObject, timeoutMs) == WAIT_OBJECT_0;
}

CMyCriticalSection::CMyCriticalSection() { InitializeCriticalSection(&m_cs); }
CMyCriticalSection::~CMyCriticalSection() { DeleteCriticalSection(&m_cs); }

bool CMyCriticalSection::Lock(DWORD)
{
    EnterCriticalSection(&m_cs);
    return true;
}

bool CMyCriticalSection::Unlock(LONG)
{
    LeaveCriticalSection(&m_cs);
    return true;
}

CMySemaphore::CMySemaphore() { m_hObject = CreateSemaphore(nullptr, 0, INT_MAX, nullptr); }

bool CMySemaphore::Unlock(LONG count)
{
    if (count < 1) return false;
    return ReleaseSemaphore(m_hObject, count, nullptr) != FALSE;
}
