// One product's trading tile in the quote board's cell mode: a windowless
// widget with the product's name and tradable state, the last price and the
// quote time, a sell box with the bid and a buy box with the ask (skinned
// windowless buttons that show the last tick's direction), the spread, the
// day's high and low and a lot box. Clicks open the order ticket or, with
// one-click trading on, place a market order at once.
//
// A quote reaches the tile by a direct call (ApplyQuote) and repaints only
// the parts of the tile that changed.
#pragma once

#include "quoteboard/BoardTile.h"
#include "widgets/TradeCombobox.h"
#include "widgets/VirtualSkinButton.h"

#include <optional>
#include <string>

// One snapshot of the bound product's quote.
struct tagTradeCellQuote
{
    DWORD nCode = 0; // 0: none bound
    CString strSymbol; // the quote's trade symbol name
    CString strSymbolCopy;
    CString strTitle = u"---";
    int64_t nTime = 0;
    double dBid = 0;
    double dAsk = 0;
    double dLast = 0;
    double dHigh = 0;
    double dLow = 0;
    double dPreClose = 0;
    double dSpread = 0; // pips
    uint32_t nDirection = 0; // byte 1 the bid's last tick, byte 0 the ask's (signed)

    void Reset() { *this = tagTradeCellQuote(); }
};

// Head, big part and tail of a price text (the big part holds the pips).
struct tagSplitPrice
{
    CString strHead;
    CString strBig;
    CString strTail;
};

// What a box's price was last drawn with: its parts and their measured
// sizes, kept so that a quote measures only the parts whose text changed.
struct tagSplitPriceLook
{
    bool bMeasured = false;
    tagSplitPrice parts;
    CSize sHead;
    CSize sBig;
    CSize sTail;
};

class CTradeCell : public CVirtualWndBase,
                   public ISkinBtnEventHandler,
                   public ITradeComboboxMessageHandler,
                   public IBoardTile
{
public:
    enum
    {
        BTN_BUY = 1,
        BTN_SELL = 2
    };
    // Layout rectangles by number (the others hold nothing).
    enum
    {
        R_TITLE = 0,
        R_LOTS_LABEL = 5,
        R_LOT_BOX = 6,
        R_LAST = 8,
        R_TIME = 9,
        R_SELL_AREA = 10,
        R_BUY_AREA = 11,
        R_SELL_LABEL = 12,
        R_BUY_LABEL = 13,
        R_BID = 14,
        R_ASK = 15,
        R_SELL_BUTTON = 16,
        R_BUY_BUTTON = 17,
        R_LOW = 19,
        R_HIGH = 20,
        R_SPREAD = 21,
        R_COUNT = 23
    };

    CTradeCell();
    ~CTradeCell() override;

    // IBoardTile
    CVirtualWndBase* GetWidget() override { return this; }
    BOOL OnSelect() override;
    BOOL OnUnselect() override;
    BOOL Create(CWnd* host, int width, int height) override;
    void ResetState() override;
    void ClearBinding() override;
    void ApplyQuote(const tagQuote& quote) override;
    void ApplySkin() override;
    void UpdateTradeButtons(BOOL enable) override;
    void UpdateTradableState() override;
    BOOL ApplyTradeSettings() override;
    void SetLotText() override;
    void ShowRememberedLots() override;
    void RefreshColours() override;
    void RestoreFlashImages() override;
    void ReloadTexts() override;
    DWORD GetProductCode() const override { return m_cur.nCode; }
    // Read from the account's trade settings at each use: a tile keeps no
    // copy, so a mode switched in any window holds here at once.
    int GetTradeMode() const override;
    void SetLotBoxAllowed(bool allowed) override;
    BOOL IsOnButtonRegion(int x, int y) override;
    void PaintTo(CDC* pDC) override { OnDraw(pDC); }

    void RecalcLayout();
    void FillLotCombo();
    // What a click or double click on a box does in the current trade mode.
    enum ETradeKind
    {
        TRADE_CLICK = 0,
        TRADE_DBLCLICK = 1
    };
    void TradeAction(ETradeKind kind, int side);
    // The lots the box shows, checked against the product's minimum,
    // maximum and step; empty (with the reason) when they do not pass.
    std::optional<double> ReadLotsForOrder(CString* reason) const;

    static tagSplitPrice SplitPrice(const CString& text, int pipFactor);
    static CString FormatPrice(double value, int digits);

    // CVirtualWndBase
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(CDC* pDC) override;
    void OnMouseMove(CPoint pt) override;
    void OnLButtonDown(CPoint pt) override;
    void RefreshTree() override { Invalidate(FALSE); }
    // IBoardTile: what the host asks of the tile under the mouse
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL IsDragArea(int x, int y) override { return !IsOnButtonRegion(x, y); }
    BOOL OnSetCursor(CWnd* host, UINT hitTest, UINT message) override;

    // ISkinBtnEventHandler
    void OnSkinBtnClick(UINT nId) override;
    void OnSkinBtnDblClick(UINT nId) override;
    // ITradeComboboxMessageHandler: a choice from the list / the focus left.
    void OnTradeComboboxValueChanged(UINT nCtrlId) override;
    void OnTradeComboboxKillFocus(UINT) override {}

    // State, for the owner's checks and tests.
    const tagTradeCellQuote& GetQuote() const { return m_cur; }
    const CRect& GetLayoutRect(int n) const { return m_rects[n]; }
    int GetPriceDigits() const { return m_nPriceDigits; }
    int GetPipFactor() const { return m_nPipFactor; }
    int GetBidTick() const { return m_nBidTick; }
    int GetAskTick() const { return m_nAskTick; }
    int GetLastDirection() const { return m_nLastDirection; }
    double GetLots() const { return m_dLots; }
    BOOL IsTradable() const { return m_bTradable; }
    BOOL IsSelected() const { return m_bSelected; }
    CVirtualSkinButton& GetBuyButton() { return m_btnBuy; }
    CVirtualSkinButton& GetSellButton() { return m_btnSell; }
    CTradeCombobox& GetLotBox() { return m_combo; }

private:
    bool IsBound() const { return m_cur.nCode != 0 && !m_cur.strSymbol.IsEmpty(); }
    std::string CodeText() const;
    bool IsTradableNow() const;
    void SetButtonImage(CVirtualSkinButton& button, bool buy, int direction);
    // The price in a box whose pixels within known are the plain colour under.
    void DrawSplitPrice(CDC* pDC, double price, const CRect& rect, COLORREF under, const CRect& known,
                        tagSplitPriceLook& look);
    void HideTip();
    CRect CursorInTile() const;
    CPoint CursorPoint() const;
    bool InPriceArea(CPoint pt) const;

    int m_nLastDirection = 0;
    double m_dReference = 0;
    tagTradeCellQuote m_prev;
    tagTradeCellQuote m_cur;
    CRect m_rects[R_COUNT];
    CVirtualSkinButton m_btnSell;
    CVirtualSkinButton m_btnBuy;
    CTradeCombobox m_combo;
    BOOL m_bFirstQuote = TRUE;
    int m_nAskTick = 0;
    int m_nBidTick = 0;
    BOOL m_bBuyImagePending = FALSE;
    BOOL m_bSellImagePending = FALSE;
    int m_nPriceDigits = 3;
    int m_nPipFactor = 10;
    double m_dLots = 0;
    BOOL m_bSelected = FALSE;
    BOOL m_bTradable = FALSE;
    BOOL m_bTipShown = FALSE;
    tagSplitPriceLook m_bidLook;
    tagSplitPriceLook m_askLook;
};

// Installs the trading tile as the quote board's tile (start-up).
void RegisterTradeTiles();
