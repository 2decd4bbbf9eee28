// The trade-line layer of a K-line chart: horizontal lines at the prices of
// the account's own business in the product the chart shows (each open
// position with its stop loss and take profit, each pending order with its
// stop loss and take profit, and the average open price of each side). The
// layer builds its lines from the trade data store and keeps them current
// while positions and orders change, paints them with a label box at their
// left end and a price tag on the axis, and lets the mouse drag a stop-loss,
// take-profit or order line to a new price (the trading controller then opens
// its dialog with that price; nothing is sent from here), slide a label along
// its line, and open a line's menu from the small set icon of its label.
//
// GUI thread only.
#pragma once

#include "kline/KLineTypes.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CKLineWnd;
class CPngMenu;
struct tagColumnCanvas;
struct RAVN5_CHICANG_INDENT;
struct RAVN5_DATA_ORDER;
struct tagTradeProduct;

// Kinds of line, and the two group codes of the change notifications.
enum EDealLineKind : uint16_t
{
    DEAL_LINE_POSITION = 0,
    DEAL_LINE_POSITION_SL = 1,
    DEAL_LINE_POSITION_TP = 2,
    DEAL_LINE_GROUP_POSITION = 3, // every line of one position; never a line's kind
    DEAL_LINE_ORDER = 4,
    DEAL_LINE_ORDER_SL = 5,
    DEAL_LINE_ORDER_TP = 6,
    DEAL_LINE_GROUP_ORDER = 7, // every line of one pending order; never a line's kind
};

// One line of a position or pending order.
struct tagDealLineItem
{
    uint16_t nDirection = 0; // 1 buy, 2 sell
    uint16_t nKind = 0;
    uint32_t nId = 0; // position number or order id
    double dVolume = 0;
    int32_t nLabelPos = 0; // 0 left, 1 middle, 2 right
    float fLabelFraction = 0; // label x / plot width, with the flag below
    uint8_t bCustomPos = 0;
    double dPrice = 0;
    uint64_t nTimeKey = 0; // open time or order time: the order of the lines
    CPoint ptStart; // written by every painting of the line
    CPoint ptEnd;
    CRect rcBox; // the label box of the last painting
    uint8_t bFixedY = 0; // only on the copies that draw a dragged line
};

// One average-price line (buy side, sell side).
struct tagDealAverageLine
{
    uint16_t nDirection = 0;
    double dVolume = 0;
    int32_t nLabelPos = 0;
    float fLabelFraction = 1.0f;
    uint8_t bCustomPos = 0;
    double dPrice = 0;
    CPoint ptStart;
    CPoint ptEnd;
    CRect rcBox;
};

// The trading controller's three entries the layer calls (the product code is
// the chart's). A call upward, provided by the composition.
class IDealLineTrading
{
public:
    virtual ~IDealLineTrading() = default;
    // A drop: opens the stop-loss/take-profit dialog or the modify-order
    // ticket with the new price filled in.
    virtual void ApplyChartLineDrag(DWORD codeId, DWORD id, int kind, double price) = 0;
    // Menu command 1: cancel the pending order (kind 4) or close the position (kind 0).
    virtual void CloseOrCancelChartLine(DWORD id, int kind) = 0;
    // Menu command 2: the same dialogs with the current values.
    virtual void OpenChartLineModify(DWORD codeId, DWORD id, int kind) = 0;
};
void SetDealLineTrading(IDealLineTrading* trading);
IDealLineTrading* GetDealLineTrading();

// The chart code of a trade product: its quote code text packed into an id.
DWORD DealLineCodeOfProduct(const tagTradeProduct& product);

class CKLineDealLine : public IKLineDealLines
{
public:
    explicit CKLineDealLine(CKLineWnd& chart);
    ~CKLineDealLine() override;

    // ---- images and cursors, shared by every layer of the process ----
    static void LoadResources();
    static void FreeResources();

    // ---- the model ----
    void Rebuild(DWORD codeId) override;
    void ApplyTradeChange(DWORD id, int group, int change, DWORD codeId) override;
    void LoadChartFlag(int chartNumber) override;
    void SetDealLine(int flag) override;
    int GetDealLine() const override { return m_bDealLine; }
    void SetAverageLineFlag(int flag) override;
    void SetConsignLineFlag(int flag) override;
    tagDealLineItem* FindLine(DWORD id, int kind);
    void ClearLines();
    const std::list<std::unique_ptr<tagDealLineItem>>& GetLines() const { return m_lines; }
    const tagDealAverageLine& GetAverageLine(int side) const { return side == 0 ? m_buyAverage : m_sellAverage; }
    int GetPriceDigits() const { return m_nDigits; }
    int GetAverageLineFlag() const override { return m_bAverageLine; }
    int GetConsignLineFlag() const override { return m_bConsignLine; }

    // ---- painting ----
    void OnDraw(int nLayer, CDC* pDC) override;
    void Draw(CDC* pDC);
    void DrawAxisTags(CDC* pDC);
    void DrawOverlay(CDC* pDC);
    void DrawLine(CDC* pDC, tagDealLineItem& line, COLORREF colour, bool bGhost);
    void DrawAverageLine(CDC* pDC, int side);
    void DrawDragGhost(CDC* pDC);
    void DrawHandles(CDC* pDC, const tagDealLineItem& line);
    void ToggleHandles(CDC* pDC, const tagDealLineItem& line);
    void OffsetGhost(CPoint& first, CPoint& second, CPoint press, CPoint current) const;
    CRect ComputePlotRect() const;
    const CRect& GetPlotRect() const { return m_rcPlot; }
    // The y of a price in the main pane.
    int PriceToY(double price) const;
    bool IsVisibleAt(int y) const { return m_rcPlot.top < y && y < m_rcPlot.bottom; }
    // The label's x of a line (its anchor, or its own place).
    int LabelX(int labelPos, uint8_t bCustom, float fraction) const;
    // 0 the left handle, 1 the right one.
    static CRect GetDealLineHandleRect(const tagDealLineItem& line, int which);
    static CRect IconRectOf(const CRect& box) { return CRect(box.left + 1, box.top + 1, box.left + 19, box.bottom - 1); }

    // ---- the mouse ----
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(CPoint pt) override;
    BOOL OnLButtonDown(CPoint pt) override;
    BOOL OnLButtonUp(CPoint pt) override;
    BOOL OnRButtonUp(CPoint pt) override;
    BOOL IsDragging() override { return m_bDragging; }
    void ClearHover();
    // The line under the point, copied into the process-wide current line.
    bool HitTestLine(int x, int y);
    tagDealLineItem* HitTestIcon(int x, int y);
    tagDealAverageLine* HitTestAverageIcon(int x, int y);
    // 0 nothing meant (menu dismissed or the line gone), 2 the current line,
    // 3 a line chosen in the menu.
    int PickLine(int x, int y);
    void ShowLineMenu(const tagDealLineItem& line);
    void ShowAverageLineMenu(tagDealAverageLine& line);
    void UpdateTip(bool bOn, int x, int y);
    // The text of a pick-menu item: kind word|side word|lots|#id.
    static CString PickItemText(const tagDealLineItem& line);

    // Shows a popup menu at a screen point and returns the chosen command (0
    // dismissed). Tests replace it to choose without a person.
    using MenuRunner = std::function<UINT(CPngMenu& menu, CPoint ptScreen)>;
    static void SetMenuRunner(MenuRunner runner);

    // ---- state, read by the tests ----
    int m_bArmed = 0;
    int m_bDragging = 0;
    int m_bHandlesShown = 0;
    int m_bGhostShown = 0;
    int m_bLabelMoving = 0;
    int m_bOverHandle = 0;
    int m_nClickCount = 0;
    CPoint m_ptPress;
    CPoint m_ptCurrent;
    uint16_t m_nHoverKind = 0;
    uint32_t m_nHoverId = 0;
    tagDealLineItem m_dragCopy;
    // The band the mouse is confined to during a drag (chart coordinates;
    // empty when free).
    CRect m_rcClip;

    // The line most recently found under the mouse in any chart, and the
    // last tool-tip text (one mouse, one chart under it at a time).
    static tagDealLineItem& CurrentLine();
    static CString& LastTipText();

private:
    void BuildPositionLines(const RAVN5_CHICANG_INDENT& row, std::vector<std::unique_ptr<tagDealLineItem>>& out) const;
    void BuildOrderLines(const RAVN5_DATA_ORDER& order, std::vector<std::unique_ptr<tagDealLineItem>>& out) const;
    // Removes the lines of the id with that kind (or group); removed lines go
    // to `removed` when given.
    void RemoveLines(DWORD id, int kind, std::vector<std::unique_ptr<tagDealLineItem>>* removed);
    void RecalcAverageLines(DWORD codeId);
    void CancelInteraction();
    void ConfineTo(const CRect& rc) { m_rcClip = rc; }
    void ReleaseClip() { m_rcClip.SetRectEmpty(); }
    CPoint Clamp(CPoint pt) const;
    void InvalidateLayer(int layer, const CRect* rc = nullptr);
    void SetLabelAt(const tagDealLineItem& which, int x);
    DWORD ChartCode() const;
    void DrawLabel(CDC* pDC, const CRect& box, int direction, int kind, const CString& amount, bool bGhost,
                   bool bHighlight, bool bIcon, bool bAverage);
    CFont* LabelFont() const;
    CSize TextSize(CDC* pDC, const CString& text);
    // The four words of the tags (buy, sell, stop loss, take profit), read at
    // each layer-1 paint.
    void LoadWords();
    CString m_words[4];
    std::unordered_map<std::u16string, CSize> m_textSizes;
    // The layer-1 painting of every trade line.
    void DrawLines(CDC* pDC);
    // The shown lines' labels copied from their kept pictures into the
    // layer's pixels (false, nothing drawn: a label has no such picture).
    bool CopyLabels(CDC* pDC, const tagColumnCanvas& canvas, const std::vector<tagDealLineItem*>& shown);
    // A label box from a kept picture of its look (amount: the lots or the
    // average price, written with the digits).
    void DrawKeptLabel(CDC* pDC, const CRect& box, int direction, int kind, double amount, int digits, bool bHighlight,
                       bool bAverage);
    // The kept picture of a label's look (null: the label is drawn in place).
    CBitmap* KeptLabelPicture(CDC* pDC, const CRect& box, int direction, int kind, double amount, int digits,
                              bool bHighlight, bool bAverage);
    // The layer's pixels under the DC, where the DC is that layer's own with a
    // clip of one rectangle (false: draw through the DC).
    bool LayerCanvas(CDC* pDC, int nLayer, tagColumnCanvas& out) const;
    struct tagLabelKey
    {
        int nSkin = 0, nDirection = 0, nKind = 0, bHighlight = 0, nWidth = 0, nDigits = 0;
        long long nAmount = 0;
        auto operator<=>(const tagLabelKey&) const = default;
    };
    // The axis tags' price texts and their sizes in the tag font, by price
    // and digits (the lines' prices repeat from paint to paint); forgotten
    // when the font changes.
    struct tagTagText
    {
        CString strText;
        CSize size;
        // The tag's inside (all but its first and last columns) as drawn
        // once, and the text colour it was drawn in.
        std::unique_ptr<CBitmap> pPicture;
        COLORREF crText = 0;
    };
    std::map<std::pair<double, int>, tagTagText> m_tagTexts;
    // The kept inside of an axis tag of that size and text colour (null:
    // draw it in place).
    CBitmap* KeptTagInside(CDC* pDC, CFont* font, tagTagText& kept, CSize size, COLORREF text);
    LOGFONTW m_tagTextFont{};
    // The pictures outlive the memory DC they are selected into.
    std::map<tagLabelKey, std::unique_ptr<CBitmap>> m_labelPictures;
    CDC m_labelDC;

    CKLineWnd& m_chart;
    int m_nDigits = 5;
    std::list<std::unique_ptr<tagDealLineItem>> m_lines;
    tagDealAverageLine m_buyAverage;
    tagDealAverageLine m_sellAverage;
    CRect m_rcPlot;
    int m_bDealLine = 0;
    int m_bAverageLine = 0;
    int m_bConsignLine = 0;
};

// Builds a chart's layer (the slot the K-line chart's view fills its layer from).
void RegisterKLineDealLines();

