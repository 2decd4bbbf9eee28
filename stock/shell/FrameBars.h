// The bars around the main view: the status bar at the bottom, the toolbar
// and the custom title bar (which carries the menu bar) at the top. Here
// they exist, take their height and paint their background; their contents
// come with their own windows.
#pragma once

#include "win/Window.h"

constexpr UINT AFX_IDW_STATUS_BAR = 59393;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// A bar of a fixed height that fills its client area with a colour role.
class CFrameBarBase : public CWnd
{
public:
    CFrameBarBase(int height, int colorRole) : m_nHeight(height), m_nColorRole(colorRole) {}
    // The height the frame gives the bar (its contents come later).
    int GetBarHeight() const { return m_nHeight; }
    int GetColorRole() const { return m_nColorRole; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int m_nHeight;
    int m_nColorRole;
};

class CZQStatusBar : public CFrameBarBase
{
public:
    CZQStatusBar() : CFrameBarBase(24, 48) {}
    BOOL Create(CWnd* parent, DWORD style, UINT nID);
    BOOL Init();
};

class CZQToolBar : public CFrameBarBase
{
public:
    CZQToolBar() : CFrameBarBase(30, 49) {}
    BOOL CreateBar(CWnd* parent);
    void ApplySkin(int scheme) { (void)scheme; Invalidate(); }
    void RefreshButtonTexts() { Invalidate(); }
};

class CTitlBar : public CFrameBarBase
{
public:
    CTitlBar() : CFrameBarBase(32, 51) {}
    BOOL Create(CWnd* parent);
};
