// The trade window of the controller's panel: the quote server's clock and
// one tile per product of the account's group (its name, sale and purchase
// price), sorted by name. A click on a tile asks the controller for the
// order ticket of that product. Two sizes: mode 0 (the panel expanded) shows
// two rows of tiles, mode 1 (collapsed) one row.
#pragma once

#include "win/Geometry.h"
#include "win/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFont;

class CGoldTradeWnd : public CWnd
{
public:
    static constexpr int kTileWidth = 96;
    static constexpr int kTileGap = 2;
    static constexpr int kClockHeight = 16;

    CGoldTradeWnd();
    ~CGoldTradeWnd() override;

    // A hidden child of the parent at the rectangle; a tile click sends
    // clickMessage to the parent with the window's id and a
    // tagTradeButtonRecord naming the product.
    BOOL Create(const CString& title, const CRect& rect, CWnd* parent, UINT id, UINT clickMessage);
    // 0 two rows of tiles, 1 one row.
    void SetWndMode(int mode);
    int GetWndMode() const { return m_nMode; }
    // The quote server's time in milliseconds (0: not known yet).
    void SetSvrTime(int64_t ms);
    // Names (by the naming mode in force) and order again: after a language
    // switch and when the dictionary, which holds the names, arrives.
    void ChangeLange();
    // One tile per product of the trade data store, sorted by shown name.
    void SortAllTradeWnd();
    void RemoveAllTradeWnd();
    // A price with that many decimals.
    static CString FormatPrice(double value, int digits);

    // ---- what the window shows, for its tests ----
    int GetTileCount() const { return static_cast<int>(m_tiles.size()); }
    // The tiles that fit the window in its mode, in order.
    int GetShownTileCount() const;
    // The rectangle of the tile at the index, empty when it does not fit.
    CRect GetTileRect(int index) const;
    const std::string& GetTileSymbol(int index) const { return m_tiles[index].strTradeName; }
    const CString& GetTileName(int index) const { return m_tiles[index].strShown; }
    // "HH:MM:SS" of the server time in the display zone, empty before the first.
    CString GetClockText() const;

    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint pt);

    DECLARE_MESSAGE_MAP()

private:
    struct tagTile
    {
        std::string strTradeName;
        CString strShown;
    };
    int RowsOfMode() const { return m_nMode == 0 ? 2 : 1; }
    int TilesPerRow() const;
    int TileAt(const CPoint& pt) const;
    void SortByName();
    void EnsureFonts();

    std::vector<tagTile> m_tiles;
    int m_nMode = 0;
    int64_t m_nServerMs = 0;
    UINT m_nClickMessage = 0;
    std::unique_ptr<CFont> m_fontName;
    std::unique_ptr<CFont> m_fontPrice;
};
