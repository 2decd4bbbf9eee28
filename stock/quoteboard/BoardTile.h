// The trading tiles of the quote board's cell mode and the host window that
// lays them out. A tile is a windowless widget (CVirtualWndBase) that the
// trading panels supply through the tile factory; the host is one real
// window that paints every visible tile into one memory DC, routes the mouse
// to the tile under it and scrolls by pixels.
//
// The tile list of the host is a pool, not the product list: pool tile i
// stands in the cell of product (first visible index + i); binding products
// to tiles is the owner's (the cell window).
#pragma once

#include "marketdata/MarketData.h"
#include "widgets/VirtualWndBase.h"
#include "win/Gdi.h"
#include "win/ScrollBar.h"
#include "win/Window.h"

#include <functional>
#include <memory>
#include <vector>

class IDragMoveCellHander;

constexpr UINT IDC_TILE_HOST = 55000;
constexpr UINT IDC_TILE_HOST_SCROLL = IDC_VIRTUAL_HOST_SCROLL;
constexpr UINT WM_TILE_QUOTE = 53024; // a tile's quote message: wParam the address of a tagQuote
constexpr UINT WM_TILE_HOST_NOTIFY = 0x17FB; // wParam 1 rebind (lParam 1: the refresh timer), 0 double click
constexpr UINT WM_TILE_RESET_COMBOS = 0x464;
constexpr UINT WM_TILE_TIP_EXPIRED_CODE = 128; // WM_USER+1 code of the tip's expiry
constexpr UINT_PTR TILE_HOST_TIMER_REFRESH = 1;
constexpr UINT_PTR TILE_HOST_TIMER_COMBOS = 2;

// What the cell window asks of a tile beyond the widget itself.
class IBoardTile
{
public:
    virtual ~IBoardTile() = default;
    virtual CVirtualWndBase* GetWidget() = 0;
    // The host's selection moved onto the tile, or off it.
    virtual BOOL OnSelect() = 0;
    virtual BOOL OnUnselect() = 0;
    // A message the board hands on to its tiles (data changes).
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Whether a press at the tile point may start dragging the tile.
    virtual BOOL IsDragArea(int x, int y) = 0;
    // Nonzero when the tile set the cursor over the host.
    virtual BOOL OnSetCursor(CWnd* host, UINT hitTest, UINT message) = 0;
    // Attaches the tile to the host and creates its controls there.
    virtual BOOL Create(CWnd* host, int width, int height) = 0;
    // Back to the unbound look, but only while no product is bound.
    virtual void ResetState() = 0;
    // Forgets the bound product whatever it was (the owner rebinds the tile
    // to another cell): a click before the next quote trades nothing.
    virtual void ClearBinding() = 0;
    // The quote of the bound (or newly bound) product; called directly.
    virtual void ApplyQuote(const tagQuote& quote) = 0;
    virtual void ApplySkin() = 0;
    virtual void UpdateTradeButtons(BOOL enable) = 0;
    virtual void UpdateTradableState() = 0;
    virtual BOOL ApplyTradeSettings() = 0;
    virtual void SetLotText() = 0;
    // The product's remembered lots changed: the box shows them, unless the
    // person is typing into it (the change is their own typing).
    virtual void ShowRememberedLots() = 0;
    virtual void RefreshColours() = 0;
    virtual void RestoreFlashImages() = 0;
    virtual void ReloadTexts() = 0;
    virtual DWORD GetProductCode() const = 0;
    virtual int GetTradeMode() const = 0;
    // Shows the lot box when the owner allows it (one-click trading on).
    virtual void SetLotBoxAllowed(bool allowed) = 0;
    // Whether a tile point lies on its buy or sell button's click region.
    virtual BOOL IsOnButtonRegion(int x, int y) = 0;
    // Paints the tile into a device context at (0, 0) (drag picture).
    virtual void PaintTo(CDC* pDC) = 0;
};

using BoardTileFactory = std::function<std::unique_ptr<IBoardTile>()>;
// The trading panels install their tile here at start-up.
void SetBoardTileFactory(BoardTileFactory factory);
bool HasBoardTileFactory();
// Null without a factory.
std::unique_ptr<IBoardTile> NewBoardTile();

// The tile tip: one line on a pale yellow ground that hides itself one
// second after it was last shown and then tells its parent (WM_USER+1 code 128).
class CDlgTips : public CWnd
{
public:
    static constexpr UINT_PTR kTimerHide = 100;
    BOOL Create(CWnd* parent);
    void ShowTip(BOOL show, const CString& text, BOOL notify);
    const CString& GetText() const { return m_strText; }

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    CString m_strText;
    BOOL m_bNotifyParent = TRUE;
};

// The tile host (control 55000). It keeps the picture of the view and
// redraws only the areas the tiles report as changed.
class CTradeVirtualWnd : public CWnd, public IVirtualWndHost
{
public:
    CTradeVirtualWnd();
    ~CTradeVirtualWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent);
    void RecalcLayout();
    void PositionTiles();
    BOOL SetSelectedCell(int index);
    BOOL ShowTipAt(BOOL show, const CString& text, const CRect& rect);
    LRESULT ResetComboSelections();

    void SetTiles(std::vector<IBoardTile*> tiles);
    const std::vector<IBoardTile*>& GetTiles() const { return m_tiles; }
    void SetProductCount(int count) { m_nProductCount = count < 0 ? 0 : count; }
    int GetProductCount() const { return m_nProductCount; }
    void SetNotifyWindow(CWnd* wnd) { m_pNotifyWnd = wnd; }
    void SetRefreshTimerSwitch(BOOL on) { m_bRefreshTimer = on; }
    void SetDragHandler(IDragMoveCellHander* handler) { m_pDragHandler = handler; }
    void SetTileSize(int width, int height)
    {
        m_nTileWidth = width;
        m_nTileHeight = height;
    }
    // The tiles that fill the view (the pool the owner should keep): the
    // columns times the rows that can show at once, partly shown rows included.
    int GetVisibleCapacity() const;
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    int GetScrollPosition() const { return m_nScrollPos; }
    int GetFirstVisibleIndex() const { return m_nFirstVisible; }
    int GetLastVisibleIndex() const { return m_nLastVisible; }
    int GetSelected() const { return m_nSelected; }
    int GetHover() const { return m_nHover; }
    IBoardTile* GetSelectedTile() const;
    CDlgTips& GetTip() { return m_tip; }
    CScrollBar* GetScrollBar() const { return m_pScrollBar.get(); }
    // The area the last paint covered and how many tiles it drew (the
    // measure of how much a quote repaints); the number of paints.
    const CRect& GetLastPaintRect() const { return m_rcLastPaint; }
    int GetLastPaintTiles() const { return m_nLastPaintTiles; }
    int GetPaintCount() const { return m_nPaints; }
    // Moves the view to a pixel position as a scroll bar drag would.
    void ScrollTo(int position) { OnVScroll(SB_THUMBTRACK, position); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWidgetInvalidated(const CRect& hostRect) override;
    // The whole view is drawn again at the next paint.
    void InvalidateAll();

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnVScroll(int code, int thumb);
    void OnMouseWheel(short delta);
    void OnMouseMove(CPoint pt);
    void OnLButtonDown(CPoint pt);
    void OnLButtonUp(CPoint pt);
    void OnLButtonDblClk(CPoint pt);
    void OnRButtonDown(CPoint pt);
    void OnRButtonUp(CPoint pt);

private:
    bool Valid(int index) const { return index >= 0 && index < int(m_tiles.size()); }
    CVirtualWndBase* Tile(int index) const { return m_tiles[size_t(index)]->GetWidget(); }
    bool ScrollBarShown() const;
    void ShowScrollBarControl(bool show, const CRect& client, int usableRight);
    void SetScrollPosition(int pos);
    void AfterScroll(int oldPos);
    void NotifyRebind(LPARAM why);

    std::vector<IBoardTile*> m_tiles;
    int m_nColumns = 1;
    int m_nRows = 0;
    int m_nScrollPos = 0;
    int m_nPageHeight = 0;
    int m_nLeftMargin = 6;
    int m_nTopMargin = 6;
    int m_nHover = -1;
    int m_nPressed = -1;
    int m_nSelected = -1;
    int m_bTracking = 0;
    int m_nTileWidth = 242;
    int m_nTileHeight = 160;
    int m_nFirstVisible = 0;
    int m_nLastVisible = 0;
    std::unique_ptr<CScrollBar> m_pScrollBar;
    int m_nScrollBarTop = 0;
    CWnd* m_pNotifyWnd = nullptr;
    CDlgTips m_tip;
    BOOL m_bRefreshTimer = 0;
    IDragMoveCellHander* m_pDragHandler = nullptr;
    int m_nProductCount = 0;
    IBoardTile* m_pDoubleClicked = nullptr;
    CDC m_backDC; // the view's picture
    CBitmap m_backBitmap;
    CBitmap* m_pOldBackBitmap = nullptr;
    CSize m_backSize;
    std::vector<CRect> m_dirty; // areas to draw again, client coordinates
    bool m_bAllDirty = true;
    CRect m_rcLastPaint;
    int m_nLastPaintTiles = 0;
    int m_nPaints = 0;
};
