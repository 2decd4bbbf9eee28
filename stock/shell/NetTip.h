// The network tip: a small balloon near the frame's lower-right corner that
// says which connection is down (first and second data source, trading
// session), with dots that move while a line waits for its connection. It
// hides five seconds after everything is up again.
#pragma once

#include "widgets/SkinControls.h"
#include "win/Gdi.h"
#include "win/Window.h"

constexpr UINT WM_NET_TIP_CLOSE = 0x465;
constexpr UINT TIMER_NET_TIP_HIDE = 100;
constexpr UINT TIMER_NET_TIP_DOTS = 101;

class CDlgNetTip : public CWnd
{
public:
    CDlgNetTip();
    ~CDlgNetTip() override;

    // The process's tip, created on first use once a main frame exists
    // (null before); Destroy ends it.
    static CDlgNetTip* GetInstance();
    static void Destroy();
    // The frame was hidden (the login window back after a network break,
    // the tray): the tip, if any, goes with it.
    static void HideWithFrame();

    BOOL CreateTip(CWnd* pFrame);
    void Show(bool bShow, bool bKeep);
    void UpdateLines();

    CString m_strLine[3];
    int m_nDots[3] = {0, 0, 0};

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnCloseButton(WPARAM, LPARAM);
    LRESULT OnChange(WPARAM code, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    static bool AllUp();
    CWnd* m_pFrame = nullptr;
    CSkinButton m_btnClose;
    CBitmap m_bmpClose;
    CFont m_font;
};

// Where the frame puts the tip: 180 x 108 at (right - 495, bottom - 143) of
// the frame's window rectangle; false (leave it) for a frame of 180 x 108 or
// less.
bool NetTipPlacement(const CRect& frameRect, CRect& tipRect);

// The data links the tip and the status bar tell about, as the connection
// store has them (1 or 3 is up). The environment's second data source is its
// history link: an environment without one has nothing to say about it, and
// it never counts as down.
bool QuoteSourceUp();
bool SecondSourcePresent();
bool SecondSourceUp();
