#include "toolkit/FrameWnd.h"

#include <QWidget>

CCommandBarsFrame::CCommandBarsFrame() = default;

CCommandBarsFrame::~CCommandBarsFrame()
{
    m_pCommandBars.reset();
    DestroyWindow();
}

BOOL CCommandBarsFrame::CreateFrame(const CString& title, const RECT& rect)
{
    return CreateWnd(nullptr, rect, title, false);
}

void CCommandBarsFrame::SetCaptionVisible(bool visible)
{
    m_bCaption = visible;
    QWidget* w = GetWidget();
    if (!w) return;
    const bool shown = w->isVisible();
    w->setWindowFlag(Qt::FramelessWindowHint, !visible);
    if (shown) w->show();
}

void CCommandBarsFrame::SetMinTrackSize(int cx, int cy)
{
    m_minTrack = CSize(cx, cy);
    if (QWidget* w = GetWidget()) w->setMinimumSize(cx, cy);
}

BOOL CCommandBarsFrame::InitCommandBars()
{
    if (!GetWidget()) return FALSE;
    if (!m_pCommandBars) m_pCommandBars = std::make_unique<CCommandBars>(this);
    return TRUE;
}

bool CCommandBarsFrame::IsIconic() const { return GetWidget() && GetWidget()->isMinimized(); }
bool CCommandBarsFrame::IsZoomed() const { return GetWidget() && GetWidget()->isMaximized(); }

void CCommandBarsFrame::ActivateFrame()
{
    QWidget* w = GetWidget();
    if (!w) return;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
}
