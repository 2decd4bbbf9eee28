// Shared grid resources: the two skin bitmaps and two fonts of the program's
// grid controls, and the set-up of a grid as a one-row header of column
// titles in the colours of the current skin.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <vector>

// What the shared resources ask of a grid control. The grid control (a later
// subsystem) implements it, so that this code does not depend on the grid.
class IPublicGrid
{
public:
    virtual ~IPublicGrid() = default;
    virtual HWND GetSafeHwnd() const = 0;
    virtual int GetRowCount() const = 0;
    virtual void DeleteAllItems() = 0;
    // The two skin bitmaps of the grid and the flag beside them.
    virtual void SetSkinBitmaps(CBitmap* first, CBitmap* second, BOOL flag) = 0;
    virtual void SetFixedBkColor(COLORREF color) = 0;
    virtual void ResetScrollBars() = 0;
    virtual void Invalidate() = 0;
    // Clears the focus cell and the selection.
    virtual void ClearFocusAndSelection() = 0;
    virtual void SetListMode(BOOL on) = 0;
    // The switches of a read-only header grid (no editing, resizing or
    // selecting of the header).
    virtual void SetReadOnlyHeaderSwitches() = 0;
    // False when the grid could not grow (out of memory).
    virtual bool SetRowCount(int rows) = 0;
    virtual bool SetColumnCount(int cols) = 0;
    virtual bool SetFixedRowCount(int rows) = 0;
    virtual bool SetFixedColumnCount(int cols) = 0;
    virtual void SetItemText(int row, int col, const CString& text) = 0;
    virtual void SetItemFormat(int row, int col, UINT format) = 0;
    virtual void SetItemBkColour(int row, int col, COLORREF color) = 0;
    virtual void SetItemFgColour(int row, int col, COLORREF color) = 0;
    virtual void SetRowHeight(int row, int height) = 0;
    // Spreads the columns over the grid's width.
    virtual void ExpandColumnsToFit() = 0;
    // Used by the trading panels' styling (CPublicDraw::StyleGrid).
    virtual int GetColumnCount() const = 0;
    virtual void SetItemBitmap(int row, int col, CBitmap* bitmap) = 0;
    virtual void SetFixedRowColors(COLORREF first, COLORREF second, BOOL on) = 0;
    // WM_SETFONT with redraw.
    virtual void SetGridFont(CFont* font) = 0;
    virtual void SetGridLines(int mode) = 0;
    virtual void SetGridColors(COLORREF line, COLORREF fixedLine, COLORREF back) = 0;
    virtual void SetDefCellColor(COLORREF color) = 0;
};

// Format of the header titles: centred both ways, one line, end ellipsis.
constexpr UINT kHeaderTitleFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
static_assert(kHeaderTitleFormat == 0x8025, "header title format");

class CGridPublic
{
public:
    // Get-or-create, no locking (start-up creates it).
    static CGridPublic* GetInstance();
    virtual ~CGridPublic();

    // Loads bitmap resources 187 and 219 and creates the two fonts.
    void Init();
    // Sets the grid up as a header row of the titles; nothing happens for a
    // null grid, a grid without a window or no titles.
    void FillGrid(const std::vector<CString>& titles, IPublicGrid* grid);
    // Deletes the bitmaps and fonts that hold a handle (the main frame's close).
    void ReleaseResources();

    CBitmap m_bmpGrid1;
    CBitmap m_bmpGrid2;
    CFont m_font1;
    CFont m_font2;
};
