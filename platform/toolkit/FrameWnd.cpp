/*
 * Runs the top-level frame on a Qt widget and lets a custom title bar drag it. A drag is offered
 * to the window system first; where that is refused, an application-wide event filter moves the
 * widget until a button is released. The widget exists only after CreateFrame, so InitCommandBars
 * fails before it and the other window calls have no effect on screen.
 */
#include "toolkit/FrameWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Follows the mouse over the whole application until the left button is
// released, moving the frame by the pointer's travel.
class CCommandBarsFrame::CaptionDrag : public QObject
{
public:
    CaptionDrag(CCommandBarsFrame* frame, QPoint start) : m_pFrame(frame), m_start(start)
    {
        // Both starting points stay fixed and each move is computed from them, so skipped events
        // cause no drift: a press at (100, 50) on a frame at (20, 10) puts it at (50, 15) when the
        // pointer reaches (130, 55).
        m_origin = frame->GetWidget()->pos();
        qApp->installEventFilter(this);
    }
    ~CaptionDrag() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            m_pFrame->GetWidget()->move(m_origin + (now - m_start));
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // The filter must not delete itself while it runs, so it only unhooks and sets the
            // flag; the object stays in m_pDrag until the next drag or the frame's end.
            qApp->removeEventFilter(this);
            m_bDone = true;
        }
        // The filter only watches: false passes each event on to its receiver.
        return false;
    }

public:
    bool m_bDone = false;

private:
    CCommandBarsFrame* m_pFrame;
    QPoint m_start;
    QPoint m_origin;
};

CCommandBarsFrame::CCommandBarsFrame() = default;

CCommandBarsFrame::~CCommandBarsFrame()
{
    // The drag moves the frame's widget and the bars were given a pointer to this frame, so both
    // end before the window does.
    m_pDrag.reset();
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
    // Qt hides a visible window when its flags change, hence the show below; a hidden frame stays
    // hidden.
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
    RaiseWithOwned(w);
    w->activateWindow();
}

void CCommandBarsFrame::BeginCaptionDrag(CPoint screenPoint)
{
    QWidget* w = GetWidget();
    if (!w || w->isMaximized()) return;
    // The window system moves the window itself where it can.
    if (QWindow* handle = w->windowHandle();
        handle && QGuiApplication::platformName() != u"offscreen" && handle->startSystemMove())
        return;
    // Without this reset the new filter would be installed while the old one was still alive.
    m_pDrag.reset();
    m_pDrag = std::make_unique<CaptionDrag>(this, QPoint(screenPoint.x, screenPoint.y));
}

bool CCommandBarsFrame::IsCaptionDragging() const { return m_pDrag && !m_pDrag->m_bDone; }
