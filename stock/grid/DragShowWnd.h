// The translucent picture of a header cell that follows the pointer while
// the user drags the cell to move its column. It shows only once the pointer
// has left a small zone around the press, so a plain click never shows it.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

class CDragShowWnd : public CWnd
{
public:
    CDragShowWnd() = default;
    ~CDragShowWnd() override;

    // The hidden pop-up, 178/255 opaque; the grid creates it with itself.
    BOOL Create(CWnd* pParent);
    // Moves the (hidden) window to the screen rectangle, at its size.
    void Place(const CRect& rect);
    // Copies the rectangle of a drawing into the window's picture; FALSE
    // without a drawing.
    BOOL CaptureImage(CDC* pDC, const CRect& rect);
    // Follows the pointer; TRUE while the image is being dragged.
    BOOL DragTo(int x, int y);
    void EndDrag();
    // A possible drag begins: grab offset inside the cell and the screen
    // point of the press (start and last point).
    void Arm(CPoint offset, CPoint ptScreen);

    BOOL IsArmed() const { return m_bArmed; }
    BOOL IsDragging() const { return m_bDragging; }
    BOOL JustStarted() const { return m_bJustStarted; }
    const CRect& GetPlacedRect() const { return m_rectPlaced; }
    CPoint GetLastPoint() const { return m_ptLast; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDC m_dcPicture;
    CBitmap m_bmpPicture;
    BOOL m_bHasPicture = FALSE;
    CRect m_rectPlaced;
    CPoint m_ptOffset;
    BOOL m_bDragging = FALSE;
    BOOL m_bArmed = FALSE;
    CPoint m_ptStart;
    CPoint m_ptLast;
    BOOL m_bJustStarted = FALSE;
};
