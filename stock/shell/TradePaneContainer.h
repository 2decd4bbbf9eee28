// The trade pane container along the bottom of the main view: it hosts the
// trade panes and the windows that drag them out of the frame. Its state 2
// is the docked state in which the view's bottom strip resizes it.
#pragma once

#include "win/Window.h"

#include <functional>
#include <vector>

// The trading panels supply the pane the container hosts (their library sits
// above the shell): the factory creates it as a child of the container.
using TradePaneFactory = std::function<CWnd*(CWnd* pContainer)>;
void SetTradePaneFactory(TradePaneFactory factory);
bool HasTradePaneFactory();

// Pane modes of 0x66C and of change code 133 to the hosted pane.
constexpr WPARAM TRADE_PANE_FLOAT = 1;
constexpr WPARAM TRADE_PANE_DOCK = 2;
constexpr WPARAM TRADE_PANE_CLOSE = 3;
constexpr WPARAM TRADE_PANE_RELAYOUT = 180;
constexpr WPARAM CHANGE_TRADE_PANE_MODE = 133;
// The docked pane's height until the user drags it.
constexpr int kDefaultTradePaneHeight = 220;

class CTradePaneContainer : public CWnd
{
public:
    CTradePaneContainer() = default;
    ~CTradePaneContainer() override;

    BOOL Create(CWnd* pView);
    // The drag windows and panes of the trading panels live here.
    void AddPaneWindow(CWnd* pWnd);
    const std::vector<CWnd*>& GetPaneWindows() const { return m_panes; }

    // 2 docked and resizable from the view; 3 closed. There is no floating
    // frame: a request to float docks the pane.
    int32_t m_nState = 0;
    int32_t m_nHeight = 0; // the container's own height value

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnContainerCommand(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CWnd*> m_panes;
};
