// The frame's floating drawing-tool palette: the 29 drawing-tool commands
// (699 to 726 and 729) as 16 x 16 buttons in three columns. A press sends
// the tool's command to the frame, which forwards it to the active chart
// page; closing it tells the main view that the palette is no longer shown.
// The tools' pictures and names come from the drawing tools, which sit above
// the shell and register them at start-up.
#pragma once

#include "win/CaptionDrag.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <array>

// What the drawing tools tell the frame's palette about a tool command.
class IDrawToolFaces
{
public:
    virtual ~IDrawToolFaces() = default;
    // The tool's 16 x 16 picture, its top-left at (x, y), in the skin's inks.
    virtual void PaintToolPicture(CDC& dc, UINT nCommand, int x, int y) = 0;
    // The tool's name in the current language (the button's tip).
    virtual CString GetToolName(UINT nCommand) = 0;
};
// Not owned; null takes them away.
void SetDrawToolFaces(IDrawToolFaces* pFaces);
IDrawToolFaces* GetDrawToolFaces();

class CToolDrawPalette : public CWnd
{
public:
    static constexpr int kButtons = 29;
    static constexpr int kColumns = 3;
    static constexpr int kCell = 23; // a 16 x 16 picture with its margin and frame
    static constexpr int kTitle = 18; // the strip it is dragged by, with its close button
    static constexpr int kWidth = kColumns * kCell + 4; // the buttons' width: the narrowest the palette gets
    static constexpr int kHeight = kTitle + (kButtons + kColumns - 1) / kColumns * kCell + 4;

    // The buttons' commands, in order: 699 to 726, then 729 (delete all).
    static UINT CommandOf(int nButton) { return nButton < 28 ? UINT(699 + nButton) : 729u; }
    // The button's rectangle in the client area (the buttons centred under
    // the caption), and the button at a point (-1 none).
    CRect ButtonRect(int nButton) const;
    int ButtonAt(CPoint pt) const;
    CRect CloseRect() const { return CRect(m_nWidth - 16, 2, m_nWidth - 2, kTitle - 2); }

    // pTarget receives the buttons' commands (the frame).
    explicit CToolDrawPalette(CWnd* pTarget) : m_pTarget(pTarget) {}
    BOOL CreatePalette(int x, int y);
    // A press on a button: its command goes to the target.
    void PressButton(int nButton);
    // The caption; the palette widens when it needs the room.
    void SetWindowText(LPCTSTR text) override;

    int m_nHovered = -1;
    // As wide as the buttons, or as the caption (the window's text) with the
    // close box where that is wider: a caption is read whole, never cut.
    int m_nWidth = kWidth;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    void FitCaption();
    void Close();
    CWnd* m_pTarget;
    CCaptionDrag m_captionDrag;
};
