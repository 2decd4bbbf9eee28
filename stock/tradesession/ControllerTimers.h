// The controller window's timers and the set of running ones. Tests can keep
// the window timers off, so that only direct OnTimer calls drive them.
#pragma once

#include "win/WinTypes.h"

#include <vector>

class CWnd;

class CControllerTimers
{
public:
    explicit CControllerTimers(CWnd& wnd) : m_wnd(wnd) {}

    void Start(UINT_PTR id, UINT ms);
    void Stop(UINT_PTR id);
    void StopAll();
    bool IsActive(UINT_PTR id) const;
    void SetRealTimers(bool on) { m_bRealTimers = on; }

private:
    CWnd& m_wnd;
    std::vector<UINT_PTR> m_active;
    bool m_bRealTimers = true;
};
