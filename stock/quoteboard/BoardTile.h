// The trading tiles of the quote board's cell mode and the host that lays
// them out in rows and columns. The trading panels supply the full tile
// (buttons that trade, lot box, one-click trading) through the tile factory;
// until then the least tile below shows the product's name and its buy and
// sell prices, coloured by their last move.
#pragma once

#include "marketdata/MarketData.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <functional>
#include <memory>
#include <vector>

constexpr UINT IDC_TILE_HOST = 55000;
constexpr UINT WM_TILE_QUOTE = 53024; // lParam the address of a tagQuote
constexpr UINT WM_TILE_HOST_NOTIFY = 0x17FB; // wParam 1 refresh, 0 double click (lParam the tile pointer's address)

class IBoardTile
{
public:
    virtual ~IBoardTile() = default;
    virtual BOOL Create(CWnd* host, int width, int height) = 0;
    virtual CWnd* GetWnd() = 0;
    virtual void Show(bool show) = 0;
    virtual void ResetState() = 0;
    virtual void ApplySkin() = 0;
    virtual void EnableTradeButtons(bool enable) = 0;
    virtual void UpdateTradeButtons(int state) = 0;
    virtual void UpdateTradableState() = 0;
    virtual void ReloadTradeSettings() = 0;
    virtual void RefreshOrderLimits() = 0;
    virtual void UpdateColours() = 0;
    virtual void OnTimerTick() = 0;
    virtual void ReloadTexts() = 0;
    virtual void Activate(bool active) = 0;
    virtual void SetBlockKey(DWORD key) = 0;
    virtual DWORD GetProductCode() const = 0;
    virtual bool IsClosed() const = 0;
    virtual bool HasLotBox() const = 0;
    virtual bool IsOneClickOn() const = 0;
    virtual void ShowLotBox(bool show) = 0;
    // Whether a client point of the tile lies on its buy or sell button.
    virtual bool HitTradeButton(CPoint pt) const = 0;
    // Paints the tile into a device context at (0, 0) (drag picture).
    virtual void PaintTo(CDC* pDC) = 0;
};

using BoardTileFactory = std::function<std::unique_ptr<IBoardTile>()>;
// The trading panels install their tile here; null restores the least tile.
void SetBoardTileFactory(BoardTileFactory factory);
std::unique_ptr<IBoardTile> NewBoardTile();

// The least tile.
class CBoardTile : public CWnd, public IBoardTile
{
public:
    BOOL Create(CWnd* host, int width, int height) override;
    CWnd* GetWnd() override { return this; }
    void Show(bool show) override { ShowWindow(show ? SW_SHOWNA : SW_HIDE); }
    void ResetState() override;
    void ApplySkin() override { Invalidate(FALSE); }
    void EnableTradeButtons(bool enable) override { m_bButtons = enable; }
    void UpdateTradeButtons(int) override { Invalidate(FALSE); }
    void UpdateTradableState() override {}
    void ReloadTradeSettings() override {}
    void RefreshOrderLimits() override {}
    void UpdateColours() override { Invalidate(FALSE); }
    void OnTimerTick() override;
    void ReloadTexts() override { Invalidate(FALSE); }
    void Activate(bool active) override;
    void SetBlockKey(DWORD key) override { m_nBlockKey = key; }
    DWORD GetProductCode() const override { return m_quote.nCodeId; }
    bool IsClosed() const override { return false; }
    bool HasLotBox() const override { return false; }
    bool IsOneClickOn() const override { return false; }
    void ShowLotBox(bool) override {}
    bool HitTradeButton(CPoint pt) const override;
    void PaintTo(CDC* pDC) override;

    const tagQuote& GetQuote() const { return m_quote; }
    bool IsFlashing() const { return m_bFlash; }
    bool IsActive() const { return m_bActive; }
    bool AreButtonsEnabled() const { return m_bButtons; }

protected:
    void OnPaint();
    LRESULT OnQuote(WPARAM, LPARAM lParam);
    void OnLButtonDown(UINT, CPoint point);
    void OnLButtonDblClk(UINT, CPoint point);
    void OnRButtonUp(UINT, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    tagQuote m_quote;
    float m_fPrevBuy = 0;
    int m_nMove = 0; // 1 up, 2 down
    bool m_bFlash = false;
    bool m_bActive = false;
    bool m_bButtons = true;
    DWORD m_nBlockKey = 0;
};

// The host of the tiles (control 55000): lays them out left to right, top to
// bottom, keeps the selected tile and reports to its receiver.
class CTileHostWnd : public CWnd
{
public:
    BOOL Create(const RECT& rect, CWnd* parent);
    void SetTileSize(int width, int height)
    {
        m_nTileWidth = width;
        m_nTileHeight = height;
    }
    void SetTileCount(int count) { m_nWantedCount = count; }
    void SetTopInset(int inset) { m_nTopInset = inset; }
    void SetReceiver(CWnd* receiver) { m_pReceiver = receiver; }
    void SetTiles(std::vector<IBoardTile*> tiles) { m_tiles = std::move(tiles); }
    const std::vector<IBoardTile*>& GetTiles() const { return m_tiles; }
    // Columns of the layout: (width - 6) / (tile width + 6), at least 1.
    int RecalcLayout();
    int GetSelected() const { return m_nSelected; }
    void SelectTile(int index);
    IBoardTile* GetSelectedTile() const;
    int GetWantedCount() const { return m_nWantedCount; }
    // A tile was double-clicked (reported to the receiver).
    void OnTileDoubleClick(IBoardTile* tile);
    void OnTileRightClick(IBoardTile* tile, CPoint screenPt);
    CPoint GetLastRightClick() const { return m_ptRClick; }
    void SetDisplayOption(int option) { m_nDisplayOption = option; }

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int m_nTileWidth = 198;
    int m_nTileHeight = 130;
    int m_nWantedCount = 0;
    int m_nSelected = -1;
    int m_nTopInset = 0;
    int m_nDisplayOption = 0;
    CWnd* m_pReceiver = nullptr;
    std::vector<IBoardTile*> m_tiles;
    IBoardTile* m_pDoubleClicked = nullptr;
    CPoint m_ptRClick;
};
