// The trade pane container along the bottom of the main view and the drag
// windows that float the positions panel out of it.
//
// The container is the one authority over where the panel lives: docked in
// the container, floating in the floating window, or closed. Everybody who
// wants the panel moved posts 0x66C to the container's window (wParam the
// request, lParam the pane's window handle or null); the container carries it out,
// tells the docked panel its new state (WM_USER+1, 133) and has the main
// view give it a band at the bottom or none.
//
// The drag trio holds the floating window, the dock marker and the docking
// preview. It watches the mouse for the frame: a press on the panel's header
// starts a drag, a move tears the docked panel off (a float request), a
// release over the marker docks it back (a dock request). Every move goes
// through the container's message; the panel changes its parent only in
// CDragWnd::AttachPane and in the container.
//
// GUI thread only.
#pragma once

#include "widgets/SkinControls.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Window.h"

#include <functional>
#include <vector>

// The trading panels supply the pane the container hosts (their library sits
// above the shell): the factory creates it as a child of the container.
using TradePaneFactory = std::function<CWnd*(CWnd* pContainer)>;
void SetTradePaneFactory(TradePaneFactory factory);
bool HasTradePaneFactory();

// The header bar of the positions panel, which a drag starts from (null
// while there is no trading controller): the trading panels provide it.
using TradePaneHeaderProbe = std::function<CWnd*()>;
void SetTradePaneHeaderProbe(TradePaneHeaderProbe probe);
bool HasTradePaneHeaderProbe();

// Requests of 0x66C and the change code 133 to the hosted pane.
constexpr WPARAM TRADE_PANE_FLOAT = 1;
constexpr WPARAM TRADE_PANE_DOCK = 2;
constexpr WPARAM TRADE_PANE_CLOSE = 3;
constexpr WPARAM TRADE_PANE_RELAYOUT = 180;
constexpr WPARAM CHANGE_TRADE_PANE_MODE = 133;
// The docked pane's band until the user drags its edge.
constexpr int kDefaultTradePaneHeight = 220;
// The lowest docked height a drag of the pane's edge leaves.
constexpr int kMinDockedHeight = 11;

// Messages of the floating window's buttons.
constexpr UINT WM_DRAGWND_DOCK = 0xB6D;
constexpr UINT WM_DRAGWND_CLOSE = 0xB6E;
constexpr UINT IDC_DRAGWND_DOCK = 20002;
constexpr UINT IDC_DRAGWND_CLOSE = 20003;
// The floating window's header band and its smallest size.
constexpr int kDragWndHeader = 30;
constexpr int kDragWndMinWidth = 1130;
constexpr int kDragWndMinHeight = 320;

struct tagTradeDragWnds;

// The floating window: the positions panel while it floats.
class CDragWnd : public CWnd
{
public:
    CDragWnd();
    ~CDragWnd() override;

    BOOL Create(CWnd* pOwner);
    void AttachPane(CWnd* pPane, const RECT& rcFloat);
    void DetachPane();
    void ApplySkin();

    CWnd* m_pPane = nullptr; // hosted, not owned
    int m_nMinTrackSize[2] = {kDragWndMinWidth, kDragWndMinHeight};
    int m_bMayShow = 1;
    CFont m_fontHeader;
    CSkinButton m_btnDock;
    CSkinButton m_btnClose;
    CBitmap m_bmpButton; // 507, the buttons' picture in the black skin
    // The trio whose container the buttons and the destroy step ask.
    tagTradeDragWnds* m_pTrio = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    void OnSize();
    LRESULT OnDockButton();
    LRESULT OnCloseButton();
    void OnDestroy();
};

// The dock marker: shown while the floating panel is dragged.
class CDragAimWnd : public CWnd
{
public:
    CDragAimWnd();
    BOOL Create(CWnd* pOwner);
    CBitmap m_bmpAim;  // 511, magenta transparent
    CBitmap m_bmpTile; // 512, the background tile

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The docking preview: a translucent blue band over the pane's place.
class CDragShadowWnd : public CWnd
{
public:
    BOOL Create(CWnd* pOwner);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CPaneManager;

struct tagTradeDragWnds
{
    tagTradeDragWnds();
    ~tagTradeDragWnds();

    void Create(CWnd* pFrame, CPaneManager* pContainer);
    void LayoutInParent();
    // Never consumes the message. pt of the message is the cursor in screen
    // coordinates.
    void FilterMouseMessage(const MSG& msg, CWnd* pHeader);
    void PostDockRequest(CWnd* pPane);
    void PostFloatRequest();

    CDragWnd m_wndFloat;
    CPaneManager* m_pContainer = nullptr;
    CDragAimWnd m_wndAim;
    CDragShadowWnd m_wndShadow;
    int m_bDragging = 0;
    int m_nGrabX = 0;
    int m_nGrabY = 0;
    CWnd* m_pParent = nullptr;
    // The press point of a tear-off and whether the preview shows.
    POINT m_ptPress = {0, 0};
    int m_bPreviewShown = 0;

private:
    class CDragMouseWatch* m_pWatch = nullptr;
};

class CPaneManager : public CWnd
{
public:
    CPaneManager();
    ~CPaneManager() override;

    // The container of the main view; null when there is none.
    static CPaneManager* GetInstance();

    BOOL Create(const RECT& rect, CWnd* pParent);
    LRESULT OnPaneRequest(WPARAM request, LPARAM pane);
    void FloatPane(CWnd* pPane);
    void DockPane(CWnd* pPane);
    // The docked band's height: the one the person dragged to (stored per
    // user), else the default.
    int DockedHeight();
    void UndockPane();
    CSize GetFloatFrameExtra() const;
    // The pane the trading panels' factory created in the container.
    CWnd* GetCreatedPane() const { return m_pCreatedPane; }
    CDragWnd* GetFloatWnd() const { return m_pDragWnds ? &m_pDragWnds->m_wndFloat : nullptr; }

    CWnd* m_pDockPane = nullptr; // not owned
    tagTradeDragWnds* m_pDragWnds = nullptr; // not owned
    CRect m_rcFloat;
    int32_t m_nState = 2;     // 1 floating, 2 docked, 3 closed
    int32_t m_nPrevState = 2;
    int m_nMinTrackSize[2] = {1130, 220};
    // The band the main view gives the docked pane (the user may drag it).
    int32_t m_nHeight = kDefaultTradePaneHeight;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnContainerRequest(WPARAM wParam, LPARAM lParam) { return OnPaneRequest(wParam, lParam); }
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void NotifyPane(int state);
    bool FloatWndVisible() const;
    void SetBand(int height);
    CWnd* m_pCreatedPane = nullptr;
};

// The name the rest of the program knows the container by.
using CTradePaneContainer = CPaneManager;

// Keeps a top-level window on some screen: a window that shows on none is
// centred on the primary screen's work area.
void KeepWindowOnScreen(CWnd* pWnd);
