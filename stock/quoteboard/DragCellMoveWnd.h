// The picture that follows the pointer while a product is dragged out of the
// quote board (a grid row or a tile), to be dropped on a chart view. On
// release it glides, slowing and fading, onto the centre of the window it
// was dropped on (or back to where it started) and then reports the drop.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <functional>
#include <vector>

constexpr UINT_PTR DRAGCELL_TIMER_SLIDE = 100;

class CDragCellMoveWnd : public CWnd
{
public:
    // Whether a window accepts a drop (one test per accepted window class).
    using TargetTest = std::function<bool(CWnd*)>;
    using DropHandler = std::function<void(CWnd* target)>;

    CDragCellMoveWnd() = default;
    ~CDragCellMoveWnd() override;

    BOOL Create(CWnd* parent);
    void AddDropTargetClass(TargetTest test) { m_targets.push_back(std::move(test)); }
    void SetDropHandler(DropHandler handler) { m_onDrop = std::move(handler); }
    BOOL CaptureImage(CDC* source, const CRect& rect);
    // The owner's arming step: press point and grab offset, hidden, alpha 178.
    void Arm(CPoint press, CPoint grab);
    BOOL OnDragMove(int x, int y);
    void EndDrag(BOOL cancel, int x, int y);
    CWnd* FindDropTarget(int x, int y) const;
    void StartSlide(CPoint destination);
    void StepSlide();

    BOOL IsArmed() const { return m_bArmed; }
    BOOL IsDragging() const { return m_bDragging; }
    BOOL IsCapturePending() const { return m_bCapturePending; }
    CPoint GetSlideStep() const { return CPoint(m_nStepX, m_nStepY); }
    int GetFadeStep() const { return m_nFadeStep; }
    CSize GetPictureSize() const { return CSize(m_rcPicture.Width(), m_rcPicture.Height()); }

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CDC m_dcPicture;
    CBitmap m_bmpPicture;
    CRect m_rcPicture{0, 0, 500, 36};
    CPoint m_ptGrab;
    CWnd* m_pTarget = nullptr;
    BOOL m_bDragging = FALSE;
    BOOL m_bArmed = FALSE;
    CPoint m_ptPress;
    BOOL m_bCapturePending = FALSE;
    int m_nStepX = 0;
    int m_nStepY = 0;
    int m_nFadeStep = 0;
    int m_nFadeCount = 0;
    std::vector<TargetTest> m_targets;
    DropHandler m_onDrop;
};
