// The frame toolkit's frame window: a top-level window that may drop the
// system caption (a custom title bar takes its place), keeps a minimum
// tracking size and owns the command bars.
#pragma once

#include "toolkit/CommandBars.h"
#include "win/Window.h"

#include <memory>

constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_QUERYOPEN = 0x0013;

class CCommandBarsFrame : public CWnd
{
public:
    CCommandBarsFrame();
    ~CCommandBarsFrame() override;

    // Creates the top-level frame hidden over rect (WM_CREATE runs inside).
    BOOL CreateFrame(const CString& title, const RECT& rect);
    // Drops (or restores) the system caption and border.
    void SetCaptionVisible(bool visible);
    bool IsCaptionVisible() const { return m_bCaption; }
    void SetMinTrackSize(int cx, int cy);
    CSize GetMinTrackSize() const { return m_minTrack; }

    BOOL InitCommandBars();
    CCommandBars* GetCommandBars() const { return m_pCommandBars.get(); }

    bool IsIconic() const;
    bool IsZoomed() const;
    // Brings the window to the front and gives it the input.
    void ActivateFrame();
    // A press on a caption area at that screen point: the frame follows the
    // mouse until the button is released (the window system's move where it
    // offers one).
    void BeginCaptionDrag(CPoint screenPoint);
    bool IsCaptionDragging() const;

private:
    class CaptionDrag;
    std::unique_ptr<CaptionDrag> m_pDrag;
    std::unique_ptr<CCommandBars> m_pCommandBars;
    bool m_bCaption = true;
    CSize m_minTrack{0, 0};
};
