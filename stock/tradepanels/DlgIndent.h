// The positions panel of the trading side: five drawn tabs (positions,
// pending orders, today's deals, today's profit, real-time events), each a
// grid, per-product summary grids beside the positions and today's-profit
// tabs, an account block with the account's figures, and a row of action
// buttons. The trading controller feeds it through the program's trade
// windows; it lives in the main frame's trade pane or floats.
//
// The rows of the positions grid hold weak references to the trade store's
// holding records: a record the store has freed is simply gone for the row.
//
// GUI thread only.
#pragma once

#include "tradepanels/DlgIndentTop.h"
#include "tradepanels/GridCtrl2.h"
#include "tradesession/TradeSettings.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

struct RAVN5_CHICANG_INDENT;
struct RAVN5_DATA_DEAL;
struct RAVN5_DATA_ORDER;
struct tagQuoteSnapshot;
struct tagIndentEventLine;
struct tagTradeProduct;
class CPngMenu;

constexpr UINT IDD_INDENT = 1663;
// The button picture of the position id cell (closes the position) and of
// the order id cell (cancels the order): two frames stacked.
constexpr UINT IDP_INDENT_ROW_BUTTON = 681;

// Control ids.
enum : UINT
{
    IDC_GRID_CHICANG = 1370,
    IDC_GRID_TODAYDEAL = 1371,
    IDC_GRID_GUADAN = 1372,
    IDC_GRID_TODAYWIN = 1373,
    IDC_GRID_REALINFO = 1374,
    IDC_GRID_ACCOUNT = 1375,
    IDC_GRID_CHICANGSUM = 2801,
    IDC_GRID_GUADANSUM = 2802,
    IDC_GRID_DEALSUM = 2803,
    IDC_GRID_TODAYWINSUM = 2804,
    IDC_BTN_CLOSEPOS = 5001,
    IDC_BTN_BATCHCLOSE = 5002,
    IDC_BTN_MODIFYORDER = 5003,
    IDC_BTN_CANCELORDER = 5004,
    IDC_BTN_CLOSEMODE = 5005,
    IDC_BTN_BAND = 5006,
    IDC_BTN_ACCOUNTHIDE = 5007,
    IDC_BTN_GOFRONT = 5008,
    IDC_BTN_EXPAND = 6001,
};

// Messages the panel's buttons post to it.
enum : UINT
{
    WM_INDENT_CLOSEPOS = 0x5FF,
    WM_INDENT_BATCHCLOSE = 0x600,
    WM_INDENT_MODIFYORDER = 0x601,
    WM_INDENT_CANCELORDER = 0x602,
    WM_INDENT_CLOSEMODE = 0x603,
    WM_INDENT_BAND = 0x604,
    WM_INDENT_ACCOUNTHIDE = 0x605,
    WM_INDENT_GOFRONT = 0x606,
    WM_INDENT_EXPAND = 0x608,
    // Deferred re-striping and sizing of the positions grid after a burst
    // of insertions (one pass per burst instead of one per row).
    WM_INDENT_RESTRIPE = 0x609,
};

// Change codes the panel handles (WM_USER+1).
enum : WPARAM
{
    IC_PANE_STATE = 133,
    IC_DISPLAY_PREFS = 181,
    IC_SYMBOL_UPDATE = 152,
    IC_ACCOUNT_GROUP = 174,
};

// Keys of the summary rows, owned by the panel (one per row, freed with the
// row). Every summary groups by the trade symbol, never by a display name
// that changes with the language.
struct tagPendingSumKey
{
    std::string name; // display name when the row was made
    BYTE direction = 0;
    CString symbol;
    double lots = 0;
    int count = 0;
};
struct tagDealSumKey
{
    std::string name;
    BYTE side = 0; // 1 buy, 2 sell
    CString symbol;
    double lots = 0;
};
struct tagTodayWinSumKey
{
    std::string name;
    BYTE direction = 0; // 0: the total row
    CString symbol;
    double lots = 0, swap = 0, profit = 0, commission = 0;
};
struct tagChiCangSumKey
{
    std::string symbol; // "all": the total row
    BYTE side = 0;
};

// The panel's context menus are tracked through this (tests answer with a
// command; 0: none chosen). The default shows the menu at the cursor.
using IndentMenuTracker = std::function<UINT(CPngMenu& menu, CWnd* owner)>;
void SetIndentMenuTracker(IndentMenuTracker tracker);

class CDlgIndent : public CWnd
{
public:
    CDlgIndent();
    ~CDlgIndent() override;

    // Creates the panel's window as a child of the parent (the trade pane),
    // then runs OnInitDialog.
    BOOL Create(CWnd* parent);
    BOOL OnInitDialog();
    void CreateSummaryGrids();
    // The user's stored floating size (at least 1130 x 320) into the
    // preferences' mirrors.
    static void LoadFloatSize();
    void ApplyFloatSize();
    void ClearAllGrids();

    // ---- positions rows ----
    void InsertChiCangList(const std::shared_ptr<RAVN5_CHICANG_INDENT>& record);
    bool RemoveChiCangList(const CString& idText);
    void UpdateChiCangList(const RAVN5_CHICANG_INDENT* record, int row, int digits, bool priceZero);
    void UpdateMarketChiCangList(double buyPrice, double salePrice, const RAVN5_CHICANG_INDENT* record, int row);
    void SetProfitCell(const RAVN5_CHICANG_INDENT* record, int row);
    void MarkNearStopLevels(int row, const RAVN5_CHICANG_INDENT* record);
    void UpdateGuaDanQuotes(const std::string& symbol);
    // The holding record of a data row (null when the row has none or the
    // store has freed it).
    std::shared_ptr<RAVN5_CHICANG_INDENT> GetRowRecord(int row) const;
    // The row of a position id; 0 when none.
    int FindChiCangRow(const CString& idText) const;

    // ---- quote ticks, clock, events, clearing ----
    // buy/sale prices of the ticked product, its quote code and trade symbol.
    void OnQuoteUpdate(const tagQuoteSnapshot* quote, DWORD symbolId, const std::string& symbol);
    void OnTimeZoneChanged();
    void ClearAll();
    void ShowWindowResetScroll(int show);
    void RefreshAccountLine();
    void InvalidateAccountFigures();

    // ---- pending orders ----
    void InsertOrderList(const RAVN5_DATA_ORDER& order);
    void UpdateOrderList(const RAVN5_DATA_ORDER& order);
    void RemoveOrderList(const RAVN5_DATA_ORDER& order);
    void RemoveOrderListById(DWORD id);
    void MarkNearPrice(int row, const RAVN5_DATA_ORDER& order, const tagTradeProduct* product);
    void UpdatePendingSummary(const RAVN5_DATA_ORDER& order, int change);
    // The store's record of a pending row (null when the store has none).
    std::shared_ptr<RAVN5_DATA_ORDER> GetOrderRecord(int row) const;
    int FindOrderRow(DWORD id) const;
    // The status switch of the price cell's images.
    static int OrderPriceStatus(const RAVN5_DATA_ORDER& order);

    // ---- today's deals and profit ----
    void InsertTodayDeal(const RAVN5_DATA_DEAL& deal);
    void InsertTodayWin(const RAVN5_DATA_DEAL& deal);
    void UpdateDealSummary(const RAVN5_DATA_DEAL& deal);
    void UpdateTodayWinSummary(const RAVN5_DATA_DEAL& deal);
    void ClearTodayLists();
    static CString GetDirectionText(BYTE direction);

    // ---- per-product position summary ----
    void UpdatePositionSummary(const std::string& symbol);
    void UpdateSummarySide(bool buy, double lots, double average, double profit, const std::string& symbol);

    // ---- real-time events ----
    void AddRealInfoRow(const tagIndentEventLine* line);
    // The most rows the events list keeps (older ones drop off the bottom).
    static constexpr int kMaxRealInfoRows = 500;

    // ---- actions: menus, buttons, cancellation ----
    // A click on the positions grid: the header's first cell switches the
    // product-name mode, the price cell opens the close dialog, the stop
    // cells the stop-loss/take-profit dialog.
    void OnChiCangClick(int row, int col);
    void OnChiCangRClick(int row, int col);
    void OnGuaDanRClick(int row, int col);
    void OnGuaDanDblClk(int row, int col);
    std::unique_ptr<CPngMenu> BuildChiCangMenu() const;
    std::unique_ptr<CPngMenu> BuildGuaDanMenu() const;
    // A command of the panel's own menus or buttons; fromOwnControl is false
    // for a WM_COMMAND from elsewhere (cancel-all then refused).
    void RunIndentCommand(UINT id, bool fromOwnControl);
    // Hides the order ticket, the close dialog and the stop-loss dialog when shown.
    void CloseTradeDialogs();
    void CancelOrderConfirmed(const RAVN5_DATA_ORDER& order, bool ask);
    void CancelAllOrders();
    void ShowModifyOrder(const RAVN5_DATA_ORDER& order);
    LRESULT OnCloseSelectedPosition(WPARAM, LPARAM);
    LRESULT OnBatchClose(WPARAM, LPARAM);
    LRESULT OnModifySelectedOrder(WPARAM, LPARAM);
    LRESULT OnCancelSelectedOrder(WPARAM, LPARAM);
    // How many cancel requests the panel has sent (tests, logs).
    int m_nCancelsSent = 0;

    // ---- tabs, painting ----
    void ShowPositionsTab();
    void ShowPendingOrdersTab();
    void ShowTodayWinTab();
    void ShowRealInfoTab();
    void ShowTabControls();
    void UpdateExpandButtonText();
    void UpdateTabTitles();
    // The five titles without measuring their widths.
    void UpdateTabTitleTexts();
    // A tab's width for a title that many pixels wide: 83 below 83, else the
    // title and 20 pixels.
    static int TabWidthOf(int textWidth) { return textWidth < 83 ? 83 : textWidth + 20; }
    CString GetChiCangTabTitle() const;
    CString GetGuaDanTabTitle() const;
    CString GetTodayDealTabTitle() const;
    CString GetTodayWinTabTitle() const;

    // ---- layout ----
    void RecalcLayout();
    void SetupAccountGrid();
    LRESULT OnExpandButton(WPARAM, LPARAM);
    void CollapseSummaryIfEmpty();

    // ---- account block ----
    void UpdateAccountLine();
    void OnAccountGridClick(int row, int col);
    LRESULT OnToggleAccountHide(WPARAM, LPARAM);
    void PaintAccountStripes(CDC* dc);
    // The buttons at the end of the first two account rows on their rows'
    // stripes; the second (deposit or real account) shows only when the
    // environment names its picture, never as an empty square.
    void SkinAccountButtons(bool white);

    // ---- texts, codes, skin ----
    void ReloadTexts();
    LRESULT OnDataUpdate(WPARAM code, LPARAM lParam);
    void RecolourProfitCells();
    void ApplySkin();

    // ---- clicks and buttons ----
    void OnChiCangCellNotify(int row, int col);
    void OnGuaDanCellNotify(int row, int col);
    void OnChiCangDblClk(int row, int col);
    void OnGuaDanClick(int row, int col);
    void OnTodayDealClick(int row, int col);
    void OnTodayWinClick(int row, int col);
    LRESULT OnCloseModeButton(WPARAM, LPARAM);
    void CycleCloseMode();
    // The close-mode button, its tip and the grid's tip show the mode held
    // by the trade settings (on their notice, and at a reload).
    void ShowCloseMode();
    void RefreshCloseModeButton();
    LRESULT OnBandSwitchButton(WPARAM, LPARAM);
    LRESULT OnGoFrontButton(WPARAM, LPARAM);
    // Menu commands of the grids (close 1379 opens the close dialog; the
    // others belong to the panel's context menus).
    void OnMenuCommand(UINT id);

    // ---- names and subscriptions ----
    void RefreshChiCangNames();
    void RefreshAllSymbolNames();
    void RefreshSummaryNames();
    void UpdateQuoteSubscriptions(int kind);
    void AddRowSubscription(const RAVN5_CHICANG_INDENT& rec);

    // ---- the layout record (floating size, expand, hide and pane flags) ----
    struct tagLayoutRecord
    {
        int nFloatWidth = 1130;
        int nFloatHeight = 320;
        int bExpand = 1;
        int bAccountHide = 0;
        int bClosePane = 0;
        int bFloatPane = 0;
    };
    tagLayoutRecord SaveLayoutRecord() const;
    void LoadLayoutRecord(const tagLayoutRecord& record);

    // Members (public as the controller and the tests read them).
    RECT m_rcTab[5] = {};
    int m_nHoverTab = -1;
    CFont m_fontTab;
    CFont m_fontText;
    CFont m_fontButton;
    std::list<DWORD> m_listPositionCodes;
    std::list<DWORD> m_listOrderCodes;
    CGridCtrl2 m_gridChiCang;
    CGridCtrl2 m_gridTodayDeal;
    CGridCtrl2 m_gridGuaDan;
    CGridCtrl2 m_gridTodayWin;
    CGridCtrl2 m_gridRealInfo;
    RECT m_rcLayout[2] = {};
    int m_bAccountHide = 0;
    RECT m_rcSeparator = {};
    CGridCtrl2 m_gridAccount;
    CGridCtrl2 m_gridChiCangSum;
    CGridCtrl2 m_gridGuaDanSum;
    CGridCtrl2 m_gridDealSum;
    CGridCtrl2 m_gridTodayWinSum;
    int m_bSmallMinHeight = 1;
    CString m_strTabTitle[5];
    RECT m_rcEventTime = {};
    RECT m_rcEventText = {};
    CString m_strLastEvent;
    CString m_strLastEventTime;
    RECT m_rcEventIcon = {};
    CSkinButton m_btnExpand;
    CSkinButton m_btnClosePos;
    CSkinButton m_btnBatchClose;
    CPngButtonEx m_btnCloseMode;
    CPngButtonEx m_btnBand;
    CPngButtonEx m_btnModifyOrder;
    CPngButtonEx m_btnCancelOrder;
    RECT m_rcCloseModeHint[2] = {};
    bool m_bBand = true;
    double m_dTodayWinTotal = 0;
    double m_dChiCangSumTotal = 0;
    int m_bExpand = 1;
    int m_nCurTab = 0;
    CDlgIndentTop m_top;
    CString m_strAccountValue[8];
    RECT m_rcAccountItem[18] = {};
    CPngButtonEx m_btnAccountHide;
    CPngButtonEx m_btnGoFront;
    COLORREF m_clrValue[3] = {0, 0, 0};
    CFont m_fontAccountLabel;
    CFont m_fontAccountValue;
    // The tab widths as the titles measured them.
    int m_nTabWidth[5] = {65, 80, 65, 65, 65};
    CBitmap m_bmpSkinButton; // 507: the skinned buttons' background

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnSetCursorMsg(WPARAM, LPARAM);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnHelpMsg(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnGetMinMaxInfo(WPARAM, LPARAM);
    LRESULT OnNotify(WPARAM, LPARAM);
    LRESULT OnRestripe(WPARAM, LPARAM);
    // The pointer came onto the positions grid's tip cells (on while a click
    // there closes fast, that is in every close mode but the plain one), or
    // left them.
    LRESULT OnChiCangTipEnter(WPARAM, LPARAM);
    LRESULT OnChiCangTipLeave(WPARAM, LPARAM);
    LRESULT OnCommandMsg(WPARAM, LPARAM);
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        ApplySkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    int DigitsOfRecord(const RAVN5_CHICANG_INDENT& record, int start) const;
    void WriteRowCells(int row, const RAVN5_CHICANG_INDENT& record, int digits);
    void ScheduleRestripe();
    void StripeRow(CGridCtrl2& grid, int row);
    CGridCtrl2* GridOfTab(int tab);
    void CloseMenuCommandForRow(int row);

    // Position id -> the store's holding record, weakly.
    CTradeSettings::CSubscription m_tradeSettingsNotice;
    std::map<CString, std::weak_ptr<RAVN5_CHICANG_INDENT>> m_rowRecords;
    // Busy, closable and login checks of the actions; false ends the action.
    bool CheckClosable(const std::string& symbol, bool closePriceCell);
    bool CheckTradeDialogsFree();
    void DeleteSummaryRow(CGridCtrl2& grid, int row);
    void FreeSummaryKeys(CGridCtrl2& grid);
    void StyleListRow(CGridCtrl2& grid, int row, int height);
    // The day lists' striping and sizing, once per burst of inserts.
    enum : int
    {
        kListGuaDan = 1,
        kListTodayDeal = 2,
        kListTodayWin = 4,
        kListDealSum = 8,      // the summaries are only sized once per burst
        kListTodayWinSum = 16,
    };
    void ScheduleListsRestripe(int lists);
    void RestripeDayLists();
    int m_nRestripeLists = 0;
    template <class K> K* SumKey(const CGridCtrl2& grid, int row) const
    {
        return reinterpret_cast<K*>(grid.GetItemData(row, 0));
    }
    std::map<const void*, std::shared_ptr<void>> m_sumKeys;
    template <class K> K* NewSumKey(CGridCtrl2& grid, int row, K key)
    {
        auto p = std::make_shared<K>(std::move(key));
        m_sumKeys[p.get()] = p;
        grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(p.get()));
        return p.get();
    }
    bool m_bRestripePending = false;
    bool m_bInitDone = false;
};

// The program's one panel (null before CreatePositionsPanel).
CDlgIndent* GetPositionsPanel();
// Creates the panel as a child of the given parent window (the main frame's
// trade pane); the panel lives until DestroyPositionsPanel.
CDlgIndent* CreatePositionsPanel(CWnd* parent);
void DestroyPositionsPanel();
