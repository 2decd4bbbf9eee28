// The trade pane container along the bottom of the main view: it hosts the
// trade panes and the windows that drag them out of the frame. Its state 2
// is the docked state in which the view's bottom strip resizes it.
#pragma once

#include "win/Window.h"

#include <vector>

class CTradePaneContainer : public CWnd
{
public:
    CTradePaneContainer() = default;
    ~CTradePaneContainer() override;

    BOOL Create(CWnd* pView);
    // The drag windows and panes of the trading panels live here.
    void AddPaneWindow(CWnd* pWnd);
    const std::vector<CWnd*>& GetPaneWindows() const { return m_panes; }

    int32_t m_nState = 0; // 2 docked and resizable from the view
    int32_t m_nHeight = 0; // the container's own height value

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnContainerCommand(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CWnd*> m_panes;
};
