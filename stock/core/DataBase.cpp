/*
 * Keeps the observer list under a mutex and mirrors whether it holds a window in an atomic flag,
 * so an announcement to nobody returns early.
 */
#include "core/DataBase.h"

#include <algorithm>

void CDataBase::AddObserver(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_observers.push_back(hWnd);
    m_anyObserver.store(true, std::memory_order_release);
}

void CDataBase::RemoveObserver(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), hWnd), m_observers.end());
    m_anyObserver.store(!m_observers.empty(), std::memory_order_release);
}

void CDataBase::NotifyObservers(WPARAM code, LPARAM lParam) const
{
    if (!m_anyObserver.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(m_observerLock);
    // Posting only queues the message, so no receiver's handler runs inside this call while the
    // lock is held.
    for (HWND h : m_observers) ::PostMessage(h, WM_DATA_CHANGED, code, lParam);
}

std::vector<HWND> CDataBase::GetObservers() const
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    return m_observers;
}
