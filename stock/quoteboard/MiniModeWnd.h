// The mini mode: a narrow always-on-top window that stands in for the main
// frame. A title strip with a logo and four buttons, the account summary
// (eight lines, the first three always shown), the list of the default
// favourites block with live prices, and a button that opens the mini
// product picker. Dragged against the left, right or top screen edge it
// docks and slides away until a 2-pixel strip is left; the pointer on the
// strip slides it back.
//
// One window per process, created hidden with the trade module and reached
// by the shell through its mini-mode host (RegisterMiniMode installs it).
// GUI thread only.
#pragma once

#include "grid/GridCtrl.h"
#include "marketdata/MarketData.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}

constexpr UINT IDD_MINI_MODE = 630;
constexpr UINT IDC_MINI_GRID = 6003;
constexpr UINT IDC_MINI_CLOSE = 6500, IDC_MINI_MINIMIZE = 6501, IDC_MINI_LEAVE = 6502, IDC_MINI_HIDE_ACCOUNT = 6503,
               IDC_MINI_FUND = 6504, IDC_MINI_EXPAND = 6505, IDC_MINI_PRODUCTS = 6506, IDC_MINI_POSITIONS = 6507;
// Button notifications.
constexpr UINT WM_MINI_CLOSE = 0xC35, WM_MINI_MINIMIZE = 0xC36, WM_MINI_LEAVE = 0xC37, WM_MINI_HIDE_ACCOUNT = 0xC38,
               WM_MINI_FUND = 0xC39, WM_MINI_EXPAND = 0xC3A, WM_MINI_PRODUCTS = 0xC3B, WM_MINI_POSITIONS = 0xC3C;

// Moving and sizing proposals (lParam a RECT in screen coordinates that the
// handler may change; wParam of WM_SIZING the dragged side).
constexpr UINT WM_SIZING = 0x0214, WM_MOVING = 0x0216;
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
                 WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
constexpr LRESULT HTRIGHT = 11, HTBOTTOM = 15, HTBOTTOMRIGHT = 17;

// List menu commands: the contract specification and the six optional columns.
constexpr UINT ID_MINI_SPECIFICATION = 4002;
constexpr UINT ID_MINI_COL_HIGH = 4003, ID_MINI_COL_LOW = 4004, ID_MINI_COL_TIME = 4005, ID_MINI_COL_SELL_RATE = 4006,
               ID_MINI_COL_BUY_RATE = 4007, ID_MINI_COL_CHANGE = 4008;
constexpr int kMiniOptionalColumns = 6;

// Dock edges.
enum EMiniDock : int
{
    MINI_DOCK_NONE = 0,
    MINI_DOCK_TOP = 1,
    MINI_DOCK_LEFT = 3,
    MINI_DOCK_RIGHT = 4,
};

// The skin colours of the mini windows by their role number: the black or
// the white value of the two skins, as the mini mode and its picker use them;
// roles they do not name come from the colour scheme.
COLORREF MiniSkinColour(int role);

// The favourites block the mini list and its picker show, by its shown name.
CString MiniFavouritesBlock();

// ---- the account line ---------------------------------------------------------
struct tagMiniAccountInput
{
    CString strAccount; // row 0: "user(currency)"
    double dBalance = 0;
    double dProfit = 0; // floating profit total
    double dMargin = 0;
    double dStopOut = 0; // stop-out margin
    bool bLive = false; // trade server logged in
};
struct tagMiniAccountLine
{
    CString strValue[8];
    COLORREF clrEquity = 0;
    COLORREF clrProfit = 0;
};
void ComputeMiniAccountLine(const tagMiniAccountInput& in, tagMiniAccountLine& out);
// "---" without margin, else the level truncated to hundredths, with "%".
CString FormatMiniMarginLevel(double balance, double profit, double margin);
// The margin warning of the mini window, once per crossing: it sounds when
// equity falls to the stop-out margin or below and re-arms when equity rises
// above it. Without a stop-out margin (no account figures yet, all values 0)
// there is nothing to warn about. True when it sounded now.
bool RunMiniMarginWarning(double balance, double profit, double stopOut);
void ResetMiniMarginWarning();

class CDlgMiniMode : public CDialog
{
public:
    CDlgMiniMode();
    ~CDlgMiniMode() override;

    // The process-wide window: null until created, and after destruction.
    static CDlgMiniMode* GetInstance();
    // Creates it hidden (once); null when the window cannot be made.
    static CDlgMiniMode* Create();
    static void Destroy();

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- entering and leaving ----
    // The global entry: task-bar style, icon, show/hide, account line, list.
    void ShowMiniModeWindow(bool enter);
    void ShowMiniWindow(bool enter);
    void Leave();
    void ApplySkin();

    // ---- list and account line ----
    void RefreshCustomProductList();
    void OnQuoteChanged(DWORD code);
    void UpdateAccountLine();
    void ApplyOptionalColumns(const bool flags[kMiniOptionalColumns]);
    void StyleList();
    void OnColumnCommand(UINT id);
    void OnListClick(int row, int col);
    void ToggleAccountHide();
    void ToggleExpanded();
    void NotifyAccountSwitched();

    // ---- docking and sliding ----
    void OnMovingRect(CRect& r);
    void OnSizingRect(WPARAM side, CRect& r);
    LRESULT HitTestPoint(CPoint screen);
    void OnTimerTick(UINT_PTR id);

    // ---- state, public as the program's windows keep it ----
    CGridCtrl m_grid;
    CRect m_rcCaption, m_rcGrid, m_rcBottom;
    CRect m_rcLabel[8], m_rcValue[8];
    int m_bExpanded = 1;
    int m_bHidden = 0;
    COLORREF m_clrValue[2] = {0, 0};
    int m_bShowLogo = 1;
    CString m_strValue[8];
    std::vector<DWORD> m_subscribed;
    std::unique_ptr<std::array<tagQuote, 500>> m_rowQuotes;
    std::pair<DWORD, int> m_direction[100] = {};
    int m_bStretched = 0;
    int m_bSlidOut = 0;
    int m_nSavedHeight = 400;
    int m_nTaskbarHeight = 30;
    int m_nTopInset = 0;
    int m_nStrip = 0;
    int m_nDockEdge = MINI_DOCK_NONE;
    int m_bSlideDone = 1;
    int m_nSlideDirection = 0; // 0 show (slide out), 1 hide (slide in)
    int m_nScreenCx = 0; // the screen, read at creation
    int m_nScreenCy = 0;
    // The pointer's place (GetCursorPos; tests put their own).
    std::function<CPoint()> m_cursor;
    // The optional columns shown, by column id, in the order they were added.
    std::vector<int> m_optional;

    // The recorded move direction of a product: 0 none, 1 rise, 2 fall.
    int GetDirection(DWORD code) const;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDataUpdate(WPARAM code, LPARAM lParam);
    LRESULT OnCloseButton(WPARAM, LPARAM);
    LRESULT OnMinimizeButton(WPARAM, LPARAM);
    LRESULT OnLeaveButton(WPARAM, LPARAM);
    LRESULT OnHideAccountButton(WPARAM, LPARAM);
    LRESULT OnFundButton(WPARAM, LPARAM);
    LRESULT OnExpandButton(WPARAM, LPARAM);
    LRESULT OnProductsButton(WPARAM, LPARAM);
    LRESULT OnPositionsButton(WPARAM, LPARAM);
    LRESULT OnGridNotify(WPARAM, LPARAM);
    LRESULT OnCommandMsg(WPARAM, LPARAM);

    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    void CreateButtons();
    // The pictures, the logo and the button colours of the skin in effect.
    void SetSkinImages();
    // The title buttons on the title strip's colour, the side buttons on
    // their account line's band.
    void SetButtonGrounds();
    void LayoutChildren(int cx, int cy);
    void PaintAccountArea(CDC& dc, int width);
    void LoadLogo(bool white);
    void ReadScreenMetrics();
    void SetDirection(DWORD code, int direction);
    void FormatRow(int row, const tagQuote& q, bool rebuild);
    void FormatOptionalCell(int row, int col, int id, const tagQuote& q);
    void SetRowTexts(int row);
    void ShowListMenu();
    bool MouseDrag(UINT message, CPoint client);

    CPngButtonEx m_btnClose, m_btnMinimize, m_btnLeave, m_btnPositions, m_btnHideAccount, m_btnFund, m_btnExpand,
        m_btnProducts;
    Gdiplus::Image* m_pLogo = nullptr;
    CFont m_fontTitle, m_fontLabel, m_fontValue, m_fontRow;
    LOGFONTW m_lfTitle{}, m_lfRow{};
    // A drag of the caption (HTCAPTION) or of a grip: the hit, where it
    // started and the window rectangle then.
    LRESULT m_nDragHit = 0;
    CPoint m_ptDragStart;
    CRect m_rcDragStart;
};

// The list's cell texts (shared with tests).
// Spread in points of a quote: large pip ratio when set, else the pip ratio.
CString MiniSpreadText(int digits, int pipRatio, double buy, double sell);
// The change ratio text ("---" for the empty marker).
CString MiniChangeText(const tagQuote& q);

// Installs the mini window's host for the shell and the trade windows.
void RegisterMiniMode();
