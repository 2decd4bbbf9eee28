/*
 * Steps a number within a range and shows it as text in a buddy window. A left press in the upper
 * or lower half calls Step, which clamps m_dPos and has WriteBuddy format it. The buddy's text is
 * not read back here, so a typed number counts only once it is passed to SetPos. Create must come
 * before SetBuddy, which places nothing without a parent.
 */
#include "win/NumSpinCtrl.h"

#include "win/Gdi.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

BOOL CNumSpinCtrl::Create(DWORD, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateWnd(parent, rect, u"", true, id)) return FALSE;
    if (QWidget* w = GetWidget()) w->setFocusPolicy(Qt::NoFocus);
    return TRUE;
}

void CNumSpinCtrl::SetBuddy(CWnd* buddy)
{
    // A plain pointer that is not owned: the buddy must outlive its use here.
    m_pBuddy = buddy;
    if (!buddy || !GetParent()) return;
    if (GetParent() == buddy) {
        // Inside the buddy, at its right end.
        CRect rc;
        buddy->GetClientRect(&rc);
        const int w = std::min(16, static_cast<int>(rc.Width()) / 2);
        MoveWindow(rc.right - w, 0, w, rc.Height(), TRUE);
        return;
    }
    // The control takes the right end of the buddy's place.
    CRect rc;
    buddy->GetWindowRect(&rc);
    CPoint tl(rc.left, rc.top);
    // GetWindowRect answers in screen coordinates, while MoveWindow expects the parent's. Both
    // moves below use the rectangle read before the buddy shrank.
    GetParent()->ScreenToClient(&tl);
    const int w = std::min(16, static_cast<int>(rc.Width()) / 2);
    buddy->MoveWindow(tl.x, tl.y, rc.Width() - w, rc.Height(), TRUE);
    MoveWindow(tl.x + rc.Width() - w, tl.y, w, rc.Height(), TRUE);
}

void CNumSpinCtrl::SetRangeAndDelta(double lower, double upper, double delta)
{
    // Bounds may come in either order; std::clamp requires the lower one first.
    m_dMin = std::min(lower, upper);
    m_dMax = std::max(lower, upper);
    m_dDelta = delta;
    m_dPos = std::clamp(m_dPos, m_dMin, m_dMax);
}

void CNumSpinCtrl::GetRangeAndDelta(double& lower, double& upper, double& delta) const
{
    lower = m_dMin;
    upper = m_dMax;
    delta = m_dDelta;
}

void CNumSpinCtrl::SetPos(double value) { m_dPos = std::clamp(value, m_dMin, m_dMax); }

void CNumSpinCtrl::Step(int direction)
{
    m_dPos = std::clamp(m_dPos + (direction > 0 ? m_dDelta : -m_dDelta), m_dMin, m_dMax);
    WriteBuddy();
}

void CNumSpinCtrl::WriteBuddy()
{
    if (!m_pBuddy) return;
    // As many decimals as the step has (at most six).
    int decimals = 0;
    // A step of 0.25 grows to 2.5 and then 25, giving two decimals. The tolerance absorbs binary
    // rounding in steps such as 0.1.
    for (double d = m_dDelta; decimals < 6 && std::fabs(d - std::round(d)) > 1e-9; d *= 10) ++decimals;
    CString text;
    text.Format(u"%.*f", decimals, m_dPos);
    m_pBuddy->SetWindowText(text);
}

LRESULT CNumSpinCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(240, 240, 240));
        const int cx = rc.Width() / 2, h = rc.Height() / 2;
        CBrush arrow(RGB(0, 0, 0));
        CBrush* old = dc.SelectObject(&arrow);
        const POINT up[3] = {{cx - 3, h / 2 + 2}, {cx + 3, h / 2 + 2}, {cx, h / 2 - 1}};
        const POINT down[3] = {{cx - 3, h + h / 2 - 1}, {cx + 3, h + h / 2 - 1}, {cx, h + h / 2 + 2}};
        dc.Polygon(up, 3);
        dc.Polygon(down, 3);
        if (old) dc.SelectObject(old);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        CRect rc;
        GetClientRect(&rc);
        Step(GET_Y_LPARAM(lParam) < rc.Height() / 2 ? 1 : -1);
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
