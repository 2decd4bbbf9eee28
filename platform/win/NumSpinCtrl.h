// A numeric up-down control beside an edit: its two arrows step a value
// within a range and write it into the buddy edit. It never takes the focus,
// so a click on it leaves the edit's typing undisturbed.
#pragma once

#include "win/Window.h"

constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HOTTRACK = 0x0100;

class CNumSpinCtrl : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The edit whose text the control steps; the control sits at its right end.
    void SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const { return m_pBuddy; }
    void SetRangeAndDelta(double lower, double upper, double delta);
    void GetRangeAndDelta(double& lower, double& upper, double& delta) const;
    void SetPos(double value);
    double GetPos() const { return m_dPos; }
    // One step up (positive) or down, as a click on an arrow does.
    void Step(int direction);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void WriteBuddy();
    CWnd* m_pBuddy = nullptr;
    double m_dMin = 0, m_dMax = 100, m_dDelta = 1, m_dPos = 0;
};
