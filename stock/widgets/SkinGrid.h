// The skin's look for the grids of the trading dialogs: a header row of
// language texts, row colours from the current skin (plain or striped), the
// normal skin font in every cell. The grid control sits above this library;
// it answers ISkinGrid.
#pragma once

#include "win/Gdi.h"

#include <vector>

class ISkinGrid
{
public:
    virtual ~ISkinGrid() = default;
    // The three switches the set-up clears (editing, header resizing,
    // selection of whole rows) and the grid's two colour settings.
    virtual void ClearSetupSwitches() = 0;
    virtual void SetGridBkColor(COLORREF color) = 0;
    virtual void SetGridSecondColor(COLORREF color) = 0;
    // False when the grid cannot grow (out of memory).
    virtual bool SetRowCount(int rows) = 0;
    virtual bool SetColumnCount(int cols) = 0;
    virtual bool SetFixedRowCount(int rows) = 0;
    virtual bool SetFixedColumnCount(int cols) = 0;
    virtual int GetRowCount() const = 0;
    virtual int GetColumnCount() const = 0;
    virtual void SetItem(int row, int col, const CString& text, UINT format) = 0;
    virtual void SetItemBkColour(int row, int col, COLORREF color) = 0;
    virtual void SetItemFgColour(int row, int col, COLORREF color) = 0;
    virtual void SetItemSelectedBkColour(int row, int col, COLORREF color) = 0;
    virtual void SetItemFont(int row, int col, const LOGFONT& font) = 0;
    virtual void SetRowHeight(int row, int height) = 0;
    virtual void AutoSizeColumns(int flags, int extra) = 0;
    // Repaints without erasing.
    virtual void Invalidate() = 0;
};

// Header texts T, T + 3, T + 6, ... ; data rows in the plain grid colours.
void InitSkinGrid(ISkinGrid* grid, int rows, int cols, UINT firstTextId);
// A header row only, one text id per column; data rows striped when added.
void InitStripedSkinGrid(ISkinGrid* grid, int cols, const std::vector<UINT>& textIds);
// Re-applies the striped colours; with bKeepColumn4 column 4 keeps its text colour.
void ApplyStripedSkinGridColors(ISkinGrid* grid, BOOL bKeepColumn4);
void ApplySkinGridColorsExcept(ISkinGrid* grid, int keptColumn);
