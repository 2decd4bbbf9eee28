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

#include "grid/DragMoveCellHander.h"
#include "grid/DragShowWnd.h"
#include "grid/GridCell.h"
#include "grid/TitleTip.h"
#include "win/Clipboard.h"
#include "win/ImageList.h"
#include "win/Input.h"
#include "win/ScrollBar.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QImage;

#include <functional>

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
    // Gives the cells of rows that moved (rows inserted or deleted above
    // them) their row numbers; a cell asks before it answers its row.
    void SyncCellRows() const;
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
    CScrollBar* GetHScrollBar() const { return m_pHScroll.get(); }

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
    // What every repainted area of one paint shares: the fixed sizes, the
    // visible rectangle and the pixel bands of the visible rows and columns
    // (hidden ones left out), worked out once however many areas are repainted.
    struct DrawPlan
    {
        struct Band
        {
            int index; // row or column
            int start; // first pixel
            int end;   // one past the last pixel
        };
        int fixedRowHeight = 0, fixedColWidth = 0;
        CRect vis; // (0, 0, right, bottom) of the visible cells
        std::vector<Band> fixedRows, rows, fixedCols, cols;
    };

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

    // ---- in-place editing ---------------------------------------------------------
    virtual void OnEditCell(int nRow, int nCol, CPoint point, UINT nChar);
    // FALSE when the text was refused (the editor then stays open).
    virtual BOOL OnEndEditCell(int nRow, int nCol, CString text);
    virtual BOOL ValidateEdit(int nRow, int nCol, LPCTSTR text);
    virtual void EndEditing();
    void MakeColumnEditable(int nCol);
    BOOL IsEditingCell() const { return m_bEditing; }
    CCellID GetEditingCell() const { return m_idEditingCell; }
    // The range of edited values. Both 0 (the default) means no range.
    void SetEditRange(float fMin, float fMax)
    {
        m_fEditMin = fMin;
        m_fEditMax = fMax;
    }
    float GetEditMin() const { return m_fEditMin; }
    float GetEditMax() const { return m_fEditMax; }
    // The owner's range for a row's own product; asked for each edited or
    // pasted row before the grid's own range. Answers false to use the grid's.
    using EditRangeProvider = std::function<bool(int nRow, float& fMin, float& fMax)>;
    void SetEditRangeProvider(EditRangeProvider provider) { m_fnEditRange = std::move(provider); }
    // Whether a final text of a cell passes the value rules: a number within
    // the row's range when a range applies or the cell edits numbers.
    BOOL IsValueAcceptable(int nRow, int nCol, const CString& text) const;

    // ---- clipboard ------------------------------------------------------------------
    virtual void CutSelectionText();
    virtual std::unique_ptr<COleDataSource> CopySelectionText();
    virtual BOOL PasteTextIntoCells(int nRow, int nCol, COleDataObject* pDataObject, BOOL bSelectPasted = TRUE);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    void ValidateAndSetCellText(int nRow, int nCol, LPCTSTR text);
    // Whether the edit commands (cut, copy, paste, select all) are enabled.
    BOOL CanEditCut() const;
    BOOL CanEditCopy() const;
    BOOL CanEditPaste() const;
    BOOL CanEditSelectAll() const { return m_bEnableSelection; }

    // ---- sorting ---------------------------------------------------------------------
    using PFNCELLCOMPARE = int (*)(const CGridCellBase* a, const CGridCellBase* b, LPARAM data);
    static int pfnCellTextCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM data);
    static int pfnCellNumericCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM data);
    static int pfnCellDecimalCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM data);
    static int pfnCellDataCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM data);
    BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0, BOOL bNotify = FALSE);
    void SetSortColumn(int nCol, BOOL bNotify = FALSE);
    void SetSortColumnById(int nId);
    void SortByDefaultColumn();
    void SetOwnerSort(BOOL on) { m_bOwnerSort = on; }
    BOOL GetOwnerSort() const { return m_bOwnerSort; }
    void AddLocalSortId(int nId) { m_LocalSortIds.insert(nId); }
    const std::set<int>& GetLocalSortIds() const { return m_LocalSortIds; }
    void SetDefaultSortById(BOOL on) { m_bDefaultSortById = on; }

    // ---- mouse -----------------------------------------------------------------------
    virtual void OnTitleColumnClick(CCellID cell);
    virtual void OnTitleRowClick(CCellID cell);
    BOOL PreTranslateMessage(MSG* pMsg);
    void SwapColumns(int a, int b);
    void MoveColumn(int nFrom, int nTo);
    BOOL SetItemTip(int nRow, int nCol, BOOL bShow, const CString& text, UINT nDelay);
    BOOL SetItemCheck(int nRow, int nCol, BOOL bTick);
    BOOL IsItemChecked(int nRow, int nCol) const;
    BOOL AreAllChecked() const;
    void MakeCheckBoxColumn(int nCol);
    BOOL SelectDataRow(int nRow);
    CRect GetRowStripRect();
    void DrawRowStrip(CDC* pDC);
    void GoToRecord(int nIndex);
    void SetDragHandler(IDragMoveCellHander* handler) { m_pDragHandler = handler; }
    IDragMoveCellHander* GetDragHandler() const { return m_pDragHandler; }
    CTitleTip& GetTitleTip() { return m_TitleTip; }
    CDragShowWnd& GetDragImage() { return m_DragShowWnd; }
    int GetRowDragSource() const { return m_nRowDragSource; }
    CCellID GetClickDownCell() const { return m_LeftClickDownCell; }
    const CString& GetHoverTipText() const { return m_strHoverTip; }
    const CRect& GetHoverTipRect() const { return m_rectHoverTip; }
    UINT GetHoverTipDelay() const { return m_nHoverTipDelay; }
    // The sizing or row-drop line drawn over the cells (empty when none).
    const CRect& GetOverlayLine() const { return m_rectOverlayLine; }

    void SetColumnMove(BOOL on) { m_bColumnMove = on; }
    void SetRowDrag(BOOL on) { m_bRowDrag = on; }
    void SetRowDragCursor(HCURSOR cursor) { m_hRowDragCursor = cursor; }
    void SetEditOnDoubleClick(BOOL on) { m_bEditOnDblClick = on; }
    void SetFixedColumnSelection(BOOL on) { m_bFixedColumnSelection = on; }
    void SetFixedRowSelection(BOOL on) { m_bFixedRowSelection = on; }
    void EnableTitleTips(BOOL on) { m_bTitleTips = on; }
    BOOL GetTitleTips() const { return m_bTitleTips; }
    void SetTitleTipColours(COLORREF text, COLORREF back)
    {
        m_crTTipTextClr = text;
        m_crTTipBackClr = back;
    }
    void SetHiddenColUnhide(BOOL on) { m_bHiddenColUnhide = on; }
    void SetHiddenRowUnhide(BOOL on) { m_bHiddenRowUnhide = on; }
    void SetAllowColHide(BOOL on) { m_bAllowColHide = on; }
    void SetAllowRowHide(BOOL on) { m_bAllowRowHide = on; }
    void EnableColumnResize(BOOL on) { m_bAllowColumnResize = on; }
    void EnableRowResize(BOOL on) { m_bAllowRowResize = on; }
    void SetCheckBoxClicks(BOOL on) { m_bCheckClicks = on; }
    void SetSingleCheck(BOOL on) { m_bSingleCheck = on; }
    void SetSortPosition(BOOL on) { m_bSortPosition = on; }
    void SetWheelScrollLines(int lines) { m_nWheelScrollLines = static_cast<UINT>(lines); }

    // ---- page request -----------------------------------------------------------
    void SendPageRequest(int nFirst, int nCount);
    const GV_PAGEREQUEST* GetLastPageRequest() const { return m_pPageRequest.get(); }
    GV_PAGEREQUEST* GetPageRequest();
    void SetFirstRecord(int first) { m_nFirstRecord = first; }
    int GetFirstRecord() const { return m_nFirstRecord; }
    void SetRecordCount(int count) { m_nRecordCount = count; }
    int GetRecordCount() const { return m_nRecordCount; }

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
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortAscending(BOOL asc) { m_bAscending = asc; }
    BOOL GetSortAscending() const { return m_bAscending; }
    int GetSortColumnId() const { return m_nSortColumnId; }
    void SetTrackFocusCell(BOOL on) { m_bTrackFocusCell = on; }
    void SetAutoSizeStyle(UINT style) { m_nAutoSizeColumnStyle = style; }
    void SetFlashColour(COLORREF clr) { m_crFlash = clr; }
    COLORREF GetFlashColour() const { return m_crFlash; }
    // While the scrolled cells are drawn without erasing: the colour their
    // area was erased with; CLR_DEFAULT at any other time.
    COLORREF GetErasedCellBack() const { return m_crErasedCellBack; }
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
    BOOL GetColumnResize() const { return m_bAllowColumnResize; }
    BOOL GetRowResize() const { return m_bAllowRowResize; }
    BOOL GetFixedRowSelection() const { return m_bFixedRowSelection; }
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
    LRESULT OnCommandMsg(WPARAM, LPARAM);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // Mouse helpers.
    void OnDragTimer();
    void SetMouseCursor(CCellID cell);
    void ShowHoverTip(const CString& text, const CRect& rect);
    void BeginHeaderDrag(CPoint point);
    bool MoveHeaderDrag(CPoint point);
    void EndHeaderDrag(CPoint point);
    void EndDragHandler(CPoint point);
    BOOL IsInsideDrop(CPoint point) const;
    void SetOverlayLine(const CRect& line);
    void DrawOverlay(CDC* pDC);
    // Forgets mouse anchors that name rows or columns which no longer exist.
    void DropStaleAnchors();
    void ReleaseHeldCapture();
    void SortRows(PFNCELLCOMPARE compare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
    void SwapRows(int a, int b);
    // The range of edited values for the row: the owner's, else the grid's.
    bool EditRangeOf(int nRow, float& fMin, float& fMax) const;

    void VScroll(UINT nSBCode, UINT nPos);
    void HScroll(UINT nSBCode, UINT nPos);
    void ResetSelectedRange();
    void SetRedrawAll();
    // The grid's client rectangle without its own horizontal bar.
    void GetGridClientRect(LPRECT rect) const;
    // Draws the cells and lines inside the clip rectangle.
    void DrawClipped(CDC* pDC, const CRect& clip);
    // One paint's shared geometry, then each repainted area with it.
    void BuildDrawPlan(DrawPlan& plan);
    void DrawPart(CDC* pDC, DrawPlan& plan, const CRect& clip);
    // The grid's own picture when the area can be written into it directly.
    QImage* DirectGroundFor(CDC* pDC, const CRect& clip, const DrawPlan& plan);
    void EraseBkgnd(CDC* pDC, const CRect& clip, int fixedColWidth, int fixedRowHeight, const CRect& visible);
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
    // From this row down the cells may still carry their old row numbers.
    mutable int m_nStaleRowsFrom = 2147483647;
    GridCellFactory m_pfnCellFactory;
    std::unique_ptr<CGridDefaultCell> m_cellDefault, m_cellFixedColDef, m_cellFixedRowDef, m_cellFixedRowColDef;
    CImageList* m_pImageList = nullptr;
    int m_nVScrollMax = 0, m_nHScrollMax = 0;
    std::unique_ptr<CScrollBar> m_pVScroll;
    std::unique_ptr<CScrollBar> m_pHScroll; // the grid's own horizontal bar
    SCROLLINFO m_siVert{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    SCROLLINFO m_siHorz{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    UINT m_nBarState = 0;
    CWnd* m_pOwner = nullptr;

    // Colours.
    COLORREF m_crFlash = 0xFF6100;
    COLORREF m_crErasedCellBack = CLR_DEFAULT;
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
    BOOL m_bScrollResetPending = FALSE; // a reset asked for while drawing was off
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
    EditRangeProvider m_fnEditRange;
    BOOL m_bOwnerSort = FALSE;
    BOOL m_bDefaultSortById = FALSE;
    int m_nRecordCount = 0;
    // Mouse settings.
    BOOL m_bEditOnDblClick = TRUE;
    BOOL m_bColumnMove = FALSE;
    BOOL m_bRowDrag = FALSE;
    HCURSOR m_hRowDragCursor = nullptr;
    BOOL m_bHiddenColUnhide = TRUE, m_bHiddenRowUnhide = TRUE;
    BOOL m_bAllowColHide = TRUE, m_bAllowRowHide = TRUE;
    BOOL m_bAllowColumnResize = TRUE, m_bAllowRowResize = TRUE;
    BOOL m_bCheckClicks = TRUE;
    BOOL m_bSingleCheck = FALSE;
    BOOL m_bSortPosition = FALSE;
    UINT m_nDragTimerInterval = 25;
    UINT m_nHoverTipDelay = 500;
    IDragMoveCellHander* m_pDragHandler = nullptr; // not owned
    CTitleTip m_TitleTip;
    CDragShowWnd m_DragShowWnd;
    int m_nOwnerHOffset = 0;
    int m_nFirstRecord = 0;
    std::unique_ptr<GV_PAGEREQUEST> m_pPageRequest;

    // State.
    CCellID m_idCurrentCell;
    CCellID m_SelectionStartCell, m_LeftClickDownCell, m_idHoverCell;
    int m_MouseMode = MOUSE_NOTHING;
    BOOL m_bLMouseButtonDown = FALSE, m_bRMouseButtonDown = FALSE;
    CPoint m_LeftClickDownPoint, m_LastMousePoint;
    int m_nClickDownRow = 0;
    UINT_PTR m_nTimerID = 0;
    BOOL m_bMouseTracking = FALSE;
    BOOL m_bHoldCapture = FALSE; // a left press holds the mouse
    BOOL m_bReleasingCapture = FALSE;
    int m_nRowDragSource = -1, m_nRowDragTarget = -1;
    CRect m_rectHoverTip;
    CString m_strHoverTip;
    CRect m_rectOverlayLine;
    CRect m_rectConfine; // where the pointer may go while sizing
    CCellID m_idEditingCell;
    BYTE m_bEditing = 0;
    std::map<DWORD, CCellID> m_SelectedCellMap;
    std::map<DWORD, CCellID> m_PrevSelectedCellMap;
    CCellID m_idTopLeftCell;
    BOOL m_bDestroying = FALSE;
    // A memory DC the paint handler draws through and the picture it draws
    // on, as large as the window.
    struct tagBackPicture
    {
        CBitmap bmp;
        std::unique_ptr<CDC> dc;
        CSize size;
        const void* first = nullptr; // over the window's picture: the grid's first pixel there
        long long stride = 0;        // and the length of its lines
    };
    // The part of the window's picture the grid draws on where that is a
    // plain image, and a picture of the grid's own (made only for paints
    // that cannot draw on the window's), each kept from paint to paint.
    tagBackPicture m_onWindow, m_back;
    tagBackPicture* SelectWindowPicture(CDC* pPaintDC, const CRect& client);
    tagBackPicture* SelectOwnPicture(CDC* pPaintDC, const CRect& client);
    // Asks the memory for the picture's pixels of an area about to be drawn.
    static void PrefetchArea(const CBitmap& picture, const CRect& r);
    // A burst of cell invalidations (a quote flush) reaches the window
    // system as one region: the first rectangle asks for the paint at once,
    // the rest wait here and join it just before the top-level window
    // handles that paint request (each rectangle handed over on its own
    // costs a merge into an ever larger region).
    std::vector<QRect> m_pendingInvalid;
    bool m_bInvalidBurst = FALSE;
    std::unique_ptr<QObject> m_pInvalidWatch; // sees the top-level window's paint requests
    QPointer<QWidget> m_pWatchedTop;
    void InvalidateCellArea(const CRect& rect);
    void WatchPaintRequests(QWidget* top);

public:
    // Hands the waiting cell rectangles to the window system.
    void FlushInvalidCells();

private:

    static DWORD CellKey(int row, int col)
    {
        return (static_cast<DWORD>(static_cast<WORD>(col)) << 16) | static_cast<WORD>(row);
    }
};
