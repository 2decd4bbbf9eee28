/*
 * Starts and stops the controller window's timers and keeps the list of running ids, which is
 * maintained even when real timers are off.
 */
#include "tradesession/ControllerTimers.h"

#include "win/Window.h"

void CControllerTimers::Start(UINT_PTR id, UINT ms)
{
    if (!IsActive(id)) m_active.push_back(id);
    if (m_bRealTimers && m_wnd.m_hWnd) m_wnd.SetTimer(id, ms);
}

void CControllerTimers::Stop(UINT_PTR id)
{
    for (auto it = m_active.begin(); it != m_active.end(); ++it)
        if (*it == id) {
            m_active.erase(it);
            break;
        }
    if (m_wnd.m_hWnd) m_wnd.KillTimer(id);
}

void CControllerTimers::StopAll()
{
    // Stop erases from the list, so the loop runs over a copy.
    for (UINT_PTR id : std::vector<UINT_PTR>(m_active)) Stop(id);
}

bool CControllerTimers::IsActive(UINT_PTR id) const
{
    for (UINT_PTR t : m_active)
        if (t == id) return true;
    return false;
}
