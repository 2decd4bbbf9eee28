// The table window of the whole program: a rectangular array of cells with
// row heights, column widths, fixed header rows and columns, a focus cell and
// a selection, a vertical scroll bar child and a timer that ends the flashing
// of price cells. It reports to its owner window (else its parent).
//
// Every row, column and cell index that a caller or a message hands in is
// checked: an index outside the grid is refused (FALSE, -1, null or an empty
// value) and never reaches the arrays. The window paints only in its paint
// handler, through a memory DC; every other operation that changes what is
// shown invalidates the cells it changed.
#pragma once

#include "grid/GridCell.h"
#include "win/ImageList.h"
#include "win/ScrollBar.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class CGridCtrl : public CWnd
{
public:
    CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;
    static CGridCtrl* CreateObject() { return new CGridCtrl; }

    // The style is not used: the window is always a visible child.
    BOOL Create(const RECT& rect, CWnd* parent, UINT nID, DWORD dwStyle = 0);
    UINT GetDlgCtrlID() const { return m_nID; }
    // The window that receives the notifications: the owner, else the parent.
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    CWnd* GetOwner() const { return m_pOwner ? m_pOwner : GetParent(); }

    // ---- cells ------------------------------------------------------------
    CGridCellBase* GetCell(int nRow, int nCol) const;
    // Stores a cell at a row and stored column (giving it its coordinates);
    // the cell that was there is handed back. Null and the cell back for an
    // invalid position.
    std::unique_ptr<CGridCellBase> SetCell(int nRow, int nCol, std::unique_ptr<CGridCellBase> cell);
    void SetDefaultCellType(GridCellFactory factory) { m_pfnCellFactory = factory; }
    CGridDefaultCell* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;
    CImageList* GetImageList() const { return m_pImageList; }
    void SetImageList(CImageList* list) { m_pImageList = list; }
    LRESULT NotifyParent(int nRow, int nCol, UINT nCode, int32_t lValue = 0);
    void SetItemFlash(int nRow, int nCol);

    // ---- structure (rows, columns, sizes) ------------------------------------
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowCount(int nRows);
    BOOL SetColumnCount(int nCols);
    BOOL SetFixedRowCount(int nFixedRows);
    BOOL SetFixedColumnCount(int nFixedCols);
    int InsertRow(LPCTSTR heading, int nRow = -1);
    BOOL DeleteRow(int nRow);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllItems();
    virtual CGridCellBase* CreateCell(int nRow, int nCol);
    virtual void DestroyCell(int nRow, int nCol);

    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    BOOL SetRowHeight(int nRow, int height);
    BOOL SetColumnWidth(int nCol, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    int GetTotalHeight() const;
    int GetTotalWidth() const;
    BOOL IsColumnResizable(int nCol) const;
    BOOL AutoSizeColumn(int nCol, UINT nAutoSizeStyle = 0, BOOL bResetScroll = TRUE);
    BOOL AutoSizeRow(int nRow, BOOL bResetScroll = TRUE);
    void AutoSizeRows();
    void ExpandColumnsToFit();
    void SetGridLines(int nWhichLines);
    int GetGridLines() const { return m_nGridLines; }
    void SetListMode(BOOL on);
    BOOL GetListMode() const { return m_bListMode; }
    int GetColumnOrder(int nCol) const;

    // ---- geometry and scrolling ---------------------------------------------
    BOOL GetCellTopLeft(int nRow, int nCol, LPPOINT p);
    BOOL GetCellRect(int nRow, int nCol, LPRECT rect);
    CCellID CellAtPoint(CPoint point);
    CCellID GetFirstVisibleDataCell(BOOL bForce = FALSE);
    CCellSpan GetVisibleDataCellSpan(LPRECT rect = nullptr, BOOL bForce = FALSE);
    CCellSpan GetVisibleHeaderCellSpan();
    BOOL MouseOverRowResizeArea(CPoint point);
    BOOL MouseOverColumnResizeArea(CPoint point);
    void ResetScrollBars();
    int GetScrollPos32(int nBar) const;
    BOOL SetScrollPos32(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollMax(int nBar) const { return nBar == SB_HORZ ? m_nHScrollMax : m_nVScrollMax; }
    // The horizontal offset of an owner that drives the horizontal scrolling.
    void SetHorzOffset(int offset)
    {
        m_nOwnerHOffset = offset;
        m_idTopLeftCell = CCellID();
    }
    void SetOwnHorzScrollBar(BOOL on) { m_bOwnHScroll = on; }
    CScrollBar* GetVScrollBar() const { return m_pVScroll.get(); }

    // ---- item interface -------------------------------------------------------
    BOOL SetItem(const GV_ITEM* pItem);
    BOOL SetItemText(int nRow, int nCol, LPCTSTR text);
    CString GetItemText(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM data);
    LPARAM GetItemData(int nRow, int nCol) const;
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT format);
    BOOL SetItemImage(int nRow, int nCol, int image);
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF clr = CLR_DEFAULT);
    COLORREF GetItemBkColour(int nRow, int nCol) const;
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF clr = CLR_DEFAULT);
    BOOL SetItemSelBkColour(int nRow, int nCol, COLORREF clr);
    BOOL SetItemFont(int nRow, int nCol, const LOGFONT* plf);
    BOOL SetModified(int nRow = -1, int nCol = -1);
    BOOL HideItemSelection(int nRow, int nCol);
    BOOL SetItemButton(int nRow, int nCol);
    BOOL IsCellEditable(int nRow, int nCol) const;
    BOOL IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
    void ApplyRowStripes(int nRow = -1);
    void SetRowStripes(BOOL on, COLORREF odd, COLORREF even)
    {
        m_bStripes = on ? 1 : 0;
        m_crStripeOdd = odd;
        m_crStripeEven = even;
    }
    BOOL GetRowStripes() const { return m_bStripes; }

    // ---- drawing -------------------------------------------------------------
    virtual void OnDraw(CDC* pDC);
    BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);
    BOOL RedrawRow(int nRow);
    BOOL RedrawColumn(int nCol);
    BOOL InvalidateCellRect(int nRow, int nCol);
    void EraseBkgnd(CDC* pDC);
    void EraseBkgnd(CDC* pDC, const CRect& clip);

    // ---- focus, selection and visibility ---------------------------------------
    BOOL IsValid(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }
    BOOL IsValid(const CCellID& c) const { return IsValid(c.row, c.col); }
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    CCellID SetFocusCell(int nRow, int nCol);
    CCellID SetFocusCell(CCellID cell) { return SetFocusCell(cell.row, cell.col); }
    void SetSelectedCellSpan(int minRow, int minCol, int maxRow, int maxCol, BOOL bForceRepaint = FALSE,
                             BOOL bSelect = TRUE);
    void ClearSelectedCells();
    void SelectWholeGrid();
    void SelectRows(CCellID cell, BOOL bForceRepaint = FALSE, BOOL bSelect = TRUE);
    void SelectCells(CCellID cell, BOOL bForceRepaint = FALSE, BOOL bSelect = TRUE);
    void OnSelecting(const CCellID& cell);
    CCellSpan GetSelectedCellSpan() const;
    int GetSelectedCount() const { return static_cast<int>(m_SelectedCellMap.size()); }
    BOOL IsCellSelected(int nRow, int nCol) const;
    BOOL IsCellVisible(int nRow, int nCol);
    BOOL IsCellFullyVisible(int nRow, int nCol);
    void EnsureVisible(int nRow, int nCol);
    void SetSelectionStartCell(CCellID cell) { m_SelectionStartCell = cell; }
    CCellID GetSelectionStartCell() const { return m_SelectionStartCell; }

    // ---- keys and scrolling ---------------------------------------------------
    void HandleKey(UINT nChar);

    // ---- editing hooks (the in-place editors build on them) -----------------
    virtual void OnEditCell(int nRow, int nCol, CPoint point, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, CString text);
    virtual BOOL ValidateEdit(int nRow, int nCol, LPCTSTR text);
    virtual void EndEditing();

    // ---- clipboard commands (the clipboard part fills them in) ----------------
    virtual void OnEditCut() {}
    virtual void OnEditCopy() {}
    virtual void OnEditPaste() {}
    virtual void OnEditSelectAll();
    virtual void CutSelectionText() {}

    // ---- page request -----------------------------------------------------------
    void SendPageRequest(int nFirst, int nCount);
    const GV_PAGEREQUEST* GetLastPageRequest() const { return m_pPageRequest.get(); }
    void SetFirstRecord(int first) { m_nFirstRecord = first; }
    int GetFirstRecord() const { return m_nFirstRecord; }

    // ---- settings -----------------------------------------------------------------
    void SetEditable(BOOL on) { m_bEditable = on; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetRedraw(BOOL allow, BOOL resetScroll = FALSE);
    BOOL IsDrawingAllowed() const { return m_bAllowDraw; }
    void EnableSelection(BOOL on)
    {
        ClearSelectedCells();
        m_bEnableSelection = on;
    }
    BOOL IsSelectable() const { return m_bEnableSelection; }
    void SetSingleRowSelection(BOOL on) { m_bSingleRowSelection = on; }
    void SetHandleTabKey(BOOL on) { m_bHandleTabKey = on; }
    void SetHeaderSort(BOOL on) { m_bSortOnClick = on; }
    BOOL GetHeaderSort() const { return m_bSortOnClick; }
    void SetSortColumn(int col) { m_nSortColumn = col; }
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortAscending(BOOL asc) { m_bAscending = asc; }
    BOOL GetSortAscending() const { return m_bAscending; }
    int GetSortColumnId() const { return m_nSortColumnId; }
    void SetTrackFocusCell(BOOL on) { m_bTrackFocusCell = on; }
    void SetAutoSizeStyle(UINT style) { m_nAutoSizeColumnStyle = style; }
    void SetFlashColour(COLORREF clr) { m_crFlash = clr; }
    COLORREF GetFlashColour() const { return m_crFlash; }
    void SetGridLineColor(COLORREF clr) { m_crGridLineColour = clr; }
    COLORREF GetGridLineColor() const { return m_crGridLineColour; }
    void SetHeaderLineColor(COLORREF clr) { m_crHeaderLineColour = clr; }
    COLORREF GetHeaderLineColor() const { return m_crHeaderLineColour; }
    void SetGridBkColor(COLORREF clr) { m_crGridBkColour = clr; }
    COLORREF GetGridBkColor() const { return m_crGridBkColour; }
    void SetScrollBarOverHeader(BOOL on) { m_bScrollOverHeader = on; }
    void SetButtonCells(BOOL on) { m_bAllowButtons = on; }
    void SetDefaultButtonBitmap(CBitmap* bmp, BOOL alpha)
    {
        m_pButtonBitmap = bmp;
        m_bButtonAlpha = alpha ? 1 : 0;
    }
    CBitmap* GetDefaultButtonBitmap() const { return m_pButtonBitmap; }
    BOOL GetDefaultButtonAlpha() const { return m_bButtonAlpha; }
    void SetCheckBoxBitmap(CBitmap* bmp) { m_pCheckBitmap = bmp; }
    CBitmap* GetCheckBoxBitmap() const { return m_pCheckBitmap; }
    void SetEditableColumn(int col) { m_nEditableColumn = col; }
    int GetEditableColumn() const { return m_nEditableColumn; }
    void SetRowsIncludeFixedColumns(BOOL on) { m_bSelectRowsWithFixed = on ? 1 : 0; }
    // The column's compare kind (1 text by default).
    int GetColumnKind(int nCol) const;
    void SetColumnKind(int nCol, int kind);
    int GetMouseMode() const { return m_MouseMode; }

    // ---- switches the styling code sets (read by the mouse handling) --------------
    void SetColumnResize(BOOL on) { m_bAllowColumnResize = on; }
    BOOL GetColumnResize() const { return m_bAllowColumnResize; }
    void SetRowResize(BOOL on) { m_bAllowRowResize = on; }
    BOOL GetRowResize() const { return m_bAllowRowResize; }
    void SetFixedRowSelection(BOOL on) { m_bFixedRowSelection = on; }
    BOOL GetFixedRowSelection() const { return m_bFixedRowSelection; }
    void SetFixedColumnSelection(BOOL on) { m_bFixedColumnSelection = on; }
    BOOL GetFixedColumnSelection() const { return m_bFixedColumnSelection; }

    // Mouse modes.
    enum eMouseModes
    {
        MOUSE_NOTHING = 0,
        MOUSE_SELECT_ALL = 1,
        MOUSE_SELECT_COL = 2,
        MOUSE_SELECT_ROW = 3,
        MOUSE_SELECT_CELLS = 4,
        MOUSE_OVER_ROW_DIVIDE = 6,
        MOUSE_SIZING_ROW = 7,
        MOUSE_OVER_COL_DIVIDE = 8,
        MOUSE_SIZING_COL = 9,
        MOUSE_PREPARE_EDIT = 10
    };

protected:
    // Message handlers.
    void OnPaint();
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnGetDlgCode(WPARAM, LPARAM);
    LRESULT OnSysColorChange(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnImeChar(WPARAM, LPARAM);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnHScroll(WPARAM, LPARAM);
    LRESULT OnVScrollMsg(WPARAM, LPARAM);
    LRESULT OnNotify(WPARAM, LPARAM);
    LRESULT OnSetFont(WPARAM, LPARAM);
    LRESULT OnGetFont(WPARAM, LPARAM);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void VScroll(UINT nSBCode, UINT nPos);
    void HScroll(UINT nSBCode, UINT nPos);
    void ResetSelectedRange();
    void SetRedrawAll();
    // The grid's client rectangle without its own horizontal bar.
    void GetGridClientRect(LPRECT rect) const;
    // Draws the cells and lines inside the clip rectangle.
    void DrawClipped(CDC* pDC, const CRect& clip);
    // Draws the cells of rows firstRow..lastRow and columns firstCol..lastCol
    // from origin, skipping hidden rows and columns; with a clip rectangle,
    // only the cells that meet it.
    void DrawCellArea(CDC* pDC, int firstRow, int lastRow, int firstCol, int lastCol, CPoint origin, const CRect* clip);
    void FlashTick();
    int RowHeightOr(int nRow) const; // height, -1 outside
    int ColWidthOr(int nCol) const;
    BOOL CellSetAll(int nRow, int nCol, void (*apply)(CGridCellBase*, const void*), const void* value);
    void SetCellDefaults(CGridCellBase* cell, int nRow, int nCol);

    // Structure.
    int m_nRows = 0, m_nFixedRows = 0, m_nCols = 0, m_nFixedCols = 0;
    std::vector<int> m_arRowHeights;
    std::vector<int> m_arColWidths;
    std::vector<int> m_arColOrder;
    std::vector<BYTE> m_arColResize;
    std::vector<int> m_arColData;
    std::vector<BYTE> m_arRowData;
    using GridRow = std::vector<std::unique_ptr<CGridCellBase>>;
    std::vector<std::unique_ptr<GridRow>> m_RowData;
    GridCellFactory m_pfnCellFactory;
    std::unique_ptr<CGridDefaultCell> m_cellDefault, m_cellFixedColDef, m_cellFixedRowDef, m_cellFixedRowColDef;
    CImageList* m_pImageList = nullptr;
    int m_nVScrollMax = 0, m_nHScrollMax = 0;
    std::unique_ptr<CScrollBar> m_pVScroll;
    std::unique_ptr<CScrollBar> m_pHScroll; // the grid's own horizontal bar
    SCROLLINFO m_siVert{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    SCROLLINFO m_siHorz{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    UINT m_nBarState = 0;
    UINT m_nID = 0;
    CWnd* m_pOwner = nullptr;

    // Colours.
    COLORREF m_crFlash = 0xFF6100;
    COLORREF m_crGridLineColour = 0xC0C0C0;
    COLORREF m_crHeaderLineColour = 0xC0C0C0;
    COLORREF m_crGridBkColour;
    COLORREF m_crWindowText, m_crWindowColour, m_cr3DFace, m_crShadow;
    COLORREF m_crTTipBackClr = CLR_DEFAULT, m_crTTipTextClr = CLR_DEFAULT;
    BYTE m_bStripes = 0;
    COLORREF m_crStripeOdd = 0xFFFFFF, m_crStripeEven = 0xFFFFFF;

    // Switches.
    BOOL m_bEditable = TRUE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = TRUE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleRowSelection = FALSE;
    BOOL m_bFixedColumnSelection = TRUE, m_bFixedRowSelection = TRUE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bHandleTabKey = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bTitleTips = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    UINT m_nAutoSizeColumnStyle = GVS_BOTH;
    int m_nGridLines = GVL_BOTH;
    BOOL m_bOwnHScroll = FALSE;
    BOOL m_bScrollOverHeader = FALSE;
    BOOL m_bAllowButtons = FALSE;
    BYTE m_bSelectRowsWithFixed = 0;
    int m_nResizeCaptureRange = 3;
    UINT m_nWheelScrollLines = 3;
    BOOL m_bAllowRowResize = TRUE, m_bAllowColumnResize = TRUE;

    // Program settings.
    int m_nHeaderRow = 0;
    int m_nSortColumnId = 0;
    BOOL m_bAscending = TRUE;
    int m_nSortColumn = -1;
    std::set<int> m_LocalSortIds;
    int m_nEditableColumn = -1;
    CBitmap* m_pButtonBitmap = nullptr;
    BYTE m_bButtonAlpha = 0;
    CBitmap* m_pCheckBitmap = nullptr;
    float m_fEditMin = 0.0f, m_fEditMax = 0.0f;
    int m_nOwnerHOffset = 0;
    int m_nFirstRecord = 0;
    std::unique_ptr<GV_PAGEREQUEST> m_pPageRequest;

    // State.
    CCellID m_idCurrentCell;
    CCellID m_SelectionStartCell, m_LeftClickDownCell, m_idHoverCell;
    int m_MouseMode = MOUSE_NOTHING;
    BOOL m_bLMouseButtonDown = FALSE, m_bRMouseButtonDown = FALSE;
    CCellID m_idEditingCell;
    BYTE m_bEditing = 0;
    std::map<DWORD, CCellID> m_SelectedCellMap;
    std::map<DWORD, CCellID> m_PrevSelectedCellMap;
    CCellID m_idTopLeftCell;
    BOOL m_bDestroying = FALSE;
    // The memory DC the paint handler draws into, as large as the window.
    CBitmap m_bmpBack;
    std::unique_ptr<CDC> m_pBackDC;
    CSize m_sizeBack;

    static DWORD CellKey(int row, int col)
    {
        return (static_cast<DWORD>(static_cast<WORD>(col)) << 16) | static_cast<WORD>(row);
    }
};
