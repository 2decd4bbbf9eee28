// The single view of the main frame. It fills the frame's client area and is
// tiled by the pane tree of business views; it shows no page until the start
// page is built after login.
#pragma once

#include "win/Window.h"

class CMainView : public CWnd
{
public:
    CMainView();
    ~CMainView() override;

    // The view of the running program's frame (null before the frame creates it).
    static CMainView* GetMainView();

    // A child of the frame over rect, with the frame's view id.
    BOOL Create(CWnd* pFrame, const RECT& rect, UINT nID);
    // Builds the page shown after login.
    void ShowStartPage();

private:
    DECLARE_MESSAGE_MAP()
};
